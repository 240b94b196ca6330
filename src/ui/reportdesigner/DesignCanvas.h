#pragma once
// The designer's page: bands as labelled strips on a sheet of the template's size with its
// margins, the objects on them; selecting, placing, moving and resizing with mouse and keys,
// fields dropped from the field list.

#include "reports/ReportModel.h"

#include <QHash>
#include <QWidget>

namespace toreval {

class DesignDocument;

class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    // Handles of a selected object, clockwise from the top-left corner; a line has two: its
    // start (HandleTopLeft) and its end (HandleBottomRight).
    enum Handle {
        HandleNone = -1,
        HandleTopLeft,
        HandleTop,
        HandleTopRight,
        HandleRight,
        HandleBottomRight,
        HandleBottom,
        HandleBottomLeft,
        HandleLeft,
    };

    explicit DesignCanvas(DesignDocument *document, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double pixelsPerMm() const;
    // The zoom at which the sheet's width fits into this many pixels.
    double zoomToFitWidth(int width) const;

    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    double gridStep() const { return m_grid; } // mm

    // The kind of object the next click places, or -1 for selecting.
    int tool() const { return m_tool; }
    void setTool(int kind);

    // Where things are, in the canvas's pixels.
    QRectF pageRect() const { return m_page; }
    QRectF bandRect(int bandId) const;        // the band's area (its height), without its caption
    QRectF bandCaptionRect(int bandId) const; // the strip with its name above the area
    QRectF objectRect(int objectId) const;    // normalized
    QPointF handlePosition(int objectId, Handle handle) const;
    int bandAt(const QPointF &pos) const; // caption or area; 0 when none
    // A point in the canvas as mm from the band's top-left corner.
    QPointF toMm(int bandId, const QPointF &pos) const;

    QSize sizeHint() const override;

signals:
    void toolFinished();            // an object was placed or the tool was given up
    void editTextRequested(int objectId);
    void zoomStepRequested(int steps);
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Slot
    {
        int bandId = 0;
        QRectF caption;
        QRectF area;      // the band's own width (a column's for records across)
        QRectF fullArea;  // the printable width
    };
    enum class Drag { None, Pending, Move, Resize, BandHeight, Rubber, Create };

    const Report &shown() const;
    void relayout();
    QList<Slot> layoutOf(const Report &report, QRectF *page) const;
    const Slot *slotOf(int bandId) const;
    QRectF objectRectIn(const Slot &slot, const ReportObject &o) const;
    int objectAt(const QPointF &pos) const;
    Handle handleAt(const QPointF &pos) const;
    int bandEdgeAt(const QPointF &pos) const;
    double snap(double mm) const;
    void updateCursor(const QPointF &pos);
    void updateDrag(const QPointF &pos, Qt::KeyboardModifiers modifiers);
    void finishDrag(const QPointF &pos);
    void cycleSelection(bool forward);
    void paintBand(QPainter &p, const Slot &slot, const ReportBand &band, bool selected) const;
    void paintObject(QPainter &p, const QRectF &px, const ReportObject &o) const;
    void paintSelection(QPainter &p, const Report &report) const;

    DesignDocument *m_document;
    double m_zoom = 1.0;
    bool m_snap = true;
    double m_grid = 1.0;
    int m_tool = -1;

    QList<Slot> m_slots;
    QRectF m_page;

    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QPointF m_currentPos;
    Handle m_handle = HandleNone;
    int m_dragBand = 0;
    int m_primary = 0; // the object under the mouse when a move began
    QHash<int, QRectF> m_startGeometry;
    double m_startHeight = 0;
    Report m_live; // the report while a drag changes it
    bool m_liveOn = false;
};

} // namespace toreval
