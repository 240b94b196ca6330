// Data clearing: the statements of the ticked boxes run in one transaction;
// nothing ticked commits nothing; a failing statement rolls every table back.
#include "TestSupport.h"

#include "db/DataClearStore.h"

#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// init gives every test function, and every data row, a fresh TestDatabase holding at least one
// row in each table of kTables; cleanup deletes it.
class TestDataClear : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clearsTheTickedTablesOnly_data();
    void clearsTheTickedTablesOnly();
    void failingStatementRollsEverythingBack();
    void logTextNamesTheChoices();

private:
    Database &db() { return m_t->db(); }
    // The table name is joined into the SQL text, so it must come from kTables or another fixed
    // name.
    int count(const QString &table) { return db().scalar("select count(*) from " + table).toInt(); }
    // Owned here: created in init, deleted and reset to null in cleanup.
    TestDatabase *m_t = nullptr;
};

namespace {
// Every table a box empties, and the change records that no box empties.
const QStringList kTables = {"t_Assets", "t_AssetXL", "t_AssetJY", "t_ZYrec", "T_SetREC", "T_ImageREC",
                             "T_FileREC", "t_code", "t_treecode", "t_BGrec"};
} // namespace

void TestDataClear::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '电脑', 0)");
    db().exec("insert into t_AssetXL(F_mainID) values(1)");
    db().exec("insert into t_AssetJY(F_mainID) values(1)");
    db().exec("insert into t_ZYrec(F_mainID) values(1)");
    db().exec("insert into T_SetREC(F_mainID) values(1)");
    db().exec("insert into T_ImageREC(F_mainID) values(1)");
    db().exec("insert into T_FileREC(F_mainID) values(1)");
    db().exec("insert into t_code(F_name) values('财务部')");
    db().exec("insert into t_treecode(F_code, F_name) values('001', '电子设备')");
    db().exec("insert into t_BGrec(F_mainID) values(1)");
    // Each table must start non-empty, or a count of zero after clearing would prove nothing.
    for (const QString &t : kTables)
        QVERIFY2(count(t) >= 1, qPrintable(t));
}

void TestDataClear::cleanup()
{
    delete m_t;
    m_t = nullptr;
}

void TestDataClear::clearsTheTickedTablesOnly_data()
{
    using C = DataClearStore;
    QTest::addColumn<QList<DataClearStore::Choice>>("ticked");
    QTest::addColumn<QStringList>("emptied");
    QTest::newRow("nothing ticked") << QList<C::Choice>{} << QStringList{};
    // Both repair boxes empty the same single table.
    QTest::newRow("both repair boxes") << QList<C::Choice>{C::Maintenance, C::Repairs} << QStringList{"t_AssetXL"};
    QTest::newRow("pictures and categories")
        << QList<C::Choice>{C::Categories, C::Pictures} << QStringList{"T_ImageREC", "t_treecode"};
    QList<C::Choice> all;
    for (int i = 0; i < C::ChoiceCount; ++i)
        all << C::Choice(i);
    // Every choice from 0 to ChoiceCount - 1 is ticked; the expected list is the first nine
    // entries of kTables, so t_BGrec keeps its row.
    QTest::newRow("all ten") << all << kTables.mid(0, 9);
}

void TestDataClear::clearsTheTickedTablesOnly()
{
    QFETCH(QList<DataClearStore::Choice>, ticked);
    QFETCH(QStringList, emptied);
    QMap<QString, int> before;
    for (const QString &t : kTables)
        before[t] = count(t);
    DataClearStore::clear(db(), ticked);
    // The clear must close its transaction whether it commits or not.
    QVERIFY(!db().inTransaction());
    for (const QString &t : kTables)
        QCOMPARE(count(t), emptied.contains(t) ? 0 : before[t]);
}

void TestDataClear::failingStatementRollsEverythingBack()
{
    // Removing t_ZYrec makes one statement of the ticked set below fail.
    db().exec("drop table t_ZYrec");
    using C = DataClearStore;
    QVERIFY_THROWS_EXCEPTION(DbError, DataClearStore::clear(db(), {C::Assets, C::Repairs, C::Transfers, C::Codes}));
    QVERIFY(!db().inTransaction());
    // t_Assets, t_AssetXL and t_code still hold their row, so nothing of the failed run stayed
    // committed.
    QCOMPARE(count("t_Assets"), 1);
    QCOMPARE(count("t_AssetXL"), 1);
    QCOMPARE(count("t_code"), 1);
    // Without the missing table the clearing goes through.
    DataClearStore::clear(db(), {C::Assets, C::Codes});
    QCOMPARE(count("t_Assets"), 0);
    QCOMPARE(count("t_code"), 0);
}

void TestDataClear::logTextNamesTheChoices()
{
    using C = DataClearStore;
    // Three ticks with Codes given twice yield a text naming two choices.
    QCOMPARE(C::logText({C::Codes, C::Assets, C::Codes}), QStringLiteral("数据清理：固定资产档案、选项设置..."));
    // An empty list still yields a log line, with its own marker in place of names.
    QCOMPARE(C::logText({}), QStringLiteral("数据清理：（无）"));
}

QTEST_GUILESS_MAIN(TestDataClear)
#include "tst_dataclear.moc"
