#include "ui/reports/ReportTemplates.h"

#include "core/AppPaths.h"
#include "ui/common/LoginState.h"

#include <QDir>
#include <QFileInfo>

static void initReportTemplateResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace toreval {

namespace {

void ensureResources()
{
    static const bool done = (initReportTemplateResources(), true);
    Q_UNUSED(done);
}

} // namespace

QString ReportTemplates::baseName(const QString &name)
{
    // templatePath() already understands every spelling; take the file's base name from it.
    return QFileInfo(ReportEngine::templatePath(QStringLiteral("."), name)).completeBaseName();
}

QString ReportTemplates::userPath(const QString &name)
{
    return ReportEngine::templatePath(AppPaths::templateFolder(), name);
}

QString ReportTemplates::builtInPath(const QString &name)
{
    ensureResources();
    return QStringLiteral(":/Qr/") + baseName(name) + QStringLiteral(".xml");
}

bool ReportTemplates::isBuiltIn(const QString &name)
{
    return QFileInfo::exists(builtInPath(name));
}

QString ReportTemplates::resolve(const QString &name)
{
    const QString user = userPath(name);
    if (QFileInfo::exists(user))
        return user;
    const QString builtIn = builtInPath(name);
    if (QFileInfo::exists(builtIn))
        return builtIn;
    return user;
}

QStringList ReportTemplates::builtInNames()
{
    ensureResources();
    QStringList names;
    const QFileInfoList files = QDir(QStringLiteral(":/Qr")).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QFileInfo &f : files)
        names << f.completeBaseName();
    return names;
}

ReportEngine::LoadResult ReportTemplates::load(ReportEngine &engine, const QString &name)
{
    const QString file = resolve(name);
    const ReportEngine::LoadResult result = engine.loadTemplate(file);
    if (result == ReportEngine::LoadResult::Loaded && file.startsWith(QLatin1Char(':')))
        engine.setFileName(userPath(name));
    engine.setVariable(QStringLiteral("CompanyName"), LoginState::instance().CompanyName.trimmed());
    return result;
}

} // namespace toreval
