#pragma once
// The report designer's window: menus and tool bars, the field list on the left, the page in
// the middle, the properties on the right. It edits a copy of the engine's report; saving
// writes the template file and hands the saved report to the engine.

#include <QDialog>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;

namespace toreval {

class DesignCanvas;
class DesignDocument;
class DesignFieldTree;
class DesignPropertyPanel;
class ReportEngine;

class ReportDesignerWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDesignerWindow(ReportEngine &engine, QWidget *parent = nullptr);
    ~ReportDesignerWindow() override;

    DesignDocument *document() const { return m_document; }
    DesignCanvas *canvas() const { return m_canvas; }
    DesignPropertyPanel *properties() const { return m_properties; }
    DesignFieldTree *fields() const { return m_fields; }

    // The file the design is saved to; empty for a design that has none yet.
    QString fileName() const { return m_fileName; }
    // True once the design was written to its file in this session.
    bool wasSaved() const { return m_saved; }

    // Writes the template (asking for a file name when it has none). False when nothing was
    // written: the name was not given or the file could not be written (a message says why).
    bool save();
    bool saveAs();
    // Shows the design's pages with the data bound now.
    void preview();
    void setZoom(double zoom);

    // Zooms so that the sheet's width fits into the visible part of the page.
    void fitWidth();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildLayout();
    void updateActions();
    void updateTitle();
    void updateStatus();
    bool writeTo(const QString &fileName);
    // Asks about unsaved changes; true when the window may close.
    bool maybeSave();

    ReportEngine &m_engine;
    DesignDocument *m_document;
    DesignCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    DesignPropertyPanel *m_properties = nullptr;
    DesignFieldTree *m_fields = nullptr;
    QComboBox *m_zoom = nullptr;
    QLabel *m_status = nullptr;
    QMenu *m_contextMenu = nullptr;
    QString m_fileName;
    bool m_saved = false;
    bool m_shown = false;

    QActionGroup *m_tools = nullptr;
    QAction *actSave = nullptr;
    QAction *actSaveAs = nullptr;
    QAction *actPreview = nullptr;
    QAction *actPageSetup = nullptr;
    QAction *actClose = nullptr;
    QAction *actUndo = nullptr;
    QAction *actRedo = nullptr;
    QAction *actDelete = nullptr;
    QAction *actCut = nullptr;
    QAction *actCopy = nullptr;
    QAction *actPaste = nullptr;
    QAction *actBringFront = nullptr;
    QAction *actSendBack = nullptr;
    QAction *actSelect = nullptr;
    QList<QAction *> m_objectTools;
    QList<QAction *> m_bandKinds;
    QAction *actRemoveBand = nullptr;
    QAction *actBandUp = nullptr;
    QAction *actBandDown = nullptr;
    QAction *actSnap = nullptr;
    QAction *actZoomIn = nullptr;
    QAction *actZoomOut = nullptr;
    QAction *actFitWidth = nullptr;
};

} // namespace toreval
