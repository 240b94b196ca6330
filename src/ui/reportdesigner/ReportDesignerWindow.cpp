/*
 * Implements the designer dialog. It wraps a DesignDocument that holds a copy of the engine's
 * report, and the canvas, property panel and field tree all work on that document. The constructor
 * builds the actions, then the menus, then the layout, and that order is required. After that, the
 * document's selection and report signals drive the enabled actions and the status line, and the
 * undo stack's clean state drives the title. Saving and preview both put the design into the
 * engine for a moment: preview always restores the engine's old report afterwards, while a save
 * keeps the design in the engine and restores the old report only if the save fails.
 */
#include "ui/reportdesigner/ReportDesignerWindow.h"

#include "core/AppPaths.h"
#include "reports/ReportEngine.h"
#include "ui/common/MessageService.h"
#include "ui/reportdesigner/DesignCanvas.h"
#include "ui/reportdesigner/DesignDocument.h"
#include "ui/reportdesigner/DesignFieldTree.h"
#include "ui/reportdesigner/DesignPropertyPanel.h"
#include "ui/reportdesigner/DesignTexts.h"
#include "ui/reports/ReportPreview.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Objects on the clipboard: a template holding one band with them.
constexpr char kObjectsMimeType[] = "application/x-toreval-report-objects";

// Ascending zoom steps. The combo box puts them after its fit-width entry, so combo item i+1 holds
// kZooms[i], and the zoom step handler steps through this list by index.
const QList<double> kZooms{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};

// A path starting with ':' names a Qt resource, which is read-only.
bool isResource(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char(':'));
}

} // namespace

ReportDesignerWindow::~ReportDesignerWindow()
{
    // The document and its undo stack go with the window's children, after this
    // window's own part is gone: what they signal then must not reach it.
    m_document->undoStack()->blockSignals(true);
    m_document->blockSignals(true);
}

// The document is created in the initializer list because the canvas and the panels built below
// need it at construction.
ReportDesignerWindow::ReportDesignerWindow(ReportEngine &engine, QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_document(new DesignDocument(this))
{
    setObjectName(QStringLiteral("TfrmReportDesign"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A template read from the program's built-in copies cannot be written back there.
    m_fileName = isResource(engine.fileName()) ? QString() : engine.fileName();
    // The document takes the engine's report before any view is built on it.
    m_document->setReport(engine.report());

    m_canvas = new DesignCanvas(m_document, this);
    m_properties = new DesignPropertyPanel(m_document, engine.registry(), this);
    m_fields = new DesignFieldTree(engine.registry(), this);
    // The report's own variable names go to the field tree together with the registry's sources,
    // so they can be dropped like fields.
    QStringList variables;
    for (const ReportVariable &v : engine.report().variables)
        variables << v.name;
    m_fields->reload(variables);

    // The order matters. buildActions adds actions to m_canvas and connects one to m_properties,
    // so both must exist first. buildMenus creates the layout that buildLayout fetches with a
    // static_cast.
    buildActions();
    buildMenus();
    buildLayout();

    connect(m_document, &DesignDocument::selectionChanged, this, [this] {
        updateActions();
        updateStatus();
    });
    connect(m_document, &DesignDocument::reportChanged, this, [this] {
        updateActions();
        updateStatus();
    });
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesignerWindow::updateTitle);
    // setChecked emits toggled but not triggered, so only the check mark moves back to the select
    // tool and setTool is not called again.
    connect(m_canvas, &DesignCanvas::toolFinished, this, [this] { actSelect->setChecked(true); });
    connect(m_canvas, &DesignCanvas::editTextRequested, m_properties, &DesignPropertyPanel::focusText);
    // Finds the largest listed zoom not above the current one, with a 1e-6 tolerance for float
    // error, then steps and clamps to the list. Example: at a fitted 0.9 the index is 1 (0.75), so
    // +1 gives 1.0 and -1 gives 0.5. At 0.3 no entry matches and the index stays 0, so +1 gives
    // 0.75.
    connect(m_canvas, &DesignCanvas::zoomStepRequested, this, [this](int steps) {
        int index = 0;
        for (int i = 0; i < kZooms.size(); ++i) {
            if (kZooms.at(i) <= m_canvas->zoom() + 1e-6)
                index = i;
        }
        setZoom(kZooms.at(qBound(0, index + steps, int(kZooms.size()) - 1)));
    });
    connect(m_canvas, &DesignCanvas::contextMenuRequested, this,
            [this](const QPoint &pos) { m_contextMenu->popup(pos); });
    // Activating a field in the tree, such as by double-click, places it in a free spot instead of
    // at a dropped position.
    connect(m_fields, &DesignFieldTree::fieldActivated, this, [this](const QString &expression, const QString &source) {
        m_document->insertFieldAtFreePlace(expression, source);
    });

    // The signals have not fired for the initial report, so the actions, title and status are
    // brought up to date by hand.
    updateActions();
    updateTitle();
    updateStatus();
    resize(1200, 800);
    m_canvas->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Building

void ReportDesignerWindow::buildActions()
{
    // Each action is added to the window, so its shortcut works anywhere in the window (the
    // default context) unless it is changed later.
    const auto make = [this](const QString &name, const QString &text, const QKeySequence &key = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    actSave = make(QStringLiteral("actSave"), tr("保存(&S)"), QKeySequence::Save);
    actSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(actSave, &QAction::triggered, this, [this] { save(); });
    // The key sequence goes through tr, so a translation can change it.
    actSaveAs = make(QStringLiteral("actSaveAs"), tr("另存为(&A)..."), QKeySequence(tr("Ctrl+Shift+S")));
    connect(actSaveAs, &QAction::triggered, this, [this] { saveAs(); });
    actPreview = make(QStringLiteral("actPreview"), tr("预览(&V)"), QKeySequence(Qt::Key_F5));
    actPreview->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(actPreview, &QAction::triggered, this, &ReportDesignerWindow::preview);
    actPageSetup = make(QStringLiteral("actPageSetup"), tr("页面设置(&G)"));
    connect(actPageSetup, &QAction::triggered, m_properties, &DesignPropertyPanel::focusPage);
    actClose = make(QStringLiteral("actClose"), tr("关闭(&C)"));
    connect(actClose, &QAction::triggered, this, &QDialog::close);

    // The stack's own undo action follows canUndo and shows the next command's text after the
    // given prefix.
    actUndo = m_document->undoStack()->createUndoAction(this, tr("撤销"));
    actUndo->setObjectName(QStringLiteral("actUndo"));
    actUndo->setShortcut(QKeySequence::Undo);
    actUndo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    addAction(actUndo);
    actRedo = m_document->undoStack()->createRedoAction(this, tr("重做"));
    actRedo->setObjectName(QStringLiteral("actRedo"));
    // Ctrl+Y is added beside the platform's standard redo keys.
    actRedo->setShortcuts({QKeySequence(tr("Ctrl+Y")), QKeySequence::Redo});
    actRedo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    addAction(actRedo);

    actDelete = new QAction(tr("删除(&D)"), this);
    actDelete->setObjectName(QStringLiteral("actDelete"));
    actDelete->setShortcut(QKeySequence::Delete);
    // Delete belongs to the page: in a text field it deletes text.
    actDelete->setShortcutContext(Qt::WidgetShortcut);
    actDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // The action is added only to the canvas, so with WidgetShortcut its key fires only while the
    // canvas has focus.
    m_canvas->addAction(actDelete);
    connect(actDelete, &QAction::triggered, m_document, &DesignDocument::deleteSelection);
    // Cut, copy and paste of objects belong to the page too.
    const auto pageAction = [this](const QString &name, const QString &text, QKeySequence::StandardKey key) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        m_canvas->addAction(a);
        return a;
    };
    actCut = pageAction(QStringLiteral("actCut"), tr("剪切(&T)"), QKeySequence::Cut);
    actCopy = pageAction(QStringLiteral("actCopy"), tr("复制(&C)"), QKeySequence::Copy);
    actPaste = pageAction(QStringLiteral("actPaste"), tr("粘贴(&P)"), QKeySequence::Paste);
    // An empty result means nothing was copied, and the clipboard is left alone. The clipboard
    // takes ownership of the new QMimeData.
    connect(actCopy, &QAction::triggered, this, [this] {
        const QByteArray copied = m_document->copySelection();
        if (copied.isEmpty())
            return;
        auto *mime = new QMimeData;
        mime->setData(QLatin1String(kObjectsMimeType), copied);
        QGuiApplication::clipboard()->setMimeData(mime);
        updateActions();
    });
    // Copy runs first so the clipboard holds the objects before they are deleted.
    connect(actCut, &QAction::triggered, this, [this] {
        actCopy->trigger();
        m_document->deleteSelection();
    });
    // Only this designer's objects format is pasted; any other clipboard content is ignored.
    connect(actPaste, &QAction::triggered, this, [this] {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        if (mime && mime->hasFormat(QLatin1String(kObjectsMimeType)))
            m_document->paste(mime->data(QLatin1String(kObjectsMimeType)));
    });
    actBringFront = make(QStringLiteral("actBringFront"), tr("置于顶层"));
    // raiseSelection(true) brings the selection to the front; false sends it to the back.
    connect(actBringFront, &QAction::triggered, this, [this] { m_document->raiseSelection(true); });
    actSendBack = make(QStringLiteral("actSendBack"), tr("置于底层"));
    connect(actSendBack, &QAction::triggered, this, [this] { m_document->raiseSelection(false); });

    // The exclusive group lets only one tool be checked at a time.
    m_tools = new QActionGroup(this);
    m_tools->setExclusive(true);
    actSelect = make(QStringLiteral("actSelect"), tr("选择"));
    actSelect->setCheckable(true);
    actSelect->setChecked(true);
    actSelect->setIcon(design::pointerIcon());
    m_tools->addAction(actSelect);
    // The select tool passes -1 to setTool, where an object kind would go.
    connect(actSelect, &QAction::triggered, this, [this] { m_canvas->setTool(-1); });
    const QList<QPair<ReportObject::Kind, QString>> tools{
        {ReportObject::Text, QStringLiteral("actText")},       {ReportObject::Line, QStringLiteral("actLine")},
        {ReportObject::Rect, QStringLiteral("actRect")},       {ReportObject::Picture, QStringLiteral("actPicture")},
        {ReportObject::Barcode, QStringLiteral("actBarcode")}, {ReportObject::QRCode, QStringLiteral("actQRCode")},
    };
    for (const auto &[kind, name] : tools) {
        QAction *a = make(name, design::objectKindText(kind));
        a->setCheckable(true);
        a->setIcon(design::toolIcon(kind));
        a->setToolTip(tr("插入%1：在区域中单击放置，或拖出大小；按回车放在当前区域").arg(design::objectKindText(kind)));
        m_tools->addAction(a);
        // Structured bindings cannot be captured by lambdas before C++20, so the kind is copied
        // into a plain variable first.
        const ReportObject::Kind k = kind;
        connect(a, &QAction::triggered, this, [this, k] {
            m_canvas->setTool(k);
            m_canvas->setFocus();
        });
        m_objectTools.append(a);
    }

    // Walks the band kinds by integer value from ReportTitle to PageFooter, so every value in that
    // range must be a valid kind. A kind outside the range gets no add action.
    for (int k = ReportBand::ReportTitle; k <= ReportBand::PageFooter; ++k) {
        const auto kind = static_cast<ReportBand::Kind>(k);
        QAction *a = make(QStringLiteral("actBand") + ReportBand::kindName(kind), design::bandKindText(kind));
        connect(a, &QAction::triggered, this, [this, kind] { m_document->addBand(kind); });
        m_bandKinds.append(a);
    }
    actRemoveBand = make(QStringLiteral("actRemoveBand"), tr("删除区域"));
    // Acts on the document's current band. updateActions disables this when the current band id is
    // 0.
    connect(actRemoveBand, &QAction::triggered, this,
            [this] { m_document->removeBand(m_document->currentBand()); });
    actBandUp = make(QStringLiteral("actBandUp"), tr("区域上移"));
    // -1 moves the current band up one place and 1 moves it down one place.
    connect(actBandUp, &QAction::triggered, this, [this] { m_document->moveBand(m_document->currentBand(), -1); });
    actBandDown = make(QStringLiteral("actBandDown"), tr("区域下移"));
    connect(actBandDown, &QAction::triggered, this, [this] { m_document->moveBand(m_document->currentBand(), 1); });

    actSnap = make(QStringLiteral("actSnap"), tr("对齐网格"));
    actSnap->setCheckable(true);
    // The check state comes from the canvas before toggled is connected, so setting it does not
    // call back into the canvas.
    actSnap->setChecked(m_canvas->snapToGrid());
    actSnap->setToolTip(tr("移动和改变大小时对齐到 1 毫米网格（按住 Alt 暂不对齐）"));
    connect(actSnap, &QAction::toggled, m_canvas, &DesignCanvas::setSnapToGrid);
    actZoomIn = make(QStringLiteral("actZoomIn"), tr("放大"), QKeySequence::ZoomIn);
    actZoomIn->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    // Zoom in and out emit the canvas's step signal, so they share the stepping logic in the
    // constructor.
    connect(actZoomIn, &QAction::triggered, this, [this] { emit m_canvas->zoomStepRequested(1); });
    actZoomOut = make(QStringLiteral("actZoomOut"), tr("缩小"), QKeySequence::ZoomOut);
    actZoomOut->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    connect(actZoomOut, &QAction::triggered, this, [this] { emit m_canvas->zoomStepRequested(-1); });
    actFitWidth = make(QStringLiteral("actFitWidth"), tr("适合页宽"));
    connect(actFitWidth, &QAction::triggered, this, &ReportDesignerWindow::fitWidth);
}

// The same action objects appear in the menu bar, the tool bars and the context menu, so one
// enable or check change shows everywhere.
void ReportDesignerWindow::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuDesigner"));
    QMenu *file = bar->addMenu(tr("文件(&F)"));
    file->addAction(actSave);
    file->addAction(actSaveAs);
    file->addSeparator();
    file->addAction(actPreview);
    file->addAction(actPageSetup);
    file->addSeparator();
    file->addAction(actClose);

    QMenu *edit = bar->addMenu(tr("编辑(&E)"));
    edit->addAction(actUndo);
    edit->addAction(actRedo);
    edit->addSeparator();
    edit->addAction(actCut);
    edit->addAction(actCopy);
    edit->addAction(actPaste);
    edit->addAction(actDelete);
    edit->addAction(actBringFront);
    edit->addAction(actSendBack);

    QMenu *insert = bar->addMenu(tr("插入(&I)"));
    insert->addAction(actSelect);
    insert->addSeparator();
    insert->addActions(m_objectTools);

    QMenu *bands = bar->addMenu(tr("区域(&B)"));
    QMenu *add = bands->addMenu(tr("添加区域"));
    add->setObjectName(QStringLiteral("mnuAddBand"));
    add->addActions(m_bandKinds);
    bands->addAction(actRemoveBand);
    bands->addSeparator();
    bands->addAction(actBandUp);
    bands->addAction(actBandDown);

    QMenu *view = bar->addMenu(tr("视图(&V)"));
    view->addAction(actSnap);
    view->addAction(actZoomIn);
    view->addAction(actZoomOut);
    view->addAction(actFitWidth);

    // Shown by the canvas's contextMenuRequested at the position it passes.
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("mnuCanvas"));
    m_contextMenu->addAction(actCut);
    m_contextMenu->addAction(actCopy);
    m_contextMenu->addAction(actPaste);
    m_contextMenu->addAction(actDelete);
    m_contextMenu->addAction(actBringFront);
    m_contextMenu->addAction(actSendBack);
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(actRemoveBand);
    m_contextMenu->addAction(actBandUp);
    m_contextMenu->addAction(actBandDown);

    // Creates the dialog's layout, with the menu bar on top. buildLayout then fetches this layout
    // and adds to it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
}

void ReportDesignerWindow::buildLayout()
{
    // The static_cast is valid only because buildMenus has already set a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbDesigner"));
    tools->setIconSize(QSize(20, 20));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(actSave);
    tools->addAction(actPreview);
    tools->addSeparator();
    tools->addAction(actUndo);
    tools->addAction(actRedo);
    tools->addAction(actDelete);
    tools->addSeparator();
    // This action only carries a menu and has no triggered handler, so the button is set to
    // InstantPopup to open the menu on a plain click.
    auto *addBand = new QAction(tr("添加区域"), this);
    addBand->setObjectName(QStringLiteral("actAddBand"));
    auto *bandMenu = new QMenu(this);
    bandMenu->addActions(m_bandKinds);
    addBand->setMenu(bandMenu);
    tools->addAction(addBand);
    if (auto *button = qobject_cast<QToolButton *>(tools->widgetForAction(addBand)))
        button->setPopupMode(QToolButton::InstantPopup);
    tools->addAction(actRemoveBand);
    tools->addSeparator();
    m_zoom = new QComboBox(tools);
    m_zoom->setObjectName(QStringLiteral("cbbZoom"));
    // Item 0 holds 0.0, the fit-width marker: the handler below treats any non-positive value as
    // "fit".
    m_zoom->addItem(tr("适合页宽"), 0.0);
    for (double z : kZooms)
        m_zoom->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    // 100% is selected before the signal is connected, so the start does not trigger setZoom.
    m_zoom->setCurrentIndex(m_zoom->findData(1.0));
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] {
        const double z = m_zoom->currentData().toDouble();
        if (z > 0)
            setZoom(z);
        else
            fitWidth();
    });
    tools->addWidget(new QLabel(tr(" 比例 "), tools));
    tools->addWidget(m_zoom);
    tools->addAction(actSnap);
    layout->addWidget(tools);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splDesigner"));
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 0, 4);
    auto *fieldsLabel = new QLabel(tr("数据字段（拖到区域中，或双击放入当前区域）"), left);
    fieldsLabel->setWordWrap(true);
    leftLayout->addWidget(fieldsLabel);
    // Stretch 1 gives the field tree the height left under its label.
    leftLayout->addWidget(m_fields, 1);

    // The object tools stand in a strip beside the page.
    auto *middle = new QWidget(splitter);
    auto *middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    auto *strip = new QToolBar(middle);
    strip->setObjectName(QStringLiteral("tbObjects"));
    strip->setOrientation(Qt::Vertical);
    strip->setIconSize(QSize(24, 24));
    strip->setToolButtonStyle(Qt::ToolButtonIconOnly);
    strip->addAction(actSelect);
    strip->addSeparator();
    strip->addActions(m_objectTools);
    middleLayout->addWidget(strip);
    m_scroll = new QScrollArea(middle);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_canvas);
    middleLayout->addWidget(m_scroll, 1);

    // The panel was created with the window as parent and now moves into the splitter.
    m_properties->setParent(splitter);
    m_properties->setMinimumWidth(260);
    splitter->addWidget(left);
    splitter->addWidget(middle);
    splitter->addWidget(m_properties);
    // Only the page column grows when the window is resized; the side panels keep their width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({230, 680, 290});
    layout->addWidget(splitter, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setContentsMargins(6, 3, 6, 3);
    m_status->setStyleSheet(QStringLiteral("QLabel { border-top: 1px solid palette(mid); }"));
    layout->addWidget(m_status);
}

// ---------------------------------------------------------------------------------------------
// State shown

void ReportDesignerWindow::updateActions()
{
    // A band id of 0 means no current band. Delete also works on a selected band when no objects
    // are selected.
    const bool objects = !m_document->selectedObjects().isEmpty();
    const int band = m_document->currentBand();
    actDelete->setEnabled(objects || m_document->selectedBand());
    actCut->setEnabled(objects);
    actCopy->setEnabled(objects);
    actBringFront->setEnabled(objects);
    actSendBack->setEnabled(objects);
    actRemoveBand->setEnabled(band != 0);
    const QList<ReportBand> &bands = m_document->report().bands;
    // Up is disabled for the first band and down for the last.
    actBandUp->setEnabled(band && bands.first().id != band);
    actBandDown->setEnabled(band && bands.last().id != band);
}

void ReportDesignerWindow::updateTitle()
{
    // [*] is the placeholder that Qt shows or hides with setWindowModified.
    const QString name = m_fileName.isEmpty() ? tr("未命名") : QFileInfo(m_fileName).fileName();
    setWindowTitle(tr("报表设计 - %1[*]").arg(name));
    setWindowModified(m_document->isModified());
}

void ReportDesignerWindow::updateStatus()
{
    const Report &r = m_document->report();
    const QList<int> &sel = m_document->selectedObjects();
    QString text;
    // The object is checked for existence because r.object can return null, such as for an id no
    // longer in the report.
    if (sel.size() == 1 && r.object(sel.first())) {
        const ReportObject &o = *r.object(sel.first());
        const QRectF &g = o.geometry;
        text = tr("%1：左 %2，上 %3，宽 %4，高 %5（毫米）。方向键移动，Ctrl+方向键微调，Shift+方向键改变大小")
                   .arg(o.name)
                   .arg(g.x(), 0, 'f', 1)
                   .arg(g.y(), 0, 'f', 1)
                   .arg(g.width(), 0, 'f', 1)
                   .arg(g.height(), 0, 'f', 1);
    } else if (sel.size() > 1) {
        text = tr("已选 %1 个对象。拖动或用方向键一起移动").arg(sel.size());
    } else if (const ReportBand *b = r.band(m_document->selectedBand())) {
        text = tr("%1：高 %2 毫米。拖动区域下边线或按 Shift+上下方向键改变高度")
                   .arg(b->name)
                   .arg(b->height, 0, 'f', 1);
    } else {
        // Falls back to a page summary, with sheet sizes in whole millimetres.
        const QSizeF sheet = r.page.sheetSize();
        text = tr("纸张 %1 × %2 毫米，%3 个区域。单击对象选中，Tab 键依次选择区域和对象")
                   .arg(sheet.width(), 0, 'f', 0)
                   .arg(sheet.height(), 0, 'f', 0)
                   .arg(r.bands.size());
    }
    m_status->setText(text);
}

// The combo is matched against the zoom the canvas actually took, not the value requested. The
// search starts at item 1 to skip the fit entry, and no match leaves index 0. Example: a fitted
// zoom of 0.83 shows the fit-width entry.
void ReportDesignerWindow::setZoom(double zoom)
{
    m_canvas->setZoom(zoom);
    int index = 0; // a zoom off the list is the fitted one
    for (int i = 1; i < m_zoom->count(); ++i) {
        if (qFuzzyCompare(m_zoom->itemData(i).toDouble(), m_canvas->zoom()))
            index = i;
    }
    // The blocker keeps currentIndexChanged from calling setZoom or fitWidth again.
    const QSignalBlocker blocker(m_zoom);
    m_zoom->setCurrentIndex(index);
}

void ReportDesignerWindow::fitWidth()
{
    // Passes the visible width of the scroll area, not the canvas's width, and applies the zoom
    // returned for it.
    setZoom(m_canvas->zoomToFitWidth(m_scroll->viewport()->width()));
}

// Runs only on the first show, once the layout has sized the viewport. The zoom is lowered to fit
// a sheet wider than the view, but is never raised above 100%. Example: a fit of 0.8 is applied,
// while a fit of 1.3 leaves the zoom at 1.0.
void ReportDesignerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The whole width of the sheet in sight, up to its real size.
    if (m_canvas->zoomToFitWidth(m_scroll->viewport()->width()) < 1.0)
        fitWidth();
}

// ---------------------------------------------------------------------------------------------
// Saving, preview, closing

bool ReportDesignerWindow::writeTo(const QString &fileName)
{
    // The folder is created first so a new file can be written into it. saveTemplate writes the
    // engine's report, so the design is put into the engine before the call. On failure the engine
    // gets back the report it had.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const Report before = m_engine.report();
    m_engine.setReport(m_document->report());
    QString error;
    if (!m_engine.saveTemplate(fileName, &error)) {
        m_engine.setReport(before);
        MessageService::instance().show(tr("报表模板保存失败：%1").arg(error), MsgError, this);
        return false;
    }
    // On success the engine keeps the design. markSaved and updateTitle clear the modified mark
    // and show the new file name.
    m_fileName = fileName;
    m_saved = true;
    m_document->markSaved();
    updateTitle();
    return true;
}

bool ReportDesignerWindow::save()
{
    // A design with no file name, including one read from resources, goes through the name dialog.
    if (m_fileName.isEmpty())
        return saveAs();
    return writeTo(m_fileName);
}

bool ReportDesignerWindow::saveAs()
{
    // Without a file name, the suggestion is the trimmed report title plus .xml in the template
    // folder. Example: a title of "Sales" gives Sales.xml there. An empty title uses a default
    // name instead.
    QString suggestion = m_fileName;
    if (suggestion.isEmpty()) {
        const QString title = m_document->report().title.trimmed();
        suggestion = QDir(AppPaths::templateFolder()).filePath((title.isEmpty() ? tr("新报表") : title)
                                                               + QStringLiteral(".xml"));
    }
    QString file = FileDialogService::instance().saveFile(this, tr("保存报表模板"), suggestion,
                                                          tr("报表模板 (*.xml)"));
    if (file.isEmpty())
        return false;
    // A name typed without a suffix gets .xml, so "report" becomes report.xml.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xml");
    return writeTo(file);
}

void ReportDesignerWindow::preview()
{
    // The engine shows the design as it stands, with the texts and variables the calling
    // window set; afterwards it holds its own report again.
    const Report before = m_engine.report();
    // The engine's old report is restored as soon as the modal preview returns, so the preview
    // never changes what the engine holds.
    m_engine.setReport(m_document->report());
    const QString caption = tr("预览 - %1").arg(m_fileName.isEmpty() ? tr("未命名") : QFileInfo(m_fileName).fileName());
    PreviewReport(this, m_engine, caption);
    m_engine.setReport(before);
}

bool ReportDesignerWindow::maybeSave()
{
    if (!m_document->isModified())
        return true;
    // Only a Yes answer saves. Any other answer returns true and lets the window close without
    // saving. A save that is cancelled or fails returns false and keeps the window open.
    const int answer = MessageService::instance().show(tr("报表模板已修改，是否保存？"), MsgQuestion, this);
    if (answer == AnswerYes)
        return save();
    return true;
}

// Escape, the close action and the title bar's close button all end here through QDialog, so each
// one is asked about unsaved changes.
void ReportDesignerWindow::reject()
{
    if (maybeSave())
        QDialog::reject();
}

} // namespace toreval
