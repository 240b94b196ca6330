// The depreciation runs that fill the work tables, read through the views tempZJtj and
// tempNDzjtj, on the engine under test: which assets get a row, the figures of each row (those of
// the depreciation rules, and a few worked by hand), NULL for empty figures, the callers'
// variants, bound criteria, the work tables being private to their connection, the views showing
// the asset as it is when read, the rates of the category analysis, and the CSV written straight
// from the computation.
//
// Fixture, statistics month 2024-05 unless stated (m = month count, U = 12 n):
//   A01 straight line  P 12000, S 480, n 5, booked 2023-05-10: m 12, k 1, y 12;
//       11520 / 60 = 192 a month, accumulated 192 * 12 = 2304, net 9696.
//   A02 sum of digits  P 15600, S 600, n 5, booked 2022-02-03: m 27, k 3, y 3;
//       15000 * 2 * 3 / 360 = 250 a month; years 1-2 = 15000 * 2 * 9 / 30 = 9000,
//       accumulated 9000 + 3 * 250 = 9750, net 5850.
//   A03 double declining P 10000, S 400, n 5, booked 2023-01-15: m 16, k 2, y 4; g = 0.6,
//       0.6 * 4000 / 12 = 200 a month, accumulated 10000 * 0.4 + 4 * 200 = 4800, net 5200.
//   A04 scrapped, A05 "不计提折旧": never selected by the statistics.
//   A06 life 0: a row without figures.   A07 unrecognised method, long past its life.
//   A08 booked in the statistics month (m 0): no figures.   A09 sum of digits with cents.
//   A10 no booking date, double declining: 0, 0 and P.
//   A11 straight line, n 1, booked 2023-05-20: m 12 = U, the last month of its life;
//       strict: 1200 / 12 = 100, accumulated 1200, net 36; inclusive: 0, 1200, 36.
#include "TestSupport.h"

#include "core/DeptScope.h"
#include "core/Depreciation.h"
#include "db/DepreciationRun.h"
#include "db/QueryStore.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <cmath>

using namespace toreval;
using namespace toreval::test;

namespace {

const QString Quoted = QStringLiteral("O'Brien's 部");

struct FixtureAsset
{
    QString code;
    QString name;
    QString dept;
    QString method;
    QString begDate;
    double P;
    double S;
    int n;
    bool scrapped = false;
};

const QList<FixtureAsset> &fixture()
{
    static const QList<FixtureAsset> assets = {
        {"A01", "台式计算机", "设备科", "平均年限法", "2023-05-10", 12000, 480, 5},
        {"A02", "数控车床", "财务部", "年数总和法", "2022-02-03", 15600, 600, 5},
        {"A03", "服务器", "设备科", "双倍余额递减法", "2023-01-15", 10000, 400, 5},
        {"A04", "报废打印机", "设备科", "平均年限法", "2020-01-01", 3000, 90, 5, true},
        {"A05", "土地", "财务部", "不计提折旧", "2015-01-01", 500000, 0, 0},
        {"A06", "零年限设备", "财务部", "平均年限法", "2023-01-01", 800, 0, 0},
        {"A07", "旧设备", "设备科", "工作量法", "2010-01-01", 5000, 250, 5},
        {"A08", "新购投影仪", Quoted, "平均年限法", "2024-05-02", 6000, 240, 4},
        {"A09", "会议桌", Quoted, "年数总和法", "2021-11-30", 9000.5, 270.02, 8},
        {"A10", "无日期设备", "财务部", "双倍余额递减法", "1900-08-14", 7000, 280, 5},
        {"A11", "一年期软件", "设备科", "平均年限法", "2023-05-20", 1236, 36, 1},
    };
    return assets;
}

const FixtureAsset &asset(const QString &code)
{
    for (const FixtureAsset &a : fixture())
        if (a.code == code)
            return a;
    qFatal("no fixture asset %s", qPrintable(code));
}

DepreciationAsset engineInput(const FixtureAsset &a)
{
    return {QDate::fromString(a.begDate, Qt::ISODate), a.P, a.S, a.method, a.n};
}

int indexOf(const QString &code)
{
    for (int i = 0; i < fixture().size(); ++i)
        if (fixture().at(i).code == code)
            return i;
    return -1;
}

void insertFixture(Database &db)
{
    for (int i = 0; i < fixture().size(); ++i) {
        const FixtureAsset &a = fixture().at(i);
        db.exec(QStringLiteral("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_begDate, F_OriginValue, "
                               "F_EndValue, F_Method, F_UseYears, F_delFlag, F_addtype, F_Address, F_useState, "
                               "F_user, F_amount, F_spec) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {a.code, a.name, QStringLiteral("\\\\办公设备\\计算机"), a.dept, a.begDate, a.P, a.S, a.method, a.n,
                 a.scrapped ? 1 : 0, QStringLiteral("购入"), QStringLiteral("%1号库房").arg(i + 1),
                 QStringLiteral("在用"), QStringLiteral("保管员%1").arg(i + 1), double(i + 1),
                 QStringLiteral("型号-%1").arg(i + 1)});
    }
    db.exec(QStringLiteral("update t_Assets set F_mainID = F_ID"));
}

// Rows of a work table by F_code; *count is the number of rows (duplicates included).
QHash<QString, QSqlRecord> rowsByCode(Database &db, const QString &table, int *count)
{
    QHash<QString, QSqlRecord> rows;
    *count = 0;
    QSqlQuery q = db.exec(QStringLiteral("select * from %1").arg(table));
    while (q.next()) {
        rows.insert(q.value(q.record().indexOf(QStringLiteral("F_code"))).toString(), q.record());
        ++*count;
    }
    return rows;
}

QStringList sortedCodes(const QHash<QString, QSqlRecord> &rows)
{
    QStringList codes = rows.keys();
    codes.sort();
    return codes;
}

QString check(const QSqlRecord &r, const QString &column, const std::optional<double> &expected)
{
    const QVariant v = r.value(column);
    if (!expected)
        return v.isNull() ? QString() : QStringLiteral("%1 = %2, expected NULL").arg(column, v.toString());
    if (v.isNull())
        return QStringLiteral("%1 is NULL, expected %2").arg(column).arg(*expected, 0, 'g', 17);
    if (v.toDouble() != *expected)
        return QStringLiteral("%1 = %2, expected %3").arg(column).arg(v.toDouble(), 0, 'g', 17).arg(*expected, 0, 'g', 17);
    return {};
}

QString check(const QSqlRecord &r, const QString &column, const std::optional<int> &expected)
{
    return check(r, column, expected ? std::optional<double>(*expected) : std::nullopt);
}

// A row of tempZJtj against the depreciation rules and the asset it shows.
QStringList monthMismatches(Database &db, const QSqlRecord &r, const FixtureAsset &a, const QDate &month,
                            FullyDepreciatedBoundary boundary)
{
    const MonthDepreciation e = computeMonth(engineInput(a), month, boundary);
    QStringList problems;
    problems << check(r, "F_useMonths", std::optional<int>(e.F_useMonths)) << check(r, "F_curMonths", e.F_curMonths)
             << check(r, "F_ytMonths", e.F_ytMonths) << check(r, "F_curYears", e.F_curYears)
             << check(r, "F_curZJ", e.F_curZJ) << check(r, "F_leijiZJ", e.F_leijiZJ) << check(r, "F_endZJ", e.F_endZJ)
             << check(r, "F_OriginValue", std::optional<double>(a.P))
             << check(r, "F_endValue", std::optional<double>(a.S))
             << check(r, "F_useYears", std::optional<int>(a.n));
    if (r.value("F_name").toString() != a.name || r.value("F_useDept").toString() != a.dept
        || r.value("F_method").toString() != a.method || r.value("F_type").toString() != "\\\\办公设备\\计算机")
        problems << QStringLiteral("copied texts differ");
    if (r.value("F_begDate").toString().left(10) != a.begDate)
        problems << QStringLiteral("F_begDate = %1").arg(r.value("F_begDate").toString());
    const qint64 id = db.scalar("select F_ID from t_Assets where F_code = ?", {a.code}).toLongLong();
    if (r.value("F_mainID").toLongLong() != id)
        problems << QStringLiteral("F_mainID = %1, expected %2").arg(r.value("F_mainID").toString()).arg(id);
    problems.removeAll(QString());
    for (QString &p : problems)
        p.prepend(a.code + QStringLiteral(": "));
    return problems;
}

bool near(const QVariant &v, double expected)
{
    return !v.isNull() && std::abs(v.toDouble() - expected) <= 1e-9 * std::max(1.0, std::abs(expected));
}

const QDate May2024(2024, 5, 28);

} // namespace

class TestDepreciationRun : public QObject
{
    Q_OBJECT
private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    void statisticsRowsHoldTheFiguresOfTheRules();
    void callersVariants();
    void secondRunReplacesEveryRow();
    void rowsBelongToTheirConnection();
    void criteriaAreBoundValues();
    void failedRunLeavesThePreviousRows();
    void serverRefusingTheFiguresFailsTheRun();
    void annualTable();
    void viewsShowTheAssetAsItIsNow();
    void ratesOfTheAnalysis();
    void csvStraightFromTheComputation();
};

void TestDepreciationRun::statisticsRowsHoldTheFiguresOfTheRules()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());

    QCOMPARE(CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forStatistics()), 9);
    int count = 0;
    const auto rows = rowsByCode(t.db(), "tempZJtj", &count);
    QCOMPARE(count, 9);
    QCOMPARE(sortedCodes(rows),
             QStringList({"A01", "A02", "A03", "A06", "A07", "A08", "A09", "A10", "A11"}));

    QStringList problems;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        problems += monthMismatches(t.db(), it.value(), asset(it.key()), May2024, FullyDepreciatedBoundary::Strict);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

    // Worked by hand (see the head of the file).
    const QSqlRecord a1 = rows.value("A01");
    QCOMPARE(a1.value("F_curZJ").toDouble(), 192.0);
    QCOMPARE(a1.value("F_leijiZJ").toDouble(), 2304.0);
    QCOMPARE(a1.value("F_endZJ").toDouble(), 9696.0);
    QCOMPARE(a1.value("F_curMonths").toInt(), 12);
    QCOMPARE(a1.value("F_curYears").toInt(), 1);
    QCOMPARE(a1.value("F_ytMonths").toInt(), 12);
    const QSqlRecord a2 = rows.value("A02");
    QVERIFY(near(a2.value("F_curZJ"), 250));
    QVERIFY(near(a2.value("F_leijiZJ"), 9750));
    QVERIFY(near(a2.value("F_endZJ"), 5850));
    const QSqlRecord a3 = rows.value("A03");
    QVERIFY(near(a3.value("F_curZJ"), 200));
    QVERIFY(near(a3.value("F_leijiZJ"), 4800));
    QVERIFY(near(a3.value("F_endZJ"), 5200));
    QVERIFY(near(rows.value("A11").value("F_curZJ"), 100));
    QVERIFY(near(rows.value("A10").value("F_endZJ"), 7000));
    QVERIFY(near(rows.value("A07").value("F_endZJ"), 250));

    // Empty figures are NULL: life 0 (A06) and the booking month (A08).
    QCOMPARE(t.db()
                 .scalar("select count(*) from tempZJtj where F_curZJ is null and F_leijiZJ is null and "
                         "F_endZJ is null")
                 .toInt(),
             2);
    QVERIFY(rows.value("A06").value("F_curMonths").toInt() == 16);
    QVERIFY(rows.value("A10").value("F_curMonths").isNull());
    // The basic form copies no extended columns.
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj where F_addtype is not null or F_user is not null or "
                           "F_address is not null or F_useState is not null or F_amount is not null")
                 .toInt(),
             0);
}

void TestDepreciationRun::callersVariants()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());

    // Detail statistics: extended form, inclusive boundary.
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forDetail()), 9);
    int count = 0;
    auto rows = rowsByCode(t.db(), "tempZJtj", &count);
    QStringList problems;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        problems += monthMismatches(t.db(), it.value(), asset(it.key()), May2024, FullyDepreciatedBoundary::Inclusive);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    const QSqlRecord a11 = rows.value("A11");
    QCOMPARE(a11.value("F_curZJ").toDouble(), 0.0); // the last month of its life counts as done
    QVERIFY(near(a11.value("F_leijiZJ"), 1200));
    QVERIFY(near(a11.value("F_endZJ"), 36));
    const int i3 = indexOf("A03") + 1;
    const QSqlRecord a3 = rows.value("A03");
    QCOMPARE(a3.value("F_addtype").toString(), QString("购入"));
    QCOMPARE(a3.value("F_address").toString(), QString("%1号库房").arg(i3));
    QCOMPARE(a3.value("F_useState").toString(), QString("在用"));
    QCOMPARE(a3.value("F_user").toString(), QString("保管员%1").arg(i3));
    QCOMPARE(a3.value("F_amount").toDouble(), double(i3));

    // Category analysis: scrapped assets only when asked for; never "不计提".
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forAnalysis({}, false)), 9);
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forAnalysis({}, true)), 10);
    rows = rowsByCode(t.db(), "tempZJtj", &count);
    QVERIFY(rows.contains("A04"));
    QVERIFY(!rows.contains("A05"));
    // A04: 2020-01 to 2024-05 is m 52 < 60, straight line 2910 / 60 = 48.5 a month.
    QVERIFY(near(rows.value("A04").value("F_curZJ"), 48.5));
    QVERIFY(near(rows.value("A04").value("F_leijiZJ"), 48.5 * 52));
}

void TestDepreciationRun::secondRunReplacesEveryRow()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forStatistics()), 9);

    const QDate june(2024, 6, 28);
    QCOMPARE(CalcMonthDepreciation(t.db(), june, DepreciationRunOptions::forStatistics(DeptScope(1, Quoted, {}))), 2);
    int count = 0;
    const auto rows = rowsByCode(t.db(), "tempZJtj", &count);
    QCOMPARE(count, 2);
    QCOMPARE(sortedCodes(rows), QStringList({"A08", "A09"}));
    QStringList problems;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        problems += monthMismatches(t.db(), it.value(), asset(it.key()), june, FullyDepreciatedBoundary::Strict);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    // A08's first depreciated month: 5760 / 48 = 120.
    QVERIFY(near(rows.value("A08").value("F_curZJ"), 120));

    QCOMPARE(CalcYearDepreciation(t.db(), 2024), 9);
    QCOMPARE(CalcYearDepreciation(t.db(), 2023, DepreciationRunOptions::forAnnual(DeptScope(1, Quoted, {}))), 2);
    QCOMPARE(t.db().scalar("select count(*) from tempNDzjtj").toInt(), 2);
    QCOMPARE(t.db().scalar("select count(*) from tempNDzjtj where F_code in ('A08', 'A09')").toInt(), 2);
}

void TestDepreciationRun::rowsBelongToTheirConnection()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    QString error;
    std::unique_ptr<Database> second = t.openSecond(&error);
    QVERIFY2(second, qPrintable(error));

    QCOMPARE(CalcMonthDepreciation(t.db(), May2024), 9);
    QCOMPARE(CalcYearDepreciation(t.db(), 2024), 9);
    QCOMPARE(second->scalar("select count(*) from tempZJtj").toInt(), 0);
    QCOMPARE(second->scalar("select count(*) from tempNDzjtj").toInt(), 0);

    // The other connection's own run does not touch the first one's rows.
    QCOMPARE(CalcMonthDepreciation(*second, May2024, DepreciationRunOptions::forStatistics(DeptScope(1, "财务部", {}))),
             3);
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 9);
    QCOMPARE(second->scalar("select count(*) from tempZJtj").toInt(), 3);
}

void TestDepreciationRun::criteriaAreBoundValues()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    int count = 0;

    struct Case
    {
        const char *name;
        DepreciationRunOptions options;
        QStringList codes;
    };
    const QList<Case> cases = {
        {"own department with a quote", DepreciationRunOptions::forStatistics(DeptScope(1, Quoted, {})),
         {"A08", "A09"}},
        {"listed departments", DepreciationRunOptions::forStatistics(DeptScope(2, {}, "'O''Brien''s 部','财务部'")),
         {"A02", "A06", "A08", "A09", "A10"}},
        {"empty list", DepreciationRunOptions::forStatistics(DeptScope(2, {}, {})), {}},
        {"quote in a typed text stays a value",
         DepreciationRunOptions::forStatistics().where("and (F_useDept = ?) ", {"x' or '1'='1"}),
         {}},
        {"detail filters",
         DepreciationRunOptions::forDetail()
             .where("and F_code like ? ", {"A0%"})
             .where("and F_UseDept like ? ", {"%部%"})
             .where("and (F_begDate >= ? and F_begDate <= ?) ", {"2021-01-01", "3000-08-14"}),
         {"A02", "A06", "A08", "A09"}},
        {"typed number and date values, a question mark inside a quoted text",
         DepreciationRunOptions::forStatistics().where(
             "and F_name <> 'x?y' and F_OriginValue = ? and F_UseYears = ? and F_begDate < ? and F_EndValue > ? ",
             {9000.5, 8, QDate(2022, 1, 1), 270.01}),
         {"A09"}},
    };
    for (const Case &c : cases) {
        CalcMonthDepreciation(t.db(), May2024, c.options);
        const auto rows = rowsByCode(t.db(), "tempZJtj", &count);
        QVERIFY2(sortedCodes(rows) == c.codes, c.name);
        CalcYearDepreciation(t.db(), 2024, c.options);
        QVERIFY2(sortedCodes(rowsByCode(t.db(), "tempNDzjtj", &count)) == c.codes, c.name);
    }
}

void TestDepreciationRun::failedRunLeavesThePreviousRows()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024), 9);
    QCOMPARE(CalcYearDepreciation(t.db(), 2024), 9);

    // A placeholder without its value, and a statement the engine refuses.
    DepreciationRunOptions missingValue;
    missingValue.criteria = "and (F_useDept = ?) ";
    QVERIFY_THROWS_EXCEPTION(DbError, CalcMonthDepreciation(t.db(), May2024, missingValue));
    const auto badColumn = DepreciationRunOptions::forStatistics().where("and (F_noSuchColumn = ?) ", {1});
    QVERIFY_THROWS_EXCEPTION(DbError, CalcMonthDepreciation(t.db(), May2024, badColumn));
    QVERIFY_THROWS_EXCEPTION(DbError, CalcYearDepreciation(t.db(), 2024, badColumn));
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 9);
    QCOMPARE(t.db().scalar("select count(*) from tempNDzjtj").toInt(), 9);
    // Text limits are still enforced on the connection after the runs.
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec("insert into t_Assets(F_code, F_name) values(?, 'x')",
                                                  {QString(51, QLatin1Char('x'))}));
    // The connection stays usable.
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forStatistics(DeptScope(1, "设备科", {}))),
             4);
}

// PostgreSQL: the server refuses a written figure (a trigger on the work table stands for any
// failure of the write), then the connection breaks in the middle of the write. Each run fails
// with the server's reason, and the work tables keep the previous run's rows.
void TestDepreciationRun::serverRefusingTheFiguresFailsTheRun()
{
    if (!engineIsPostgres())
        QSKIP("the figures are written through the server's COPY");
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024), 9);
    QCOMPARE(CalcYearDepreciation(t.db(), 2024), 9);
    const qint64 a09 = t.db().scalar("select F_ID from t_Assets where F_code = 'A09'").toLongLong();

    t.db().exec(QStringLiteral("create function refuse_figure() returns trigger language plpgsql as $$ begin "
                               "if new.F_mainID = %1 then raise exception 'figure of asset % refused', new.F_mainID; "
                               "end if; return new; end $$")
                    .arg(a09));
    for (const char *table : {"tempZJcalc", "tempNDcalc"})
        t.db().exec(QStringLiteral("create trigger refuse before insert on pg_temp.%1 for each row "
                                   "execute function refuse_figure()")
                        .arg(table));
    const QString reason = QStringLiteral("figure of asset %1 refused").arg(a09);
    const QDate june(2024, 6, 28);
    try {
        CalcMonthDepreciation(t.db(), june);
        QFAIL("the monthly run succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.text(), reason);
    }
    try {
        CalcYearDepreciation(t.db(), 2023);
        QFAIL("the annual run succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.text(), reason);
    }
    QVERIFY(!t.db().inTransaction());
    // The work tables keep their keys (the run drops them while it writes).
    const QString keys = QStringLiteral("select count(*) from pg_constraint where contype = 'p' and conrelid in "
                                        "(cast('pg_temp.tempzjcalc' as regclass), cast('pg_temp.tempndcalc' as regclass))");
    QCOMPARE(t.db().scalar(keys).toInt(), 2);
    // May's rows, not June's: A08 had no month yet in May.
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 9);
    QVERIFY(t.db().scalar("select F_curZJ from tempZJtj where F_code = 'A08'").isNull());
    QCOMPARE(t.db().scalar("select count(*) from tempNDzjtj").toInt(), 9);
    QVERIFY(near(t.db().scalar("select F_NDzj from tempNDzjtj where F_code = 'A01'"), 192 * 12));

    // The server ends the connection while the figures arrive.
    t.db().exec("create or replace function refuse_figure() returns trigger language plpgsql as $$ begin "
                "perform pg_terminate_backend(pg_backend_pid()); return new; end $$");
    try {
        CalcMonthDepreciation(t.db(), june);
        QFAIL("the run on a broken connection succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::ConnectionLost);
        QVERIFY2(!e.text().isEmpty(), "no reason given");
    }
    QVERIFY(!t.db().inTransaction());
    QVERIFY(t.db().connectionLost());
    // The next statement opens the connection again, with empty work tables of its own (the
    // trigger belonged to the lost connection's tables), and a run works again.
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 0);
    QCOMPARE(CalcMonthDepreciation(t.db(), june), 9);
    QVERIFY(near(t.db().scalar("select F_curZJ from tempZJtj where F_code = 'A08'"), 120));
    QCOMPARE(CalcYearDepreciation(t.db(), 2024), 9);
    QCOMPARE(t.db().scalar(keys).toInt(), 2);
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec(QStringLiteral("insert into tempZJcalc(F_mainID) values(%1)").arg(a09)));
}

void TestDepreciationRun::annualTable()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    QCOMPARE(CalcYearDepreciation(t.db(), 2024), 9);
    int count = 0;
    const auto rows = rowsByCode(t.db(), "tempNDzjtj", &count);
    QCOMPARE(count, 9);
    QCOMPARE(sortedCodes(rows), QStringList({"A01", "A02", "A03", "A06", "A07", "A08", "A09", "A10", "A11"}));

    QStringList problems;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const FixtureAsset &a = asset(it.key());
        const QSqlRecord &r = it.value();
        const YearDepreciation e = computeYear(engineInput(a), 2024, FullyDepreciatedBoundary::Strict);
        QStringList found;
        found << check(r, "F_useMonths", std::optional<int>(e.F_useMonths)) << check(r, "F_NDzj", e.F_NDzj);
        double sum = 0;
        bool anyNull = false;
        for (int i = 0; i < 12; ++i) {
            const QString month = QString::number(i + 1);
            found << check(r, "F_" + month, e.monthZJ[size_t(i)]);
            anyNull = anyNull || r.value("F_" + month).isNull();
            sum += r.value("F_" + month).toDouble();
        }
        // The twelve months add up to the year.
        if (anyNull ? !r.value("F_NDzj").isNull() : !near(r.value("F_NDzj"), sum))
            found << QStringLiteral("F_NDzj is not the sum of the months");
        found.removeAll(QString());
        for (const QString &p : found)
            problems << a.code + ": " + p;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

    // By hand: A01 192 in every month (m 8..19 < 60); A08 booked in May: January to May 0,
    // June to December 5760 / 48 = 120; A11 (U 12, m 8 in January): 100 up to May, then 0.
    for (int i = 1; i <= 12; ++i) {
        const QString f = "F_" + QString::number(i);
        QVERIFY(near(rows.value("A01").value(f), 192));
        QVERIFY(near(rows.value("A08").value(f), i <= 5 ? 0 : 120));
        QVERIFY(near(rows.value("A11").value(f), i <= 5 ? 100 : 0));
    }
    QVERIFY(near(rows.value("A01").value("F_NDzj"), 2304));
    QVERIFY(near(rows.value("A08").value("F_NDzj"), 840));
    QVERIFY(near(rows.value("A11").value("F_NDzj"), 500));
    // The month counters of the computation are not kept.
    QVERIFY(!rows.value("A08").contains("F_curMonth1"));
    QVERIFY(!rows.value("A08").contains("F_curYear1"));
    // Unrecognised method and life 0: months and total empty.
    for (const char *code : {"A06", "A07"}) {
        QVERIFY(rows.value(code).value("F_1").isNull());
        QVERIFY(rows.value(code).value("F_NDzj").isNull());
    }
}

void TestDepreciationRun::viewsShowTheAssetAsItIsNow()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024), 9);
    QCOMPARE(CalcYearDepreciation(t.db(), 2024), 9);

    // A renamed asset shows its new name with the figures of the run; a deleted one drops out.
    t.db().exec("update t_Assets set F_name = ?, F_useDept = ? where F_code = 'A01'", {QStringLiteral("新名称"), QStringLiteral("新部门")});
    t.db().exec("delete from t_Assets where F_code = 'A02'");
    for (const char *view : {"tempZJtj", "tempNDzjtj"}) {
        int count = 0;
        const auto rows = rowsByCode(t.db(), view, &count);
        QCOMPARE(count, 8);
        QVERIFY(!rows.contains("A02"));
        QCOMPARE(rows.value("A01").value("F_name").toString(), QStringLiteral("新名称"));
        QCOMPARE(rows.value("A01").value("F_useDept").toString(), QStringLiteral("新部门"));
    }
    QCOMPARE(t.db().scalar("select F_curZJ from tempZJtj where F_code = 'A01'").toDouble(), 192.0);
    // Filters, sorting and sums of the views work on the joined columns.
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj where F_useDept like ?", {"%设备%"}).toInt(), 3);
    QVERIFY(near(t.db().scalar("select sum(F_leijiZJ) from tempZJtj where F_code in ('A01', 'A03')"), 2304 + 4800));
    // A02 (15600) is gone: A01 (12000) has the largest original value left.
    QCOMPARE(t.db().scalar("select F_code from tempNDzjtj order by F_OriginValue desc").toString(), QStringLiteral("A01"));
    // F_useMonths, F_curYears and F_ytMonths follow the asset and the month count.
    QSqlQuery q = t.db().exec("select F_useMonths, F_curYears, F_ytMonths from tempZJtj where F_code = 'A03'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 60);
    QCOMPARE(q.value(1).toInt(), 2);
    QCOMPARE(q.value(2).toInt(), 4);
}

void TestDepreciationRun::ratesOfTheAnalysis()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    t.db().exec("update t_Assets set F_OriginValue = 0, F_EndValue = 0 where F_code = 'A07'");
    QCOMPARE(CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forAnalysis({}, false)), 9);
    QVERIFY(t.db().scalar("select F_rate from tempZJtj where F_code = 'A01'").isNull());
    QueryStore::computeRates(t.db());
    // A01: 2304 / 12000; A03: 4800 / 10000; A07 has no original value: no rate; A08: no figures.
    QVERIFY(near(t.db().scalar("select F_rate from tempZJtj where F_code = 'A01'"), 0.192));
    QVERIFY(near(t.db().scalar("select F_rate from tempZJtj where F_code = 'A03'"), 0.48));
    QVERIFY(t.db().scalar("select F_rate from tempZJtj where F_code = 'A07'").isNull());
    QVERIFY(t.db().scalar("select F_rate from tempZJtj where F_code = 'A08'").isNull());
}

void TestDepreciationRun::csvStraightFromTheComputation()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertFixture(t.db());
    // A code that sorts first, a name with a comma and a quote.
    t.db().exec("update t_Assets set F_code = 'A00', F_name = ? where F_code = 'A11'", {QStringLiteral("软件,\"专业\"版")});

    QBuffer month;
    month.open(QIODevice::WriteOnly);
    QCOMPARE(WriteMonthDepreciationCsv(t.db(), May2024, DepreciationRunOptions::forStatistics(), month), 9);
    const QStringList lines = QString::fromUtf8(month.data()).split('\n');
    QCOMPARE(lines.size(), 11); // header, 9 rows, nothing after the last line break
    QCOMPARE(lines.at(0), QStringLiteral("F_code,F_name,F_method,F_curMonths,F_curYears,F_ytMonths,F_curZJ,F_leijiZJ,F_endZJ"));
    // By hand (head of the file): A11 (now A00) in the last month of its life, strict.
    QCOMPARE(lines.at(1), QStringLiteral("A00,\"软件,\"\"专业\"\"版\",平均年限法,12,1,12,100,1200,36"));
    QCOMPARE(lines.at(2), QStringLiteral("A01,台式计算机,平均年限法,12,1,12,192,2304,9696"));
    QCOMPARE(lines.at(4).section(',', 0, 5), QStringLiteral("A03,服务器,双倍余额递减法,16,2,4"));
    // Booked in the statistics month: counts but no figures; no booking date: no counts.
    QCOMPARE(lines.at(7), QStringLiteral("A08,新购投影仪,平均年限法,0,1,12,,,"));
    QCOMPARE(lines.at(9), QStringLiteral("A10,无日期设备,双倍余额递减法,,,,0,0,7000"));
    QCOMPARE(lines.at(10), QString());

    QBuffer year;
    year.open(QIODevice::WriteOnly);
    QCOMPARE(WriteYearDepreciationCsv(t.db(), 2024, DepreciationRunOptions::forAnnual(), year), 9);
    const QStringList ylines = QString::fromUtf8(year.data()).split('\n');
    QCOMPARE(ylines.at(0), QStringLiteral("F_code,F_name,F_method,F_1,F_2,F_3,F_4,F_5,F_6,F_7,F_8,F_9,F_10,F_11,F_12,F_NDzj"));
    QCOMPARE(ylines.at(2), QStringLiteral("A01,台式计算机,平均年限法,192,192,192,192,192,192,192,192,192,192,192,192,2304"));
    QCOMPARE(ylines.at(7), QStringLiteral("A08,新购投影仪,平均年限法,0,0,0,0,0,120,120,120,120,120,120,120,840"));
    // Life 0: no figures at all.
    QCOMPARE(ylines.at(5), QStringLiteral("A06,零年限设备,平均年限法,,,,,,,,,,,,,"));

    // The figures are those the work tables get.
    CalcMonthDepreciation(t.db(), May2024, DepreciationRunOptions::forStatistics());
    QSqlQuery q = t.db().exec("select F_code, F_curZJ, F_leijiZJ, F_endZJ from tempZJtj order by F_code");
    for (int line = 1; q.next(); ++line) {
        QCOMPARE(lines.at(line).section(',', 0, 0), q.value(0).toString());
        const QStringList figures = lines.at(line).section(',', -3).split(',');
        for (int i = 0; i < 3; ++i)
            QCOMPARE(figures.at(i), q.value(i + 1).isNull() ? QString() : QString::number(q.value(i + 1).toDouble(), 'g', QLocale::FloatingPointShortest));
    }
}

QTEST_GUILESS_MAIN(TestDepreciationRun)
#include "tst_depreciationrun.moc"
