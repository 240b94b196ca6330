#pragma once
// The statements of the query and statistics windows: the record queries (repairs, changes,
// loans, accessories, documents), the filters of the detail statistics, the grouped figures of
// the category analysis and the due reminders. Every typed text and date is a bound value; a
// text is matched literally (quotes, '%' and '_' are plain characters).
#include "db/AssetStore.h"

#include "core/DeptScope.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace toreval {

class Database;
struct DepreciationRunOptions;

// A column a query window filters on: a column of the records the window lists, or of their
// assets (the asset's code, name, category, ... beside a repair, accessory or document).
struct QueryField
{
    QueryField() = default;
    QueryField(const QString &column) : name(column) {}
    QueryField(const char *column) : name(QLatin1String(column)) {}
    static QueryField asset(const QString &column)
    {
        QueryField f(column);
        f.ofAsset = true;
        return f;
    }
    bool isEmpty() const { return name.isEmpty(); }

    QString name;
    bool ofAsset = false;
};

// One condition of a query window, on a column of the list.
struct QueryCriterion
{
    enum Op : int {
        StartsWith,     // the column begins with the text
        Contains,       // the column contains the text
        EitherContains, // column or column2 contains the text
        AtLeast,        // column >= the date (yyyy-MM-dd)
        AtMost,         // column <= the date (yyyy-MM-dd)
        AssetContains,  // the record's asset (by F_mainID) has column containing the text
        InCategory,     // the category path itself or a path below it
    };
    QueryField column;
    Op op = Contains;
    QVariant value; // a text, or a QDate for AtLeast/AtMost
    QueryField column2;
};

class QueryStore
{
public:
    enum class Records { Repairs, Changes, Loans, Accessories, Documents };

    // The statement of a record query: its fixed head, the department scope on the record's
    // asset, the criteria in order, then its order.
    static RowSource recordStatement(Records kind, const DeptScope &scope, const QList<QueryCriterion> &criteria);

    // Appends the criteria (on t_Assets columns) to a depreciation run.
    static void addToRun(DepreciationRunOptions &run, const QList<QueryCriterion> &criteria);
    // The detail statistics' display: each work-table row with the model, manufacturer,
    // national standard code, configuration and manufacture date of every register row of the
    // same code.
    static RowSource detailDisplayStatement();

    // The grouping columns of the category analysis, by the position of the dimension
    // (positions beyond the seventh group by category).
    static QString groupColumn(int position);
    // Sets F_rate = accumulated depreciation / original value for rows with an original value.
    static void computeRates(Database &db);
    // The names of the analysis dimensions (cfg_stat), in their order.
    static QStringList statDimensions(Database &db);
    // The number of rows of the depreciation work table.
    static int workTableRows(Database &db);
    // The work table grouped by the column of the position.
    static RowSource groupedStatement(int position);

    // The due reminders: t_client rows whose reminder date lies from today to `days` days on,
    // then loans not yet returned whose planned return date lies up to `days` days on or has
    // passed (negative days), of assets in service within the scope. F_num is the number of days.
    static RowSource reminderStatement(Database &db, const QDate &today, int days, const DeptScope &scope);

    // The criterion fragment with '?' placeholders and its values (used by the builders).
    static QString fragment(const QueryCriterion &c, QVariantList *values);
};

} // namespace toreval
