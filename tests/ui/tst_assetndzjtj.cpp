// The annual depreciation table, driven through its controls on the engine under test: the
// twelve monthly amounts of each asset, the two-level month titles, the twelve month sums adding
// up to the year, sums over the filtered rows only, a second query replacing every row, the
// operator's scope, the two print formats and the design hook.
//
// Fixture, year 2024 (m(i) = month count at month i, k(i) its depreciation year; U = 12 n):
//   ND-01 straight line P 12000 S 480 n 5, booked 2024-03-10 (设备科): Jan-Mar 0 (m <= 0),
//         Apr-Dec 11520/60 = 192; year 9 * 192 = 1728.
//   ND-02 straight line P 1236 S 36 n 1, booked 2023-06-15 (设备科): m(Jun) = 12 = U, the last
//         month still shows 1200/12 = 100; Jul-Dec 0; year 600.
//   ND-03 double declining P 10000 S 400 n 5, booked 2022-08-05 (设备维修组): m(Jan) 17 .. m(Aug)
//         24 in year 2: 0.6 * 4000 / 12 = 200; m(Sep) 25 .. in year 3: 0.36 * 4000 / 12 = 120;
//         year 8 * 200 + 4 * 120 = 2080.
//   ND-04 double declining P 10000 S 400 n 5, booked 2020-10-09 (设备科): years 4 and 5, both
//         (P * 0.6^3 - S) / 24 = (2160 - 400) / 24 = 73.333..; year 880.
//   ND-05 unrecognised method (设备科): months and year empty.
//   ND-06 straight line P 2400 S 0 n 2, booked 2025-02-01 (设备科): all 0, year 0.
//   ND-07 sum of digits P 9000.5 S 270.02 n 8, booked 2021-11-30 (财务部): m(Jan) 26 .. m(Nov)
//         36 in year 3: 8730.48 * 2 * 6 / 864; m(Dec) 37 in year 4: 8730.48 * 2 * 5 / 864.
//   ND-08 scrapped, ND-09 "不计提折旧": never listed.
// Year 2025: ND-01 12 * 192 = 2304; ND-02 0; ND-06 Mar-Dec 2400/24 = 100, year 1000.
#include "UsersTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/GridPrinter.h"
#include "ui/register/TFrmMain.h"
#include "ui/statistics/TfrmAssetNDzjtj.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <cmath>

using namespace toreval;
using namespace toreval::test;

namespace {

struct Asset
{
    const char *code;
    const char *dept;
    const char *method;
    const char *begDate;
    double P;
    double S;
    int n;
    bool scrapped;
};

// Nine assets are inserted in this order by init. ND-08 is scrapped and ND-09 uses "不计提折旧", so a
// 2024 query lists seven rows, ND-01 through ND-07.
const Asset kAssets[] = {
    {"ND-01", "设备科", "平均年限法", "2024-03-10", 12000, 480, 5, false},
    {"ND-02", "设备科", "平均年限法", "2023-06-15", 1236, 36, 1, false},
    {"ND-03", "设备维修组", "双倍余额递减法", "2022-08-05", 10000, 400, 5, false},
    {"ND-04", "设备科", "双倍余额递减法", "2020-10-09", 10000, 400, 5, false},
    {"ND-05", "设备科", "工作量法", "2020-01-01", 5000, 200, 5, false},
    {"ND-06", "设备科", "平均年限法", "2025-02-01", 2400, 0, 2, false},
    {"ND-07", "财务部", "年数总和法", "2021-11-30", 9000.5, 270.02, 8, false},
    {"ND-08", "设备科", "平均年限法", "2020-01-01", 3000, 90, 5, true},
    {"ND-09", "财务部", "不计提折旧", "2015-01-01", 500000, 0, 0, false},
};

using Months = std::array<double, 12>;

// Lays runs of equal amounts end to end from January: {{3, 0}, {9, 192}} gives 0 for months 1-3
// and 192 for months 4-12. Months not reached stay 0 from the value-initialised array. Runs whose
// counts add up past 12 would write beyond the array, so every call here totals exactly 12.
Months filled(std::initializer_list<std::pair<int, double>> runs) // (count, amount) in order
{
    Months m{};
    int i = 0;
    for (const auto &r : runs)
        for (int k = 0; k < r.first; ++k)
            m[size_t(i++)] = r.second;
    return m;
}

// The hand-worked months of 2024 (ND-05 has none).
QHash<QString, Months> expected2024()
{
    // ND-04 spends all of 2024 in years 4 and 5, where the last two years share what is left above
    // the residual. 10000 * 0.6^3 = 2160, less 400, is 1760, spread over 24 months = 73.333.. each
    // month.
    const double nd04 = (10000 * 0.6 * 0.6 * 0.6 - 400) / 24;
    // The depreciable base is 9000.5 - 270.02 = 8730.48. With n 8 the digits add up to 36, and a
    // month is a twelfth of a year, so 2 / 864 = 1 / (36 * 12). Year 3 weighs 6 remaining years
    // and year 4 weighs 5.
    const double nd07y3 = (9000.5 - 270.02) * 2 * 6 / 864;
    const double nd07y4 = (9000.5 - 270.02) * 2 * 5 / 864;
    // ND-05 has no entry. monthlyAmounts checks it for null cells before any lookup, and the sum
    // loops add nothing for it.
    return {{"ND-01", filled({{3, 0}, {9, 192}})},
            {"ND-02", filled({{6, 100}, {6, 0}})},
            {"ND-03", filled({{8, 200}, {4, 120}})},
            {"ND-04", filled({{12, nd04}})},
            {"ND-06", filled({{12, 0}})},
            {"ND-07", filled({{11, nd07y3}, {1, nd07y4}})}};
}

// Adds up the twelve months. For ND-01 that is 9 * 192 = 1728, the figure the F_NDzj year column
// must show.
double total(const Months &m)
{
    double t = 0;
    for (double v : m)
        t += v;
    return t;
}

// An absolute tolerance of 1e-6 absorbs the repeating fractions of ND-04 and ND-07 while still
// catching a difference of a cent.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

} // namespace

class TestAssetNDzjtj : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingStateAndTitles();
    void monthlyAmounts();
    void monthSumsAddUpToTheYear();
    void filteredSumsAndSecondQuery();
    void scopeLimitsTheComputation();
    void printFormatsAndDesign();
    void command408OpensTheWindow();

private:
    // Picks July 28 of the wanted year and runs the query. The date box shows only the year
    // ("yyyy"), so the month and day chosen here are not visible.
    void query(TfrmAssetNDzjtj &w, int year)
    {
        w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(year, 7, 28));
        w.tbQueryClick();
    }
    // Reads F_code row by row in display order, so comparisons check both which assets are listed
    // and their order.
    QStringList codes(TfrmAssetNDzjtj &w)
    {
        QStringList c;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            c << w.grid()->value(r, "F_code").toString();
        return c;
    }
    QVariant footerSum(TfrmAssetNDzjtj &w, const QString &field)
    {
        const QList<GridColumn> &columns = w.grid()->model()->columns();
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c).fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return w.grid()->model()->footerSum(c);
        return QVariant();
    }
    // Looks an action up by object name. An unknown name gives null, and callers dereference the
    // result directly.
    QAction *action(QWidget &w, const char *name) { return w.findChild<QAction *>(QLatin1String(name)); }

    // Created in init and reset in cleanup, so each slot starts from the same fixture.
    std::unique_ptr<UsersEnv> m_env;
};

void TestAssetNDzjtj::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
    Database &db = m_env->db();
    // Three departments are stored under the 'usedept' code type; the scope slot picks among them.
    for (const char *d : {"设备科", "财务部", "设备维修组"})
        db.exec("insert into t_code(F_type, F_name) values('usedept', ?)", {QString::fromUtf8(d)});
    // Each asset gets a name built from its code and the same category path. The scrapped flag
    // becomes F_delFlag 1.
    for (const Asset &a : kAssets)
        db.exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_Method, F_begDate, F_OriginValue, "
                "F_EndValue, F_UseYears, F_delFlag) values(?,?,?,?,?,?,?,?,?,?)",
                {QString::fromLatin1(a.code), QStringLiteral("资产 ") + QString::fromLatin1(a.code),
                 QStringLiteral("\\\\办公设备\\计算机"), QString::fromUtf8(a.dept), QString::fromUtf8(a.method),
                 QString::fromLatin1(a.begDate), a.P, a.S, a.n, a.scrapped ? 1 : 0});
    // F_ID values exist only after insertion, so each asset's F_mainID is pointed at its own F_ID
    // in one pass afterwards.
    db.exec("update t_Assets set F_mainID = F_ID");
}

void TestAssetNDzjtj::cleanup()
{
    // Clears the static hooks that printFormatsAndDesign installs with lambdas capturing its
    // locals; left in place, a later slot would call into a finished frame.
    TfrmStatFrame::setReportHandler(nullptr);
    GridPrinter::setPreviewHandler(nullptr);
    m_env.reset();
}

void TestAssetNDzjtj::openingStateAndTitles()
{
    // The stored layout is the one applied.
    m_env->db().exec("update cfg_Grid set F_Width = 133 where F_name = 'assetndzjtj' and F_FieldName = 'F_NDzj'");
    // Built after the cfg_Grid update, so the width 133 stored for F_NDzj is the one applied when
    // the layout loads.
    TfrmAssetNDzjtj w;
    QCOMPARE(w.grid()->column(w.grid()->columnIndex("F_NDzj")).width, 133);
    QCOMPARE(w.windowTitle(), QStringLiteral("固定资产年度折旧统计"));
    auto *date = w.findChild<QDateEdit *>("dtpDate");
    QCOMPARE(date->displayFormat(), QStringLiteral("yyyy"));
    QCOMPARE(date->date().year(), QDate::currentDate().year());
    // Both print entry points start disabled; the query at the end of this slot enables them.
    QVERIFY(!action(w, "tbPrint")->isEnabled());
    QVERIFY(!w.printMenu()->isEnabled());

    // Columns of the layout "assetNDzjtj": the twelve months under one group title.
    DataGrid *g = w.grid();
    const QStringList months = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                "七月", "八月", "九月", "十月", "十一月", "十二月"};
    const int first = g->columnIndex("F_1");
    // The month columns run F_1..F_12 from index 7 through 18. captionGroup gives the shared upper
    // title and captionTitle the month name below it.
    QCOMPARE(first, 7);
    for (int i = 0; i < 12; ++i) {
        const GridColumn c = g->column(first + i);
        QCOMPARE(c.fieldName.toUpper(), QStringLiteral("F_%1").arg(i + 1));
        QCOMPARE(c.captionGroup(), QStringLiteral("资产折旧"));
        QCOMPARE(c.captionTitle(), months.at(i));
        QCOMPARE(c.footerType, int(GridColumn::FooterSum));
    }
    QCOMPARE(g->column(g->columnIndex("F_NDzj")).caption, QStringLiteral("年度折旧"));
    QCOMPARE(g->column(g->columnIndex("F_endValue")).caption, QStringLiteral("残值"));
    // The method column is the last one in the layout.
    QCOMPARE(g->columnIndex("F_method"), g->columnCount() - 1);

    // Any query, here on the default current year, enables the print button and the print menu.
    w.tbQueryClick();
    QVERIFY(action(w, "tbPrint")->isEnabled());
    QVERIFY(w.printMenu()->isEnabled());
}

void TestAssetNDzjtj::monthlyAmounts()
{
    TfrmAssetNDzjtj w;
    query(w, 2024);
    // The scrapped ND-08 and the undepreciated ND-09 are left out and the rest come in code order.
    // The status panel's third part reports the row count.
    QCOMPARE(codes(w), (QStringList{"ND-01", "ND-02", "ND-03", "ND-04", "ND-05", "ND-06", "ND-07"}));
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/7"));
    const QHash<QString, Months> expected = expected2024();
    DataGrid *g = w.grid();
    for (int r = 0; r < g->rowCount(); ++r) {
        const QString code = g->value(r, "F_code").toString();
        // ND-05's method is none of the three recognised ones. Every month cell and the year are
        // null, and the year displays as empty text rather than ￥0.00.
        if (code == "ND-05") {
            // Unrecognised method: nothing shown at all.
            for (int i = 1; i <= 12; ++i)
                QVERIFY2(g->value(r, QStringLiteral("F_%1").arg(i)).isNull(), qPrintable(code));
            QVERIFY(g->value(r, "F_NDzj").isNull());
            QCOMPARE(g->displayText(r, g->columnIndex("F_NDzj")), QString());
            continue;
        }
        // A code missing from the hash would be compared against twelve zeros.
        const Months m = expected.value(code);
        for (int i = 0; i < 12; ++i) {
            const double got = g->value(r, QStringLiteral("F_%1").arg(i + 1)).toDouble();
            QVERIFY2(near(got, m[size_t(i)]), qPrintable(QStringLiteral("%1 month %2: %3").arg(code).arg(i + 1).arg(got)));
        }
        // The year column must equal the sum of the shown months, e.g. ND-02 6 * 100 = 600.
        QVERIFY2(near(g->value(r, "F_NDzj").toDouble(), total(m)), qPrintable(code));
    }
    // The money format with its negative part, as shown.
    const int nd01 = codes(w).indexOf("ND-01");
    // Money cells show the ￥ sign, two decimals and thousands separators: April's 192 becomes
    // ￥192.00, the year 1728 ￥1,728.00, and a zero month ￥0.00 rather than empty.
    QCOMPARE(g->displayText(nd01, g->columnIndex("F_4")), QStringLiteral("￥192.00"));
    QCOMPARE(g->displayText(nd01, g->columnIndex("F_1")), QStringLiteral("￥0.00"));
    QCOMPARE(g->displayText(nd01, g->columnIndex("F_NDzj")), QStringLiteral("￥1,728.00"));
    // No message box is raised during the query.
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestAssetNDzjtj::monthSumsAddUpToTheYear()
{
    TfrmAssetNDzjtj w;
    query(w, 2024);
    const QHash<QString, Months> expected = expected2024();
    // Accumulates the twelve month footers so that, together, they can be compared with the year
    // footer.
    double months = 0;
    for (int i = 0; i < 12; ++i) {
        double column = 0;
        // ND-05 has no entry, matching its null cells, which add nothing to the footer sums.
        for (const Months &m : expected)
            column += m[size_t(i)];
        const double sum = footerSum(w, QStringLiteral("F_%1").arg(i + 1)).toDouble();
        QVERIFY2(near(sum, column), qPrintable(QStringLiteral("month %1").arg(i + 1)));
        months += sum;
    }
    const double year = footerSum(w, "F_NDzj").toDouble();
    QVERIFY(near(months, year));
    double hand = 0;
    for (const Months &m : expected)
        hand += total(m);
    QVERIFY(near(year, hand));
    // The original-value footer counts ND-05's 5000 because only its depreciation is empty; ND-08
    // and ND-09 add nothing because they are not listed.
    QVERIFY(near(footerSum(w, "F_OriginValue").toDouble(), 12000 + 1236 + 10000 + 10000 + 5000 + 2400 + 9000.5));
    // Column 0's footer shows the total label instead of a number.
    QCOMPARE(w.grid()->footerText(0), QStringLiteral("合  计"));
}

void TestAssetNDzjtj::filteredSumsAndSecondQuery()
{
    TfrmAssetNDzjtj w;
    auto *dept = w.findChild<QComboBox *>("cbbUseDept");
    // "财务" matches the start of ND-07's department only, so each month footer equals that single
    // row's amount.
    dept->setEditText("财务");
    query(w, 2024);
    QCOMPARE(codes(w), QStringList{"ND-07"});
    const Months nd07 = expected2024().value("ND-07");
    for (int i = 0; i < 12; ++i)
        QVERIFY(near(footerSum(w, QStringLiteral("F_%1").arg(i + 1)).toDouble(), nd07[size_t(i)]));
    QVERIFY(near(footerSum(w, "F_NDzj").toDouble(), total(nd07)));

    dept->setEditText("设备");
    // Lower-case "nd-0" still matches every code, so the department text decides. The year footer
    // is 1728 + 600 + 2080 + 880 = 5288, with ND-05 and ND-06 adding nothing.
    w.findChild<QLineEdit *>("edtCode")->setText("nd-0");
    query(w, 2024);
    QCOMPARE(codes(w), (QStringList{"ND-01", "ND-02", "ND-03", "ND-04", "ND-05", "ND-06"}));
    QVERIFY(near(footerSum(w, "F_NDzj").toDouble(), 1728 + 600 + 2080 + 880));

    // Another year, one asset scrapped in between: every row is replaced.
    m_env->db().exec("update t_Assets set F_delFlag = 1 where F_code = 'ND-04'");
    dept->setEditText(QString());
    w.findChild<QLineEdit *>("edtCode")->clear();
    query(w, 2025);
    QCOMPARE(codes(w), (QStringList{"ND-01", "ND-02", "ND-03", "ND-05", "ND-06", "ND-07"}));
    // The work table holds exactly the six assets listed for 2025.
    QCOMPARE(m_env->count("select count(*) from tempNDzjtj"), 6);
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/6"));
    DataGrid *g = w.grid();
    // Finds the row by code each time, so the checks do not depend on row order.
    auto yearOf = [&](const char *code) { return g->value(codes(w).indexOf(code), "F_NDzj").toDouble(); };
    QVERIFY(near(yearOf("ND-01"), 2304));
    QVERIFY(near(yearOf("ND-02"), 0));
    // ND-06 is booked 2025-02-01 and starts in March: 2400 / 24 = 100 for ten months gives 1000.
    QVERIFY(near(yearOf("ND-06"), 1000));
    const int nd06 = codes(w).indexOf("ND-06");
    QVERIFY(near(g->value(nd06, "F_2").toDouble(), 0)); // booking month
    // March, the first month after booking, carries the full monthly amount.
    QVERIFY(near(g->value(nd06, "F_3").toDouble(), 100));
}

void TestAssetNDzjtj::scopeLimitsTheComputation()
{
    LoginState &login = LoginState::instance();
    // Scope 1 confines the operator to OperatorDept. The box shows it and is disabled, and only
    // ND-07 is computed into tempNDzjtj, not merely shown.
    login.DeptScope = 1;
    login.OperatorDept = "财务部";
    TfrmAssetNDzjtj w;
    auto *dept = w.findChild<QComboBox *>("cbbUseDept");
    QCOMPARE(dept->currentText(), QStringLiteral("财务部"));
    QVERIFY(!dept->isEnabled());
    query(w, 2024);
    QCOMPARE(codes(w), QStringList{"ND-07"});
    QCOMPARE(m_env->count("select count(*) from tempNDzjtj"), 1);

    // Scope 2 uses a comma-separated list of quoted department names; the box offers both and
    // stays enabled.
    login.DeptScope = 2;
    login.PermittedDepts = "'设备维修组','财务部'";
    // A new window is built after the scope change, because the first window was built under scope
    // 1.
    TfrmAssetNDzjtj listed;
    auto *box = listed.findChild<QComboBox *>("cbbUseDept");
    QCOMPARE(box->count(), 2);
    QVERIFY(box->isEnabled());
    query(listed, 2024);
    QCOMPARE(codes(listed), (QStringList{"ND-03", "ND-07"}));
}

void TestAssetNDzjtj::printFormatsAndDesign()
{
    // Collects report requests instead of opening reports. The handler captures locals, which is
    // why cleanup clears it.
    QList<TfrmStatFrame::ReportRequest> requests;
    TfrmStatFrame::setReportHandler([&](const TfrmStatFrame::ReportRequest &r) { requests << r; });
    QStringList printed;
    // Format two goes through the grid printer. The preview hook records title, option, page
    // header and page footer as one string instead of showing a preview.
    GridPrinter::setPreviewHandler([&printed](GridPrinter &p) {
        printed << QStringLiteral("%1|%2|%3|%4").arg(p.title()).arg(p.option()).arg(p.pageHeaderText(), p.pageFooterText());
    });

    TfrmAssetNDzjtj w;
    query(w, 2024);
    // The date is changed after the query without querying again. The requests must still name
    // 2024, the year of the rows shown.
    w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2030, 1, 1)); // picked, not queried
    // The toolbar button and menu item 0 both produce format one: a Preview request on
    // frAssetNDzjtj with the grid as its data.
    action(w, "tbPrint")->trigger(); // the button itself: format one
    w.printMenu()->actions().at(0)->trigger();
    QCOMPARE(w.printMenu()->actions().at(0)->text(), QStringLiteral("打印格式一"));
    QCOMPARE(w.printMenu()->actions().at(1)->text(), QStringLiteral("打印格式二"));
    QCOMPARE(requests.size(), 2);
    for (const auto &r : requests) {
        QCOMPARE(r.mode, TfrmStatFrame::ReportRequest::Preview);
        QCOMPARE(r.templateName, QStringLiteral("frAssetNDzjtj"));
        QCOMPARE(r.data, w.grid());
        QCOMPARE(r.texts, (QList<QPair<QString, QString>>{{"MemoDate", "年  份：2024年"}}));
    }
    // Format one never reaches the grid printer.
    QVERIFY(printed.isEmpty());
    w.printMenu()->actions().at(1)->trigger();
    // Format two prints the window title with option 0, an empty page header, and a footer holding
    // the print date as year, month and day.
    QCOMPARE(printed, QStringList{"固定资产年度折旧统计|0||打印日期：" +
                                  QDate::currentDate().toString("yyyy年MM月dd日")});
    // The design action adds a third request, this one in Design mode.
    action(w, "tbSet")->trigger();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.last().mode, TfrmStatFrame::ReportRequest::Design);

    // Empty result: format one does nothing.
    requests.clear();
    // A code matching nothing empties the grid. Format one then sends no request and shows no
    // message.
    w.findChild<QLineEdit *>("edtCode")->setText("nothing");
    w.tbQueryClick();
    action(w, "tbPrint")->trigger();
    QVERIFY(requests.isEmpty());
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestAssetNDzjtj::command408OpensTheWindow()
{
    // Registers the command handlers so the main window can run command 408.
    InstallCommandHandlers();
    TFrmMain main;
    main.initialiseOnShow();
    QString opened;
    // runCommand shows the window modally and blocks, so a zero timer inspects and closes it from
    // inside the modal loop. If no such window is active, opened stays empty and the compare
    // fails.
    QTimer::singleShot(0, [&opened] {
        auto *w = qobject_cast<TfrmAssetNDzjtj *>(QApplication::activeModalWidget());
        if (!w)
            return;
        opened = w->windowTitle();
        w->findChild<QAction *>("tbExit")->trigger();
    });
    QVERIFY(main.runCommand(408));
    QCOMPARE(opened, QStringLiteral("固定资产年度折旧统计"));
}

QTEST_MAIN(TestAssetNDzjtj)
#include "tst_assetndzjtj.moc"
