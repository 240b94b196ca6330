#pragma once

#include "core/DeptScope.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace toreval {

// One criterion of an asset search on a column of t_Assets, with its typed value.
struct AssetCriterion
{
    enum Op : int {
        Contains,   // the column's text contains the value
        StartsWith, // the column's text begins with the value
        Equals,     // equal (texts ignore letter case, as the columns do)
        AtLeast,    // >= value
        AtMost,     // <= value
        InCategory, // the category path itself or one of its sub-categories
    };
    QString column; // a column name of t_Assets (letters, digits and '_' only)
    Op op = Equals;
    QVariant value;
};

// What a list of assets shows: the register's search field and text, its category or list
// entry, the operator's department scope, scrapped assets or not, and further typed criteria
// (the advanced search's). Pure data; AssetStore turns it into one bound statement.
struct AssetFilter
{
    enum class Scrapped : int {
        Exclude, // F_delFlag = 0
        Include, // both
        Only,    // F_delFlag = 1
    };

    QString searchColumn; // empty: no search
    QString searchText;   // matched as a substring, literally (quotes, '%' and '_' are plain)
    QString categoryPath; // empty: every category; else the path and its sub-categories
    QString listColumn;   // empty: no list value
    QString listValue;    // the column equals this value
    DeptScope scope;      // on F_useDept
    Scrapped scrapped = Scrapped::Exclude;
    QList<AssetCriterion> criteria;
    QStringList orderBy{QStringLiteral("F_ID")}; // the columns of the order, e.g. F_code, F_type

    // The category box of a filter panel: a path chosen in the category tree (it begins
    // with two backslashes) selects that category and its sub-categories; other typed text
    // is matched on F_type with typedOp (Contains or StartsWith). Blank text adds nothing.
    void setCategoryText(const QString &text, AssetCriterion::Op typedOp);
};

// True when a category path stored on an asset (assetPath) lies in the category chosen
// (chosenPath): the same path, or a path below it. Paths compare without regard to letter
// case. "\\电脑" holds "\\电脑" and "\\电脑\笔记本", not "\\电脑配件".
bool categoryContains(const QString &chosenPath, const QString &assetPath);

// A column name that may be written into a statement: letters, digits and '_', starting
// with a letter or '_', at most 64 characters.
bool isPlainColumnName(const QString &name);

} // namespace toreval
