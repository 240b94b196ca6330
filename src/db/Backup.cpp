#include "Backup.h"

#include "EngineDriver.h"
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

// Moves the finished copy onto the target in one step (replacing it).
bool moveInto(const QString &partial, const QString &file, QString *error)
{
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) != 0) {
        if (error)
            *error = QStringLiteral("无法写入备份文件：%1").arg(file);
        Backup::removeWithCompanions(partial);
        return false;
    }
    return true;
}

} // namespace

void Backup::removeWithCompanions(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QString::fromLatin1(suffix));
}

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
    if (db.driver().isDatabaseFile(db.spec(), file))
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
    removeStalePartials(target);
    const QString partial = partialName(target);
    if (!db.driver().backup(db, partial, error, progress))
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
