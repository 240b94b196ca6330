// The report preview window: page navigation by buttons, the page box and keys, zoom modes and
// Ctrl+wheel, find with highlights, print through a scripted printer dialog, save as PDF (read
// back with pdftotext) and the other formats, and pages drawn only when they come into sight.
//
// The test report (A4, 10 mm margins: 277 mm of height) has a 20 mm title, an 8 mm column
// header, 10 mm rows, a 10 mm summary and a 10 mm page footer. Page 1 holds
// 277 - 10 - 20 - 8 = 239 mm: 23 rows; later pages 277 - 10 - 8 = 259 mm: 25 rows. 120 rows:
// 23 + 3 * 25 = 98, the last 22 rows and the summary (230 mm) on page 5.
// Values are 100 + i for row i = 1..120: total 120 * 100 + 120 * 121 / 2 = 19,260.
#include "TestSupport.h"

#include "reports/DataSource.h"
#include "reports/ReportEngine.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/reports/PrintDialogService.h"
#include "ui/reports/ReportPreview.h"
#include "ui/reports/TfrmReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace toreval;

namespace {

// Builds one text object whose geometry is in millimetres. A non-empty pattern attaches a Number
// display format; an empty one leaves the object's default format, as the code and name fields
// keep.
ReportObject text(const QString &name, const QRectF &mm, const QString &content, const QString &pattern = QString())
{
    ReportObject o;
    o.name = name;
    o.geometry = mm;
    o.text = content;
    if (!pattern.isEmpty())
        o.format = ReportDisplayFormat{ReportDisplayFormat::Number, pattern};
    return o;
}

// Fills a band with its kind, its height in millimetres and its objects. An empty source leaves
// the band unbound, which is how every band here except the master data band is built.
ReportBand band(ReportBand::Kind kind, const QString &name, double height, const QList<ReportObject> &objects,
                const QString &source = QString())
{
    ReportBand b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.objects = objects;
    b.dataSource = source;
    return b;
}

// The band heights give the page arithmetic in the header. Only D reads rows, S sums F_value over
// all of them, and F prints the page number and page count on each page.
Report listReport()
{
    Report r;
    r.title = QStringLiteral("固定资产测试清单");
    r.addBand(band(ReportBand::ReportTitle, "T", 20, {text("memTitle", {0, 0, 190, 20}, "固定资产测试清单")}));
    r.addBand(band(ReportBand::ColumnHeader, "H", 8, {text("memHead", {0, 0, 190, 8}, "资产编号  资产名称  原值")}));
    r.addBand(band(ReportBand::MasterData, "D", 10,
                   {text("memCode", {0, 0, 40, 10}, "[frxDM.\"F_code\"]"), text("memName", {40, 0, 80, 10}, "[frxDM.\"F_name\"]"),
                    text("memValue", {120, 0, 70, 10}, "[frxDM.\"F_value\"]", ",0.00")},
                   "frxDM"));
    r.addBand(band(ReportBand::Summary, "S", 10,
                   {text("memTotal", {0, 0, 190, 10}, "合计：[SUM(<frxDM.\"F_value\">)]", ",0.00")}));
    r.addBand(band(ReportBand::PageFooter, "F", 10, {text("memPage", {0, 0, 190, 10}, "第 [PAGE#] 页 共 [TOTALPAGES#] 页")}));
    return r;
}

// Codes are zero-padded to four digits, so row 7 gives ZC0007. Odd rows get the first name and
// even rows the second, which the find test counts. The value 100 + i gives the total used in the
// checks.
std::shared_ptr<MemoryDataSource> rows(int count)
{
    auto s = std::make_shared<MemoryDataSource>(QStringList{"F_code", "F_name", "F_value"});
    for (int i = 1; i <= count; ++i)
        s->appendRow({QStringLiteral("ZC%1").arg(i, 4, 10, QLatin1Char('0')),
                      i % 2 ? QStringLiteral("联想台式电脑") : QStringLiteral("激光打印机"), 100.0 + i});
    return s;
}

// Rows from `from` on cannot be read (as when the connection breaks while the report is shown).
class BrokenRows : public MemoryDataSource
{
public:
    // Wraps a full source and a cut-off row index. Field names and the row count come from the
    // wrapped source, so the engine still lays out every row.
    BrokenRows(const std::shared_ptr<MemoryDataSource> &rows, int from) : m_rows(rows), m_from(from) {}
    QStringList fieldNames() const override { return m_rows->fieldNames(); }
    int rowCount() const override { return m_rows->rowCount(); }
    // Rows below m_from pass through unchanged. Any later read returns an empty value and records
    // the text that readError reports; m_error is mutable because value is const.
    QVariant value(int row, int field) const override
    {
        if (row < m_from)
            return m_rows->value(row, field);
        m_error = QStringLiteral("与数据库服务器的连接已中断");
        return QVariant();
    }
    QString readError() const override { return m_error; }

private:
    std::shared_ptr<MemoryDataSource> m_rows;
    int m_from;
    mutable QString m_error;
};

// Runs pdftotext with -layout, writing to "-" (standard output), and returns that output as UTF-8;
// extra options come before the fixed ones. Only a missing tool sets *error, so callers check
// error before trusting the text.
QString pdfText(const QString &file, QString *error, const QStringList &extra = {})
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        *error = QStringLiteral("pdftotext is not installed");
        return QString();
    }
    QProcess p;
    p.start(tool, extra + QStringList{QStringLiteral("-layout"), file, QStringLiteral("-")});
    // Waits at most 60 seconds; whatever output was read by then is returned.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// QtTest runs the private slots in the order they are declared, each one between init and cleanup.
class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageNavigation();
    void zoomModes();
    void findHighlightsTheTexts();
    void saveAsPdfAndOtherFormats();
    void savingNeedsTheExportRight();
    void printThroughTheDialog();
    void largeReportDrawsOnlyWhatIsSeen();
    void previewReportIsModalAndCloses();
    void rowsThatCannotBeReadAreShownAndNotPrinted();

private:
    // Gives every test the same 1000 by 800 window, so zoom and scroll values depend only on it.
    // Events are processed so the first layout and paint are done before the caller checks
    // anything.
    std::unique_ptr<TfrmReportPreview> open(ReportEngine &engine)
    {
        auto w = std::make_unique<TfrmReportPreview>(engine, QStringLiteral("测试"));
        w->resize(1000, 800);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Looks an action up by its object name; a name that matches nothing yields nullptr.
    QAction *action(QWidget &w, const char *name) { return w.findChild<QAction *>(QLatin1String(name)); }

    // The registry lives as long as the test object and init rebinds frxDM each time. The engine
    // keeps a pointer to the registry, so a test can rebind the source before opening a window, as
    // the large and broken-row tests do.
    DataSourceRegistry m_registry;
    std::unique_ptr<ReportEngine> m_engine;
    std::shared_ptr<ScriptedMessageService> m_msg;
    std::shared_ptr<ScriptedFileDialogService> m_files;
    std::shared_ptr<ScriptedPrintDialogService> m_printer;
    // One temporary folder serves all slots. Since the save test is declared before the other
    // tests that write here, it finds the folder empty when it counts the files.
    QTemporaryDir m_dir;
};

// Installs scripted message, file and print dialog services so no real dialog opens; tests queue
// answers and read back calls and messages. The admin operator holds every right, export included.
void TestReportPreview::init()
{
    m_registry.bind(QStringLiteral("frxDM"), rows(120));
    m_engine = std::make_unique<ReportEngine>(&m_registry);
    m_engine->setReport(listReport());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    m_files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(m_files);
    m_printer = std::make_shared<ScriptedPrintDialogService>();
    PrintDialogService::install(m_printer);
    LoginState::instance().CurrentOperator = QStringLiteral("admin");
}

// Uninstalls the scripted services and drops the engine, so the next init starts from a fresh
// engine and report.
void TestReportPreview::cleanup()
{
    MessageService::install(nullptr);
    FileDialogService::install(nullptr);
    PrintDialogService::install(nullptr);
    m_engine.reset();
}

// currentPage is zero-based while the spin box shows one-based numbers, so page index 1 appears as
// 2.
void TestReportPreview::pageNavigation()
{
    auto w = open(*m_engine);
    QCOMPARE(w->pageCount(), 5);
    auto *box = w->findChild<QSpinBox *>("spnPage");
    QCOMPARE(box->maximum(), 5);
    QCOMPARE(box->value(), 1);
    QVERIFY(!action(*w, "actFirst")->isEnabled());
    QVERIFY(!action(*w, "actPrior")->isEnabled());
    QVERIFY(action(*w, "actNext")->isEnabled());

    action(*w, "actNext")->trigger();
    QCOMPARE(w->currentPage(), 1);
    QCOMPARE(box->value(), 2);
    QVERIFY(action(*w, "actPrior")->isEnabled());

    // Setting the value emits the same signal as a typed number, so the view jumps to index 3.
    box->setValue(4); // typed page number
    QCOMPARE(w->currentPage(), 3);

    QTest::keyClick(w->pageView(), Qt::Key_PageDown);
    QCOMPARE(w->currentPage(), 4);
    QCOMPARE(box->value(), 5);
    QVERIFY(!action(*w, "actNext")->isEnabled());
    QVERIFY(!action(*w, "actLast")->isEnabled());
    // From the last index, 4, PageDown has nowhere to go.
    QTest::keyClick(w->pageView(), Qt::Key_PageDown); // past the end: stays
    QCOMPARE(w->currentPage(), 4);
    QTest::keyClick(w->pageView(), Qt::Key_PageUp);
    QCOMPARE(w->currentPage(), 3);
    QTest::keyClick(w->pageView(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w->currentPage(), 0);
    QTest::keyClick(w->pageView(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w->currentPage(), 4);
    action(*w, "actFirst")->trigger();
    QCOMPARE(w->currentPage(), 0);
    action(*w, "actLast")->trigger();
    QCOMPARE(box->value(), 5);

    // Scrolling by hand moves the page number along.
    QScrollBar *bar = w->pageView()->verticalScrollBar();
    bar->setValue(0);
    QCOMPARE(box->value(), 1);
    // Half the scroll range lands in the middle of the five pages, so the box shows 3.
    bar->setValue(bar->maximum() / 2);
    QCOMPARE(box->value(), 3);
}

void TestReportPreview::zoomModes()
{
    auto w = open(*m_engine);
    ReportPageView *view = w->pageView();
    auto *zoom = w->findChild<QComboBox *>("cbbZoom");
    // Fit width at the start: the A4 width (210 mm at 96 dpi) fills the view less its margins.
    const double a4WidthPx = 210 / 25.4 * 96;
    QCOMPARE(view->zoomMode(), ReportPageView::FitWidth);
    QCOMPARE(zoom->currentText(), QStringLiteral("适合宽度"));
    QVERIFY(qAbs(view->zoom() - (view->viewport()->width() - 28) / a4WidthPx) < 1e-9);

    // Emitting textActivated acts as if the user picked or typed that entry. Fit page divides the
    // viewport height, less the same 28 pixels, by the A4 height of 297 mm.
    zoom->textActivated(QStringLiteral("适合页面"));
    QCOMPARE(view->zoomMode(), ReportPageView::FitPage);
    QVERIFY(qAbs(view->zoom() - (view->viewport()->height() - 28) / (297 / 25.4 * 96)) < 1e-9);

    zoom->textActivated(QStringLiteral("150%"));
    QCOMPARE(view->zoomMode(), ReportPageView::Fixed);
    QCOMPARE(view->zoom(), 1.5);
    // Blanks and a missing percent sign are accepted, and the box is rewritten in the normal form.
    zoom->textActivated(QStringLiteral(" 80 "));
    QCOMPARE(view->zoom(), 0.8);
    QCOMPARE(zoom->currentText(), QStringLiteral("80%"));
    zoom->textActivated(QStringLiteral("abc")); // refused: the zoom in force is shown again
    QCOMPARE(view->zoom(), 0.8);
    QCOMPARE(zoom->currentText(), QStringLiteral("80%"));

    // Ctrl+wheel steps through the zoom steps; the wheel alone scrolls.
    const QPointF at(50, 50);
    // One Ctrl notch up from 0.8 goes to the next zoom step above, 1.0. Two notches down from 1.0
    // land on 0.5, so exactly one step, 0.75, lies between them.
    QWheelEvent up(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    QCOMPARE(view->zoom(), 1.0);
    QWheelEvent down(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    QApplication::sendEvent(view->viewport(), &down);
    QCOMPARE(view->zoom(), 0.5);
    const int before = view->verticalScrollBar()->value();
    // Without Ctrl the same delta scrolls down and leaves the zoom alone.
    QWheelEvent scroll(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &scroll);
    QCOMPARE(view->zoom(), 0.5);
    QVERIFY(view->verticalScrollBar()->value() > before);

    // The toolbar actions use the same steps: in from 0.5 gives 0.75, then out twice gives 0.5 and
    // 0.25.
    action(*w, "actZoomIn")->trigger();
    QCOMPARE(view->zoom(), 0.75);
    action(*w, "actZoomOut")->trigger();
    action(*w, "actZoomOut")->trigger();
    QCOMPARE(view->zoom(), 0.25);

    // A zoom keeps the page in sight.
    w->findChild<QSpinBox *>("spnPage")->setValue(3);
    // Page 3 in the box is index 2, and after the zoom the view is still on it.
    zoom->textActivated(QStringLiteral("200%"));
    QCOMPARE(w->currentPage(), 2);
}

void TestReportPreview::findHighlightsTheTexts()
{
    auto w = open(*m_engine);
    // ZC0050 is row 50: pages hold rows 1-23, 24-48, 49-73, so it is on page 3.
    QVERIFY(w->findNext(QStringLiteral("zc0050")));
    QCOMPARE(w->currentPage(), 2);
    QCOMPARE(w->pageView()->highlightPage(), 2);
    QCOMPARE(w->pageView()->highlights().size(), 1);
    // Finds the text item the engine laid out for ZC0050 on page index 2. If there is none, an
    // empty item comes back and the highlight comparison fails.
    const ReportPageText hit = [&] {
        for (const ReportPageText &t : m_engine->pageTexts(2))
            if (t.text == QLatin1String("ZC0050"))
                return t;
        return ReportPageText();
    }();
    QCOMPARE(w->pageView()->highlights().first(), hit.rect);
    QVERIFY(w->statusText().contains(QStringLiteral("第 3 页")));

    // Every match on the page is highlighted; find-next walks them and on to the next pages.
    w->findChild<QSpinBox *>("spnPage")->setValue(1);
    auto *edit = w->findChild<QLineEdit *>("edtFind");
    edit->setText(QStringLiteral("激光打印机"));
    // Return in the find box starts from the current page, index 0, and highlights every match
    // there at once.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->pageView()->highlightPage(), 0);
    QCOMPARE(w->pageView()->highlights().size(), 11); // even rows 2..22 on page 1
    // Ten more finds walk the remaining ten matches on page index 0 without changing page.
    for (int i = 1; i < 11; ++i)
        action(*w, "actFind")->trigger();
    QCOMPARE(w->currentPage(), 0);
    action(*w, "actFind")->trigger(); // the 12th: row 24 on page 2
    QCOMPARE(w->pageView()->highlightPage(), 1);
    QCOMPARE(w->currentPage(), 1);

    // The summary is found too; a text found nowhere is said so, without a message box.
    QVERIFY(w->findNext(QStringLiteral("19,260.00")));
    QCOMPARE(w->currentPage(), 4);
    QVERIFY(!w->findNext(QStringLiteral("不存在的文字")));
    // A failed search clears the highlights and reports through the status text, so the scripted
    // message service records nothing.
    QCOMPARE(w->statusText(), QStringLiteral("未找到“不存在的文字”"));
    QVERIFY(w->pageView()->highlights().isEmpty());
    QVERIFY(m_msg->messages.isEmpty());
}

void TestReportPreview::savingNeedsTheExportRight()
{
    // An operator without 导出 (no rights at all here) sees no 保存, and its key writes nothing.
    LoginState::instance().CurrentOperator = QStringLiteral("clerk");
    auto w = open(*m_engine);
    QVERIFY(!w->findChild<QToolButton *>("btnSave")->isVisibleTo(w.get()));
    m_files->answers << m_dir.filePath(QStringLiteral("x.pdf")) << m_dir.filePath(QStringLiteral("x.xlsx"));
    action(*w, "actSave_pdf")->trigger();
    action(*w, "actSave_xlsx")->trigger();
    // The file dialog is never asked, so both queued answers stay unused. Each refused action
    // gives one message, two in all.
    QVERIFY(m_files->calls.isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x.pdf"))));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x.xlsx"))));
    QCOMPARE(m_msg->messages.size(), 2);
    QCOMPARE(m_msg->messages.first().text, QStringLiteral("您没有此项操作的权限！"));
    // The administrator holds every right.
    LoginState::instance().CurrentOperator = QStringLiteral("admin");
    // With the operator back to admin, a newly opened window shows the save button again.
    auto w2 = open(*m_engine);
    QVERIFY(w2->findChild<QToolButton *>("btnSave")->isVisibleTo(w2.get()));
}

void TestReportPreview::saveAsPdfAndOtherFormats()
{
    auto w = open(*m_engine);
    const QString pdf = m_dir.filePath(QStringLiteral("清单.pdf"));
    m_files->answers << pdf;
    action(*w, "actSave_pdf")->trigger();
    // The save dialog is asked once, in save mode.
    QCOMPARE(m_files->calls.size(), 1);
    QCOMPARE(m_files->calls.first().kind, QStringLiteral("save"));
    QVERIFY(QFileInfo::exists(pdf));
    QString error;
    const QString text = pdfText(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(text.contains(QStringLiteral("固定资产测试清单")));
    QVERIFY(text.contains(QStringLiteral("ZC0001")));
    QVERIFY(text.contains(QStringLiteral("ZC0120")));
    QVERIFY(text.contains(QStringLiteral("合计：19,260.00")));
    QVERIFY(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("第5页共5页"))); // pdftotext drops the blanks
    // pdftotext ends each page with a form feed, so five form feeds mean five pages.
    QCOMPARE(text.count(QLatin1Char('\f')), 5);
    QVERIFY(w->statusText().contains(QStringLiteral("清单.pdf")));

    // A name without the suffix gets it; a cancel writes nothing.
    m_files->answers << m_dir.filePath(QStringLiteral("rows"));
    // The chosen name has no suffix, so the CSV is written as rows.csv.
    action(*w, "actSave_csv")->trigger();
    const QByteArray csv = [&] {
        QFile f(m_dir.filePath(QStringLiteral("rows.csv")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(csv.contains("ZC0120;"));
    // One line for the titles plus one per row, each ending in a newline, gives 121 for 120 rows.
    // The ';' after ZC0120 shows the field separator.
    QCOMPARE(csv.count('\n'), 121); // the titles and 120 rows
    // An empty answer is a cancelled dialog: the folder still holds only the PDF and rows.csv.
    m_files->answers << QString();
    action(*w, "actSave_xlsx")->trigger();
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);

    m_files->answers << m_dir.filePath(QStringLiteral("pages.png"));
    // PNG export writes one file per page, numbered from 1 after the chosen base name.
    action(*w, "actSave_png")->trigger();
    for (int p = 1; p <= 5; ++p)
        QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("pages_%1.png").arg(p))));
    m_files->answers << m_dir.filePath(QStringLiteral("book.xlsx")) << m_dir.filePath(QStringLiteral("page.html"));
    action(*w, "actSave_xlsx")->trigger();
    action(*w, "actSave_html")->trigger();
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("book.xlsx"))).size() > 0);
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("page.html"))).size() > 0);

    // A folder that cannot be written is an error message, not a silent failure.
    m_files->answers << QStringLiteral("/nonexistent-folder/x.pdf");
    action(*w, "actSave_pdf")->trigger();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages.first().kind, int(MsgError));
}

// When accepted, the scripted print dialog writes what is printed to outputPdf, which the test
// reads back; answers are taken from its queue.
void TestReportPreview::printThroughTheDialog()
{
    auto w = open(*m_engine);
    // Cancelled: nothing printed.
    m_printer->outputPdf = m_dir.filePath(QStringLiteral("printed.pdf"));
    m_printer->answers << false;
    action(*w, "actPrint")->trigger();
    QCOMPARE(m_printer->calls, 1);
    QVERIFY(!QFileInfo::exists(m_printer->outputPdf));

    // Accepted with pages 2 to 3.
    m_printer->answers << true;
    // Page numbers here are one-based. Pages 2 to 3 hold rows 24 to 73, so row 23 (page 1) and row
    // 74 (page 4) must be absent.
    m_printer->fromPage = 2;
    m_printer->toPage = 3;
    action(*w, "actPrint")->trigger();
    QCOMPARE(m_printer->calls, 2);
    QString error;
    const QString text = pdfText(m_printer->outputPdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(text.count(QLatin1Char('\f')), 2);
    QVERIFY(!text.contains(QStringLiteral("ZC0023")));
    QVERIFY(text.contains(QStringLiteral("ZC0024")));
    QVERIFY(text.contains(QStringLiteral("ZC0073")));
    QVERIFY(!text.contains(QStringLiteral("ZC0074")));
    QVERIFY(m_msg->messages.isEmpty());
}

void TestReportPreview::largeReportDrawsOnlyWhatIsSeen()
{
    // Rebinding before the window opens makes the engine read 10,000 rows.
    m_registry.bind(QStringLiteral("frxDM"), rows(10000));
    QElapsedTimer timer;
    timer.start();
    auto w = open(*m_engine);
    const qint64 openMs = timer.elapsed();
    // 23 + 25 * 399 = 9998: the last 2 rows and the summary on page 401.
    QCOMPARE(w->pageCount(), 401);
    // Opening must stay under three seconds and draw only the one to three pages in sight.
    QVERIFY2(openMs < 3000, qPrintable(QString::number(openMs)));
    const int drawn = w->pageView()->pagesRendered();
    QVERIFY2(drawn >= 1 && drawn <= 3, qPrintable(QString::number(drawn)));

    // Scrolling through a stretch draws only the pages passed, and keeps a few.
    timer.restart();
    // Thirty pages, indices 200 to 229, are shown and painted one by one; repaint paints at once
    // instead of queuing.
    for (int p = 200; p < 230; ++p) {
        w->pageView()->showPage(p);
        w->pageView()->viewport()->repaint();
    }
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    // Thirty pages shown may draw at most 62 new pages, and at most 12 stay cached afterwards.
    QVERIFY(w->pageView()->pagesRendered() - drawn <= 62);
    QVERIFY(w->pageView()->pagesCached() <= 12);
    w->pageView()->showPage(400);
    QCOMPARE(w->currentPage(), 400);
    // Row 9999 comes after the 9,998 rows on pages 1 to 400, so it is found on index 400.
    QVERIFY(w->findNext(QStringLiteral("ZC9999")));
    QCOMPARE(w->currentPage(), 400);
}

void TestReportPreview::previewReportIsModalAndCloses()
{
    QString caption;
    int pages = 0;
    // The zero-time timer fires inside the modal event loop that PreviewReport starts, so the
    // active modal widget is the preview. Triggering actClose ends that loop and lets
    // PreviewReport return.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<TfrmReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        caption = preview->windowTitle();
        pages = preview->pageCount();
        preview->findChild<QAction *>("actClose")->trigger();
    });
    PreviewReport(nullptr, *m_engine, QStringLiteral("固定资产档案列表"));
    // The caption joins a fixed prefix and the title passed to PreviewReport.
    QCOMPARE(caption, QStringLiteral("报表预览 - 固定资产档案列表"));
    QCOMPARE(pages, 5);

    // An empty report still shows its one blank page.
    ReportEngine empty(&m_registry);
    QTimer::singleShot(0, [&] {
        if (auto *preview = qobject_cast<TfrmReportPreview *>(QApplication::activeModalWidget())) {
            pages = preview->pageCount();
            // reject closes the dialog, just as actClose did above.
            preview->reject();
        }
    });
    PreviewReport(nullptr, empty, QString());
    QCOMPARE(pages, 1);
}

void TestReportPreview::rowsThatCannotBeReadAreShownAndNotPrinted()
{
    // Rows from index 30 on cannot be read, while the 23 rows of the first page read without
    // error.
    m_registry.bind(QStringLiteral("frxDM"), std::make_shared<BrokenRows>(rows(120), 30));
    auto w = open(*m_engine);
    // The first page is whole; the second reaches the rows that cannot be read.
    QVERIFY(m_msg->messages.isEmpty());
    // Showing and painting page index 1 reaches the rows that cannot be read. Processing events
    // lets the resulting error message through.
    w->pageView()->showPage(1);
    w->pageView()->viewport()->repaint();
    QApplication::processEvents();
    // Only one message appears, although several rows and fields fail.
    QCOMPARE(m_msg->texts().size(), 1);
    QVERIFY2(m_msg->texts().first().startsWith(QStringLiteral("读取报表数据失败")), qPrintable(m_msg->texts().first()));
    QCOMPARE(m_msg->messages.first().kind, int(MsgError));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblStatus"))->text(), QStringLiteral("部分数据读取失败，报表不完整"));
    // Only when TOREVAL_SHOT_DIR is set, a screenshot at 1366 by 768 is saved there; the checks do
    // not depend on it.
    if (const QString dir = qEnvironmentVariable("TOREVAL_SHOT_DIR"); !dir.isEmpty()) {
        w->resize(1366, 768);
        QApplication::processEvents();
        w->grab().save(dir + QStringLiteral("/preview-unreadable.png"));
    }
    // Neither printed nor saved.
    m_printer->outputPdf = m_dir.filePath(QStringLiteral("not-printed.pdf"));
    m_printer->answers << true;
    // The print dialog is accepted, yet no file is written, and a second message names the read
    // failure.
    action(*w, "actPrint")->trigger();
    QVERIFY(!QFileInfo::exists(m_printer->outputPdf));
    QCOMPARE(m_msg->texts().size(), 2);
    QVERIFY2(m_msg->texts().last().contains(QStringLiteral("读取报表数据失败")), qPrintable(m_msg->texts().last()));
    QString error;
    // saveTo also refuses, returning false and writing no file.
    QVERIFY(!w->saveTo(m_dir.filePath(QStringLiteral("saved.pdf")), &error));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("saved.pdf"))));
}

// QTEST_MAIN supplies main, creates the QApplication and runs every private slot.
QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
