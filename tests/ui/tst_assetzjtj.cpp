// The depreciation statistics window, driven through its controls on the engine under test: the
// department box by the operator's scope, the figures of the chosen month, the display filters,
// a second query replacing every row, footer sums over the filtered rows only, sorting with
// navigation, the category button, printing, design and export hooks, the layout question, and
// a failed computation.
//
// Fixture, statistics month 2024-05 (m = month count, k = depreciation year, y = months of year
// k so far; figures worked from the formulas):
//   100%A  会议桌   总务设备科  \\办公设备\家具   straight line P 6000  S 240 n 4, booked 2024-01-20:
//          m 4: 5760 / 48 = 120 a month, accumulated 480, net 5520.
//   ZJ-001 台式计算机 设备科   \\办公设备\计算机 straight line P 12000 S 480 n 5, booked 2023-05-10:
//          m 12: 11520 / 60 = 192, accumulated 2304, net 9696.
//   ZJ-002 数控车床  财务部     \\生产设备\机床   sum of digits P 15600 S 600 n 5, booked 2022-02-03:
//          m 27, k 3, y 3: 15000*2*3/360 = 250; years 1-2 15000*(5+4)/15 = 9000,
//          accumulated 9750, net 5850.
//   ZJ_003 服务器   设备维修组 \\办公设备\计算机 double declining P 10000 S 400 n 5, booked 2023-01-15:
//          m 16, k 2, y 4: g 0.6, 0.6*4000/12 = 200, accumulated 4000 + 800 = 4800, net 5200.
//   ZJ-005 scrapped and ZJ-006 "不计提折旧": never listed.
// Month 2024-06: 100%A m 5: 120, 600, 5400; ZJ-001 m 13: 192, 2496, 9504;
//   ZJ-002 m 28, y 4: 250, 10000, 5600; ZJ_003 m 17, y 5: 200, 5000, 5000.
#include "UsersTestFixture.h"

#include "core/Product.h"
#include "ui/app/CommandSetup.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/GridPrinter.h"
#include "ui/register/TFrmMain.h"
#include "ui/statistics/TfrmAssetZjtj.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace toreval;
using namespace toreval::test;

namespace {

struct Asset
{
    const char *code;
    const char *name;
    const char *dept;
    const char *type;
    const char *method;
    const char *begDate;
    double P;
    double S;
    int n;
    bool scrapped;
};

// The % and _ in the codes are there for the filter rows that treat them as plain characters.
// ZJ-005 is scrapped and ZJ-006 is undepreciated, so four assets are computed per query.
const Asset kAssets[] = {
    {"ZJ-001", "台式计算机", "设备科", "\\\\办公设备\\计算机", "平均年限法", "2023-05-10", 12000, 480, 5, false},
    {"ZJ-002", "数控车床", "财务部", "\\\\生产设备\\机床", "年数总和法", "2022-02-03", 15600, 600, 5, false},
    {"ZJ_003", "服务器", "设备维修组", "\\\\办公设备\\计算机", "双倍余额递减法", "2023-01-15", 10000, 400, 5, false},
    {"100%A", "会议桌", "总务设备科", "\\\\办公设备\\家具", "平均年限法", "2024-01-20", 6000, 240, 4, false},
    {"ZJ-005", "报废打印机", "设备科", "\\\\办公设备\\计算机", "平均年限法", "2020-01-01", 3000, 90, 5, true},
    {"ZJ-006", "土地", "财务部", "\\\\土地", "不计提折旧", "2015-01-01", 500000, 0, 0, false},
};

// One row's figures for a month: this month's depreciation, accumulated depreciation and net
// value.
struct Figures
{
    double cur;
    double leiji;
    double end;
};

bool near(double a, double b)
{
    // A tolerance of 1e-6 is enough for the whole-number figures of this fixture.
    return std::fabs(a - b) < 1e-6;
}

} // namespace

class TestAssetZjtj : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingState();
    void departmentBoxFollowsTheScope_data();
    void departmentBoxFollowsTheScope();
    void figuresOfTheMonth();
    void filters_data();
    void filters();
    void secondQueryReplacesEveryRow();
    void footerSumsCoverOnlyTheFilteredRows();
    void sumsAreNotCutOff();
    void sortingThenHomeAndEnd();
    void categoryButtonFillsThePath();
    void printDesignAndExport();
    void savingTheLayoutAsksFirst();
    void failedComputationShowsNoRows();
    void command209OpensTheWindow();

private:
    // Picks day 1 of the month and queries; the date box shows only year and month.
    void query(TfrmAssetZjtj &w, int year, int month)
    {
        w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(year, month, 1));
        w.tbQueryClick();
    }
    QStringList codes(TfrmAssetZjtj &w)
    {
        QStringList c;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            c << w.grid()->value(r, "F_code").toString();
        return c;
    }
    QAction *action(QWidget &w, const char *name) { return w.findChild<QAction *>(QLatin1String(name)); }
    // Returns NaN for an unknown field. NaN compares unequal to everything, so near fails for a
    // missing column.
    double footerSum(TfrmAssetZjtj &w, const char *field)
    {
        const QList<GridColumn> &columns = w.grid()->model()->columns();
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c).fieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return w.grid()->model()->footerSum(c).toDouble();
        return qQNaN();
    }

    std::unique_ptr<UsersEnv> m_env;
};

void TestAssetZjtj::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
    Database &db = m_env->db();
    for (const char *d : {"设备科", "财务部", "设备维修组", "总务设备科"})
        db.exec("insert into t_code(F_type, F_name) values('usedept', ?)", {QString::fromUtf8(d)});
    // An empty department name is stored as well; the scope 0 row expects the box to list only the
    // four named departments.
    db.exec("insert into t_code(F_type, F_name) values('usedept', '')");
    db.exec("insert into t_code(F_type, F_name) values('usestate', '在用')");
    for (const Asset &a : kAssets)
        db.exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_Method, F_begDate, F_OriginValue, "
                "F_EndValue, F_UseYears, F_delFlag) values(?,?,?,?,?,?,?,?,?,?)",
                {QString::fromUtf8(a.code), QString::fromUtf8(a.name), QString::fromUtf8(a.type),
                 QString::fromUtf8(a.dept),
                 QString::fromUtf8(a.method), QString::fromLatin1(a.begDate), a.P, a.S, a.n, a.scrapped ? 1 : 0});
    // Each asset's F_mainID is set to its own F_ID once the IDs exist.
    db.exec("update t_Assets set F_mainID = F_ID");
}

void TestAssetZjtj::cleanup()
{
    // Clears the three static hooks, which slots set to lambdas capturing their locals.
    TfrmStatFrame::setReportHandler(nullptr);
    TfrmStatFrame::setCategoryPicker(nullptr);
    GridPrinter::setPreviewHandler(nullptr);
    m_env.reset();
}

void TestAssetZjtj::openingState()
{
    TfrmAssetZjtj w;
    QCOMPARE(w.windowTitle(), QStringLiteral("固定资产折旧统计"));
    auto *date = w.findChild<QDateEdit *>("dtpDate");
    const QDate today = QDate::currentDate();
    // The date opens on the 28th of the current month, shown as year and month, and the box takes
    // no Tab focus.
    QCOMPARE(date->date(), QDate(today.year(), today.month(), 28));
    QCOMPARE(date->displayFormat(), QStringLiteral("yyyy-MM"));
    QVERIFY(!(date->focusPolicy() & Qt::TabFocus));
    QVERIFY(w.findChild<QLineEdit *>("edtCode")->text().isEmpty());
    QVERIFY(w.findChild<QLineEdit *>("edttype")->text().isEmpty());
    // Navigation, print, design and export start disabled and are enabled by the first query,
    // while query is available from the start.
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert"})
        QVERIFY2(!action(w, name)->isEnabled(), name);
    QVERIFY(action(w, "tbQuery")->isEnabled());
    // The fourth status-panel part holds the publisher name followed by two spaces.
    QCOMPARE(w.panelText(3), PublisherName() + "  ");

    // The layout "assetzjtj" is applied; the residual value is titled as what it is.
    DataGrid *g = w.grid();
    // Eleven columns with F_type first, whose footer carries the total label. F_endValue is titled
    // as the residual value and F_endZJ as the net value.
    QCOMPARE(g->columnCount(), 11);
    QCOMPARE(g->column(0).fieldName, QStringLiteral("F_type"));
    QCOMPARE(g->column(0).footerValue, QStringLiteral("合  计"));
    QCOMPARE(g->column(g->columnIndex("F_endValue")).caption, QStringLiteral("残值"));
    QCOMPARE(g->column(g->columnIndex("F_endZJ")).caption, QStringLiteral("净值"));
    QCOMPARE(g->column(g->columnIndex("F_curZJ")).caption, QStringLiteral("本月折旧"));

    w.tbQueryClick();
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert"})
        QVERIFY2(action(w, name)->isEnabled(), name);
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestAssetZjtj::departmentBoxFollowsTheScope_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("ownDept");
    QTest::addColumn<QString>("permitted");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("computed"); // codes in tempZJtj after a query

    // Scope 0 offers every named department with empty text and an enabled box, so all four assets
    // are computed.
    QTest::newRow("0: every department") << 0 << "财务部" << "" << QStringList{"总务设备科", "设备科", "设备维修组", "财务部"}
                                         << "" << true << QStringList{"100%A", "ZJ-001", "ZJ-002", "ZJ_003"};
    // Scope 1 ignores the permitted list and offers only the operator's own department, locked;
    // only ZJ-002 of 财务部 is computed.
    QTest::newRow("1: own department only") << 1 << "财务部" << "'设备科'" << QStringList{"财务部"} << "财务部" << false
                                            << QStringList{"ZJ-002"};
    // Scope 2 offers only listed departments that exist: 不存在的科 is dropped, and the operator's own
    // 财务部 is not added.
    QTest::newRow("2: the listed departments") << 2 << "财务部" << "'设备科','总务设备科','不存在的科'"
                                               << QStringList{"总务设备科", "设备科"} << "" << true
                                               << QStringList{"100%A", "ZJ-001"};
    // Scope 2 with an empty list offers nothing and computes nothing, without raising a message.
    QTest::newRow("2: empty list, nothing and no error") << 2 << "财务部" << "" << QStringList{} << "" << true
                                                         << QStringList{};
}

void TestAssetZjtj::departmentBoxFollowsTheScope()
{
    QFETCH(int, scope);
    QFETCH(QString, ownDept);
    QFETCH(QString, permitted);
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QStringList, computed);
    LoginState &login = LoginState::instance();
    login.DeptScope = scope;
    login.OperatorDept = ownDept;
    login.PermittedDepts = permitted;

    TfrmAssetZjtj w;
    auto *box = w.findChild<QComboBox *>("cbbUseDept");
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    // Both lists are sorted, so only membership is compared, not the order of the box.
    listed.sort();
    items.sort();
    QCOMPARE(listed, items);
    QCOMPARE(box->currentText(), text);
    QCOMPARE(box->isEnabled(), enabled);
    QVERIFY(box->isEditable());
    // A locked box also refuses focus and paints its disabled background cyan, (0, 255, 255).
    if (!enabled) {
        QCOMPARE(box->focusPolicy(), Qt::NoFocus);
        QCOMPARE(box->palette().color(QPalette::Disabled, QPalette::Base), QColor(0, 255, 255));
    }

    query(w, 2024, 5);
    // Only the assets of the scope are computed, whatever the display filters say.
    QStringList inTable;
    // Reads the work table directly, to show that the scope limits what is computed and not only
    // what is displayed.
    QSqlQuery q = m_env->db().exec("select F_code from tempZJtj order by F_code");
    while (q.next())
        inTable << q.value(0).toString();
    QCOMPARE(inTable, computed);
    QCOMPARE(codes(w), computed);
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/%1").arg(computed.size()));
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestAssetZjtj::figuresOfTheMonth()
{
    TfrmAssetZjtj w;
    query(w, 2024, 5);
    // From the header: ZJ-002 in year 3 of 5 by sum of digits has 15000 * 3/15 / 12 = 250 a month.
    // Years 1-2 give 15000 * 9/15 = 9000, three months more make 9750, and the net is 15600 - 9750
    // = 5850.
    const QHash<QString, Figures> expected = {{"100%A", {120, 480, 5520}},
                                              {"ZJ-001", {192, 2304, 9696}},
                                              {"ZJ-002", {250, 9750, 5850}},
                                              {"ZJ_003", {200, 4800, 5200}}};
    // Rows come in code order; "100%A" precedes the ZJ codes because digits sort before letters.
    QCOMPARE(codes(w), (QStringList{"100%A", "ZJ-001", "ZJ-002", "ZJ_003"}));
    for (int r = 0; r < w.grid()->rowCount(); ++r) {
        const QString code = w.grid()->value(r, "F_code").toString();
        const Figures f = expected.value(code);
        QVERIFY2(near(w.grid()->value(r, "F_curZJ").toDouble(), f.cur), qPrintable(code));
        QVERIFY2(near(w.grid()->value(r, "F_leijiZJ").toDouble(), f.leiji), qPrintable(code));
        QVERIFY2(near(w.grid()->value(r, "F_endZJ").toDouble(), f.end), qPrintable(code));
    }
    // What the accountant reads.
    DataGrid *g = w.grid();
    // Row 1 is ZJ-001. Accumulated 2304 shows with ￥ and a thousands separator, and dates as
    // yyyy-MM-dd. The month footer is 120 + 192 + 250 + 200 = 762.
    QCOMPARE(g->displayText(1, g->columnIndex("F_leijiZJ")), QStringLiteral("￥2,304.00"));
    QCOMPARE(g->displayText(1, g->columnIndex("F_begDate")), QStringLiteral("2023-05-10"));
    QCOMPARE(g->footerText(g->columnIndex("F_curZJ")), QStringLiteral("￥762.00"));
    QCOMPARE(g->footerText(0), QStringLiteral("合  计"));
}

void TestAssetZjtj::filters_data()
{
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("listed");

    const QStringList all{"100%A", "ZJ-001", "ZJ-002", "ZJ_003"};
    QTest::newRow("no filter") << "" << "" << "" << all;
    // Texts made only of spaces are trimmed to empty and filter nothing.
    QTest::newRow("blank texts do not filter") << "  " << " " << "   " << all;
    // Departments match from the start of the name: "设备" finds 设备科 and 设备维修组 but not 总务设备科, where
    // it sits in the middle.
    QTest::newRow("department: beginning of the name") << "设备" << "" << "" << QStringList{"ZJ-001", "ZJ_003"};
    QTest::newRow("department: whole name is a beginning too") << "设备科" << "" << "" << QStringList{"ZJ-001"};
    // 务 occurs inside 财务部 and 总务设备科 but begins neither, so nothing matches.
    QTest::newRow("department: the middle does not match") << "务" << "" << "" << QStringList{};
    QTest::newRow("category: anywhere in the path") << "" << "计算机" << "" << QStringList{"ZJ-001", "ZJ_003"};
    QTest::newRow("category: upper level") << "" << "办公设备" << "" << QStringList{"100%A", "ZJ-001", "ZJ_003"};
    // The category text matches as a substring of the whole path, even across the single backslash
    // between levels.
    QTest::newRow("category: across the backslash") << "" << "设备\\计" << "" << QStringList{"ZJ-001", "ZJ_003"};
    QTest::newRow("category: a picked path") << "" << "\\\\办公设备\\家具" << "" << QStringList{"100%A"};
    // The code is trimmed and matched anywhere: "00" occurs in all four codes.
    QTest::newRow("code: anywhere, trimmed") << "" << "" << " 00 " << all;
    QTest::newRow("code: end of the code") << "" << "" << "02 " << QStringList{"ZJ-002"};
    // "zj-" ignores case and finds ZJ-001 and ZJ-002; ZJ_003 has an underscore, and _ is not a
    // wildcard here.
    QTest::newRow("code: letter case ignored") << "" << "" << "zj-" << QStringList{"ZJ-001", "ZJ-002"};
    QTest::newRow("code: _ is a plain character") << "" << "" << "_" << QStringList{"ZJ_003"};
    QTest::newRow("code: % is a plain character") << "" << "" << "%" << QStringList{"100%A"};
    // A quote in any field gives no match and no message.
    QTest::newRow("quote typed: no match, no error") << "O'B" << "'" << "'" << QStringList{};
    QTest::newRow("all three") << "设备" << "计算机" << "003" << QStringList{"ZJ_003"};
}

void TestAssetZjtj::filters()
{
    QFETCH(QString, dept);
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QStringList, listed);
    TfrmAssetZjtj w;
    w.findChild<QComboBox *>("cbbUseDept")->setEditText(dept);
    w.findChild<QLineEdit *>("edttype")->setText(type);
    w.findChild<QLineEdit *>("edtCode")->setText(code);
    query(w, 2024, 5);
    QCOMPARE(codes(w), listed);
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/%1").arg(listed.size()));
    QVERIFY(m_env->msg->messages.isEmpty());
    // The filters limit the display, not the computation.
    QCOMPARE(m_env->count("select count(*) from tempZJtj"), 4);
}

void TestAssetZjtj::secondQueryReplacesEveryRow()
{
    TfrmAssetZjtj w;
    query(w, 2024, 5);
    QCOMPARE(w.grid()->rowCount(), 4);
    // Scrapped between the two queries: gone from the second.
    m_env->db().exec("update t_Assets set F_delFlag = 1 where F_code = '100%A'");
    query(w, 2024, 6);
    // June adds one month to each: ZJ-001 2304 + 192 = 2496, net 12000 - 2496 = 9504. ZJ_003
    // reaches month 5 of year 2: 4000 + 5 * 200 = 5000.
    const QHash<QString, Figures> expected = {
        {"ZJ-001", {192, 2496, 9504}}, {"ZJ-002", {250, 10000, 5600}}, {"ZJ_003", {200, 5000, 5000}}};
    QCOMPARE(codes(w), (QStringList{"ZJ-001", "ZJ-002", "ZJ_003"}));
    QCOMPARE(m_env->count("select count(*) from tempZJtj"), 3);
    for (int r = 0; r < w.grid()->rowCount(); ++r) {
        const QString code = w.grid()->value(r, "F_code").toString();
        const Figures f = expected.value(code);
        QVERIFY2(near(w.grid()->value(r, "F_curZJ").toDouble(), f.cur), qPrintable(code));
        QVERIFY2(near(w.grid()->value(r, "F_leijiZJ").toDouble(), f.leiji), qPrintable(code));
        QVERIFY2(near(w.grid()->value(r, "F_endZJ").toDouble(), f.end), qPrintable(code));
    }
    // The footer covers only the three remaining rows: 2496 + 10000 + 5000 = 17496.
    QVERIFY(near(footerSum(w, "F_leijiZJ"), 2496 + 10000 + 5000));
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/3"));
}

void TestAssetZjtj::footerSumsCoverOnlyTheFilteredRows()
{
    TfrmAssetZjtj w;
    // "设备" leaves ZJ-001 and ZJ_003, and every footer, the plain years-of-use count included, adds
    // just these two rows.
    w.findChild<QComboBox *>("cbbUseDept")->setEditText("设备");
    query(w, 2024, 5);
    QCOMPARE(codes(w), (QStringList{"ZJ-001", "ZJ_003"}));
    QVERIFY(near(footerSum(w, "F_OriginValue"), 12000 + 10000));
    QVERIFY(near(footerSum(w, "F_endValue"), 480 + 400));
    QVERIFY(near(footerSum(w, "F_useYears"), 5 + 5));
    QVERIFY(near(footerSum(w, "F_curZJ"), 192 + 200));
    QVERIFY(near(footerSum(w, "F_leijiZJ"), 2304 + 4800));
    QVERIFY(near(footerSum(w, "F_endZJ"), 9696 + 5200));
    DataGrid *g = w.grid();
    // 9696 + 5200 = 14896, shown with ￥, a thousands separator and two decimals.
    QCOMPARE(g->footerText(g->columnIndex("F_endZJ")), QStringLiteral("￥14,896.00"));

    // A filter that leaves nothing: zero sums, printing does nothing.
    w.findChild<QLineEdit *>("edtCode")->setText("nothing");
    w.tbQueryClick();
    QCOMPARE(g->rowCount(), 0);
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/0"));
    QCOMPARE(g->footerText(g->columnIndex("F_curZJ")), QStringLiteral("￥0.00"));
}

void TestAssetZjtj::sumsAreNotCutOff()
{
    // A building worth 987654321.99 makes the money footers long, to check that their columns are
    // widened to fit.
    m_env->db().exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_Method, F_begDate, F_OriginValue, "
                     "F_EndValue, F_UseYears, F_delFlag) values('ZJ-900', '厂房', '\\\\房屋及构筑物\\生产用房', "
                     "'设备科', '平均年限法', '2020-01-01', 987654321.99, 0, 40, 0)");
    TfrmAssetZjtj w;
    query(w, 2024, 5);
    DataGrid *g = w.grid();
    // Footer text is measured in the grid font made bold, as the footer is drawn.
    QFont bold = g->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const char *field : {"F_OriginValue", "F_endValue", "F_curZJ", "F_leijiZJ", "F_endZJ"}) {
        const int pos = g->columnIndex(field);
        const QString text = g->footerText(pos);
        QVERIFY2(text.startsWith("￥"), field);
        // The footer cell keeps 4 + 5 pixels beside its text.
        QVERIFY2(g->column(pos).width >= metrics.horizontalAdvance(text) + 9,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(field).arg(g->column(pos).width).arg(text)));
    }
}

void TestAssetZjtj::sortingThenHomeAndEnd()
{
    TfrmAssetZjtj w;
    w.show();
    w.activateWindow();
    // Key clicks need the active window, so the test waits for activation before sending them.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2024, 5, 1));
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier); // 查询
    QCOMPARE(w.grid()->rowCount(), 4);
    w.grid()->view()->setFocus();
    const int cur = w.grid()->columnIndex("F_curZJ");
    // The first title click sorts ascending by this month's figure: 100%A 120, ZJ-001 192, ZJ_003
    // 200, ZJ-002 250.
    w.grid()->clickTitle(cur); // ascending: 120, 192, 200, 250
    QCOMPARE(w.grid()->sortMarker(cur), DataGrid::Ascending);
    QCOMPARE(codes(w), (QStringList{"100%A", "ZJ-001", "ZJ_003", "ZJ-002"}));
    auto current = [&w] { return w.grid()->currentValue("F_code").toString(); };
    // End moves to the last row and disables last and next; PageUp steps back one row; Home goes
    // to the first row.
    QTest::keyClick(&w, Qt::Key_End);
    QCOMPARE(current(), QStringLiteral("ZJ-002"));
    QVERIFY(!action(w, "tbLast")->isEnabled() && !action(w, "tbNext")->isEnabled());
    QTest::keyClick(&w, Qt::Key_PageUp);
    QCOMPARE(current(), QStringLiteral("ZJ_003"));
    QTest::keyClick(&w, Qt::Key_Home);
    QCOMPARE(current(), QStringLiteral("100%A"));
    QVERIFY(!action(w, "tbFirst")->isEnabled() && !action(w, "tbPrior")->isEnabled());
    QTest::keyClick(&w, Qt::Key_PageUp); // 前项 disabled: nothing
    QCOMPARE(current(), QStringLiteral("100%A"));
    QTest::keyClick(&w, Qt::Key_PageDown);
    QCOMPARE(current(), QStringLiteral("ZJ-001"));

    // A second click on the same title reverses the order.
    w.grid()->clickTitle(cur); // descending
    QCOMPARE(codes(w), (QStringList{"ZJ-002", "ZJ_003", "ZJ-001", "100%A"}));
    w.tbFirstClick();
    QCOMPARE(current(), QStringLiteral("ZJ-002"));
    // Prior at the first row stays put; first and prior stay disabled while next and last stay
    // enabled.
    w.tbPriorClick(); // already at the first row
    QVERIFY(!action(w, "tbFirst")->isEnabled() && !action(w, "tbPrior")->isEnabled());
    QVERIFY(action(w, "tbNext")->isEnabled() && action(w, "tbLast")->isEnabled());

    // Escape closes the window.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestAssetZjtj::categoryButtonFillsThePath()
{
    TfrmAssetZjtj w;
    QString offered;
    QString answer = "\\\\办公设备\\计算机";
    // The picker hook receives the current text and returns the chosen path, which replaces the
    // text in edttype.
    TfrmStatFrame::setCategoryPicker([&](QWidget *, const QString &current) {
        offered = current;
        return answer;
    });
    auto *type = w.findChild<QLineEdit *>("edttype");
    type->setText("办公");
    w.findChild<QToolButton *>("btnType")->click();
    QCOMPARE(offered, QStringLiteral("办公"));
    QCOMPARE(type->text(), QStringLiteral("\\\\办公设备\\计算机"));
    query(w, 2024, 5);
    QCOMPARE(codes(w), (QStringList{"ZJ-001", "ZJ_003"}));
    // Cancelled: the picker gives the current text back and the box keeps it.
    answer = type->text();
    w.findChild<QToolButton *>("btnType")->click();
    QCOMPARE(type->text(), QStringLiteral("\\\\办公设备\\计算机"));
}

void TestAssetZjtj::printDesignAndExport()
{
    TfrmAssetZjtj w;
    query(w, 2024, 5);
    // No report engine installed: the user is told so.
    w.tbPrintClick();
    QCOMPARE(m_env->msg->messages.size(), 1);
    QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgInformation));
    m_env->msg->clear();

    QList<TfrmStatFrame::ReportRequest> requests;
    TfrmStatFrame::setReportHandler([&](const TfrmStatFrame::ReportRequest &r) { requests << r; });
    // Print sends a Preview request and design a Design request, both on frAssetZJtj with the grid
    // as data.
    action(w, "tbPrint")->trigger();
    action(w, "tbSet")->trigger();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).mode, TfrmStatFrame::ReportRequest::Preview);
    QCOMPARE(requests.at(1).mode, TfrmStatFrame::ReportRequest::Design);
    for (const auto &r : requests) {
        QCOMPARE(r.templateName, QStringLiteral("frAssetZJtj"));
        QCOMPARE(r.data, w.grid());
        // The printout states the month queried, whatever is picked since.
        QCOMPARE(r.texts, (QList<QPair<QString, QString>>{{"MemoDate", "折旧月份：2024年5月"}}));
    }
    // An empty result prints nothing; the designer still opens.
    requests.clear();
    w.findChild<QLineEdit *>("edtCode")->setText("nothing");
    w.tbQueryClick();
    // An empty grid suppresses print, but design still sends its request.
    action(w, "tbPrint")->trigger();
    QVERIFY(requests.isEmpty());
    action(w, "tbSet")->trigger();
    QCOMPARE(requests.size(), 1);

    // Exported files are not opened afterwards, so the export only writes the file.
    TdmData::setOpenExportedFiles(false);
    w.findChild<QLineEdit *>("edtCode")->clear();
    w.tbQueryClick();
    // The export asks where to save.
    m_env->files->answers << m_env->home.filePath(QStringLiteral("固定资产折旧统计.xlsx"));
    action(w, "tbExpert")->trigger();
    const QFileInfo exported(TdmData::lastExportFile());
    QVERIFY(exported.size() > 0);
    QVERIFY2(exported.fileName().startsWith("固定资产折旧统计"), qPrintable(exported.fileName()));
}

void TestAssetZjtj::savingTheLayoutAsksFirst()
{
    TfrmAssetZjtj w;
    query(w, 2024, 5);
    const int pos = w.grid()->columnIndex("F_name");
    // The width is changed on the grid only; cfg_Grid changes only once the save is confirmed.
    w.grid()->setColumnWidth(pos, 222);
    auto stored = [this] {
        return m_env->count("select F_Width from cfg_Grid where F_name = 'assetzjtj' and F_FieldName = 'F_name'");
    };
    const int before = stored();
    // Answering No keeps the stored width; Yes stores 222, which a new window then applies.
    m_env->msg->answers << AnswerNo;
    w.grid()->saveLayoutAction()->trigger();
    QCOMPARE(m_env->msg->texts(), QStringList{"真的要保存当前网格设置吗？"});
    QCOMPARE(stored(), before);
    m_env->msg->answers << AnswerYes;
    w.grid()->saveLayoutAction()->trigger();
    QCOMPARE(stored(), 222);
    TfrmAssetZjtj again;
    QCOMPARE(again.grid()->column(again.grid()->columnIndex("F_name")).width, 222);
}

void TestAssetZjtj::failedComputationShowsNoRows()
{
    TfrmAssetZjtj w;
    query(w, 2024, 5);
    QCOMPARE(w.grid()->rowCount(), 4);
    // The register cannot be read: no rows of the earlier month stay on show.
    m_env->db().exec("alter table t_Assets rename to t_Assets_gone");
    query(w, 2024, 6);
    QCOMPARE(m_env->msg->texts(), QStringList{"折旧计算失败，请检查数据连接... "});
    QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgError));
    QCOMPARE(w.grid()->rowCount(), 0);
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/0"));
    // Renames the table back so the environment is as init left it.
    m_env->db().exec("alter table t_Assets_gone rename to t_Assets");
}

void TestAssetZjtj::command209OpensTheWindow()
{
    InstallCommandHandlers();
    TFrmMain main;
    main.initialiseOnShow();
    QString opened;
    // runCommand(209) blocks inside the modal window, so a zero timer records its title and closes
    // it through tbExit.
    QTimer::singleShot(0, [&opened] {
        auto *w = qobject_cast<TfrmAssetZjtj *>(QApplication::activeModalWidget());
        if (!w)
            return;
        opened = w->windowTitle();
        w->findChild<QAction *>("tbExit")->trigger();
    });
    QVERIFY(main.runCommand(209));
    QCOMPARE(opened, QStringLiteral("固定资产折旧统计"));
}

QTEST_MAIN(TestAssetZjtj)
#include "tst_assetzjtj.moc"
