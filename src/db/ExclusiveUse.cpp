/*
 * Grants one Database sole use of its target database within this process. A registry keyed by the
 * target key records the holding connection and a nesting depth, so the same connection may enter
 * again while any other is refused. After entering, every registered releaser is called with the
 * key, then the constructor polls every 10 ms until no other connection to the key is open or
 * waitMs has passed. The destructor gives back one level and removes the entry at zero; inForce
 * and refuses read that registry.
 */
#include "ExclusiveUse.h"

#include "Database.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QThread>

#include <mutex>

namespace toreval {

namespace {

struct Holder
{
    const Database *db = nullptr;
    int depth = 0;
};

std::mutex g_lock;
QHash<QString, Holder> g_holders;

std::mutex g_releaserLock;
QMap<int, ExclusiveUse::Releaser> g_releasers;
int g_nextReleaser = 0;

} // namespace

ExclusiveUse::ExclusiveUse(Database &holder, int waitMs) : m_key(Database::targetKey(holder.spec()))
{
    {
        std::lock_guard guard(g_lock);
        Holder &h = g_holders[m_key];
        // Entry is granted when nobody holds the key or the same Database nests again; m_entered
        // tells the destructor whether to give a level back.
        if (h.depth == 0 || h.db == &holder) {
            h.db = &holder;
            ++h.depth;
            m_entered = true;
        }
    }
    if (!m_entered) {
        m_error = refusalText();
        return;
    }
    {
        // Held while they run, so that none of them is removed (and its owner gone) meanwhile.
        std::lock_guard guard(g_releaserLock);
        for (const Releaser &release : std::as_const(g_releasers))
            release(m_key);
    }
    QElapsedTimer waited;
    waited.start();
    int others = Database::openConnectionsTo(m_key, &holder);
    while (others > 0 && waited.elapsed() < waitMs) {
        QThread::msleep(10);
        others = Database::openConnectionsTo(m_key, &holder);
    }
    // Entered but not ok still holds the key until destruction, so other connections stay refused
    // meanwhile.
    m_ok = others == 0;
    if (!m_ok)
        m_error = QStringLiteral("本程序还有 %1 个数据库连接未能关闭").arg(others);
}

ExclusiveUse::~ExclusiveUse()
{
    if (!m_entered)
        return;
    std::lock_guard guard(g_lock);
    auto it = g_holders.find(m_key);
    if (it != g_holders.end() && --it->depth <= 0)
        g_holders.erase(it);
}

int ExclusiveUse::addReleaser(Releaser releaser)
{
    std::lock_guard guard(g_releaserLock);
    const int id = ++g_nextReleaser;
    g_releasers.insert(id, std::move(releaser));
    return id;
}

void ExclusiveUse::removeReleaser(int id)
{
    std::lock_guard guard(g_releaserLock);
    g_releasers.remove(id);
}

bool ExclusiveUse::inForce(const QString &key)
{
    std::lock_guard guard(g_lock);
    return g_holders.contains(key);
}

bool ExclusiveUse::refuses(const QString &key, const Database *who)
{
    std::lock_guard guard(g_lock);
    const auto it = g_holders.constFind(key);
    return it != g_holders.cend() && it->db != who;
}

QString ExclusiveUse::refusalText()
{
    return QStringLiteral("数据库正在恢复或压缩，请稍后再试");
}

} // namespace toreval
