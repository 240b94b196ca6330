#pragma once
// The reports of the asset register: which templates print the register's list (frxDM), in which
// order, and their rows read from the register's list statement without a window. The main
// window feeds the grouped reports from here, and toreval-cli feeds every list report from here.
#include "DataSource.h"
#include "ReportModel.h"

#include "db/AssetStore.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace toreval {

class Database;

class RegisterReportSource
{
public:
    enum class Kind {
        None,         // not a report of the register
        List,         // frxDM: the register's list in its order (labels, list, detail sheet)
        ByDepartment, // frxDM: the list ordered by department (then code)
        ByCategory,   // frxDM: the list ordered by category (then code)
        CurrentAsset, // frxMain and frxDetail1-6: the current asset and its records (the card)
    };
    // The kind of a built-in template of the register; None for any other name.
    static Kind kindOf(const QString &templateName);
    // The built-in templates that print the register's list (kinds List, ByDepartment, ByCategory).
    static QStringList listTemplates();

    // The order of a report's rows: the list's order (F_ID) for List, else the group's column,
    // the asset code and the key (the key orders equal codes, so that no asset is read twice or
    // left out between two pages).
    static QList<SortKey> order(Kind kind);
    // The rows of the register's list in the report's order, read page by page. Check
    // isValid() on the result.
    static std::shared_ptr<RowSourceDataSource> rows(Database &db, const RowSource &list, Kind kind);

    // The data sources a template reads: those its bands walk and its texts name.
    static QStringList sourcesRead(const Report &report);
};

} // namespace toreval
