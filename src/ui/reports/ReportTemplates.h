#pragma once
// The report templates as the windows load them: found by TemplateCatalog (the user's copy in
// the program folder's Qr/, else the built-in one), with the company of the login state.
#include "reports/ReportEngine.h"
#include "reports/TemplateCatalog.h"

#include <QString>

namespace toreval {

class ReportTemplates
{
public:
    static QStringList builtInNames() { return TemplateCatalog::builtInNames(); }

    // Loads the template into the engine (TemplateCatalog::load) and sets the report variable
    // CompanyName to the company of the login state.
    static ReportEngine::LoadResult load(ReportEngine &engine, const QString &name);
};

} // namespace toreval
