#include "Database.h"

#include "ExclusiveUse.h"
#include "PgNative.h"
#include "SqliteNative.h"

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

#include <mutex>

namespace toreval {

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("toreval-%1").arg(counter.fetchAndAddOrdered(1) + 1);
}

QString errorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    // The server's first line is the reason; the lines after it quote the
    // prepared statement by its internal name, which tells a user nothing.
    t = t.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const QLatin1String severity : {QLatin1String("ERROR:"), QLatin1String("FATAL:")}) {
        if (t.startsWith(severity))
            t = t.mid(severity.size()).trimmed();
    }
    return t;
}

// The SQLite files connections of this process have open, by their canonical path, with the
// number of those connections.
std::mutex g_openFilesLock;
QHash<QString, int> g_openFiles;

// The connections of this process open now, with the key of their database.
std::mutex g_liveLock;
QHash<const Database *, QString> g_live;

QString canonicalFile(const QString &file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(file).absoluteFilePath() : canonical;
}

bool looksLikeSqliteFile(const QString &file)
{
    // A file this process has open is a database already; reading its header here would drop
    // the process's locks on it (see sqliteFileOpenHere).
    if (Database::sqliteFileOpenHere(file))
        return true;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    // A zero-length file is an empty SQLite database as far as the engine goes,
    // but it is not a database of this program; it is refused as well.
    return head == QByteArray("SQLite format 3\0", 16);
}
} // namespace

Database::Database(const ConnectionSpec &spec, QString name)
    : m_spec(spec), m_dialect(spec.engine), m_name(std::move(name))
{
}

bool Database::sqliteFileOpenHere(const QString &file)
{
    const QString key = canonicalFile(file);
    std::lock_guard guard(g_openFilesLock);
    return g_openFiles.value(key) > 0;
}

Database::~Database()
{
    closeConnection();
    QSqlDatabase::removeDatabase(m_name);
    if (!m_openFile.isEmpty()) {
        std::lock_guard guard(g_openFilesLock);
        if (--g_openFiles[m_openFile] <= 0)
            g_openFiles.remove(m_openFile);
    }
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Database::isOpen()
{
    reconnectIfLost();
    return handle().isOpen();
}

QString Database::targetKey(const ConnectionSpec &spec)
{
    if (spec.engine == Engine::SQLite)
        return QStringLiteral("sqlite:") + canonicalFile(spec.file);
    return QStringLiteral("pg:%1:%2/%3").arg(spec.host.trimmed().toLower()).arg(spec.port).arg(spec.dbname);
}

int Database::openConnectionsTo(const QString &key, const Database *except)
{
    std::lock_guard guard(g_liveLock);
    int n = 0;
    for (auto it = g_live.cbegin(); it != g_live.cend(); ++it)
        if (it.key() != except && it.value() == key)
            ++n;
    return n;
}

void Database::closeConnection()
{
    {
        std::lock_guard guard(g_liveLock);
        g_live.remove(this);
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid())
        return;
    if (m_spec.engine == Engine::PostgreSQL && pgAnyAhead() && db.isOpen())
        pgDropAhead(postgresHandle(*this));
    db.close();
}

bool Database::openConnection(QString *error)
{
    // While another connection of this process has the database to itself (a restore, a
    // compaction), no other one opens.
    if (ExclusiveUse::refuses(targetKey(m_spec), this)) {
        if (error)
            *error = ExclusiveUse::refusalText();
        return false;
    }
    QSqlDatabase db;
    if (QSqlDatabase::contains(m_name)) {
        db = QSqlDatabase::database(m_name, false);
    } else if (m_spec.engine == Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_spec.file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(m_spec.host);
        if (m_spec.port > 0)
            db.setPort(m_spec.port);
        db.setDatabaseName(m_spec.dbname);
        db.setUserName(m_spec.user);
        if (!m_spec.password.isEmpty())
            db.setPassword(m_spec.password);
        db.setConnectOptions(m_spec.driverOptions());
    }
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("数据库驱动不可用");
        return false;
    }
    if (!db.open()) {
        if (error)
            *error = errorText(db.lastError());
        return false;
    }
    if (m_spec.engine == Engine::SQLite && m_openFile.isEmpty()) {
        m_openFile = canonicalFile(m_spec.file);
        std::lock_guard guard(g_openFilesLock);
        ++g_openFiles[m_openFile];
    }
    const bool wasReconnecting = m_reconnecting;
    m_reconnecting = true; // the statements below run on this connection as it is
    try {
        if (m_spec.engine == Engine::SQLite) {
            // Reading the catalogue fails on a file that is not a database.
            exec(QStringLiteral("select count(*) from sqlite_master"));
            exec(QStringLiteral("pragma journal_mode=wal"));
            exec(QStringLiteral("pragma synchronous=normal"));
            exec(QStringLiteral("pragma foreign_keys=off"));
        } else {
            exec(QStringLiteral("set client_min_messages = warning"));
            exec(QStringLiteral("set datestyle = 'ISO, YMD'"));
        }
    } catch (const DbError &e) {
        m_reconnecting = wasReconnecting;
        if (error)
            *error = e.text();
        db.close();
        return false;
    }
    m_reconnecting = wasReconnecting;
    m_lost = false;
    m_closedOnPurpose = false;
    {
        std::lock_guard guard(g_liveLock);
        g_live.insert(this, targetKey(m_spec));
    }
    return true;
}

std::unique_ptr<Database> Database::open(const ConnectionSpec &spec, QString *error)
{
    if (spec.engine == Engine::SQLite) {
        QFileInfo fi(spec.file);
        if (!fi.exists() || !fi.isFile()) {
            if (error)
                *error = QStringLiteral("数据库文件不存在：%1").arg(spec.file);
            return nullptr;
        }
        if (!looksLikeSqliteFile(spec.file)) {
            if (error)
                *error = QStringLiteral("不是有效的数据库文件：%1").arg(spec.file);
            return nullptr;
        }
    }
    std::unique_ptr<Database> db(new Database(spec, nextConnectionName()));
    if (!db->openConnection(error))
        return nullptr;
    return db;
}

std::unique_ptr<Database> Database::createSqlite(const QString &file, QString *error)
{
    QFileInfo fi(file);
    if (fi.exists()) {
        if (error)
            *error = QStringLiteral("文件已存在：%1").arg(file);
        return nullptr;
    }
    if (!QDir().mkpath(fi.absolutePath())) {
        if (error)
            *error = QStringLiteral("无法创建目录：%1").arg(fi.absolutePath());
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(ConnectionSpec::sqlite(file), nextConnectionName()));
    if (!db->openConnection(error)) {
        db.reset();
        QFile::remove(file);
        return nullptr;
    }
    return db;
}

void Database::settleAhead()
{
    if (m_spec.engine == Engine::PostgreSQL && pgAnyAhead() && handle().isOpen())
        pgSettle(postgresHandle(*this));
}

QSqlQuery Database::run(const QString &sql, const std::function<void(QSqlQuery &)> &bind)
{
    if (m_compacting)
        throw DbError(QStringLiteral("正在压缩数据库，请稍后再试"), sql);
    reconnectIfLost();
    settleAhead();
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!bind) {
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    bind(q);
    if (!q.exec())
        fail(q.lastError(), sql);
    return q;
}

QSqlQuery Database::runOrRepeat(const QString &sql, const std::function<void(QSqlQuery &)> &bind)
{
    try {
        return run(sql, bind);
    } catch (const DbError &e) {
        if (!mayRepeatAfter(e, sql))
            throw;
    }
    return run(sql, bind);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    std::function<void(QSqlQuery &)> bind;
    if (!values.isEmpty()) {
        bind = [&values](QSqlQuery &q) {
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values.at(i));
        };
    }
    return runOrRepeat(sql, bind);
}

QSqlQuery Database::execNamed(const QString &sql, const QVariantMap &values)
{
    return runOrRepeat(sql, [&values](QSqlQuery &q) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
    });
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = exec(sql, values);
    if (q.next())
        return q.value(0);
    return QVariant();
}

qint64 Database::insertReturningId(const QString &insertSql, const QVariantList &values)
{
    if (engine() == Engine::SQLite) {
        exec(insertSql, values);
        return scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
    }
    QSqlQuery q = exec(insertSql + QStringLiteral(" returning F_ID"), values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool Database::indexExists(const QString &index)
{
    return scalar(engine() == Engine::SQLite
                      ? QStringLiteral("select count(*) from sqlite_master where type = 'index' and lower(name) = "
                                       "lower(?)")
                      : QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() and "
                                       "lower(indexname) = lower(?)"),
                  {index})
               .toInt()
        > 0;
}

int Database::tableCount()
{
    return scalar(engine() == Engine::SQLite
                      ? QStringLiteral("select count(*) from sqlite_master where type = 'table' and name not like "
                                       "'sqlite_%'")
                      : QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                       "current_schema()"))
        .toInt();
}

void Database::continueIdsAfter(const QString &table, qint64 lastId)
{
    if (engine() == Engine::SQLite)
        return; // AUTOINCREMENT continues after the highest id by itself
    exec(QStringLiteral("select setval(pg_get_serial_sequence(?, 'f_id'), ?, ?)"),
         {table.toLower(), qMax<qint64>(lastId, 1), lastId > 0});
}

qint64 Database::lastIssuedId(const QString &table)
{
    if (engine() == Engine::SQLite)
        return scalar(QStringLiteral("select coalesce(max(seq), 0) from sqlite_sequence where lower(name) = lower(?)"),
                      {table})
            .toLongLong();
    const QString seq = scalar(QStringLiteral("select pg_get_serial_sequence(?, 'f_id')"), {table.toLower()}).toString();
    if (seq.isEmpty())
        return 0;
    return scalar(QStringLiteral("select case when is_called then last_value else 0 end from %1").arg(seq)).toLongLong();
}

bool Database::tableExists(const QString &table)
{
    if (engine() == Engine::SQLite) {
        return scalar(QStringLiteral("select count(*) from (select name from sqlite_master where type='table' "
                                     "and lower(name)=lower(?) union all select name from sqlite_temp_master "
                                     "where type='table' and lower(name)=lower(?))"),
                      {table, table})
                   .toInt() > 0;
    }
    return scalar(QStringLiteral("select count(*) from information_schema.tables where lower(table_name)=lower(?) "
                                 "and (table_schema = current_schema() or table_schema like 'pg_temp%')"),
                  {table})
               .toInt() > 0;
}

QStringList Database::columnNames(const QString &table)
{
    QStringList names;
    if (engine() == Engine::SQLite) {
        QSqlQuery q = exec(QStringLiteral("select name from pragma_table_info(?)"), {table});
        while (q.next())
            names << q.value(0).toString();
        if (names.isEmpty()) {
            QSqlQuery t = exec(QStringLiteral("select name from pragma_table_info(?, 'temp')"), {table});
            while (t.next())
                names << t.value(0).toString();
        }
    } else {
        QSqlQuery q = exec(QStringLiteral("select column_name from information_schema.columns where "
                                          "lower(table_name)=lower(?) and (table_schema = current_schema() or "
                                          "table_schema like 'pg_temp%') order by ordinal_position"),
                           {table});
        while (q.next())
            names << q.value(0).toString();
    }
    return names;
}

void Database::fail(const QSqlError &error, const QString &statement)
{
    const DbError::Kind kind = m_dialect.classify(error);
    if (kind == DbError::Kind::ConnectionLost)
        m_lost = true;
    throw DbError(errorText(error), statement, kind);
}

bool Database::mayRepeatAfter(const DbError &error, const QString &statement)
{
    if (error.kind() != DbError::Kind::ConnectionLost || m_txDepth > 0 || m_reconnecting || m_closedOnPurpose)
        return false;
    // Only what changes nothing: it may have reached the server before the break.
    static const QRegularExpression firstWord(QStringLiteral("^\\s*(\\w+)"));
    const QString word = firstWord.match(statement).captured(1).toLower();
    if (word != QLatin1String("select") && word != QLatin1String("show") && word != QLatin1String("begin"))
        return false;
    reconnectIfLost();
    return !m_lost && handle().isOpen();
}

bool Database::serverEndedConnection()
{
    if (m_spec.engine != Engine::PostgreSQL || m_closedOnPurpose)
        return false;
    const QSqlDatabase db = handle();
    if (!db.isValid())
        return false;
    if (!db.isOpen())
        return true; // the driver met the break (a statement run outside this class)
    PGconn *conn = postgresHandle(*this);
    if (!conn)
        return false;
    // A server that ends a connection sends its reason and closes the stream; between statements
    // nothing else arrives unasked but notices. Looked at without waiting: nothing is sent.
    for (int round = 0; round < 4; ++round) {
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (p.fd < 0)
            return true;
        if (::poll(&p, 1, 0) <= 0)
            return false;
        if (!PQconsumeInput(conn) || PQstatus(conn) == CONNECTION_BAD)
            return true;
    }
    return false;
}

void Database::reconnectIfLost()
{
    // Inside a transaction the work done so far is gone with the
    // connection: the transaction fails to its end first.
    if (m_txDepth > 0 || m_reconnecting || m_closedOnPurpose)
        return;
    if (!m_lost && serverEndedConnection())
        m_lost = true;
    if (!m_lost)
        return;
    m_reconnecting = true;
    QString error;
    closeConnection();
    bool ok = openConnection(&error);
    if (ok) {
        m_lost = false;
        try {
            if (m_afterReconnect)
                m_afterReconnect(*this);
        } catch (const DbError &e) {
            ok = false;
            error = e.text();
        }
    }
    m_reconnecting = false;
    if (m_reconnectListener)
        m_reconnectListener(ok, ok ? QStringLiteral("与数据库服务器的连接中断过，已重新连接")
                                   : QStringLiteral("与数据库服务器的连接已中断，重新连接失败：%1").arg(error));
}

void Database::beginTransaction(bool lockForWriting)
{
    if (m_txDepth == 0) {
        if (m_compacting)
            throw DbError(QStringLiteral("正在压缩数据库，请稍后再试"), QStringLiteral("begin"));
        reconnectIfLost();
        settleAhead();
        QSqlError beginError;
        const auto begin = [&] {
            if (lockForWriting && m_spec.engine == Engine::SQLite) {
                // The write lock now, not at the first write: the rows read before that write
                // cannot have been changed by another connection meanwhile.
                QSqlQuery q(handle());
                if (q.exec(QStringLiteral("begin immediate")))
                    return true;
                beginError = q.lastError();
                return false;
            }
            if (handle().transaction())
                return true;
            beginError = handle().lastError();
            return false;
        };
        if (!begin()) {
            try {
                fail(beginError, QStringLiteral("begin"));
            } catch (const DbError &e) {
                if (!mayRepeatAfter(e, QStringLiteral("begin")))
                    throw;
            }
            settleAhead();
            if (!begin())
                fail(beginError, QStringLiteral("begin"));
        }
        if (lockForWriting && m_spec.engine != Engine::SQLite) {
            // A row another connection keeps locked is waited for as long as SQLite waits for
            // the write lock; then the write fails instead of holding the workstation.
            QSqlQuery q(handle());
            if (!q.exec(QStringLiteral("set local lock_timeout = '10s'"))) {
                const QSqlError error = q.lastError();
                handle().rollback();
                fail(error, QStringLiteral("set local lock_timeout"));
            }
        }
        m_rollbackOnly = false;
    }
    ++m_txDepth;
}

void Database::commit()
{
    if (m_txDepth <= 0)
        return;
    if (m_rollbackOnly) {
        // A part of this transaction was rolled back: nothing of it may be
        // committed. The outermost level undoes the whole transaction; an
        // inner level leaves that to its owner's rollback.
        if (m_txDepth == 1)
            abandonTransaction();
        throw DbError(QStringLiteral("事务的一部分已回滚，整个事务未提交"), QStringLiteral("commit"),
                      DbError::Kind::RolledBack);
    }
    if (m_txDepth > 1) {
        --m_txDepth;
        return;
    }
    settleAhead();
    if (!handle().commit()) {
        const QSqlError error = handle().lastError();
        abandonTransaction();
        fail(error, QStringLiteral("commit"));
    }
    m_txDepth = 0;
}

void Database::rollback()
{
    if (m_txDepth <= 0)
        return;
    if (m_txDepth > 1) {
        // An inner level gives up: the outer levels can no longer commit.
        --m_txDepth;
        m_rollbackOnly = true;
        return;
    }
    abandonTransaction();
}

void Database::abandonTransaction()
{
    m_txDepth = 0;
    m_rollbackOnly = false;
    settleAhead();
    handle().rollback();
}

void Database::close()
{
    if (m_txDepth > 0)
        abandonTransaction();
    closeConnection();
    m_closedOnPurpose = true;
    m_lost = false;
}

bool Database::reopen(QString *error)
{
    close();
    return openConnection(error);
}

namespace {

// While it lives, calls a waiting function from the connection's progress handler: the first
// time it is called, then at most every 40 ms.
class WaitingTicks
{
public:
    WaitingTicks(sqlite3 *handle, const std::function<void()> &waiting) : m_handle(handle), m_waiting(waiting)
    {
        m_since.start();
        if (m_handle)
            sqlite3_progress_handler(m_handle, 10000, &WaitingTicks::handler, this);
    }
    ~WaitingTicks()
    {
        if (m_handle)
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    WaitingTicks(const WaitingTicks &) = delete;
    WaitingTicks &operator=(const WaitingTicks &) = delete;

private:
    static int handler(void *self)
    {
        auto *t = static_cast<WaitingTicks *>(self);
        if (t->m_first || t->m_since.elapsed() >= 40) {
            t->m_first = false;
            t->m_waiting();
            t->m_since.restart();
        }
        return 0; // go on
    }

    sqlite3 *m_handle;
    const std::function<void()> &m_waiting;
    QElapsedTimer m_since;
    bool m_first = true;
};

} // namespace

bool Database::compact(QString *error, const std::function<void()> &waiting)
{
    try {
        if (engine() == Engine::SQLite) {
            // The other connections of this process are closed meanwhile, so that the log can be
            // emptied and the file shrinks at once. They open again when next used.
            const ExclusiveUse alone(*this);
            exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
            // `waiting` keeps windows painting: whatever they would read here meanwhile is
            // refused (a statement of this connection cannot run inside another one).
            WaitingTicks ticks(waiting ? sqliteHandle(*this) : nullptr, waiting);
            QSqlQuery q(handle());
            m_compacting = true;
            const bool ok = q.exec(QStringLiteral("vacuum"));
            m_compacting = false;
            if (!ok)
                fail(q.lastError(), QStringLiteral("vacuum"));
        } else {
            exec(QStringLiteral("vacuum analyze"));
        }
        return true;
    } catch (const DbError &e) {
        m_compacting = false;
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace toreval
