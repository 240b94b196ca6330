// The report engine's outputs, read back by independent programs: PDF text with pdftotext,
// QR codes and Code 128 bars with zbarimg, workbooks with orcus's zip reader.
#include "ReportTestData.h"

#include "db/Database.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <orcus/stream.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

using namespace toreval;
using namespace toreval::test;

namespace {

// Name under which each test binds its rows in the registry; the templates reach the same source
// through expressions such as [frxDM."F_code"], so this string and those expressions must agree.
const QString kDM = QStringLiteral("frxDM");

// Runs a tool; its standard output, or a failure naming what is missing.
bool runTool(const QString &program, const QStringList &args, QByteArray *out, QString *error)
{
    // findExecutable searches PATH and returns an empty string when the tool is absent, so the
    // test fails with a message naming the tool rather than a failed process start.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *error = program + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    QProcess p;
    p.start(path, args);
    // Waits at most 60000 ms; waitForFinished also returns false when the process could not start,
    // which lands in the same message.
    if (!p.waitForFinished(60000)) {
        *error = program + QStringLiteral(" did not finish");
        return false;
    }
    *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit) {
        *error = program + QStringLiteral(" crashed");
        return false;
    }
    return true;
}

// Four rows in two departments, listed so each department's rows are adjacent, which the group
// header's condition relies on. The second row's date is expected to come out blank in every
// export. The fourth name holds a semicolon and double quotes, which the CSV test expects quoted
// and doubled.
std::shared_ptr<MemoryDataSource> departmentRows()
{
    return std::make_shared<MemoryDataSource>(
        QStringList{QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_useDept"),
                    QStringLiteral("F_begDate"), QStringLiteral("F_OriginValue")},
        QList<QVariantList>{
            {"ZC001", QStringLiteral("联想台式电脑"), QStringLiteral("财务部"), "2021-03-15", 4500.5},
            {"ZC002", QStringLiteral("激光打印机"), QStringLiteral("财务部"), "1900-08-14", 1200.25},
            {"ZC003", QStringLiteral("数控机床"), QStringLiteral("生产车间"), "2019-11-01", 250000},
            {"ZC004", QStringLiteral("叉车;\"重型\""), QStringLiteral("生产车间"), "2020-01-20", 86000.75},
        });
}

// A department statistics report: groups by department with subtotals and a total.
Report departmentReport()
{
    // The expected texts show what this pattern produces: a yen sign, thousands separators and two
    // decimals, so 250000 prints as ￥250,000.00.
    const ReportDisplayFormat money = numberFormat(QStringLiteral("￥,0.00"));
    Report r;
    r.title = QStringLiteral("固定资产部门统计表");
    r.addBand(band(ReportBand::ReportTitle, QStringLiteral("Title"), 14,
                   {textObject(QStringLiteral("memTitle"), QRectF(0, 0, 190, 12), QStringLiteral("固定资产部门统计表"))}));
    // The title band is the only band added so far, so bands[0].objects[0] is memTitle.
    r.bands[0].objects[0].font.pointSize = 18;
    r.bands[0].objects[0].alignment = Qt::AlignCenter;
    ReportBand gh = band(ReportBand::GroupHeader, QStringLiteral("GH"), 8,
                         {textObject(QStringLiteral("memDept"), QRectF(0, 0, 190, 8), QStringLiteral("使用部门：[frxDM.\"F_useDept\"]"))});
    // A new group header is printed each time F_useDept changes between consecutive rows: here
    // once for 财务部 and once for 生产车间.
    gh.condition = QStringLiteral("frxDM.\"F_useDept\"");
    r.addBand(gh);
    ReportBand md = band(ReportBand::MasterData, QStringLiteral("MD"), 7,
                         {textObject(QStringLiteral("memCode"), QRectF(0, 0, 30, 7), QStringLiteral("[frxDM.\"F_code\"]")),
                          textObject(QStringLiteral("memName"), QRectF(30, 0, 60, 7), QStringLiteral("[frxDM.\"F_name\"]")),
                          textObject(QStringLiteral("memDate"), QRectF(90, 0, 40, 7), QStringLiteral("[frxDM.\"F_begDate\"]")),
                          textObject(QStringLiteral("memValue"), QRectF(130, 0, 60, 7), QStringLiteral("[frxDM.\"F_OriginValue\"]"), money)});
    // Binds the master band to the rows registered under kDM; one band instance is printed per
    // row.
    md.dataSource = kDM;
    for (ReportObject &o : md.objects)
        o.frameSides = ReportObject::FrameAll;
    // Index 3 is memValue, the fourth object in the list above, so the money column is right
    // aligned.
    md.objects[3].alignment = Qt::AlignRight | Qt::AlignVCenter;
    r.addBand(md);
    // The group footer sums only the current group's rows (4500.50 + 1200.25 = 5700.75), while the
    // summary sums every row (341,701.50).
    r.addBand(band(ReportBand::GroupFooter, QStringLiteral("GF"), 8,
                   {textObject(QStringLiteral("memSub"), QRectF(0, 0, 190, 8), QStringLiteral("小计：[SUM(<frxDM.\"F_OriginValue\">)]"), money)}));
    r.addBand(band(ReportBand::Summary, QStringLiteral("S"), 8,
                   {textObject(QStringLiteral("memTotal"), QRectF(0, 0, 190, 8), QStringLiteral("总计：[SUM(<frxDM.\"F_OriginValue\">)]"), money)}));
    // PAGE# and TOTALPAGES# are filled in per page; once spaces are stripped, the PDF test expects
    // this footer as 第1页共1页.
    r.addBand(band(ReportBand::PageFooter, QStringLiteral("PF"), 8,
                   {textObject(QStringLiteral("memPage"), QRectF(0, 0, 190, 8), QStringLiteral("第 [PAGE#] 页 共 [TOTALPAGES#] 页"))}));
    return r;
}

// Labels of 3 across with a QR code and a Code 128 of the asset code.
Report labelReport()
{
    Report r;
    // An 8 mm margin on all four sides. Three 60 mm frames plus two 4 mm gaps come to 188 mm,
    // which fits inside the 194 mm left on a 210 mm wide page.
    r.page.marginLeft = r.page.marginRight = r.page.marginTop = r.page.marginBottom = 8;
    // The band is 45 mm high, the same as the frame rectangle below and the crop height used when
    // each label is cut out for decoding.
    ReportBand label = band(ReportBand::MasterData, QStringLiteral("Label"), 45,
                            {textObject(QStringLiteral("memName"), QRectF(2, 2, 56, 6), QStringLiteral("[frxDM.\"F_name\"]"))});
    ReportObject qr;
    qr.kind = ReportObject::QRCode;
    qr.name = QStringLiteral("QR");
    qr.geometry = QRectF(4, 9, 22, 22);
    qr.text = QStringLiteral("[frxDM.\"F_code\"]");
    label.objects << qr;
    ReportObject bar;
    bar.kind = ReportObject::Barcode;
    bar.name = QStringLiteral("Bar");
    bar.geometry = QRectF(2, 33, 56, 11);
    bar.text = QStringLiteral("[frxDM.\"F_code\"]");
    bar.font.pointSize = 7;
    label.objects << bar;
    ReportObject frame;
    frame.kind = ReportObject::Rect;
    frame.geometry = QRectF(0, 0, 60, 45);
    label.objects << frame;
    label.dataSource = kDM;
    // Three labels across a row. With eight rows this gives three label rows (3, 3 and 2), which
    // is why the QR test expects a single page holding eight placed bands.
    label.columns = 3;
    label.columnGap = 4;
    r.addBand(label);
    return r;
}

// Text of all cells of the first worksheet, by reference ("A1").
QHash<QString, QString> readWorkbook(const QString &path, QString *error)
{
    // Returns whatever cells were read before any failure. Errors are only ever written, never
    // cleared, so callers should pass an empty error string and test it afterwards.
    QHash<QString, QString> cells;
    try {
        orcus::file_content content(QFile::encodeName(path).toStdString());
        // The blob stream reads straight from content's buffer, so content is declared first and
        // outlives both stream and archive.
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t *>(content.data()), content.size());
        orcus::zip_archive archive(&stream);
        archive.load();
        const auto entry = [&](const char *name) {
            std::vector<unsigned char> bytes;
            // A missing entry yields empty data. A missing shared-strings part only leaves that
            // list empty, whereas a missing sheet1 shows up through hasError below.
            if (!archive.read_file_entry(name, bytes))
                return QByteArray();
            // Trailing NUL bytes are dropped before parsing; if left in place they would follow
            // the root element and the sheet reader would report an error.
            while (!bytes.empty() && bytes.back() == 0)
                bytes.pop_back();
            return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        };
        QStringList shared;
        {
            QXmlStreamReader xml(entry("xl/sharedStrings.xml"));
            QString current;
            bool inSi = false;
            while (!xml.atEnd()) {
                xml.readNext();
                // Each <si> is one shared string; every text run inside it is appended to current,
                // so rich-text runs join into a single value. Its position in shared is the index
                // that cells of type "s" refer to.
                if (xml.isStartElement() && xml.name() == u"si") {
                    inSi = true;
                    current.clear();
                } else if (xml.isEndElement() && xml.name() == u"si") {
                    shared << current;
                    inSi = false;
                } else if (xml.isCharacters() && inSi) {
                    current += xml.text();
                }
            }
        }
        QXmlStreamReader xml(entry("xl/worksheets/sheet1.xml"));
        QString ref, type, text;
        bool inCell = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"c") {
                // r holds the cell reference, such as "B2". A t of "s" marks a value that is an
                // index into shared rather than literal text.
                ref = xml.attributes().value("r").toString();
                type = xml.attributes().value("t").toString();
                text.clear();
                inCell = true;
            } else if (xml.isCharacters() && inCell) {
                // Collects every piece of text inside the <c> element, whatever child element it
                // sits in.
                text += xml.text();
            } else if (xml.isEndElement() && xml.name() == u"c") {
                // For a shared cell, the text "3" becomes shared[3]; QList::value returns an empty
                // string for an index out of range. Other cells keep their raw text, for example
                // "250000".
                cells.insert(ref, type == QLatin1String("s") ? shared.value(text.toInt()) : text);
                inCell = false;
            }
        }
        if (xml.hasError())
            *error = xml.errorString();
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    }
    return cells;
}

// One line per row of frxDM with its F_code.
Report codeList()
{
    // A single 10 mm data line per row and nothing else, so rows per page depend only on the page
    // height left after margins and any other bands.
    Report r;
    ReportBand md = band(ReportBand::MasterData, QStringLiteral("MD"), 10,
                         {textObject(QStringLiteral("c"), QRectF(0, 0, 50, 10), QStringLiteral("[frxDM.\"F_code\"]"))});
    md.dataSource = kDM;
    r.addBand(md);
    return r;
}

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT

private slots:
    void pdfHoldsChineseTextAndTotals();
    void printerGetsEveryPage();
    void qrAndBarcodesDecodeToTheAssetCodes();
    void pageImages();
    void csvExport();
    void htmlExport();
    void xlsxExport();
    void exportsWithoutDataSayWhy();
    void rowsThatCannotBeReadAreNeverOutput();
};

// Renders the grouped department report to PDF, then checks it through pdftotext's extracted text
// and pdffonts' font table rather than through the engine's own view.
void TestReportOutput::pdfHoldsChineseTextAndTotals()
{
    DataSourceRegistry registry;
    registry.bind(kDM, departmentRows());
    ReportEngine engine(&registry);
    engine.setReport(departmentReport());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dept.pdf"));
    QString error;
    QVERIFY2(engine.exportPdf(pdf, &error), qPrintable(error));

    QByteArray out;
    // -layout keeps the columns on their lines; "-" sends the text to standard output, which
    // runTool captures.
    QVERIFY2(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out, &error),
             qPrintable(error));
    const QString text = QString::fromUtf8(out);
    QString packed = text; // pdftotext may drop the narrow spaces between Chinese characters
    // After spaces and tabs are removed, each expected string must also be written without them,
    // as the footer's 第1页共1页 is.
    packed.remove(QRegularExpression(QStringLiteral("[ \\t]")));
    // Subtotals and total worked by hand: 4500.50 + 1200.25; 250000 + 86000.75; all four.
    for (const QString &expected : {QStringLiteral("固定资产部门统计表"), QStringLiteral("使用部门：财务部"),
                                    QStringLiteral("使用部门：生产车间"), QStringLiteral("联想台式电脑"),
                                    QStringLiteral("叉车;\"重型\""), QStringLiteral("小计：￥5,700.75"),
                                    QStringLiteral("小计：￥336,000.75"), QStringLiteral("总计：￥341,701.50"),
                                    QStringLiteral("￥250,000.00"), QStringLiteral("2021-03-15"),
                                    QStringLiteral("第1页共1页")}) {
        QVERIFY2(packed.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    }
    QVERIFY(!text.contains(QStringLiteral("1900-08-14"))); // the empty date stays blank
    QCOMPARE(text.count(QLatin1Char('\f')), 1);           // one page

    // Fonts are embedded, so the file prints the same elsewhere.
    QVERIFY2(runTool(QStringLiteral("pdffonts"), {pdf}, &out, &error), qPrintable(error));
    // pdffonts prints a heading row and a dashed rule before the fonts, and mid(2) skips both. The
    // pattern requires the emb and uni columns to read yes, with sub either way; the uni column is
    // what lets pdftotext map the Chinese glyphs back to text.
    const QStringList fontLines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fontLines.isEmpty());
    for (const QString &line : fontLines)
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+yes\\s+"))), qPrintable(line));
}

void TestReportOutput::printerGetsEveryPage()
{
    DataSourceRegistry registry;
    auto rows = std::make_shared<MemoryDataSource>(QStringList{QStringLiteral("F_code")});
    // 120 rows named 行1 to 行120, enough to fill several pages.
    for (int i = 1; i <= 120; ++i)
        rows->appendRow({QStringLiteral("行%1").arg(i)});
    registry.bind(kDM, rows);
    Report r = codeList();
    r.addBand(band(ReportBand::PageFooter, QStringLiteral("PF"), 10,
                   {textObject(QStringLiteral("p"), QRectF(0, 0, 50, 10), QStringLiteral("[PAGE#]/[TOTALPAGES#]"))}));
    r.page.orientation = QPageLayout::Landscape;
    ReportEngine engine(&registry);
    engine.setReport(r);
    // Landscape A4: 210 - 20 margins - 10 footer = 180 mm = 18 rows a page; 120 rows = 7 pages.
    QCOMPARE(engine.pageCount(), 7);

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    // Prints only pages 2 and 3, so the footer must still count all seven pages while the file
    // holds two.
    printer.setFromTo(2, 3);
    QString error;
    QVERIFY2(engine.print(printer, &error), qPrintable(error));
    QByteArray out;
    QVERIFY2(runTool(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("printed.pdf")), QStringLiteral("-")}, &out, &error),
             qPrintable(error));
    const QString text = QString::fromUtf8(out);
    // pdftotext ends each page with a form feed, so two form feeds mean exactly two pages were
    // printed.
    QCOMPARE(text.count(QLatin1Char('\f')), 2);
    QVERIFY(text.contains(QStringLiteral("2/7")) && text.contains(QStringLiteral("3/7")));
    QStringList printed, expected;
    // Splitting on any whitespace and keeping tokens that start with 行 gives the row codes in
    // printed order; the footer tokens such as 2/7 are left out.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("行")))
            printed << line;
    }
    // At 18 rows a page, page 2 holds rows 19 to 36 and page 3 holds rows 37 to 54.
    for (int i = 19; i <= 54; ++i) // the rows of pages 2 and 3
        expected << QStringLiteral("行%1").arg(i);
    QCOMPARE(printed, expected);

    QByteArray info;
    QVERIFY(runTool(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("printed.pdf"))}, &info, &error));
    // Landscape A4 measures 841.89 × 595.28 points, so the width may be reported as 841 or 842.
    QVERIFY2(QString::fromUtf8(info).contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)?"))),
             info.constData()); // landscape A4
}

void TestReportOutput::qrAndBarcodesDecodeToTheAssetCodes()
{
    DataSourceRegistry registry;
    auto rows = std::make_shared<MemoryDataSource>(QStringList{QStringLiteral("F_code"), QStringLiteral("F_name")});
    QStringList codes;
    for (int i = 1; i <= 8; ++i) {
        // arg(i, 4, 10, '0') pads to four digits, giving ZC-2024-0001. All codes are ASCII, so a
        // Code 128 can carry them.
        codes << QStringLiteral("ZC-2024-%1").arg(i, 4, 10, QLatin1Char('0'));
        rows->appendRow({codes.last(), QStringLiteral("资产%1").arg(i)});
    }
    registry.bind(kDM, rows);
    ReportEngine engine(&registry);
    engine.setReport(labelReport());
    QCOMPARE(engine.pageCount(), 1);

    // Each label is cut out of the page as printed and read on its own (zbar pairs the finder
    // patterns of QR codes standing in a grid wrongly when it reads them all at once).
    const int dpi = 300;
    // 300 dpi gives the decoder enough pixels per module; the crops below use the same dpi to
    // convert millimetres to pixels.
    const QImage page = engine.renderPageImage(0, dpi);
    const QList<ReportPlacedBand> labels = engine.pageBands(0);
    QCOMPARE(labels.size(), codes.size());
    QTemporaryDir dir;
    // Millimetres to pixels at 300 dpi: 45 mm × 300 / 25.4 = 531.5, which qRound turns into 531.
    const auto px = [dpi](double mm) { return qRound(mm * dpi / 25.4); };
    for (const ReportPlacedBand &label : labels) {
        const QString png = dir.filePath(QStringLiteral("label%1.png").arg(label.masterRow));
        // The band position and width are in millimetres on the page; the crop covers one
        // column-wide label at its full 45 mm height.
        QVERIFY(page.copy(px(label.position.x()), px(label.position.y()), px(label.width), px(45)).save(png));
        QByteArray out;
        QString error;
        // -q drops zbarimg's summary, leaving one TYPE:data line for each symbol found.
        QVERIFY2(runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}, &out, &error), qPrintable(error));
        QStringList found = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Sorting makes the order fixed regardless of the order in which zbar found the symbols,
        // and CODE-128 sorts before QR-Code.
        found.sort();
        // masterRow is the label's row in the data source, and rows were appended in the same
        // order as codes, so it indexes codes directly.
        const QString code = codes.at(label.masterRow);
        QCOMPARE(found, (QStringList{QStringLiteral("CODE-128:") + code, QStringLiteral("QR-Code:") + code}));
    }
    QVERIFY(engine.problems().isEmpty());

    // Data a Code 128 cannot hold is reported, not drawn wrong.
    rows->appendRow({QStringLiteral("资产九"), QStringLiteral("x")});
    engine.prepare();
    engine.renderPageImage(0, 50);
    QVERIFY2(engine.problems().join('\n').contains(QStringLiteral("资产九")), qPrintable(engine.problems().join('\n')));
}

void TestReportOutput::pageImages()
{
    DataSourceRegistry registry;
    registry.bind(kDM, departmentRows());
    ReportEngine engine(&registry);
    engine.setReport(departmentReport());
    // 210 mm × 100 / 25.4 = 826.8, which rounds to 827, and 297 mm gives 1169.3, which rounds to
    // 1169.
    const QImage image = engine.renderPageImage(0, 100);
    // A4 at 100 dpi.
    QCOMPARE(image.size(), QSize(827, 1169));
    // The framed cells of the first row start at the left margin: 10 mm = 39 px, at
    // 10 + 14 (title) + 8 (group header) mm = 126 px.
    bool dark = false;
    // Moving 10 px down places the probe inside the first data row, which is 7 mm or about 28 px
    // high, on the left frame line. The ±2 px scan allows for rounding and antialiasing of the
    // line.
    for (int dx = -2; dx <= 2 && !dark; ++dx)
        dark = qGray(image.pixel(39 + dx, 126 + 10)) < 128;
    QVERIFY(dark);
    QCOMPARE(qGray(image.pixel(5, 5)), 255); // the margin is blank

    QTemporaryDir dir;
    // Files are named after the base with _ and a page number starting at 1, so the single page
    // gives page_1.png and no page_2.png.
    QVERIFY(engine.exportImages(dir.filePath(QStringLiteral("page")), "PNG", 40));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("page_1.png"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("page_2.png"))));
}

void TestReportOutput::csvExport()
{
    DataSourceRegistry registry;
    auto rows = departmentRows();
    // Only two captions are given: they replace the first two header names, and the remaining
    // columns keep their field names.
    rows->setCaptions({QStringLiteral("编码"), QStringLiteral("名称")});
    registry.bind(kDM, rows);
    ReportEngine engine(&registry);
    engine.setReport(departmentReport());
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("dept.csv"));
    QString error;
    QVERIFY2(engine.exportCsv(csv, &error), qPrintable(error));
    const QString text = QString::fromUtf8(readAll(csv));
    // Lines end in CRLF. The CSV holds the source rows only, with no group headers or totals, so
    // four rows give six pieces after the split.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6); // header, four rows, the empty rest after the last line end
    QCOMPARE(lines.at(0), QStringLiteral("编码;名称;F_useDept;F_begDate;F_OriginValue"));
    QCOMPARE(lines.at(1), QStringLiteral("ZC001;联想台式电脑;财务部;2021-03-15;4500.5"));
    QCOMPARE(lines.at(2), QStringLiteral("ZC002;激光打印机;财务部;;1200.25"));
    // A field containing the ; separator or a quote is wrapped in quotes, with each inner quote
    // doubled.
    QCOMPARE(lines.at(4), QStringLiteral("ZC004;\"叉车;\"\"重型\"\"\";生产车间;2020-01-20;86000.75"));
    QCOMPARE(lines.at(5), QString());
}

void TestReportOutput::htmlExport()
{
    DataSourceRegistry registry;
    auto rows = departmentRows();
    // A fifth row with markup characters, an empty string and null values, to test escaping and
    // empty cells.
    rows->appendRow({"<b>", QStringLiteral("A&B"), QString(), QVariant(), QVariant()});
    registry.bind(kDM, rows);
    ReportEngine engine(&registry);
    engine.setReport(departmentReport());
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("dept.html"));
    QVERIFY(engine.exportHtml(html));
    const QString text = QString::fromUtf8(readAll(html));
    QVERIFY(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(text.contains(QStringLiteral("<title>固定资产部门统计表</title>")));
    QVERIFY(text.contains(QStringLiteral("<td>联想台式电脑</td>")));
    // Numeric cells get class "n" and show the raw value, not the report's money format.
    QVERIFY(text.contains(QStringLiteral("<td class=\"n\">250000</td>")));
    QVERIFY(text.contains(QStringLiteral("<td>&lt;b&gt;</td><td>A&amp;B</td>")));
    QVERIFY(!text.contains(QStringLiteral("<b>")));
    QVERIFY(!text.contains(QStringLiteral("1900-08-14")));
    // One header row and five data rows.
    QCOMPARE(text.count(QStringLiteral("<tr>")), 6);
}

void TestReportOutput::xlsxExport()
{
    DataSourceRegistry registry;
    registry.bind(kDM, departmentRows());
    ReportEngine engine(&registry);
    engine.setReport(departmentReport());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dept.xlsx"));
    QString error;
    QVERIFY2(engine.exportXlsx(path, &error), qPrintable(error));
    const QHash<QString, QString> cells = readWorkbook(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without captions the header row uses the field names; data row n sits on sheet row n + 1.
    QCOMPARE(cells.value(QStringLiteral("A1")), QStringLiteral("F_code"));
    QCOMPARE(cells.value(QStringLiteral("B2")), QStringLiteral("联想台式电脑"));
    QCOMPARE(cells.value(QStringLiteral("B5")), QStringLiteral("叉车;\"重型\""));
    // E4 is the third data row (ZC003). Numeric cells hold plain numbers, so they are compared as
    // doubles.
    QCOMPARE(cells.value(QStringLiteral("E4")).toDouble(), 250000.0);
    QCOMPARE(cells.value(QStringLiteral("E5")).toDouble(), 86000.75);
    QVERIFY(cells.value(QStringLiteral("D3")).isEmpty()); // the empty date
    // Only the header and four data rows are written.
    QVERIFY(!cells.contains(QStringLiteral("A6")));
}

void TestReportOutput::exportsWithoutDataSayWhy()
{
    // No source is bound, so kDM resolves to nothing for every band that uses it.
    DataSourceRegistry registry; // nothing bound
    ReportEngine engine(&registry);
    engine.setReport(departmentReport());
    QTemporaryDir dir;
    QString error;
    QVERIFY(!engine.exportCsv(dir.filePath(QStringLiteral("x.csv")), &error));
    QVERIFY(!error.isEmpty());
    // A failed CSV export leaves no file behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
    error.clear();
    QVERIFY(!engine.exportXlsx(dir.filePath(QStringLiteral("x.xlsx")), &error));
    QVERIFY(!error.isEmpty());
    // The report itself still prints, with the unbound source named among its problems.
    QVERIFY(engine.exportPdf(dir.filePath(QStringLiteral("x.pdf"))));
    QVERIFY(engine.problems().join('\n').contains(kDM));
    // A folder that does not exist.
    QVERIFY(!engine.exportPdf(dir.filePath(QStringLiteral("no/such/x.pdf")), &error));
}

// A report over a statement read page by page whose pages can no longer be read (the table is
// gone; a broken connection does the same): no output comes out with the rows left empty.
void TestReportOutput::rowsThatCannotBeReadAreNeverOutput()
{
    QTemporaryDir dbDir;
    const QString file = dbDir.filePath(QStringLiteral("t.db"));
    {
        // A separately named connection creates and fills the file, so that it does not share a
        // connection with the one Database::open makes.
        QSqlDatabase maker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unreadable"));
        maker.setDatabaseName(file);
        QVERIFY(maker.open());
        QSqlQuery fill(maker);
        QVERIFY(fill.exec(QStringLiteral("create table t(F_code text)")));
        for (int i = 1; i <= 120; ++i)
            QVERIFY(fill.exec(QStringLiteral("insert into t values('行%1')").arg(i)));
        // Both the query and the connection are finished and closed inside this block; Qt's
        // removeDatabase below expects no QSqlDatabase or QSqlQuery objects for that name to be
        // alive.
        fill.finish();
        maker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unreadable"));
    QString openError;
    const std::unique_ptr<Database> db = Database::open(ConnectionSpec::sqlite(file), &openError);
    QVERIFY2(db, qPrintable(openError));
    // The query runs on the same connection the data source reads through, so dropping the table
    // is seen by its later reads.
    QSqlQuery q(db->handle());
    auto rows = std::make_shared<RowSourceDataSource>(*db,
                                                      RowSource(QStringLiteral("select rowid as F_row, F_code from t"))
                                                          .orderBy(QStringLiteral("F_code"))
                                                          .keyedBy({QStringLiteral("F_row")}),
                                                      50);
    QVERIFY(rows->isValid());
    // The row count is taken while the table still exists; only the reads after the drop fail.
    QCOMPARE(rows->rowCount(), 120);
    // After this drop the report still has 120 rows to lay out but cannot read their values.
    QVERIFY(q.exec(QStringLiteral("drop table t")));

    DataSourceRegistry registry;
    registry.bind(kDM, rows);
    ReportEngine engine(&registry);
    engine.setReport(codeList());
    QTemporaryDir dir;
    const QStringList files = {QStringLiteral("printed.pdf"), QStringLiteral("x.pdf"), QStringLiteral("x.csv"),
                               QStringLiteral("x.xlsx"), QStringLiteral("x.html"), QStringLiteral("x_1.png")};
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(files[0]));
    QString error;
    // Printing fails with the data-read message instead of producing pages with empty rows.
    QVERIFY(!engine.print(printer, &error));
    QVERIFY2(error.contains(QStringLiteral("读取报表数据失败")), qPrintable(error));
    QVERIFY(!engine.exportPdf(dir.filePath(files[1]), &error));
    QVERIFY(!engine.exportCsv(dir.filePath(files[2]), &error));
    QVERIFY(!engine.exportXlsx(dir.filePath(files[3]), &error));
    QVERIFY(!engine.exportHtml(dir.filePath(files[4]), &error));
    QVERIFY(!engine.exportImages(dir.filePath(QStringLiteral("x")), "PNG", 50, &error));
    // Each output path in the list, including x_1.png, the name exportImages would give its first
    // page, must be absent after its export failed.
    for (const QString &file : files)
        QVERIFY2(!QFile::exists(dir.filePath(file)), qPrintable(file));
    QVERIFY(!engine.readError().isEmpty());

    // A PDF that was there before stays as it was.
    const QString earlier = dir.filePath(QStringLiteral("earlier.pdf"));
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the report of yesterday");
    }
    // Exporting over an existing file fails and leaves its bytes unchanged.
    QVERIFY(!engine.exportPdf(earlier, &error));
    QFile f(earlier);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("the report of yesterday"));
    // Listing hidden files as well shows that no temporary file was left next to it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("earlier.pdf")}));
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
