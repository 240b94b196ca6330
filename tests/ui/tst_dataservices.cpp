// The data module's statement services, operation log, rights, category tree
// and codes, and the daily automatic backup, on the engine under test.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "db/Backup.h"
#include "db/Schema.h"
#include "ui/common/CategoryNode.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/DataGrid.h"
#include "ui/common/TdmData.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

// Expected first lines of the error and warning messages. messages() cuts each shown text at its
// first newline, so the engine's reason appended below a failure message does not affect the
// comparisons. kOpenFailed is for OpenQuery, kFailed for the other services, and kLevelFull is the
// warning shown when a level has no free code left.
const QString kFailed = QStringLiteral("操作失败，请检查数据连接... ");
const QString kOpenFailed = QStringLiteral("打开操作失败，请检查数据连接... ");
const QString kLevelFull = QStringLiteral("当前分类级别已满（最多999个），不能再增加分类！");

// "name(child,child(...))" of a tree item and its children.
QString shape(const QTreeWidgetItem *item)
{
    // Builds the string recursively, and a leaf gives only its own text. For example, a root with
    // child A, which holds A1 and A2, gives "root(A(A1,A2))". Children keep their tree order, so a
    // comparison also checks the order LoadCategoryTree produced.
    QString s = item->text(0);
    if (item->childCount() == 0)
        return s;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << shape(item->child(i));
    return s + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Searches depth first, checking the item before its children, by the code stored in the item's
// node data. It returns the first match, or nullptr when no item in the subtree has the code.
QTreeWidgetItem *findByCode(QTreeWidgetItem *item, const QString &code)
{
    if (nodeData(item).code == code)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = findByCode(item->child(i), code))
            return found;
    return nullptr;
}

// Gives the date part of the automatic backup file name: eight digits, year then month then day.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

// Each test normally gets a new temporary program folder, test database and TdmData. The
// read-mostly data-driven tests named in sharesFixture keep one fixture across their rows.
class TestDataServices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void failuresShowTheirMessageAndGiveNeutralResults_data();
    void failuresShowTheirMessageAndGiveNeutralResults();
    void hasRight_data();
    void hasRight();
    void writeLogRecordsOperatorTextDateAndTime();
    void writeLogNeverFailsLoudly();
    void loadCategoryTreeBuildsLevelsAndClimbs();
    void loadCategoryTreeWithoutRowsOrConnectionKeepsOnlyTheRoot();
    void getCategoryPath_data();
    void getCategoryPath();
    void nextCategoryCode_data();
    void nextCategoryCode();
    void autoBackupCopiesOncePerDay();
    void autoBackupFolderQuestionAnsweredNoCreatesNothing();
    void autoBackupWithoutFolderUsesTheProgramBackupFolder();
    void autoBackupReportsFolderAndCopyFailures();
    void backupFileRecognition();

private:
    static bool sharesFixture(const QString &function);
    void dropFixture();
    Database &db() { return *m_data->database(); }
    QList<QPair<QString, int>> messages() const;
    void insertTree(const QList<QStringList> &rows, const QString &kind = QStringLiteral("type"));
    void setBackupFolder(const QString &folder);
    int insertAssets(int count);

    // This is the temporary program folder. AppPaths is pointed at it, so the default backup
    // folder resolves inside it and is removed with it.
    QTemporaryDir *m_home = nullptr;
    // Holds the test database until init passes it to m_data with take(). dropFixture deletes it
    // after m_data.
    TestDatabase *m_tdb = nullptr;
    TdmData *m_data = nullptr;
    // Records every message shown, with its kind. Tests can queue answers to its questions in
    // advance.
    std::shared_ptr<ScriptedMessageService> m_msg;
    // Holds the test function the current fixture was built for. init compares it with the running
    // function to decide whether a shared fixture can be reused.
    QString m_fixtureFunction;
    // The shared tests insert their rows only when this is true. Later rows reuse the data
    // inserted by the first row.
    bool m_fresh = true; // the fixture was made for this test (row)
};

// The rows of a data-driven test that only reads share one database (a new
// database costs a migration); every other test gets its own.
bool TestDataServices::sharesFixture(const QString &function)
{
    // Only these names are checked, and the same check is used in both init and cleanup. A fixture
    // for any other function is dropped after every test.
    return function == QLatin1String("hasRight") || function == QLatin1String("getCategoryPath") ||
           function == QLatin1String("nextCategoryCode");
}

// The message service and login state are reset on every call, including rows that reuse a shared
// fixture, so messages and the operator never carry over between rows.
void TestDataServices::init()
{
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    LoginState::instance().reset();
    TOREVAL_REQUIRE_ENGINE();
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    // Reuse happens only when a fixture exists, the function shares fixtures, and the fixture was
    // made for this same function. For example, the second row of hasRight reuses the first row's
    // fixture. The first row of getCategoryPath gets a new fixture even though the previous test
    // also shared one, because m_fixtureFunction still names hasRight.
    m_fresh = !(m_data && sharesFixture(function) && function == m_fixtureFunction);
    if (!m_fresh)
        return;
    dropFixture();
    m_fixtureFunction = function;
    m_home = new QTemporaryDir;
    // The override makes AppPaths::defaultBackupFolder resolve under the temporary folder, not the
    // real program folder.
    AppPaths::setProgramFolderOverride(m_home->path());
    m_tdb = new TestDatabase;
    QVERIFY2(m_tdb->ok(), qPrintable(m_tdb->error()));
    m_data = new TdmData;
    // take() moves the database into TdmData. From here on, db() reaches it through m_data.
    m_data->setDatabase(m_tdb->take());
}

// A shared fixture survives cleanup. It is dropped later, by init when a different function starts
// or by cleanupTestCase.
void TestDataServices::cleanup()
{
    MessageService::install(nullptr);
    LoginState::instance().reset();
    if (!sharesFixture(QString::fromLatin1(QTest::currentTestFunction())))
        dropFixture();
}

void TestDataServices::cleanupTestCase()
{
    dropFixture();
}

// This can be called repeatedly because every pointer is reset to nullptr. TdmData, which holds
// the database, goes before the TestDatabase. The AppPaths override is cleared before its folder
// is deleted.
void TestDataServices::dropFixture()
{
    delete m_data;
    m_data = nullptr;
    delete m_tdb;
    m_tdb = nullptr;
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
    m_fixtureFunction.clear();
}

// The messages shown, each by its first line: a failure's message is
// followed by the engine's reason on the next lines.
QList<QPair<QString, int>> TestDataServices::messages() const
{
    // Each entry pairs a message's first line with its kind, so a whole list can be compared in a
    // single QCOMPARE.
    QList<QPair<QString, int>> list;
    for (const auto &m : m_msg->messages)
        list << qMakePair(m.text.section(QLatin1Char('\n'), 0, 0), m.kind);
    return list;
}

// Each row holds a code, a name and an optional likecode. r.value(2) gives an empty string when
// the row has only two entries. The tree kind goes into F_flag, which lets several kinds of tree
// share the table.
void TestDataServices::insertTree(const QList<QStringList> &rows, const QString &kind)
{
    for (const QStringList &r : rows)
        db().exec(QStringLiteral("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values(?,?,?,?)"),
                  {r.at(0), r.at(1), r.value(2), kind});
}

void TestDataServices::setBackupFolder(const QString &folder)
{
    db().exec(QStringLiteral("update SysInfo set F_BakPath = ?"), {folder});
}

// Returns the row count after inserting. On an empty table, 3 inserts C0 to C2 and returns 3. A
// following call with 1 inserts C3 and returns 4.
int TestDataServices::insertAssets(int count)
{
    // Codes are unique: the numbering continues after the rows there are.
    const int first = db().scalar(QStringLiteral("select count(*) from t_Assets")).toInt();
    for (int i = first; i < first + count; ++i)
        db().exec(QStringLiteral("insert into t_Assets(F_mainID,F_code,F_name,F_delFlag) values(0,?,?,0)"),
                  {QStringLiteral("C%1").arg(i), QStringLiteral("资产%1").arg(i)});
    return db().scalar(QStringLiteral("select count(*) from t_Assets")).toInt();
}

void TestDataServices::failuresShowTheirMessageAndGiveNeutralResults_data()
{
    // Each row names the service to call, whether the connection is closed first, and the first
    // line of the expected error message.
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("closeConnection");
    QTest::addColumn<QString>("message");

    QTest::newRow("open query, unknown table") << "OpenQuery" << false << kOpenFailed;
    QTest::newRow("open query, connection closed") << "OpenQuery" << true << kOpenFailed;
    QTest::newRow("next code, connection closed") << "NextCategoryCode" << true << kFailed;
}

void TestDataServices::failuresShowTheirMessageAndGiveNeutralResults()
{
    QFETCH(QString, service);
    QFETCH(bool, closeConnection);
    QFETCH(QString, message);

    // The row is inserted while the connection is still open, so that in the open-connection case
    // the select has data to return.
    db().exec(QStringLiteral("insert into t_code(F_type,F_name) values('unit','台')"));
    const int id = db().scalar(QStringLiteral("select max(F_ID) from t_code")).toInt();
    if (closeConnection)
        db().close();

    if (service == QLatin1String("OpenQuery")) {
        DataGrid grid;
        // OpenQuery returns true only while the connection is open. On failure it shows the
        // open-failed message.
        QVERIFY(m_data->OpenQuery(RowSource(QStringLiteral("select F_ID from t_code")), &grid) == !closeConnection);
        if (!closeConnection) {
            // The successful open's messages are discarded, so only the failing query against an
            // unknown table is counted below.
            m_msg->clear();
            QVERIFY(grid.isOpen());
            // Opening a failing query into the grid that is already open must leave it closed. The
            // check after the block covers both rows.
            QCOMPARE(m_data->OpenQuery(RowSource(QStringLiteral("select * from t_nothing where F_ID = ?"), {1}), &grid),
                     false);
        }
        QVERIFY(!grid.isOpen());
    } else if (service == QLatin1String("NextCategoryCode")) {
        // NextCategoryCode reports a failure as an empty string together with the general failure
        // message.
        QCOMPARE(m_data->NextCategoryCode(QStringLiteral("001"), QStringLiteral("type"), 1), QString());
    } else {
        QFAIL("unknown service");
    }
    // Every row must show exactly one message, of the error kind.
    QCOMPARE(messages(), (QList<QPair<QString, int>>{{message, MsgError}}));
    // The engine's reason follows the message.
    QVERIFY2(m_msg->messages[0].text.section(QLatin1Char('\n'), 1).trimmed().size() > 0,
             qPrintable(m_msg->messages[0].text));
}

void TestDataServices::hasRight_data()
{
    // Each row sets the logged-in operator name and asks for one right code.
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("held");

    QTest::newRow("granted") << "zhang" << "203" << true;
    QTest::newRow("name in other case") << "ZHANG" << "203" << true;
    QTest::newRow("not granted") << "zhang" << "204" << false;
    QTest::newRow("other operator's right") << "li" << "203" << false;
    QTest::newRow("other operator granted") << "li" << "204" << true;
    QTest::newRow("right of a missing catalogue row") << "zhang" << "999" << false;
    QTest::newRow("unknown operator") << "wang" << "203" << false;
    QTest::newRow("nobody logged in") << "" << "203" << false;
    QTest::newRow("wildcard code is a value") << "zhang" << "2%" << false;
    QTest::newRow("quote in the name") << "o'neil" << "203" << true;
    QTest::newRow("admin holds every right") << "admin" << "505" << true;
    QTest::newRow("Admin in any case") << "ADMIN" << "101" << true;
}

void TestDataServices::hasRight()
{
    QFETCH(QString, oper);
    QFETCH(QString, code);
    QFETCH(bool, held);

    // OperLimit grants rights by their names, so the names of rights 203 and 204 are read from the
    // Limits catalogue first. Both must exist for the rows to mean anything.
    const QString r203 = db().scalar(QStringLiteral("select F_name from Limits where F_code = '203'")).toString();
    const QString r204 = db().scalar(QStringLiteral("select F_name from Limits where F_code = '204'")).toString();
    QVERIFY(!r203.isEmpty() && !r204.isEmpty());
    const QString ins = QStringLiteral("insert into OperLimit(F_OperName,F_lmtName) values(?,?)");
    // The grants are inserted only once per shared fixture, on the first row.
    if (m_fresh) {
        db().exec(ins, {QStringLiteral("zhang"), r203});
        // This grants a name that has no entry in Limits. The row for code 999 expects that this
        // grant gives no right.
        db().exec(ins, {QStringLiteral("zhang"), QStringLiteral("已删除的权限")});
        db().exec(ins, {QStringLiteral("li"), r204});
        db().exec(ins, {QStringLiteral("o'neil"), r203});
    }

    // HasRight reads the operator from LoginState. According to the rows, admin in any letter case
    // holds every code, and other names are matched without regard to case.
    LoginState::instance().CurrentOperator = oper;
    QCOMPARE(m_data->HasRight(code), held);
    // Neither a granted right nor a refused one shows a message.
    QVERIFY(m_msg->messages.isEmpty());
}

void TestDataServices::writeLogRecordsOperatorTextDateAndTime()
{
    LoginState::instance().CurrentOperator = QStringLiteral("张三");
    const QDateTime before = QDateTime::currentDateTime();
    m_data->WriteLog(QStringLiteral("删除资产 'A-1' 100%"));
    LoginState::instance().CurrentOperator.clear();
    m_data->WriteLog(QStringLiteral("登录失败！"));
    const QDateTime after = QDateTime::currentDateTime();

    QSqlQuery q = db().exec(QStringLiteral("select F_EmpName, F_OperType, %1, F_OperTime from LogRec order by F_ID")
                                .arg(db().dialect().dateText(QStringLiteral("F_OperDate"))));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张三"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("删除资产 'A-1' 100%"));
    const QString date = q.value(2).toString();
    const QString time = q.value(3).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(time).hasMatch(), qPrintable(time));
    const QDateTime stamp = QDateTime::fromString(date + QLatin1Char(' ') + time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(stamp.isValid(), qPrintable(date + " " + time));
    // One second of slack on each side allows for the stored time having only whole seconds.
    QVERIFY(stamp >= before.addSecs(-1) && stamp <= after.addSecs(1));
    QVERIFY(q.next());
    // The second entry was written with no operator set, and it must still be recorded with an
    // empty name.
    QCOMPARE(q.value(0).toString(), QString()); // before the first login
    QCOMPARE(q.value(1).toString(), QStringLiteral("登录失败！"));
    QVERIFY(!q.next());
    QVERIFY(m_msg->messages.isEmpty());
}

void TestDataServices::writeLogNeverFailsLoudly()
{
    // An operator name longer than the column makes the insert fail.
    LoginState::instance().CurrentOperator = QString(60, QChar('x'));
    m_data->WriteLog(QStringLiteral("新增资产"));
    // The failed insert leaves no row behind and shows no message.
    QCOMPARE(db().scalar(QStringLiteral("select count(*) from LogRec")).toInt(), 0);
    // With the connection closed, WriteLog must stay silent as well.
    db().close();
    m_data->WriteLog(QStringLiteral("新增资产"));
    QVERIFY(m_msg->messages.isEmpty());
}

void TestDataServices::loadCategoryTreeBuildsLevelsAndClimbs()
{
    // Inserted out of order: the tree follows the code order.
    insertTree({{"002001001001", "B111", "\\\\B\\B1\\B11\\B111"},
                {"001", "A", "\\\\A"},
                {"003", "C", "\\\\C"},
                {"001001002", "A12", "\\\\A\\A1\\A12"},
                {"001001", "A1", "\\\\A\\A1"},
                {"001002", "A2", "\\\\A\\A2"},
                {"001001001", "A11", "\\\\A\\A1\\A11"},
                {"002", "B", "\\\\B"},
                {"002001", "B1", "\\\\B\\B1"},
                {"002001001", "B11", "\\\\B\\B1\\B11"},
                // 004001 is missing: its orphan child hangs below 004, and
                // 004002 climbs back to 004 without running past the root.
                {"004", "D", "\\\\D"},
                {"004001001", "D11", "\\\\D\\D1\\D11"},
                {"004002", "D2", "\\\\D\\D2"}});
    // The same codes under the kind "other" must not mix into the "type" tree.
    insertTree({{"001", "X", "\\\\X"}, {"001001", "X1", "\\\\X\\X1"}}, QStringLiteral("other"));

    QTreeWidget tree;
    // This leftover item must disappear, because LoadCategoryTree replaces the whole tree with a
    // single root.
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("old")}));
    m_data->LoadCategoryTree(&tree, QStringLiteral("资产类型"), QStringLiteral("type"));
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    // B111 (length 12) is followed by C (length 3): a climb of three levels.
    QCOMPARE(shape(root), QStringLiteral("资产类型(A(A1(A11,A12),A2),B(B1(B11(B111))),C,D(D11,D2))"));

    // The root is synthetic: level 0, code "000", the caption as its name, and a likecode of two
    // backslashes.
    const tNodeData r = nodeData(root);
    QCOMPARE(r.level, 0);
    QCOMPARE(r.code, QStringLiteral("000"));
    QCOMPARE(r.name, QStringLiteral("资产类型"));
    QCOMPARE(r.likecode, QStringLiteral("\\\\"));

    QTreeWidgetItem *b111 = findByCode(root, QStringLiteral("002001001001"));
    QVERIFY(b111);
    const tNodeData d = nodeData(b111);
    // A node's level equals the length of its code: 12 for 002001001001, and 6 for 001001 below.
    QCOMPARE(d.level, 12);
    QCOMPARE(d.name, QStringLiteral("B111"));
    QCOMPARE(d.likecode, QStringLiteral("\\\\B\\B1\\B11\\B111"));
    QCOMPARE(b111->data(0, Qt::UserRole).value<tNodeData>().code, QStringLiteral("002001001001"));
    QCOMPARE(nodeData(findByCode(root, QStringLiteral("001001"))).level, 6);

    // First-level categories are expanded, deeper ones are not.
    for (int i = 0; i < root->childCount(); ++i)
        QVERIFY2(root->child(i)->isExpanded(), qPrintable(root->child(i)->text(0)));
    QVERIFY(!findByCode(root, QStringLiteral("001001"))->isExpanded());
    QVERIFY(!findByCode(root, QStringLiteral("002001"))->isExpanded());

    // Loading another kind into the same tree replaces the first tree completely.
    m_data->LoadCategoryTree(&tree, QStringLiteral("其他"), QStringLiteral("other"));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(shape(tree.topLevelItem(0)), QStringLiteral("其他(X(X1))"));
}

void TestDataServices::loadCategoryTreeWithoutRowsOrConnectionKeepsOnlyTheRoot()
{
    QTreeWidget tree;
    m_data->LoadCategoryTree(&tree, QStringLiteral("资产类型"), QStringLiteral("type"));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
    QVERIFY(m_msg->messages.isEmpty());

    // With a row present but the connection closed, the tree is still reset to the bare root with
    // code 000. The general failure message is shown once.
    insertTree({{"001", "A", "\\\\A"}});
    db().close();
    m_data->LoadCategoryTree(&tree, QStringLiteral("资产类型"), QStringLiteral("type"));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
    QCOMPARE(nodeData(tree.topLevelItem(0)).code, QStringLiteral("000"));
    QCOMPARE(messages(), (QList<QPair<QString, int>>{{kFailed, MsgError}}));
}

void TestDataServices::getCategoryPath_data()
{
    // With mode 1 the path is the node's own path. Any other mode gives the parent's path, and the
    // root's parent path is empty.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");

    QTest::newRow("first level, itself") << "001" << 1 << "\\\\机械";
    QTest::newRow("second level, itself") << "001001" << 1 << "\\\\机械\\车床";
    QTest::newRow("third level, itself") << "001001001" << 1 << "\\\\机械\\车床\\数控";
    QTest::newRow("second level, parent") << "001001" << 2 << "\\\\机械";
    QTest::newRow("third level, parent (any mode but 1)") << "001001001" << 0 << "\\\\机械\\车床";
    QTest::newRow("other branch") << "002001" << 1 << "\\\\电子 设备\\O'K";
    QTest::newRow("root, itself") << "000" << 1 << "\\\\";
    QTest::newRow("root, parent") << "000" << 2 << "";
}

void TestDataServices::getCategoryPath()
{
    QFETCH(QString, code);
    QFETCH(int, mode);
    QFETCH(QString, path);
    if (m_fresh)
        insertTree({{"001", "机械"}, {"001001", "车床"}, {"001001001", "数控"}, {"002", "电子 设备"}, {"002001", "O'K"}});
    QTreeWidget tree;
    m_data->LoadCategoryTree(&tree, QStringLiteral("资产类型"), QStringLiteral("type"));
    QTreeWidgetItem *node = findByCode(tree.topLevelItem(0), code);
    QVERIFY(node);
    QCOMPARE(m_data->GetCategoryPath(node, mode), path);
    // A null node gives an empty path and shows no message.
    QCOMPARE(m_data->GetCategoryPath(nullptr, 1), QString());
}

void TestDataServices::nextCategoryCode_data()
{
    // Mode 1 asks for a new sibling of the code and mode 2 for a new child. The full flag expects
    // the level-full warning and an empty result.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("full");

    // Codes take three digits per level, and the next code follows the highest code on that level.
    // For the children of 001, which run 001001 to 001007, this gives 001008. The child of 002,
    // whose only child is 002099, gets 002100. On the first level, 001, 002, 003 and 005 give 006,
    // so the gap at 004 is not filled.
    QTest::newRow("sibling, siblings up to 007") << "001002" << "type" << 1 << "001008" << false;
    QTest::newRow("child, children up to 007") << "001" << "type" << 2 << "001008" << false;
    QTest::newRow("child, first child") << "005" << "type" << 2 << "005001" << false;
    QTest::newRow("child, 099 carries to 100") << "002" << "type" << 2 << "002100" << false;
    QTest::newRow("child of a third level") << "002099" << "type" << 2 << "002099001" << false;
    QTest::newRow("sibling on the first level") << "001" << "type" << 1 << "006" << false;
    QTest::newRow("child of the root (empty code)") << "" << "type" << 2 << "006" << false;
    QTest::newRow("child of the root (code 000)") << "000" << "type" << 2 << "006" << false;
    // Level 003 already holds 003999, so both its sibling and child requests give an empty result
    // with the warning.
    QTest::newRow("sibling of a full level") << "003001" << "type" << 1 << "" << true;
    QTest::newRow("child of a full level") << "003" << "type" << 2 << "" << true;
    // No rows carry the kinds "empty" or "typ%", and a code of "00_" has no children. Each of
    // these rows expects 001, which shows the wildcard characters are not matched as patterns.
    QTest::newRow("empty kind") << "" << "empty" << 2 << "001" << false;
    QTest::newRow("wildcard in the code is literal") << "00_" << "type" << 2 << "001" << false;
    QTest::newRow("wildcard in the kind is literal") << "" << "typ%" << 2 << "001" << false;
}

void TestDataServices::nextCategoryCode()
{
    QFETCH(QString, code);
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QFETCH(bool, full);

    // The rows are inserted once, on the first row of the shared fixture.
    if (m_fresh) {
        QList<QStringList> rows{{"001", "A"},     {"002", "B"},     {"003", "C"},       {"005", "E"},
                                {"002099", "B99"}, {"003001", "C1"}, {"003999", "C999"}};
        // This adds the children 001001 to 001007 of category 001.
        for (int i = 1; i <= 7; ++i)
            rows << QStringList{QStringLiteral("00100%1").arg(i), QStringLiteral("A%1").arg(i)};
        insertTree(rows);
        // Another tree kind never counts.
        insertTree({{"009", "X"}, {"001999", "X1"}, {"005008", "X2"}}, QStringLiteral("other"));
    }

    QCOMPARE(m_data->NextCategoryCode(code, kind, mode), expected);
    if (full)
        QCOMPARE(messages(), (QList<QPair<QString, int>>{{kLevelFull, MsgWarning}}));
    else
        QVERIFY(m_msg->messages.isEmpty());
}

void TestDataServices::autoBackupCopiesOncePerDay()
{
    const QString folder = m_home->filePath(QStringLiteral("备份/sub"));
    // The trailing spaces must be trimmed away, since the question and the created folder both use
    // the bare path.
    setBackupFolder(folder + QStringLiteral("  ")); // used trimmed
    // The assets are inserted before the backup, so the copy can later be checked for exactly
    // these three rows.
    QCOMPARE(insertAssets(3), 3);
    const bool pg = engineIsPostgres();
    // The skip comes after the setup, and it depends only on pg_dump being found when the engine
    // is PostgreSQL.
    if (pg && Backup::pgDumpProgram().isEmpty())
        QSKIP("pg_dump is not installed");

    // The folder is missing, so a question is shown. With no answer queued, the folder is created,
    // including its parent, and the backup is written.
    m_data->AutoBackup();
    QCOMPARE(messages(),
             (QList<QPair<QString, int>>{{QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"),
                                          MsgQuestion}}));
    const QString name = QStringLiteral("dp") + today() + QStringLiteral(".back");
    const QString file = folder + QLatin1Char('/') + name;
    QVERIFY(QFileInfo(file).isFile());
    // The folder must hold just the one backup file, named dp, then the date, then .back.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
    QByteArray first;
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        first = f.readAll();
    }

    // The second run of the day copies nothing, asks nothing.
    m_msg->clear();
    // A fourth asset is added after the first backup. An unchanged file, and a SQLite copy still
    // holding 3 rows, show that no second copy was made.
    QCOMPARE(insertAssets(1), 4);
    m_data->AutoBackup();
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), first);
    }

    // A PostgreSQL backup is a pg_dump file, not a database, so its contents are not opened here.
    if (pg) {
        QVERIFY(Backup::isPostgresDump(file));
        QVERIFY(first.size() > 1000);
        return;
    }
    // The backup must itself open as a SQLite database with the program's tables and data,
    // including the admin operator.
    QVERIFY(Backup::isDatabaseOfOurs(file));
    QString error;
    auto copy = Database::open(ConnectionSpec::sqlite(file), &error);
    QVERIFY2(copy, qPrintable(error));
    QCOMPARE(copy->scalar(QStringLiteral("select count(*) from t_Assets")).toInt(), 3);
    QCOMPARE(copy->scalar(QStringLiteral("select F_name from t_Assets where F_code = 'C2'")).toString(),
             QStringLiteral("资产2"));
    QCOMPARE(copy->scalar(QStringLiteral("select count(*) from OperList where F_Name = 'admin'")).toInt(), 1);
}

void TestDataServices::autoBackupFolderQuestionAnsweredNoCreatesNothing()
{
    const QString folder = m_home->filePath(QStringLiteral("nobackup"));
    setBackupFolder(folder);
    // The queued answer No to the folder question must stop the backup before anything is created.
    m_msg->answers << AnswerNo;
    m_data->AutoBackup();
    QCOMPARE(messages(),
             (QList<QPair<QString, int>>{{QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"),
                                          MsgQuestion}}));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDataServices::autoBackupWithoutFolderUsesTheProgramBackupFolder()
{
    if (engineIsPostgres() && Backup::pgDumpProgram().isEmpty())
        QSKIP("pg_dump is not installed");
    // A blank setting, after trimming, falls back to AppPaths::defaultBackupFolder. The test
    // creates that folder first, so no question is asked. The path is joined to the file name with
    // no separator, so the folder path is expected to end with one.
    setBackupFolder(QStringLiteral("   "));
    QDir().mkpath(AppPaths::defaultBackupFolder());
    m_data->AutoBackup();
    QVERIFY(m_msg->messages.isEmpty());
    QVERIFY(QFileInfo(AppPaths::defaultBackupFolder() + QStringLiteral("dp") + today() + QStringLiteral(".back"))
                .isFile());
}

void TestDataServices::autoBackupReportsFolderAndCopyFailures()
{
    // A folder below a plain file cannot be created.
    QFile plain(m_home->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString bad = m_home->filePath(QStringLiteral("plain/sub"));
    setBackupFolder(bad);
    // The creation question is shown first. After the answer, creating the folder fails, and the
    // creation error follows.
    m_data->AutoBackup();
    QCOMPARE(messages(),
             (QList<QPair<QString, int>>{
                 {QStringLiteral("当前目录") + bad + QStringLiteral(" 不存在，是否创建！"), MsgQuestion},
                 {QStringLiteral("目录") + bad + QStringLiteral(" 创建失败,请检测路径是否合法!"), MsgError}}));

    // The rest of the test moves the database file, which applies only to the embedded SQLite
    // engine.
    if (engineIsPostgres())
        return;
    // The database file has gone from under the connection: nothing can be
    // copied, the failure is reported and no file is left behind.
    const QString folder = m_home->filePath(QStringLiteral("bk"));
    QVERIFY(QDir().mkpath(folder));
    setBackupFolder(folder);
    const QString dbFile = db().spec().file;
    // The connection stays open while its file is renamed, so the copy fails.
    QVERIFY(QFile::rename(dbFile, dbFile + QStringLiteral(".moved")));
    m_msg->clear();
    m_data->AutoBackup();
    QCOMPARE(messages(), (QList<QPair<QString, int>>{{QStringLiteral("数据备份失败！"), MsgError}}));
    // A failed copy must leave no partial backup file in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    // The file is put back so the fixture's teardown finds the database where it was.
    QVERIFY(QFile::rename(dbFile + QStringLiteral(".moved"), dbFile));
}

void TestDataServices::backupFileRecognition()
{
    if (engineIsPostgres())
        QSKIP("files of the embedded database");
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.back"));
    QString error;
    // backupTo returns false and fills the error on failure. The error text is shown if the check
    // fails.
    QVERIFY2(Backup::backupTo(db(), ours, &error), qPrintable(error));
    QVERIFY(Backup::isDatabaseOfOurs(ours));
    // Writing the same file again replaces it.
    db().exec(QStringLiteral("insert into t_code(F_type,F_name) values('unit','台')"));
    // A second backup to the same path overwrites the first, so only one file remains. That file
    // holds the t_code row inserted between the two backups.
    QVERIFY2(Backup::backupTo(db(), ours, &error), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ours.back")});
    {
        auto copy = Database::open(ConnectionSpec::sqlite(ours), &error);
        QVERIFY(copy);
        QCOMPARE(copy->scalar(QStringLiteral("select count(*) from t_code")).toInt(), 1);
    }

    // An SQLite database of someone else, a text file, a missing file.
    const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
    {
        // Even a SQLite database with a table of the same name is not recognised as one of the
        // program's backups.
        auto other = Database::createSqlite(foreign, &error);
        QVERIFY(other);
        other->exec(QStringLiteral("create table t_Assets(F_ID integer)"));
    }
    QVERIFY(!Backup::isDatabaseOfOurs(foreign));
    const QString text = dir.filePath(QStringLiteral("text.back"));
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This file starts with the SQLite header bytes followed by filler, so the header alone is
        // not enough to pass as a backup.
        f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(200, 'x'));
    }
    QVERIFY(!Backup::isDatabaseOfOurs(text));
    QVERIFY(!Backup::isDatabaseOfOurs(dir.filePath(QStringLiteral("missing.back"))));
}

// Creates the application object that the widget tests need and runs every private slot in
// declaration order.
QTEST_MAIN(TestDataServices)
#include "tst_dataservices.moc"
