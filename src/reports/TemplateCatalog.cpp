/*
 * Turns any spelling of a template name into a file path, and prefers a copy the user saved in the
 * template folder over a copy built into the program's Qt resources under ":/Qr". Each lookup
 * first strips the name down with baseName. resolve tests the user file and then the built-in
 * file, and load passes the result to the engine. The resources are registered lazily, once,
 * before any ":/Qr" path is built or listed.
 */
#include "TemplateCatalog.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Kept outside namespace toreval because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initReportTemplateResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace toreval {

namespace {

void ensureResources()
{
    // A function-local static is initialised only once, so the resources are registered on the
    // first call alone.
    static const bool done = (initReportTemplateResources(), true);
    Q_UNUSED(done);
}

QStringList xmlBaseNames(const QString &folder)
{
    QStringList names;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QFileInfo &f : files)
        names << f.completeBaseName();
    return names;
}

} // namespace

QString TemplateCatalog::baseName(const QString &name)
{
    QString base = name;
    // Backslashes become slashes so that the last '/' section is the bare name:
    // "\Qr\frAssetZJtj.fr3" gives "frAssetZJtj".
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.section(QLatin1Char('/'), -1);
    if (base.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive) ||
        base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        base.chop(4);
    return base;
}

QString TemplateCatalog::pathIn(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(baseName(name) + QStringLiteral(".xml"));
}

QString TemplateCatalog::userPath(const QString &name)
{
    return pathIn(AppPaths::templateFolder(), name);
}

QString TemplateCatalog::builtInPath(const QString &name)
{
    ensureResources();
    return QStringLiteral(":/Qr/") + baseName(name) + QStringLiteral(".xml");
}

bool TemplateCatalog::isBuiltIn(const QString &name)
{
    // An empty base name is rejected here; otherwise ":/Qr/.xml" would be tested.
    return !baseName(name).isEmpty() && QFileInfo::exists(builtInPath(name));
}

bool TemplateCatalog::isUserTemplate(const QString &name)
{
    return !baseName(name).isEmpty() && QFileInfo(userPath(name)).isFile();
}

bool TemplateCatalog::exists(const QString &name)
{
    return isUserTemplate(name) || isBuiltIn(name);
}

QString TemplateCatalog::resolve(const QString &name)
{
    const QString user = userPath(name);
    if (isUserTemplate(name))
        return user;
    if (isBuiltIn(name))
        return builtInPath(name);
    // With neither copy present, the user path is returned so that a later save goes to the user's
    // folder.
    return user;
}

QStringList TemplateCatalog::builtInNames()
{
    ensureResources();
    return xmlBaseNames(QStringLiteral(":/Qr"));
}

QStringList TemplateCatalog::userNames()
{
    return xmlBaseNames(AppPaths::templateFolder());
}

QStringList TemplateCatalog::names()
{
    QStringList all = userNames() + builtInNames();
    // Names sort case-insensitively, and ties are broken case-sensitively. Identical names from
    // both lists therefore sit next to each other for std::unique, while names that differ only in
    // case are both kept.
    std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

ReportEngine::LoadResult TemplateCatalog::load(ReportEngine &engine, const QString &name)
{
    const QString file = resolve(name);
    const ReportEngine::LoadResult result = engine.loadTemplate(file);
    // A path starting with ':' is a resource. Loaded from there, the engine is given the user path
    // instead.
    if (result == ReportEngine::LoadResult::Loaded && file.startsWith(QLatin1Char(':')))
        engine.setFileName(userPath(name));
    return result;
}

} // namespace toreval
