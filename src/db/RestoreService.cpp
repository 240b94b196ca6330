#include "RestoreService.h"

#include "Backup.h"
#include "ExclusiveUse.h"
#include "Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QVersionNumber>

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

namespace toreval {

namespace {

using Result = RestoreService::Result;
using Outcome = RestoreService::Outcome;

Result makeResult(Outcome outcome, const QString &error = QString())
{
    Result r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

QByteArray nativeName(const QString &file)
{
    return QFile::encodeName(file);
}

void removeWithCompanions(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QString::fromLatin1(suffix));
}

bool renameFile(const QString &from, const QString &to)
{
    return std::rename(nativeName(from).constData(), nativeName(to).constData()) == 0;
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

// ---- PostgreSQL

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

} // namespace

QString RestoreService::checkFile(Database &db, const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return QStringLiteral("备份文件不存在：%1").arg(file);
    if (info.size() == 0)
        return QStringLiteral("备份文件是空文件");
    if (db.engine() == Engine::SQLite) {
        if (Backup::isPostgresDump(file))
            return QStringLiteral("这是服务器数据库（PostgreSQL）的备份，不能恢复到本地数据库");
        if (!Backup::isDatabaseOfOurs(file))
            return QStringLiteral("不是本系统的备份文件，或其数据库版本高于本程序支持的版本");
        return QString();
    }
    return checkArchive(file, serverMajor(db));
}

RestoreService::Result RestoreService::restore(Database &db, const QString &file)
{
    const QString reason = checkFile(db, file);
    if (!reason.isEmpty())
        return makeResult(Outcome::NotOurs, reason);
    // The other connections of this process (lists reading ahead, counts, pictures) are closed
    // first; they open again when next used.
    const ExclusiveUse alone(db);
    if (!alone.ok())
        return makeResult(Outcome::InUse, alone.error());
    if (db.engine() == Engine::SQLite)
        return restoreSqlite(db, file);
    return restorePostgres(db, file);
}

QString RestoreService::pgProgram(const QString &name, int serverMajor)
{
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    if (serverMajor > 0) {
        const QString path = base.filePath(QStringLiteral("%1/bin/%2").arg(serverMajor).arg(name));
        if (QFileInfo(path).isExecutable())
            return path;
    }
    // The newest installed client: it reads the archives of older servers.
    QVersionNumber best;
    QString bestPath;
    const QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &v : versions) {
        const QString path = base.filePath(v + QStringLiteral("/bin/") + name);
        const QVersionNumber number = QVersionNumber::fromString(v);
        if (QFileInfo(path).isExecutable() && (bestPath.isEmpty() || number > best)) {
            best = number;
            bestPath = path;
        }
    }
    if (!bestPath.isEmpty())
        return bestPath;
    return QStandardPaths::findExecutable(name);
}

} // namespace toreval
