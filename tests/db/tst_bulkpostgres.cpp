// The PostgreSQL bulk paths on the connection's libpq handle: rows written with a binary COPY
// (BulkWriter::openCopy) and rows read from a cursor in the binary format (BulkReader inside a
// transaction). Every value must come back exactly as it went in, NULL included, for each column
// type; a refused row fails the whole write with the server's reason and leaves nothing behind.
// Only the PostgreSQL run has these paths; the SQLite run skips.
#include "TestSupport.h"

#include "db/BulkReader.h"
#include "db/BulkWriter.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using namespace toreval;
using namespace toreval::test;

namespace {

// One row of the numbers table: int2, int4, int8, real, double precision.
struct Numbers
{
    std::optional<qint64> s, i, l;
    std::optional<double> f, d;
};

const QList<Numbers> &numberRows()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    static const QList<Numbers> rows = {
        {1, 2, 3, 0.5, 0.1},
        {-32768, std::numeric_limits<qint32>::min(), std::numeric_limits<qint64>::min(), -2.5, -0.0},
        {32767, std::numeric_limits<qint32>::max(), std::numeric_limits<qint64>::max(), 1e30, 1.7976931348623157e308},
        {{}, {}, {}, {}, {}},
        {0, 0, 0, inf, -inf},
        {7, 70000, 1LL << 40, 3.0, 4.9406564584124654e-324}, // the smallest subnormal
        {{}, -1, {}, 0.0, 123456789.12345678},
    };
    return rows;
}

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0; // bit for bit: -0.0 is not 0.0
}

void createNumbersTable(Database &db)
{
    db.exec("create temporary table bulk_numbers(F_ID bigint primary key, s smallint, i integer, l bigint, "
            "f real, d double precision)");
}

// Writes numberRows() with ids 1.. through COPYs of `perCopy` rows.
void writeNumbers(Database &db, int perCopy)
{
    auto w = BulkWriter::openCopy(db, "pg_temp.bulk_numbers", {"F_ID", "s", "i", "l", "f", "d"}, perCopy);
    int id = 0;
    for (const Numbers &n : numberRows()) {
        w->setInt(0, ++id);
        n.s ? w->setInt(1, *n.s) : w->setNull(1);
        n.i ? w->setInt(2, *n.i) : w->setNull(2);
        n.l ? w->setInt(3, *n.l) : w->setNull(3);
        n.f ? w->setDouble(4, *n.f) : w->setNull(4);
        w->set(5, n.d);
        w->endRow();
    }
    w->finish();
}

} // namespace

class TestBulkPostgres : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        TOREVAL_REQUIRE_ENGINE();
        if (!engineIsPostgres())
            QSKIP("COPY and binary cursors are PostgreSQL's");
    }

    void numbersComeBackBitForBit_data();
    void numbersComeBackBitForBit();
    void datesTextsAndOtherTypes();
    void aRefusedRowFailsTheWholeWrite();
    void onlyNumbersAreWritten();
    void aCursorReadingAheadSharesItsConnection();
};

void TestBulkPostgres::numbersComeBackBitForBit_data()
{
    QTest::addColumn<int>("perCopy");
    QTest::newRow("one COPY") << 1000;
    QTest::newRow("a COPY every 2 rows") << 2;
    QTest::newRow("a COPY per row") << 1;
}

void TestBulkPostgres::numbersComeBackBitForBit()
{
    QFETCH(int, perCopy);
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    createNumbersTable(t.db());
    Transaction tx(t.db());
    writeNumbers(t.db(), perCopy);

    // The server's own text of the stored values, independent of the binary reader.
    QCOMPARE(t.db().scalar("select count(*) from bulk_numbers").toInt(), numberRows().size());
    QCOMPARE(t.db().scalar("select l::text from bulk_numbers where F_ID = 3").toString(),
             QStringLiteral("9223372036854775807"));
    QCOMPARE(t.db().scalar("select d::text from bulk_numbers where F_ID = 1").toString(), QStringLiteral("0.1"));
    QCOMPARE(t.db().scalar("select d::text from bulk_numbers where F_ID = 2").toString(), QStringLiteral("-0"));
    QCOMPARE(t.db().scalar("select f::text from bulk_numbers where F_ID = 5").toString(), QStringLiteral("Infinity"));
    QCOMPARE(t.db().scalar("select count(*) from bulk_numbers where s is null and l is null").toInt(), 2);

    auto r = BulkReader::open(t.db(), {"s", "i", "l", "f", "d"}, "bulk_numbers", QString(), {});
    int row = 0;
    QStringList problems;
    while (r->next()) {
        const Numbers &n = numberRows().at(row++);
        const std::optional<qint64> ints[3] = {n.s, n.i, n.l};
        for (int c = 0; c < 3; ++c) {
            if (r->isNull(c) != !ints[c] || (ints[c] && r->toInt(c) != *ints[c]))
                problems << QStringLiteral("row %1 column %2: %3").arg(row).arg(c).arg(r->toInt(c));
        }
        if (r->isNull(3) != !n.f || (n.f && !sameDouble(r->toDouble(3), double(float(*n.f)))))
            problems << QStringLiteral("row %1 real: %2").arg(row).arg(r->toDouble(3), 0, 'g', 17);
        if (r->isNull(4) != !n.d || (n.d && !sameDouble(r->toDouble(4), *n.d)))
            problems << QStringLiteral("row %1 double: %2").arg(row).arg(r->toDouble(4), 0, 'g', 17);
        if (n.i && r->value(1) != QVariant(*n.i))
            problems << QStringLiteral("row %1 value of integer: %2").arg(row).arg(r->value(1).toString());
    }
    QCOMPARE(row, numberRows().size());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    tx.commit();
}

void TestBulkPostgres::datesTextsAndOtherTypes()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // citext is the type of the register's texts; numeric has no binary reading here, so a table
    // with it is read as text: both readings must give the same values.
    t.db().exec("create temporary table bulk_mixed(F_ID bigint primary key, b boolean, dt date, ts timestamp, "
                "t text, c citext, v varchar(20))");
    t.db().exec("insert into bulk_mixed values "
                "(1, true, '2024-05-28', '2024-05-28 23:59:59', '计算机, \"A\"', 'Mixed Case', 'x'), "
                "(2, false, '1900-08-14', '1999-12-31 00:00:01', '', '设备科', null), "
                "(3, null, null, '1850-01-01 12:00:00', null, null, ''), "
                "(4, true, 'infinity', '2000-01-01 00:00:00', 'tab\there', 'O''Brien', 'v'), "
                "(5, false, '0044-03-15 BC', '1999-12-31 23:59:59.999999', 'z', 'z', 'z')");
    t.db().exec("create temporary table bulk_mixed_numeric as select *, cast(F_ID * 1.5 as numeric(10,2)) as n "
                "from bulk_mixed");

    struct Expected
    {
        std::optional<bool> b;
        QDate dt;
        QDate ts;
        QString t, c, v;
    };
    const QList<Expected> expected = {
        {true, QDate(2024, 5, 28), QDate(2024, 5, 28), "计算机, \"A\"", "Mixed Case", "x"},
        {false, QDate(1900, 8, 14), QDate(1999, 12, 31), "", "设备科", QString()},
        {{}, QDate(), QDate(1850, 1, 1), QString(), QString(), ""},
        {true, QDate(), QDate(2000, 1, 1), "tab\there", "O'Brien", "v"},
        {false, QDate(-44, 3, 15), QDate(1999, 12, 31), "z", "z", "z"},
    };
    Transaction tx(t.db());
    for (const QString &table : {QStringLiteral("bulk_mixed"), QStringLiteral("bulk_mixed_numeric")}) {
        QStringList columns = {"b", "dt", "ts", "t", "c", "v"};
        const bool numeric = table.endsWith("numeric");
        if (numeric)
            columns << "n";
        auto r = BulkReader::open(t.db(), columns, table, QString(), {});
        int row = 0;
        QStringList problems;
        while (r->next()) {
            const Expected &e = expected.at(row++);
            const QString where = QStringLiteral("%1 row %2: ").arg(table).arg(row);
            if (r->isNull(0) != !e.b || (e.b && r->toInt(0) != int(*e.b)) || (e.b && r->value(0) != QVariant(*e.b)))
                problems << where + "boolean " + r->value(0).toString();
            if (r->toDate(1) != e.dt)
                problems << where + "date " + r->toDate(1).toString(Qt::ISODate);
            if (r->toDate(2) != e.ts)
                problems << where + "timestamp " + r->toDate(2).toString(Qt::ISODate);
            const QString texts[3] = {e.t, e.c, e.v};
            for (int c = 0; c < 3; ++c) {
                if (r->isNull(3 + c) != texts[c].isNull() || r->toString(3 + c) != texts[c]
                    || r->toSharedString(3 + c) != texts[c])
                    problems << where + QStringLiteral("text %1 '%2'").arg(c).arg(r->toString(3 + c));
            }
            if (numeric && r->toDouble(6) != row * 1.5)
                problems << where + "numeric " + r->value(6).toString();
        }
        QCOMPARE(row, expected.size());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
    tx.commit();
}

void TestBulkPostgres::aRefusedRowFailsTheWholeWrite()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    createNumbersTable(t.db());
    {
        Transaction tx(t.db());
        writeNumbers(t.db(), 1000);
        tx.commit();
    }
    // A COPY every two rows; the fourth row repeats a key, so the second COPY fails after the
    // first has stored its rows. The transaction then leaves the table as it was.
    try {
        Transaction tx(t.db());
        t.db().exec("delete from bulk_numbers");
        auto w = BulkWriter::openCopy(t.db(), "pg_temp.bulk_numbers", {"F_ID", "d"}, 2);
        for (const qint64 id : {10, 11, 12, 10, 13}) {
            w->setInt(0, id);
            w->setDouble(1, 1.0);
            w->endRow();
        }
        w->finish();
        tx.commit();
        QFAIL("the repeated key was accepted");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains("bulk_numbers_pkey"), qPrintable(e.text()));
        QCOMPARE(e.kind(), DbError::Kind::UniqueViolation);
    }
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(t.db().scalar("select count(*) from bulk_numbers").toInt(), numberRows().size());
    QCOMPARE(t.db().scalar("select count(*) from bulk_numbers where F_ID >= 10").toInt(), 0);
    // The connection is free for the next statement.
    QCOMPARE(t.db().scalar("select 1 + 1").toInt(), 2);
}

void TestBulkPostgres::onlyNumbersAreWritten()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    createNumbersTable(t.db());
    t.db().exec("create temporary table bulk_text(F_ID bigint, t text)");
    Transaction tx(t.db());
    // A text column is refused when the writer is made; a value that does not fit its column
    // fails before anything is sent.
    QVERIFY_THROWS_EXCEPTION(DbError, BulkWriter::openCopy(t.db(), "pg_temp.bulk_text", {"F_ID", "t"}));
    auto w = BulkWriter::openCopy(t.db(), "pg_temp.bulk_numbers", {"F_ID", "s"});
    QVERIFY_THROWS_EXCEPTION(DbError, w->setText(1, "1"));
    w->setInt(0, 1);
    w->setInt(1, 40000); // beyond smallint
    w->endRow();
    QVERIFY_THROWS_EXCEPTION(DbError, w->finish());
    auto d = BulkWriter::openCopy(t.db(), "pg_temp.bulk_numbers", {"F_ID", "i"});
    d->setInt(0, 2);
    d->setDouble(1, 2.5); // a fraction into an integer column
    d->endRow();
    QVERIFY_THROWS_EXCEPTION(DbError, d->finish());
    QCOMPARE(t.db().scalar("select count(*) from bulk_numbers").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestBulkPostgres)
// A cursor that asks for its next batch ahead shares the connection with everything a run does
// between two rows: statements of the Database, COPYs, a transaction's end. Every row comes once
// and in order, every other statement gets its own answer, and a reader given up halfway leaves
// the connection usable.
void TestBulkPostgres::aCursorReadingAheadSharesItsConnection()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    const int rows = 50003; // three batches and a part
    db.exec(QStringLiteral("create temporary table ahead_source(F_ID bigint primary key, v double precision)"));
    db.exec(QStringLiteral("insert into ahead_source select g, g * 0.5 from generate_series(1, %1) as g").arg(rows));
    db.exec("create temporary table ahead_target(F_ID bigint primary key, v double precision)");
    {
        Transaction tx(db);
        auto r = BulkReader::open(db, {"v"}, "ahead_source", QString(), {}, QStringLiteral("F_ID"));
        r->setReadAhead(true);
        auto w = BulkWriter::openCopy(db, "pg_temp.ahead_target", {"F_ID", "v"}, 7001);
        qint64 expected = 0;
        QStringList problems;
        while (r->next()) {
            ++expected;
            const qint64 id = expected; // read in the order of F_ID
            if (r->toDouble(0) != double(expected) * 0.5 && problems.size() < 5)
                problems << QStringLiteral("row %1: %2").arg(expected).arg(r->toDouble(0));
            w->setInt(0, id);
            w->setDouble(1, r->toDouble(0) * 2);
            w->endRow();
            if (expected % 1000 == 1) { // statements of the Database, also at once after a batch arrived
                const int seen = db.scalar("select count(*) from ahead_target").toInt();
                if (seen != int(expected / 7001 * 7001) && problems.size() < 5)
                    problems << QStringLiteral("after %1 rows the target held %2").arg(expected).arg(seen);
            }
        }
        w->finish();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(expected, qint64(rows));
        r.reset();
        tx.commit();
    }
    QCOMPARE(db.scalar("select count(*) from ahead_target where v = F_ID").toInt(), rows);

    // Given up after the first batch, with the next one under way.
    {
        Transaction tx(db);
        auto r = BulkReader::open(db, {"v"}, "ahead_source", QString(), {}, QStringLiteral("F_ID"));
        r->setReadAhead(true);
        QVERIFY(r->next());
        r.reset();
        QCOMPARE(db.scalar("select max(F_ID) from ahead_source").toInt(), rows);
        tx.commit();
    }
    QCOMPARE(db.scalar("select count(*) from ahead_target").toInt(), rows);
}

#include "tst_bulkpostgres.moc"
