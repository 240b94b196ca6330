// The report designer: mouse and keys on the page, fields from the field list, the property
// panel, undo and redo, saving, a missing template, and the question on unsaved changes.
#include "TestSupport.h"

#include "reports/DataSource.h"
#include "reports/ReportEngine.h"
#include "reports/ReportXml.h"
#include "ui/common/MessageService.h"
#include "ui/reportdesigner/DesignCanvas.h"
#include "ui/reportdesigner/DesignDocument.h"
#include "ui/reportdesigner/DesignFieldTree.h"
#include "ui/reportdesigner/DesignPropertyPanel.h"
#include "ui/reportdesigner/ReportDesigner.h"
#include "ui/reportdesigner/ReportDesignerWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <functional>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace toreval;

namespace {

// Builds a text object from a name, a rectangle in millimetres and its content. Every other field
// keeps the ReportObject default, and the fixtures below change it only where a test needs it.
ReportObject text(const QString &name, const QRectF &mm, const QString &content)
{
    ReportObject o;
    o.kind = ReportObject::Text;
    o.name = name;
    o.geometry = mm;
    o.text = content;
    return o;
}

// Makes a band of the given kind, name and height in mm. The object list defaults to empty, so
// assetLabels can fill it in afterwards.
ReportBand band(ReportBand::Kind kind, const QString &name, double height, const QList<ReportObject> &objects = {})
{
    ReportBand b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.objects = objects;
    return b;
}

// An asset list as the program prints it: title, column captions, one line per asset, a sum.
Report assetList()
{
    Report r;
    r.title = QStringLiteral("固定资产档案列表");
    ReportObject title = text("memTitle", QRectF(0, 0, 190, 9), "固定资产档案列表");
    title.font.pointSize = 16;
    title.font.bold = true;
    title.alignment = Qt::AlignCenter;
    ReportObject date = text("memDate", QRectF(130, 9, 60, 5), "打印日期：[DATE]");
    date.alignment = Qt::AlignRight | Qt::AlignVCenter;
    date.font.pointSize = 9;
    r.addBand(band(ReportBand::PageHeader, "PageHeader1", 15, {title, date}));

    // The three lists run in parallel by index, one entry per column. The widths add up to 190 mm,
    // the same width as the title and page-number objects.
    const QStringList captions{"资产编码", "资产名称", "使用部门", "原值"};
    const QStringList fields{"F_code", "F_name", "F_useDept", "F_OriginValue"};
    const QList<double> widths{35, 70, 45, 40};
    QList<ReportObject> heads, cells;
    // x is the running left edge, so the columns start at 0, 35, 105 and 150 mm. That is why the
    // property-panel test reads 150 as memF_OriginValue's left.
    double x = 0;
    for (int i = 0; i < captions.size(); ++i) {
        ReportObject h = text("head" + fields.at(i), QRectF(x, 0, widths.at(i), 8), captions.at(i));
        h.frameSides = ReportObject::FrameAll;
        h.font.bold = true;
        h.alignment = Qt::AlignCenter;
        h.fillColor = QColor(0xee, 0xee, 0xee);
        heads << h;
        // Each data cell is named "mem" followed by the field, such as memF_name. Its text is the
        // field's bracketed expression on frxDM. The tests find cells by these names.
        ReportObject c = text("mem" + fields.at(i), QRectF(x, 0, widths.at(i), 6),
                              QStringLiteral("[frxDM.\"%1\"]").arg(fields.at(i)));
        c.frameSides = ReportObject::FrameAll;
        // Only the fourth column, the value column, is right-aligned and given a number format.
        if (i == 3) {
            c.alignment = Qt::AlignRight | Qt::AlignVCenter;
            c.format = ReportDisplayFormat{ReportDisplayFormat::Number, ",0.00"};
        }
        cells << c;
        x += widths.at(i);
    }
    r.addBand(band(ReportBand::ColumnHeader, "ColumnHeader1", 8, heads));
    // The master band is the one bound to frxDM, so it repeats once per row of that source.
    ReportBand master = band(ReportBand::MasterData, "MasterData1", 6, cells);
    master.dataSource = "frxDM";
    r.addBand(master);
    // The sum sits at 150 mm, under the value column, next to the memTotal caption in the summary
    // band.
    ReportObject sum = text("memSum", QRectF(150, 1, 40, 6), "[SUM(<frxDM.\"F_OriginValue\">)]");
    sum.alignment = Qt::AlignRight | Qt::AlignVCenter;
    sum.format = ReportDisplayFormat{ReportDisplayFormat::Number, ",0.00"};
    r.addBand(band(ReportBand::Summary, "Summary1", 10, {text("memTotal", QRectF(100, 1, 50, 6), "合计："), sum}));
    ReportObject page = text("memPage", QRectF(0, 1, 190, 5), "第 [PAGE#] 页，共 [TOTALPAGES#] 页");
    page.alignment = Qt::AlignCenter;
    r.addBand(band(ReportBand::PageFooter, "PageFooter1", 7, {page}));
    return r;
}

// Asset labels: two across, a frame, the name and code, a QR code and a bar code.
Report assetLabels()
{
    Report r;
    r.title = QStringLiteral("固定资产标签");
    // Two columns of the 94 mm frame with a 6 mm gap fill 8 + 94 + 6 + 94 + 8 = 210 mm across.
    r.page.marginLeft = r.page.marginRight = 8;
    ReportBand labels = band(ReportBand::MasterData, "MasterData1", 42);
    labels.dataSource = "frxDM";
    labels.columns = 2;
    labels.columnGap = 6;
    ReportObject frame;
    frame.kind = ReportObject::Rect;
    frame.name = "Shape1";
    frame.geometry = QRectF(0, 0, 94, 40);
    frame.frameWidth = 0.4;
    ReportObject company = text("memCompany", QRectF(2, 2, 90, 7), "[CompanyName] 固定资产标签");
    company.font.bold = true;
    company.alignment = Qt::AlignCenter;
    ReportObject line;
    line.kind = ReportObject::Line;
    line.name = "Line1";
    // The line starts with zero height, running 90 mm across. The mouse test drags its lower-right
    // end to give it a slope.
    line.geometry = QRectF(2, 10, 90, 0);
    ReportObject qr;
    qr.kind = ReportObject::QRCode;
    qr.name = "QRCode1";
    qr.geometry = QRectF(66, 12, 26, 26);
    qr.text = "[frxDM.\"F_code\"]";
    ReportObject bars;
    bars.kind = ReportObject::Barcode;
    bars.name = "Barcode1";
    bars.geometry = QRectF(2, 28, 60, 10);
    bars.text = "[frxDM.\"F_code\"]";
    bars.font.pointSize = 7;
    labels.objects = {frame,
                      company,
                      line,
                      text("memName", QRectF(2, 12, 62, 6), "名称：[frxDM.\"F_name\"]"),
                      text("memCode", QRectF(2, 18, 62, 6), "编码：[frxDM.\"F_code\"]"),
                      text("memDept", QRectF(2, 23, 62, 5), "部门：[frxDM.\"F_useDept\"]"),
                      qr,
                      bars};
    r.addBand(labels);
    // The company text reads this report variable through [CompanyName].
    r.setVariable("CompanyName", "示例有限公司");
    return r;
}

std::shared_ptr<MemoryDataSource> assetRows(int count)
{
    // Gives four columns with the field names the fixtures' expressions use. The captions are what
    // the field tree shows beside each field.
    auto rows = std::make_shared<MemoryDataSource>(QStringList{"F_code", "F_name", "F_useDept", "F_OriginValue"});
    rows->setCaptions({"资产编码", "资产名称", "使用部门", "原值"});
    const QStringList depts{"财务部", "办公室", "生产部"};
    // Row i gets a code padded to four digits (i = 1 gives ZC0001), a department chosen by i % 3,
    // and a value of 1000.5 × i. So the 40 rows bound in init all carry different codes and
    // values.
    for (int i = 1; i <= count; ++i)
        rows->appendRow({QStringLiteral("ZC%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("电脑%1").arg(i),
                         depts.at(i % 3), 1000.5 * i});
    return rows;
}

const ReportObject &objectNamed(const Report &r, const QString &name)
{
    // Looks the object up by name and aborts the whole run with qFatal if it is absent, so no test
    // dereferences null. The returned reference points into the report and is only valid until
    // that object is removed.
    const ReportObject *o = r.objectNamed(name);
    if (!o)
        qFatal("no object %s", qPrintable(name));
    return *o;
}

// Pixels of a length in mm on the canvas, as a whole number of pixels the mouse can travel.
int px(const DesignCanvas *canvas, double mm)
{
    // Converts millimetres to pixels as mm × logical dots per inch × zoom ÷ 25.4 mm per inch, then
    // rounds. For example, at 96 dpi and zoom 1, 12 mm gives 45.35, so 45 pixels. Because of the
    // rounding, a drag lands on the exact millimetre only when the canvas snaps to the grid.
    return int(std::lround(mm * canvas->logicalDpiX() * canvas->zoom() / 25.4));
}

void drag(QWidget *w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
{
    // Holds the same modifiers on press and release, so a tool or resize that reads them sees them
    // at both ends of the drag.
    QTest::mousePress(w, Qt::LeftButton, mods, from);
    // Through a point on the way, as a hand moves.
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, mods, to);
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    // Returns an empty array when the file cannot be opened. So a file that does not exist and an
    // empty file compare alike, which the unsaved-changes test relies on for its never-written
    // target.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A double click on an item as a hand makes it: a click, then the second press.
void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    // Scrolls first so the item's visual rectangle lies inside the viewport and both clicks land
    // on the item.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

QModelIndex fieldIndex(DesignFieldTree *tree, const QString &source, const QString &field)
{
    // Searches two levels deep: first a top-level row whose column 0 text is the source name, then
    // that row's children for the field name. Returns an invalid index if either is not found, and
    // callers check this with isValid.
    QAbstractItemModel *m = tree->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex top = m->index(r, 0);
        if (top.data().toString() != source)
            continue;
        for (int c = 0; c < m->rowCount(top); ++c) {
            const QModelIndex idx = m->index(c, 0, top);
            if (idx.data().toString() == field)
                return idx;
        }
    }
    return QModelIndex();
}

} // namespace

// Each private slot is one test. QtTest calls init before each test and cleanup after it, so every
// test gets a fresh temporary folder, registry, engine and installed services.
class TestReportDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mouseMovesAndResizesInMillimetres();
    void mouseMovesAnObjectIntoAnotherBand();
    void bandHeightFollowsItsLowerEdge();
    void toolsPlaceObjects();
    void keysMoveResizeDeleteAndWalk();
    void cutCopyAndPaste();
    void fieldsDroppedOrDoubleClicked();
    void propertyPanelEditsObjectBandAndPage();
    void propertyPanelFitsASmallScreen();
    void bandsGoWhereTheEngineReadsThem();
    void undoAndRedoRestoreExactly();
    void saveWritesAFileThatLoadsBackEqual();
    void missingTemplateOpensEmptyAndAsksForAName();
    void saveFailureKeepsTheDesign();
    void unsavedChangesQuestion_data();
    void unsavedChangesQuestion();
    void designReportRunsModally();
    void previewShowsTheDesignWithTheBoundData();
    void screenshots();

private:
    // Writes the report as the template file, loads it into the shared engine and opens a designer
    // on that engine. Aborts the run if writing or loading fails.
    std::unique_ptr<ReportDesignerWindow> open(const Report &report);

    // Records every message the designer shows and answers questions from its queued answers.
    // Tests queue an answer before the action that asks.
    std::shared_ptr<ScriptedMessageService> m_messages;
    // Records each file-dialog call with its kind and folder, and hands out the queued answers in
    // order.
    std::shared_ptr<ScriptedFileDialogService> m_files;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataSourceRegistry> m_registry;
    std::unique_ptr<ReportEngine> m_engine;
    // Path of the template in the temporary folder. open writes it, and the save tests read it
    // back.
    QString m_file;
};

void TestReportDesigner::init()
{
    m_messages = std::make_shared<ScriptedMessageService>();
    // Installing the scripted services before any window exists sends every question and file
    // dialog from the designer to them instead of to real dialogs.
    MessageService::install(m_messages);
    m_files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(m_files);
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<DataSourceRegistry>();
    // Forty asset rows under frxDM, the source name all fixture expressions use.
    m_registry->bind("frxDM", assetRows(40));
    // The engine keeps a raw pointer to the registry, so the registry must outlive it.
    m_engine = std::make_unique<ReportEngine>(m_registry.get());
    m_file = m_dir->filePath("frAssetList.xml");
}

void TestReportDesigner::cleanup()
{
    // Uninstalls the scripted services so no later code reaches an object that belongs to a
    // finished test.
    MessageService::install(nullptr);
    FileDialogService::install(nullptr);
    // Destroys the engine before the registry it points to, then the temporary folder, which
    // deletes every file the test wrote.
    m_engine.reset();
    m_registry.reset();
    m_dir.reset();
}

std::unique_ptr<ReportDesignerWindow> TestReportDesigner::open(const Report &report)
{
    if (!ReportXml::writeFile(m_file, report))
        qFatal("cannot write the fixture");
    if (m_engine->loadTemplate(m_file) != ReportEngine::LoadResult::Loaded)
        qFatal("cannot load the fixture");
    // The designer works on this shared engine, so later checks on m_engine show what the window
    // did to it.
    auto w = std::make_unique<ReportDesignerWindow>(*m_engine);
    w->resize(1200, 800);
    w->show();
    w->activateWindow();
    // Waiting until the window is active lets key clicks reach the canvas. Without this wait, the
    // keyboard tests could send keys to an unfocused window.
    if (!QTest::qWaitForWindowActive(w.get()))
        qFatal("designer not shown");
    return w;
}

void TestReportDesigner::mouseMovesAndResizesInMillimetres()
{
    // The steps build on each other: each expected geometry starts from the previous one.
    auto w = open(assetList());
    DesignCanvas *canvas = w->canvas();
    const Report &r = w->document()->report();
    const int id = objectNamed(r, "memF_name").id; // 35, 0, 70 x 6 in the master band

    // Moving by 12 mm and 0 mm (snapped to the 1 mm grid).
    const QPoint start = canvas->objectRect(id).center().toPoint();
    // A 12 mm drag, rounded to pixels, still snaps to 35 + 12 = 47. The move is one undo step and
    // leaves only that object selected.
    drag(canvas, start, start + QPoint(px(canvas, 12), 0));
    QCOMPARE(w->document()->selectedObjects(), QList<int>{id});
    QCOMPARE(objectNamed(r, "memF_name").geometry, QRectF(47, 0, 70, 6));
    QCOMPARE(w->document()->undoStack()->count(), 1);

    // The lower right handle: 8 mm wider, 3 mm taller.
    QPoint handle = canvas->handlePosition(id, DesignCanvas::HandleBottomRight).toPoint();
    // Width grows from 70 + 8 to 78 and height from 6 + 3 to 9, while the top-left stays at 47, 0.
    drag(canvas, handle, handle + QPoint(px(canvas, 8), px(canvas, 3)));
    QCOMPARE(objectNamed(r, "memF_name").geometry, QRectF(47, 0, 78, 9));

    // The left handle moves the left edge and keeps the right one.
    handle = canvas->handlePosition(id, DesignCanvas::HandleLeft).toPoint();
    // The left edge goes from 47 to 42 and the width from 78 to 83, so the right edge stays at
    // 125.
    drag(canvas, handle, handle + QPoint(px(canvas, -5), 0));
    QCOMPARE(objectNamed(r, "memF_name").geometry, QRectF(42, 0, 83, 9));

    // Dragging the left edge past the right one leaves a zero width, never a negative one.
    handle = canvas->handlePosition(id, DesignCanvas::HandleLeft).toPoint();
    // The right edge is at 42 + 83 = 125. Dragging 100 mm to the right stops the left edge at 125,
    // with width 0.
    drag(canvas, handle, handle + QPoint(px(canvas, 100), 0));
    QCOMPARE(objectNamed(r, "memF_name").geometry, QRectF(125, 0, 0, 9));
    // Undo takes back only that last step, leaving memF_name at 42, 0, 83 x 9.
    w->document()->undoStack()->undo();

    // Without the grid the position follows the pixels (to 0.01 mm).
    w->findChild<QAction *>("actSnap")->trigger();
    QVERIFY(!canvas->snapToGrid());
    const int title = objectNamed(r, "memTitle").id; // 0, 0, 190 x 9 in a 15 mm page header
    const QPoint from = canvas->objectRect(title).center().toPoint();
    drag(canvas, from, from + QPoint(7, 5));
    // ppm is pixels per millimetre, so 7 pixels come to 7 / ppm mm. The 0.006 tolerance covers
    // storing to 0.01 mm, which is at most 0.005 off.
    const double ppm = canvas->logicalDpiX() * canvas->zoom() / 25.4;
    QVERIFY(std::abs(objectNamed(r, "memTitle").geometry.x() - 7 / ppm) < 0.006);
    QVERIFY(std::abs(objectNamed(r, "memTitle").geometry.y() - 5 / ppm) < 0.006);

    // A click without travel selects and changes nothing.
    const int steps = w->document()->undoStack()->count();
    const int other = objectNamed(r, "memF_code").id;
    const QPoint click = canvas->objectRect(other).center().toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, click);
    QCOMPARE(w->document()->selectedObjects(), QList<int>{other});
    QCOMPARE(w->document()->undoStack()->count(), steps);

    // A line's end handle moves only that end.
    auto labels = open(assetLabels());
    const int line = objectNamed(labels->document()->report(), "Line1").id;
    labels->canvas()->setFocus();
    labels->document()->selectObject(line);
    // The line's end handle is read only after the line is selected through the document.
    const QPoint end = labels->canvas()->handlePosition(line, DesignCanvas::HandleBottomRight).toPoint();
    // Dragging by −20 and +4 mm takes the end from (92, 10) to (72, 14). The start stays at (2,
    // 10), giving 70 across and 4 down.
    drag(labels->canvas(), end, end + QPoint(px(labels->canvas(), -20), px(labels->canvas(), 4)));
    QCOMPARE(objectNamed(labels->document()->report(), "Line1").geometry, QRectF(2, 10, 70, 4));
}

void TestReportDesigner::mouseMovesAnObjectIntoAnotherBand()
{
    auto w = open(assetList());
    DesignCanvas *canvas = w->canvas();
    const Report &r = w->document()->report();
    const int id = objectNamed(r, "memTotal").id; // Summary, 100, 1
    // In assetList the first band is the page header.
    const int header = r.bands.at(0).id;
    // Up into the page header's area, 3 mm below its top.
    const QRectF target = canvas->bandRect(header);
    const QRectF object = canvas->objectRect(id);
    const QPoint from = object.center().toPoint();
    // The vertical offset moves the object's top from where it is to 3 mm below the header's top
    // on screen. Dropped there, its y inside the header is 3 and its x stays 100.
    const QPoint to = from + QPoint(0, int(std::lround(target.top() + px(canvas, 3) - object.top())));
    drag(canvas, from, to);
    QCOMPARE(r.bandOfObject(id)->id, header);
    QCOMPARE(objectNamed(r, "memTotal").geometry, QRectF(100, 3, 50, 6));
    // One step takes it back, band and place.
    w->document()->undoStack()->undo();
    QCOMPARE(r.bandOfObject(id)->name, QStringLiteral("Summary1"));
    QCOMPARE(objectNamed(r, "memTotal").geometry, QRectF(100, 1, 50, 6));
}

void TestReportDesigner::bandHeightFollowsItsLowerEdge()
{
    auto w = open(assetList());
    DesignCanvas *canvas = w->canvas();
    const Report &r = w->document()->report();
    // In assetList, index 3 is the summary band, 10 mm high.
    const int summary = r.bands.at(3).id;
    const QRectF area = canvas->bandRect(summary);
    // Takes a point 3 px in from the band's left edge, exactly on its lower edge, so the drag
    // picks up the band's height and not an object.
    const QPoint edge(int(area.left()) + 3, int(std::lround(area.bottom())));
    drag(canvas, edge, edge + QPoint(0, px(canvas, 6)));
    // 10 mm + 6 = 16. Dragging the edge also makes the band the selection.
    QCOMPARE(r.band(summary)->height, 16.0);
    QCOMPARE(w->document()->selectedBand(), summary);
    // Never below 1 mm.
    const QPoint edge2(edge.x(), int(std::lround(canvas->bandRect(summary).bottom())));
    // 40 mm up from 16 mm would give −24 mm, so the height stops at 1.
    drag(canvas, edge2, edge2 - QPoint(0, px(canvas, 40)));
    QCOMPARE(r.band(summary)->height, 1.0);
    // The bands below follow on the page.
    QCOMPARE(canvas->bandCaptionRect(r.bands.at(4).id).top(), canvas->bandRect(summary).bottom());
}

void TestReportDesigner::toolsPlaceObjects()
{
    auto w = open(assetList());
    DesignCanvas *canvas = w->canvas();
    const Report &r = w->document()->report();
    // Objects placed in this test go into the summary band.
    const int summary = r.bands.at(3).id;
    const QRectF area = canvas->bandRect(summary);

    // A click places the object at its default size, at the grid point under the mouse.
    w->findChild<QAction *>("actText")->trigger();
    // tool() gives the object kind as an int while a tool is active, and −1 when none is.
    QCOMPARE(canvas->tool(), int(ReportObject::Text));
    // The click is 20 mm across and 2 mm down inside the summary band. Snapping puts the text
    // exactly at 20, 2 with the default 30 x 6.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, (area.topLeft() + QPointF(px(canvas, 20), px(canvas, 2))).toPoint());
    QCOMPARE(w->document()->selectedObjects().size(), 1);
    const ReportObject *placed = r.object(w->document()->selectedObjects().first());
    QCOMPARE(placed->kind, ReportObject::Text);
    QCOMPARE(placed->geometry, QRectF(20, 2, 30, 6));
    // Memo1 is the generated name for the first text object. No object in this fixture uses it.
    QCOMPARE(placed->name, QStringLiteral("Memo1"));
    QCOMPARE(r.bandOfObject(placed->id)->id, summary);
    // After one placement the canvas returns to selecting, and the Select action shows as checked
    // again.
    QCOMPARE(canvas->tool(), -1);
    QVERIFY(w->findChild<QAction *>("actSelect")->isChecked());

    // Dragging with a tool gives the size; a line keeps its direction.
    w->findChild<QAction *>("actRect")->trigger();
    // Dragging from (60, 1) to (80, 9) mm gives a 20 x 8 rectangle.
    drag(canvas, (area.topLeft() + QPointF(px(canvas, 60), px(canvas, 1))).toPoint(),
         (area.topLeft() + QPointF(px(canvas, 80), px(canvas, 9))).toPoint());
    QCOMPARE(r.object(w->document()->selectedObjects().first())->geometry, QRectF(60, 1, 20, 8));
    QCOMPARE(r.object(w->document()->selectedObjects().first())->name, QStringLiteral("Shape1"));
    w->findChild<QAction *>("actLine")->trigger();
    // Dragging from (10, 8) to (40, 2) keeps the start as the top-left. The rise shows as a height
    // of −6, so the line's direction is kept.
    drag(canvas, (area.topLeft() + QPointF(px(canvas, 10), px(canvas, 8))).toPoint(),
         (area.topLeft() + QPointF(px(canvas, 40), px(canvas, 2))).toPoint());
    QCOMPARE(r.object(w->document()->selectedObjects().first())->geometry, QRectF(10, 8, 30, -6));

    // The keyboard's way: a QR code tool and Enter put one into the current band.
    w->document()->selectBand(summary);
    w->findChild<QAction *>("actQRCode")->trigger();
    // Triggering a tool action puts the focus on the canvas, which the Return key needs.
    QVERIFY(canvas->hasFocus());
    QTest::keyClick(canvas, Qt::Key_Return);
    const ReportObject *qr = r.object(w->document()->selectedObjects().first());
    QCOMPARE(qr->kind, ReportObject::QRCode);
    // Enter places the QR code at the band's origin at its default 20 x 20.
    QCOMPARE(qr->geometry, QRectF(0, 0, 20, 20));
    QCOMPARE(r.bandOfObject(qr->id)->id, summary);

    // A click off the bands gives the tool up and places nothing.
    const int count = w->document()->undoStack()->count();
    w->findChild<QAction *>("actBarcode")->trigger();
    // The point 3, 3 px is on the canvas but lies off every band.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(canvas->tool(), -1);
    QCOMPARE(w->document()->undoStack()->count(), count);
}

void TestReportDesigner::keysMoveResizeDeleteAndWalk()
{
    auto w = open(assetList());
    DesignCanvas *canvas = w->canvas();
    const Report &r = w->document()->report();
    // memSum starts at 150, 1, 40 x 6 in the summary band.
    const int id = objectNamed(r, "memSum").id; // 150, 1, 40 x 6
    w->document()->selectObject(id);
    canvas->setFocus();
    // A plain arrow moves 1 mm and Control with an arrow moves 0.1 mm, so x = 150 − 1 − 1 + 0.1 =
    // 148.1 and y = 1 + 1 = 2.
    QTest::keyClick(canvas, Qt::Key_Left);
    QTest::keyClick(canvas, Qt::Key_Left);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(objectNamed(r, "memSum").geometry.topLeft(), QPointF(148.1, 2));
    // Shift with an arrow resizes: Right widens 40 to 41, and Up lowers the height from 6 to 5.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(objectNamed(r, "memSum").geometry.size(), QSizeF(41, 5));
    // Repeated moves are one step; the resize is another.
    QCOMPARE(w->document()->undoStack()->count(), 2);

    // Band height with Shift and the arrows.
    const int summary = r.bandOfObject(id)->id;
    w->document()->selectBand(summary);
    // With a band selected, Shift+Down adds 1 mm to its height, taking 10 to 11.
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(r.band(summary)->height, 11.0);

    // Tab walks bands and objects in order.
    w->document()->selectBand(r.bands.at(0).id);
    QTest::keyClick(canvas, Qt::Key_Tab);
    QCOMPARE(w->document()->selectedObjects(), QList<int>{objectNamed(r, "memTitle").id});
    QTest::keyClick(canvas, Qt::Key_Backtab);
    QCOMPARE(w->document()->selectedBand(), r.bands.at(0).id);
    QVERIFY(canvas->hasFocus());

    // Delete removes the selected objects; with a band selected, the band.
    w->document()->selectObjects({objectNamed(r, "memSum").id, objectNamed(r, "memTotal").id});
    QTest::keyClick(canvas, Qt::Key_Delete);
    QVERIFY(!r.objectNamed("memSum") && !r.objectNamed("memTotal"));
    QVERIFY(r.band(summary));
    w->document()->selectBand(summary);
    // The band itself goes on the second Delete, leaving four of the five bands.
    QTest::keyClick(canvas, Qt::Key_Delete);
    QVERIFY(!r.band(summary));
    QCOMPARE(r.bands.size(), 4);

    // Escape gives up the selection first; the window stays.
    w->document()->selectBand(r.bands.at(0).id);
    // With something selected, Escape only clears the selection: selectedBand returns 0 for none
    // and no question is asked.
    QTest::keyClick(canvas, Qt::Key_Escape);
    QCOMPARE(w->document()->selectedBand(), 0);
    QVERIFY(w->isVisible());
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReportDesigner::cutCopyAndPaste()
{
    auto w = open(assetList());
    DesignCanvas *canvas = w->canvas();
    const Report &r = w->document()->report();
    // A full copy of memSum, so the comparisons still hold after the report changes.
    const ReportObject sum = objectNamed(r, "memSum");
    const int summary = r.bandOfObject(sum.id)->id;
    w->document()->selectObject(sum.id);
    canvas->setFocus();
    // Copying adds no undo step. The later count only includes pastes and the cut.
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    // A copy with an id and a name of its own, 2 mm off the original it would cover, alike in
    // everything else.
    QCOMPARE(w->document()->selectedObjects().size(), 1);
    ReportObject copy = *r.object(w->document()->selectedObjects().first());
    QVERIFY(copy.id != sum.id);
    QCOMPARE(copy.name, QStringLiteral("Memo1"));
    QCOMPARE(copy.geometry, sum.geometry.translated(2, 2));
    QCOMPARE(r.bandOfObject(copy.id)->id, summary);
    // Once id, name and place are set back to the original's, the remaining fields must compare
    // equal with ==, showing the paste changed nothing else.
    copy.id = sum.id;
    copy.name = sum.name;
    copy.geometry = sum.geometry;
    QVERIFY(copy == sum);

    // Into another band it keeps its place.
    w->document()->selectBand(r.bands.at(0).id);
    // In another band the copy keeps the original's geometry, without the 2 mm offset.
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    const ReportObject *second = r.object(w->document()->selectedObjects().first());
    QCOMPARE(r.bandOfObject(second->id)->id, r.bands.at(0).id);
    QCOMPARE(second->geometry, sum.geometry);

    // Cut: gone, and pasted back under its name, which is free again.
    w->document()->selectObject(objectNamed(r, "memTotal").id);
    // The cut removes memTotal from the report in one step.
    QTest::keyClick(canvas, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!r.objectNamed("memTotal"));
    w->document()->selectBand(summary);
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(r.bandOfObject(objectNamed(r, "memTotal").id)->id, summary);
    // Four steps: two pastes of memSum, the cut, and the paste of memTotal.
    QCOMPARE(w->document()->undoStack()->count(), 4);

    // Text from elsewhere on the clipboard pastes nothing.
    QGuiApplication::clipboard()->setText("[frxDM.\"F_code\"]");
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w->document()->undoStack()->count(), 4);
}

void TestReportDesigner::fieldsDroppedOrDoubleClicked()
{
    Report report = assetList();
    // With the master band unbound and empty, the drop can show the band taking the field's
    // source.
    report.bands[2].dataSource.clear(); // the master band reads nothing yet
    report.bands[2].objects.clear();
    auto w = open(report);
    DesignCanvas *canvas = w->canvas();
    DesignFieldTree *tree = w->fields();
    const Report &r = w->document()->report();
    const int master = r.bands.at(2).id;

    // The bound source with its fields and captions, the unbound names greyed, system values.
    const QModelIndex name = fieldIndex(tree, "frxDM", "F_name");
    QVERIFY(name.isValid());
    // Column 1 holds the caption that assetRows set for the field.
    QCOMPARE(name.siblingAtColumn(1).data().toString(), QStringLiteral("资产名称"));

    // Dropped at a point of the master band: a text object there with the field's expression,
    // and the band takes the field's source.
    std::unique_ptr<QMimeData> mime(tree->model()->mimeData({name}));
    QVERIFY(mime);
    // 36 mm across and 0.2 mm down from the band's corner; the grid brings the top to 0.
    const QPointF at = canvas->bandRect(master).topLeft() + QPointF(px(canvas, 36), px(canvas, 0.2));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &enter);
    // Qt only delivers a drop after the enter and move events are accepted, so the test checks
    // both before sending the drop.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &drop);
    QCOMPARE(w->document()->selectedObjects().size(), 1);
    const ReportObject *dropped = r.object(w->document()->selectedObjects().first());
    QCOMPARE(dropped->text, QStringLiteral("[frxDM.\"F_name\"]"));
    QCOMPARE(dropped->geometry.topLeft(), QPointF(36, 0));
    QCOMPARE(r.bandOfObject(dropped->id)->id, master);
    QCOMPARE(r.band(master)->dataSource, QStringLiteral("frxDM"));
    // Field, band source and place are one step.
    QCOMPARE(w->document()->undoStack()->count(), 1);

    // Outside the bands nothing is dropped.
    QDragMoveEvent outside(QPoint(2, 2), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &outside);
    // A move event outside the bands stays unaccepted, so Qt would not offer a drop there.
    QVERIFY(!outside.isAccepted());

    // A double click puts the field into the current band, right of what stands there.
    const QModelIndex code = fieldIndex(tree, "frxDM", "F_code");
    doubleClick(tree, code);
    const ReportObject *added = r.object(w->document()->selectedObjects().first());
    QCOMPARE(added->text, QStringLiteral("[frxDM.\"F_code\"]"));
    QCOMPARE(r.bandOfObject(added->id)->id, master);
    // Going by the expected result, the dropped field spans 36 to 61. The double-clicked field
    // therefore starts at 61, at the band's top, sized 25 x 6.
    QCOMPARE(added->geometry, QRectF(36 + 25, 0, 25, 6));

    // A system value goes the same way.
    QAbstractItemModel *m = tree->model();
    // System values sit under their own top-level row. The loop scans every row's children for
    // "[PAGE#]" and keeps the last match.
    QModelIndex page;
    for (int i = 0; i < m->rowCount(); ++i) {
        const QModelIndex top = m->index(i, 0);
        for (int c = 0; c < m->rowCount(top); ++c) {
            if (m->index(c, 0, top).data().toString() == "[PAGE#]")
                page = m->index(c, 0, top);
        }
    }
    QVERIFY(page.isValid());
    doubleClick(tree, page);
    // The master band is still current, so the page number goes in like a field.
    QCOMPARE(r.object(w->document()->selectedObjects().first())->text, QStringLiteral("[PAGE#]"));

    // Into a report without bands a field brings a master band on its source.
    m_engine->clear();
    auto blank = std::make_unique<ReportDesignerWindow>(*m_engine);
    blank->show();
    QVERIFY(QTest::qWaitForWindowExposed(blank.get()));
    const QModelIndex dept = fieldIndex(blank->fields(), "frxDM", "F_useDept");
    doubleClick(blank->fields(), dept);
    const Report &b = blank->document()->report();
    QCOMPARE(b.bands.size(), 1);
    QCOMPARE(b.bands.first().kind, ReportBand::MasterData);
    QCOMPARE(b.bands.first().dataSource, QStringLiteral("frxDM"));
    QCOMPARE(b.bands.first().objects.size(), 1);
    QCOMPARE(b.bands.first().objects.first().text, QStringLiteral("[frxDM.\"F_useDept\"]"));
}

void TestReportDesigner::propertyPanelFitsASmallScreen()
{
    // On a 1366x768 screen, with the panel as narrow as it goes, every field of every
    // property page lies inside the panel.
    auto w = open(assetList());
    // Resizes the window from open's 1200 x 800 to the small screen's width and a height that fits
    // under 768.
    w->resize(1366, 740);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // These sizes squeeze the panel. The next line confirms the panel ended at its minimum width.
    w->findChild<QSplitter *>("splDesigner")->setSizes({230, 1366, 0});
    DesignPropertyPanel *panel = w->properties();
    QCOMPARE(panel->width(), panel->minimumWidth());
    const int id = objectNamed(w->document()->report(), "memF_OriginValue").id;
    // The three selections bring up, in turn, the object page, the band page and the page page.
    const QList<std::function<void()>> choose{[&] { w->document()->selectObject(id); },
                                              [&] { w->document()->selectBand(w->document()->report().bands.at(0).id); },
                                              [&] { w->document()->clearSelection(); }};
    for (const auto &select : choose) {
        select();
        // Processing events lets the panel switch pages and lay them out before positions are
        // read.
        QApplication::processEvents();
        // Each page in the stacked widget must be a scroll area; the cast gives null otherwise and
        // the check fails.
        auto *scroll = qobject_cast<QScrollArea *>(panel->findChild<QStackedWidget *>("stkProperties")->currentWidget());
        QVERIFY(scroll);
        const int right = scroll->viewport()->width();
        for (QWidget *field : scroll->widget()->findChildren<QWidget *>()) {
            // Only visible, non-label widgets directly under the page's inner widget are checked.
            // Parts nested inside a composite field are skipped.
            if (!field->isVisible() || qobject_cast<QLabel *>(field) || field->parentWidget() != scroll->widget())
                continue;
            // The field's right edge is mapped into viewport coordinates. Past the viewport width,
            // it would be cut off or need sideways scrolling.
            const int edge = field->mapTo(scroll->viewport(), QPoint(field->width(), 0)).x();
            QVERIFY2(edge <= right, qPrintable(QStringLiteral("%1 %2 ends at %3 of %4").arg(field->objectName()).arg(QString::fromLatin1(field->metaObject()->className())).arg(edge).arg(right)));
        }
    }
}

void TestReportDesigner::propertyPanelEditsObjectBandAndPage()
{
    auto w = open(assetList());
    DesignPropertyPanel *panel = w->properties();
    const Report &r = w->document()->report();
    const int id = objectNamed(r, "memF_OriginValue").id;
    w->document()->selectObject(id);
    QCOMPARE(panel->currentPage(), int(DesignPropertyPanel::ObjectPage));
    auto *left = panel->findChild<QDoubleSpinBox *>("spnLeft");
    // memF_OriginValue starts at 150 mm, the fourth column's left edge.
    QCOMPARE(left->value(), 150.0);
    left->setValue(152.5);
    panel->findChild<QDoubleSpinBox *>("spnWidth")->setValue(37.5);
    // Each spin box change reaches the object at once, as its own undo step.
    QCOMPARE(objectNamed(r, "memF_OriginValue").geometry, QRectF(152.5, 0, 37.5, 6));

    auto *memo = panel->findChild<QPlainTextEdit *>("memText");
    QCOMPARE(memo->toPlainText(), QStringLiteral("[frxDM.\"F_OriginValue\"]"));
    memo->setFocus();
    memo->selectAll();
    // Selecting everything first means the typing replaces the whole text. The keystrokes merge
    // into one step.
    QTest::keyClicks(memo, "$ [frxDM.\"F_OriginValue\"]");
    QCOMPARE(objectNamed(r, "memF_OriginValue").text, QStringLiteral("$ [frxDM.\"F_OriginValue\"]"));
    const int afterTyping = w->document()->undoStack()->count();
    QCOMPARE(afterTyping, 3); // left, width, and the typing as one step

    panel->findChild<QCheckBox *>("chkBold")->click();
    panel->findChild<QComboBox *>("cbbHAlign")->setCurrentIndex(1);
    // The cell had all four frame sides. Clicking Left clears only that side.
    panel->findChild<QCheckBox *>("chkFrameLeft")->click();
    panel->findChild<QDoubleSpinBox *>("spnFontSize")->setValue(12);
    auto *kind = panel->findChild<QComboBox *>("cbbFormatKind");
    // Choosing the Date kind also replaces the number pattern with yyyy-MM-dd.
    kind->setCurrentIndex(kind->findData(int(ReportDisplayFormat::Date)));
    const ReportObject &o = objectNamed(r, "memF_OriginValue");
    QVERIFY(o.font.bold);
    QCOMPARE(o.font.pointSize, 12.0);
    QCOMPARE(o.alignment, Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(o.frameSides, int(ReportObject::FrameTop | ReportObject::FrameRight | ReportObject::FrameBottom));
    QCOMPARE(o.format, (ReportDisplayFormat{ReportDisplayFormat::Date, "yyyy-MM-dd"}));
    // The pattern box is editable; editing its text changes the object's format.
    panel->findChild<QComboBox *>("cbbFormatPattern")->setEditText("yyyy年M月");
    QCOMPARE(objectNamed(r, "memF_OriginValue").format.pattern, QStringLiteral("yyyy年M月"));
    // The name is the object's own; renaming keeps the object.
    auto *name = panel->findChild<QLineEdit *>("edtObjectName");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "memValue");
    // The id is unchanged by the rename, so the object is still found by id.
    QCOMPARE(r.object(id)->name, QStringLiteral("memValue"));

    // Two objects: shared properties reach both; the place stays each one's own.
    const int code = objectNamed(r, "memF_code").id;
    w->document()->selectObjects({id, code});
    // With two objects selected, the position fields are disabled because position belongs to each
    // object.
    QVERIFY(!panel->findChild<QDoubleSpinBox *>("spnLeft")->isEnabled());
    panel->findChild<QCheckBox *>("chkItalic")->click();
    QVERIFY(r.object(id)->font.italic && r.object(code)->font.italic);
    QCOMPARE(r.object(code)->geometry.x(), 0.0);

    // A band.
    const int master = r.bands.at(2).id;
    w->document()->selectBand(master);
    QCOMPARE(panel->currentPage(), int(DesignPropertyPanel::BandPage));
    // Each band field writes straight to the master band. Its data source box is editable, so it
    // accepts a name not in the registry.
    panel->findChild<QDoubleSpinBox *>("spnBandHeight")->setValue(7);
    panel->findChild<QSpinBox *>("spnColumns")->setValue(2);
    auto *source = panel->findChild<QComboBox *>("cbbDataSource");
    source->setEditText("frxMain");
    QCOMPARE(r.band(master)->height, 7.0);
    QCOMPARE(r.band(master)->columns, 2);
    QCOMPARE(r.band(master)->dataSource, QStringLiteral("frxMain"));
    auto *bandKind = panel->findChild<QComboBox *>("cbbBandKind");
    // Turning the band into a group header brings up its condition field.
    bandKind->setCurrentIndex(bandKind->findData(int(ReportBand::GroupHeader)));
    QCOMPARE(r.band(master)->kind, ReportBand::GroupHeader);
    auto *condition = panel->findChild<QComboBox *>("cbbCondition");
    QVERIFY(condition->isVisible());
    condition->setEditText("frxDM.\"F_useDept\"");
    QCOMPARE(r.band(master)->condition, QStringLiteral("frxDM.\"F_useDept\""));

    // The page, with nothing selected.
    w->findChild<QAction *>("actPageSetup")->trigger();
    QCOMPARE(panel->currentPage(), int(DesignPropertyPanel::PagePage));
    auto *orientation = panel->findChild<QComboBox *>("cbbOrientation");
    orientation->setCurrentIndex(orientation->findData(int(QPageLayout::Landscape)));
    panel->findChild<QDoubleSpinBox *>("spnMarginLeft")->setValue(15);
    // The paper was 210 x 297, as the custom-size check below shows. Landscape turns it to 297 x
    // 210.
    QCOMPARE(r.page.sheetSize(), QSizeF(297, 210));
    // This rectangle means margins of 15 left, 10 right, 10 top and 10 bottom: 297 − 15 − 10 = 272
    // wide and 210 − 20 = 190 high.
    QCOMPARE(r.page.printableRect(), QRectF(15, 10, 297 - 25, 190));
    auto *paper = panel->findChild<QComboBox *>("cbbPaper");
    paper->setCurrentIndex(paper->findData(int(QPageSize::Custom)));
    QCOMPARE(r.page.paper, QPageSize::Custom);
    QCOMPARE(r.page.customSize, QSizeF(210, 297)); // taken from the paper it had
    panel->findChild<QDoubleSpinBox *>("spnPaperWidth")->setValue(100);
    panel->findChild<QDoubleSpinBox *>("spnPaperHeight")->setValue(150);
    // The custom size is stored as 100 x 150; landscape swaps it on the sheet.
    QCOMPARE(r.page.sheetSize(), QSizeF(150, 100)); // still landscape
    // The page on the canvas follows.
    const double ppm = w->canvas()->logicalDpiX() * w->canvas()->zoom() / 25.4;
    // A tolerance of half a pixel allows for rounding of the page rectangle.
    QVERIFY(std::abs(w->canvas()->pageRect().width() - 150 * ppm) < 0.5);

    // A picture's file comes from the file dialog.
    const int picture = w->document()->insertObject(ReportObject::Picture, r.bands.at(0).id, QPointF(0, 0));
    // The scripted dialog returns this path; the file itself does not have to exist.
    m_files->answers << m_dir->filePath("logo.png");
    panel->findChild<QPushButton *>("btnPictureFile")->click();
    QCOMPARE(m_files->calls.last().kind, QStringLiteral("open"));
    QCOMPARE(r.object(picture)->text, m_dir->filePath("logo.png"));
}

void TestReportDesigner::bandsGoWhereTheEngineReadsThem()
{
    auto w = open(assetList()); // PageHeader, ColumnHeader, MasterData, Summary, PageFooter
    const Report &r = w->document()->report();
    // Joins the band kinds in report order into one string, so the whole order is compared at
    // once.
    const auto kinds = [&r] {
        QStringList k;
        for (const ReportBand &b : r.bands)
            k << ReportBand::kindName(b.kind);
        return k.join(' ');
    };
    // Adds bands in this order: header, footer, report title, header, footer. The expected list
    // shows where each kind is put.
    w->findChild<QAction *>("actBandGroupHeader")->trigger();
    w->findChild<QAction *>("actBandGroupFooter")->trigger();
    w->findChild<QAction *>("actBandReportTitle")->trigger();
    w->findChild<QAction *>("actBandGroupHeader")->trigger();
    w->findChild<QAction *>("actBandGroupFooter")->trigger();
    QCOMPARE(kinds(), QStringLiteral("ReportTitle PageHeader ColumnHeader GroupHeader GroupHeader MasterData "
                                     "GroupFooter GroupFooter Summary PageFooter"));
    // The newest group is the inner one: its header stands last, its footer first.
    QCOMPARE(r.bands.at(4).name, QStringLiteral("GroupHeader2"));
    QCOMPARE(r.bands.at(6).name, QStringLiteral("GroupFooter2"));
    // The new band is selected; up and down move it, removal takes it and its objects.
    QCOMPARE(w->document()->selectedBand(), r.bands.at(6).id);
    // Moving down puts GroupFooter2 after GroupFooter1, at index 7.
    w->findChild<QAction *>("actBandDown")->trigger();
    QCOMPARE(r.bands.at(7).name, QStringLiteral("GroupFooter2"));
    // Index 5 is the master band. Removing it takes its four cells, memF_code among them, and
    // leaves nine bands.
    w->document()->selectBand(r.bands.at(5).id);
    w->findChild<QAction *>("actRemoveBand")->trigger();
    QVERIFY(!r.objectNamed("memF_code"));
    QCOMPARE(r.bands.size(), 9);
}

void TestReportDesigner::undoAndRedoRestoreExactly()
{
    auto w = open(assetList());
    DesignDocument *doc = w->document();
    DesignCanvas *canvas = w->canvas();
    QUndoStack *undo = doc->undoStack();
    // Keeps a full Report copy after each action, starting with the loaded one, so undo and redo
    // can be compared with ==.
    QList<Report> states{doc->report()};

    const int id = objectNamed(doc->report(), "memF_code").id;
    const QPoint from = canvas->objectRect(id).center().toPoint();
    drag(canvas, from, from + QPoint(px(canvas, 4), 0));
    states << doc->report();
    doc->selectObject(id);
    w->properties()->findChild<QCheckBox *>("chkUnderline")->click();
    states << doc->report();
    w->findChild<QAction *>("actBandDetailData")->trigger();
    states << doc->report();
    // Adds the field at a free place with frxDM as its source.
    doc->insertFieldAtFreePlace("[frxDM.\"F_name\"]", "frxDM");
    states << doc->report();
    doc->selectObjects({objectNamed(doc->report(), "memTitle").id});
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Delete);
    states << doc->report();
    w->findChild<QAction *>("actPageSetup")->trigger();
    w->properties()->findChild<QDoubleSpinBox *>("spnMarginTop")->setValue(20);
    states << doc->report();
    // Each of the six actions is exactly one undo step.
    QCOMPARE(undo->count(), int(states.size()) - 1);
    // Each step changed something, so a step that did nothing would fail here.
    for (int i = 1; i < states.size(); ++i)
        QVERIFY2(states.at(i) != states.at(i - 1), qPrintable(QString::number(i)));

    QAction *undoAction = w->findChild<QAction *>("actUndo");
    QAction *redoAction = w->findChild<QAction *>("actRedo");
    // Undoing from the newest state back to the first compares against each earlier state. At the
    // end the document equals the loaded report and counts as unmodified.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        undoAction->trigger();
        QVERIFY2(doc->report() == states.at(i), qPrintable(QString::number(i)));
    }
    QVERIFY(!doc->isModified());
    QVERIFY(!undoAction->isEnabled());
    // Redo replays the steps forward and must reproduce the same states.
    for (int i = 1; i < states.size(); ++i) {
        redoAction->trigger();
        QVERIFY2(doc->report() == states.at(i), qPrintable(QString::number(i)));
    }
    QVERIFY(doc->isModified());
    // Undo brings the selection back with the report.
    undoAction->trigger(); // margin
    undoAction->trigger(); // the deletion
    QCOMPARE(doc->selectedObjects(), QList<int>{objectNamed(doc->report(), "memTitle").id});
}

void TestReportDesigner::saveWritesAFileThatLoadsBackEqual()
{
    auto w = open(assetLabels());
    DesignDocument *doc = w->document();
    QCOMPARE(w->fileName(), m_file);
    doc->selectObject(objectNamed(doc->report(), "QRCode1").id);
    // QRCode1 moves up 1 mm, from 12 to 11, which the reload below checks.
    QTest::keyClick(w->canvas(), Qt::Key_Up);
    w->findChild<QAction *>("actBandSummary")->trigger();
    // The summary band was appended last, so the new barcode goes there.
    doc->insertObject(ReportObject::Barcode, doc->report().bands.last().id, QPointF(5, 1));
    QVERIFY(w->isWindowModified());

    w->findChild<QAction *>("actSave")->trigger();
    // The loaded report already has a file name, so saving asks no dialog.
    QVERIFY(m_files->calls.isEmpty()); // it has a file name
    QVERIFY(m_messages->messages.isEmpty());
    QVERIFY(!doc->isModified());
    QVERIFY(!w->isWindowModified());
    // wasSaved stays true once this window has saved.
    QVERIFY(w->wasSaved());
    ReportEngine reread(m_registry.get());
    QCOMPARE(reread.loadTemplate(m_file), ReportEngine::LoadResult::Loaded);
    // Reloading the file in a second engine must give a report equal to the design.
    QVERIFY(reread.report() == doc->report());
    QCOMPARE(objectNamed(reread.report(), "QRCode1").geometry, QRectF(66, 11, 26, 26));
    // The engine holds the saved report.
    QVERIFY(m_engine->report() == doc->report());
    QCOMPARE(m_engine->fileName(), m_file);

    // Save as: another file, which becomes the design's file.
    const QString other = m_dir->filePath("sub/labels2");
    m_files->answers << other;
    w->findChild<QAction *>("actSaveAs")->trigger();
    QCOMPARE(m_files->calls.size(), 1);
    QCOMPARE(m_files->calls.first().kind, QStringLiteral("save"));
    // The dialog is opened at the current file.
    QCOMPARE(m_files->calls.first().folder, m_file); // offered the current file
    // The save adds ".xml" and creates the folder, and the window and the engine both switch to
    // the new file.
    QCOMPARE(w->fileName(), other + ".xml");
    QCOMPARE(m_engine->fileName(), other + ".xml");
    QVERIFY(reread.loadTemplate(other + ".xml") == ReportEngine::LoadResult::Loaded);
    QVERIFY(reread.report() == doc->report());
}

void TestReportDesigner::missingTemplateOpensEmptyAndAsksForAName()
{
    // The file is not in the fresh temporary folder, so loading reports Missing, yet the designer
    // still opens on it.
    QCOMPARE(m_engine->loadTemplate(m_dir->filePath("frAssetZJtj.xml")), ReportEngine::LoadResult::Missing);
    ReportDesignerWindow w(*m_engine);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.document()->report().bands.isEmpty());
    QVERIFY(w.fileName().isEmpty());
    QVERIFY(!w.document()->isModified());
    // Adding a band and a field makes the document modified.
    w.findChild<QAction *>("actBandMasterData")->trigger();
    w.document()->insertFieldAtFreePlace("[frxDM.\"F_code\"]", "frxDM");

    // A cancelled file dialog writes nothing and keeps the changes.
    w.findChild<QAction *>("actSave")->trigger();
    QCOMPARE(m_files->calls.size(), 1);
    QVERIFY(w.document()->isModified());
    QVERIFY(!w.wasSaved());
    // The temporary folder still holds no file.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());

    // The Qr subfolder does not exist yet.
    const QString chosen = m_dir->filePath("Qr/frAssetZJtj.xml");
    m_files->answers << chosen;
    w.findChild<QAction *>("actSave")->trigger();
    QCOMPARE(m_files->calls.size(), 2);
    QVERIFY(QFileInfo::exists(chosen)); // the folder was made
    QVERIFY(!w.document()->isModified());
    ReportEngine reread(m_registry.get());
    QCOMPARE(reread.loadTemplate(chosen), ReportEngine::LoadResult::Loaded);
    QVERIFY(reread.report() == w.document()->report());
    // From now on it saves there without asking.
    w.document()->insertFieldAtFreePlace("[frxDM.\"F_name\"]", "frxDM");
    w.findChild<QAction *>("actSave")->trigger();
    // Still two dialog calls: the chosen file is now the design's file.
    QCOMPARE(m_files->calls.size(), 2);
    QCOMPARE(reread.loadTemplate(chosen), ReportEngine::LoadResult::Loaded);
    // The first band now holds both the F_code and F_name fields.
    QCOMPARE(reread.report().bands.first().objects.size(), 2);
}

void TestReportDesigner::saveFailureKeepsTheDesign()
{
    auto w = open(assetList());
    // A copy of the engine's report before the failed save, for comparison afterwards.
    const Report saved = m_engine->report();
    w->document()->selectObject(objectNamed(w->document()->report(), "memTitle").id);
    QTest::keyClick(w->canvas(), Qt::Key_Down);
    // Under a file, as if it were a folder: nothing can be written there.
    m_files->answers << m_file + "/other.xml";
    w->findChild<QAction *>("actSaveAs")->trigger();
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MsgError));
    // Exactly one error message, whose text starts with the save-failure prefix.
    QVERIFY(m_messages->messages.first().text.startsWith("报表模板保存失败"));
    QVERIFY(w->document()->isModified());
    QVERIFY(!w->wasSaved());
    // After the failure the window keeps its old file name.
    QCOMPARE(w->fileName(), m_file);
    QVERIFY(m_engine->report() == saved); // the engine keeps what it had
}

void TestReportDesigner::unsavedChangesQuestion_data()
{
    // edit adds a band before closing. hasFile opens the fixture instead of a new design. answer
    // replies to the question. fileAnswer names the file for a new design, and empty means the
    // dialog is cancelled. The last three give the expected question count, whether the window
    // closes, and whether the file was written.
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("fileAnswer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");
    // Unchanged, no question is asked and the queued answer is never read.
    QTest::newRow("unchanged: no question") << false << true << 0 << "" << 0 << true << false;
    QTest::newRow("changed, no: closes unsaved") << true << true << int(AnswerNo) << "" << 1 << true << false;
    QTest::newRow("changed, yes: saved and closed") << true << true << int(AnswerYes) << "" << 1 << true << true;
    QTest::newRow("new, yes, name given") << true << false << int(AnswerYes) << "new.xml" << 1 << true << true;
    QTest::newRow("new, yes, dialog cancelled: stays open") << true << false << int(AnswerYes) << "" << 1 << false
                                                            << false;
}

void TestReportDesigner::unsavedChangesQuestion()
{
    QFETCH(bool, edit);
    QFETCH(bool, hasFile);
    QFETCH(int, answer);
    QFETCH(QString, fileAnswer);
    QFETCH(int, questions);
    QFETCH(bool, closes);
    QFETCH(bool, written);

    std::unique_ptr<ReportDesignerWindow> w;
    QString target = m_file;
    if (hasFile) {
        w = open(assetList());
    } else {
        m_engine->clear();
        w = std::make_unique<ReportDesignerWindow>(*m_engine);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // For a new design the target is the given name, or never.xml, which no row writes. An
        // empty string queued as the dialog's answer stands for a cancel.
        target = m_dir->filePath(fileAnswer.isEmpty() ? "never.xml" : fileAnswer);
        m_files->answers << (fileAnswer.isEmpty() ? QString() : target);
    }
    // Read before closing, so a change in the file's bytes shows whether a save happened.
    const QByteArray before = contents(target);
    if (edit)
        w->findChild<QAction *>("actBandSummary")->trigger();
    m_messages->answers << answer;

    w->findChild<QAction *>("actClose")->trigger();
    QCOMPARE(m_messages->messages.size(), questions);
    if (questions) {
        QCOMPARE(m_messages->messages.first().kind, int(MsgQuestion));
        QCOMPARE(m_messages->messages.first().text, QStringLiteral("报表模板已修改，是否保存？"));
    }
    // Closing hides the window without destroying it, so its state can still be read.
    QCOMPARE(!w->isVisible(), closes);
    QCOMPARE(w->wasSaved(), written);
    QCOMPARE(contents(target) != before, written);
    if (written) {
        ReportEngine reread(m_registry.get());
        QCOMPARE(reread.loadTemplate(target), ReportEngine::LoadResult::Loaded);
        // What reloads from the file must equal the window's document.
        QVERIFY(reread.report() == w->document()->report());
    }
    // Escape asks the same way, once it has nothing else to give up (the new band's selection).
    if (!closes) {
        m_messages->answers << int(AnswerNo);
        // The first Escape only clears the new band's selection. The second asks, and No closes
        // the window without saving, for two messages in all.
        QTest::keyClick(w->canvas(), Qt::Key_Escape);
        QVERIFY(w->isVisible());
        QTest::keyClick(w->canvas(), Qt::Key_Escape);
        QCOMPARE(m_messages->messages.size(), 2);
        QVERIFY(!w->isVisible());
    }
}

void TestReportDesigner::designReportRunsModally()
{
    Report r = assetList();
    // The engine loads m_file first, so a save in the designer writes back there.
    QVERIFY(ReportXml::writeFile(m_file, r));
    QCOMPARE(m_engine->loadTemplate(m_file), ReportEngine::LoadResult::Loaded);

    // Changed and closed with Yes: saved, the function says so, the engine holds the result.
    bool sawWindow = false;
    // A zero timer fires inside the event loop that DesignReport runs once its modal window is up.
    // The lambda can then find and drive that window.
    QTimer::singleShot(0, this, [&] {
        auto *w = qobject_cast<ReportDesignerWindow *>(QApplication::activeModalWidget());
        sawWindow = w != nullptr;
        if (!w)
            return;
        w->findChild<QAction *>("actBandReportTitle")->trigger();
        m_messages->answers << int(AnswerYes);
        // Closing goes through the unsaved-changes question, which is answered Yes.
        w->close();
    });
    // DesignReport returns true because the design was saved.
    QVERIFY(DesignReport(nullptr, *m_engine));
    QVERIFY(sawWindow);
    // The engine holds the saved report, with its new report title first.
    QCOMPARE(m_engine->report().bands.first().kind, ReportBand::ReportTitle);
    ReportEngine reread(m_registry.get());
    QCOMPARE(reread.loadTemplate(m_file), ReportEngine::LoadResult::Loaded);
    QVERIFY(reread.report() == m_engine->report());

    // Closed unchanged: false, the file as it was.
    const QByteArray file = contents(m_file);
    // Closing an unchanged window asks nothing, and DesignReport returns false.
    QTimer::singleShot(0, this, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    QVERIFY(!DesignReport(nullptr, *m_engine));
    QCOMPARE(contents(m_file), file);
}

void TestReportDesigner::previewShowsTheDesignWithTheBoundData()
{
    auto w = open(assetList());
    const Report saved = m_engine->report();
    // An unsaved change shows in the preview: a taller master band means more pages.
    w->document()->selectBand(w->document()->report().bands.at(2).id);
    // The master band grows from 6 to 25 mm without being saved.
    w->properties()->findChild<QDoubleSpinBox *>("spnBandHeight")->setValue(25);
    int pages = -1;
    QTimer::singleShot(0, this, [&] {
        QWidget *preview = QApplication::activeModalWidget();
        // The preview is a modal widget other than the designer. If none appears, pages stays −1
        // and the check below fails.
        if (!preview || preview == w.get())
            return;
        // The page count is read while the preview is open, after the engine has laid out the
        // designed report.
        pages = m_engine->pageCount();
        preview->close();
    });
    // The trigger returns only after the preview is closed.
    w->findChild<QAction *>("actPreview")->trigger();
    // 277 mm inside the margins, 15 + 8 mm of headers and 7 mm of footer on every page: 9 rows
    // of 25 mm a page, 40 rows on 5 pages with the 10 mm summary after the last 4.
    QCOMPARE(pages, 5);
    QVERIFY(m_engine->report() == saved); // the engine keeps its own report afterwards
    // Previewing does not save, so the document stays modified.
    QVERIFY(w->document()->isModified());
}

void TestReportDesigner::screenshots()
{
    const QString folder = qEnvironmentVariable("TOREVAL_DESIGNER_SHOTS");
    if (folder.isEmpty())
        QSKIP("set TOREVAL_DESIGNER_SHOTS to a folder to write pictures of the designer");
    // Creates the folder, with any missing parents, before the pictures are written.
    QDir().mkpath(folder);
    {
        auto w = open(assetList());
        w->resize(1280, 820);
        w->document()->selectObject(objectNamed(w->document()->report(), "memF_OriginValue").id);
        // A short wait lets the new selection repaint before the grab.
        QTest::qWait(50);
        QVERIFY(w->grab().save(folder + "/designer-list.png"));
        w->document()->selectBand(w->document()->report().bands.at(2).id);
        QTest::qWait(50);
        QVERIFY(w->grab().save(folder + "/designer-list-band.png"));
        w->findChild<QAction *>("actPageSetup")->trigger();
        QTest::qWait(50);
        QVERIFY(w->grab().save(folder + "/designer-list-page.png"));
    }
    {
        auto w = open(assetLabels());
        w->resize(1280, 820);
        // A zoom of 1.25 shows the small label objects larger.
        w->setZoom(1.25);
        w->document()->selectObject(objectNamed(w->document()->report(), "QRCode1").id);
        QTest::qWait(50);
        QVERIFY(w->grab().save(folder + "/designer-labels.png"));
    }
    {
        // Clearing the engine gives the designer an empty report for the last picture.
        m_engine->clear();
        ReportDesignerWindow w(*m_engine);
        w.resize(1100, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(folder + "/designer-empty.png"));
    }
}

// Creates the application object and runs every private slot of the test class.
QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
