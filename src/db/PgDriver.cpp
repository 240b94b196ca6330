#include "PgDriver.h"

#include "Backup.h"
#include "BulkReader.h"
#include "BulkWriter.h"
#include "Database.h"
#include "PgNative.h"
#include "Schema.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

#include "core/OwnThreadPool.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>

namespace toreval {

namespace {

using Outcome = RestoreService::Outcome;
using Result = RestoreService::Result;

Result makeResult(Outcome outcome, const QString &error = QString())
{
    return RestoreService::result(outcome, error);
}

bool backupPostgres(Database &db, const QString &partial, QString *error, const EngineDriver::CopyProgress &progress)
{
    int major = 0;
    try {
        major = db.scalar(QStringLiteral("show server_version_num")).toInt() / 10000;
    } catch (const DbError &) {
    }
    const QString program = RestoreService::pgProgram(QStringLiteral("pg_dump"), major);
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有找到 pg_dump 程序");
        return false;
    }
    QStringList args{QStringLiteral("-Fc"), QStringLiteral("-f"), partial};
    args << Backup::pgConnectionArgs(db.spec());
    Backup::removeWithCompanions(partial);
    std::function<void()> waiting;
    if (progress)
        waiting = [&progress] { progress(0, 0); };
    if (!Backup::runProgram(program, args, Backup::pgEnvironment(db.spec()), nullptr, error, waiting) ||
        !QFileInfo(partial).isFile() || QFileInfo(partial).size() == 0) {
        if (error && error->isEmpty())
            *error = QStringLiteral("pg_dump 失败");
        Backup::removeWithCompanions(partial);
        return false;
    }
    return true;
}

// ---- Restore

int serverMajor(Database &db)
{
    try {
        return db.scalar(QStringLiteral("show server_version_num")).toInt() / 10000;
    } catch (const DbError &) {
        return 0;
    }
}

// Why the archive cannot be restored; empty when it holds our tables at a version we understand.
QString checkArchive(const QString &file, int major)
{
    if (!Backup::isPostgresDump(file))
        return QStringLiteral("不是本系统的备份文件");
    const QString program = RestoreService::pgProgram(QStringLiteral("pg_restore"), major);
    if (program.isEmpty())
        return QStringLiteral("没有找到 pg_restore 程序");
    QByteArray listing;
    QString error;
    if (!Backup::runProgram(program, {QStringLiteral("-l"), file}, QProcessEnvironment::systemEnvironment(), &listing,
                            &error))
        return QStringLiteral("备份文件无法读取：%1").arg(error);
    bool hasVersion = false, hasAssets = false;
    for (const QByteArray &line : listing.split('\n')) {
        if (line.startsWith(';'))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        const int at = int(words.indexOf("TABLE"));
        if (at < 0 || at + 2 >= words.size())
            continue;
        const QByteArray table = words.at(at + 2).toLower();
        hasVersion = hasVersion || table == "schema_version";
        hasAssets = hasAssets || table == "t_assets";
    }
    if (!hasVersion || !hasAssets)
        return QStringLiteral("不是本系统的备份文件");
    QByteArray data;
    if (!Backup::runProgram(program, {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("schema_version"),
                                      QStringLiteral("-f"), QStringLiteral("-"), file},
                            QProcessEnvironment::systemEnvironment(), &data, &error))
        return QStringLiteral("备份文件无法读取：%1").arg(error);
    int version = 0;
    bool inCopy = false;
    for (const QByteArray &line : data.split('\n')) {
        if (line.startsWith("COPY ")) {
            inCopy = true;
            continue;
        }
        if (line == "\\.") {
            inCopy = false;
            continue;
        }
        if (inCopy)
            version = std::max(version, line.split('\t').value(0).toInt());
    }
    if (version < 1)
        return QStringLiteral("不是本系统的备份文件");
    if (version > Schema::latestVersion())
        return QStringLiteral("备份文件的数据库版本 %1 高于本程序支持的版本 %2").arg(version).arg(Schema::latestVersion());
    return QString();
}

// The other sessions on the database of db (other workstations, other programs), one line each
// for the user; empty when there are none.
QStringList otherSessions(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral(
        "select usename, coalesce(client_hostname, host(client_addr)), application_name, "
        "to_char(backend_start, 'YYYY-MM-DD HH24:MI') from pg_stat_activity "
        "where datname = current_database() and pid <> pg_backend_pid() "
        // A session of another role shows no type to a role without the right to see it; the
        // server's own workers (autovacuum) have no user.
        "and (backend_type = 'client backend' or (backend_type is null and usename is not null)) "
        "order by backend_start"));
    while (q.next()) {
        const QString where = q.value(1).toString().trimmed();
        const QString program = q.value(2).toString().trimmed();
        QString line = where.isEmpty() ? QStringLiteral("服务器本机") : where;
        QStringList details;
        if (!q.value(0).toString().isEmpty())
            details << QStringLiteral("用户 %1").arg(q.value(0).toString());
        if (!program.isEmpty())
            details << QStringLiteral("程序 %1").arg(program);
        if (!q.value(3).toString().isEmpty())
            details << QStringLiteral("自 %1 起").arg(q.value(3).toString());
        if (!details.isEmpty())
            line += QStringLiteral("（%1）").arg(details.join(QStringLiteral("，")));
        out << line;
    }
    return out;
}

// Loads the archive into the database of spec in one transaction of psql. pg_restore's script
// goes to psql through this process, never to a file (it holds every row in plain text), and
// psql is told to commit only after pg_restore has ended well: a failure, or the end of any of
// the three processes on the way, leaves the database as it was.
bool loadArchive(const QString &pgRestore, const QString &psql, const QString &file, const ConnectionSpec &spec,
                 QString *error)
{
    QProcess load;
    load.setProcessEnvironment(Backup::pgEnvironment(spec));
    QStringList loadArgs{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
    loadArgs << Backup::pgConnectionArgs(spec);
    load.start(psql, loadArgs);
    if (!load.waitForStarted(30000)) {
        *error = QStringLiteral("无法启动 psql：%1").arg(load.errorString());
        return false;
    }
    // The old tables go in the same transaction as the backup's come.
    load.write("set lock_timeout = '10s';\nbegin;\ndrop schema if exists public cascade;\ncreate schema public;\n");

    QProcess script;
    script.start(pgRestore, {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("-f"),
                             QStringLiteral("-"), file});
    if (!script.waitForStarted(30000)) {
        *error = QStringLiteral("无法启动 pg_restore：%1").arg(script.errorString());
        load.kill();
        load.waitForFinished();
        return false;
    }
    auto loadGone = [&load] { return load.state() == QProcess::NotRunning; };
    bool loadFailed = false;
    for (;;) {
        if (loadGone()) {
            loadFailed = true; // psql stopped at an error
            script.kill();
            break;
        }
        const bool more = script.waitForReadyRead(100);
        load.write(script.readAllStandardOutput());
        while (load.bytesToWrite() > 0 && !loadGone())
            load.waitForBytesWritten(100);
        if (!more && script.state() == QProcess::NotRunning) {
            load.write(script.readAllStandardOutput());
            break;
        }
    }
    script.waitForFinished(-1);
    const bool scriptOk = !loadFailed && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    if (!scriptOk) {
        // Never committed: the server drops the transaction with psql's session.
        load.kill();
        load.waitForFinished(-1);
        const QString reason =
            QString::fromLocal8Bit(loadFailed ? load.readAllStandardError() : script.readAllStandardError()).trimmed();
        *error = !reason.isEmpty() ? reason : loadFailed ? QStringLiteral("psql 失败") : QStringLiteral("pg_restore 失败");
        return false;
    }
    load.write("\ncommit;\n");
    load.closeWriteChannel();
    load.waitForFinished(-1);
    if (load.exitStatus() != QProcess::NormalExit || load.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(load.readAllStandardError()).trimmed();
        *error = reason.isEmpty() ? QStringLiteral("psql 失败") : reason;
        return false;
    }
    return true;
}

Result restorePostgres(Database &db, const QString &file)
{
    const int major = serverMajor(db);
    const QString psql = RestoreService::pgProgram(QStringLiteral("psql"), major);
    const QString pgRestore = RestoreService::pgProgram(QStringLiteral("pg_restore"), major);
    if (psql.isEmpty() || pgRestore.isEmpty())
        return makeResult(Outcome::Failed, QStringLiteral("没有找到 psql 或 pg_restore 程序"));
    // Every table is replaced: no other session may be working with them meanwhile.
    // A session that has just been closed is gone a moment later.
    QStringList others;
    QElapsedTimer waited;
    waited.start();
    try {
        others = otherSessions(db);
        while (!others.isEmpty() && waited.elapsed() < 2000) {
            QThread::msleep(100);
            others = otherSessions(db);
        }
    } catch (const DbError &e) {
        return makeResult(Outcome::Failed, e.text());
    }
    if (!others.isEmpty())
        return makeResult(Outcome::InUse, QStringLiteral("以下工作站正在使用该数据库，请让它们退出本程序后再恢复：\n")
                                              + others.join(QLatin1Char('\n')));

    // Our own connection must not hold the tables that are replaced.
    db.close();
    QString error;
    const bool loaded = loadArchive(pgRestore, psql, file, db.spec(), &error);
    QString reopenError;
    if (!db.reopen(&reopenError))
        return makeResult(Outcome::Failed, loaded ? reopenError : error);
    Result result;
    try {
        if (loaded)
            result.migrated = Schema::migrate(db);
        Schema::createWorkTables(db);
    } catch (const DbError &e) {
        return makeResult(Outcome::Failed, e.text());
    }
    if (!loaded) {
        const bool busy = error.contains(QLatin1String("lock timeout")) || error.contains(QLatin1String("锁"));
        return makeResult(busy ? Outcome::InUse : Outcome::Failed, error);
    }
    result.outcome = Outcome::Restored;
    return result;
}

// ---- The search index: pg_trgm GIN indexes and the index of short pieces (AssetSearchIndex.h)

QString pgIndex(int field) { return QStringLiteral("ix_assets_search_%1").arg(AssetSearchIndex::fieldPart(field)); }
QString pgShortIndex(int field) { return QStringLiteral("ix_assets_short_%1").arg(AssetSearchIndex::fieldPart(field)); }
QString column(int field) { return AssetSearchIndex::columns().at(field); }
int fieldCount() { return int(AssetSearchIndex::columns().size()); }

void createPostgres(Database &db, const std::function<void(const QString &)> &progress)
{
    // The extension may be refused (no right to create it); the migration goes on without it.
    db.exec(QStringLiteral("savepoint toreval_trgm"));
    try {
        db.exec(QStringLiteral("create extension if not exists pg_trgm"));
        db.exec(QStringLiteral("release savepoint toreval_trgm"));
    } catch (const DbError &) {
        db.exec(QStringLiteral("rollback to savepoint toreval_trgm"));
        return;
    }
    for (int f = 0; f < fieldCount(); ++f) {
        if (progress)
            progress(QStringLiteral("正在建立资产搜索索引 …… %1 / %2").arg(f + 1).arg(fieldCount()));
        db.exec(QStringLiteral("create index %1 on t_Assets using gin ((cast(%2 as text)) gin_trgm_ops)")
                    .arg(pgIndex(f), column(f)));
    }
}

// The value's pieces of one and two characters, as the server folds letter case
// (lower, which is also what ilike compares). An index on them answers the
// searches that are too short for a trigram.
const char *const kShortGramsFunction =
    "create or replace function toreval_short_grams(v text) returns text[] language plpgsql immutable strict "
    "parallel safe as $$ declare l text := lower(v); n int := char_length(l); r text[] := '{}'; begin "
    "for i in 1..n loop r := r || substr(l, i, 1); if i < n then r := r || substr(l, i, 2); end if; end loop; "
    "return r; end $$";

QString shortGramsOf(int field) { return QStringLiteral("toreval_short_grams(cast(%1 as text))").arg(column(field)); }

// The number of code points of the text (PostgreSQL's characters).
qsizetype characterCount(const QString &text) { return text.toUcs4().size(); }

// Whether a PostgreSQL search reads the table in key order: when the first kSampleRows rows in
// key order hold a first page of rows with the text, key order finds that page within them.
// Otherwise the index names the rows (a rare text, or one whose rows lie further on). Neither
// counting what the index names (a one-character text can name most of the register) nor a
// sample spread over the table (values such as codes cluster in key order) tells this as
// surely or as cheaply.
// One statement answers both questions a search asks the server: whether the text is dense,
// and how many characters the text has once the server has folded its letter case.
struct Sample
{
    qint64 hits = 0; // rows holding the text among the first kSampleRows, up to kFirstPageRows
    int foldedLength = 0;
    bool dense() const { return hits >= AssetSearchIndex::kFirstPageRows; }
};

Sample postgresSample(Database &db, int field, const QString &text, const QString &pattern)
{
    // The count stops at a first page's worth: a dense text is told after a few hundred rows.
    QSqlQuery q = db.exec(QStringLiteral("select (select count(*) from (select 1 from (select %1 from t_Assets "
                                         "order by F_ID limit %2) as s where cast(%1 as text) ilike ?")
                                  .arg(column(field))
                                  .arg(AssetSearchIndex::kSampleRows) +
                              Dialect::likeEscapeClause() +
                              QStringLiteral(" limit %1) as h), char_length(lower(cast(? as text)))")
                                  .arg(AssetSearchIndex::kFirstPageRows),
                          {pattern, text});
    Sample sample;
    if (q.next()) {
        sample.hits = q.value(0).toLongLong();
        sample.foldedLength = q.value(1).toInt();
    }
    return sample;
}

// Where the rows holding a text of three characters or more lie: how many rows of the register
// hold it, the first and the last of them in key order. The index names them; the server reads
// only those rows.
struct Extent
{
    qint64 hits = 0;
    qint64 first = 0;
    qint64 last = 0;
};

Extent postgresExtent(Database &db, int field, const QString &pattern)
{
    // F_ID+0: the least and greatest of the rows the index names, not a walk of the key's index
    // from one end until a row holds the text.
    QSqlQuery q = db.exec(QStringLiteral("select count(*), min(F_ID+0), max(F_ID+0) from t_Assets "
                                         "where cast(%1 as text) ilike ?")
                                  .arg(column(field)) +
                              Dialect::likeEscapeClause(),
                          {pattern});
    Extent e;
    if (q.next() && !q.value(1).isNull()) {
        e.hits = q.value(0).toLongLong();
        e.first = q.value(1).toLongLong();
        e.last = q.value(2).toLongLong();
    }
    return e;
}

// Cancels the statement running on the connection, through the server.
class PgCancel final : public StatementCancel
{
public:
    explicit PgCancel(PGcancel *request) : m_request(request) {}
    ~PgCancel() override
    {
        if (m_request)
            PQfreeCancel(m_request);
    }
    void cancelNow() override
    {
        if (!m_request)
            return;
        char message[256];
        PQcancel(m_request, message, int(sizeof message));
    }
    void cancelInBackground() override
    {
        if (!m_request)
            return;
        // The cancel request is a short message of its own to the server, sent from a thread of
        // its own so that the caller (typing in the search field) does not wait for it. The
        // statement may have ended meanwhile: the server then ignores the request.
        static QThreadPool *const pool = ownThreadPool(QStringLiteral("server cancels"), 1);
        pool->start([request = m_request] {
            char error[256];
            PQcancel(request, error, int(sizeof error));
            PQfreeCancel(request);
        });
        m_request = nullptr;
    }

private:
    PGcancel *m_request;
};

// The key of an emptied work table is dropped while the run writes its rows and built again after
// them, in one sort, instead of being kept up to date row by row (the larger part of the write).
// Inside the run's transaction: a failed run leaves the key as it was.
class WorkTableKey
{
public:
    WorkTableKey(Database &db, const QString &table) : m_db(db)
    {
        m_table = db.dialect().tempTableName(table);
        QSqlQuery q = db.exec(QStringLiteral("select conname, pg_get_constraintdef(oid) from pg_constraint "
                                             "where conrelid = cast(? as regclass) and contype = 'p'"),
                              {m_table});
        if (!q.next())
            return;
        m_name = q.value(0).toString();
        m_definition = q.value(1).toString();
        q = QSqlQuery();
        db.exec(QStringLiteral("alter table %1 drop constraint %2").arg(m_table, m_name));
    }

    void rebuild()
    {
        if (!m_name.isEmpty())
            m_db.exec(QStringLiteral("alter table %1 add constraint %2 %3").arg(m_table, m_name, m_definition));
    }

private:
    Database &m_db;
    QString m_table;
    QString m_name;
    QString m_definition;
};

} // namespace

// ---- What a spec names

QString PgDriver::describe(const ConnectionSpec &spec) const
{
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(spec.user, spec.host).arg(spec.port).arg(spec.dbname);
}

QString PgDriver::targetKey(const ConnectionSpec &spec) const
{
    return QStringLiteral("pg:%1:%2/%3").arg(spec.host.trimmed().toLower()).arg(spec.port).arg(spec.dbname);
}

bool PgDriver::databaseExists(const ConnectionSpec &) const
{
    return true; // the server tells when connecting
}

bool PgDriver::openableElsewhere(const ConnectionSpec &) const
{
    return true;
}

DatabaseCheck::Diagnosis PgDriver::diagnose(const ConnectionSpec &) const
{
    return {};
}

QString PgDriver::openRefusal(const ConnectionSpec &) const
{
    return QString();
}

// ---- The connection

QSqlDatabase PgDriver::addConnection(const ConnectionSpec &spec, const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(spec.host);
    if (spec.port > 0)
        db.setPort(spec.port);
    db.setDatabaseName(spec.dbname);
    db.setUserName(spec.user);
    if (!spec.password.isEmpty())
        db.setPassword(spec.password);
    db.setConnectOptions(spec.driverOptions());
    return db;
}

QString PgDriver::openFileKey(const ConnectionSpec &) const
{
    return QString();
}

void PgDriver::prepareSession(Database &db) const
{
    db.exec(QStringLiteral("set client_min_messages = warning"));
    db.exec(QStringLiteral("set datestyle = 'ISO, YMD'"));
}

void PgDriver::prepareInteractive(Database &db) const
{
    db.exec(QStringLiteral("set max_parallel_workers_per_gather = 0"));
}

bool PgDriver::begin(QSqlDatabase handle, bool, QSqlError *error) const
{
    if (handle.transaction())
        return true;
    *error = handle.lastError();
    return false;
}

bool PgDriver::afterBegin(QSqlDatabase handle, bool lockForWriting, QSqlError *error) const
{
    if (!lockForWriting)
        return true;
    // A row another connection keeps locked is waited for as long as SQLite waits for
    // the write lock; then the write fails instead of holding the workstation.
    QSqlQuery q(handle);
    if (q.exec(QStringLiteral("set local lock_timeout = '10s'")))
        return true;
    *error = q.lastError();
    return false;
}

bool PgDriver::serverEndedConnection(Database &db) const
{
    const QSqlDatabase handle = db.handle();
    if (!handle.isValid())
        return false;
    if (!handle.isOpen())
        return true; // the driver met the break (a statement run outside this class)
    PGconn *conn = postgresHandle(db);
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

void PgDriver::settleAhead(Database &db) const
{
    if (pgAnyAhead() && db.handle().isOpen())
        pgSettle(postgresHandle(db));
}

void PgDriver::dropAhead(Database &db) const
{
    if (pgAnyAhead())
        pgDropAhead(postgresHandle(db));
}

std::unique_ptr<StatementCancel> PgDriver::statementCancel(Database &db) const
{
    PGconn *conn = postgresHandle(db);
    if (!conn)
        return nullptr;
    PGcancel *request = PQgetCancel(conn);
    if (!request)
        return nullptr;
    return std::make_unique<PgCancel>(request);
}

// ---- The catalogue

qint64 PgDriver::insertReturningId(Database &db, const QString &insertSql, const QVariantList &values) const
{
    QSqlQuery q = db.exec(insertSql + QStringLiteral(" returning F_ID"), values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool PgDriver::tableExists(Database &db, const QString &table) const
{
    return db.scalar(QStringLiteral("select count(*) from information_schema.tables where lower(table_name)=lower(?) "
                                    "and (table_schema = current_schema() or table_schema like 'pg_temp%')"),
                     {table})
               .toInt() > 0;
}

QStringList PgDriver::columnNames(Database &db, const QString &table) const
{
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("select column_name from information_schema.columns where "
                                         "lower(table_name)=lower(?) and (table_schema = current_schema() or "
                                         "table_schema like 'pg_temp%') order by ordinal_position"),
                          {table});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool PgDriver::indexExists(Database &db, const QString &index) const
{
    return db.scalar(QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() and "
                                    "lower(indexname) = lower(?)"),
                     {index})
               .toInt()
        > 0;
}

int PgDriver::tableCount(Database &db) const
{
    return db.scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                    "current_schema()"))
        .toInt();
}

void PgDriver::continueIdsAfter(Database &db, const QString &table, qint64 lastId) const
{
    db.exec(QStringLiteral("select setval(pg_get_serial_sequence(?, 'f_id'), ?, ?)"),
            {table.toLower(), qMax<qint64>(lastId, 1), lastId > 0});
}

qint64 PgDriver::lastIssuedId(Database &db, const QString &table) const
{
    const QString seq = db.scalar(QStringLiteral("select pg_get_serial_sequence(?, 'f_id')"), {table.toLower()}).toString();
    if (seq.isEmpty())
        return 0;
    return db.scalar(QStringLiteral("select case when is_called then last_value else 0 end from %1").arg(seq))
        .toLongLong();
}

// ---- Schema and migrations

void PgDriver::prepareNewDatabase(Database &db) const
{
    db.exec(QStringLiteral("create extension if not exists citext"));
}

namespace {
constexpr qint64 kMigrationLockKey = 0x546f726576616c; // "Toreval"
}

void PgDriver::lockMigrations(Database &db) const
{
    db.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(kMigrationLockKey));
}

void PgDriver::unlockMigrations(Database &db) const
{
    db.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(kMigrationLockKey));
}

void PgDriver::seedPlannerFigures(Database &) const {}

void PgDriver::replaceLengthCheck(Database &db, const TableDef &table, const QString &column, int size) const
{
    const QString constraint = QStringLiteral("%1_%2_check").arg(table.name.toLower(), column.toLower());
    db.exec(QStringLiteral("alter table %1 drop constraint if exists %2, add constraint %2 check (%3)")
                .arg(table.name, constraint, dialect().lengthCheck(column, size)));
}

// ---- Work tables

void PgDriver::beforeWorkTables(Database &) const {}

void PgDriver::createWorkTable(Database &db, const TableDef &table) const
{
    db.exec(Schema::createTableSql(dialect(), table));
}

void PgDriver::emptyWorkTable(Database &db, const QString &table) const
{
    // Truncate does not visit the old rows.
    db.exec(QStringLiteral("truncate table %1").arg(table));
}

std::function<void()> PgDriver::suspendWorkTableKey(Database &db, const QString &table) const
{
    auto key = std::make_shared<WorkTableKey>(db, table);
    return [key] { key->rebuild(); };
}

std::unique_ptr<BulkWriter> PgDriver::openBulkWriter(Database &db, const QString &table,
                                                     const QStringList &columns) const
{
    // COPY in the binary format (whole numbers, doubles and NULL, as the server stores them).
    return BulkWriter::openCopy(db, table, columns);
}

std::unique_ptr<BulkReader> PgDriver::openWholeRead(Database &db, const QStringList &columns, const QString &table,
                                                    const QString &condition, const QVariantList &values) const
{
    // In the order the server reads them: a sort of the whole selection would cost as much as
    // the read.
    auto reader = BulkReader::open(db, columns, table, condition, values, QString());
    reader->setReadAhead(true);
    return reader;
}

QString PgDriver::notExcludedMethod(QVariantList *values) const
{
    // The same test as "not like '%不计提%'": the text has no letters with a case, so the
    // case-insensitive like of the server's case-insensitive text type (which lowers every
    // value first and costs about as much as the rest of the read) finds exactly what a plain search finds.
    *values << QStringLiteral("不计提");
    return QStringLiteral("(strpos(cast(F_Method as text), ?) = 0) ");
}

std::function<void()> PgDriver::prepareBulkLoad(Database &) const
{
    return {};
}

// ---- The search index

QString PgDriver::createSearchIndex(Database &db, const Progress &progress) const
{
    createPostgres(db, progress);
    if (!searchIndexAvailable(db))
        return QStringLiteral("服务器未提供 pg_trgm 扩展，资产搜索不使用索引");
    return QString();
}

void PgDriver::rebuildSearchIndex(Database &db, const Progress &) const
{
    const bool shortIndex = shortSearchIndexAvailable(db);
    for (int f = 0; f < fieldCount(); ++f) {
        db.exec(QStringLiteral("reindex index %1").arg(pgIndex(f)));
        if (shortIndex)
            db.exec(QStringLiteral("reindex index %1").arg(pgShortIndex(f)));
    }
}

bool PgDriver::searchIndexAvailable(Database &db) const
{
    return AssetSearchIndex::knownPresent(db, QStringLiteral("trgm"), [&] { return db.indexExists(pgIndex(0)); });
}

bool PgDriver::createShortSearchIndex(Database &db, const Progress &progress) const
{
    // Creating a function may be refused; the migration goes on without the index.
    db.exec(QStringLiteral("savepoint toreval_short"));
    try {
        db.exec(QString::fromLatin1(kShortGramsFunction));
        for (int f = 0; f < fieldCount(); ++f) {
            if (progress)
                progress(QStringLiteral("正在建立一、二字搜索索引 …… %1 / %2").arg(f + 1).arg(fieldCount()));
            db.exec(QStringLiteral("create index %1 on t_Assets using gin ((%2))").arg(pgShortIndex(f), shortGramsOf(f)));
        }
        db.exec(QStringLiteral("release savepoint toreval_short"));
    } catch (const DbError &) {
        db.exec(QStringLiteral("rollback to savepoint toreval_short"));
        return false;
    }
    return true;
}

bool PgDriver::shortSearchIndexAvailable(Database &db) const
{
    return AssetSearchIndex::knownPresent(db, QStringLiteral("short"), [&] { return db.indexExists(pgShortIndex(0)); });
}

std::optional<AssetSearchIndex::Narrowing> PgDriver::searchNarrowing(Database &db, int f, const QString &text) const
{
    using Narrowing = AssetSearchIndex::Narrowing;
    using Index = AssetSearchIndex;

    const QString pattern = QStringLiteral("%") + Dialect::escapeLike(text) + QStringLiteral("%");
    const bool shortText = characterCount(text) <= 2;
    if (shortText && !shortSearchIndexAvailable(db))
        return std::nullopt;
    // A text that many rows hold is found at once by reading the table in key order; asked to
    // narrow it the planner would read and sort all of them before the first page.
    const Sample sample = postgresSample(db, f, text, pattern);
    if (sample.dense())
        return std::nullopt;
    if (!shortText && sample.hits < Index::kPlannerChoosesHits) {
        // Few of the first rows hold the text: it is rare, or its rows lie further on. Where?
        const Extent e = postgresExtent(db, f, pattern);
        if (e.hits == 0) {
            Narrowing none; // no row holds it: nothing to read
            none.sql = QStringLiteral("and 1=0 ");
            return none;
        }
        if (e.hits >= Index::kRangeHits && e.last - e.first + 1 <= Index::kRangeSpread * e.hits) {
            // Many rows, close together in key order (codes of one batch, say): reading that
            // stretch in key order finds a first page at once, where the rows the index names
            // would all be read and sorted first. No row outside the stretch holds the text.
            Narrowing range;
            range.sql = QStringLiteral("and F_ID >= ? and F_ID <= ? ");
            range.values << e.first << e.last;
            return range;
        }
    }
    Narrowing n;
    if (shortText) {
        // The pieces of one and two characters, folded by the server as ilike folds them.
        if (sample.foldedLength < 1 || sample.foldedLength > 2)
            return std::nullopt; // folding changed its length: no piece of the index is that text
        n.sql = QStringLiteral("and %1 @> array[lower(cast(? as text))] ").arg(shortGramsOf(f));
        n.values << text;
    } else {
        // The column's like (citext) and the text's ilike are the same case-insensitive match.
        n.sql = QStringLiteral("and cast(%1 as text) ilike ?").arg(column(f)) + Dialect::likeEscapeClause();
        n.values << pattern;
        // Written once, the planner's estimate of its rows is its own; written beside the like,
        // the two estimates multiply and the planner always reads every row the index names.
        n.replacesSearch = sample.hits >= Index::kPlannerChoosesHits;
    }
    if (!n.replacesSearch && sample.hits < Index::kPlannerChoosesHits) {
        // The first rows hardly hold the text: its rows lie further on or nowhere, and reading
        // in key order could pass most of the register before a first page. The planner takes
        // each like to keep one row in two hundred; one more (the search's own, so the rows
        // stay the same) makes it start from the rows the index names for any text it
        // estimates common.
        n.sql += QStringLiteral("and %1 like ?").arg(column(f)) + Dialect::likeEscapeClause();
        n.values << pattern;
    }
    return n;
}

// ---- The whole database

bool PgDriver::compact(Database &db, const std::function<void()> &) const
{
    db.exec(QStringLiteral("vacuum analyze"));
    return true;
}

QStringList PgDriver::integrityProblems(Database &db, bool) const
{
    // PostgreSQL keeps its pages whole itself; a damaged table shows when it is read.
    QStringList problems;
    for (const TableDef &t : Schema::tables()) {
        if (t.temporary || !db.tableExists(t.name))
            continue;
        try {
            db.exec(QStringLiteral("select count(*) from (select * from %1) as t").arg(t.name));
        } catch (const DbError &e) {
            problems << QStringLiteral("%1: %2").arg(t.name, e.text());
        }
    }
    return problems;
}

bool PgDriver::isDatabaseFile(const ConnectionSpec &, const QString &) const
{
    return false;
}

bool PgDriver::backup(Database &db, const QString &partial, QString *error, const CopyProgress &progress) const
{
    return backupPostgres(db, partial, error, progress);
}

QString PgDriver::checkBackupFile(Database &db, const QString &file) const
{
    return checkArchive(file, serverMajor(db));
}

RestoreService::Result PgDriver::restore(Database &db, const QString &file) const
{
    return restorePostgres(db, file);
}

} // namespace toreval
