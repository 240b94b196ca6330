/*
 * Looks up which installed program opens a file type on a freedesktop-style desktop, and starts it
 * detached on a file. Each lookup yields desktop entry ids, from the mimeapps.list files, then the
 * xdg-mime tool, then the applications' mimeinfo.cache. Each id is turned into a runnable program
 * through the Exec line of its entry in the applications folders. The environment and the files
 * are read again on every call, with no state kept between calls. For spreadsheets, a search of
 * known program names on the PATH is the last step.
 */
#include "Opener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace toreval {

namespace {

// Splits a colon-separated path list from the environment, using the fallback when the variable is
// unset or empty; empty entries are dropped and each path is cleaned, so "/usr/share/:" gives just
// "/usr/share".
QStringList envPaths(const char *name, const QString &fallback)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        value = fallback;
    QStringList paths;
    for (const QString &p : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        paths << QDir::cleanPath(p);
    return paths;
}

QString configHome()
{
    const QString v = qEnvironmentVariable("XDG_CONFIG_HOME");
    return v.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : v;
}

QString dataHome()
{
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return v.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : v;
}

// The user's applications folder comes first, then each system one in $XDG_DATA_DIRS order;
// callers stop at the first folder that answers, so the user's entries shadow the system's.
QStringList applicationFolders()
{
    QStringList folders{dataHome() + QStringLiteral("/applications")};
    for (const QString &d : envPaths("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << d + QStringLiteral("/applications");
    return folders;
}

// Values of `key` in `section` of an ini-like desktop file; the list is split at ";".
QStringList desktopFileValues(const QString &file, const QString &section, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inSection = false;
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    while (!in.atEnd()) {
        // Lines are trimmed, so indented headers and keys still match; a "[...]" line opens or
        // closes the wanted section, and a section that appears twice is searched both times.
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line == header;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first line whose key matches exactly (case-sensitive, text before the first
        // "=") counts; a line with nothing before "=" fails the eq > 0 test and is skipped.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// A program given with a "/" must be an existing executable file and is made absolute; a bare name
// is searched on the PATH; both give "" when nothing is found.
QString resolveProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// The program of an installed desktop entry ("libreoffice-calc.desktop"), or "".
QString programOfDesktopId(const QString &desktopId)
{
    // Ids holding a "/" are refused, so the lookup stays inside the applications folders.
    if (!desktopId.endsWith(QLatin1String(".desktop")) || desktopId.contains(QLatin1Char('/')))
        return {};
    for (const QString &folder : applicationFolders()) {
        const QString file = folder + QLatin1Char('/') + desktopId;
        // The first folder holding the entry decides: if its Exec is missing the result is "", and
        // later folders are not tried.
        if (!QFileInfo::exists(file))
            continue;
        const QStringList exec = desktopFileValues(file, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
        if (exec.isEmpty())
            return {};
        // Exec values may contain ";" only inside quotes, which split() above would cut;
        // rejoin before taking the program.
        return resolveProgram(programFromDesktopExec(exec.join(QLatin1Char(';'))));
    }
    return {};
}

QString fromMimeAppsLists(const QString &mimeType)
{
    QStringList files{configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString &d : envPaths("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        files << d + QStringLiteral("/mimeapps.list");
    for (const QString &folder : applicationFolders())
        files << folder + QStringLiteral("/mimeapps.list");
    // Files are read in the order built above and each listed id is tried in turn; an id whose
    // entry is missing or whose program cannot run is skipped rather than ending the search.
    for (const QString &file : std::as_const(files)) {
        const QStringList ids = desktopFileValues(file, QStringLiteral("Default Applications"), mimeType);
        for (const QString &id : ids) {
            const QString program = programOfDesktopId(id.trimmed());
            if (!program.isEmpty())
                return program;
        }
    }
    return {};
}

QString fromXdgMime(const QString &mimeType)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return {};
    // Waits at most three seconds for the answer; on timeout the process is killed and waited for
    // briefly before giving up.
    QProcess p;
    p.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    // The tool prints a desktop id, which goes through the same entry lookup as ids from the
    // files.
    const QString id = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return programOfDesktopId(id);
}

// Each cache lists, for a type, the entries that can open it; they are tried in their listed
// order, folder by folder.
QString fromMimeInfoCache(const QString &mimeType)
{
    for (const QString &folder : applicationFolders()) {
        const QStringList ids =
            desktopFileValues(folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mimeType);
        for (const QString &id : ids) {
            const QString program = programOfDesktopId(id.trimmed());
            if (!program.isEmpty())
                return program;
        }
    }
    return {};
}

} // namespace

QString programFromDesktopExec(const QString &exec)
{
    QString program;
    const QString text = exec.trimmed();
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            program += text.at(++i);
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                program += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c.isSpace()) {
            break;
        } else {
            program += c;
        }
    }
    return program;
}

QString findOpenerFor(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    // The files are asked first, the xdg-mime process only when they give nothing, and the cache
    // last.
    QString program = fromMimeAppsLists(mimeType);
    if (program.isEmpty())
        program = fromXdgMime(mimeType);
    if (program.isEmpty())
        program = fromMimeInfoCache(mimeType);
    return program;
}

QString findSpreadsheetOpener()
{
    QString program = findOpenerFor(QString::fromLatin1(kXlsxMimeType));
    if (program.isEmpty()) {
        // When no entry opens .xlsx files, these names are searched on the PATH in this order and
        // the first found is used.
        for (const char *name : {"libreoffice", "localc", "soffice", "et", "gnumeric", "onlyoffice-desktopeditors"}) {
            program = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!program.isEmpty())
                break;
        }
    }
    return program;
}

bool openWithDesktopProgram(const QString &filePath, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo file(filePath);
    if (filePath.isEmpty() || !file.exists())
        return fail(QCoreApplication::translate("XlsxExport", "文件“%1”不存在。").arg(QDir::toNativeSeparators(filePath)));
    const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(file);
    // The type itself first, then the types it is a kind of (a .csv is also text/plain).
    QStringList candidates{type.name()};
    // Aliases come before ancestors; the generic octet-stream type is dropped so it is not looked
    // up as a candidate.
    candidates << type.aliases() << type.allAncestors();
    candidates.removeAll(QStringLiteral("application/octet-stream"));
    // The desktop's own answer (xdg-mime, a process of its own) is asked for the type itself
    // only; the types it is a kind of are looked up in the files alone.
    QString program = findOpenerFor(candidates.value(0));
    // For the later types only the files are read, one type at a time, until one gives a program.
    for (qsizetype i = 1; program.isEmpty() && i < candidates.size(); ++i) {
        program = fromMimeAppsLists(candidates.at(i));
        if (program.isEmpty())
            program = fromMimeInfoCache(candidates.at(i));
    }
    // Spreadsheet types (anything derived from .xlsx, any OpenDocument spreadsheet variant, or the
    // older binary workbook type) fall back to the PATH search of findSpreadsheetOpener.
    if (program.isEmpty() && (type.inherits(QString::fromLatin1(kXlsxMimeType))
                              || type.name().startsWith(QLatin1String("application/vnd.oasis.opendocument.spreadsheet"))
                              || type.name() == QLatin1String("application/vnd.ms-excel")))
        program = findSpreadsheetOpener();
    // The reason names the type by its readable comment when the MIME database has one, else by
    // its name.
    if (program.isEmpty())
        return fail(QCoreApplication::translate("XlsxExport", "系统中没有可以打开此类文件（%1）的程序。")
                        .arg(type.comment().isEmpty() ? type.name() : type.comment()));
    // The program gets the absolute path as its only argument and runs apart from this process,
    // which does not wait for it.
    if (!QProcess::startDetached(program, {file.absoluteFilePath()}))
        return fail(QCoreApplication::translate("XlsxExport", "无法启动 %1。").arg(program));
    return true;
}

// Unlike openWithDesktopProgram, neither the file's existence nor its type is checked; the
// spreadsheet program is started on whatever path is given.
bool openWithSpreadsheetProgram(const QString &filePath, QString *error)
{
    const QString program = findSpreadsheetOpener();
    if (program.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("XlsxExport", "系统中没有可以打开电子表格的程序。");
        return false;
    }
    if (!QProcess::startDetached(program, {QFileInfo(filePath).absoluteFilePath()})) {
        if (error)
            *error = QCoreApplication::translate("XlsxExport", "无法启动 %1。").arg(program);
        return false;
    }
    return true;
}

} // namespace toreval
