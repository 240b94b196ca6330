// The report engine's layout and filling: pages, groups and their sums, details, labels across,
// named texts, named data sources, expressions and display formats.
#include "ReportTestData.h"

#include "reports/ReportExpression.h"
#include "db/Database.h"

#include <QTemporaryDir>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

// The source name the templates bind to: registry.bind and band.dataSource use it, and expressions
// refer to it as frxDM.
const QString kDM = QStringLiteral("frxDM");

// Rows F_code, F_value with F_value = row / 2 (exact in binary, so sums are exact).
std::shared_ptr<MemoryDataSource> numberedRows(int count)
{
    auto s = std::make_shared<MemoryDataSource>(QStringList{QStringLiteral("F_code"), QStringLiteral("F_value")});
    for (int i = 0; i < count; ++i)
        s->appendRow({QStringLiteral("ZC%1").arg(i + 1, 4, 10, QLatin1Char('0')), i / 2.0});
    return s;
}

// Title 15, page header 10, column header 8, rows 5, summary 12, page footer 10 (mm), on A4
// with 10 mm margins.
Report pagedList()
{
    // The order of addBand calls matters: pageHeaderLeftOffTheFirstPage reaches the page header as
    // bands[1] and the page footer as bands[5].
    Report r;
    r.title = QStringLiteral("资产清单");
    r.addBand(band(ReportBand::ReportTitle, QStringLiteral("Title"), 15,
                   {textObject(QStringLiteral("memTitle"), QRectF(0, 0, 190, 15), QStringLiteral("资产清单"))}));
    r.addBand(band(ReportBand::PageHeader, QStringLiteral("Header"), 10,
                   {textObject(QStringLiteral("memHeader"), QRectF(0, 0, 190, 10), QStringLiteral("页眉"))}));
    r.addBand(band(ReportBand::ColumnHeader, QStringLiteral("Columns"), 8,
                   {textObject(QStringLiteral("memColumns"), QRectF(0, 0, 190, 8), QStringLiteral("编码"))}));
    // memLine prints LINE#, the number of the row counted from 1, which thousandRowsPaginate
    // checks against the row index plus one.
    ReportBand data = band(ReportBand::MasterData, QStringLiteral("Data"), 5,
                           {textObject(QStringLiteral("memCode"), QRectF(0, 0, 50, 5), QStringLiteral("[frxDM.\"F_code\"]")),
                            textObject(QStringLiteral("memLine"), QRectF(50, 0, 20, 5), QStringLiteral("[LINE#]"))});
    data.dataSource = kDM;
    r.addBand(data);
    // The same SUM expression appears twice: in the summary it covers every row of the report, and
    // in the page footer (memPageSum) it covers only the rows placed on that page.
    r.addBand(band(ReportBand::Summary, QStringLiteral("Summary"), 12,
                   {textObject(QStringLiteral("memTotal"), QRectF(0, 0, 50, 12),
                               QStringLiteral("[SUM(<frxDM.\"F_value\">)]"), numberFormat(QStringLiteral("0.00")))}));
    r.addBand(band(ReportBand::PageFooter, QStringLiteral("Footer"), 10,
                   {textObject(QStringLiteral("memPage"), QRectF(100, 0, 90, 10),
                               QStringLiteral("第 [PAGE#] 页 共 [TOTALPAGES#] 页")),
                    textObject(QStringLiteral("memPageSum"), QRectF(0, 0, 50, 10),
                               QStringLiteral("[SUM(<frxDM.\"F_value\">)]"), numberFormat(QStringLiteral("0.00")))}));
    return r;
}

// Wraps a field list and literal rows in a memory source, so each test can spell out its data
// inline.
std::shared_ptr<MemoryDataSource> table(const QStringList &fields, const QList<QVariantList> &rows)
{
    return std::make_shared<MemoryDataSource>(fields, rows);
}

// All texts of all pages, "name=text", in placing order.
QStringList allTexts(ReportEngine &engine)
{
    QStringList out;
    for (int p = 0; p < engine.pageCount(); ++p) {
        // The objectName=text form keeps band and object order visible in a single list
        // comparison.
        for (const ReportPageText &t : engine.pageTexts(p))
            out << t.objectName + QLatin1Char('=') + t.text;
    }
    return out;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void thousandRowsPaginate();
    void pageHeaderLeftOffTheFirstPage();
    void groupSubtotalsAndTotal();
    void groupHeaderStaysWithItsFirstRow();
    void groupsStartingNewPages();
    void masterDetailByKey();
    void labelsAcross();
    void textObjectsByName();
    void namedSources();
    void problemsAreListedOnce();
    void expressions_data();
    void expressions();
    void displayFormats_data();
    void displayFormats();
    void sqlSources();
};

void TestReportEngine::thousandRowsPaginate()
{
    DataSourceRegistry registry;
    // With 1000 rows, the hand-worked layout below needs 21 pages.
    const int rows = 1000;
    registry.bind(kDM, numberedRows(rows));
    ReportEngine engine(&registry);
    engine.setReport(pagedList());

    // Worked by hand: page 1 holds 277 - 10 (footer) - 33 (title, header, columns) = 234 mm of
    // rows, 46 of 5 mm; later pages 277 - 10 - 18 = 249 mm, 49 rows. 46 + 19 * 49 = 977, the
    // last 23 rows and the 12 mm summary go on page 21.
    const int pages = 21;
    QCOMPARE(engine.pageCount(), pages);

    // next is the index of the first row expected on the current page, and total accumulates every
    // page sum for the final summary check.
    int next = 0;
    double total = 0;
    for (int p = 0; p < pages; ++p) {
        // Rows per page from the hand calculation: 46 on page 1, 49 on pages 2 to 20, and 23 on
        // page 21.
        const int onPage = p == 0 ? 46 : (p < pages - 1 ? 49 : 23);
        QStringList codes;
        QStringList lines;
        double pageSum = 0;
        for (int i = next; i < next + onPage; ++i) {
            codes << QStringLiteral("ZC%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            lines << QString::number(i + 1);
            // Mirrors the F_value that numberedRows stores, so pageSum is the expected footer sum;
            // for page 1 it is (0 + 1 + ... + 45) / 2 = 517.5, printed as 517.50.
            pageSum += i / 2.0;
        }
        next += onPage;
        total += pageSum;
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memCode")), codes);
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memLine")), lines);
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memHeader")), QStringList{QStringLiteral("页眉")});
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memColumns")), QStringList{QStringLiteral("编码")});
        // The report title prints once, on page 1 only, while the page header and column header
        // repeat on every page.
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memTitle")).size(), p == 0 ? 1 : 0);
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memPage")),
                 QStringList{QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(pages)});
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memPageSum")), QStringList{QString::number(pageSum, 'f', 2)});
        QCOMPARE(textsNamed(engine, p, QStringLiteral("memTotal")).size(), p == pages - 1 ? 1 : 0);

        // Bands stay inside the page: the footer at the bottom margin, nothing overlapping it.
        for (const ReportPageText &t : engine.pageTexts(p)) {
            // A4 is 297 mm high; with 10 mm margins the printable area ends at 287, so the 10 mm
            // footer starts at 277. Every other band must end at or above 277, with a small
            // tolerance for floating rounding.
            if (t.objectName == QLatin1String("memPage"))
                QCOMPARE(t.rect.top(), 277.0);
            else if (t.bandName != QLatin1String("Footer"))
                QVERIFY2(t.rect.bottom() <= 277.0 + 1e-9, qPrintable(t.objectName));
        }
    }
    // Every row is placed exactly once across the pages, none skipped or repeated.
    QCOMPARE(next, rows);
    QCOMPARE(textsNamed(engine, pages - 1, QStringLiteral("memTotal")), QStringList{QString::number(total, 'f', 2)});
    // 0 + 1 + ... + 999 = 499500, and half of that is 249750.
    QCOMPARE(total, 249750.0); // (0 + 1 + ... + 999) / 2
}

void TestReportEngine::pageHeaderLeftOffTheFirstPage()
{
    DataSourceRegistry registry;
    registry.bind(kDM, numberedRows(100));
    Report r = pagedList();
    // With both bands off page 1, that page only loses the title and column header from its 277
    // mm, so it fits more rows than in the full layout.
    r.bands[1].printOnFirstPage = false; // page header
    r.bands[5].printOnFirstPage = false; // page footer
    ReportEngine engine(&registry);
    engine.setReport(r);
    // Page 1: 277 - 23 (title, columns) = 254 mm = 50 rows; then 49 rows; then 1 row + summary.
    QCOMPARE(engine.pageCount(), 3);
    // 254 / 5 = 50.8, so 50 rows fit; 50 + 49 leaves the last row for page 3.
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("memCode")).size(), 50);
    QVERIFY(textsNamed(engine, 0, QStringLiteral("memHeader")).isEmpty());
    QVERIFY(textsNamed(engine, 0, QStringLiteral("memPage")).isEmpty());
    QCOMPARE(textsNamed(engine, 1, QStringLiteral("memCode")).size(), 49);
    // The footer is left off page 1 but still counts it: page 2 reads as the second of three.
    QCOMPARE(textsNamed(engine, 1, QStringLiteral("memPage")), QStringList{QStringLiteral("第 2 页 共 3 页")});
    // The one row on page 3 is row 99, whose code is ZC0100.
    QCOMPARE(textsNamed(engine, 2, QStringLiteral("memCode")), QStringList{QStringLiteral("ZC0100")});
}

void TestReportEngine::groupSubtotalsAndTotal()
{
    DataSourceRegistry registry;
    registry.bind(kDM, table({QStringLiteral("F_useDept"), QStringLiteral("F_user"), QStringLiteral("F_code"),
                              QStringLiteral("F_OriginValue")},
                             {
                                 {QStringLiteral("财务部"), QStringLiteral("张三"), QStringLiteral("A1"), 100.5},
                                 {QStringLiteral("财务部"), QStringLiteral("李四"), QStringLiteral("A2"), 200.25},
                                 {QStringLiteral("技术部"), QStringLiteral("李四"), QStringLiteral("A3"), 10},
                                 {QStringLiteral("技术部"), QStringLiteral("王五"), QStringLiteral("A4"), QStringLiteral("20.75")},
                                 {QStringLiteral("行政部"), QStringLiteral("王五"), QStringLiteral("A5"), 5},
                             }));
    // A leading currency sign, a comma for thousands grouping and two decimals, so 336.5 prints as
    // ￥336.50.
    const ReportDisplayFormat money = numberFormat(QStringLiteral("￥,0.00"));
    Report r;
    ReportBand dept = band(ReportBand::GroupHeader, QStringLiteral("GH1"), 6,
                           {textObject(QStringLiteral("memDept"), QRectF(0, 0, 60, 6), QStringLiteral("部门：[frxDM.\"F_useDept\"]"))});
    // This condition is written without brackets and the user condition below with them; both
    // forms group alike.
    dept.condition = QStringLiteral("frxDM.\"F_useDept\"");
    r.addBand(dept);
    ReportBand user = band(ReportBand::GroupHeader, QStringLiteral("GH2"), 6,
                           {textObject(QStringLiteral("memUser"), QRectF(0, 0, 60, 6), QStringLiteral("保管人：[frxDM.\"F_user\"]"))});
    user.condition = QStringLiteral("[frxDM.\"F_user\"]");
    r.addBand(user);
    ReportBand data = band(ReportBand::MasterData, QStringLiteral("MD"), 6,
                           {textObject(QStringLiteral("memCode"), QRectF(0, 0, 30, 6), QStringLiteral("[frxDM.\"F_code\"] [LINE#]"))});
    data.dataSource = kDM;
    r.addBand(data);
    // The inner footer GF2 is added before the outer GF1, and the expected order shows the user
    // sum printed before the department sum.
    r.addBand(band(ReportBand::GroupFooter, QStringLiteral("GF2"), 6,
                   {textObject(QStringLiteral("memUserSum"), QRectF(0, 0, 60, 6), QStringLiteral("[SUM(<frxDM.\"F_OriginValue\">)]"), money)}));
    r.addBand(band(ReportBand::GroupFooter, QStringLiteral("GF1"), 6,
                   {textObject(QStringLiteral("memDeptSum"), QRectF(0, 0, 60, 6),
                               QStringLiteral("[frxDM.\"F_useDept\"]小计：[SUM(<frxDM.\"F_OriginValue\">)]，[COUNT()] 项"), money)}));
    r.addBand(band(ReportBand::Summary, QStringLiteral("S"), 6,
                   {textObject(QStringLiteral("memTotal"), QRectF(0, 0, 60, 6),
                               QStringLiteral("合计：[SUM(<frxDM.\"F_OriginValue\">)]，最大 [MAX(<frxDM.\"F_OriginValue\">)]，平均 [AVG(<frxDM.\"F_OriginValue\">)]"),
                               money)}));
    ReportEngine engine(&registry);
    engine.setReport(r);

    // Sums worked by hand; the third row keeps the user of the row before it, yet its user
    // group starts again because the department changed.
    const QStringList expected{
        QStringLiteral("memDept=部门：财务部"),
        QStringLiteral("memUser=保管人：张三"),
        QStringLiteral("memCode=A1 1"),
        QStringLiteral("memUserSum=￥100.50"),
        QStringLiteral("memUser=保管人：李四"),
        QStringLiteral("memCode=A2 1"),
        QStringLiteral("memUserSum=￥200.25"),
        QStringLiteral("memDeptSum=财务部小计：￥300.75，2 项"),
        QStringLiteral("memDept=部门：技术部"),
        QStringLiteral("memUser=保管人：李四"),
        QStringLiteral("memCode=A3 1"),
        QStringLiteral("memUserSum=￥10.00"),
        QStringLiteral("memUser=保管人：王五"),
        QStringLiteral("memCode=A4 1"),
        QStringLiteral("memUserSum=￥20.75"),
        QStringLiteral("memDeptSum=技术部小计：￥30.75，2 项"),
        QStringLiteral("memDept=部门：行政部"),
        QStringLiteral("memUser=保管人：王五"),
        QStringLiteral("memCode=A5 1"),
        QStringLiteral("memUserSum=￥5.00"),
        QStringLiteral("memDeptSum=行政部小计：￥5.00，1 项"),
        QStringLiteral("memTotal=合计：￥336.50，最大 ￥200.25，平均 ￥67.30"),
    };
    QCOMPARE(allTexts(engine), expected);
    // A template whose expressions all resolve leaves no problems listed.
    QVERIFY2(engine.problems().isEmpty(), qPrintable(engine.problems().join('\n')));
}

void TestReportEngine::groupHeaderStaysWithItsFirstRow()
{
    DataSourceRegistry registry;
    registry.bind(kDM, table({QStringLiteral("g"), QStringLiteral("c")},
                             {{"A", "a1"}, {"A", "a2"}, {"A", "a3"}, {"A", "a4"}, {"B", "b1"}, {"B", "b2"}}));
    Report r;
    // A custom 100 x 60 mm page with no margins gives exactly 60 mm of bands, which keeps the
    // page-break arithmetic below simple.
    r.page.paper = QPageSize::Custom;
    r.page.customSize = QSizeF(100, 60);
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 0;
    ReportBand gh = band(ReportBand::GroupHeader, QStringLiteral("GH"), 10,
                         {textObject(QStringLiteral("g"), QRectF(0, 0, 50, 10), QStringLiteral("[frxDM.\"g\"]"))});
    gh.condition = QStringLiteral("frxDM.\"g\"");
    r.addBand(gh);
    ReportBand md = band(ReportBand::MasterData, QStringLiteral("MD"), 10,
                         {textObject(QStringLiteral("c"), QRectF(0, 0, 50, 10), QStringLiteral("[frxDM.\"c\"]"))});
    md.dataSource = kDM;
    r.addBand(md);
    ReportEngine engine(&registry);
    engine.setReport(r);
    // Header A and four rows fill 50 of 60 mm; header B would fit the last 10 mm but its first
    // row would not, so both go to page 2.
    QCOMPARE(engine.pageCount(), 2);
    // The order of all texts is the same as without a break; only the place where page 2 begins
    // changes.
    QCOMPARE(allTexts(engine), (QStringList{"g=A", "c=a1", "c=a2", "c=a3", "c=a4", "g=B", "c=b1", "c=b2"}));
    // Page 2 carries header B together with its rows, instead of header B alone at the foot of
    // page 1.
    QCOMPARE(textsNamed(engine, 1, QStringLiteral("g")), QStringList{QStringLiteral("B")});
}

void TestReportEngine::groupsStartingNewPages()
{
    DataSourceRegistry registry;
    registry.bind(kDM, table({QStringLiteral("g")}, {{"A"}, {"A"}, {"B"}, {"C"}}));
    Report r;
    ReportBand gh = band(ReportBand::GroupHeader, QStringLiteral("GH"), 10,
                         {textObject(QStringLiteral("g"), QRectF(0, 0, 50, 10), QStringLiteral("[frxDM.\"g\"]"))});
    gh.condition = QStringLiteral("frxDM.\"g\"");
    // Each new group value starts a page. The first group does not leave a blank page before it,
    // so three groups give three pages.
    gh.startNewPage = true;
    r.addBand(gh);
    // The data band has no objects, so only the group headers print; the two A rows still fall
    // into a single group.
    ReportBand md = band(ReportBand::MasterData, QStringLiteral("MD"), 10);
    md.dataSource = kDM;
    r.addBand(md);
    ReportEngine engine(&registry);
    engine.setReport(r);
    QCOMPARE(engine.pageCount(), 3);
    for (int p = 0; p < 3; ++p)
        QCOMPARE(textsNamed(engine, p, QStringLiteral("g")), QStringList{QString(QChar('A' + p))});
}

void TestReportEngine::masterDetailByKey()
{
    DataSourceRegistry registry;
    registry.bind(QStringLiteral("frxMain"),
                  table({QStringLiteral("F_mainID"), QStringLiteral("F_code")},
                        {{qlonglong(1), "ZC01"}, {qlonglong(2), "ZC02"}, {qlonglong(3), "ZC03"}}));
    // Keys come in other types too: a double and a text stand for the same number.
    registry.bind(DataSourceRegistry::frxDetail(1),
                  table({QStringLiteral("F_mainID"), QStringLiteral("F_name"), QStringLiteral("F_price")},
                        {{1, "键盘", 50.5}, {3.0, "鼠标", 20}, {"1", "显示器", 800}, {9, "孤立配件", 1}}));
    registry.bind(DataSourceRegistry::frxDetail(5),
                  table({QStringLiteral("F_mainID"), QStringLiteral("F_cost")}, {{2, 30}, {1, 15.5}, {2, 12.25}}));
    const ReportDisplayFormat money = numberFormat(QStringLiteral("0.00"));
    Report r;
    ReportBand master = band(ReportBand::MasterData, QStringLiteral("Card"), 8,
                             {textObject(QStringLiteral("code"), QRectF(0, 0, 30, 8), QStringLiteral("[frxMain.\"F_code\"]")),
                              textObject(QStringLiteral("repairs"), QRectF(30, 0, 30, 8),
                                         QStringLiteral("维修合计 [SUM(<frxDetail5.\"F_cost\">)]"), money)});
    master.dataSource = QStringLiteral("frxMain");
    r.addBand(master);
    r.addBand(band(ReportBand::DetailHeader, QStringLiteral("AccHead"), 5,
                   {textObject(QStringLiteral("accHead"), QRectF(0, 0, 30, 5), QStringLiteral("附属配件 [frxMain.\"F_code\"]"))}));
    ReportBand acc = band(ReportBand::DetailData, QStringLiteral("Acc"), 5,
                          {textObject(QStringLiteral("acc"), QRectF(0, 0, 30, 5),
                                      QStringLiteral("[LINE#]. [frxDetail1.\"F_name\"] [frxDetail1.\"F_price\"]"), money)});
    acc.dataSource = DataSourceRegistry::frxDetail(1);
    acc.masterKey = QStringLiteral("F_mainID");
    acc.detailKey = QStringLiteral("f_mainid"); // field names ignore case
    r.addBand(acc);
    r.addBand(band(ReportBand::DetailFooter, QStringLiteral("AccFoot"), 5,
                   {textObject(QStringLiteral("accSum"), QRectF(0, 0, 30, 5), QStringLiteral("[SUM(<frxDetail1.\"F_price\">)]"), money)}));
    // The second detail band has no header or footer; its rows follow the Acc footer of the same
    // card.
    ReportBand rep = band(ReportBand::DetailData, QStringLiteral("Rep"), 5,
                          {textObject(QStringLiteral("rep"), QRectF(0, 0, 30, 5), QStringLiteral("[frxDetail5.\"F_cost\"]"), money)});
    rep.dataSource = DataSourceRegistry::frxDetail(5);
    rep.masterKey = QStringLiteral("F_mainID");
    rep.detailKey = QStringLiteral("F_mainID");
    r.addBand(rep);
    r.addBand(band(ReportBand::Summary, QStringLiteral("Sum"), 5,
                   {textObject(QStringLiteral("allAcc"), QRectF(0, 0, 30, 5), QStringLiteral("[SUM(<frxDetail1.\"F_price\">)] [COUNT(<frxDetail5.\"F_cost\">)]"), money)}));

    ReportEngine engine(&registry);
    engine.setReport(r);
    // For each card the expected order is the master band, then the Acc header, rows and footer,
    // then the Rep rows.
    const QStringList expected{
        QStringLiteral("code=ZC01"), QStringLiteral("repairs=维修合计 15.50"),
        QStringLiteral("accHead=附属配件 ZC01"), QStringLiteral("acc=1. 键盘 50.50"), QStringLiteral("acc=2. 显示器 800.00"),
        QStringLiteral("accSum=850.50"), QStringLiteral("rep=15.50"),
        QStringLiteral("code=ZC02"), QStringLiteral("repairs=维修合计 42.25"), QStringLiteral("rep=30.00"),
        QStringLiteral("rep=12.25"),
        QStringLiteral("code=ZC03"), QStringLiteral("repairs=维修合计 0.00"),
        QStringLiteral("accHead=附属配件 ZC03"), QStringLiteral("acc=1. 鼠标 20.00"), QStringLiteral("accSum=20.00"),
        QStringLiteral("allAcc=870.50 3"), // the unlinked accessory (9) is on no card
    };
    QCOMPARE(allTexts(engine), expected);

    // A detail band that prints when empty shows its header and footer for every card.
    Report empty = r;
    // bands[2] is the Acc detail band, counted in the order the bands were added: master, AccHead,
    // Acc.
    empty.bands[2].printIfEmpty = true;
    engine.setReport(empty);
    // ZC02's footer now prints with no rows to sum, giving 0.00.
    QVERIFY(allTexts(engine).contains(QStringLiteral("accSum=0.00")));
    // One accessory header for each of the three cards, ZC02 included.
    QCOMPARE(allTexts(engine).filter(QStringLiteral("accHead=")).size(), 3);
}

void TestReportEngine::labelsAcross()
{
    DataSourceRegistry registry;
    registry.bind(kDM, numberedRows(7));
    Report r;
    r.page.paper = QPageSize::Custom;
    r.page.customSize = QSizeF(100, 70);
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 5;
    ReportBand label = band(ReportBand::MasterData, QStringLiteral("Label"), 30,
                            {textObject(QStringLiteral("code"), QRectF(1, 1, 26, 5), QStringLiteral("[frxDM.\"F_code\"]"))});
    label.dataSource = kDM;
    // Three labels across with 3 mm between them: the band's width is split into columns, and rows
    // fill them left to right.
    label.columns = 3;
    label.columnGap = 3;
    r.addBand(label);
    ReportEngine engine(&registry);
    engine.setReport(r);

    // Printable 90 x 60 mm: columns of (90 - 2 * 3) / 3 = 28 mm at x = 5, 36, 67; two lines of
    // 30 mm per page, so six labels on page 1 and the seventh on page 2.
    QCOMPARE(engine.pageCount(), 2);
    const QList<ReportPlacedBand> first = engine.pageBands(0);
    QCOMPARE(first.size(), 6);
    // x = 5, then 5 + 28 + 3 = 36, then 36 + 31 = 67; the second line starts at y = 5 + 30 = 35.
    const QList<QPointF> at{{5, 5}, {36, 5}, {67, 5}, {5, 35}, {36, 35}, {67, 35}};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(first.at(i).position, at.at(i));
        QCOMPARE(first.at(i).width, 28.0);
        // masterRow is the index of the source row each label shows, here 0 to 5 in order.
        QCOMPARE(first.at(i).masterRow, i);
    }
    QCOMPARE(engine.pageBands(1).size(), 1);
    QCOMPARE(engine.pageBands(1).first().position, QPointF(5, 5));
    QCOMPARE(textsNamed(engine, 1, QStringLiteral("code")), QStringList{QStringLiteral("ZC0007")});
    // The fifth text belongs to the label at (36, 35); the object's own offset of (1, 1) moves it
    // to (37, 36), while its 26 x 5 size is kept.
    QCOMPARE(engine.pageTexts(0).at(4).rect, QRectF(37, 36, 26, 5));
}

void TestReportEngine::textObjectsByName()
{
    DataSourceRegistry registry;
    Report r;
    r.addBand(band(ReportBand::ReportTitle, QStringLiteral("T"), 30,
                   {textObject(QStringLiteral("MemoDate"), QRectF(0, 0, 50, 5), QStringLiteral("日期")),
                    textObject(QStringLiteral("memBGDate"), QRectF(0, 5, 50, 5), QStringLiteral("a")),
                    textObject(QStringLiteral("memBGuser"), QRectF(0, 10, 50, 5), QStringLiteral("b")),
                    textObject(QStringLiteral("memBGmem"), QRectF(0, 15, 50, 5), QStringLiteral("c"))}));
    ReportEngine engine(&registry);
    engine.setReport(r);

    // A name is found whatever its letter case; the text is printed as it stands.
    QVERIFY(engine.setText(QStringLiteral("memoDate"), QStringLiteral("年  份：2024年")));
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("MemoDate")), QStringList{QStringLiteral("年  份：2024年")});
    // Brackets in a text set by name are printed as written and not evaluated, so no problem is
    // listed for the unbound source.
    QVERIFY(engine.setText(QStringLiteral("memBGmem"), QStringLiteral("[frxDM.\"F_code\"] 原因")));
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("memBGmem")), QStringList{QStringLiteral("[frxDM.\"F_code\"] 原因")});
    QVERIFY(engine.problems().isEmpty());

    // A missing object is skipped.
    QVERIFY(!engine.setText(QStringLiteral("memNoSuch"), QStringLiteral("x")));
    // A failed setText adds no object; the page still holds the four from the template.
    QCOMPARE(engine.pageTexts(0).size(), 4);

    // Several in a row: the first missing one ends the filling.
    engine.clearTexts();
    const int set = engine.setTexts({{QStringLiteral("memBGDate"), QStringLiteral("2024-05-01")},
                                     {QStringLiteral("memBGuseState"), QStringLiteral("在用")},
                                     {QStringLiteral("memBGuser"), QStringLiteral("张三")}});
    // Only memBGDate is set: memBGuseState is missing and stops the filling, so memBGuser keeps
    // its template text b.
    QCOMPARE(set, 1);
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("memBGDate")), QStringList{QStringLiteral("2024-05-01")});
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("memBGuser")), QStringList{QStringLiteral("b")});
    // Here both names exist, so both are set, and a null string is accepted as a text.
    QCOMPARE(engine.setTexts({{QStringLiteral("memBGuser"), QStringLiteral("张三")}, {QStringLiteral("memBGmem"), QString()}}), 2);
    // The null text reads back as an empty text.
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("memBGmem")), QStringList{QString()});

    // Loading a template forgets texts set for the one before.
    QTemporaryDir dir;
    // Saving and loading the same template drops the texts set above, so memBGuser is b again, not
    // 张三.
    engine.saveTemplate(dir.filePath(QStringLiteral("t.xml")));
    QCOMPARE(engine.loadTemplate(dir.filePath(QStringLiteral("t.xml"))), ReportEngine::LoadResult::Loaded);
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("memBGuser")), QStringList{QStringLiteral("b")});
}

void TestReportEngine::namedSources()
{
    DataSourceRegistry registry;
    Report list;
    ReportBand md = band(ReportBand::MasterData, QStringLiteral("MD"), 5,
                         {textObject(QStringLiteral("code"), QRectF(0, 0, 50, 5), QStringLiteral("[frxDM.\"F_code\"]"))});
    md.dataSource = kDM;
    list.addBand(md);

    registry.bind(kDM, numberedRows(2));
    ReportEngine first(&registry);
    first.setReport(list);
    // The registry is shared by pointer; engines read sources from it rather than holding their
    // own.
    QCOMPARE(textsNamed(first, 0, QStringLiteral("code")), (QStringList{"ZC0001", "ZC0002"}));

    // Another report that binds nothing reads the last binding.
    ReportEngine second(&registry);
    second.setReport(list);
    QCOMPARE(textsNamed(second, 0, QStringLiteral("code")), (QStringList{"ZC0001", "ZC0002"}));

    // A new binding is seen by a report laid out before it.
    registry.bind(QStringLiteral("FRXDM"), numberedRows(3));
    QCOMPARE(textsNamed(first, 0, QStringLiteral("code")), (QStringList{"ZC0001", "ZC0002", "ZC0003"}));

    // The current asset of frxMain, outside any band walking it.
    auto main = numberedRows(5);
    // Row index 3 is the fourth row, whose code is ZC0004; a title band reads that current row.
    main->setCurrentRow(3);
    registry.bind(DataSourceRegistry::frxMain, main);
    Report card;
    card.addBand(band(ReportBand::ReportTitle, QStringLiteral("T"), 5,
                      {textObject(QStringLiteral("cur"), QRectF(0, 0, 50, 5), QStringLiteral("[frxMain.\"F_code\"]"))}));
    second.setReport(card);
    QCOMPARE(textsNamed(second, 0, QStringLiteral("cur")), QStringList{QStringLiteral("ZC0004")});

    // A window's model bound and then destroyed leaves an empty source, not a dangling one.
    auto *model = new QStandardItemModel(2, 1);
    model->setHorizontalHeaderLabels({QStringLiteral("F_code")});
    model->setData(model->index(0, 0), QStringLiteral("M1"));
    model->setData(model->index(1, 0), QStringLiteral("M2"));
    registry.bind(kDM, std::make_shared<ModelDataSource>(model));
    QCOMPARE(textsNamed(first, 0, QStringLiteral("code")), (QStringList{"M1", "M2"}));
    delete model;
    // After the model is gone, preparing again yields no rows, yet still one page.
    first.prepare();
    QVERIFY(textsNamed(first, 0, QStringLiteral("code")).isEmpty());
    QCOMPARE(first.pageCount(), 1);

    QVERIFY(DataSourceRegistry::standardNames().contains(QStringLiteral("frxDetail6")));
    // The standard names, frxDetail6 among them, number nine in all.
    QCOMPARE(DataSourceRegistry::standardNames().size(), 9);
}

void TestReportEngine::problemsAreListedOnce()
{
    DataSourceRegistry registry;
    registry.bind(kDM, numberedRows(3));
    Report r;
    ReportBand md = band(ReportBand::MasterData, QStringLiteral("MD"), 5,
                         {textObject(QStringLiteral("a"), QRectF(0, 0, 50, 5), QStringLiteral("[frxDM.\"F_nosuch\"]|[frxDM.\"F_code\"]")),
                          textObject(QStringLiteral("b"), QRectF(0, 0, 50, 5), QStringLiteral("[frxDetail3.\"F_name\"][Nobody][1+2]"))});
    md.dataSource = kDM;
    r.addBand(md);
    ReportEngine engine(&registry);
    engine.setReport(r);
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("a")), (QStringList{"|ZC0001", "|ZC0002", "|ZC0003"}));
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("b")).first(), QStringLiteral("[1+2]"));
    const QStringList problems = engine.problems();
    // The expressions are evaluated once for each of the three rows, yet each of the four problems
    // is listed only once.
    QCOMPARE(problems.size(), 4);
    QVERIFY(problems.join('\n').contains(QStringLiteral("F_nosuch")));
    QVERIFY(problems.join('\n').contains(QStringLiteral("frxDetail3")));
    QVERIFY(problems.join('\n').contains(QStringLiteral("Nobody")));
    QVERIFY(problems.join('\n').contains(QStringLiteral("1+2")));
}

void TestReportEngine::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // These run against numberedRows(3) with the current row set to 1, so fields read ZC0002, and
    // F_value holds 0, 0.5 and 1.0.
    QTest::newRow("field") << "编码：[frxDM.\"F_code\"]" << "编码：ZC0002";
    // Spaces and angle brackets around a field reference are ignored.
    QTest::newRow("field with spaces and angle brackets") << "[ <frxDM . \"F_code\"> ]" << "ZC0002";
    // The template has only a summary band, so sums cover the whole source: 0 + 0.5 + 1.0 = 1.5.
    QTest::newRow("sum over the report") << "[SUM(<frxDM.\"F_value\">)]" << "1.5";
    // The function name ignores case, and a second argument naming a band has no effect on the
    // result.
    QTest::newRow("sum without angle brackets, band argument ignored") << "[sum(frxDM.\"F_value\", MasterData1)]" << "1.5";
    QTest::newRow("count rows of a source no band walks") << "[COUNT(<frxDM.\"F_code\">)]" << "3";
    // Without a display format, 0.0 and 1.0 print as 0 and 1.
    QTest::newRow("min and max") << "[MIN(<frxDM.\"F_value\">)]-[MAX(<frxDM.\"F_value\">)]" << "0-1";
    QTest::newRow("page numbers") << "[PAGE#]/[TOTALPAGES#]" << "1/1";
    // The time comes from setPrintTime, printed as yyyy-MM-dd and HH:mm:ss.
    QTest::newRow("date") << "[DATE] [TIME]" << "2024-05-06 08:09:10";
    // Template variables come from Report::variables, and run-time ones from setVariable.
    QTest::newRow("template variable") << "[CompanyName]" << "示例公司";
    QTest::newRow("run-time variable") << "[操作员]" << "张三";
    // A bracket with no closing partner is kept as plain text, not reported as a problem.
    QTest::newRow("unclosed bracket is text") << "a [b" << "a [b";
    // A closing bracket inside the quoted field name does not end the expression.
    QTest::newRow("bracket inside a field name") << "[frxDD.\"F]x\"]" << "q";
    QTest::newRow("no expressions") << "plain" << "plain";
}

void TestReportEngine::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    DataSourceRegistry registry;
    auto rows = numberedRows(3);
    // Only frxDM's current row is set; the summary band does not walk this source, so field
    // references read row 1.
    rows->setCurrentRow(1);
    registry.bind(kDM, rows);
    registry.bind(DataSourceRegistry::frxDD,
                  std::make_shared<MemoryDataSource>(QStringList{QStringLiteral("F]x")}, QList<QVariantList>{{"q"}}));
    Report r;
    r.variables << ReportVariable{QStringLiteral("CompanyName"), QStringLiteral("示例公司")};
    r.addBand(band(ReportBand::Summary, QStringLiteral("S"), 5, {textObject(QStringLiteral("t"), QRectF(0, 0, 50, 5), text)}));
    ReportEngine engine(&registry);
    engine.setReport(r);
    // The variable and the print time are set after setReport, yet they still show in the texts
    // read afterwards.
    engine.setVariable(QStringLiteral("操作员"), QStringLiteral("张三"));
    engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(8, 9, 10)));
    QCOMPARE(textsNamed(engine, 0, QStringLiteral("t")), QStringList{expected});
    QVERIFY2(engine.problems().isEmpty(), qPrintable(engine.problems().join('\n')));
}

void TestReportEngine::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const int none = ReportDisplayFormat::None, number = ReportDisplayFormat::Number, date = ReportDisplayFormat::Date;
    QTest::newRow("null") << QVariant() << none << "" << "";
    // These rows treat 1900-08-14 as an empty date, which prints nothing: as text, with a midnight
    // time, as a QDate, and under a date pattern.
    QTest::newRow("stored empty date as text") << QVariant("1900-08-14") << none << "" << "";
    QTest::newRow("stored empty date with time") << QVariant("1900-08-14 00:00:00") << none << "" << "";
    // A date-time text at midnight drops its time part; any other time is kept.
    QTest::newRow("date text at midnight") << QVariant("2024-03-05 00:00:00") << none << "" << "2024-03-05";
    QTest::newRow("date text with a time stays") << QVariant("2024-03-05 13:45:00") << none << "" << "2024-03-05 13:45:00";
    QTest::newRow("empty QDate") << QVariant(QDate(1900, 8, 14)) << none << "" << "";
    QTest::newRow("QDate with pattern") << QVariant(QDate(2024, 3, 5)) << date << "yyyy年M月d日" << "2024年3月5日";
    QTest::newRow("date text with pattern") << QVariant("2024-03-05") << date << "dd.MM.yyyy" << "05.03.2024";
    QTest::newRow("empty date with pattern") << QVariant("1900-08-14") << date << "dd.MM.yyyy" << "";
    QTest::newRow("money") << QVariant(1234.5) << number << "￥,0.00" << "￥1,234.50";
    // The part after ';' formats negative values, and ## drops a trailing zero, so -1234.5 prints
    // as -￥1,234.5.
    QTest::newRow("negative money section") << QVariant(-1234.5) << number << "￥,0.##;-￥,0.##" << "-￥1,234.5";
    // A number held as text is formatted like a number under a number pattern.
    QTest::newRow("number held as text") << QVariant("1234.5") << number << "0.0" << "1234.5";
    // Text that is not a number passes through a number pattern unchanged.
    QTest::newRow("text under a number format") << QVariant("abc") << number << "0.0" << "abc";
    // 0.1 + 0.2 is 0.30000000000000004 in binary and prints as 0.3 with no pattern.
    QTest::newRow("binary noise") << QVariant(0.1 + 0.2) << none << "" << "0.3";
    QTest::newRow("integer") << QVariant(qlonglong(42)) << none << "" << "42";
    // 0.## prints optional decimals only where they are needed, so 3.0 prints as 3.
    QTest::newRow("quantity") << QVariant(3.0) << number << "0.##" << "3";
}

void TestReportEngine::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(formatReportValue(value, ReportDisplayFormat{ReportDisplayFormat::Kind(kind), pattern}), expected);
}

void TestReportEngine::sqlSources()
{
    {
        // A named connection leaves the default connection untouched; it is removed only after the
        // enclosing block ends, once no QSqlDatabase or QSqlQuery using it is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reports"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t(id integer, name text, v real)")));
        // One transaction around the 2500 inserts, committed after the loop.
        db.transaction();
        q.prepare(QStringLiteral("insert into t values (?, ?, ?)"));
        for (int i = 1; i <= 2500; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("资产%1").arg(i));
            q.addBindValue(i * 0.5);
            QVERIFY(q.exec());
        }
        db.commit();

        QSqlQuery all(db);
        all.setForwardOnly(true);
        QVERIFY(all.exec(QStringLiteral("select id, name, v from t order by id")));
        // The query is forward-only, yet the source reports all 2500 rows and reads row 1233
        // directly.
        SqlQueryDataSource full(all);
        QCOMPARE(full.rowCount(), 2500);
        QCOMPARE(full.fieldNames(), (QStringList{"id", "name", "v"}));
        // Field lookup ignores case; row 1233 holds id 1234 and therefore name 资产1234.
        QCOMPARE(full.value(1233, QStringLiteral("NAME")).toString(), QStringLiteral("资产1234"));

        // The same table through the program's own connection, read in pages of 1000.
        QTemporaryDir dir;
        QString openError;
        {
            // The file database is filled in an inner block so that this connection object is
            // destroyed before removeDatabase and before Database::open reopens the file.
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reports-file"));
            file.setDatabaseName(dir.filePath(QStringLiteral("t.db")));
            QVERIFY(file.open());
            QSqlQuery copy(file);
            QVERIFY(copy.exec(QStringLiteral("create table t(id integer, name text, v real)")));
            file.transaction();
            copy.prepare(QStringLiteral("insert into t values (?, ?, ?)"));
            for (int i = 1; i <= 2500; ++i) {
                copy.addBindValue(i);
                copy.addBindValue(QStringLiteral("资产%1").arg(i));
                copy.addBindValue(i * 0.5);
                QVERIFY(copy.exec());
            }
            file.commit();
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reports-file"));
        const std::unique_ptr<Database> program =
            Database::open(ConnectionSpec::sqlite(dir.filePath(QStringLiteral("t.db"))), &openError);
        QVERIFY2(program, qPrintable(openError));
        // The bound 100 leaves ids 101 to 2500, which is 2400 rows. The rows come back by id in
        // descending order, so row 0 is id 2500, and they are fetched in pages of 1000.
        RowSourceDataSource paged(*program,
                                  RowSource(QStringLiteral("select id, name, v from t where id > ?"), {100})
                                      .orderBy(QStringLiteral("id"), true)
                                      .keyedBy({QStringLiteral("id")}),
                                  1000);
        QVERIFY2(paged.isValid(), qPrintable(paged.errorString()));
        QCOMPARE(paged.rowCount(), 2400);
        QCOMPARE(paged.fieldNames(), (QStringList{"id", "name", "v"}));
        // Row 1500 lies in the second page (rows 1000 to 1999) and holds id 2500 - 1500 = 1000.
        QCOMPARE(paged.value(1500, 0).toInt(), 1000); // a jump into a later page
        for (int row = 0; row < paged.rowCount(); ++row) {
            // Row r must hold id 2500 - r, with v half of that id.
            if (paged.value(row, 0).toInt() != 2500 - row || paged.value(row, 2).toDouble() != (2500 - row) * 0.5)
                QFAIL(qPrintable(QStringLiteral("row %1").arg(row)));
        }
        // One past the last row gives an invalid value rather than a row.
        QVERIFY(!paged.value(2400, 0).isValid());
        // Fields can also be read by name, with row 5 holding id 2495.
        QCOMPARE(paged.value(5, QStringLiteral("name")).toString(), QStringLiteral("资产2495"));

        RowSourceDataSource broken(*program, RowSource(QStringLiteral("select nosuch from t")));
        // A query that fails leaves the source invalid and empty, not throwing.
        QVERIFY(!broken.isValid());
        QCOMPARE(broken.rowCount(), 0);
    }
    // Removed after the block, so every object using the connection has been destroyed first.
    QSqlDatabase::removeDatabase(QStringLiteral("reports"));
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
