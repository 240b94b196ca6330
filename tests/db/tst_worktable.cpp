// The depreciation work tables of an SQLite connection, held in its memory: they answer SQL like
// the tables they replace (key order, lookups by key, insert, update, delete, a unique key,
// numbers only), a join on the key looks the row up instead of scanning, and their rows outlive
// what makes SQLite read its schema again.
#include "TestSupport.h"

#include "db/DepreciationRun.h"
#include "db/Schema.h"
#include "db/SqliteNative.h"
#include "db/SqliteWorkTable.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

class TestWorkTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void answersSqlLikeATable();
    void joinOnTheKeyLooksTheRowUp();
    void rowsOutliveASchemaReload();
    void contentBuiltInCode();
};

namespace {

QList<QVariantList> rows(Database &db, const QString &sql)
{
    QSqlQuery q = db.exec(sql);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < q.record().count(); ++c)
            row << (q.isNull(c) ? QVariant() : q.value(c));
        out << row;
    }
    return out;
}

// Two assets in service since 2020 (straight line, 10 years), the first of 12,000.00 with 600 left.
void insertTwoAssets(Database &db)
{
    for (const auto &[code, value] : {std::pair{"A-2", 24000.0}, std::pair{"A-1", 12000.0}})
        db.exec("insert into t_Assets(F_code, F_name, F_begDate, F_OriginValue, F_EndValue, F_Method, F_UseYears, "
                "F_delFlag) values(?, '车床', '2020-01-15', ?, ?, '平均年限法', 10, 0)",
                {QString::fromLatin1(code), value, value * 0.05});
}

} // namespace

void TestWorkTable::init()
{
    if (engineIsPostgres())
        QSKIP("the server's work tables are its own temporary tables");
}

void TestWorkTable::answersSqlLikeATable()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    // Out of key order; a whole double in an integer column, a whole number in a real one.
    db.exec("insert into tempZJcalc(F_mainID, F_curMonths, F_curZJ) values(30, 2.0, 5)");
    db.exec("insert into tempZJcalc(F_mainID, F_curMonths, F_curZJ, F_endZJ) values(10, 1, 1.5, null)");
    db.exec("insert into tempZJcalc(F_mainID, F_curZJ) values(20, '2.25')");
    db.exec("insert into tempZJcalc(F_curMonths) values(7)"); // no key: one past the largest
    QCOMPARE(rows(db, "select F_mainID, rowid, F_curMonths, typeof(F_curMonths), F_curZJ, typeof(F_curZJ), "
                      "typeof(F_endZJ) from tempZJcalc"),
             (QList<QVariantList>{{10, 10, 1, "integer", 1.5, "real", "null"},
                                  {20, 20, QVariant(), "null", 2.25, "real", "null"},
                                  {30, 30, 2, "integer", 5.0, "real", "null"},
                                  {31, 31, 7, "integer", QVariant(), "null", "null"}}));

    // A taken key, a text and a key that is no whole number are refused; nothing changes.
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("insert into tempZJcalc(F_mainID) values(20)"));
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("insert into tempZJcalc(F_mainID, F_curZJ) values(40, 'abc')"));
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("insert into tempZJcalc(F_mainID) values(4.5)"));
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("update tempZJcalc set F_mainID = 10 where F_mainID = 30"));
    QCOMPARE(db.scalar("select count(*) from tempZJcalc").toInt(), 4);

    // Update (a cell, and a key), delete, and a deleted key taken again.
    db.exec("update tempZJcalc set F_rate = F_curZJ / 2 where F_mainID >= 20");
    db.exec("update tempZJcalc set F_mainID = 5 where F_mainID = 31");
    db.exec("delete from tempZJcalc where F_mainID = 20");
    db.exec("insert into tempZJcalc(F_mainID, F_leijiZJ) values(20, 9)");
    QCOMPARE(rows(db, "select F_mainID, F_curMonths, F_curZJ, F_leijiZJ, F_rate from tempZJcalc"),
             (QList<QVariantList>{{5, 7, QVariant(), QVariant(), QVariant()},
                                  {10, 1, 1.5, QVariant(), QVariant()},
                                  {20, QVariant(), QVariant(), 9.0, QVariant()},
                                  {30, 2, 5.0, QVariant(), 2.5}}));
    QCOMPARE(db.scalar("select F_curMonths from tempZJcalc where F_mainID = 30").toInt(), 2);
    QCOMPARE(db.scalar("select count(*) from tempZJcalc where rowid = 20.0").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from tempZJcalc where F_mainID = '30'").toInt(), 1);

    // Emptied without a condition, as the restore does.
    db.exec("delete from tempZJcalc");
    QCOMPARE(db.scalar("select count(*) from tempZJcalc").toInt(), 0);
    db.exec("insert into tempZJcalc(F_mainID) values(20)");
    QCOMPARE(db.scalar("select count(*) from tempZJcalc").toInt(), 1);
}

void TestWorkTable::joinOnTheKeyLooksTheRowUp()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QStringList plan;
    QSqlQuery q = t.db().exec("explain query plan select * from tempZJtj where F_code = 'A-1'");
    while (q.next())
        plan << q.value(3).toString();
    // The asset by its code's index, its computed row by its key: no scan of either.
    // (A virtual table's step reads "SCAN c VIRTUAL TABLE INDEX n", whatever it does.)
    QVERIFY2(plan.join('\n').contains("VIRTUAL TABLE INDEX 1:"), qPrintable(plan.join('\n')));
    for (const QString &step : plan)
        QVERIFY2(!step.contains("SCAN") || step.contains("VIRTUAL TABLE INDEX 1:"), qPrintable(plan.join('\n')));
}

void TestWorkTable::rowsOutliveASchemaReload()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    insertTwoAssets(db);
    QCOMPARE(CalcMonthDepreciation(db, QDate(2024, 5, 1)), 2);
    QCOMPARE(CalcYearDepreciation(db, 2024), 2);

    // A change of the schema by another connection, a compaction, and a database attached and
    // detached each make SQLite read its schema again.
    std::unique_ptr<Database> second = t.openSecond();
    QVERIFY(second);
    second->exec("create table t_other(x integer)");
    db.exec("vacuum");
    db.exec("attach database ':memory:' as other");
    db.exec("detach database other");

    // 12,000 less 5 % over 120 months: 95 a month; 190 a month for the second.
    QCOMPARE(rows(db, "select F_code, F_curZJ from tempZJtj order by F_code"),
             (QList<QVariantList>{{"A-1", 95.0}, {"A-2", 190.0}}));
    QCOMPARE(rows(db, "select F_code, F_3, F_NDzj from tempNDzjtj order by F_code"),
             (QList<QVariantList>{{"A-1", 95.0, 1140.0}, {"A-2", 190.0, 2280.0}}));
    // The other connection has rows of its own: none.
    QCOMPARE(second->scalar("select count(*) from tempZJtj").toInt(), 0);
}

void TestWorkTable::contentBuiltInCode()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    sqlite3 *handle = sqliteHandle(t.db());
    QVERIFY(handle);
    const QStringList columns = workTableColumns(handle, "tempZJcalc");
    QCOMPARE(columns.first(), QString("F_mainID"));
    const int curMonths = int(columns.indexOf("F_curMonths"));
    const int curZJ = int(columns.indexOf("F_curZJ"));
    const int extended = int(columns.indexOf("F_extended"));
    QVERIFY(extended < curMonths && curMonths < curZJ);

    // Cells set in any column order, rows added out of key order.
    WorkTableContent content(int(columns.size()));
    content.addRow(8);
    content.setDouble(curZJ, 3.5);
    content.setInt(curMonths, 4);
    content.setInt(extended, 1);
    content.addRow(2);
    content.setInt(curMonths, 6);
    content.setDouble(curZJ, 1.25);
    content.setDouble(curZJ, 1.75); // the last value counts
    replaceWorkTable(handle, "tempZJcalc", std::move(content));
    QCOMPARE(rows(t.db(), "select F_mainID, F_extended, F_curMonths, F_curZJ from tempZJcalc"),
             (QList<QVariantList>{{2, QVariant(), 6, 1.75}, {8, 1, 4, 3.5}}));

    // A duplicate key, a wrong number of columns and an unknown table are refused, and the
    // rows stay.
    WorkTableContent twice(int(columns.size()));
    twice.addRow(5);
    twice.addRow(1);
    twice.addRow(5);
    QVERIFY_THROWS_EXCEPTION(DbError, replaceWorkTable(handle, "tempZJcalc", std::move(twice)));
    QVERIFY_THROWS_EXCEPTION(DbError, replaceWorkTable(handle, "tempZJcalc", WorkTableContent(3)));
    QVERIFY_THROWS_EXCEPTION(DbError, replaceWorkTable(handle, "noSuchTable", WorkTableContent(3)));
    QCOMPARE(t.db().scalar("select count(*) from tempZJcalc").toInt(), 2);
}

QTEST_GUILESS_MAIN(TestWorkTable)
#include "tst_worktable.moc"
