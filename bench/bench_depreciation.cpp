// Monthly and annual depreciation on a generated SQLite register of 100,000 and 1,000,000
// assets, three ways each:
//   (a) statements: the work table filled by an insert-select that computes the month counts in
//       SQL, the straight-line, sum-of-the-years'-digits and fully-depreciated rules as update
//       statements, then double-declining-balance rows (monthly) or every row (annual) updated
//       one at a time from a walk over the display query, each statement on its own;
//   (b) engine: CalcMonthDepreciation / CalcYearDepreciation (one read, figures in memory,
//       bulk insert in one transaction);
//   (c) scan: only reading the columns the engine needs from the selected rows (the floor).
// Prints the lowest wall and the lowest CPU time of --repeat interleaved rounds (the machine may
// be shared: CPU time is the steadier figure) and the ratios a/b and b/c. (a) runs on a
// connection of its own with default settings; a QtSql scan (c') is shown for comparison.
//
//   bench_depreciation [--sizes 100000,1000000] [--repeat 3] [--dir DIR]
// With --dir the generated databases are kept there and reused by later runs.
#include "core/Depreciation.h"
#include "db/BulkReader.h"
#include "db/DemoData.h"
#include "db/DepreciationRun.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace toreval;

namespace {

const QDate StatMonth(2024, 5, 28);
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

// One run; `best` keeps the lowest wall and the lowest CPU time seen.
void measure(Timing &best, bool first, const std::function<qint64()> &run)
{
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
QString monthDiffSql()
{
    return QStringLiteral("(? - (cast(substr(F_begDate,1,4) as integer)*12 + cast(substr(F_begDate,6,2) as integer)))");
}

// (a) monthly: the statements, then the double-declining-balance rows one at a time.
qint64 monthByStatements(Database &db, const QDate &month)
{
    QVariantList selectionValues;
    const QString selection = depreciationSelection(DepreciationRunOptions::forStatistics(), &selectionValues);
    const qint64 index = qint64(month.year()) * 12 + month.month();
    const QString md = monthDiffSql();

    db.exec(QStringLiteral("delete from tempZJtj"));
    QVariantList values = {index, index, index};
    values += selectionValues;
    db.exec(QStringLiteral("insert into tempZJtj(F_code,F_name,F_type,F_useDept,F_begDate,F_OriginValue,F_endValue,"
                           "F_method,F_useYears,F_useMonths,F_curMonths,F_ytMonths,F_curYears) "
                           "select F_code,F_name,F_type,F_useDept,F_begDate,F_OriginValue,F_EndValue,F_Method,"
                           "F_UseYears,(F_UseYears*12),%1,(%1 %% 12),((%1-1)/12 + 1) from t_Assets where ")
                .arg(md)
                .replace(QStringLiteral("%%"), QStringLiteral("%"))
                + selection,
            values);
    db.exec(QStringLiteral("update tempZJtj set F_ytMonths = 12 where (F_ytMonths = 0)"));
    db.exec(QStringLiteral("update tempZJtj set F_curZJ = ((F_OriginValue-F_endValue)/(F_useYears*12)), "
                           "F_leijiZJ = ((F_OriginValue-F_endValue)/(F_useYears*12))*(F_curMonths) "
                           "where (F_method like ?) and (F_curMonths > 0)"),
            {QStringLiteral("%平均%")});
    db.exec(QStringLiteral("update tempZJtj set F_curZJ = ((F_OriginValue-F_endValue)*2*(F_useYears-F_curYears+1)"
                           "/(F_useYears*(F_useYears+1)*12)), F_leijiZJ = ((F_OriginValue-F_endValue)*"
                           "(F_curYears-1)*(2*F_useYears-F_curYears+2))/(F_useYears*(F_useYears+1)) "
                           "where (F_method like ?) and (F_curMonths > 0)"),
            {QStringLiteral("%总和%")});
    db.exec(QStringLiteral("update tempZJtj set F_leijiZJ = F_leijiZJ + F_curZJ * F_ytMonths "
                           "where (F_method like ?) and (F_curMonths > 0)"),
            {QStringLiteral("%总和%")});
    db.exec(QStringLiteral("update tempZJtj set F_curZJ = 0, F_leijiZJ = (F_OriginValue-F_endValue), "
                           "F_endZJ = F_endValue where F_curMonths > F_useMonths"));
    db.exec(QStringLiteral("update tempZJtj set F_endZJ = F_OriginValue - F_leijiZJ"));

    // The walk over the display query; each double-declining-balance row is written back at once.
    QSqlQuery rows = db.exec(QStringLiteral("select * from tempZJtj where (1=1) order by F_code"));
    const QSqlRecord rec = rows.record();
    const int cId = rec.indexOf("F_ID"), cMethod = rec.indexOf("F_method"), cN = rec.indexOf("F_useYears"),
              cK = rec.indexOf("F_curYears"), cU = rec.indexOf("F_useMonths"), cM = rec.indexOf("F_curMonths"),
              cY = rec.indexOf("F_ytMonths"), cP = rec.indexOf("F_OriginValue"), cS = rec.indexOf("F_endValue");
    QSqlQuery update(db.handle());
    update.prepare(QStringLiteral("update tempZJtj set F_curZJ = ?, F_leijiZJ = ?, F_endZJ = ? where F_ID = ?"));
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
    const QString selection = depreciationSelection(DepreciationRunOptions::forAnnual(), &selectionValues);
    const QString md = monthDiffSql();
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
    db.exec(QStringLiteral("delete from tempNDzjtj"));
    db.exec(QStringLiteral("insert into tempNDzjtj(F_code,F_name,F_type,F_useDept,F_begDate,F_OriginValue,F_endValue,"
                           "F_method,F_useYears,F_useMonths,%1) select F_code,F_name,F_type,F_useDept,F_begDate,"
                           "F_OriginValue,F_EndValue,F_Method,F_UseYears,(F_UseYears*12),%2 from t_Assets where ")
                    .arg(targets.join(','), exprs.join(','))
                + selection,
            values);

    QSqlQuery rows = db.exec(QStringLiteral("select * from tempNDzjtj where (1=1) order by F_code"));
    const QSqlRecord rec = rows.record();
    const int cId = rec.indexOf("F_ID"), cMethod = rec.indexOf("F_method"), cN = rec.indexOf("F_useYears"),
              cU = rec.indexOf("F_useMonths"), cP = rec.indexOf("F_OriginValue"), cS = rec.indexOf("F_endValue"),
              cM1 = rec.indexOf("F_curMonth1"), cK1 = rec.indexOf("F_curYear1");
    QStringList sets;
    for (int i = 1; i <= 12; ++i)
        sets << QStringLiteral("F_%1 = ?").arg(i);
    QSqlQuery update(db.handle());
    update.prepare(QStringLiteral("update tempNDzjtj set %1 where F_ID = ?").arg(sets.join(',')));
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
    db.exec(QStringLiteral("update tempNDzjtj set F_NDzj = F_1 + F_2 + F_3 + F_4 + F_5 + F_6 + F_7 + F_8 + F_9 + "
                           "F_10 + F_11 + F_12"));
    return count;
}

// (c) the floor: the selected rows read once, every needed column touched.
qint64 scan(Database &db, const DepreciationRunOptions &options)
{
    QVariantList values;
    const QString condition = depreciationSelection(options, &values);
    const QStringList columns = {"F_ID",          "F_code",     "F_name",   "F_type",    "F_useDept",
                                 "F_begDate",     "F_OriginValue", "F_EndValue", "F_Method", "F_UseYears"};
    auto reader = BulkReader::open(db, columns, QStringLiteral("t_Assets"), condition, values);
    qint64 rows = 0;
    double sum = 0;
    qint64 days = 0;
    while (reader->next()) {
        ++rows;
        sum += reader->toDouble(6) - reader->toDouble(7) + double(reader->toInt(9)) + double(reader->toInt(0));
        days += reader->toDate(5).day() + reader->toSharedString(8).size();
        for (int c = 1; c <= 4; ++c)
            days += reader->isNull(c) ? 0 : 1;
    }
    if (sum == -1.0 && days == -1) // keeps the reads from being optimised away
        std::puts("");
    return rows;
}

// The same read through QtSql (values as QVariant), for comparison.
qint64 scanQtSql(Database &db, const DepreciationRunOptions &options)
{
    QVariantList values;
    const QString condition = depreciationSelection(options, &values);
    QSqlQuery q = db.exec(QStringLiteral("select F_ID,F_code,F_name,F_type,F_useDept,F_begDate,F_OriginValue,"
                                         "F_EndValue,F_Method,F_UseYears from t_Assets where ")
                              + condition,
                          values);
    qint64 rows = 0;
    double sum = 0;
    while (q.next()) {
        ++rows;
        for (int c = 0; c < 10; ++c)
            sum += q.value(c).isNull() ? 0 : 1;
        sum += q.value(6).toDouble();
    }
    if (sum == -1.0)
        std::puts("");
    return rows;
}

// Row count and sums of a work table's figures, to check that (a) and (b) agree.
QString fingerprint(Database &db, const QString &table, const QStringList &columns)
{
    QStringList sums;
    for (const QString &c : columns)
        sums << QStringLiteral("sum(%1)").arg(c);
    QSqlQuery q = db.exec(QStringLiteral("select count(*), %1 from %2").arg(sums.join(','), table));
    q.next();
    QStringList parts = {q.value(0).toString()};
    for (int i = 1; i <= columns.size(); ++i)
        parts << QString::number(q.value(i).toDouble(), 'f', 2);
    return parts.join(' ');
}

std::unique_ptr<Database> registerOf(qint64 assets, const QString &dir)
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
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuNowMs();
    DemoDataOptions o;
    o.assets = assets;
    o.seed = 1;
    o.lastBookingDate = QDate(2024, 12, 31);
    DemoData::generate(*db, o);
    std::printf("generated %lld assets in %.0f ms wall, %.0f ms CPU\n", assets, double(t.elapsed()), cpuNowMs() - cpu0);
    std::fflush(stdout);
    return db;
}

void printRow(qint64 assets, const char *table, const char *way, const Timing &t)
{
    std::printf("%9lld  %-6s  %-22s %10.0f %10.0f %9lld\n", assets, table, way, t.wallMs, t.cpuMs, t.rows);
    std::fflush(stdout);
}

void printRatios(qint64 assets, const char *table, const Timing &a, const Timing &b, const Timing &c)
{
    std::printf("%9lld  %-6s  a/b: %5.1fx CPU %5.1fx wall   b/c: %4.2fx CPU %4.2fx wall\n", assets, table,
                a.cpuMs / b.cpuMs, a.wallMs / b.wallMs, b.cpuMs / c.cpuMs, b.wallMs / c.wallMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<qint64> sizes = {100000, 1000000};
    int repeat = 3;
    QString dir;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--sizes") {
            sizes.clear();
            for (const QString &s : args[i + 1].split(','))
                sizes << s.toLongLong();
        } else if (args[i] == "--repeat") {
            repeat = qMax(1, args[i + 1].toInt());
        } else if (args[i] == "--dir") {
            dir = args[i + 1];
        }
    }
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);

    std::printf("statistics month %s, year %d; lowest wall and lowest CPU time of %d interleaved rounds\n\n", qPrintable(StatMonth.toString("yyyy-MM")),
                StatYear, repeat);
    try {
        for (const qint64 n : sizes) {
            auto db = registerOf(n, dir);
            if (!db)
                return 1;
            // The statements run on a connection of their own, with the engine's default settings.
            QString error;
            auto plain = Schema::openPrepared(db->spec(), &error);
            if (!plain) {
                std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
                return 1;
            }
            const QStringList monthFigures = {"F_curZJ", "F_leijiZJ", "F_endZJ"};
            QStringList yearFigures;
            for (int i = 1; i <= 12; ++i)
                yearFigures << QStringLiteral("F_%1").arg(i);
            yearFigures << "F_NDzj";

            Timing ma, mb, mc, md, ya, yb, yc;
            QString fa, fb, ga, gb;
            // Rounds interleave the ways, so that a busy spell of the machine hits all of them.
            for (int round = 0; round < repeat; ++round) {
                const bool first = round == 0;
                measure(ma, first, [&] { return monthByStatements(*plain, StatMonth); });
                measure(mb, first, [&] {
                    return qint64(CalcMonthDepreciation(*db, StatMonth, DepreciationRunOptions::forStatistics()));
                });
                measure(mc, first, [&] { return scan(*db, DepreciationRunOptions::forStatistics()); });
                measure(md, first, [&] { return scanQtSql(*db, DepreciationRunOptions::forStatistics()); });
                measure(ya, first, [&] { return yearByStatements(*plain, StatYear); });
                measure(yb, first, [&] {
                    return qint64(CalcYearDepreciation(*db, StatYear, DepreciationRunOptions::forAnnual()));
                });
                measure(yc, first, [&] { return scan(*db, DepreciationRunOptions::forAnnual()); });
                if (first) {
                    fa = fingerprint(*plain, "tempZJtj", monthFigures);
                    fb = fingerprint(*db, "tempZJtj", monthFigures);
                    ga = fingerprint(*plain, "tempNDzjtj", yearFigures);
                    gb = fingerprint(*db, "tempNDzjtj", yearFigures);
                }
                std::fprintf(stderr, "round %d of %d done\n", round + 1, repeat);
            }
            std::printf("\n%9s  %-6s  %-22s %10s %10s %9s\n", "assets", "table", "way", "wall ms", "CPU ms", "rows");
            printRow(n, "month", "(a) statements", ma);
            printRow(n, "month", "(b) engine", mb);
            printRow(n, "month", "(c) scan", mc);
            printRow(n, "month", "(c') scan through QtSql", md);
            printRow(n, "annual", "(a) statements", ya);
            printRow(n, "annual", "(b) engine", yb);
            printRow(n, "annual", "(c) scan", yc);
            std::printf("\n");
            printRatios(n, "month", ma, mb, mc);
            printRatios(n, "annual", ya, yb, yc);
            std::printf("%9lld  month   b/c': %4.2fx CPU %4.2fx wall\n", n, mb.cpuMs / md.cpuMs, mb.wallMs / md.wallMs);
            std::printf("%9lld  month  figures (a) %s\n%9s         figures (b) %s  %s\n", n, qPrintable(fa), "",
                        qPrintable(fb), fa == fb ? "same" : "DIFFERENT");
            std::printf("%9lld  annual figures (a) %s\n%9s         figures (b) %s  %s\n\n", n, qPrintable(ga), "",
                        qPrintable(gb), ga == gb ? "same" : "DIFFERENT");
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(e.text()), qPrintable(e.statement()));
        return 1;
    }
    return 0;
}
