#pragma once
// The database used by one connection of this process alone, for the work that needs it so (a
// restore, a compaction). While an ExclusiveUse lives, the connections that others of the
// process keep to the same database (a grid's read-ahead, its background count, picture reads)
// are closed or their statements stopped, and no other connection to it opens: an open is
// refused with refusalText(). They open again when they are next used after it has ended.
#include <QString>

#include <functional>

namespace toreval {

class Database;

class ExclusiveUse
{
public:
    // Waits up to waitMs for the other connections to close.
    explicit ExclusiveUse(Database &holder, int waitMs = 3000);
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse &) = delete;
    ExclusiveUse &operator=(const ExclusiveUse &) = delete;

    // True when the holder is the only connection of the process to its database.
    bool ok() const { return m_ok; }
    // Why not, for the user.
    QString error() const { return m_error; }

    // Whoever keeps connections of its own registers what gives them up. It is called (on the
    // thread that starts an exclusive use, which may not be its own) with the key of the database
    // (Database::targetKey) and must close its connections to it soon, or stop their
    // statements, without waiting for the caller's thread.
    using Releaser = std::function<void(const QString &key)>;
    static int addReleaser(Releaser releaser);
    static void removeReleaser(int id);

    // True while some connection has the database of that key to itself.
    static bool inForce(const QString &key);
    // True when `who` may not open a connection to the database of that key now.
    static bool refuses(const QString &key, const Database *who);
    static QString refusalText();

private:
    QString m_key;
    bool m_entered = false;
    bool m_ok = false;
    QString m_error;
};

} // namespace toreval
