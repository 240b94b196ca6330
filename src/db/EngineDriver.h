#pragma once
// Everything the two database engines do differently, behind one interface: SqliteDriver for
// the embedded SQLite file, PgDriver for a PostgreSQL server. A connection's driver comes from
// its ConnectionSpec (spec.driver(), db.driver()); the code above it asks the driver instead of
// testing the engine. The driver's SQL texts are its Dialect.
#include "AssetSearchIndex.h"
#include "ConnectionSpec.h"
#include "DatabaseCheck.h"
#include "Dialect.h"
#include "RestoreService.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QSqlError;

namespace toreval {

class BulkReader;
class BulkWriter;
class Database;
struct TableDef;

// Stops the statement running on one connection, asked from another thread.
class StatementCancel
{
public:
    virtual ~StatementCancel() = default;
    // Stops it now; the caller waits until the request has gone out.
    virtual void cancelNow() = 0;
    // Stops it without the caller waiting for anything but a hand-over; afterwards the handle
    // may do nothing more (a server's cancel key is used up).
    virtual void cancelInBackground() = 0;
};

class EngineDriver
{
public:
    using Progress = std::function<void(const QString &)>;
    using CopyProgress = std::function<void(qint64 done, qint64 total)>;

    // The driver of an engine (one per engine, for the whole process).
    static const EngineDriver &of(Engine engine);

    virtual ~EngineDriver() = default;
    EngineDriver(const EngineDriver &) = delete;
    EngineDriver &operator=(const EngineDriver &) = delete;

    Engine engine() const { return m_dialect.engine(); }
    const Dialect &dialect() const { return m_dialect; }

    // ---- What a spec names, before any connection

    // The database, for the user: "SQLite <file>", "PostgreSQL user@host:port/db".
    virtual QString describe(const ConnectionSpec &spec) const = 0;
    // Which database a spec names, the same for every connection to it.
    virtual QString targetKey(const ConnectionSpec &spec) const = 0;
    // False when it is known without connecting that the database is not there yet (an SQLite
    // file that does not exist; it can be created). A server's database is found when connecting.
    virtual bool databaseExists(const ConnectionSpec &spec) const = 0;
    // True when another thread can open a connection of its own to the same database.
    virtual bool openableElsewhere(const ConnectionSpec &spec) const = 0;
    // What stands in the way of using the database, seen without opening it (a damaged SQLite
    // file, one that is no database); NoFault where nothing can be seen before connecting.
    virtual DatabaseCheck::Diagnosis diagnose(const ConnectionSpec &spec) const = 0;
    // Why Database::open refuses the spec before connecting; empty when it may try.
    virtual QString openRefusal(const ConnectionSpec &spec) const = 0;

    // ---- The connection

    // The QtSql connection of that name with the spec's driver and options (not open yet).
    virtual QSqlDatabase addConnection(const ConnectionSpec &spec, const QString &name) const = 0;
    // The key under which an open connection counts its file as open here (empty: none).
    virtual QString openFileKey(const ConnectionSpec &spec) const = 0;
    // The settings of the session, run on a connection just opened. Throws DbError.
    virtual void prepareSession(Database &db) const = 0;
    // Readies a connection for reading grids while the user waits. Throws DbError.
    virtual void prepareInteractive(Database &db) const = 0;
    // Begins a transaction; lockForWriting: see Transaction::CheckThenWrite. False with *error.
    virtual bool begin(QSqlDatabase handle, bool lockForWriting, QSqlError *error) const = 0;
    // Right after begin(): what the transaction needs besides. False with *error.
    virtual bool afterBegin(QSqlDatabase handle, bool lockForWriting, QSqlError *error) const = 0;
    // Whether the server has ended the connection, seen without sending anything.
    virtual bool serverEndedConnection(Database &db) const = 0;
    // Collects the answer of a statement sent ahead (PgNative.h) before the connection is used
    // for anything else; before it closes, drops it.
    virtual void settleAhead(Database &db) const = 0;
    virtual void dropAhead(Database &db) const = 0;
    // Stops the connection's running statement from another thread; null when it cannot.
    virtual std::unique_ptr<StatementCancel> statementCancel(Database &db) const = 0;

    // ---- The catalogue
    virtual qint64 insertReturningId(Database &db, const QString &insertSql, const QVariantList &values) const = 0;
    virtual bool tableExists(Database &db, const QString &table) const = 0;
    virtual QStringList columnNames(Database &db, const QString &table) const = 0;
    virtual bool indexExists(Database &db, const QString &index) const = 0;
    virtual int tableCount(Database &db) const = 0;
    virtual void continueIdsAfter(Database &db, const QString &table, qint64 lastId) const = 0;
    virtual qint64 lastIssuedId(Database &db, const QString &table) const = 0;

    // ---- Schema and migrations
    // What a new database needs before its first table (extensions).
    virtual void prepareNewDatabase(Database &db) const = 0;
    // Serialises the migrations of workstations that start at once.
    virtual void lockMigrations(Database &db) const = 0;
    virtual void unlockMigrations(Database &db) const = 0;
    // The planner's picture of a large register, before it has measured one.
    virtual void seedPlannerFigures(Database &db) const = 0;
    // Gives a column of a table the length check the definition now has.
    virtual void replaceLengthCheck(Database &db, const TableDef &table, const QString &column, int size) const = 0;

    // ---- Work tables of the depreciation runs
    // Before the work tables of a connection are created.
    virtual void beforeWorkTables(Database &db) const = 0;
    virtual void createWorkTable(Database &db, const TableDef &table) const = 0;
    // Empties a work table inside a run's transaction (nothing where the run replaces it whole).
    virtual void emptyWorkTable(Database &db, const QString &table) const = 0;
    // Drops the key of a work table for the time a run writes it; the function builds it again.
    virtual std::function<void()> suspendWorkTableKey(Database &db, const QString &table) const = 0;
    // The writer of rows computed in C++ into a table.
    virtual std::unique_ptr<BulkWriter> openBulkWriter(Database &db, const QString &table,
                                                       const QStringList &columns) const = 0;
    // Every row of a table that meets a condition, in the order cheapest to read.
    virtual std::unique_ptr<BulkReader> openWholeRead(Database &db, const QStringList &columns, const QString &table,
                                                      const QString &condition, const QVariantList &values) const = 0;
    // "F_Method holds no 不计提" as fast as the engine tests it, with its bound value.
    virtual QString notExcludedMethod(QVariantList *values) const = 0;
    // Readies a connection for loading many rows; the function puts it back.
    virtual std::function<void()> prepareBulkLoad(Database &db) const = 0;

    // ---- Substring search index of the register's search fields (AssetSearchIndex)
    // Creates and fills it; returns a remark for the user when it could not be created.
    virtual QString createSearchIndex(Database &db, const Progress &progress) const = 0;
    virtual void rebuildSearchIndex(Database &db, const Progress &progress) const = 0;
    virtual bool searchIndexAvailable(Database &db) const = 0;
    // The index of one- and two-character pieces; false when the engine refused it.
    virtual bool createShortSearchIndex(Database &db, const Progress &progress) const = 0;
    virtual bool shortSearchIndexAvailable(Database &db) const = 0;
    // See AssetSearchIndex::narrowing; field is the search field's number, the index available.
    virtual std::optional<AssetSearchIndex::Narrowing> searchNarrowing(Database &db, int field, const QString &text) const = 0;

    // ---- The whole database
    virtual bool compact(Database &db, const std::function<void()> &waiting) const = 0; // throws DbError
    virtual QStringList integrityProblems(Database &db, bool quick) const = 0;           // throws DbError
    // True when file is the database in use itself.
    virtual bool isDatabaseFile(const ConnectionSpec &spec, const QString &file) const = 0;
    // Writes a consistent copy of the database to partial (see Backup::backupTo).
    virtual bool backup(Database &db, const QString &partial, QString *error, const CopyProgress &progress) const = 0;
    // Why the backup file cannot be restored into db; empty when it can.
    virtual QString checkBackupFile(Database &db, const QString &file) const = 0;
    // Replaces the database with a checked backup (see RestoreService::restore).
    virtual RestoreService::Result restore(Database &db, const QString &file) const = 0;

protected:
    explicit EngineDriver(Engine engine) : m_dialect(engine) {}

private:
    Dialect m_dialect;
};

} // namespace toreval
