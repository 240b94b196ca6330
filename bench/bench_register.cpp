// The asset register on a generated SQLite register of 100,000 and 1,000,000 assets:
//   - opening the unfiltered list in the main window: the statement, the first page of rows
//     and the first paint of the window (grab), and the memory the process holds afterwards;
//   - a keystroke in the search bar to the first rows shown, for a code prefix and for a name
//     substring (the search runs on the typed text; the 200 ms pause the window waits for the
//     typing to stop comes on top of these figures);
//   - searches with no or few matches in each of the eight search fields, 1 to 10 characters;
//   - when the row count and footer sums, counted off the GUI thread, arrive;
//   - the longest time the GUI thread is blocked while a search is typed key by key;
//   - the whole unfiltered list exported to .xlsx (time and peak memory of the export);
//   - the search index: its size, and what it costs an insert of all the assets.
// Prints the lowest wall time of --repeat rounds.
//
//   bench_register [--sizes 100000,1000000] [--repeat 3] [--dir DIR] [--pg CONNINFO] [--no-export]
//                  [--fields 1,2,...,8] [--export-only]
// With --dir the generated databases are kept there and reused by later runs. With --pg the
// search lines run on a PostgreSQL database of that connection (its assets are generated
// there when it holds a different number).
#include "db/AssetSearchIndex.h"
#include "db/DemoData.h"
#include "db/Schema.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/register/TFrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

using namespace toreval;

namespace {

qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak resident size back to the present one.
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

std::unique_ptr<Database> generated(std::unique_ptr<Database> db, qint64 assets)
{
    QElapsedTimer t;
    t.start();
    DemoDataOptions o;
    o.assets = assets;
    o.seed = 7;
    o.lastBookingDate = QDate(2026, 11, 30);
    DemoData::generate(*db, o);
    std::printf("generated %lld assets in %.1f s\n", assets, t.elapsed() / 1000.0);
    std::fflush(stdout);
    return db;
}

std::unique_ptr<Database> postgresRegister(qint64 assets, const QString &conninfo)
{
    const ConnectionSpec spec = ConnectionSpec::fromConnInfo(conninfo);
    QString error;
    auto db = Schema::openPrepared(spec, &error);
    if (!db) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(conninfo), qPrintable(error));
        return nullptr;
    }
    if (db->scalar("select count(*) from t_Assets").toLongLong() == assets)
        return db;
    db->exec("delete from t_Assets");
    db = generated(std::move(db), assets);
    db->exec("analyze t_Assets");
    return db;
}

std::unique_ptr<Database> registerOf(qint64 assets, const QString &dir)
{
    const QString file = QDir(dir).filePath(QStringLiteral("register-%1.db").arg(assets));
    QString error;
    if (QFileInfo::exists(file)) {
        auto db = Schema::openPrepared(ConnectionSpec::sqlite(file), &error);
        if (db && db->scalar("select count(*) from t_Assets").toLongLong() == assets)
            return db;
        db.reset();
        QFile::remove(file);
    }
    auto db = Schema::createSqlitePrepared(file, &error);
    if (!db) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(error));
        return nullptr;
    }
    return generated(std::move(db), assets);
}

double bestOf(int repeat, const std::function<void()> &prepare, const std::function<void()> &run)
{
    double best = 1e18;
    for (int i = 0; i < repeat; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// What the search index costs: its size, and the time of inserting the assets with and
// without it (the generator writes through the triggers); the migration that builds it.
void indexCost(qint64 assets, const QString &dir)
{
    double withoutMs = 0, withMs = 0;
    for (int withIndex = 0; withIndex < 2; ++withIndex) {
        const QString file = QDir(dir).filePath(QStringLiteral("cost-%1.db").arg(withIndex));
        QFile::remove(file);
        QString error;
        auto db = Database::createSqlite(file, &error);
        if (!db)
            return;
        Schema::migrate(*db, withIndex ? 0 : 4);
        Schema::createWorkTables(*db);
        QElapsedTimer t;
        t.start();
        DemoDataOptions o;
        o.assets = assets;
        o.seed = 7;
        o.lastBookingDate = QDate(2026, 11, 30);
        DemoData::generate(*db, o);
        (withIndex ? withMs : withoutMs) = double(t.nsecsElapsed()) / 1e6;
        if (withIndex) {
            qint64 bytes = 0;
            try {
                bytes = db->scalar("select sum(pgsize) from dbstat where name like 'fts_assets%'").toLongLong();
            } catch (const DbError &) {
            }
            const qint64 table = db->scalar("select sum(pgsize) from dbstat where name = 't_Assets'").toLongLong();
            std::printf("%9lld  %-34s %10.1f MB (t_Assets itself %.1f MB, file %.1f MB)\n", assets,
                        "search index size", bytes / 1048576.0, table / 1048576.0,
                        QFileInfo(file).size() / 1048576.0);
        } else {
            // The migration that builds the index over the rows already there.
            QElapsedTimer m;
            m.start();
            int messages = 0;
            Schema::setProgressListener([&](const QString &) { ++messages; });
            Schema::migrate(*db);
            Schema::setProgressListener({});
            std::printf("%9lld  %-34s %10.1f ms (%d progress messages)\n", assets, "migration 5 builds the index",
                        double(m.nsecsElapsed()) / 1e6, messages);
        }
        db.reset();
        QFile::remove(file);
    }
    std::printf("%9lld  %-34s %10.1f ms without, %.1f ms with the index (%+.0f %%)\n", assets,
                "generating the assets", withoutMs, withMs, (withMs / withoutMs - 1) * 100);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<qint64> sizes = {100000, 1000000};
    int repeat = 3;
    QString dir, pg;
    bool exportToo = true;
    bool exportOnly = false; // the first paint and the export, nothing else
    QList<int> fields = {1, 2, 3, 4, 5, 6, 7, 8};
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--sizes" && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &s : args[++i].split(','))
                sizes << s.toLongLong();
        } else if (args[i] == "--repeat" && i + 1 < args.size()) {
            repeat = args[++i].toInt();
        } else if (args[i] == "--dir" && i + 1 < args.size()) {
            dir = args[++i];
        } else if (args[i] == "--pg" && i + 1 < args.size()) {
            pg = args[++i];
        } else if (args[i] == "--fields" && i + 1 < args.size()) {
            fields.clear();
            for (const QString &f : args[++i].split(','))
                fields << f.toInt();
        } else if (args[i] == "--no-export") {
            exportToo = false;
        } else if (args[i] == "--export-only") {
            exportOnly = true;
        } else {
            std::fprintf(stderr, "usage: bench_register [--sizes N,N] [--repeat R] [--dir DIR] [--pg CONNINFO] "
                                 "[--no-export] [--export-only]\n");
            return 2;
        }
    }
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);

    // Messages never block a benchmark.
    MessageService::install(std::make_shared<ScriptedMessageService>());
    auto files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(files);

    if (pg.isEmpty() && !exportOnly)
        indexCost(sizes.value(0, 100000), dir);

    std::printf("%9s  %-34s %10s %12s\n", "assets", "what", "ms", "rows listed");
    for (qint64 n : sizes) {
        auto db = pg.isEmpty() ? registerOf(n, dir) : postgresRegister(n, pg);
        if (!db)
            return 1;
        const bool onPostgres = !pg.isEmpty();
        TdmData dm;
        dm.setDatabase(std::move(db));
        LoginState::instance().reset();
        LoginState::instance().CurrentOperator = QStringLiteral("admin");
        const qint64 rssBefore = rssKb();

        TFrmMain main;
        main.resize(1280, 800);
        main.initialiseOnShow();
        auto *combo = main.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        auto *edit = main.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        DataGrid *grid = main.assetGrid();
        auto show = [&] {
            main.RunAssetQuery();
            main.grab(); // the first paint, with the rows the view shows
        };
        auto report = [&](const char *what, double ms) {
            std::printf("%9lld  %-34s %10.1f %12d\n", n, what, ms, grid->rowCount());
            std::fflush(stdout);
        };

        GridModel *model = grid->model();
        report("open the unfiltered list", bestOf(repeat, [&] {
                   combo->setCurrentIndex(0);
                   edit->clear();
                   model->waitForTotals();
               }, show));
        {
            QElapsedTimer t;
            combo->setCurrentIndex(0);
            edit->clear();
            model->waitForTotals();
            t.start();
            show();
            model->waitForTotals();
            report("  its count and sums arrive after", double(t.nsecsElapsed()) / 1e6);
        }
        const qint64 rssAfter = rssKb();
        std::printf("%9lld  %-34s %10.1f MB resident (%+.1f MB for the window and its list)\n", n,
                    "memory", rssAfter / 1024.0, (rssAfter - rssBefore) / 1024.0);

        // The whole unfiltered list to .xlsx, read as one ordered stream.
        const auto exportWholeList = [&] {
            combo->setCurrentIndex(0);
            edit->clear();
            show();
            model->waitForTotals();
            const QString xlsx = QDir(dir).filePath(QStringLiteral("export-%1.xlsx").arg(n));
            QFile::remove(xlsx);
            files->answers = {xlsx};
            resetPeakMemory();
            const qint64 before = rssKb();
            const auto cpuMs = [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                       + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            };
            const double cpuBefore = cpuMs();
            QElapsedTimer t;
            t.start();
            dm.ExportGridToExcel(grid, QStringLiteral("资产"), false);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            const double cpu = cpuMs() - cpuBefore;
            const qint64 peak = statusKb("VmHWM:");
            std::printf("%9lld  %-34s %10.1f ms (CPU %.1f ms), peak %.1f MB (+%.1f MB over before), file %.1f MB\n",
                        n, "export the whole list to .xlsx", ms, cpu, peak / 1024.0, (peak - before) / 1024.0,
                        QFileInfo(xlsx).size() / 1048576.0);
            std::fflush(stdout);
            QFile::remove(xlsx);
        };
        if (exportOnly && !onPostgres) {
            exportWholeList();
            continue;
        }

        // Typing "ZC-00012": the last keystroke's search.
        report("code 'ZC-00012'", bestOf(repeat, [&] {
                   combo->setCurrentIndex(1);
                   edit->setText(QStringLiteral("ZC-0001"));
                   model->waitForTotals();
               }, [&] {
                   edit->setText(QStringLiteral("ZC-00012"));
                   show();
               }));
        // A common text whose rows all lie late in key order: the last tenth of the codes of
        // 100,000 or 1,000,000 assets.
        const QString late = QStringLiteral("ZC-09");
        report("code 'ZC-09', rows late in key", bestOf(repeat, [&] {
                   combo->setCurrentIndex(1);
                   edit->setText(QStringLiteral("x"));
                   model->waitForTotals();
               }, [&] {
                   edit->setText(late);
                   show();
               }));
        report("name '计算机'", bestOf(repeat, [&] {
                   combo->setCurrentIndex(2);
                   edit->setText(QStringLiteral("计算"));
                   model->waitForTotals();
               }, [&] {
                   edit->setText(QStringLiteral("计算机"));
                   show();
               }));
        report("name, no match 'qqq'", bestOf(repeat, [&] {
                   combo->setCurrentIndex(2);
                   edit->setText(QStringLiteral("qq"));
                   model->waitForTotals();
               }, [&] {
                   edit->setText(QStringLiteral("qqq"));
                   show();
               }));

        // Each search field, 1 to 10 characters: texts found nowhere, and pieces of one
        // asset's value (few matches). The slowest of the lengths is shown.
        const QString nowhere = QStringLiteral("鑫淼焱垚犇骉猋羴麤鱻");
        double slowestOfAll = 0;
        for (int field : std::as_const(fields)) {
            const QString column = AssetSearchIndex::columns().at(field - 1);
            QString sample;
            {
                QSqlQuery q = dm.database()->exec(QStringLiteral("select %1 from t_Assets where F_ID = ? ").arg(column),
                                                  {qint64(n / 2 + 17)});
                if (q.next())
                    sample = q.value(0).toString().trimmed();
            }
            double worstNone = 0, worstFew = 0;
            int fewRowsMax = 0;
            for (int len = 1; len <= 10; ++len) {
                combo->setCurrentIndex(field);
                const double none = bestOf(repeat, [&] { edit->setText(QStringLiteral("x")); model->waitForTotals(); }, [&] {
                    edit->setText(nowhere.left(len));
                    show();
                });
                if (none > 100)
                    std::printf("%9lld      slow: '%s' %.1f ms\n", n, qPrintable(nowhere.left(len)), none);
                worstNone = std::max(worstNone, none);
                if (sample.size() >= len) {
                    const QString piece = sample.right(len);
                    const double few = bestOf(repeat, [&] { edit->setText(QStringLiteral("x")); model->waitForTotals(); }, [&] {
                        edit->setText(piece);
                        show();
                    });
                    model->waitForTotals();
                    if (few > 100)
                        std::printf("%9lld      slow: '%s' %.1f ms, %d rows\n", n, qPrintable(piece), few, grid->rowCount());
                    worstFew = std::max(worstFew, few);
                    fewRowsMax = std::max(fewRowsMax, grid->rowCount());
                }
            }
            slowestOfAll = std::max({slowestOfAll, worstNone, worstFew});
            std::printf("%9lld  %-34s %10.1f ms none, %6.1f ms few (value '%s', up to %d rows)\n", n,
                        qPrintable(QStringLiteral("field %1 %2, 1-10 chars").arg(field).arg(column)), worstNone, worstFew,
                        qPrintable(sample.left(20)), fewRowsMax);
            std::fflush(stdout);
        }
        report("slowest search of the 8 fields", slowestOfAll);

        // Typing with the window's own pause: the longest stretch the GUI thread is busy.
        {
            qint64 longest = 0;
            QString longestAt; // the text typed last when it began
            QElapsedTimer beat;
            beat.start();
            QTimer ticker;
            ticker.setInterval(0);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                if (beat.nsecsElapsed() > longest) {
                    longest = beat.nsecsElapsed();
                    longestAt = edit->text();
                }
                beat.restart();
            });
            auto typeText = [&](int field, const QString &text) {
                combo->setCurrentIndex(field);
                edit->clear();
                model->waitForTotals();
                QElapsedTimer wait;
                beat.restart();
                ticker.start();
                for (int i = 1; i <= text.size(); ++i) {
                    edit->setText(text.left(i));
                    wait.start();
                    while (wait.elapsed() < 260) // a little over the window's 200 ms pause
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                model->waitForTotals();
                ticker.stop();
            };
            typeText(1, QStringLiteral("ZC-00012"));
            typeText(2, QStringLiteral("计算机"));
            typeText(7, QStringLiteral("仓库"));
            report("longest GUI block while typing", double(longest) / 1e6);
            std::printf("%9lld      (after typing '%s')\n", n, qPrintable(longestAt));
        }

        if (onPostgres || !exportToo)
            continue;
        exportWholeList();
    }
    return 0;
}
