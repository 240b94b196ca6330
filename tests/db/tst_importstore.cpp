// The import's database side: the mapping as stored in cfg_import (with the
// columns' types), the one-batch write with the clean-up, and a cancelled write
// that leaves the register as it was.
#include "TestSupport.h"

#include "db/ImportStore.h"

#include <QDate>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

class TestImportStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mappingAsStored();
    void writeAddsRowsAndCleansUp();
    void cancelledWriteWritesNothing();
    void repeatedCodesRefusedNamingTheRow_data();
    void repeatedCodesRefusedNamingTheRow();

private:
    Database &db() { return m_t->db(); }
    int count(const QString &sql) { return db().scalar(sql).toInt(); }
    TestDatabase *m_t = nullptr;
};

void TestImportStore::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
}

void TestImportStore::cleanup()
{
    delete m_t;
    m_t = nullptr;
}

void TestImportStore::mappingAsStored()
{
    db().exec("update cfg_import set F_iFlag = 0 where S_Field = 'F_spec'");
    db().exec("update cfg_import set F_Field = '' where S_Field = 'F_name'");
    const QList<ImportMapping> m = ImportStore::mapping(db());
    QCOMPARE(m.size(), 36);
    QCOMPARE(m.at(0).field, QStringLiteral("F_code"));
    QCOMPARE(m.at(0).caption, QStringLiteral("编    码"));
    QCOMPARE(m.at(0).heading, QStringLiteral("编码"));
    QCOMPARE(m.at(0).size, 50);
    QVERIFY(m.at(1).heading.isEmpty());
    QCOMPARE(m.at(2).field, QStringLiteral("F_type"));
    for (const ImportMapping &e : m) {
        if (e.field == "F_buyDate")
            QCOMPARE(e.type, ColumnType::Date);
        if (e.field == "F_UseYears")
            QCOMPARE(e.type, ColumnType::Long);
        if (e.field == "F_price")
            QCOMPARE(e.type, ColumnType::Double);
    }
    db().exec("update cfg_import set S_Field = 'F_nosuch' where S_Field = 'F_code'");
    QVERIFY_THROWS_EXCEPTION(DbError, ImportStore::mapping(db()));
}

void TestImportStore::writeAddsRowsAndCleansUp()
{
    // An asset of before without code and name goes with the clean-up too, as the statement says.
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag, F_mainID, F_EndValue) values('', '', 0, 99, 1)");
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag, F_mainID, F_EndValue) values('OLD', '旧', 0, 7, 5)");
    const QList<ImportMapping> m = {{"F_code", "编码", "编码", ColumnType::Text, 50},
                                    {"F_name", "名称", "名称", ColumnType::Text, 255},
                                    {"F_buyDate", "购入日期", "购入日期", ColumnType::Date, 0},
                                    {"F_price", "单价", "单价", ColumnType::Double, 0}};
    const QList<QVector<QVariant>> rows = {{"A1", "电脑", QDate(2024, 3, 15), 12.5},
                                           {QVariant(), QVariant(), QDate(2024, 1, 1), 1.0},
                                           {"", "打印机", QVariant(), QVariant()}};
    QCOMPARE(ImportStore::write(db(), m, rows), qint64(2) - 1); // 3 written, 2 removed (one of them old)
    QCOMPARE(count("select count(*) from t_Assets"), 3);
    QCOMPARE(count("select count(*) from t_Assets where F_mainID = F_ID and F_EndValue = 0 and F_delFlag = 0"), 2);
    QCOMPARE(db().scalar("select F_buyDate from t_Assets where F_code = 'A1'").toDate(), QDate(2024, 3, 15));
    QCOMPARE(db().scalar("select F_price from t_Assets where F_code = 'A1'").toDouble(), 12.5);
    QCOMPARE(count("select F_mainID from t_Assets where F_code = 'OLD'"), 7);
}

void TestImportStore::cancelledWriteWritesNothing()
{
    const QList<ImportMapping> m = {{"F_code", "编码", "编码", ColumnType::Text, 50}};
    QList<QVector<QVariant>> rows;
    for (int i = 0; i < 2500; ++i)
        rows << QVector<QVariant>{QStringLiteral("C%1").arg(i)};
    bool cancelled = false;
    int calls = 0;
    QCOMPARE(ImportStore::write(db(), m, rows, [&](qint64 done) { return ++calls < 2 && done > 0; }, &cancelled), 0);
    QVERIFY(cancelled);
    QCOMPARE(calls, 2);
    QVERIFY(!db().inTransaction());
    QCOMPARE(count("select count(*) from t_Assets"), 0);
    QCOMPARE(ImportStore::write(db(), m, rows, {}, &cancelled), 2500);
    QVERIFY(!cancelled);
}

void TestImportStore::repeatedCodesRefusedNamingTheRow_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("twice in the sheet") << QStringList{"A1", "", "B2", "A1"}
                                        << "第 4 行的资产编号“A1”与第 1 行重复，导入失败！";
    QTest::newRow("held by the register") << QStringList{"N1", "OLD", "N2"}
                                          << "第 2 行的资产编号“OLD”在资产台账中已经存在，导入失败！";
    QTest::newRow("twice, in other letter case") << QStringList{"N1", "a1", "A1"}
                                                 << "第 3 行的资产编号“A1”与第 2 行重复，导入失败！";
    QTest::newRow("held, in other letter case") << QStringList{"N1", "old"}
                                                << "第 2 行的资产编号“old”在资产台账中已经存在，导入失败！";
    QTest::newRow("empty codes repeat freely") << QStringList{"", "", "X"} << "";
}

void TestImportStore::repeatedCodesRefusedNamingTheRow()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, reason);
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('OLD', '旧', 0)");
    const QList<ImportMapping> m = {{"F_name", "名称", "名称", ColumnType::Text, 255},
                                    {"F_code", "编码", "编码", ColumnType::Text, 50}};
    QList<QVector<QVariant>> rows;
    for (const QString &code : codes)
        rows << QVector<QVariant>{QStringLiteral("名称"), code};
    QCOMPARE(ImportStore::duplicateCodeReason(db(), m, rows), reason);
    if (reason.isEmpty()) {
        QCOMPARE(ImportStore::write(db(), m, rows), qint64(codes.size()));
        return;
    }
    try {
        ImportStore::write(db(), m, rows);
        QFAIL("the write went through");
    } catch (const DbError &e) {
        QCOMPARE(e.text(), reason);
        QCOMPARE(e.kind(), DbError::Kind::UniqueViolation);
    }
    QCOMPARE(count("select count(*) from t_Assets"), 1);
    QVERIFY(!db().inTransaction());
}

QTEST_GUILESS_MAIN(TestImportStore)
#include "tst_importstore.moc"
