#pragma once
// Where report templates come from: a template the user saved in the program folder's Qr/ wins;
// otherwise the copy built into the program is used; without either there is no such template
// (a window shows an empty report). The windows and the command-line tool find their templates
// here.
#include "ReportEngine.h"

#include <QString>
#include <QStringList>

namespace toreval {

class TemplateCatalog
{
public:
    // "frAssetZJtj", "frAssetDel.xml" or "\Qr\frAssetZJtj.fr3" -> "frAssetZJtj".
    static QString baseName(const QString &name);
    // <folder>/<name>.xml for any spelling of the name.
    static QString pathIn(const QString &folder, const QString &name);
    // <program folder>/Qr/<name>.xml: where the user's copy lives and where the designer saves.
    static QString userPath(const QString &name);
    // ":/Qr/<name>.xml" (the built-in copy; it may not exist).
    static QString builtInPath(const QString &name);
    static bool isBuiltIn(const QString &name);
    static bool isUserTemplate(const QString &name);
    // True when the user's folder or the program holds a template of this name.
    static bool exists(const QString &name);
    // The file a report is read from: the user's copy when it exists, else the built-in one,
    // else the user path (which does not exist).
    static QString resolve(const QString &name);
    // The names of the templates the program brings along.
    static QStringList builtInNames();
    // The names of the templates in the user's folder.
    static QStringList userNames();
    // Every template that can be printed: the user's and the built-in ones, each name once,
    // in name order.
    static QStringList names();

    // Loads the template into the engine. A built-in template takes the user path as its file
    // name, so that the designer saves the user's own copy.
    static ReportEngine::LoadResult load(ReportEngine &engine, const QString &name);
};

} // namespace toreval
