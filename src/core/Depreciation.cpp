#include "Depreciation.h"

namespace toreval {

namespace {

const qint64 EmptyDateJulianDay = QDate(EmptyDateYear, EmptyDateMonth, EmptyDateDay).toJulianDay();

// U = 12 n, kept wide so that absurd lives cannot overflow the comparisons.
qint64 serviceMonths(int n)
{
    return qint64(n) * 12;
}

bool isFullyDepreciated(int m, qint64 U, FullyDepreciatedBoundary boundary)
{
    return boundary == FullyDepreciatedBoundary::BeyondServiceLife ? m > U : m >= U;
}

// Straight line, this month: (P - S) / (12 n). Requires n >= 1.
double straightLineMonth(int n, double P, double S)
{
    return (P - S) / (double(n) * 12.0);
}

// Sum of the years' digits, this month: the annual amount of year k divided by 12,
// (P - S) * 2 * (n - k + 1) / (n (n + 1) 12). Requires n >= 1.
double sumOfYearsMonth(int n, int k, double P, double S)
{
    return ((P - S) * 2.0 * (double(n) - k + 1.0)) / (double(n) * (double(n) + 1.0) * 12.0);
}

// Sum of the years' digits, depreciation of the completed years 1 .. k - 1:
// (P - S) * (k - 1) * (2n - k + 2) / (n (n + 1)). Requires n >= 1.
double sumOfYearsCompleted(int n, int k, double P, double S)
{
    return ((P - S) * (double(k) - 1.0) * (2.0 * n - k + 2.0)) / (double(n) * (double(n) + 1.0));
}

// Double declining balance for n >= 1.
DepreciationFigures doubleDeclining(int n, int k, int m, int y, double P, double S)
{
    if (m <= 0)
        return {0.0, 0.0, P};
    if (k > n)
        return {0.0, P - S, S};

    const double g = 1.0 - 2.0 / n; // share of the book value left after one year
    const qint64 yearsLeft = qint64(n) - k;
    DepreciationFigures f;
    if (yearsLeft >= 2) {
        const double share = powerOf(k, g); // book value at the start of year k, divided by P
        f.curZJ = share * (P * 2.0 / n) / 12.0;
        f.leijiZJ = P * (1.0 - share) + y * f.curZJ;
        f.endZJ = P - f.leijiZJ;
    } else {
        // The last two years: the book value r at the start of the second-to-last year,
        // less S, spread evenly over their 24 months.
        const double r = yearsLeft == 1 ? P * powerOf(k, g) : P * powerOf(k - 1, g);
        const int months = yearsLeft == 1 ? y : y + 12;
        f.curZJ = (r - S) / 24.0;
        const double a = months * (r - S) / 24.0;
        f.leijiZJ = P - r + a;
        f.endZJ = r - a;
    }
    return f;
}

struct MonthCounts
{
    int m;
    int k;
    int y;
};

MonthCounts countsOf(int m)
{
    return {m, depreciationYearOf(m), monthsIntoYearOf(m)};
}

} // namespace

DepreciationMethod depreciationMethodOf(QStringView methodText)
{
    if (methodText.contains(u"不计提"))
        return DepreciationMethod::NotDepreciated;
    if (methodText.contains(u"双倍余额"))
        return DepreciationMethod::DoubleDecliningBalance;
    if (methodText.contains(u"总和"))
        return DepreciationMethod::SumOfYearsDigits;
    if (methodText.contains(u"平均"))
        return DepreciationMethod::StraightLine;
    return DepreciationMethod::Unrecognised;
}

bool isMissingBookingDate(const QDate &date)
{
    return !date.isValid() || date.toJulianDay() == EmptyDateJulianDay;
}

std::optional<int> monthCount(const QDate &begDate, const QDate &statDate)
{
    if (isMissingBookingDate(begDate) || !statDate.isValid())
        return std::nullopt;
    int begYear = 0, begMonth = 0, begDay = 0;
    int statYear = 0, statMonth = 0, statDay = 0;
    begDate.getDate(&begYear, &begMonth, &begDay);
    statDate.getDate(&statYear, &statMonth, &statDay);
    return (statYear - begYear) * 12 + (statMonth - begMonth);
}

int depreciationYearOf(int curMonths)
{
    return (curMonths - 1) / 12 + 1; // C++ division truncates towards zero
}

int monthsIntoYearOf(int curMonths)
{
    const int y = curMonths % 12; // remainder carries the sign of curMonths
    return y == 0 ? 12 : y;
}

double powerOf(int j, double x)
{
    double result = 1.0;
    for (int i = 1; i < j; ++i)
        result *= x;
    return result;
}

std::optional<DepreciationFigures> computeDepreciation(int n, int k, int /*U*/, int m, int y, double P,
                                                       double S)
{
    if (n <= 0)
        return std::nullopt;
    return doubleDeclining(n, k, m, y, P, S);
}

bool ComputeDepreciation(int n, int k, int U, int m, int y, double P, double S, double &curZJ,
                         double &leijiZJ, double &endZJ)
{
    const auto figures = computeDepreciation(n, k, U, m, y, P, S);
    if (!figures)
        return false;
    curZJ = figures->curZJ;
    leijiZJ = figures->leijiZJ;
    endZJ = figures->endZJ;
    return true;
}

std::optional<double> monthStraightLine(int n, int m, double P, double S)
{
    if (n <= 0)
        return std::nullopt;
    return m <= 0 ? 0.0 : straightLineMonth(n, P, S);
}

std::optional<double> monthSumOfYears(int n, int k, int m, double P, double S)
{
    if (n <= 0)
        return std::nullopt;
    return m <= 0 ? 0.0 : sumOfYearsMonth(n, k, P, S);
}

std::optional<double> monthDoubleDeclining(int n, int k, int m, double P, double S)
{
    if (n <= 0)
        return std::nullopt;
    return doubleDeclining(n, k, m, 12, P, S).curZJ;
}

MonthDepreciation computeMonth(const DepreciationAsset &asset, const QDate &statMonth,
                               FullyDepreciatedBoundary boundary)
{
    return computeMonthForCount(asset, monthCount(asset.F_begDate, statMonth), boundary);
}

MonthDepreciation computeMonthForCount(const DepreciationAsset &asset, std::optional<int> curMonths,
                                       FullyDepreciatedBoundary boundary)
{
    MonthDepreciation row;
    const DepreciationMethod method = asset.knownMethod ? *asset.knownMethod : depreciationMethodOf(asset.F_method);
    if (method == DepreciationMethod::NotDepreciated)
        return row;
    row.selected = true;

    const int n = asset.F_useYears;
    const qint64 U = serviceMonths(n);
    row.F_useMonths = int(U);
    if (curMonths) {
        const MonthCounts c = countsOf(*curMonths);
        row.F_curMonths = c.m;
        row.F_curYears = c.k;
        row.F_ytMonths = c.y;
    }
    if (n <= 0)
        return row; // a life of 0 gives no figures

    const double P = asset.F_OriginValue;
    const double S = asset.F_endValue;

    if (method == DepreciationMethod::DoubleDecliningBalance) {
        // Empty month counts read as 0: 0, 0 and P.
        const DepreciationFigures f = doubleDeclining(
            n, row.F_curYears.value_or(0), row.F_curMonths.value_or(0), row.F_ytMonths.value_or(0), P, S);
        row.F_curZJ = f.curZJ;
        row.F_leijiZJ = f.leijiZJ;
        row.F_endZJ = f.endZJ;
        return row;
    }

    if (curMonths && *curMonths > 0) {
        const int m = *curMonths;
        if (method == DepreciationMethod::SumOfYearsDigits) {
            const int k = *row.F_curYears;
            const double thisMonth = sumOfYearsMonth(n, k, P, S);
            row.F_curZJ = thisMonth;
            row.F_leijiZJ = sumOfYearsCompleted(n, k, P, S) + thisMonth * *row.F_ytMonths;
        } else if (method == DepreciationMethod::StraightLine) {
            const double thisMonth = straightLineMonth(n, P, S);
            row.F_curZJ = thisMonth;
            row.F_leijiZJ = thisMonth * m;
        }
    }

    if (curMonths && isFullyDepreciated(*curMonths, U, boundary)) {
        row.F_curZJ = 0.0;
        row.F_leijiZJ = P - S;
    }

    // The net value follows the accumulated depreciation and stays empty without it.
    if (row.F_leijiZJ)
        row.F_endZJ = P - *row.F_leijiZJ;
    return row;
}

YearDepreciation computeYear(const DepreciationAsset &asset, int year, FullyDepreciatedBoundary boundary)
{
    YearDepreciation row;
    const DepreciationMethod method = asset.knownMethod ? *asset.knownMethod : depreciationMethodOf(asset.F_method);
    if (method == DepreciationMethod::NotDepreciated)
        return row;
    row.selected = true;

    const int n = asset.F_useYears;
    const qint64 U = serviceMonths(n);
    row.F_useMonths = int(U);

    if (!isMissingBookingDate(asset.F_begDate)) {
        int begYear = 0, begMonth = 0, begDay = 0;
        asset.F_begDate.getDate(&begYear, &begMonth, &begDay);
        const int firstMonth = (year - begYear) * 12 + (1 - begMonth);
        for (int i = 0; i < 12; ++i) {
            const MonthCounts c = countsOf(firstMonth + i);
            row.F_curMonth[i] = c.m;
            row.F_curYear[i] = c.k;
        }
    }

    if (n <= 0 || method == DepreciationMethod::Unrecognised)
        return row; // no figures

    const double P = asset.F_OriginValue;
    const double S = asset.F_endValue;
    double total = 0.0;
    // A depreciated month's double-declining amount depends on its depreciation year alone: a
    // year of months spans at most two of them, each worked out once.
    int lastYear = 0;
    double lastAmount = 0.0;
    for (int i = 0; i < 12; ++i) {
        const int m = row.F_curMonth[i].value_or(0);
        const int k = row.F_curYear[i].value_or(0);
        double amount = 0.0;
        if (method == DepreciationMethod::DoubleDecliningBalance) {
            // Its own cases decide when it is fully depreciated (k > n), as in the monthly figures.
            if (m > 0 && k == lastYear) {
                amount = lastAmount;
            } else {
                amount = doubleDeclining(n, k, m, 12, P, S).curZJ;
                if (m > 0) {
                    lastYear = k;
                    lastAmount = amount;
                }
            }
        } else if (m > 0 && !isFullyDepreciated(m, U, boundary)) {
            amount = method == DepreciationMethod::SumOfYearsDigits ? sumOfYearsMonth(n, k, P, S)
                                                                    : straightLineMonth(n, P, S);
        }
        row.monthZJ[i] = amount;
        total += amount;
    }
    row.F_NDzj = total;
    return row;
}

std::optional<double> depreciationRate(std::optional<double> leijiZJ, double originValue)
{
    if (!leijiZJ || originValue == 0.0)
        return std::nullopt;
    return *leijiZJ / originValue;
}

} // namespace toreval
