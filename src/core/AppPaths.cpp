/*
 * Resolves the program folder and builds every other path by appending a fixed name to it. The
 * sources are tried in order: an in-process override, $TOREVAL_HOME, the executable's folder when
 * it is writable, and a "toreval" folder under the generic data location. Nothing is cached apart
 * from the override, so each call checks the environment and the file system again. A later change
 * to the override or to the environment moves every derived path with it.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace toreval {

namespace {
QString &overrideFolder()
{
    // The function-local static is created on first use and is shared by the setter and
    // programFolder().
    static QString folder;
    return folder;
}
} // namespace

QString AppPaths::withTrailingSlash(const QString &folder)
{
    // An empty folder stays empty rather than becoming "/", which would name the filesystem root.
    if (folder.isEmpty())
        return folder;
    // Native separators become '/', so a Windows path "C:\a" yields "C:/a/".
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

void AppPaths::setProgramFolderOverride(const QString &folder)
{
    // An empty folder clears the override. A relative folder is made absolute against the working
    // directory at the time of this call.
    overrideFolder() = folder.isEmpty() ? QString() : withTrailingSlash(QDir(folder).absolutePath());
}

QString AppPaths::programFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString env = qEnvironmentVariable("TOREVAL_HOME").trimmed();
    if (!env.isEmpty()) {
        // Creates the folder and its parents when they are missing. A failure is not checked, and
        // the path is returned anyway.
        QDir().mkpath(env);
        return withTrailingSlash(QDir(env).absolutePath());
    }
    // Without an application instance the executable's directory is unknown, so the current
    // working directory is used in its place.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    QFileInfo exeInfo(exeDir);
    if (exeInfo.isDir() && exeInfo.isWritable())
        return withTrailingSlash(exeDir);
    QString xdg = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = xdg + QStringLiteral("/toreval");
    QDir().mkpath(folder);
    return withTrailingSlash(folder);
}

QString AppPaths::settingsFile()
{
    return programFolder() + QStringLiteral("config.ini");
}

QString AppPaths::defaultDataFolder()
{
    return programFolder() + QStringLiteral("data/");
}

QString AppPaths::templateFolder()
{
    return programFolder() + QStringLiteral("Qr/");
}

QString AppPaths::defaultBackupFolder()
{
    return programFolder() + QStringLiteral("backup/");
}

} // namespace toreval
