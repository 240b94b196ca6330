/*
 * Declares the SQLite implementation of the EngineDriver interface, a final class whose
 * constructor tags it with Engine::SQLite. Every member except the static canonicalFile overrides
 * EngineDriver. The overrides cover connection setup, transactions, schema queries, work tables,
 * bulk transfer, search indexes, maintenance, and backup and restore. Methods taking a
 * ConnectionSpec act on the configured file before any connection exists. Methods taking a
 * Database act on an open connection.
 */
#pragma once
// The embedded SQLite file: QSQLITE with the library handle underneath (SqliteNative.h).
#include "EngineDriver.h"

namespace toreval {

// Marked final, so no further subclass can change these overrides.
class SqliteDriver final : public EngineDriver
{
public:
    // The base receives Engine::SQLite. This class declares no fields of its own, so every
    // instance behaves the same.
    SqliteDriver() : EngineDriver(Engine::SQLite) {}

    // The file's canonical path (its absolute path while it does not exist).
    static QString canonicalFile(const QString &file);

    // The ConnectionSpec methods from here through openFileKey work from the spec alone and need
    // no open Database.
    QString describe(const ConnectionSpec &spec) const override;
    QString targetKey(const ConnectionSpec &spec) const override;
    bool databaseExists(const ConnectionSpec &spec) const override;
    bool openableElsewhere(const ConnectionSpec &spec) const override;
    DatabaseCheck::Diagnosis diagnose(const ConnectionSpec &spec) const override;
    QString openRefusal(const ConnectionSpec &spec) const override;
    // The connection is added under the caller's name, and the resulting QSqlDatabase is returned
    // to the caller.
    QSqlDatabase addConnection(const ConnectionSpec &spec, const QString &name) const override;
    QString openFileKey(const ConnectionSpec &spec) const override;
    void prepareSession(Database &db) const override;
    void prepareInteractive(Database &db) const override;
    // Both transaction hooks take the raw QSqlDatabase rather than a Database. They report failure
    // through the bool result and the QSqlError out-parameter instead of throwing.
    bool begin(QSqlDatabase handle, bool lockForWriting, QSqlError *error) const override;
    bool afterBegin(QSqlDatabase handle, bool lockForWriting, QSqlError *error) const override;
    bool serverEndedConnection(Database &db) const override;
    void settleAhead(Database &db) const override;
    void dropAhead(Database &db) const override;
    std::unique_ptr<StatementCancel> statementCancel(Database &db) const override;
    qint64 insertReturningId(Database &db, const QString &insertSql, const QVariantList &values) const override;
    bool tableExists(Database &db, const QString &table) const override;
    QStringList columnNames(Database &db, const QString &table) const override;
    bool indexExists(Database &db, const QString &index) const override;
    int tableCount(Database &db) const override;
    void continueIdsAfter(Database &db, const QString &table, qint64 lastId) const override;
    qint64 lastIssuedId(Database &db, const QString &table) const override;
    void prepareNewDatabase(Database &db) const override;
    void lockMigrations(Database &db) const override;
    void unlockMigrations(Database &db) const override;
    void seedPlannerFigures(Database &db) const override;
    void replaceLengthCheck(Database &db, const TableDef &table, const QString &column, int size) const override;
    void beforeWorkTables(Database &db) const override;
    void createWorkTable(Database &db, const TableDef &table) const override;
    void emptyWorkTable(Database &db, const QString &table) const override;
    // The returned callable is handed back for the caller to run later.
    std::function<void()> suspendWorkTableKey(Database &db, const QString &table) const override;
    std::unique_ptr<BulkWriter> openBulkWriter(Database &db, const QString &table, const QStringList &columns) const override;
    std::unique_ptr<BulkReader> openWholeRead(Database &db, const QStringList &columns, const QString &table, const QString &condition, const QVariantList &values) const override;
    QString notExcludedMethod(QVariantList *values) const override;
    // Like suspendWorkTableKey, this returns a callable for the caller to invoke once the load is
    // over.
    std::function<void()> prepareBulkLoad(Database &db) const override;
    QString createSearchIndex(Database &db, const Progress &progress) const override;
    void rebuildSearchIndex(Database &db, const Progress &progress) const override;
    bool searchIndexAvailable(Database &db) const override;
    bool createShortSearchIndex(Database &db, const Progress &progress) const override;
    bool shortSearchIndexAvailable(Database &db) const override;
    std::optional<AssetSearchIndex::Narrowing> searchNarrowing(Database &db, int field, const QString &text) const override;
    // The waiting callback is passed in alongside the work, for the caller's use while compaction
    // proceeds.
    bool compact(Database &db, const std::function<void()> &waiting) const override;
    QStringList integrityProblems(Database &db, bool quick) const override;
    bool isDatabaseFile(const ConnectionSpec &spec, const QString &file) const override;
    // Failure is reported through the bool result and the error text. The partial path and the
    // copy progress callback come from the caller.
    bool backup(Database &db, const QString &partial, QString *error, const CopyProgress &progress) const override;
    QString checkBackupFile(Database &db, const QString &file) const override;
    RestoreService::Result restore(Database &db, const QString &file) const override;
};

} // namespace toreval
