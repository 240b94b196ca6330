// The picture tab on an asset with many large pictures (SQLite, pictures kept in the
// database):
//   - the growth of the database file for the pictures stored;
//   - opening the tab: the time until the list is shown, until the first tile is drawn and
//     until every tile is drawn, and the longest time the GUI thread did not run its event
//     loop meanwhile (measured by a 1 ms timer);
//   - opening it a second time (tiles kept per asset).
//
//   bench_pictures [--count 200] [--mb 3] [--dir DIR]
#include "db/PictureStore.h"
#include "db/Schema.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/register/PictureList.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace toreval;

namespace {

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Times every event the GUI thread handles: the longest one is the longest time the window
// could not react, in wall time and in the thread's own CPU time (the difference is time the
// machine gave to other processes).
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0 || !measuring) {
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = threadCpuNs();
        const bool r = QApplication::notify(receiver, event);
        longestWallNs = qMax(longestWallNs, wall.nsecsElapsed());
        longestCpuNs = qMax(longestCpuNs, threadCpuNs() - cpu);
        --m_depth;
        return r;
    }
    bool measuring = false;
    qint64 longestWallNs = 0, longestCpuNs = 0;

private:
    int m_depth = 0;
};

// A photograph-like JPEG (gradients and grain) of about the given size.
QByteArray photo(qint64 targetBytes)
{
    QByteArray bytes;
    int width = 2400;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const int height = width * 3 / 4;
        QImage image(width, height, QImage::Format_RGB32);
        QRandomGenerator rng(42);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int grain = int(rng.bounded(48)) - 24;
                line[x] = qRgb(qBound(0, x * 255 / width + grain, 255), qBound(0, y * 255 / height + grain, 255),
                               qBound(0, 128 + grain, 255));
            }
        }
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        if (qAbs(bytes.size() - targetBytes) < targetBytes / 10)
            break;
        width = int(width * std::sqrt(double(targetBytes) / bytes.size()));
    }
    return bytes;
}

struct Run
{
    double listedMs = 0, firstTileMs = -1, allTilesMs = 0, longestBlockMs = 0, longestEventMs = 0, longestEventCpuMs = 0;
};

Run openTab(PictureList &list, int mainId)
{
    Run run;
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - lastTick);
        lastTick = now;
    });
    auto firstTile = QObject::connect(&list, &PictureList::tileShown, [&] {
        if (run.firstTileMs < 0)
            run.firstTileMs = clock.nsecsElapsed() / 1e6;
    });
    bool done = false;
    auto allDone = QObject::connect(&list, &PictureList::tilesDone, [&] { done = true; });
    auto *app = static_cast<TimedApplication *>(QCoreApplication::instance());
    app->longestWallNs = app->longestCpuNs = 0;
    clock.start();
    ticker.start();
    const qint64 loadCpu = threadCpuNs();
    list.load(mainId);
    app->longestCpuNs = threadCpuNs() - loadCpu;
    app->longestWallNs = clock.nsecsElapsed();
    app->measuring = true;
    run.listedMs = clock.nsecsElapsed() / 1e6;
    longest = qMax(longest, clock.nsecsElapsed());
    lastTick = clock.nsecsElapsed();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    run.allTilesMs = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    app->measuring = false;
    run.longestEventMs = app->longestWallNs / 1e6;
    run.longestEventCpuMs = app->longestCpuNs / 1e6;
    if (run.firstTileMs < 0) // every tile kept: drawn with the list
        run.firstTileMs = run.listedMs;
    run.longestBlockMs = longest / 1e6;
    QObject::disconnect(firstTile);
    QObject::disconnect(allDone);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    int count = 200;
    double mb = 3;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--mb"))
            mb = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    }
    QTemporaryDir temp;
    if (dir.isEmpty())
        dir = temp.path();
    const QString file = dir + QStringLiteral("/pictures.db");
    QFile::remove(file);
    QString error;
    auto db = Schema::createSqlitePrepared(file, &error);
    if (!db) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    MessageService::install(std::make_shared<ScriptedMessageService>());
    db->exec(QStringLiteral("insert into t_Assets(F_code, F_name) values('P-1', '带图片的资产')"));
    const int asset = db->scalar(QStringLiteral("select max(F_ID) from t_Assets")).toInt();
    db->exec(QStringLiteral("update t_Assets set F_mainID = F_ID"));

    const QByteArray picture = photo(qint64(mb * 1024 * 1024));
    const QSize natural = QImage::fromData(picture).size();
    const qint64 before = QFileInfo(file).size();
    QElapsedTimer storing;
    storing.start();
    PictureStore store(*db);
    for (int i = 0; i < count; ++i) {
        // Each picture its own bytes: a comment segment after the start marker.
        QByteArray bytes = picture;
        const QByteArray comment = QByteArray::number(i).rightJustified(6, '0');
        bytes.insert(2, QByteArray("\xFF\xFE\x00\x08", 4) + comment);
        store.add(asset, QStringLiteral("照片%1").arg(i + 1), QStringLiteral(".jpg"), bytes);
    }
    const double storeMs = storing.nsecsElapsed() / 1e6;
    const qint64 after = QFileInfo(file).size();

    TdmData dm;
    dm.setDatabase(std::move(db));
    LoginState::instance().reset();
    LoginState::instance().CurrentOperator = QStringLiteral("admin");
    PictureList list;
    list.resize(900, 400);
    list.show();
    QCoreApplication::processEvents();

    std::printf("pictures: %d x %.2f MB JPEG (%dx%d)\n", count, picture.size() / 1048576.0, natural.width(),
                natural.height());
    std::printf("storing: %.0f ms; database %.1f MB -> %.1f MB (growth %.1f MB, %.2f x the picture bytes)\n", storeMs,
                before / 1048576.0, after / 1048576.0, (after - before) / 1048576.0,
                double(after - before) / (double(picture.size()) * count));
    const Run first = openTab(list, asset);
    std::printf("first visit:  listed %.1f ms, first tile %.1f ms, all tiles %.0f ms, longest gap of a 1 ms timer "
                "%.1f ms, longest GUI-thread step %.1f ms wall / %.1f ms CPU\n",
                first.listedMs, first.firstTileMs, first.allTilesMs, first.longestBlockMs, first.longestEventMs,
                first.longestEventCpuMs);
    const Run second = openTab(list, asset);
    std::printf("second visit: listed %.1f ms, first tile %.1f ms, all tiles %.0f ms, longest gap of a 1 ms timer "
                "%.1f ms, longest GUI-thread step %.1f ms wall / %.1f ms CPU\n",
                second.listedMs, second.firstTileMs, second.allTilesMs, second.longestBlockMs, second.longestEventMs,
                second.longestEventCpuMs);
    // The steps apart: reading one picture's data (the GUI thread's share of a tile) and
    // drawing one tile (a worker's share), in wall time.
    QList<double> reads, tiles;
    {
        PictureStore again(*dm.database());
        const QList<PictureRow> rows = again.list(asset);
        for (int i = 0; i < rows.size() && i < 40; ++i) {
            QElapsedTimer t;
            t.start();
            const QByteArray data = again.data(rows[i].id);
            reads << t.nsecsElapsed() / 1e6;
            t.restart();
            PictureList::makeTile(data, QStringLiteral(".jpg"), Qt::lightGray);
            tiles << t.nsecsElapsed() / 1e6;
        }
    }
    std::sort(reads.begin(), reads.end());
    std::sort(tiles.begin(), tiles.end());
    if (!reads.isEmpty())
        std::printf("one picture: data read median %.1f ms (max %.1f ms), tile median %.1f ms (max %.1f ms)\n",
                    reads[reads.size() / 2], reads.last(), tiles[tiles.size() / 2], tiles.last());
    std::printf("load average: %s", qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?\n");
                }())));
    return 0;
}
