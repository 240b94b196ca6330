// Monthly and annual depreciation on a generated register of 100,000 and 1,000,000 assets, on
// SQLite and (with --pg) on PostgreSQL:
//   (a) statements: a work table of the full width filled by an insert-select that computes the
//       month counts in SQL, the straight-line, sum-of-the-years'-digits and fully-depreciated
//       rules as update statements, then double-declining-balance rows (monthly) or every row
//       (annual) updated one at a time from a walk over the display query;
//   (b) engine: CalcMonthDepreciation / CalcYearDepreciation (one read, figures in memory, only
//       the computed figures written in one transaction; the views join the asset when read);
//   (c) scan: only reading the columns the engine needs from the selected rows (the floor);
//       (c10) the same with the four texts the work table once copied (code, name, category,
//       department), the floor of the earlier engine;
//   (e) the command line's CSV (WriteMonthDepreciationCsv / WriteYearDepreciationCsv) to
//       /dev/null, straight from the computation in code order;
//   (v) reading the view as the window's footer does: row count and sums of the figures;
//   (w) the window's first page from the view, and (w0) from a full-width table, for comparison.
// Prints the lowest wall and the lowest CPU time of --repeat interleaved rounds (the machine may
// be shared: CPU time is the steadier figure; on PostgreSQL the server's time is not in this
// process's CPU time, so compare wall times there) and the ratios a/b, b/c and e/b.
//
//   bench_depreciation [--sizes 100000,1000000] [--repeat 3] [--dir DIR] [--pg CONNINFO] [--pg-only]
//                      [--ways a,b,c,...]
// --ways runs only the ways named (a b c c10 cp e v w w0 of both tables); a ratio is printed when
// both of its ways ran.
// With --dir the generated SQLite databases are kept there and reused by later runs. With --pg
// the same sizes run on that server as well, in databases bench_depr_<size> that are created
// there (and reused) on the first run.
#include "core/Depreciation.h"
#include "db/BulkReader.h"
#include "db/DemoData.h"
#include "db/DepreciationRun.h"
#include "db/EngineDriver.h"
#include "db/Schema.h"

#include <QFile>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace toreval;

namespace {

const QDate StatMonth(2024, 5, 28);
QStringList g_ways; // empty: every way

bool wanted(const char *way)
{
    return g_ways.isEmpty() || g_ways.contains(QLatin1String(way));
}
const int StatYear = 2024;

struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
    qint64 rows = 0;
};

double cpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// One run; `best` keeps the lowest wall and the lowest CPU time seen. A way left out by --ways
// keeps rows -1.
void measure(Timing &best, bool first, const std::function<qint64()> &run, const char *way)
{
    if (!wanted(way)) {
        best.rows = -1;
        return;
    }
    QElapsedTimer wall;
    const double cpu0 = cpuNowMs();
    wall.start();
    const qint64 rows = run();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpuMs = cpuNowMs() - cpu0;
    if (first) {
        best = {wallMs, cpuMs, rows};
    } else {
        best.wallMs = std::min(best.wallMs, wallMs);
        best.cpuMs = std::min(best.cpuMs, cpuMs);
    }
}

// Months from the booking month to the month numbered `monthIndex` (year * 12 + month), in SQL.
QString monthDiffSql(Database &db)
{
    if (db.engine() == Engine::PostgreSQL)
        return QStringLiteral("(? - (cast(extract(year from F_begDate) as integer)*12 + cast(extract(month from F_begDate) as integer)))");
    return QStringLiteral("(? - (cast(substr(F_begDate,1,4) as integer)*12 + cast(substr(F_begDate,6,2) as integer)))");
}

// The work tables of the statements way: every column of the asset copied, the month counters
// of the annual table kept (the layout the statements fill).
void createStatementTables(Database &db)
{
    auto col = [](const char *n, ColumnType t, int size = 0) { return ColumnDef{QString::fromLatin1(n), t, size}; };
    const ColumnType L = ColumnType::Long, D = ColumnType::Double, T = ColumnType::Text;
    TableDef zj{QStringLiteral("stmtZJtj"),
                {col("F_ID", ColumnType::AutoId), col("F_mainID", L), col("F_code", T, 50), col("F_name", T, 255),
                 col("F_type", T, 100), col("F_useDept", T, 50), col("F_address", T, 255), col("F_useState", T, 255),
                 col("F_user", T, 50), col("F_addtype", T, 50), col("F_begDate", ColumnType::Date),
                 col("F_OriginValue", D), col("F_endValue", D), col("F_method", T, 50), col("F_useYears", L),
                 col("F_amount", D), col("F_useMonths", L), col("F_curMonths", L), col("F_ytMonths", L),
                 col("F_curYears", L), col("F_ytYears", L), col("F_curZJ", D), col("F_leijiZJ", D), col("F_endZJ", D),
                 col("F_curZJvalue", D), col("F_rate", D)},
                true};
    TableDef nd{QStringLiteral("stmtNDzjtj"),
                {col("F_ID", ColumnType::AutoId), col("F_mainID", L), col("F_code", T, 50), col("F_name", T, 255),
                 col("F_type", T, 100), col("F_useDept", T, 50), col("F_begDate", ColumnType::Date),
                 col("F_OriginValue", D), col("F_endValue", D), col("F_method", T, 50), col("F_useYears", L),
                 col("F_useMonths", L)},
                true};
    for (int i = 1; i <= 12; ++i)
        nd.columns << ColumnDef{QStringLiteral("F_curMonth%1").arg(i), L};
    for (int i = 1; i <= 12; ++i)
        nd.columns << ColumnDef{QStringLiteral("F_curYear%1").arg(i), L};
    for (int i = 1; i <= 12; ++i)
        nd.columns << ColumnDef{QStringLiteral("F_%1").arg(i), D};
    nd.columns << ColumnDef{QStringLiteral("F_NDzj"), D};
    for (const TableDef &t : {zj, nd}) {
        db.exec(QStringLiteral("drop table if exists %1").arg(db.dialect().tempTableName(t.name)));
        db.exec(Schema::createTableSql(db.dialect(), t));
    }
}

// The display query walked while rows are written back: the whole result is fetched first (a
// forward-only query on PostgreSQL streams its rows and ends when another statement runs).
QSqlQuery walk(Database &db, const QString &sql)
{
    QSqlQuery q(db.handle());
    if (!q.exec(sql))
        throw DbError(q.lastError().text(), sql);
    return q;
}

// (a) monthly: the statements, then the double-declining-balance rows one at a time.
qint64 monthByStatements(Database &db, const QDate &month)
{
    QVariantList selectionValues;
    const QString selection = depreciationSelection(DepreciationRunOptions::forStatistics(), &selectionValues, db.driver());
    const qint64 index = qint64(month.year()) * 12 + month.month();
    const QString md = monthDiffSql(db);

    db.exec(QStringLiteral("delete from stmtZJtj"));
    QVariantList values = {index, index, index};
    values += selectionValues;
    db.exec(QStringLiteral("insert into stmtZJtj(F_code,F_name,F_type,F_useDept,F_begDate,F_OriginValue,F_endValue,"
                           "F_method,F_useYears,F_useMonths,F_curMonths,F_ytMonths,F_curYears) "
                           "select F_code,F_name,F_type,F_useDept,F_begDate,F_OriginValue,F_EndValue,F_Method,"
                           "F_UseYears,(F_UseYears*12),%1,(%1 %% 12),((%1-1)/12 + 1) from t_Assets where ")
                .arg(md)
                .replace(QStringLiteral("%%"), QStringLiteral("%"))
                + selection,
            values);
    db.exec(QStringLiteral("update stmtZJtj set F_ytMonths = 12 where (F_ytMonths = 0)"));
    db.exec(QStringLiteral("update stmtZJtj set F_curZJ = ((F_OriginValue-F_endValue)/(F_useYears*12)), "
                           "F_leijiZJ = ((F_OriginValue-F_endValue)/(F_useYears*12))*(F_curMonths) "
                           "where (F_method like ?) and (F_curMonths > 0)"),
            {QStringLiteral("%平均%")});
    db.exec(QStringLiteral("update stmtZJtj set F_curZJ = ((F_OriginValue-F_endValue)*2*(F_useYears-F_curYears+1)"
                           "/(F_useYears*(F_useYears+1)*12)), F_leijiZJ = ((F_OriginValue-F_endValue)*"
                           "(F_curYears-1)*(2*F_useYears-F_curYears+2))/(F_useYears*(F_useYears+1)) "
                           "where (F_method like ?) and (F_curMonths > 0)"),
            {QStringLiteral("%总和%")});
    db.exec(QStringLiteral("update stmtZJtj set F_leijiZJ = F_leijiZJ + F_curZJ * F_ytMonths "
                           "where (F_method like ?) and (F_curMonths > 0)"),
            {QStringLiteral("%总和%")});
    db.exec(QStringLiteral("update stmtZJtj set F_curZJ = 0, F_leijiZJ = (F_OriginValue-F_endValue), "
                           "F_endZJ = F_endValue where F_curMonths > F_useMonths"));
    db.exec(QStringLiteral("update stmtZJtj set F_endZJ = F_OriginValue - F_leijiZJ"));

    // The walk over the display query; each double-declining-balance row is written back at once.
    QSqlQuery rows = walk(db, QStringLiteral("select * from stmtZJtj where (1=1) order by F_code"));
    const QSqlRecord rec = rows.record();
    const int cId = rec.indexOf("F_ID"), cMethod = rec.indexOf("F_method"), cN = rec.indexOf("F_useYears"),
              cK = rec.indexOf("F_curYears"), cU = rec.indexOf("F_useMonths"), cM = rec.indexOf("F_curMonths"),
              cY = rec.indexOf("F_ytMonths"), cP = rec.indexOf("F_OriginValue"), cS = rec.indexOf("F_endValue");
    QSqlQuery update(db.handle());
    update.prepare(QStringLiteral("update stmtZJtj set F_curZJ = ?, F_leijiZJ = ?, F_endZJ = ? where F_ID = ?"));
    qint64 count = 0;
    while (rows.next()) {
        ++count;
        if (!rows.value(cMethod).toString().contains(QStringLiteral("双倍余额")))
            continue;
        double cur = 0, acc = 0, net = 0;
        if (ComputeDepreciation(rows.value(cN).toInt(), rows.value(cK).toInt(), rows.value(cU).toInt(),
                                rows.value(cM).toInt(), rows.value(cY).toInt(), rows.value(cP).toDouble(),
                                rows.value(cS).toDouble(), cur, acc, net)) {
            update.bindValue(0, cur);
            update.bindValue(1, acc);
            update.bindValue(2, net);
            update.bindValue(3, rows.value(cId));
            if (!update.exec())
                throw DbError(QStringLiteral("update failed"));
        }
    }
    return count;
}

// (a) annual: insert-select with the twelve month counts, then every row walked and written back,
// then the totals.
qint64 yearByStatements(Database &db, int year)
{
    QVariantList selectionValues;
    const QString selection = depreciationSelection(DepreciationRunOptions::forAnnual(), &selectionValues, db.driver());
    const QString md = monthDiffSql(db);
    QStringList targets, exprs;
    QVariantList values;
    for (int i = 1; i <= 12; ++i) {
        targets << QStringLiteral("F_curMonth%1").arg(i);
        exprs << md;
        values << qint64(year) * 12 + i;
    }
    for (int i = 1; i <= 12; ++i) {
        targets << QStringLiteral("F_curYear%1").arg(i);
        exprs << QStringLiteral("((%1-1)/12 + 1)").arg(md);
        values << qint64(year) * 12 + i;
    }
    values += selectionValues;
    db.exec(QStringLiteral("delete from stmtNDzjtj"));
    db.exec(QStringLiteral("insert into stmtNDzjtj(F_code,F_name,F_type,F_useDept,F_begDate,F_OriginValue,F_endValue,"
                           "F_method,F_useYears,F_useMonths,%1) select F_code,F_name,F_type,F_useDept,F_begDate,"
                           "F_OriginValue,F_EndValue,F_Method,F_UseYears,(F_UseYears*12),%2 from t_Assets where ")
                    .arg(targets.join(','), exprs.join(','))
                + selection,
            values);

    QSqlQuery rows = walk(db, QStringLiteral("select * from stmtNDzjtj where (1=1) order by F_code"));
    const QSqlRecord rec = rows.record();
    const int cId = rec.indexOf("F_ID"), cMethod = rec.indexOf("F_method"), cN = rec.indexOf("F_useYears"),
              cU = rec.indexOf("F_useMonths"), cP = rec.indexOf("F_OriginValue"), cS = rec.indexOf("F_endValue"),
              cM1 = rec.indexOf("F_curMonth1"), cK1 = rec.indexOf("F_curYear1");
    QStringList sets;
    for (int i = 1; i <= 12; ++i)
        sets << QStringLiteral("F_%1 = ?").arg(i);
    QSqlQuery update(db.handle());
    update.prepare(QStringLiteral("update stmtNDzjtj set %1 where F_ID = ?").arg(sets.join(',')));
    qint64 count = 0;
    while (rows.next()) {
        ++count;
        const QString method = rows.value(cMethod).toString();
        const int kind = method.contains(QStringLiteral("双倍余额")) ? 3
                         : method.contains(QStringLiteral("总和"))  ? 2
                         : method.contains(QStringLiteral("平均"))  ? 1
                                                                    : 0;
        if (kind == 0)
            continue;
        const int n = rows.value(cN).toInt(), U = rows.value(cU).toInt();
        const double P = rows.value(cP).toDouble(), S = rows.value(cS).toDouble();
        for (int i = 0; i < 12; ++i) {
            const int m = rows.value(cM1 + i).toInt(), k = rows.value(cK1 + i).toInt();
            std::optional<double> amount = 0.0;
            if (m <= U) {
                amount = kind == 3   ? monthDoubleDeclining(n, k, m, P, S)
                         : kind == 2 ? monthSumOfYears(n, k, m, P, S)
                                     : monthStraightLine(n, m, P, S);
            }
            update.bindValue(i, amount ? QVariant(*amount) : QVariant());
        }
        update.bindValue(12, rows.value(cId));
        if (!update.exec())
            throw DbError(QStringLiteral("update failed"));
    }
    db.exec(QStringLiteral("update stmtNDzjtj set F_NDzj = F_1 + F_2 + F_3 + F_4 + F_5 + F_6 + F_7 + F_8 + F_9 + "
                           "F_10 + F_11 + F_12"));
    return count;
}

// (c) the floor: the selected rows read once, every column the engine reads touched; with
// `texts` also the four texts the work table once copied (c10). Read in a transaction, as the
// engine reads (PostgreSQL: one cursor); `paged` reads outside one (PostgreSQL: a query per page
// of rows in key order, the earlier reader, cp).
qint64 scan(Database &db, const DepreciationRunOptions &options, bool texts, bool paged = false)
{
    std::optional<Transaction> tx;
    if (!paged)
        tx.emplace(db);
    QVariantList values;
    const QString condition = depreciationSelection(options, &values, db.driver());
    QStringList columns = {"F_ID", "F_begDate", "F_OriginValue", "F_EndValue", "F_Method", "F_UseYears"};
    if (texts)
        columns << "F_code" << "F_name" << "F_type" << "F_useDept";
    // In one transaction the rows come as the engine reads them (PostgreSQL: in the server's order).
    auto reader = paged || db.engine() != Engine::PostgreSQL
                      ? BulkReader::open(db, columns, QStringLiteral("t_Assets"), condition, values)
                      : BulkReader::open(db, columns, QStringLiteral("t_Assets"), condition, values, QString());
    qint64 rows = 0;
    double sum = 0;
    qint64 days = 0;
    while (reader->next()) {
        ++rows;
        sum += reader->toDouble(2) - reader->toDouble(3) + double(reader->toInt(5)) + double(reader->toInt(0));
        days += reader->toDate(1).day() + reader->toSharedString(4).size();
        for (int c = 6; c < columns.size(); ++c)
            days += reader->isNull(c) ? 0 : 1;
    }
    if (sum == -1.0 && days == -1) // keeps the reads from being optimised away
        std::puts("");
    return rows;
}

// (e) the command line's CSV, written to /dev/null.
qint64 csvOut(Database &db, bool year)
{
    QFile sink(QStringLiteral("/dev/null"));
    if (!sink.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("cannot open /dev/null"));
    return year ? WriteYearDepreciationCsv(db, StatYear, DepreciationRunOptions::forAnnual(), sink)
                : WriteMonthDepreciationCsv(db, StatMonth, DepreciationRunOptions::forStatistics(), sink);
}

// (v) the footer's read of a view: row count and the sums of its figures.
qint64 viewSums(Database &db, const QString &view, const QStringList &columns)
{
    // On PostgreSQL each value is summed as the exact decimal of its double, so that the order the
    // plan adds the rows in (a parallel plan differs from run to run) cannot change the last cent.
    const QString term = db.engine() == Engine::SQLite ? QStringLiteral("%1") : QStringLiteral("cast(%1 as numeric)");
    QStringList sums;
    for (const QString &c : columns)
        sums << QStringLiteral("sum(%1)").arg(term.arg(c));
    return db.scalar(QStringLiteral("select count(*), %1 from %2").arg(sums.join(','), view)).toLongLong();
}

// Row count and sums of a work table's figures, to check that (a) and (b) agree.
QString fingerprint(Database &db, const QString &table, const QStringList &columns)
{
    // On PostgreSQL each value is summed as the exact decimal of its double, so that the order the
    // plan adds the rows in (a parallel plan differs from run to run) cannot change the last cent.
    const QString term = db.engine() == Engine::SQLite ? QStringLiteral("%1") : QStringLiteral("cast(%1 as numeric)");
    QStringList sums;
    for (const QString &c : columns)
        sums << QStringLiteral("sum(%1)").arg(term.arg(c));
    QSqlQuery q = db.exec(QStringLiteral("select count(*), %1 from %2").arg(sums.join(','), table));
    q.next();
    QStringList parts = {q.value(0).toString()};
    for (int i = 1; i <= columns.size(); ++i)
        parts << QString::number(q.value(i).toDouble(), 'f', 2);
    return parts.join(' ');
}

// Fills an empty register with `assets` generated assets.
bool generate(Database &db, qint64 assets)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuNowMs();
    DemoDataOptions o;
    o.assets = assets;
    o.seed = 1;
    o.lastBookingDate = QDate(2024, 12, 31);
    DemoData::generate(db, o);
    std::printf("generated %lld assets in %.0f ms wall, %.0f ms CPU\n", assets, double(t.elapsed()), cpuNowMs() - cpu0);
    std::fflush(stdout);
    return true;
}

std::unique_ptr<Database> sqliteRegisterOf(qint64 assets, const QString &dir)
{
    const QString file = QDir(dir).filePath(QStringLiteral("bench-%1.db").arg(assets));
    QString error;
    if (QFileInfo::exists(file)) {
        auto db = Schema::openPrepared(ConnectionSpec::sqlite(file), &error);
        if (db && db->scalar("select count(*) from t_Assets").toLongLong() == assets)
            return db;
        db.reset();
        QFile::remove(file);
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
    }
    auto db = Schema::createSqlitePrepared(file, &error);
    if (!db) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(error));
        return nullptr;
    }
    generate(*db, assets);
    return db;
}

// The database bench_depr_<assets> on the server of `conninfo`, created and filled when it is
// missing or holds another number of assets.
std::unique_ptr<Database> pgRegisterOf(qint64 assets, const QString &conninfo)
{
    const ConnectionSpec server = ConnectionSpec::fromConnInfo(conninfo);
    const QString name = QStringLiteral("bench_depr_%1").arg(assets);
    ConnectionSpec spec = server;
    spec.dbname = name;
    QString error;
    {
        auto admin = Database::open(server, &error);
        if (!admin) {
            std::fprintf(stderr, "cannot connect to %s: %s\n", qPrintable(conninfo), qPrintable(error));
            return nullptr;
        }
        if (admin->scalar("select count(*) from pg_database where datname = ?", {name}).toInt() == 0)
            admin->exec(QStringLiteral("create database %1").arg(name));
    }
    auto db = Schema::openPrepared(spec, &error);
    if (!db) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(name), qPrintable(error));
        return nullptr;
    }
    const qint64 have = db->scalar("select count(*) from t_Assets").toLongLong();
    if (have == assets)
        return db;
    if (have != 0) {
        std::fprintf(stderr, "%s holds %lld assets, not %lld: drop it first\n", qPrintable(name), have, assets);
        return nullptr;
    }
    generate(*db, assets);
    db->exec(QStringLiteral("analyze"));
    return db;
}

void printRow(const char *engine, qint64 assets, const char *table, const char *way, const Timing &t)
{
    if (t.rows < 0)
        return;
    std::printf("%-6s %9lld  %-6s  %-26s %10.0f %10.0f %9lld\n", engine, assets, table, way, t.wallMs, t.cpuMs, t.rows);
    std::fflush(stdout);
}

void printRatio(const char *engine, qint64 assets, const char *table, const char *name, const Timing &x,
                const Timing &y)
{
    if (x.rows < 0 || y.rows < 0)
        return;
    std::printf("%-6s %9lld  %-6s  %-28s %6.2fx CPU %6.2fx wall\n", engine, assets, table, name, x.cpuMs / y.cpuMs,
                x.wallMs / y.wallMs);
    std::fflush(stdout);
}


// (w) the window's first page: the first 200 rows in code order, every column.
qint64 firstPage(Database &db, const QString &table)
{
    QSqlQuery q = db.exec(QStringLiteral("select * from %1 where (1=1) order by F_code limit 200").arg(table));
    qint64 rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

// Every way on one register, `repeat` interleaved rounds, then the table and the ratios.
void runOn(const char *engine, Database &db, qint64 n, int repeat)
{
    // The statements run on a connection of their own, with the engine's default settings.
    QString error;
    auto plain = Schema::openPrepared(db.spec(), &error);
    if (!plain)
        throw DbError(QStringLiteral("cannot open: ") + error);
    // SQLite: the statements way keeps its work tables in the default temporary store (a file once
    // the page cache is full), as the statement pipeline always had them; the setting drops the
    // connection's temporary tables, so it comes before they are made.
    if (plain->engine() == Engine::SQLite)
        plain->exec(QStringLiteral("pragma temp_store = default"));
    createStatementTables(*plain);
    const QStringList monthFigures = {"F_curZJ", "F_leijiZJ", "F_endZJ"};
    QStringList yearFigures;
    for (int i = 1; i <= 12; ++i)
        yearFigures << QStringLiteral("F_%1").arg(i);
    yearFigures << "F_NDzj";

    Timing ma, mb, mc, mp, mt, me, mv, mw, mw0, ya, yb, yc, ye, yv;
    const bool server = db.engine() != Engine::SQLite;
    QString fa, fb, ga, gb;
    // Rounds interleave the ways, so that a busy spell of the machine hits all of them.
    for (int round = 0; round < repeat; ++round) {
        const bool first = round == 0;
        measure(ma, first, [&] { return monthByStatements(*plain, StatMonth); }, "a");
        measure(mb, first, [&] {
            return qint64(CalcMonthDepreciation(db, StatMonth, DepreciationRunOptions::forStatistics()));
        }, "b");
        measure(mv, first, [&] { return viewSums(db, "tempZJtj", monthFigures); }, "v");
        measure(mw, first, [&] { return firstPage(db, "tempZJtj"); }, "w");
        measure(mw0, first, [&] { return firstPage(*plain, "stmtZJtj"); }, "w0");
        measure(mc, first, [&] { return scan(db, DepreciationRunOptions::forStatistics(), false); }, "c");
        measure(mt, first, [&] { return scan(db, DepreciationRunOptions::forStatistics(), true); }, "c10");
        if (server)
            measure(mp, first, [&] { return scan(db, DepreciationRunOptions::forStatistics(), false, true); }, "cp");
        measure(me, first, [&] { return csvOut(db, false); }, "e");
        measure(ya, first, [&] { return yearByStatements(*plain, StatYear); }, "a");
        measure(yb, first, [&] {
            return qint64(CalcYearDepreciation(db, StatYear, DepreciationRunOptions::forAnnual()));
        }, "b");
        measure(yv, first, [&] { return viewSums(db, "tempNDzjtj", yearFigures); }, "v");
        measure(yc, first, [&] { return scan(db, DepreciationRunOptions::forAnnual(), false); }, "c");
        measure(ye, first, [&] { return csvOut(db, true); }, "e");
        if (first && wanted("a") && wanted("b")) {
            fa = fingerprint(*plain, "stmtZJtj", monthFigures);
            fb = fingerprint(db, "tempZJtj", monthFigures);
            ga = fingerprint(*plain, "stmtNDzjtj", yearFigures);
            gb = fingerprint(db, "tempNDzjtj", yearFigures);
        }
        std::fprintf(stderr, "%s %lld: round %d of %d done\n", engine, n, round + 1, repeat);
    }
    std::printf("\n%-6s %9s  %-6s  %-26s %10s %10s %9s\n", "engine", "assets", "table", "way", "wall ms", "CPU ms",
                "rows");
    printRow(engine, n, "month", "(a) statements", ma);
    printRow(engine, n, "month", "(b) engine", mb);
    printRow(engine, n, "month", "(c) scan, engine's columns", mc);
    printRow(engine, n, "month", "(c10) scan, with 4 texts", mt);
    if (server)
        printRow(engine, n, "month", "(cp) scan by key-order pages", mp);
    printRow(engine, n, "month", "(e) CSV of the CLI", me);
    printRow(engine, n, "month", "(v) view count and sums", mv);
    printRow(engine, n, "month", "(w) view, first 200 by code", mw);
    printRow(engine, n, "month", "(w0) same, full-width table", mw0);
    printRow(engine, n, "annual", "(a) statements", ya);
    printRow(engine, n, "annual", "(b) engine", yb);
    printRow(engine, n, "annual", "(c) scan, engine's columns", yc);
    printRow(engine, n, "annual", "(e) CSV of the CLI", ye);
    printRow(engine, n, "annual", "(v) view count and sums", yv);
    std::printf("\n");
    printRatio(engine, n, "month", "a/b engine vs statements", ma, mb);
    printRatio(engine, n, "month", "b/c engine vs scan", mb, mc);
    printRatio(engine, n, "month", "b/c10 engine vs 10-col scan", mb, mt);
    if (server)
        printRatio(engine, n, "month", "cp/c pages vs one cursor", mp, mc);
    printRatio(engine, n, "month", "e/b CLI vs engine", me, mb);
    printRatio(engine, n, "annual", "a/b engine vs statements", ya, yb);
    printRatio(engine, n, "annual", "b/c engine vs scan", yb, yc);
    printRatio(engine, n, "annual", "e/b CLI vs engine", ye, yb);
    if (fa.isEmpty()) {
        std::printf("\n");
        std::fflush(stdout);
        return;
    }
    std::printf("%-6s %9lld  month  figures (a) %s\n%27s figures (b) %s  %s\n", engine, n, qPrintable(fa), "",
                qPrintable(fb), fa == fb ? "same" : "DIFFERENT");
    std::printf("%-6s %9lld  annual figures (a) %s\n%27s figures (b) %s  %s\n\n", engine, n, qPrintable(ga), "",
                qPrintable(gb), ga == gb ? "same" : "DIFFERENT");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<qint64> sizes = {100000, 1000000};
    int repeat = 3;
    QString dir, pg;
    QStringList args = app.arguments().mid(1);
    // --pg-only: the PostgreSQL sizes alone.
    const bool pgOnly = args.removeAll(QStringLiteral("--pg-only")) > 0;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--sizes") {
            sizes.clear();
            for (const QString &s : args[i + 1].split(','))
                sizes << s.toLongLong();
        } else if (args[i] == "--repeat") {
            repeat = qMax(1, args[i + 1].toInt());
        } else if (args[i] == "--dir") {
            dir = args[i + 1];
        } else if (args[i] == "--ways") {
            g_ways = args[i + 1].split(',');
        } else if (args[i] == "--pg") {
            pg = args[i + 1];
        }
    }
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);

    std::printf("statistics month %s, year %d; lowest wall and lowest CPU time of %d interleaved rounds\n\n",
                qPrintable(StatMonth.toString("yyyy-MM")), StatYear, repeat);
    try {
        for (const qint64 n : pgOnly ? QList<qint64>() : sizes) {
            auto db = sqliteRegisterOf(n, dir);
            if (!db)
                return 1;
            runOn("sqlite", *db, n, repeat);
        }
        if (!pg.isEmpty()) {
            for (const qint64 n : sizes) {
                auto db = pgRegisterOf(n, pg);
                if (!db)
                    return 1;
                runOn("pg", *db, n, repeat);
            }
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(e.text()), qPrintable(e.statement()));
        return 1;
    }
    return 0;
}
