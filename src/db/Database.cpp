/*
 * Wraps one named QSqlDatabase connection and passes engine-specific work to the EngineDriver of
 * its spec. Two registries are shared by the whole process, each behind its own mutex: open SQLite
 * files with a count for each, and live connections with their target key. Each statement goes
 * through run, which refuses during compaction, reconnects a lost connection, calls settleAhead
 * and turns any error into a DbError. runOrRepeat repeats a statement once, and only a read
 * outside a transaction after a lost connection. Transactions nest by depth: only the outermost
 * level begins or commits on the server, and an inner rollback makes the whole transaction
 * rollback-only.
 */
#include "Database.h"

#include "EngineDriver.h"
#include "ExclusiveUse.h"
#include "SqliteDriver.h"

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

#include <mutex>

namespace toreval {

namespace {
QAtomicInt g_connectionsMade;

QString nextConnectionName()
{
    // fetchAndAddOrdered returns the old value, so the names run "toreval-1", "toreval-2", and so
    // on, each used once per process.
    return QStringLiteral("toreval-%1").arg(g_connectionsMade.fetchAndAddOrdered(1) + 1);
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

} // namespace

Database::Database(const ConnectionSpec &spec, QString name)
    : m_spec(spec), m_driver(spec.driver()), m_dialect(spec.engine), m_name(std::move(name))
{
}

bool Database::sqliteFileOpenHere(const QString &file)
{
    const QString key = SqliteDriver::canonicalFile(file);
    std::lock_guard guard(g_openFilesLock);
    // A file counts as open while at least one connection of this process has it registered.
    return g_openFiles.value(key) > 0;
}

Database::~Database()
{
    // The Qt connection is removed by name after closing. The file count is lowered and its entry
    // dropped at zero, so sqliteFileOpenHere then answers false.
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
    // Passing false returns the connection without trying to open it.
    return QSqlDatabase::database(m_name, false);
}

bool Database::isOpen()
{
    // Asking whether the connection is open can itself reconnect a lost connection first.
    reconnectIfLost();
    return handle().isOpen();
}

QString Database::targetKey(const ConnectionSpec &spec)
{
    return spec.driver().targetKey(spec);
}

int Database::openConnectionsTo(const QString &key, const Database *except)
{
    std::lock_guard guard(g_liveLock);
    int n = 0;
    // The except argument lets a connection count the others without counting itself.
    for (auto it = g_live.cbegin(); it != g_live.cend(); ++it)
        if (it.key() != except && it.value() == key)
            ++n;
    return n;
}

void Database::closeConnection()
{
    {
        std::lock_guard guard(g_liveLock);
        // The connection leaves the live registry first, even when the Qt connection is already
        // gone.
        g_live.remove(this);
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid())
        return;
    if (db.isOpen())
        m_driver.dropAhead(*this);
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
    // On a reconnect or a reopen the existing Qt connection is reused; addConnection runs only the
    // first time.
    if (QSqlDatabase::contains(m_name)) {
        db = QSqlDatabase::database(m_name, false);
    } else {
        db = m_driver.addConnection(m_spec, m_name);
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
    // The file is registered once for each Database, so reconnects do not raise the count again;
    // the destructor lowers it.
    if (m_openFile.isEmpty()) {
        m_openFile = m_driver.openFileKey(m_spec);
        if (!m_openFile.isEmpty()) {
            std::lock_guard guard(g_openFilesLock);
            ++g_openFiles[m_openFile];
        }
    }
    const bool wasReconnecting = m_reconnecting;
    // While the flag is set, reconnectIfLost returns at once and mayRepeatAfter refuses, so a
    // failure during prepareSession cannot start a nested reconnect.
    m_reconnecting = true; // the statements below run on this connection as it is
    try {
        m_driver.prepareSession(*this);
    } catch (const DbError &e) {
        m_reconnecting = wasReconnecting;
        if (error)
            *error = e.text();
        db.close();
        return false;
    }
    m_reconnecting = wasReconnecting;
    // A successful open clears the lost and closed-on-purpose states before the connection is
    // entered in the live registry.
    m_lost = false;
    m_closedOnPurpose = false;
    {
        std::lock_guard guard(g_liveLock);
        g_live.insert(this, targetKey(m_spec));
    }
    return true;
}

int Database::connectionsMade()
{
    return g_connectionsMade.loadAcquire();
}

std::unique_ptr<Database> Database::open(const ConnectionSpec &spec, QString *error)
{
    // A refusal is checked before a connection name is taken, so a refused spec does not advance
    // the counter.
    const QString refused = spec.driver().openRefusal(spec);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return nullptr;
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
    // Missing parent directories are created first.
    if (!QDir().mkpath(fi.absolutePath())) {
        if (error)
            *error = QStringLiteral("无法创建目录：%1").arg(fi.absolutePath());
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(ConnectionSpec::sqlite(file), nextConnectionName()));
    if (!db->openConnection(error)) {
        // The Database is destroyed first, closing and releasing the connection, and only then is
        // the new file removed.
        db.reset();
        QFile::remove(file);
        return nullptr;
    }
    return db;
}

void Database::settleAhead()
{
    m_driver.settleAhead(*this);
}

QSqlQuery Database::run(const QString &sql, const std::function<void(QSqlQuery &)> &bind)
{
    if (m_compacting)
        throw DbError(QStringLiteral("正在压缩数据库，请稍后再试"), sql);
    reconnectIfLost();
    settleAhead();
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    // A statement with no bind function is executed directly without being prepared.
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
    // Reached only when mayRepeatAfter has reconnected, so a statement runs at most twice.
    return run(sql, bind);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    std::function<void(QSqlQuery &)> bind;
    if (!values.isEmpty()) {
        // The lambda holds values by reference, which is fine because runOrRepeat uses it before
        // exec returns.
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
        // Each key gets a ':' prefix: the key "code" binds ":code".
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
    });
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = exec(sql, values);
    if (q.next())
        return q.value(0);
    // A statement that returns no row gives a null QVariant.
    return QVariant();
}

qint64 Database::insertReturningId(const QString &insertSql, const QVariantList &values)
{
    return m_driver.insertReturningId(*this, insertSql, values);
}

bool Database::indexExists(const QString &index)
{
    return m_driver.indexExists(*this, index);
}

int Database::tableCount()
{
    return m_driver.tableCount(*this);
}

void Database::continueIdsAfter(const QString &table, qint64 lastId)
{
    m_driver.continueIdsAfter(*this, table, lastId);
}

qint64 Database::lastIssuedId(const QString &table)
{
    return m_driver.lastIssuedId(*this, table);
}

bool Database::tableExists(const QString &table)
{
    return m_driver.tableExists(*this, table);
}

QStringList Database::columnNames(const QString &table)
{
    return m_driver.columnNames(*this, table);
}

void Database::fail(const QSqlError &error, const QString &statement)
{
    const DbError::Kind kind = m_dialect.classify(error);
    // Marking the connection lost makes the next statement or begin reconnect first.
    if (kind == DbError::Kind::ConnectionLost)
        m_lost = true;
    throw DbError(errorText(error), statement, kind);
}

bool Database::mayRepeatAfter(const DbError &error, const QString &statement)
{
    // A repeat is refused inside a transaction, because the work done so far went with the
    // connection. It is also refused during a reconnect and after a deliberate close.
    if (error.kind() != DbError::Kind::ConnectionLost || m_txDepth > 0 || m_reconnecting || m_closedOnPurpose)
        return false;
    // Only what changes nothing: it may have reached the server before the break.
    static const QRegularExpression firstWord(QStringLiteral("^\\s*(\\w+)"));
    const QString word = firstWord.match(statement).captured(1).toLower();
    // Example: "  SELECT ..." gives "select" and may be repeated; an "update" may not, because it
    // may already have taken effect.
    if (word != QLatin1String("select") && word != QLatin1String("show") && word != QLatin1String("begin"))
        return false;
    // The reconnect happens here; the repeat goes ahead only if it succeeded.
    reconnectIfLost();
    return !m_lost && handle().isOpen();
}

bool Database::serverEndedConnection()
{
    if (m_closedOnPurpose)
        return false;
    // The driver can detect that the server ended the session even before a statement fails.
    return m_driver.serverEndedConnection(*this);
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
    // The flag stops openConnection's session setup from starting a reconnect of its own.
    m_reconnecting = true;
    QString error;
    closeConnection();
    bool ok = openConnection(&error);
    if (ok) {
        m_lost = false;
        try {
            // A DbError from the hook is reported to the listener as a failed reconnection.
            if (m_afterReconnect)
                m_afterReconnect(*this);
        } catch (const DbError &e) {
            ok = false;
            error = e.text();
        }
    }
    m_reconnecting = false;
    // The listener is told in both cases, with the error text when the reconnect failed.
    if (m_reconnectListener)
        m_reconnectListener(ok, ok ? QStringLiteral("与数据库服务器的连接中断过，已重新连接")
                                   : QStringLiteral("与数据库服务器的连接已中断，重新连接失败：%1").arg(error));
}

void Database::beginTransaction(bool lockForWriting)
{
    // Only the outermost level talks to the server; inner levels just raise the depth.
    if (m_txDepth == 0) {
        if (m_compacting)
            throw DbError(QStringLiteral("正在压缩数据库，请稍后再试"), QStringLiteral("begin"));
        reconnectIfLost();
        settleAhead();
        QSqlError beginError;
        const auto begin = [&] { return m_driver.begin(handle(), lockForWriting, &beginError); };
        if (!begin()) {
            try {
                fail(beginError, QStringLiteral("begin"));
            } catch (const DbError &e) {
                // begin is one of the words mayRepeatAfter accepts, and the depth is still 0, so a
                // lost connection gets a single retry.
                if (!mayRepeatAfter(e, QStringLiteral("begin")))
                    throw;
            }
            settleAhead();
            if (!begin())
                fail(beginError, QStringLiteral("begin"));
        }
        QSqlError afterError;
        if (!m_driver.afterBegin(handle(), lockForWriting, &afterError)) {
            // The depth has not been raised yet, so after this rollback and throw the connection
            // is outside any transaction.
            handle().rollback();
            fail(afterError, QStringLiteral("set local lock_timeout"));
        }
        // A new outermost transaction starts without the rollback-only mark.
        m_rollbackOnly = false;
    }
    ++m_txDepth;
}

void Database::commit()
{
    if (m_txDepth <= 0)
        return;
    // Example: outer begin (depth 1), inner begin (2), inner rollback (back to 1, marked). The
    // outer commit then abandons the transaction and throws RolledBack.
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
    // A failed commit rolls back and resets the depth before throwing, so no half-open transaction
    // remains.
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
    // Only the outermost rollback reaches the server.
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
    // An open transaction is rolled back first. The closed-on-purpose mark then keeps
    // reconnectIfLost and mayRepeatAfter inactive until openConnection clears it.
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

bool Database::compact(QString *error, const std::function<void()> &waiting)
{
    try {
        return m_driver.compact(*this, waiting);
    } catch (const DbError &e) {
        // Clearing the flag on failure lets run and beginTransaction accept statements again.
        m_compacting = false;
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace toreval
