#pragma once
// Fills the connection's work tables with depreciation figures: tempZJtj for one statistics
// month (CalcMonthDepreciation) and tempNDzjtj for the twelve months of a year
// (CalcYearDepreciation).
//
// Each run reads the selected assets of t_Assets once (only the columns it needs), computes
// every figure in memory with the depreciation rules of core/Depreciation.h, and replaces the
// whole content of the work table in one transaction. The rows are complete when the call
// returns, double-declining-balance figures included. The work tables are temporary tables of
// the connection, so runs on two connections never see each other's rows.
//
// Selection: assets with F_delFlag = 0 (unless scrapped assets are included) whose F_method does
// not contain "不计提", plus the caller's criteria. Criteria are "and (...) " fragments naming
// t_Assets columns, with a '?' placeholder for every value; values are always bound.
#include "core/DeptScope.h"
#include "core/Depreciation.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace toreval {

class Database;

// Which columns of the asset a monthly run copies into tempZJtj.
enum class DepreciationInsertForm {
    // F_code, F_name, F_type, F_useDept, F_begDate, F_OriginValue, F_endValue, F_method,
    // F_useYears (the depreciation statistics).
    Basic,
    // Basic plus F_addtype, F_address, F_useState, F_user and F_amount (the detail statistics
    // and the category analysis).
    Extended
};

struct DepreciationRunOptions
{
    DepreciationInsertForm form = DepreciationInsertForm::Basic; // monthly runs only
    FullyDepreciatedBoundary boundary = FullyDepreciatedBoundary::Strict;
    bool includeScrapped = false; // true: no test of F_delFlag (the category analysis)
    QString criteria;             // "and (...) " fragments with '?' placeholders
    QVariantList criteriaValues;  // one value per placeholder, in order

    // Appends one criteria fragment and its values.
    DepreciationRunOptions &where(const QString &fragment, const QVariantList &values = {});

    // The callers' variants, each limited to the operator's department scope:
    // depreciation statistics: basic form, strict boundary, scrapped assets excluded.
    static DepreciationRunOptions forStatistics(const DeptScope &scope = {});
    // asset detail statistics: extended form, inclusive boundary, scrapped assets excluded;
    // the window adds its filters with where().
    static DepreciationRunOptions forDetail(const DeptScope &scope = {});
    // category analysis: extended form, inclusive boundary, scrapped assets only on request.
    static DepreciationRunOptions forAnalysis(const DeptScope &scope, bool includeScrapped);
    // annual table: strict boundary, scrapped assets excluded.
    static DepreciationRunOptions forAnnual(const DeptScope &scope = {});
};

// Empties tempZJtj and fills it with one row per selected asset for the month of statMonth
// (only its year and month count): the copied columns, F_mainID (the asset's F_ID), F_useMonths,
// F_curMonths, F_ytMonths, F_curYears, F_curZJ, F_leijiZJ and F_endZJ. Empty figures are NULL.
// Returns the number of rows. Throws DbError; the table is then left as it was.
int CalcMonthDepreciation(Database &db, const QDate &statMonth, const DepreciationRunOptions &options = {});

// Empties tempNDzjtj and fills it with one row per selected asset for calendar year `year`:
// F_code, F_name, F_type, F_useDept, F_begDate, F_OriginValue, F_endValue, F_method, F_useYears,
// F_mainID, F_useMonths, F_curMonth1..12, F_curYear1..12, F_1..F_12 and F_NDzj. The insert form
// of the options plays no part. Returns the number of rows. Throws DbError.
int CalcYearDepreciation(Database &db, int year, const DepreciationRunOptions &options = DepreciationRunOptions::forAnnual());

// The selection of a run as a condition on t_Assets with its bound values (also used by the
// benchmarks so that they read exactly the same rows).
QString depreciationSelection(const DepreciationRunOptions &options, QVariantList *values);

} // namespace toreval
