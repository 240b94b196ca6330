#include "SqliteDriver.h"

#include "Backup.h"
#include "BulkReader.h"
#include "BulkWriter.h"
#include "Database.h"
#include "ExclusiveUse.h"
#include "Schema.h"
#include "SqliteNative.h"
#include "SqliteWorkTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <iterator>
#include <limits>
#include <unistd.h>

namespace toreval {

namespace {

using Outcome = RestoreService::Outcome;
using Result = RestoreService::Result;

Result makeResult(Outcome outcome, const QString &error = QString())
{
    return RestoreService::result(outcome, error);
}

QByteArray nativeName(const QString &file)
{
    return QFile::encodeName(file);
}

void removeWithCompanions(const QString &file)
{
    Backup::removeWithCompanions(file);
}

bool renameFile(const QString &from, const QString &to)
{
    return std::rename(nativeName(from).constData(), nativeName(to).constData()) == 0;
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

QString sqliteMessage(sqlite3 *db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

bool backupSqlite(const QString &source, const QString &partial, QString *error, const EngineDriver::CopyProgress &progress)
{
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        if (dst)
            sqlite3_close(dst);
        if (src)
            sqlite3_close(src);
        Backup::removeWithCompanions(partial);
        return false;
    };

    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("数据库文件不存在：%1").arg(source));
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return fail(sqliteMessage(src, rc));
    sqlite3_busy_timeout(src, 10000);
    Backup::removeWithCompanions(partial);
    rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    if (rc != SQLITE_OK)
        return fail(sqliteMessage(dst, rc));

    // One read transaction held from the first page to the last: one snapshot, copied a few
    // megabytes at a time so that the progress can be told.
    rc = sqlite3_exec(src, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(sqliteMessage(src, rc));
    sqlite3_backup *backup = sqlite3_backup_init(dst, "main", src, "main");
    if (!backup)
        return fail(sqliteMessage(dst, SQLITE_ERROR));
    const int pagesPerStep = progress ? 1024 : -1;
    int attempts = 0;
    do {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++attempts > 100)
                break;
            QThread::msleep(100);
        } else if (progress) {
            const int total = sqlite3_backup_pagecount(backup);
            progress(total - sqlite3_backup_remaining(backup), total);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    sqlite3_exec(src, "commit", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE)
        return fail(sqliteMessage(dst, rc));

    // A backup file stands alone: no write-ahead log beside it.
    char *msg = nullptr;
    rc = sqlite3_exec(dst, "pragma journal_mode=delete", nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        const QString text = msg ? QString::fromUtf8(msg) : sqliteMessage(dst, rc);
        sqlite3_free(msg);
        return fail(text);
    }
    rc = sqlite3_close(dst);
    dst = nullptr;
    sqlite3_close(src);
    src = nullptr;
    if (rc != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errstr(rc)));
    return true;
}

// The copy of the backup beside the database, checked and brought to the
// current schema version. Returns an empty text on success.
QString prepareStaging(const QString &backup, const QString &staging, QStringList *migrated)
{
    removeWithCompanions(staging);
    if (!QFile::copy(backup, staging))
        return QStringLiteral("无法复制备份文件到 %1").arg(QFileInfo(staging).absolutePath());
    QFile::setPermissions(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QString error;
    {
        std::unique_ptr<Database> db = Database::open(ConnectionSpec::sqlite(staging), &error);
        if (!db)
            return error;
        try {
            const QString check = db->scalar(QStringLiteral("pragma quick_check")).toString();
            if (check != QLatin1String("ok"))
                return QStringLiteral("备份文件已损坏：%1").arg(check);
            *migrated = Schema::migrate(*db);
            // The file goes in place on its own: nothing may stay in a log beside it.
            db->exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        } catch (const DbError &e) {
            return e.text();
        }
    }
    if (QFileInfo::exists(staging + QStringLiteral("-wal")) && QFileInfo(staging + QStringLiteral("-wal")).size() > 0)
        return QStringLiteral("备份文件的日志未能写入");
    QFile::remove(staging + QStringLiteral("-wal"));
    QFile::remove(staging + QStringLiteral("-shm"));
    return QString();
}

Result restoreSqlite(Database &db, const QString &backup)
{
    const QString live = QFileInfo(db.spec().file).absoluteFilePath();
    const QString staging = live + QStringLiteral(".restoring");
    const QString kept = RestoreService::keptName(live);

    Result result;
    const QString prepared = prepareStaging(backup, staging, &result.migrated);
    if (!prepared.isEmpty()) {
        removeWithCompanions(staging);
        return makeResult(Outcome::Failed, prepared);
    }

    db.close();
    auto reopenOld = [&](Outcome outcome, const QString &error) {
        removeWithCompanions(staging);
        QString reopenError;
        if (!db.reopen(&reopenError))
            return makeResult(Outcome::Failed, error + QLatin1Char(' ') + reopenError);
        try {
            Schema::createWorkTables(db);
        } catch (const DbError &) {
        }
        return makeResult(outcome, error);
    };

    // Exclusive use of the database while it is replaced: leaving the
    // write-ahead log mode needs every other connection closed, and the
    // exclusive transaction keeps new ones out until the new file is in place.
    sqlite3 *guard = nullptr;
    if (sqlite3_open_v2(nativeName(live).constData(), &guard, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(guard));
        sqlite3_close(guard);
        return reopenOld(Outcome::Failed, text);
    }
    sqlite3_busy_timeout(guard, 2000);
    bool exclusive = false;
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(guard, "pragma journal_mode=delete", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            exclusive = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "delete") == 0;
        sqlite3_finalize(stmt);
    }
    if (exclusive)
        exclusive = sqlite3_exec(guard, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!exclusive) {
        sqlite3_close(guard);
        return reopenOld(Outcome::InUse, QStringLiteral("数据库正在被使用"));
    }

    // The replaced database stays beside the new one until the restore has succeeded.
    QFile::remove(kept);
    if (::link(nativeName(live).constData(), nativeName(kept).constData()) != 0 && !QFile::copy(live, kept)) {
        sqlite3_exec(guard, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(guard);
        return reopenOld(Outcome::Failed, QStringLiteral("无法保留原数据库 %1").arg(kept));
    }
    QFile::remove(live + QStringLiteral("-wal"));
    QFile::remove(live + QStringLiteral("-shm"));
    QFile::remove(live + QStringLiteral("-journal"));
    const bool moved = renameFile(staging, live);
    sqlite3_exec(guard, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(guard);
    if (!moved) {
        QFile::remove(kept);
        return reopenOld(Outcome::Failed, QStringLiteral("无法替换数据库文件 %1").arg(live));
    }

    QString error;
    bool opened = db.reopen(&error);
    if (opened) {
        try {
            Schema::migrate(db);
            Schema::createWorkTables(db);
        } catch (const DbError &e) {
            error = e.text();
            opened = false;
        }
    }
    if (!opened) {
        db.close();
        removeWithCompanions(live + QStringLiteral(".failed"));
        renameFile(live, live + QStringLiteral(".failed"));
        QFile::remove(live + QStringLiteral("-wal"));
        QFile::remove(live + QStringLiteral("-shm"));
        renameFile(kept, live);
        QFile::remove(live + QStringLiteral(".failed"));
        return reopenOld(Outcome::Failed, error);
    }
    QFile::remove(kept);
    result.outcome = Outcome::Restored;
    return result;
}

// ---- The search index: one FTS5 table per field (AssetSearchIndex.h)

QString ftsTable(int field) { return QStringLiteral("fts_assets_%1").arg(AssetSearchIndex::fieldPart(field)); }
QString termsTable(int field) { return ftsTable(field) + QStringLiteral("_terms"); }
QString column(int field) { return AssetSearchIndex::columns().at(field); }
int fieldCount() { return int(AssetSearchIndex::columns().size()); }

// The text an asset's value is indexed as: the value and two end marks.
QString indexedValue(const QString &expr) { return QStringLiteral("coalesce(%1,'')||char(1,1)").arg(expr); }

constexpr int kFillBatch = 50000;

void createSqliteTables(Database &db)
{
    for (int f = 0; f < fieldCount(); ++f) {
        db.exec(QStringLiteral("create virtual table %1 using fts5(v, content='', columnsize=0, tokenize='trigram')")
                    .arg(ftsTable(f)));
        db.exec(QStringLiteral("create virtual table %1 using fts5vocab(%2, instance)").arg(termsTable(f), ftsTable(f)));
    }
}

void createSqliteTriggers(Database &db)
{
    QString onInsert, onDelete;
    for (int f = 0; f < fieldCount(); ++f) {
        const QString t = ftsTable(f), c = column(f);
        const QString add = QStringLiteral("insert into %1(rowid, v) values(new.F_ID, %2);")
                                .arg(t, indexedValue(QStringLiteral("new.") + c));
        const QString remove = QStringLiteral("insert into %1(%1, rowid, v) values('delete', old.F_ID, %2);")
                                   .arg(t, indexedValue(QStringLiteral("old.") + c));
        onInsert += add;
        onDelete += remove;
        // A contentless index forgets a value only when it is given the value it holds.
        db.exec(QStringLiteral("create trigger tr_assets_search_%1 after update of %2 on t_Assets "
                               "when old.%2 is not new.%2 collate binary begin %3 %4 end")
                    .arg(AssetSearchIndex::fieldPart(f), c, remove, add));
    }
    db.exec(QStringLiteral("create trigger tr_assets_search_insert after insert on t_Assets begin %1 end").arg(onInsert));
    db.exec(QStringLiteral("create trigger tr_assets_search_delete after delete on t_Assets begin %1 end").arg(onDelete));
}

void fillSqlite(Database &db, const std::function<void(const QString &)> &progress)
{
    const qint64 total = db.scalar(QStringLiteral("select count(*) from t_Assets")).toLongLong();
    qint64 done = 0;
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        const QVariant upTo =
            db.scalar(QStringLiteral("select max(F_ID) from (select F_ID from t_Assets where F_ID > ? order by F_ID "
                                     "limit %1) as b")
                          .arg(kFillBatch),
                      {last});
        if (!upTo.isValid() || upTo.isNull())
            break;
        for (int f = 0; f < fieldCount(); ++f) {
            db.exec(QStringLiteral("insert into %1(rowid, v) select F_ID, %2 from t_Assets where F_ID > ? and F_ID <= ?")
                        .arg(ftsTable(f), indexedValue(column(f))),
                    {last, upTo});
        }
        done = db.scalar(QStringLiteral("select count(*) from t_Assets where F_ID <= ?"), {upTo}).toLongLong();
        last = upTo.toLongLong();
        if (progress && total > kFillBatch)
            progress(QStringLiteral("正在建立资产搜索索引 …… %1 / %2").arg(done).arg(total));
    }
}

// The text with ASCII letters made small, as the index folds them; nothing when
// the text holds a character whose folding could differ from ours.
std::optional<QString> foldedShortText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out += c.toLower();
            continue;
        }
        if (c.isSurrogate() || c.toLower() != c || c.toUpper() != c)
            return std::nullopt;
        out += c;
    }
    return out;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

// Interrupts the statement running on the connection.
class SqliteCancel final : public StatementCancel
{
public:
    explicit SqliteCancel(sqlite3 *handle) : m_handle(handle) {}
    void cancelNow() override { sqlite3_interrupt(m_handle); }
    void cancelInBackground() override { sqlite3_interrupt(m_handle); }

private:
    sqlite3 *m_handle;
};

} // namespace

QString SqliteDriver::canonicalFile(const QString &file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(file).absoluteFilePath() : canonical;
}

// ---- What a spec names

QString SqliteDriver::describe(const ConnectionSpec &spec) const
{
    return QStringLiteral("SQLite %1").arg(spec.file);
}

QString SqliteDriver::targetKey(const ConnectionSpec &spec) const
{
    return QStringLiteral("sqlite:") + canonicalFile(spec.file);
}

bool SqliteDriver::databaseExists(const ConnectionSpec &spec) const
{
    return QFileInfo::exists(spec.file);
}

bool SqliteDriver::openableElsewhere(const ConnectionSpec &spec) const
{
    return !spec.file.isEmpty() && !spec.file.startsWith(QLatin1Char(':')) && QFileInfo::exists(spec.file);
}

DatabaseCheck::Diagnosis SqliteDriver::diagnose(const ConnectionSpec &spec) const
{
    return DatabaseCheck::diagnoseSqliteFile(spec.file);
}

QString SqliteDriver::openRefusal(const ConnectionSpec &spec) const
{
    QFileInfo fi(spec.file);
    if (!fi.exists() || !fi.isFile())
        return QStringLiteral("数据库文件不存在：%1").arg(spec.file);
    if (!looksLikeSqliteFile(spec.file))
        return QStringLiteral("不是有效的数据库文件：%1").arg(spec.file);
    return QString();
}

// ---- The connection

QSqlDatabase SqliteDriver::addConnection(const ConnectionSpec &spec, const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(spec.file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    return db;
}

QString SqliteDriver::openFileKey(const ConnectionSpec &spec) const
{
    return canonicalFile(spec.file);
}

void SqliteDriver::prepareSession(Database &db) const
{
    // Reading the catalogue fails on a file that is not a database.
    db.exec(QStringLiteral("select count(*) from sqlite_master"));
    db.exec(QStringLiteral("pragma journal_mode=wal"));
    db.exec(QStringLiteral("pragma synchronous=normal"));
    db.exec(QStringLiteral("pragma foreign_keys=off"));
}

void SqliteDriver::prepareInteractive(Database &) const {}

bool SqliteDriver::begin(QSqlDatabase handle, bool lockForWriting, QSqlError *error) const
{
    if (lockForWriting) {
        // The write lock now, not at the first write: the rows read before that write
        // cannot have been changed by another connection meanwhile.
        QSqlQuery q(handle);
        if (q.exec(QStringLiteral("begin immediate")))
            return true;
        *error = q.lastError();
        return false;
    }
    if (handle.transaction())
        return true;
    *error = handle.lastError();
    return false;
}

bool SqliteDriver::afterBegin(QSqlDatabase, bool, QSqlError *) const
{
    return true;
}

bool SqliteDriver::serverEndedConnection(Database &) const
{
    return false;
}

void SqliteDriver::settleAhead(Database &) const {}

void SqliteDriver::dropAhead(Database &) const {}

std::unique_ptr<StatementCancel> SqliteDriver::statementCancel(Database &db) const
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return nullptr;
    return std::make_unique<SqliteCancel>(handle);
}

// ---- The catalogue

qint64 SqliteDriver::insertReturningId(Database &db, const QString &insertSql, const QVariantList &values) const
{
    db.exec(insertSql, values);
    return db.scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
}

bool SqliteDriver::tableExists(Database &db, const QString &table) const
{
    return db.scalar(QStringLiteral("select count(*) from (select name from sqlite_master where type='table' "
                                    "and lower(name)=lower(?) union all select name from sqlite_temp_master "
                                    "where type='table' and lower(name)=lower(?))"),
                     {table, table})
               .toInt() > 0;
}

QStringList SqliteDriver::columnNames(Database &db, const QString &table) const
{
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("select name from pragma_table_info(?)"), {table});
    while (q.next())
        names << q.value(0).toString();
    if (names.isEmpty()) {
        QSqlQuery t = db.exec(QStringLiteral("select name from pragma_table_info(?, 'temp')"), {table});
        while (t.next())
            names << t.value(0).toString();
    }
    return names;
}

bool SqliteDriver::indexExists(Database &db, const QString &index) const
{
    return db.scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index' and lower(name) = "
                                    "lower(?)"),
                     {index})
               .toInt()
        > 0;
}

int SqliteDriver::tableCount(Database &db) const
{
    return db.scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name not like "
                                    "'sqlite_%'"))
        .toInt();
}

void SqliteDriver::continueIdsAfter(Database &, const QString &, qint64) const
{
    // AUTOINCREMENT continues after the highest id by itself
}

qint64 SqliteDriver::lastIssuedId(Database &db, const QString &table) const
{
    return db.scalar(QStringLiteral("select coalesce(max(seq), 0) from sqlite_sequence where lower(name) = lower(?)"),
                     {table})
        .toLongLong();
}

// ---- Schema and migrations

void SqliteDriver::prepareNewDatabase(Database &) const {}

void SqliteDriver::lockMigrations(Database &) const {}

void SqliteDriver::unlockMigrations(Database &) const {}

void SqliteDriver::seedPlannerFigures(Database &db) const
{
    // The planner's picture of a large register: a flag that half the
    // rows share, unique codes and key links, names and departments that
    // pick out few rows. Without it a filter on the flag would be read
    // through its index and sorted, where walking the table in key order
    // gives the first page at once. A later ANALYZE replaces these figures
    // with measured ones.
    db.exec(QStringLiteral("analyze sqlite_schema"));
    db.exec(QStringLiteral("delete from sqlite_stat1 where tbl = 't_Assets'"));
    const char *stats[][2] = {
        {"ix_assets_mainid", "1000000 1"},
        {"ix_assets_code", "1000000 1"},
        {"ix_assets_delflag_type", "1000000 500000 100"},
        {"ix_assets_dept", "1000000 1000"},
        {"ix_assets_name", "1000000 10"},
        {"ix_assets_list", "1000000 500000 100 20 1 1 1 1 1 1 1 1"},
    };
    for (const auto &s : stats)
        db.exec(QStringLiteral("insert into sqlite_stat1(tbl, idx, stat) values('t_Assets', ?, ?)"),
                {QString::fromLatin1(s[0]), QString::fromLatin1(s[1])});
    db.exec(QStringLiteral("analyze sqlite_schema")); // reload the figures
}

void SqliteDriver::replaceLengthCheck(Database &db, const TableDef &table, const QString &, int) const
{
    // SQLite cannot change a column's check: the table is rebuilt.
    TableDef rebuilt = table;
    rebuilt.name = table.name + QStringLiteral("_new");
    db.exec(Schema::createTableSql(dialect(), rebuilt));
    db.exec(QStringLiteral("insert into %1 select * from %2").arg(rebuilt.name, table.name));
    db.exec(QStringLiteral("drop table %1").arg(table.name));
    db.exec(QStringLiteral("alter table %1 rename to %2").arg(rebuilt.name, table.name));
}

// ---- Work tables

void SqliteDriver::beforeWorkTables(Database &db) const
{
    // SQLite keeps the work tables (and large sorts) in memory: they never outlive the connection,
    // and a run of a large register then never goes through a temporary file. The setting drops
    // the temporary tables, so it comes first.
    db.exec(QStringLiteral("pragma temp_store = memory"));
    // The work tables are held in the connection's memory (SqliteWorkTable.h): a run hands over
    // its rows without writing them through the library.
    if (sqlite3 *handle = sqliteHandle(db))
        installWorkTableModule(handle);
}

void SqliteDriver::createWorkTable(Database &db, const TableDef &table) const
{
    if (!sqliteHandle(db)) {
        db.exec(Schema::createTableSql(dialect(), table));
        return;
    }
    QStringList columns;
    for (const ColumnDef &c : table.columns)
        columns << c.name + (c.type == ColumnType::Double ? QStringLiteral(" real") : QStringLiteral(" integer"));
    db.exec(QStringLiteral("create virtual table %1 using toreval_work(%2)")
                .arg(dialect().tempTableName(table.name), columns.join(QStringLiteral(", "))));
}

void SqliteDriver::emptyWorkTable(Database &db, const QString &table) const
{
    // A work table in memory gets its whole new content at the end of the run instead.
    if (sqliteHandle(db))
        return;
    db.exec(QStringLiteral("truncate table %1").arg(table));
}

std::function<void()> SqliteDriver::suspendWorkTableKey(Database &, const QString &) const
{
    return {}; // the work tables live in the connection's memory
}

std::unique_ptr<BulkWriter> SqliteDriver::openBulkWriter(Database &db, const QString &table,
                                                         const QStringList &columns) const
{
    return BulkWriter::open(db, table, columns);
}

std::unique_ptr<BulkReader> SqliteDriver::openWholeRead(Database &db, const QStringList &columns, const QString &table,
                                                        const QString &condition, const QVariantList &values) const
{
    return BulkReader::open(db, columns, table, condition, values);
}

QString SqliteDriver::notExcludedMethod(QVariantList *values) const
{
    *values << QStringLiteral("%不计提%");
    return QStringLiteral("(not(F_Method like ?)) ");
}

std::function<void()> SqliteDriver::prepareBulkLoad(Database &db) const
{
    // A larger page cache while the indexes of a large register are built.
    const qint64 cacheSize = db.scalar(QStringLiteral("pragma cache_size")).toLongLong();
    db.exec(QStringLiteral("pragma cache_size = -262144"));
    return [&db, cacheSize] { db.exec(QStringLiteral("pragma cache_size = %1").arg(cacheSize)); };
}

// ---- The search index

QString SqliteDriver::createSearchIndex(Database &db, const Progress &progress) const
{
    createSqliteTables(db);
    fillSqlite(db, progress);
    createSqliteTriggers(db);
    return QString();
}

void SqliteDriver::rebuildSearchIndex(Database &db, const Progress &progress) const
{
    Transaction tx(db);
    for (int f = 0; f < fieldCount(); ++f) {
        db.exec(QStringLiteral("drop trigger if exists tr_assets_search_%1").arg(AssetSearchIndex::fieldPart(f)));
        db.exec(QStringLiteral("drop table if exists %1").arg(termsTable(f)));
        db.exec(QStringLiteral("drop table if exists %1").arg(ftsTable(f)));
    }
    db.exec(QStringLiteral("drop trigger if exists tr_assets_search_insert"));
    db.exec(QStringLiteral("drop trigger if exists tr_assets_search_delete"));
    createSearchIndex(db, progress);
    tx.commit();
}

bool SqliteDriver::searchIndexAvailable(Database &db) const
{
    return AssetSearchIndex::knownPresent(db, QStringLiteral("fts"), [&] { return db.tableExists(ftsTable(0)); });
}

bool SqliteDriver::createShortSearchIndex(Database &, const Progress &) const
{
    return true; // the trigram tables answer short texts too
}

bool SqliteDriver::shortSearchIndexAvailable(Database &db) const
{
    return searchIndexAvailable(db);
}

std::optional<AssetSearchIndex::Narrowing> SqliteDriver::searchNarrowing(Database &db, int f, const QString &text) const
{
    using Narrowing = AssetSearchIndex::Narrowing;
    constexpr int kDenseHits = AssetSearchIndex::kDenseHits;
    Narrowing n;
    if (hasControlCharacter(text))
        return std::nullopt;
    QString rows;
    if (text.size() >= 3) {
        QString phrase = text;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        rows = QStringLiteral("select rowid as r from %1 where %1 match ?").arg(ftsTable(f));
        n.values << QStringLiteral("\"") + phrase + QStringLiteral("\"");
    } else {
        // Every piece of one or two characters begins an indexed trigram.
        const std::optional<QString> folded = foldedShortText(text);
        if (!folded)
            return std::nullopt;
        const QString top = QString::fromUcs4(U"\U0010FFFF\U0010FFFF");
        rows = QStringLiteral("select doc as r from %1 where term >= ? and term <= ?").arg(termsTable(f));
        n.values << *folded << *folded + top;
    }
    // The count stops one past the dense mark. A phrase's rows come in key order, so the least
    // of them is the first row holding the text.
    QSqlQuery q = db.exec(QStringLiteral("select count(*), min(r) from (") + rows +
                              QStringLiteral(" limit %1) as h").arg(kDenseHits + 1),
                          n.values);
    const bool answered = q.next();
    const qint64 hits = answered ? q.value(0).toLongLong() : 0;
    const QVariant first = answered ? q.value(1) : QVariant();
    if (hits <= kDenseHits) {
        n.sql = QStringLiteral("and F_ID in (") + rows + QStringLiteral(") ");
        return n;
    }
    // So many rows hold it that reading the table in key order finds a first page soon after
    // its first row. That read starts at the first row the index names: no row before it holds
    // the text, and rows that all lie late in key order are not reached through the rest.
    if (text.size() < 3)
        return std::nullopt; // the terms' table names its rows in term order, not key order
    if (!first.isValid() || first.isNull())
        return std::nullopt;
    Narrowing from;
    from.sql = QStringLiteral("and F_ID >= ? ");
    from.values << first.toLongLong();
    return from;
}

// ---- The whole database

bool SqliteDriver::compact(Database &db, const std::function<void()> &waiting) const
{
    // The other connections of this process are closed meanwhile, so that the log can be
    // emptied and the file shrinks at once. They open again when next used.
    const ExclusiveUse alone(db);
    db.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
    // `waiting` keeps windows painting: whatever they would read here meanwhile is
    // refused (a statement of this connection cannot run inside another one).
    WaitingTicks ticks(waiting ? sqliteHandle(db) : nullptr, waiting);
    QSqlQuery q(db.handle());
    db.m_compacting = true;
    const bool ok = q.exec(QStringLiteral("vacuum"));
    db.m_compacting = false;
    if (!ok)
        db.fail(q.lastError(), QStringLiteral("vacuum"));
    return true;
}

QStringList SqliteDriver::integrityProblems(Database &db, bool quick) const
{
    QStringList problems;
    QSqlQuery q = db.exec(quick ? QStringLiteral("pragma quick_check") : QStringLiteral("pragma integrity_check"));
    while (q.next()) {
        const QString row = q.value(0).toString();
        if (row != QLatin1String("ok"))
            problems << row;
    }
    return problems;
}

bool SqliteDriver::isDatabaseFile(const ConnectionSpec &spec, const QString &file) const
{
    const QFileInfo info(file);
    return info.exists() && info.canonicalFilePath() == QFileInfo(spec.file).canonicalFilePath();
}

bool SqliteDriver::backup(Database &db, const QString &partial, QString *error, const CopyProgress &progress) const
{
    // The online backup copies pages as they are, damaged ones too: a damaged database
    // must not replace a sound backup (of the same day) as if it were one. pg_dump reads
    // every row itself and fails on damage.
    const QStringList damage = DatabaseCheck::integrityProblems(db, true);
    if (!damage.isEmpty()) {
        if (error)
            *error = QStringLiteral("数据库已损坏，未写入备份：%1").arg(damage.first());
        return false;
    }
    return backupSqlite(db.spec().file, partial, error, progress);
}

QString SqliteDriver::checkBackupFile(Database &, const QString &file) const
{
    if (Backup::isPostgresDump(file))
        return QStringLiteral("这是服务器数据库（PostgreSQL）的备份，不能恢复到本地数据库");
    if (!Backup::isDatabaseOfOurs(file))
        return QStringLiteral("不是本系统的备份文件，或其数据库版本高于本程序支持的版本");
    return QString();
}

RestoreService::Result SqliteDriver::restore(Database &db, const QString &file) const
{
    return restoreSqlite(db, file);
}

} // namespace toreval
