// The operation log viewer: filters, order, browsing, printing, layout,
// clearing exactly the listed rows, and the entry written when it closes.
#include "UsersTestFixture.h"

#include "core/Product.h"
#include "db/Database.h"
#include "ui/common/GridModel.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridPrinter.h"
#include "ui/users/TfrmRZlistGL.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimer>

using namespace toreval;
using namespace toreval::test;

namespace {

// One log row for init to insert. emp and type are read as UTF-8, and date and time as Latin-1,
// both there and in listed(), so the same text is compared on both sides.
struct Row
{
    const char *key;
    const char *emp;
    const char *type;
    const char *date;
    const char *time;
};

// Keyed log rows; the key is kept in no column, the test finds rows by type + time.
const Row kRows[] = {
    {"a", "张三", "登录系统", "2024-01-05", "08:00:00"},
    {"b", "李四", "新增资产：编码 A1，名称 电脑", "2024-01-05", "09:30:00"},
    {"c", "张三", "删除资产：编码 A2，名称 打印机", "2024-02-10", "10:00:00"},
    {"d", "张三丰", "登录系统", "2024-03-01", "07:00:00"},
    {"e", "王_五", "100%完成", "2023-12-31", "23:59:59"},
    {"f", "", "登录失败！", "2024-01-05", "07:59:59"},
    {"g", "Admin", "更改密码：Admin", "2024-01-06", "12:00:00"},
};

} // namespace

class TestRZlist : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingSetsTheFiltersAndReadsNothing();
    void query_data();
    void query();
    void titleClickSortsTheListedRows();
    void aLongLogPaintsFirstAndCountsAfterwards();
    void navigationButtonsAndKeys();
    void printOnlyWithRows();
    void clearDeletesOnlyTheListedRows();
    void savingTheLayoutAsksFirst();
    void closingTheViewerWritesItsEntry();

private:
    // Keys of the listed rows, in grid order.
    QString listed(TfrmRZlistGL &w);
    QString status(TfrmRZlistGL &w) { return w.findChild<QLabel *>("StatusBar1Panel2")->text(); }
    QAction *action(TfrmRZlistGL &w, const char *name) { return w.findChild<QAction *>(QLatin1String(name)); }

    std::unique_ptr<UsersEnv> m_env;
};

// Runs before each test: it makes a fresh UsersEnv, logs in as admin, then inserts the seven rows
// of kRows without their keys. If the environment fails, QVERIFY2 returns from init before the
// login and the inserts.
void TestRZlist::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
    for (const Row &r : kRows)
        m_env->db().exec("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) values(?,?,?,?)",
                         {QString::fromUtf8(r.emp), QString::fromUtf8(r.type), QString::fromLatin1(r.date),
                          QString::fromLatin1(r.time)});
}

void TestRZlist::cleanup()
{
    // The preview handler set in printOnlyWithRows captures a local list by reference. It is
    // cleared here so that no later print reaches that list after its test has returned.
    GridPrinter::setPreviewHandler(nullptr);
    m_env.reset();
}

// Spells the grid as one key per row by matching each row's type and time against kRows. A row
// that matches none gives "?", and an empty grid gives "". For example, the rows at 08:00:00 and
// 09:30:00 on 2024-01-05 read "ab". Type alone would not do, since a and d share 登录系统 but differ
// in time.
QString TestRZlist::listed(TfrmRZlistGL &w)
{
    QString keys;
    DataGrid *g = w.grid();
    for (int i = 0; i < g->rowCount(); ++i) {
        const QString type = g->value(i, "F_OperType").toString();
        const QString time = g->value(i, "F_OperTime").toString();
        QString key = "?";
        for (const Row &r : kRows)
            if (type == QString::fromUtf8(r.type) && time == QString::fromLatin1(r.time))
                key = QString::fromLatin1(r.key);
        keys += key;
    }
    return keys;
}

// Before any query the filters hold their defaults, no rows are read, and the actions that need
// rows are off. Triggering tbQuery enables tbDel, tbExpert and tbPrint, while tbSet stays
// disabled.
void TestRZlist::openingSetsTheFiltersAndReadsNothing()
{
    TfrmRZlistGL w;
    const QDate today = QDate::currentDate();
    QCOMPARE(w.windowTitle(), QStringLiteral("工作日志管理"));
    QCOMPARE(w.findChild<QDateEdit *>("dtpFromDate")->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(w.findChild<QDateEdit *>("dtpToDate")->date(), today);
    QVERIFY(!w.findChild<QCheckBox *>("chkFromDate")->isChecked());
    QVERIFY(!w.findChild<QCheckBox *>("chkToDate")->isChecked());
    QCOMPARE(w.findChild<QLabel *>("StatusBar1Panel3")->text(), PublisherName() + "  ");
    QVERIFY(!w.grid()->isOpen() || w.grid()->rowCount() == 0);
    QVERIFY(!action(w, "tbDel")->isEnabled());
    QVERIFY(!action(w, "tbExpert")->isEnabled());
    QVERIFY(!action(w, "tbSet")->isEnabled());
    // The lists offer each operator and operation once, without blanks.
    auto *emps = w.findChild<QComboBox *>("cbbEmpName");
    // There are five operators: 张三, 李四, 张三丰, 王_五 and Admin, with the blank name of row f left out.
    // There are six operations: the seven types less one repeat of 登录系统.
    QCOMPARE(emps->count(), 5);
    QVERIFY(emps->findText("张三") >= 0);
    QCOMPARE(emps->currentText(), QString());
    QCOMPARE(w.findChild<QComboBox *>("cbbOperType")->count(), 6);
    // The layout "rzlistgl" was loaded: its stored width, not the built-in one.
    const int stored = m_env->count("select F_Width from cfg_Grid where F_name = 'rzlistgl' and F_FieldName = 'F_OperType'");
    QCOMPARE(w.grid()->column(w.grid()->columnIndex("F_OperType")).width, stored);
    QCOMPARE(w.grid()->column(0).caption, QStringLiteral("操作员"));

    action(w, "tbQuery")->trigger();
    QVERIFY(action(w, "tbDel")->isEnabled());
    QVERIFY(action(w, "tbExpert")->isEnabled());
    QVERIFY(action(w, "tbPrint")->isEnabled());
    QVERIFY(!action(w, "tbSet")->isEnabled());
}

void TestRZlist::query_data()
{
    // Each row gives the two dates as ISO text, with "" leaving that checkbox unchecked, then the
    // operator and operation texts and the expected keys in grid order. The default order is by
    // date then time: e on 2023-12-31, then f, a and b on 2024-01-05, then g, c and d, which gives
    // "efabgcd".
    QTest::addColumn<QString>("from"); // "" unchecked
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("emp");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keys");

    QTest::newRow("everything, oldest first") << "" << "" << "" << "" << "efabgcd";
    // Both bounds count: f, a and b on 2024-01-05 and c on 2024-02-10 are listed, while e before
    // them and d after them are not.
    QTest::newRow("both dates, bounds included") << "2024-01-05" << "2024-02-10" << "" << "" << "fabgc";
    QTest::newRow("from date only") << "2024-02-01" << "" << "" << "" << "cd";
    QTest::newRow("to date only") << "" << "2024-01-05" << "" << "" << "efab";
    QTest::newRow("operator anywhere in the name") << "" << "" << "张三" << "" << "acd";
    QTest::newRow("operator, end of the name") << "" << "" << "三丰" << "" << "d";
    // The spaces around admin are dropped and its case is ignored, so Admin of row g is found.
    QTest::newRow("operator, letter case ignored") << "" << "" << " admin " << "" << "g";
    QTest::newRow("operator, _ is a plain character") << "" << "" << "_" << "" << "e";
    // Operation text matches only at the start: 登录失败！ and both 登录系统 rows, with f at 07:59:59 ahead
    // of a at 08:00:00 on the same day.
    QTest::newRow("operation at the beginning") << "" << "" << "" << "登录" << "fad";
    QTest::newRow("operation in the middle does not match") << "" << "" << "" << "资产" << "";
    QTest::newRow("operation, % is a plain character") << "" << "" << "" << "100%" << "e";
    // A lone % finds nothing, since no operation starts with that character.
    QTest::newRow("operation, only %") << "" << "" << "" << "%" << "";
    QTest::newRow("operator and operation") << "" << "" << "张三" << "删除" << "c";
    // January 2024, an operator containing 张 and an operation starting with 登录 leave only a: f has
    // no operator name and d falls in March.
    QTest::newRow("all four") << "2024-01-01" << "2024-01-31" << "张" << "登录" << "a";
}

void TestRZlist::query()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, emp);
    QFETCH(QString, type);
    QFETCH(QString, keys);
    TfrmRZlistGL w;
    if (!from.isEmpty()) {
        w.findChild<QCheckBox *>("chkFromDate")->setChecked(true);
        w.findChild<QDateEdit *>("dtpFromDate")->setDate(QDate::fromString(from, Qt::ISODate));
    }
    if (!to.isEmpty()) {
        w.findChild<QCheckBox *>("chkToDate")->setChecked(true);
        w.findChild<QDateEdit *>("dtpToDate")->setDate(QDate::fromString(to, Qt::ISODate));
    }
    // A date set while its box is unchecked does not filter.
    if (from.isEmpty())
        w.findChild<QDateEdit *>("dtpFromDate")->setDate(QDate(2024, 2, 1));
    w.findChild<QComboBox *>("cbbEmpName")->setEditText(emp);
    w.findChild<QComboBox *>("cbbOperType")->setEditText(type);
    w.tbQueryClick();
    QCOMPARE(listed(w), keys);
    QCOMPARE(status(w), QStringLiteral("记录数/%1").arg(keys.size()));
    QVERIFY(m_env->msg->messages.isEmpty());
}

// Sorting by time alone ignores the date. The order 07:00:00 (d), 07:59:59 (f), 08:00:00 (a),
// 09:30:00 (b), 10:00:00 (c), 12:00:00 (g), 23:59:59 (e) gives "dfabcge". A second click on the
// same title reverses it, and the marker follows.
void TestRZlist::titleClickSortsTheListedRows()
{
    TfrmRZlistGL w;
    w.tbQueryClick();
    const int timeColumn = w.grid()->columnIndex("F_OperTime");
    w.grid()->clickTitle(timeColumn);
    QCOMPARE(listed(w), QStringLiteral("dfabcge"));
    QCOMPARE(w.grid()->sortMarker(timeColumn), DataGrid::Ascending);
    w.grid()->clickTitle(timeColumn);
    QCOMPARE(listed(w), QStringLiteral("egcbafd"));
    QCOMPARE(w.grid()->sortMarker(timeColumn), DataGrid::Descending);
}

void TestRZlist::aLongLogPaintsFirstAndCountsAfterwards()
{
    // 993 more rows: 1000 in all, four pages of 256.
    {
        // The 993 inserts run in one transaction and are committed before the viewer opens, so its
        // query sees them all.
        Transaction t(m_env->db());
        // Each batch row gets a distinct time from i, with minutes i / 60 and seconds i % 60, so i
        // = 992 gives 08:16:32. All batch rows fall on 2024-04-01, after every row of kRows.
        for (int i = 0; i < 993; ++i)
            m_env->db().exec("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) values(?,?,?,?)",
                             {QStringLiteral("批量"), QStringLiteral("登录系统"), QStringLiteral("2024-04-01"),
                              QStringLiteral("08:%1:%2").arg(i / 60 % 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'))});
        t.commit();
    }
    TfrmRZlistGL w;
    w.tbQueryClick();
    // The first page is in hand; the count and the later pages come off the GUI thread.
    DataGrid *g = w.grid();
    // Until the totals arrive only the first 256 rows are counted, and the status bar shows the
    // counting text meanwhile.
    QCOMPARE(g->rowCount(), 256);
    QVERIFY(g->model()->totalsPending());
    QCOMPARE(status(w), QStringLiteral("记录数/正在计数…"));
    QVERIFY(g->model()->waitForTotals(20000));
    QCOMPARE(g->rowCount(), 1000);
    QCOMPARE(status(w), QStringLiteral("记录数/1000"));
    // A page far down is asked for and shows once it has arrived; the oldest rows come first,
    // so the last row is the newest of the batch.
    QVERIFY(!g->model()->rowReady(999));
    g->model()->requestRow(999);
    QTRY_VERIFY_WITH_TIMEOUT(g->model()->rowReady(999), 20000);
    // Row 999 is last in date-then-time order: it is the batch row with i = 992, hence 08:16:32.
    QCOMPARE(g->value(999, "F_OperTime").toString(), QStringLiteral("08:16:32"));
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestRZlist::navigationButtonsAndKeys()
{
    TfrmRZlistGL w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier); // 查询
    QCOMPARE(w.grid()->rowCount(), 7);
    QAction *first = action(w, "tbFirst"), *prior = action(w, "tbPrior"), *next = action(w, "tbNext"),
            *last = action(w, "tbLast");
    // Packs the enabled flags of tbFirst, tbPrior, tbNext and tbLast, then the current row, into
    // one string. "1100:6" reads as the last of the seven rows current, with only the first two
    // actions on.
    auto state = [&] {
        return QString("%1%2%3%4:%5")
            .arg(int(first->isEnabled()))
            .arg(int(prior->isEnabled()))
            .arg(int(next->isEnabled()))
            .arg(int(last->isEnabled()))
            .arg(w.grid()->currentRow());
    };
    w.tbFirstClick();
    QCOMPARE(state(), QStringLiteral("0011:0"));
    w.tbPriorClick(); // already at the first row
    QCOMPARE(state(), QStringLiteral("0011:0"));
    w.tbNextClick();
    QCOMPARE(state(), QStringLiteral("1111:1"));
    w.tbLastClick();
    QCOMPARE(state(), QStringLiteral("1100:6"));
    w.tbNextClick(); // already at the end
    QCOMPARE(state(), QStringLiteral("1100:6"));
    w.tbPriorClick();
    QCOMPARE(state(), QStringLiteral("1111:5"));
    // The keys, each only while its button is enabled.
    QTest::keyClick(&w, Qt::Key_Home);
    QCOMPARE(state(), QStringLiteral("0011:0"));
    QTest::keyClick(&w, Qt::Key_PageUp); // 前项 is disabled: nothing happens
    QCOMPARE(state(), QStringLiteral("0011:0"));
    QTest::keyClick(&w, Qt::Key_PageDown);
    QCOMPARE(state(), QStringLiteral("1111:1"));
    QTest::keyClick(&w, Qt::Key_End);
    QCOMPARE(state(), QStringLiteral("1100:6"));
    QTest::keyClick(&w, Qt::Key_PageUp);
    QCOMPARE(state(), QStringLiteral("1111:5"));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestRZlist::printOnlyWithRows()
{
    QStringList printed;
    // The handler replaces the preview. Each print adds the report title and the page footer,
    // joined by |, to printed, so the list also counts the print runs.
    GridPrinter::setPreviewHandler(
        [&printed](GridPrinter &p) { printed << p.title() + "|" + p.pageFooterText(); });
    TfrmRZlistGL w;
    w.findChild<QComboBox *>("cbbEmpName")->setEditText("nobody");
    w.tbQueryClick();
    QCOMPARE(status(w), QStringLiteral("记录数/0"));
    // With no rows listed, print does nothing and the handler is never called.
    w.tbPrintClick();
    QVERIFY(printed.isEmpty());
    w.findChild<QComboBox *>("cbbEmpName")->setEditText(QString());
    w.tbQueryClick();
    w.tbPrintClick();
    QCOMPARE(printed, QStringList{"工作日志列表|打印日期：" + QDate::currentDate().toString("yyyy年MM月dd日")});
}

void TestRZlist::clearDeletesOnlyTheListedRows()
{
    TfrmRZlistGL w;
    w.findChild<QComboBox *>("cbbEmpName")->setEditText("张三");
    w.tbQueryClick();
    QCOMPARE(listed(w), QStringLiteral("acd"));
    // A row written after the query is not one of the listed rows.
    m_env->db().exec("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) "
                     "values('张三','新增资产：编码 A9，名称 扫描仪','2024-03-02','09:00:00')");

    // Answering No leaves the table alone: the seven rows plus the one just written make 8.
    m_env->msg->answers << AnswerNo;
    w.tbDelClick();
    QCOMPARE(m_env->msg->texts(), QStringList{"真的要清除当前所有工作日志记录吗？"});
    QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgQuestion));
    QCOMPARE(m_env->count("select count(*) from LogRec"), 8);

    m_env->msg->answers << AnswerYes;
    // Answering Yes removes only a, c and d. The 扫描仪 row also fits the 张三 filter, yet it survives.
    w.tbDelClick();
    QCOMPARE(m_env->count("select count(*) from LogRec where F_OperType = '登录系统' and F_EmpName = '张三'"), 0);
    QCOMPARE(m_env->count("select count(*) from LogRec where F_OperType like '删除资产%'"), 0);
    QCOMPARE(m_env->count("select count(*) from LogRec where F_EmpName = '张三丰'"), 0);
    QCOMPARE(m_env->count("select count(*) from LogRec where F_OperType like '%扫描仪'"), 1);
    // The 4 here are b, e, f and g. Row f counts because its empty name is unequal to both names.
    QCOMPARE(m_env->count("select count(*) from LogRec where F_EmpName <> '张三' and F_EmpName <> '张三丰'"), 4 + 1);
    // The entry reports the 3 rows removed, not the 4 rows that fit the filter at that moment.
    QCOMPARE(m_env->logRows().last(), QStringLiteral("admin|清除工作日志：3 条"));
    QCOMPARE(listed(w), QStringLiteral("?")); // the row written after the query is what is left of it
    QCOMPARE(status(w), QStringLiteral("记录数/1"));
}

// A new width for F_OperType is written to cfg_Grid only after a Yes to the prompt. After a No,
// the stored width is unchanged.
void TestRZlist::savingTheLayoutAsksFirst()
{
    TfrmRZlistGL w;
    w.tbQueryClick();
    const int pos = w.grid()->columnIndex("F_OperType");
    w.grid()->setColumnWidth(pos, 333);
    auto storedWidth = [this] {
        return m_env->count("select F_Width from cfg_Grid where F_name = 'rzlistgl' and F_FieldName = 'F_OperType'");
    };
    const int before = storedWidth();
    m_env->msg->answers << AnswerNo;
    w.grid()->saveLayoutAction()->trigger();
    QCOMPARE(m_env->msg->texts(), QStringList{"真的要保存当前网格设置吗？"});
    QCOMPARE(storedWidth(), before);
    m_env->msg->answers << AnswerYes;
    w.grid()->saveLayoutAction()->trigger();
    QCOMPARE(storedWidth(), 333);
}

// Execute shows the viewer modally, so the check runs from a zero-delay timer inside that modal
// loop. The timer finds the viewer as the active modal widget, checks that it is maximised and
// triggers tbExit. Once Execute returns, exactly one new log entry must appear.
void TestRZlist::closingTheViewerWritesItsEntry()
{
    const int before = m_env->logRows().size();
    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<TfrmRZlistGL *>(QApplication::activeModalWidget());
        QVERIFY(w);
        QVERIFY(w->isMaximized());
        w->findChild<QAction *>("tbExit")->trigger();
    });
    TfrmRZlistGL::Execute(nullptr);
    QCOMPARE(m_env->logRows().mid(before), QStringList{"admin|操作员日志管理！"});
}

QTEST_MAIN(TestRZlist)
#include "tst_rzlist.moc"
