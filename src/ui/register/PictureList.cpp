#include "PictureList.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/CommandRights.h"
#include "core/OwnThreadPool.h"
#include "core/AppPaths.h"
#include "db/Database.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TDLGeditCurList.h"
#include "ui/register/TfrmImageDisp.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace toreval {

namespace {

struct CachedTile
{
    qint64 size = 0;
    QString extension;
    QImage tile;
};
// Tiles kept per asset: F_mainID -> picture F_ID -> tile.
QHash<int, QHash<int, CachedTile>> &tileCache()
{
    static QHash<int, QHash<int, CachedTile>> cache;
    return cache;
}
constexpr int kMaxCachedTiles = 2000;
// Tiles drawn at once: one core is left to the GUI thread, so that drawing large pictures
// never holds up typing and painting on a small machine.
const int kParallelTiles = std::clamp(QThread::idealThreadCount() - 1, 1, 4);

// The threads that read and draw the tiles. Not the application's global pool: painting hands
// parts of its work to that pool and waits for them, so a picture being decoded there would
// hold up the paints of every window.
QThreadPool *tilePool()
{
    static QThreadPool *const pool = ownThreadPool(QStringLiteral("PictureList tiles"), kParallelTiles);
    return pool;
}

// A frame of two lines: style 1 raised, style 2 sunken.
void drawBorder3D(QPainter &p, int x, int y, int height, int width, int style)
{
    const QColor light(255, 255, 255), dark(128, 128, 128);
    const QColor topLeft = style == 1 ? light : dark;
    const QColor bottomRight = style == 1 ? dark : light;
    p.setPen(topLeft);
    p.drawLine(x, y, x + width, y);
    p.drawLine(x, y, x, y + height);
    p.setPen(bottomRight);
    p.drawLine(x, y + height, x + width, y + height);
    p.drawLine(x + width, y, x + width, y + height);
}

Database *database()
{
    TdmData *dm = dmData;
    return dm && dm->database() && dm->database()->isOpen() ? dm->database() : nullptr;
}

bool holdsRight(const char *code)
{
    return CommandRights::allowed(QByteArray(code).toInt());
}

QString imagesFolder()
{
    return AppPaths::programFolder() + QStringLiteral("images");
}

} // namespace

PictureList::PictureList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("ListView2"));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(80, 80));
    setGridSize(QSize(90, 120));
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    setUniformItemSizes(true);
}

PictureList::~PictureList()
{
    ++m_generation; // results still running are dropped
}

PictureList::TileGeometry PictureList::tileGeometry(const QSize &picture)
{
    TileGeometry g;
    const int width = qMax(1, picture.width()), height = qMax(1, picture.height());
    if (width > height) {
        const int h = height * 64 / width;
        const int o = (64 - h) / 2;
        g.frame = QRect(7, o + 7, 64, h + 1);
        g.picture = QRect(QPoint(8, o + 8), QPoint(71, o + h + 8)).adjusted(0, 0, -1, -1);
    } else {
        const int w = width * 64 / height;
        const int o = (64 - w) / 2;
        g.frame = QRect(o + 7, 7, w + 1, 64);
        g.picture = QRect(QPoint(o + 8, 8), QPoint(o + w + 8, 71)).adjusted(0, 0, -1, -1);
    }
    return g;
}

QImage PictureList::drawTile(const QImage &picture, const QColor &face)
{
    QImage tile(80, 80, QImage::Format_RGB32);
    tile.fill(face);
    QPainter p(&tile);
    drawBorder3D(p, 0, 0, 79, 79, 1);
    const TileGeometry g = tileGeometry(picture.size());
    drawBorder3D(p, g.frame.x(), g.frame.y(), g.frame.height(), g.frame.width(), 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(g.picture, picture);
    return tile;
}

QImage PictureList::gifTile(const QColor &face)
{
    QImage tile(80, 80, QImage::Format_RGB32);
    tile.fill(face);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    drawBorder3D(p, 0, 0, 79, 79, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3b, 0x7d, 0xd8));
    p.drawRoundedRect(QRectF(14, 18, 52, 44), 6, 6);
    p.setBrush(QColor(0xf9, 0xc8, 0x2b));
    p.drawEllipse(QPointF(28, 32), 6, 6);
    p.setBrush(QColor(0x2e, 0x9e, 0x4f));
    p.drawPolygon(QPolygonF({QPointF(18, 58), QPointF(38, 36), QPointF(62, 58)}));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(14, 18, 52, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("GIF "));
    return tile;
}

QImage PictureList::makeTile(const QByteArray &data, const QString &extension, const QColor &face)
{
    if (extension.toLower() == QLatin1String(".gif"))
        return gifTile(face);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // A JPEG decodes no larger than the tile needs, at a fraction of its size. Other readers
    // would only scale after decoding, and some do it wrongly (a PNG of two colours comes out
    // black).
    if (reader.format() == "jpeg" && natural.isValid() && (natural.width() > 128 || natural.height() > 128))
        reader.setScaledSize(natural.scaled(128, 128, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // Smooth scaling works on whole pixels: a picture of one bit per pixel, of a palette or of
    // grey levels is made one of colours first (scaled as it is, a two-colour one is garbage).
    if (picture.depth() < 32)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    // The proportions are those of the picture itself, not of the decoded size.
    const QSize shape = natural.isValid() ? natural : picture.size();
    return drawTile(picture.scaled(shape.scaled(128, 128, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                    face);
}

void PictureList::clearTileCache()
{
    tileCache().clear();
}

PictureRow PictureList::rowOf(const QListWidgetItem *item) const
{
    if (!item)
        return {};
    const int id = item->data(Qt::UserRole).toInt();
    for (const PictureRow &r : m_rows)
        if (r.id == id)
            return r;
    return {};
}

QListWidgetItem *PictureList::itemOf(int id) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(Qt::UserRole).toInt() == id)
            return item(i);
    return nullptr;
}

void PictureList::load(const QVariant &mainIdValue)
{
    ++m_generation;
    m_queue.clear();
    m_unreadable.clear();
    m_readFailureShown = false;
    clear();
    m_rows.clear();
    m_mainId = mainIdValue.isValid() ? mainIdValue.toInt() : 0;
    Database *db = database();
    if (!db || !mainIdValue.isValid())
        return;
    // Tiles kept for another database (after a reconnection) do not apply.
    static QString cacheConnection;
    if (db->handle().connectionName() != cacheConnection) {
        tileCache().clear();
        cacheConnection = db->handle().connectionName();
    }
    try {
        m_rows = PictureStore(*db).list(m_mainId);
    } catch (const DbError &e) {
        showDbError(tr("打开查询失败，请检查数据连接... "), e);
        return;
    }
    if (m_rows.isEmpty()) {
        emit tilesDone();
        return;
    }
    const QColor face = palette().color(QPalette::Button);
    QImage empty(80, 80, QImage::Format_RGB32);
    empty.fill(face);
    {
        QPainter p(&empty);
        drawBorder3D(p, 0, 0, 79, 79, 1);
    }
    const QIcon emptyIcon(QPixmap::fromImage(empty));
    QHash<int, CachedTile> &kept = tileCache()[m_mainId];
    setUpdatesEnabled(false);
    for (const PictureRow &r : std::as_const(m_rows)) {
        auto *entry = new QListWidgetItem(r.name, this);
        entry->setData(Qt::UserRole, r.id);
        entry->setToolTip(r.name + r.extension);
        const auto hit = kept.constFind(r.id);
        if (hit != kept.constEnd() && hit->size == r.dataSize && hit->extension == r.extension && r.dataSize > 0) {
            entry->setIcon(QIcon(QPixmap::fromImage(hit->tile)));
        } else {
            entry->setIcon(emptyIcon);
            m_queue << r;
        }
    }
    setUpdatesEnabled(true);
    if (m_queue.isEmpty())
        emit tilesDone();
    else
        schedulePump();
}

// The next step runs from the event loop, so the list is painted first and no step holds the
// GUI thread for longer than reading one picture.
void PictureList::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_pumpScheduled = false;
        pump();
    });
}

namespace {

// A picture's data read on a worker thread, on a connection of that task's own, with its tile.
struct WorkerTile
{
    bool read = false; // false: the worker could not read it; the GUI thread reads it then
    qint64 size = 0;
    QImage tile;
};

WorkerTile readAndDraw(const ConnectionSpec &spec, int id, const QString &extension, const QColor &face)
{
    WorkerTile out;
    QString error;
    std::unique_ptr<Database> db = Database::open(spec, &error);
    if (!db)
        return out;
    try {
        const QByteArray data = PictureStore(*db).data(id);
        out.read = !data.isEmpty();
        out.size = data.size();
        if (out.read)
            out.tile = PictureList::makeTile(data, extension, face);
    } catch (const DbError &) {
        out.read = false;
    }
    return out;
}

} // namespace

// Draws the tiles of the next pictures on worker threads. A picture kept in the database is
// read there too, on a connection of the worker's own, so that large pictures never hold up
// the GUI thread; a picture still in its old file (or one a worker could not read) is read
// here, on this thread's connection.
void PictureList::pump()
{
    Database *db = database();
    if (db && m_inFlight < kParallelTiles && !m_queue.isEmpty()) {
        const PictureRow row = m_queue.takeFirst();
        if (row.dataSize > 0 && !m_readHere.contains(row.id) && db->spec().openableElsewhere()) {
            ++m_inFlight;
            const int generation = m_generation;
            auto *watcher = new QFutureWatcher<WorkerTile>(this);
            connect(watcher, &QFutureWatcher<WorkerTile>::finished, this, [this, watcher, generation, row] {
                const WorkerTile result = watcher->result();
                watcher->deleteLater();
                --m_inFlight;
                if (!result.read) {
                    // Read it on this thread instead, as the first of the queue.
                    m_readHere.insert(row.id);
                    if (generation == m_generation)
                        m_queue.prepend(row);
                    schedulePump();
                    return;
                }
                for (PictureRow &r : m_rows)
                    if (r.id == row.id)
                        r.dataSize = result.size;
                tileReady(generation, row.id, result.tile);
            });
            watcher->setFuture(QtConcurrent::run(tilePool(), &readAndDraw, db->spec(), row.id, row.extension,
                                                 palette().color(QPalette::Button)));
            if (m_inFlight < kParallelTiles && !m_queue.isEmpty())
                schedulePump();
            return;
        }
        QByteArray data;
        try {
            PictureStore store(*db);
            data = row.dataSize > 0 ? store.data(row.id) : store.adoptFile(row, imagesFolder());
        } catch (const DbError &e) {
            // The picture keeps its entry (it is still stored); the failure is told once per list.
            if (!m_readFailureShown) {
                m_readFailureShown = true;
                showDbError(tr("读取图片失败，请检查数据连接... "), e);
            }
            schedulePump();
            return;
        }
        if (data.isEmpty()) {
            // Nothing to show: the picture gets no entry.
            delete itemOf(row.id);
            schedulePump();
            return;
        }
        for (PictureRow &r : m_rows)
            if (r.id == row.id)
                r.dataSize = data.size();
        ++m_inFlight;
        const int generation = m_generation;
        const int id = row.id;
        const QColor face = palette().color(QPalette::Button);
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation, id] {
            const QImage tile = watcher->result();
            watcher->deleteLater();
            --m_inFlight;
            tileReady(generation, id, tile);
        });
        watcher->setFuture(QtConcurrent::run(tilePool(), &PictureList::makeTile, data, row.extension, face));
        if (m_inFlight < kParallelTiles && !m_queue.isEmpty())
            schedulePump();
        return;
    }
    if (m_queue.isEmpty() && m_inFlight == 0) {
        askUnreadable();
        emit tilesDone();
    }
}

void PictureList::tileReady(int generation, int id, const QImage &tile)
{
    if (generation == m_generation) {
        if (tile.isNull()) {
            m_unreadable << id;
        } else if (QListWidgetItem *entry = itemOf(id)) {
            entry->setIcon(QIcon(QPixmap::fromImage(tile)));
            const PictureRow row = rowOf(entry);
            int total = 0;
            for (const auto &perAsset : std::as_const(tileCache()))
                total += perAsset.size();
            if (total >= kMaxCachedTiles) {
                const QHash<int, CachedTile> mine = tileCache().value(m_mainId);
                tileCache().clear();
                tileCache().insert(m_mainId, mine);
            }
            tileCache()[m_mainId].insert(id, {row.dataSize, row.extension, tile});
            emit tileShown(id);
        }
    }
    pump();
}

// Pictures that cannot be read: one question each, after the tiles are drawn.
void PictureList::askUnreadable()
{
    if (m_asking)
        return;
    m_asking = true;
    const int generation = m_generation;
    while (!m_unreadable.isEmpty() && generation == m_generation) {
        const int id = m_unreadable.takeFirst();
        const PictureRow row = rowOf(itemOf(id));
        if (row.id == 0)
            continue;
        const QString where = row.path.isEmpty() ? row.name + row.extension : row.path;
        const QString question = tr("读取文件：") + where + tr("时发生错误！") + QLatin1Char('\n') +
                                 tr("该文件不是标准格式的文件，或者该文件已经被损坏！") + QLatin1Char('\n') +
                                 tr("是否删除当前图片文件?");
        if (AskBeforeDeleting(question) == AnswerYes && holdsRight("203"))
            removePicture(id);
    }
    m_asking = false;
}

bool PictureList::removePicture(int id)
{
    Database *db = database();
    if (!db)
        return false;
    const PictureRow row = rowOf(itemOf(id));
    try {
        PictureStore(*db).remove(id);
    } catch (const DbError &e) {
        showDbError(tr("删除图片失败，请检查数据连接... "), e);
        return false;
    }
    tileCache()[m_mainId].remove(id);
    delete itemOf(id);
    m_rows.removeIf([id](const PictureRow &r) { return r.id == id; });
    logOperation(tr("删除资产图片：%1").arg(row.name));
    return true;
}

void PictureList::addPicture()
{
    Database *db = database();
    if (!db || m_mainId <= 0 || !holdsRight("201"))
        return;
    const QString source = FileDialogService::instance().openFile(
        this, tr("打开"), QString(),
        tr("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif);;JPEG 图片 (*.jpg *.jpeg);;位图 (*.bmp)"));
    if (source.isEmpty())
        return;
    const QString fileName = QFileInfo(source).fileName();
    const int dot = fileName.indexOf(QLatin1Char('.'));
    const QString initial = dot < 0 ? QString() : fileName.left(dot);
    TDLGeditCurList prompt(this);
    prompt.SetPrompt(tr("请输入图片的名称："));
    const QString name = prompt.AskPictureName(initial).trimmed();
    if (name.isEmpty())
        return;
    if (name.size() > 50) {
        ShowMess(tr("图片名称不能超过 50 个字符！"), MsgInformation);
        return;
    }
    const int lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = lastDot < 0 ? QString() : fileName.mid(lastDot);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return;
    int id = 0;
    try {
        id = PictureStore(*db).add(m_mainId, name, extension, data);
    } catch (const DbError &e) {
        showDbError(tr("新增图片失败，请检查数据连接... "), e);
        return;
    }
    logOperation(tr("新增资产图片：%1").arg(name));
    load(m_mainId);
    if (QListWidgetItem *entry = itemOf(id))
        setCurrentItem(entry);
}

void PictureList::replacePicture()
{
    Database *db = database();
    QListWidgetItem *entry = currentItem();
    if (!db || !entry || !holdsRight("202"))
        return;
    const PictureRow row = rowOf(entry);
    const int position = currentRow();
    QByteArray data;
    try {
        data = PictureStore(*db).data(row.id);
    } catch (const DbError &e) {
        showDbError(tr("读取图片失败，请检查数据连接... "), e);
        return;
    }
    const TfrmImageDisp::Result result = TfrmImageDisp::ShowPicture(this, data, row.name + row.extension);
    // An emptied picture ("清空" then "保存") leaves the picture as it was.
    if (!result.changed || result.data.isEmpty())
        return;
    try {
        if (!PictureStore(*db).replace(row.id, result.extension, result.data))
            return;
    } catch (const DbError &e) {
        showDbError(tr("修改图片失败，请检查数据连接... "), e);
        return;
    }
    tileCache()[m_mainId].remove(row.id);
    logOperation(tr("修改资产图片：%1").arg(row.name));
    load(m_mainId);
    setFocus();
    setCurrentRow(qMin(position, count() - 1));
}

void PictureList::renamePicture()
{
    Database *db = database();
    QListWidgetItem *entry = currentItem();
    if (!db || !entry || !holdsRight("202"))
        return;
    const PictureRow row = rowOf(entry);
    TDLGeditCurList prompt(this);
    prompt.SetPrompt(tr("请输入图片的名称："));
    const QString name = prompt.AskPictureName(row.name).trimmed();
    if (name.isEmpty() || name.toLower() == row.name.toLower())
        return;
    if (name.size() > 50) {
        ShowMess(tr("图片名称不能超过 50 个字符！"), MsgInformation);
        return;
    }
    try {
        if (!PictureStore(*db).rename(row.id, name))
            return;
    } catch (const DbError &e) {
        showDbError(tr("图片更名失败，请检查数据连接... "), e);
        return;
    }
    entry->setText(name);
    for (PictureRow &r : m_rows)
        if (r.id == row.id)
            r.name = name;
    logOperation(tr("图片更名：%1 改为 %2").arg(row.name, name));
}

void PictureList::deletePicture()
{
    QListWidgetItem *entry = currentItem();
    if (!entry || !holdsRight("203"))
        return;
    const PictureRow row = rowOf(entry);
    if (AskBeforeDeleting(tr("真的要删除当前图片 “%1”吗？").arg(row.name)) != AnswerYes)
        return;
    removePicture(row.id);
}

} // namespace toreval
