#pragma once
// The template being designed: the report, the selection, and every change as an undoable step.

#include "reports/ReportModel.h"
#include "ui/reportdesigner/DesignCommand.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class QUndoStack;

namespace toreval {

class DesignDocument : public QObject
{
    Q_OBJECT
public:
    explicit DesignDocument(QObject *parent = nullptr);

    // Starts a new design on this report: no steps to undo, nothing modified, nothing selected.
    void setReport(const Report &report);
    const Report &report() const { return m_state.report; }
    DesignState state() const { return m_state; }
    QUndoStack *undoStack() const { return m_undo; }

    bool isModified() const;
    void markSaved();

    // Selection: objects, or one band, or nothing (the page).
    const QList<int> &selectedObjects() const { return m_state.objects; }
    int selectedBand() const { return m_state.band; }
    bool isSelected(int objectId) const { return m_state.objects.contains(objectId); }
    // The selected band, or the band of the first selected object; 0 when there is none.
    int currentBand() const;
    // Where a field or an object without a place goes: the current band, else the first master
    // data band, else the first band; 0 when the report has no band.
    int targetBand() const;
    void selectObjects(const QList<int> &ids);
    void selectObject(int id) { selectObjects({id}); }
    void selectBand(int id);
    void clearSelection();

    // Applies a change of the state as one undoable step named `text`. Returns false when the
    // change left the report as it was (the selection is then still taken over).
    bool edit(const QString &text, const std::function<void(DesignState &)> &change,
              const QString &mergeKey = QString());
    // The same for a change of the report alone.
    bool editReport(const QString &text, const std::function<void(Report &)> &change,
                    const QString &mergeKey = QString());

    // Edits of the designer (each one undoable step). Positions and sizes in mm.
    // Without a size the object gets its kind's default size; a line's size may be negative.
    int insertObject(ReportObject::Kind kind, int bandId, const QPointF &topLeft,
                     const std::optional<QSizeF> &size = std::nullopt);
    // A text object showing `expression`; a data band without a data source takes `source`.
    int insertField(const QString &expression, const QString &source, int bandId, const QPointF &topLeft);
    // The same at the next free place of the target band (a new master data band when the
    // report has no band yet).
    int insertFieldAtFreePlace(const QString &expression, const QString &source);
    bool deleteSelection();
    bool moveSelection(double dx, double dy);
    bool resizeSelection(double dw, double dh);
    // New geometries of objects, and the band each one lands in (when it changes band).
    bool placeObjects(const QHash<int, QRectF> &geometries, const QHash<int, int> &bands, const QString &text);
    // The selected objects as template text for the clipboard (empty when none is selected).
    QByteArray copySelection() const;
    // Adds the objects of copied text to the target band with names of their own, selected;
    // where a copy would cover an object exactly it lands 2 mm lower and to the right. Returns
    // the new objects' ids (none for text that is not copied objects).
    QList<int> paste(const QByteArray &copied);
    // Puts the selected objects in front of (or behind) the other objects of their bands.
    bool raiseSelection(bool toFront);
    int addBand(ReportBand::Kind kind);
    bool removeBand(int bandId);
    bool moveBand(int bandId, int delta);
    bool setBandHeight(int bandId, double height);

    // Called by the undo steps.
    void applyState(const DesignState &state);

signals:
    void reportChanged();
    void selectionChanged();

private:
    void setSelection(const QList<int> &objects, int band);

    DesignState m_state;
    QUndoStack *m_undo;
};

} // namespace toreval
