#pragma once
// Where report templates come from: a template saved by the user in the program folder's Qr/
// wins; otherwise the copy built into the program is used; without either the report is empty.
#include "reports/ReportEngine.h"

#include <QString>

namespace toreval {

class ReportTemplates
{
public:
    // "frAssetZJtj", "frAssetDel.xml" or "\Qr\frAssetZJtj.fr3" -> "frAssetZJtj".
    static QString baseName(const QString &name);
    // <program folder>/Qr/<name>.xml: where the user's copy lives and where the designer saves.
    static QString userPath(const QString &name);
    // ":/Qr/<name>.xml" (the built-in copy; it may not exist).
    static QString builtInPath(const QString &name);
    // The file a report is read from: the user's copy when it exists, else the built-in one,
    // else the user path (which does not exist: an empty report).
    static QString resolve(const QString &name);
    static bool isBuiltIn(const QString &name);
    // The names of the templates the program brings along.
    static QStringList builtInNames();

    // Loads the template into the engine and sets the report variable CompanyName to the
    // company of the login state. A built-in template takes the user path as its file name, so
    // that the designer saves the user's own copy.
    static ReportEngine::LoadResult load(ReportEngine &engine, const QString &name);
};

} // namespace toreval
