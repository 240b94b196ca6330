// The asset register on a generated SQLite register of 100,000 and 1,000,000 assets:
//   - opening the unfiltered list in the main window: the statement, the first page of rows
//     and the first paint of the window (grab), and the memory the process holds afterwards;
//   - a keystroke in the search bar to the first rows shown, for a code prefix and for a name
//     substring (the search runs on the typed text; the 200 ms pause the window waits for the
//     typing to stop comes on top of these figures);
//   - exporting nothing: the spreadsheet export has its own benchmark (bench_xlsx).
// Prints the lowest wall time of --repeat rounds.
//
//   bench_register [--sizes 100000,1000000] [--repeat 3] [--dir DIR]
// With --dir the generated databases are kept there and reused by later runs.
#include "db/DemoData.h"
#include "db/Schema.h"
#include "ui/common/DataGrid.h"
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
#include <QLineEdit>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<qint64> sizes = {100000, 1000000};
    int repeat = 3;
    QString dir;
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
        } else {
            std::fprintf(stderr, "usage: bench_register [--sizes N,N] [--repeat R] [--dir DIR]\n");
            return 2;
        }
    }
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);

    // Messages never block a benchmark.
    MessageService::install(std::make_shared<ScriptedMessageService>());

    std::printf("%9s  %-34s %10s %12s\n", "assets", "what", "ms", "rows listed");
    for (qint64 n : sizes) {
        auto db = registerOf(n, dir);
        if (!db)
            return 1;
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

        report("open the unfiltered list", bestOf(repeat, [&] {
                   combo->setCurrentIndex(0);
                   edit->clear();
               }, show));
        const qint64 rssAfter = rssKb();
        std::printf("%9lld  %-34s %10.1f MB resident (%+.1f MB for the window and its list)\n", n,
                    "memory", rssAfter / 1024.0, (rssAfter - rssBefore) / 1024.0);

        // Typing "ZC-00012": the last keystroke's search.
        report("code prefix 'ZC-00012'", bestOf(repeat, [&] {
                   combo->setCurrentIndex(1);
                   edit->setText(QStringLiteral("ZC-0001"));
               }, [&] {
                   edit->setText(QStringLiteral("ZC-00012"));
                   show();
               }));
        report("name substring '计算机'", bestOf(repeat, [&] {
                   combo->setCurrentIndex(2);
                   edit->setText(QStringLiteral("计算"));
               }, [&] {
                   edit->setText(QStringLiteral("计算机"));
                   show();
               }));
        report("name substring, no match 'qqq'", bestOf(repeat, [&] {
                   combo->setCurrentIndex(2);
                   edit->setText(QStringLiteral("qq"));
               }, [&] {
                   edit->setText(QStringLiteral("qqq"));
                   show();
               }));
        // Scrolling: the last page of the unfiltered list.
        combo->setCurrentIndex(0);
        edit->clear();
        show();
        report("scroll to the last row", bestOf(repeat, [] {}, [&] {
                   grid->setCurrentRow(grid->rowCount() - 1);
                   main.grab();
               }));
    }
    return 0;
}
