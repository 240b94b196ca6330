/*
 * Loads a template through TemplateCatalog, then sets CompanyName from the login state, trimmed,
 * whatever the load result.
 */
#include "ui/reports/ReportTemplates.h"

#include "ui/common/LoginState.h"

namespace toreval {

ReportEngine::LoadResult ReportTemplates::load(ReportEngine &engine, const QString &name)
{
    const ReportEngine::LoadResult result = TemplateCatalog::load(engine, name);
    engine.setVariable(QStringLiteral("CompanyName"), LoginState::instance().CompanyName.trimmed());
    return result;
}

} // namespace toreval
