#pragma once
// Depreciation figures for the connection's work tables: one statistics month
// (CalcMonthDepreciation) and the twelve months of a year (CalcYearDepreciation).
//
// Each run reads the selected assets of t_Assets once (only the columns the computation needs),
// computes every figure in memory with the depreciation rules of core/Depreciation.h, and
// replaces the whole content of its work table in one transaction. The work tables hold only
// what is computed, keyed by the asset's F_ID: tempZJcalc and tempNDcalc. They are read through
// the views tempZJtj and tempNDzjtj (Schema::workViews), which join the asset's columns at the
// time of reading. Work tables and views belong to the connection, so runs on two connections
// never see each other's rows.
//
// Selection: assets with F_delFlag = 0 (unless scrapped assets are included) whose F_method does
// not contain "不计提", plus the caller's criteria. Criteria are "and (...) " fragments naming
// t_Assets columns, with a '?' placeholder for every value; values are always bound.
#include "core/DeptScope.h"
#include "core/Depreciation.h"
#include "ConnectionSpec.h"

#include <QDate>
#include <QString>
#include <QVariantList>

class QIODevice;

namespace toreval {

class Database;
class EngineDriver;

// Which columns of the asset the view tempZJtj shows for a monthly run.
enum class DepreciationInsertForm {
    // F_code, F_name, F_type, F_useDept, F_begDate, F_OriginValue, F_endValue, F_method,
    // F_useYears (the depreciation statistics); F_addtype, F_address, F_useState, F_user and
    // F_amount are NULL.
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

// Empties tempZJcalc and fills it with one row per selected asset for the month of statMonth
// (only its year and month count): F_mainID (the asset's F_ID), F_curMonths, F_curZJ, F_leijiZJ
// and F_endZJ (empty figures are NULL). The view tempZJtj then shows each row with the asset's
// columns, F_useMonths, F_ytMonths and F_curYears. Returns the number of rows. Throws DbError;
// the table is then left as it was.
int CalcMonthDepreciation(Database &db, const QDate &statMonth, const DepreciationRunOptions &options = {});

// Empties tempNDcalc and fills it with one row per selected asset for calendar year `year`:
// F_mainID and F_1..F_12 (F_2..F_12 left null when the twelve months are alike). The view
// tempNDzjtj shows the twelve months and their sum F_NDzj with F_code, F_name, F_type,
// F_useDept, F_begDate, F_OriginValue, F_endValue, F_method, F_useYears and F_useMonths of the
// asset. The insert form of the options plays no part. Returns the number of rows. Throws DbError.
int CalcYearDepreciation(Database &db, int year, const DepreciationRunOptions &options = DepreciationRunOptions::forAnnual());

// The same figures written as CSV straight from the computation, without a work table: one line
// per selected asset in the order of F_code (then F_ID), after a header line.
//   month: F_code,F_name,F_method,F_curMonths,F_curYears,F_ytMonths,F_curZJ,F_leijiZJ,F_endZJ
//   year:  F_code,F_name,F_method,F_1,...,F_12,F_NDzj
// Texts are quoted when they hold a comma, a quote or a line break; whole numbers are written
// as integers, other figures in the shortest text that reads back to the same double, empty
// figures as nothing. Returns the number of assets written. Throws DbError (also when the device
// refuses the output).
qint64 WriteMonthDepreciationCsv(Database &db, const QDate &statMonth, const DepreciationRunOptions &options,
                                 QIODevice &device);
qint64 WriteYearDepreciationCsv(Database &db, int year, const DepreciationRunOptions &options, QIODevice &device);

// The selection of a run as a condition on t_Assets with its bound values (also used by the
// benchmarks so that they read exactly the same rows), in the form that is fastest on the engine.
QString depreciationSelection(const DepreciationRunOptions &options, QVariantList *values,
                              const EngineDriver &driver);

} // namespace toreval
