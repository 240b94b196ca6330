#include "Backup.h"

#include "DatabaseCheck.h"
#include "RestoreService.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <QThread>
#include <QVersionNumber>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace toreval {

namespace {

// A name beside the target for the copy being written.
QString partialName(const QString &file)
{
    return file + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
}

void removeFile(const QString &file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

// Moves the finished copy onto the target in one step (replacing it).
bool moveInto(const QString &partial, const QString &file, QString *error)
{
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) != 0) {
        if (error)
            *error = QStringLiteral("无法写入备份文件：%1").arg(file);
        removeFile(partial);
        return false;
    }
    return true;
}

QString sqliteMessage(sqlite3 *db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

bool backupSqlite(const QString &source, const QString &partial, QString *error, const Backup::Progress &progress)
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
        removeFile(partial);
        return false;
    };

    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("数据库文件不存在：%1").arg(source));
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return fail(sqliteMessage(src, rc));
    sqlite3_busy_timeout(src, 10000);
    removeFile(partial);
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

bool backupPostgres(Database &db, const QString &partial, QString *error, const Backup::Progress &progress)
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
    removeFile(partial);
    std::function<void()> waiting;
    if (progress)
        waiting = [&progress] { progress(0, 0); };
    if (!Backup::runProgram(program, args, Backup::pgEnvironment(db.spec()), nullptr, error, waiting) ||
        !QFileInfo(partial).isFile() || QFileInfo(partial).size() == 0) {
        if (error && error->isEmpty())
            *error = QStringLiteral("pg_dump 失败");
        removeFile(partial);
        return false;
    }
    return true;
}

} // namespace

// Copies left behind beside file by backups that were killed: their process is gone.
static void removeStalePartials(const QString &file)
{
    const QFileInfo info(file);
    const QString prefix = info.fileName() + QStringLiteral(".part");
    const QStringList names = info.dir().entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        QString rest = name.mid(prefix.size());
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            if (rest.endsWith(QLatin1String(suffix)))
                rest.chop(int(qstrlen(suffix)));
        bool ok = false;
        const qint64 pid = rest.toLongLong(&ok);
        if (ok && pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(info.dir().filePath(name));
    }
}

QString Backup::refusedTarget(Database &db, const QString &file)
{
    const QFileInfo info(file);
    // The finished copy replaces the target in one rename: whatever stands there goes. Only a
    // regular file may be replaced (not a device, a pipe, a folder or a link to one of them).
    if ((info.isSymLink() && !info.exists()) || (info.exists() && !info.isFile()))
        return QStringLiteral("%1 不是普通文件，不能用作备份文件").arg(QDir::toNativeSeparators(file));
    if (db.engine() == Engine::SQLite && info.exists()
        && info.canonicalFilePath() == QFileInfo(db.spec().file).canonicalFilePath())
        return QStringLiteral("%1 是正在使用的数据库文件，不能用作备份文件").arg(QDir::toNativeSeparators(file));
    return QString();
}

bool Backup::backupTo(Database &db, const QString &file, QString *error, const Progress &progress)
{
    const QString refused = refusedTarget(db, file);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    // A link to a backup file is kept: the file it names is replaced.
    const QFileInfo info(file);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : file;
    if (db.engine() == Engine::SQLite) {
        // The online backup copies pages as they are, damaged ones too: a damaged database
        // must not replace a sound backup (of the same day) as if it were one. pg_dump reads
        // every row itself and fails on damage.
        const QStringList damage = DatabaseCheck::integrityProblems(db, true);
        if (!damage.isEmpty()) {
            if (error)
                *error = QStringLiteral("数据库已损坏，未写入备份：%1").arg(damage.first());
            return false;
        }
    }
    removeStalePartials(target);
    const QString partial = partialName(target);
    bool ok = false;
    if (db.engine() == Engine::SQLite)
        ok = backupSqlite(db.spec().file, partial, error, progress);
    else
        ok = backupPostgres(db, partial, error, progress);
    if (!ok)
        return false;
    return moveInto(partial, target, error);
}

bool Backup::isDatabaseOfOurs(const QString &file)
{
    // A file open here is read through SQLite only (Database::sqliteFileOpenHere).
    if (!Database::sqliteFileOpenHere(file)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
            return false;
    }
    sqlite3 *db = nullptr;
    // Immutable: the file is only looked at, nothing beside it is created.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/") +
                           "?mode=ro&immutable=1";
    int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    bool ours = false;
    if (rc == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "select max(version) from schema_version", -1, &stmt, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
            const int version = sqlite3_column_int(stmt, 0);
            ours = version >= 1 && version <= Schema::latestVersion();
        }
        sqlite3_finalize(stmt);
        if (ours) {
            // The register itself must be readable.
            ours = sqlite3_prepare_v2(db, "select count(*) from t_Assets", -1, &stmt, nullptr) == SQLITE_OK &&
                   sqlite3_step(stmt) == SQLITE_ROW;
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    return ours;
}

bool Backup::isPostgresDump(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(5) == QByteArray("PGDMP");
}

QString Backup::pgDumpProgram()
{
    return RestoreService::pgProgram(QStringLiteral("pg_dump"));
}

QString Backup::dailyFileName(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) +
                                 QStringLiteral(".back"));
}

QStringList Backup::pgConnectionArgs(const ConnectionSpec &spec)
{
    // Never a password prompt: a program without a terminal would wait for it for ever.
    return {QStringLiteral("-w"), QStringLiteral("--dbname=") + spec.conninfo()};
}

QProcessEnvironment Backup::pgEnvironment(const ConnectionSpec &spec)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!spec.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), spec.password);
    if (!env.contains(QStringLiteral("PGCONNECT_TIMEOUT")))
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return env;
}

bool Backup::runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                        QByteArray *output, QString *error, const std::function<void()> &waiting)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.start(program, args);
    if (!proc.waitForStarted(30000)) {
        if (error)
            *error = QStringLiteral("无法启动 %1：%2").arg(QFileInfo(program).fileName(), proc.errorString());
        return false;
    }
    proc.closeWriteChannel();
    QByteArray out;
    while (!proc.waitForFinished(100)) {
        out += proc.readAllStandardOutput();
        if (waiting)
            waiting();
    }
    out += proc.readAllStandardOutput();
    if (output)
        *output = out;
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        if (error) {
            const QString text = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
            *error = text.isEmpty() ? QStringLiteral("%1 失败").arg(QFileInfo(program).fileName()) : text;
        }
        return false;
    }
    return true;
}

} // namespace toreval
