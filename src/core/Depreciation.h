#pragma once

// Depreciation of fixed assets: the monthly figures of one asset for a statistics month
// (rows of the work table tempZJtj) and the twelve monthly amounts of a calendar year
// (rows of tempNDzjtj). Pure computation: no database, no I/O, no rounding.
//
// Symbols used throughout, for one asset:
//   P = F_OriginValue (original value), S = F_endValue (expected residual value),
//   n = F_useYears (service life in years), U = 12 n = F_useMonths,
//   m = F_curMonths: calendar months from the booking month (F_begDate) to the statistics
//       month; 0 in the booking month, 1 in the first depreciated month, negative before,
//   k = F_curYears: depreciation year holding month m, ((m - 1) / 12) + 1 (truncating),
//   y = F_ytMonths: months of year k so far, m % 12 (sign of m) with 0 replaced by 12.

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace toreval {

// How F_method selects the formula. The text is searched for fragments, in this order:
// "不计提" (never depreciated, the asset is not selected at all), "双倍余额", "总和", "平均".
// A text holding none of them is selected but has no formula.
enum class DepreciationMethod {
    NotDepreciated,         // "不计提"
    DoubleDecliningBalance, // "双倍余额"
    SumOfYearsDigits,       // "总和"
    StraightLine,           // "平均"
    Unrecognised            // none of the fragments
};

DepreciationMethod depreciationMethodOf(QStringView methodText);

// From which month count on an asset counts as fully depreciated (this month 0, accumulated
// P - S, net value S), whatever its method.
//   BeyondServiceLife (strict):      m > U. The last month of the service life (m = U) still
//                                    shows its depreciation. Used by the depreciation
//                                    statistics and the annual table.
//   FromLastMonthOfLife (inclusive): m >= U. The last month of the service life already counts
//                                    as fully depreciated for straight-line, sum-of-the-years'
//                                    -digits and unrecognised methods. Double-declining-balance
//                                    figures are computed by their own cases and are the same
//                                    under both boundaries. Used by the detail statistics and
//                                    the category analysis.
enum class FullyDepreciatedBoundary {
    BeyondServiceLife,
    FromLastMonthOfLife,
    Strict = BeyondServiceLife,
    Inclusive = FromLastMonthOfLife
};

// The stored empty date (1900-08-14).
inline constexpr int EmptyDateYear = 1900;
inline constexpr int EmptyDateMonth = 8;
inline constexpr int EmptyDateDay = 14;

// True when the booking date is missing: an invalid date or the stored empty date 1900-08-14.
bool isMissingBookingDate(const QDate &date);

// The inputs of one asset, named after the columns of t_Assets.
struct DepreciationAsset
{
    QDate F_begDate;          // booking date; invalid or 1900-08-14 = missing
    double F_OriginValue = 0; // P
    double F_endValue = 0;    // S
    QString F_method;         // method text
    int F_useYears = 0;       // n
    // The method of F_method when the caller has already decided it (a run over many assets
    // decides it once for each distinct text); empty: decided from F_method.
    std::optional<DepreciationMethod> knownMethod;
};

// One row of tempZJtj as the monthly computation leaves it. Empty optionals are the
// columns left NULL.
struct MonthDepreciation
{
    bool selected = false;              // false: "不计提", the asset gets no row at all
    int F_useMonths = 0;                // U = 12 n
    std::optional<int> F_curMonths;     // m; empty without a booking date
    std::optional<int> F_ytMonths;      // y; empty without a booking date
    std::optional<int> F_curYears;      // k; empty without a booking date
    std::optional<int> F_ytYears;       // never written by the computation
    std::optional<double> F_curZJ;      // depreciation of the month
    std::optional<double> F_leijiZJ;    // accumulated depreciation up to and including it
    std::optional<double> F_endZJ;      // net value
    std::optional<double> F_curZJvalue; // never written by the computation
    std::optional<double> F_rate;       // written only by the category analysis (depreciationRate)
};

// One row of tempNDzjtj: the figures of each month i = 1..12 of a calendar year.
struct YearDepreciation
{
    bool selected = false; // false: "不计提", no row
    int F_useMonths = 0;   // U = 12 n
    std::array<std::optional<int>, 12>
        F_curMonth; // F_curMonth1..12: m at month i; empty without a booking date
    std::array<std::optional<int>, 12>
        F_curYear; // F_curYear1..12: k at month i; empty without a booking date
    std::array<std::optional<double>, 12> monthZJ; // F_1..F_12: depreciation of month i
    std::optional<double> F_NDzj;                  // F_1 + ... + F_12
};

// The three figures of one double-declining-balance asset.
struct DepreciationFigures
{
    double curZJ = 0;   // this month's depreciation
    double leijiZJ = 0; // accumulated depreciation
    double endZJ = 0;   // net value
};

// Month counts. monthCount is empty when the booking date is missing (or the statistics
// date invalid); only year and month of both dates matter.
std::optional<int> monthCount(const QDate &begDate, const QDate &statDate);
int depreciationYearOf(int curMonths); // k
int monthsIntoYearOf(int curMonths);   // y

// x raised to j - 1 by repeated multiplication (1.0 times x, j - 1 times); 1 for j <= 1.
double powerOf(int j, double x);

// Double declining balance for service life n, depreciation year k, month count m and
// months y of year k (U is accepted and not used). Empty for a service life of 0 or less.
std::optional<DepreciationFigures> computeDepreciation(int n, int k, int U, int m, int y, double P, double S);

// This month's depreciation of each method, as shown for month count m (0 for m <= 0).
// Empty for a service life of 0 or less. They do not apply the fully-depreciated boundary.
std::optional<double> monthStraightLine(int n, int m, double P, double S);
std::optional<double> monthSumOfYears(int n, int k, int m, double P, double S);
std::optional<double> monthDoubleDeclining(int n, int k, int m, double P, double S);

// The monthly figures of one asset for the month of statDate (only year and month count).
MonthDepreciation computeMonth(const DepreciationAsset &asset, const QDate &statMonth,
                               FullyDepreciatedBoundary boundary);

// The same for a month count already known (empty: no booking date).
MonthDepreciation computeMonthForCount(const DepreciationAsset &asset, std::optional<int> curMonths,
                                       FullyDepreciatedBoundary boundary);

// The twelve months of calendar year `year`. Every month holds the depreciation of that month
// as computeMonth gives it, with 0 where computeMonth leaves it empty for a recognised method
// (booking month and earlier, missing booking date). An unrecognised method and a service life
// of 0 or less leave all twelve months and the total empty.
YearDepreciation computeYear(const DepreciationAsset &asset, int year,
                             FullyDepreciatedBoundary boundary = FullyDepreciatedBoundary::Strict);

// F_rate: accumulated depreciation divided by the original value; empty when the
// accumulated depreciation is empty or the original value is 0.
std::optional<double> depreciationRate(std::optional<double> leijiZJ, double originValue);

// The data services' names.
inline double PowerOf(int j, double x)
{
    return powerOf(j, x);
}

// Writes the three figures and returns true; returns false and writes nothing for a service
// life of 0 or less.
bool ComputeDepreciation(int n, int k, int U, int m, int y, double P, double S, double &curZJ,
                         double &leijiZJ, double &endZJ);

} // namespace toreval
