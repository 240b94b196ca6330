#pragma once
// One open database connection, on SQLite or PostgreSQL.
#include "ConnectionSpec.h"
#include "DbError.h"
#include "Dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace toreval {

class EngineDriver;

class Database
{
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing database. SQLite: the file must exist (it is never
    // created here) and must be an SQLite database. Returns null and sets
    // *error on failure.
    static std::unique_ptr<Database> open(const ConnectionSpec &spec, QString *error);
    // How many connections this process has made so far.
    static int connectionsMade();
    // Creates a new, empty SQLite file (its folder is created as needed) and
    // opens it. Fails when the file exists already.
    static std::unique_ptr<Database> createSqlite(const QString &file, QString *error);
    // True while a connection of this process has the SQLite file open. Such a file must not
    // be opened and closed outside SQLite here: closing any descriptor of a file drops every
    // lock the process holds on it, and another process could then take the file's
    // write-ahead log from under the open connections.
    static bool sqliteFileOpenHere(const QString &file);

    const ConnectionSpec &spec() const { return m_spec; }
    Engine engine() const { return m_spec.engine; }
    const Dialect &dialect() const { return m_dialect; }
    // Everything this connection's engine does its own way (EngineDriver.h).
    const EngineDriver &driver() const { return m_driver; }
    QSqlDatabase handle() const;
    // True when statements can run. A server connection that broke (the server ended it, or a
    // statement met the break) is opened again here, so that whoever asks goes on with a working
    // connection; one closed on purpose (close()) stays closed.
    bool isOpen();

    // Runs one statement with positional (?) or named (:name) bound values.
    // Throws DbError on failure. Named values are given as a QVariantMap.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    QSqlQuery execNamed(const QString &sql, const QVariantMap &values);
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Runs an insert into a table whose key is F_ID and returns the new
    // row's F_ID (0 when the engine gave none).
    qint64 insertReturningId(const QString &insertSql, const QVariantList &values = {});

    // The catalogue: tables (work tables of the connection included),
    // columns and indexes of the schema in use.
    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);
    bool indexExists(const QString &index);
    int tableCount(); // tables of the schema in use, the engine's own not counted
    // Lets the F_ID counter of a table continue after lastId (after rows
    // inserted with explicit ids).
    void continueIdsAfter(const QString &table, qint64 lastId);
    // The highest F_ID the table's counter has handed out (0 when none).
    qint64 lastIssuedId(const QString &table);

    // Transactions nest: only the outermost level commits. When an inner
    // level rolls back, the whole transaction becomes rollback-only and every
    // later commit() throws DbError (kind RolledBack) instead of committing.
    // Use Transaction rather than these. lockForWriting: see Transaction::CheckThenWrite.
    void beginTransaction(bool lockForWriting = false);
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    bool isRollbackOnly() const { return m_rollbackOnly; }

    // Closes the connection (compaction, restore) and opens it again.
    void close();
    bool reopen(QString *error);

    // Which database a spec names, the same for every connection to it: the SQLite file, or the
    // server's database.
    static QString targetKey(const ConnectionSpec &spec);
    // Connections of this process open now to the database of that key, `except` not counted.
    static int openConnectionsTo(const QString &key, const Database *except = nullptr);

    // VACUUM the database; the connection stays usable. On SQLite `waiting` is called every few
    // dozen milliseconds while it runs (e.g. to keep a progress window painting); it must not use
    // this connection.
    bool compact(QString *error, const std::function<void()> &waiting = {});

    // A server connection that broke is opened again before the next statement that runs
    // outside a transaction: one the server has ended (a restart, an administrator, an idle
    // time-out) is seen before the statement is sent; one found broken by a statement (a DbError
    // of kind ConnectionLost) before the next. A read or the start of a transaction that meets
    // the break itself runs once more on the new connection, as nothing of it can have been
    // done. Inside a transaction nothing is opened again: the transaction fails to its end.
    // afterReconnect re-creates what belongs to a connection (the work tables); the listener
    // hears whether it worked, with a text for the user.
    bool connectionLost() const { return m_lost; }
    // A break met outside QtSql (by the libpq calls of the bulk paths) counts as one met here.
    void markConnectionLost() { m_lost = true; }
    void setAfterReconnect(std::function<void(Database &)> prepare) { m_afterReconnect = std::move(prepare); }
    void setReconnectListener(std::function<void(bool ok, const QString &text)> listener)
    {
        m_reconnectListener = std::move(listener);
    }

private:
    friend class SqliteDriver;
    friend class PgDriver;

    Database(const ConnectionSpec &spec, QString name);
    bool openConnection(QString *error);
    void closeConnection();
    // One statement (bind: its values; none when empty).
    QSqlQuery run(const QString &sql, const std::function<void(QSqlQuery &)> &bind);
    // run(), once more on a new connection when mayRepeatAfter() allows it.
    QSqlQuery runOrRepeat(const QString &sql, const std::function<void(QSqlQuery &)> &bind);
    [[noreturn]] void fail(const QSqlError &error, const QString &statement);
    void abandonTransaction();
    // Outside a transaction: true (after opening the connection again) when a break met by
    // `error` may be answered by running the statement once more.
    bool mayRepeatAfter(const DbError &error, const QString &statement);
    // PostgreSQL: whether the server has ended the connection, seen without sending anything.
    bool serverEndedConnection();
    void reconnectIfLost();
    // PostgreSQL: collects the answer of a statement sent ahead (PgNative.h) before the
    // connection is used for anything else.
    void settleAhead();

    ConnectionSpec m_spec;
    const EngineDriver &m_driver;
    Dialect m_dialect;
    QString m_name;
    QString m_openFile; // SQLite: the file this connection counts as open (sqliteFileOpenHere)
    int m_txDepth = 0;
    bool m_rollbackOnly = false;
    bool m_lost = false;
    bool m_reconnecting = false;
    bool m_closedOnPurpose = false;
    bool m_compacting = false; // statements wait for the end of a compaction (see compact())
    std::function<void(Database &)> m_afterReconnect;
    std::function<void(bool, const QString &)> m_reconnectListener;
};

// Commits on commit(); rolls back when it leaves scope without one. Inside
// another Transaction, a rollback makes the outer commit() throw.
class Transaction
{
public:
    enum Intent {
        Write,
        // The transaction checks rows it has read (still as loaded, inside the scope) before it
        // writes them: nothing another connection writes may come between the check and the
        // write. On SQLite the transaction takes the database's write lock as it begins (waiting
        // for another connection's open write to end); on PostgreSQL the rows are read with
        // Dialect::forUpdate(), which waits for another connection's open change of them and
        // then reads its committed values. Only the outermost transaction decides.
        CheckThenWrite,
    };
    explicit Transaction(Database &db, Intent intent = Write) : m_db(db)
    {
        m_db.beginTransaction(intent == CheckThenWrite);
    }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace toreval
