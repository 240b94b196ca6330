/*
 * Checks a backup file, then hands the restore to the engine's driver while this process holds the
 * database alone. checkFile gives the cheap reasons first, a missing or empty file, before asking
 * the driver. restore runs it before taking exclusive use, so a rejected file closes no
 * connection. pgProgram locates a PostgreSQL client program by server version.
 */
#include "RestoreService.h"

#include "EngineDriver.h"
#include "ExclusiveUse.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVersionNumber>

namespace toreval {

namespace {

using Result = RestoreService::Result;
using Outcome = RestoreService::Outcome;

Result makeResult(Outcome outcome, const QString &error = QString())
{
    return RestoreService::result(outcome, error);
}

} // namespace

QString RestoreService::checkFile(Database &db, const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return QStringLiteral("备份文件不存在：%1").arg(file);
    if (info.size() == 0)
        return QStringLiteral("备份文件是空文件");
    return db.driver().checkBackupFile(db, file);
}

RestoreService::Result RestoreService::restore(Database &db, const QString &file)
{
    const QString reason = checkFile(db, file);
    if (!reason.isEmpty())
        return makeResult(Outcome::NotOurs, reason);
    // The other connections of this process (lists reading ahead, counts, pictures) are closed
    // first; they open again when next used.
    const ExclusiveUse alone(db);
    // alone lives until the return, so the driver's restore runs while the exclusive use is held.
    if (!alone.ok())
        return makeResult(Outcome::InUse, alone.error());
    return db.driver().restore(db, file);
}

RestoreService::Result RestoreService::result(Outcome outcome, const QString &error)
{
    Result r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

// Looks first for the server's own major under /usr/lib/postgresql, then the highest version
// folder holding the program, then the PATH: with serverMajor 15 missing and folders 13 and 16
// present, 16 is taken.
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
        // The first executable is taken whatever its number, so a folder whose name is no version
        // still counts when it is the only one.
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
