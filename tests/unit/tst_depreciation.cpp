// Depreciation figures against values worked out by hand from the formulas.
//
// The standard asset of most rows: P = 12000, S = 600, n = 5 (U = 60), booked 2020-03-15,
// so P - S = 11400 and the statistics month 2020-03 is m = 0.
//   straight line:  (P - S) / 60 = 190 a month.
//   sum of digits:  this month = 11400 * 2 * (6 - k) / 360 = 63.333.. * (6 - k);
//                   completed years = 11400 * (k - 1) * (12 - k) / 30.
//   double decl.:   g = 0.6; years 1..3: d = 0.6^(k-1) * 4800 / 12 (400, 240, 144);
//                   years 4 and 5: r = 12000 * 0.6^3 = 2592, d = (2592 - 600) / 24 = 83.

#include "core/Depreciation.h"

#include <QtTest>

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace toreval;

namespace {

// Bit flags naming the boundary rules a row must pass under. Both (3) runs a row under strict and
// inclusive, while rows whose figures differ between the two list a single flag.
constexpr int Strict = 1, Inclusive = 2, Both = Strict | Inclusive; // which boundaries a row holds for

// A default QVariant is invalid; checkFigure and checkCount read an invalid expectation as "the
// result must hold no value".
const QVariant E; // an empty (NULL) figure

// Method texts passed to the code under test. The method is found from fragments inside the text,
// so a text may hold several fragments, as the mixed-text rows show.
const QString SL = QStringLiteral("平均年限法");
const QString SYD = QStringLiteral("年数总和法");
const QString DDB = QStringLiteral("双倍余额递减法");
const QString Other = QStringLiteral("直线法"); // none of the recognised fragments

// A mid-month day: only year and month count, so day 15 must not change any figure.
const QDate Booked(2020, 3, 15);

// Day 28 exists in every month, so any statistics month can be built; the day plays no part in the
// counts.
QDate statAt(int year, int month)
{
    return QDate(year, month, 28);
}

// Relative tolerance of 1e-9 of the expected value, with an absolute floor of 1e-9 below magnitude
// 1. For 11400 the result may differ by up to 1.14e-5.
bool close(double actual, double expected)
{
    return std::abs(actual - expected) <= 1e-9 * std::max(1.0, std::abs(expected));
}

// Uses 17 significant digits, so a failure message shows the full double and not a rounded value
// that looks equal.
QString text(const std::optional<double> &v)
{
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("empty");
}

QString text(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("empty");
}

// Builds the message first, so it names the field and both values. An invalid expectation requires
// an empty result; any other requires a value within close().
void checkFigure(const std::optional<double> &actual, const QVariant &expected, const char *name)
{
    const QString what = QStringLiteral("%1: got %2, expected %3")
                             .arg(QLatin1String(name), text(actual),
                                  expected.isValid() ? QString::number(expected.toDouble(), 'g', 17)
                                                     : QStringLiteral("empty"));
    if (!expected.isValid()) {
        QVERIFY2(!actual, qPrintable(what));
        return;
    }
    // QVERIFY2 returns only from this helper, so callers check QTest::currentTestFailed
    // afterwards.
    QVERIFY2(actual && close(*actual, expected.toDouble()), qPrintable(what));
}

// Counts compare exactly as integers; an invalid expectation again demands an empty optional.
void checkCount(const std::optional<int> &actual, const QVariant &expected, const char *name)
{
    const QString what = QStringLiteral("%1: got %2, expected %3")
                             .arg(QLatin1String(name), text(actual),
                                  expected.isValid() ? expected.toString() : QStringLiteral("empty"));
    if (!expected.isValid())
        QVERIFY2(!actual, qPrintable(what));
    else
        QVERIFY2(actual && *actual == expected.toInt(), qPrintable(what));
}

// Twelve month values from runs of equal values: runs({{190, 9}, {0, 3}}).
QVariantList runs(std::initializer_list<std::pair<QVariant, int>> parts)
{
    QVariantList list;
    // Pairs expand in order, so the caller must make the counts add up to twelve; year() checks
    // the size.
    for (const auto &[value, count] : parts)
        for (int i = 0; i < count; ++i)
            list << value;
    return list;
}

// Strict is added before inclusive, so rows run strict first and a failure can name the boundary
// it happened under.
QList<FullyDepreciatedBoundary> boundariesOf(int mask)
{
    QList<FullyDepreciatedBoundary> list;
    if (mask & Strict)
        list << FullyDepreciatedBoundary::Strict;
    if (mask & Inclusive)
        list << FullyDepreciatedBoundary::Inclusive;
    return list;
}

const char *nameOf(FullyDepreciatedBoundary b)
{
    return b == FullyDepreciatedBoundary::Strict ? "strict" : "inclusive";
}

} // namespace

// Each slot with a _data partner runs once per row; the other slots run once.
class TestDepreciation : public QObject
{
    Q_OBJECT

private slots:
    void month_data();
    void month();
    void notDepreciatedIsNotSelected();
    void powerOf_data();
    void powerOf();
    void computeDepreciation_data();
    void computeDepreciation();
    void year_data();
    void year();
    void yearMatchesMonthlyFigures();
    void rate();
};

// The count columns are QVariant so that E can say "no count at all", as for assets without a
// booking date.
void TestDepreciation::month_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("S");
    QTest::addColumn<QDate>("begDate");
    QTest::addColumn<QDate>("statMonth");
    QTest::addColumn<int>("boundaries");
    QTest::addColumn<QVariant>("m");
    QTest::addColumn<QVariant>("y");
    QTest::addColumn<QVariant>("k");
    QTest::addColumn<QVariant>("curZJ");
    QTest::addColumn<QVariant>("leijiZJ");
    QTest::addColumn<QVariant>("endZJ");

    // One call per row keeps the twelve expectations in column order.
    auto row = [](const char *name, const QString &method, int n, double P, double S, const QDate &beg,
                  const QDate &stat, int boundaries, QVariant m, QVariant y, QVariant k, QVariant cur,
                  QVariant leiji, QVariant end) {
        QTest::newRow(name) << method << n << P << S << beg << stat << boundaries << m << y << k << cur
                            << leiji << end;
    };

    // Month counts: k = (m - 1) / 12 + 1 truncating, y = m % 12 with 0 -> 12.
    // m = -13: y = -1, k = -14 / 12 + 1 = 0; m = -12: y = 12, k = -13 / 12 + 1 = 0.
    row("SL m=-13", SL, 5, 12000, 600, Booked, statAt(2019, 2), Both, -13, -1, 0, E, E, E);
    row("SL m=-12", SL, 5, 12000, 600, Booked, statAt(2019, 3), Both, -12, 12, 0, E, E, E);
    // m = -1: k = -2 / 12 + 1 = 1.
    row("SL m=-1", SL, 5, 12000, 600, Booked, statAt(2020, 2), Both, -1, -1, 1, E, E, E);
    // The booking month itself, m = 0, has no straight-line figures; charges start with the next
    // month.
    row("SL m=0", SL, 5, 12000, 600, Booked, statAt(2020, 3), Both, 0, 12, 1, E, E, E);
    // First month: 190 charged, 190 accumulated, and 12000 - 190 = 11810 net.
    row("SL m=1", SL, 5, 12000, 600, Booked, statAt(2020, 4), Both, 1, 1, 1, 190.0, 190.0, 11810.0);
    // Twelve months give 12 * 190 = 2280 accumulated and 9720 net; k is still 1 because it only
    // steps after m = 12.
    row("SL m=12", SL, 5, 12000, 600, Booked, statAt(2021, 3), Both, 12, 12, 1, 190.0, 2280.0, 9720.0);
    // m = 13 starts year 2 with y = 1: 13 * 190 = 2470 accumulated, 9530 net.
    row("SL m=13", SL, 5, 12000, 600, Booked, statAt(2021, 4), Both, 13, 1, 2, 190.0, 2470.0, 9530.0);
    // 59 * 190 = 11210 accumulated and 12000 - 11210 = 790 net, one month short of the life.
    row("SL m=U-1 inclusive", SL, 5, 12000, 600, Booked, statAt(2025, 2), Inclusive, 59, 11, 5, 190.0,
        11210.0, 790.0);
    // At m = U the strict boundary still charges the month, reaching exactly 11400 = P - S. The
    // inclusive one already treats the asset as done and charges 0, with the same accumulated and
    // net values.
    row("SL m=U strict", SL, 5, 12000, 600, Booked, statAt(2025, 3), Strict, 60, 12, 5, 190.0, 11400.0,
        600.0);
    row("SL m=U inclusive", SL, 5, 12000, 600, Booked, statAt(2025, 3), Inclusive, 60, 12, 5, 0.0, 11400.0,
        600.0);
    // Past the life both boundaries give 0 for the month, P - S accumulated and S as the net
    // value.
    row("SL m=U+1", SL, 5, 12000, 600, Booked, statAt(2025, 4), Both, 61, 1, 6, 0.0, 11400.0, 600.0);
    // Only year and month count: 03-31 to 04-01 is one month, 01-01 to 12-31 eleven.
    row("SL day ignored, next day", SL, 5, 12000, 600, QDate(2020, 3, 31), QDate(2020, 4, 1), Both, 1, 1, 1,
        190.0, 190.0, 11810.0);
    row("SL day ignored, same year", SL, 5, 12000, 600, QDate(2020, 1, 1), QDate(2020, 12, 31), Both, 11, 11,
        1, 190.0, 2090.0, 9910.0);
    // (1234.56 - 61.73) / 36 = 32.578611.., times 7 = 228.050277.., net 1006.509722..
    row("SL fractional", SL, 3, 1234.56, 61.73, Booked, statAt(2020, 10), Both, 7, 7, 1, 32.5786111111111111,
        228.050277777777778, 1006.50972222222222);

    // Like straight line, SYD gives no figures up to and including the booking month.
    row("SYD m=-1", SYD, 5, 12000, 600, Booked, statAt(2020, 2), Both, -1, -1, 1, E, E, E);
    row("SYD m=0", SYD, 5, 12000, 600, Booked, statAt(2020, 3), Both, 0, 12, 1, E, E, E);
    // 11400 * 2 * 5 / 360 = 316.666.. = (P - S) / (6 (n + 1)); completed years 0.
    row("SYD m=1", SYD, 5, 12000, 600, Booked, statAt(2020, 4), Both, 1, 1, 1, 316.666666666666667,
        316.666666666666667, 11683.3333333333333);
    // 0 + 316.666.. * 12 = 3800 = 11400 * 5 / 15.
    row("SYD m=12", SYD, 5, 12000, 600, Booked, statAt(2021, 3), Both, 12, 12, 1, 316.666666666666667, 3800.0,
        8200.0);
    // 11400 * 2 * 4 / 360 = 253.333..; completed 11400 * 1 * 10 / 30 = 3800; + 253.333..
    row("SYD m=13", SYD, 5, 12000, 600, Booked, statAt(2021, 4), Both, 13, 1, 2, 253.333333333333333,
        4053.33333333333333, 7946.66666666666667);
    // k = 3, y = 6: 11400 * 6 / 360 = 190; completed 11400 * 2 * 9 / 30 = 6840; + 6 * 190.
    row("SYD m=30", SYD, 5, 12000, 600, Booked, statAt(2022, 9), Both, 30, 6, 3, 190.0, 7980.0, 4020.0);
    // k = 5, y = 12: 11400 * 2 / 360 = 63.333..; completed 11400 * 4 * 7 / 30 = 10640; + 760.
    row("SYD m=U strict", SYD, 5, 12000, 600, Booked, statAt(2025, 3), Strict, 60, 12, 5, 63.3333333333333333,
        11400.0, 600.0);
    // Inclusive at m = U again charges 0, with P - S accumulated.
    row("SYD m=U inclusive", SYD, 5, 12000, 600, Booked, statAt(2025, 3), Inclusive, 60, 12, 5, 0.0, 11400.0,
        600.0);
    // After the life, SYD ends like straight line: 0, 11400, 600.
    row("SYD m=U+1", SYD, 5, 12000, 600, Booked, statAt(2025, 4), Both, 61, 1, 6, 0.0, 11400.0, 600.0);
    // n = 4, P - S = 950.25, k = 2, y = 2: 950.25 * 2 * 3 / 240 = 23.75625;
    // completed 950.25 * 1 * 8 / 20 = 380.1; + 2 * 23.75625 = 427.6125; net 572.8875.
    row("SYD fractional", SYD, 4, 1000.5, 50.25, Booked, statAt(2021, 5), Both, 14, 2, 2, 23.75625, 427.6125,
        572.8875);

    // DDB differs before the first charge: instead of empty figures it gives 0 charged, 0
    // accumulated and the full cost as net.
    row("DDB m=-1", DDB, 5, 12000, 600, Booked, statAt(2020, 2), Both, -1, -1, 1, 0.0, 0.0, 12000.0);
    row("DDB m=0", DDB, 5, 12000, 600, Booked, statAt(2020, 3), Both, 0, 12, 1, 0.0, 0.0, 12000.0);
    // 1 * (12000 * 2 / 5) / 12 = 400 = P / (6n).
    row("DDB m=1", DDB, 5, 12000, 600, Booked, statAt(2020, 4), Both, 1, 1, 1, 400.0, 400.0, 11600.0);
    // 12 * 400 = 4800 accumulated and 12000 - 4800 = 7200 net.
    row("DDB m=12", DDB, 5, 12000, 600, Booked, statAt(2021, 3), Both, 12, 12, 1, 400.0, 4800.0, 7200.0);
    // 0.6 * 400 = 240; 12000 * (1 - 0.6) + 240.
    row("DDB m=13", DDB, 5, 12000, 600, Booked, statAt(2021, 4), Both, 13, 1, 2, 240.0, 5040.0, 6960.0);
    // 0.36 * 400 = 144; 12000 * 0.64 + 6 * 144 = 7680 + 864.
    row("DDB m=30", DDB, 5, 12000, 600, Booked, statAt(2022, 9), Both, 30, 6, 3, 144.0, 8544.0, 3456.0);
    // second-to-last year: 12000 - 2592 + 1 * 83; net 2592 - 83.
    row("DDB m=37", DDB, 5, 12000, 600, Booked, statAt(2023, 4), Both, 37, 1, 4, 83.0, 9491.0, 2509.0);
    // last year: a = (1 + 12) * 83 = 1079; 9408 + 1079; net 2592 - 1079.
    row("DDB m=49", DDB, 5, 12000, 600, Booked, statAt(2024, 4), Both, 49, 1, 5, 83.0, 10487.0, 1513.0);
    // a = 24 * 83 = 1992 = 2592 - 600: reaches P - S; the boundary plays no part.
    row("DDB m=U", DDB, 5, 12000, 600, Booked, statAt(2025, 3), Both, 60, 12, 5, 83.0, 11400.0, 600.0);
    // After the life DDB also gives 0, P - S and S.
    row("DDB m=U+1", DDB, 5, 12000, 600, Booked, statAt(2025, 4), Both, 61, 1, 6, 0.0, 11400.0, 600.0);
    // n = 2: g = 0, r = 4800 in both years, (4800 - 240) / 24 = 190 for 24 months.
    row("DDB 2y m=1", DDB, 2, 4800, 240, Booked, statAt(2020, 4), Both, 1, 1, 1, 190.0, 190.0, 4610.0);
    // 12 * 190 = 2280 accumulated and 4800 - 2280 = 2520 net.
    row("DDB 2y m=12", DDB, 2, 4800, 240, Booked, statAt(2021, 3), Both, 12, 12, 1, 190.0, 2280.0, 2520.0);
    // last year: (1 + 12) * 190 = 2470; net 4800 - 2470.
    row("DDB 2y m=13", DDB, 2, 4800, 240, Booked, statAt(2021, 4), Both, 13, 1, 2, 190.0, 2470.0, 2330.0);
    // In the second and last year (12 + 12) * 190 = 4560 = P - S, and the net is 240 = S.
    row("DDB 2y m=U", DDB, 2, 4800, 240, Booked, statAt(2022, 3), Both, 24, 12, 2, 190.0, 4560.0, 240.0);
    row("DDB 2y m=U+1", DDB, 2, 4800, 240, Booked, statAt(2022, 4), Both, 25, 1, 3, 0.0, 4560.0, 240.0);
    // n = 1: the only year is the last, r = P * PowerOf(0, -1) = P; accumulated counts y + 12.
    row("DDB 1y m=1", DDB, 1, 4800, 240, Booked, statAt(2020, 4), Both, 1, 1, 1, 190.0, 2470.0, 2330.0);
    // At m = 12, (12 + 12) * 190 = 4560 accumulated.
    row("DDB 1y m=U", DDB, 1, 4800, 240, Booked, statAt(2021, 3), Both, 12, 12, 1, 190.0, 4560.0, 240.0);
    // Month 13 is past a one-year life, giving 0, 4560, 240.
    row("DDB 1y m=U+1", DDB, 1, 4800, 240, Booked, statAt(2021, 4), Both, 13, 1, 2, 0.0, 4560.0, 240.0);
    // n = 4, P = 1000.5, S = 50.25, g = 0.5: year 1 d = 500.25 / 12 = 41.6875.
    row("DDB fractional m=1", DDB, 4, 1000.5, 50.25, Booked, statAt(2020, 4), Both, 1, 1, 1, 41.6875, 41.6875,
        958.8125);
    // k = 2, y = 3: d = 0.5 * 41.6875 = 20.84375; 1000.5 * 0.5 + 3 * 20.84375.
    row("DDB fractional m=15", DDB, 4, 1000.5, 50.25, Booked, statAt(2021, 6), Both, 15, 3, 2, 20.84375,
        562.78125, 437.71875);
    // k = 3, y = 3: r = 1000.5 * 0.25 = 250.125, d = 199.875 / 24 = 8.328125, a = 24.984375;
    // 1000.5 - 250.125 + 24.984375; net 250.125 - 24.984375.
    row("DDB fractional m=27", DDB, 4, 1000.5, 50.25, Booked, statAt(2022, 6), Both, 27, 3, 3, 8.328125,
        775.359375, 225.140625);
    // k = 4, y = 12: a = 24 * 8.328125 = 199.875. Then 1000.5 - 250.125 + 199.875 = 950.25 = P -
    // S, and the net is 50.25 = S.
    row("DDB fractional m=U", DDB, 4, 1000.5, 50.25, Booked, statAt(2024, 3), Both, 48, 12, 4, 8.328125,
        950.25, 50.25);

    // A method without a formula only gets the fully-depreciated figures.
    row("other m=0", Other, 5, 12000, 600, Booked, statAt(2020, 3), Both, 0, 12, 1, E, E, E);
    // Within the life an unrecognised method has no figures.
    row("other m=1", Other, 5, 12000, 600, Booked, statAt(2020, 4), Both, 1, 1, 1, E, E, E);
    // Strict does not treat m = U as fully depreciated, so this row stays empty. Inclusive does,
    // and fills in 0, 11400, 600.
    row("other m=U strict", Other, 5, 12000, 600, Booked, statAt(2025, 3), Strict, 60, 12, 5, E, E, E);
    row("other m=U inclusive", Other, 5, 12000, 600, Booked, statAt(2025, 3), Inclusive, 60, 12, 5, 0.0,
        11400.0, 600.0);
    row("other m=U+1", Other, 5, 12000, 600, Booked, statAt(2025, 4), Both, 61, 1, 6, 0.0, 11400.0, 600.0);

    // A text with several fragments: double declining balance before sum of digits before
    // straight line.
    row("SL+SYD text is SYD", QStringLiteral("平均年限法/年数总和法"), 5, 12000, 600, Booked, statAt(2021, 4),
        Both, 13, 1, 2, 253.333333333333333, 4053.33333333333333, 7946.66666666666667);
    row("SYD+DDB text is DDB", QStringLiteral("年数总和/双倍余额"), 5, 12000, 600, Booked, statAt(2021, 4),
        Both, 13, 1, 2, 240.0, 5040.0, 6960.0);

    // No booking date: no month counts; double declining balance reads them as 0.
    // (Taken as a real date, 1900-08-14 would give m = 1485: fully depreciated.)
    const QDate emptyDate(1900, 8, 14);
    // Without a booking date both the month counts and the figures are empty.
    row("no date SL", SL, 5, 12000, 600, QDate(), statAt(2024, 5), Both, E, E, E, E, E, E);
    row("empty date SL", SL, 5, 12000, 600, emptyDate, statAt(2024, 5), Both, E, E, E, E, E, E);
    row("empty date SYD", SYD, 5, 12000, 600, emptyDate, statAt(2024, 5), Both, E, E, E, E, E, E);
    row("empty date other", Other, 5, 12000, 600, emptyDate, statAt(2024, 5), Both, E, E, E, E, E, E);
    // DDB without counts gives 0, 0 and the full cost, the same as before its first month.
    row("no date DDB", DDB, 5, 12000, 600, QDate(), statAt(2024, 5), Both, E, E, E, 0.0, 0.0, 12000.0);
    row("empty date DDB", DDB, 5, 12000, 600, emptyDate, statAt(2024, 5), Both, E, E, E, 0.0, 0.0, 12000.0);

    // A service life of 0: month counts but no figures at all, for every method and month.
    row("life 0 SL m=1", SL, 0, 12000, 600, Booked, statAt(2020, 4), Both, 1, 1, 1, E, E, E);
    row("life 0 SL m=0", SL, 0, 12000, 600, Booked, statAt(2020, 3), Both, 0, 12, 1, E, E, E);
    row("life 0 SYD m=13", SYD, 0, 12000, 600, Booked, statAt(2021, 4), Both, 13, 1, 2, E, E, E);
    // Even at m = 0, where DDB otherwise gives 0, 0, P, a life of 0 leaves everything empty.
    row("life 0 DDB m=0", DDB, 0, 12000, 600, Booked, statAt(2020, 3), Both, 0, 12, 1, E, E, E);
    row("life 0 DDB m=1", DDB, 0, 12000, 600, Booked, statAt(2020, 4), Both, 1, 1, 1, E, E, E);
    row("life 0 other m=5", Other, 0, 12000, 600, Booked, statAt(2020, 8), Both, 5, 5, 1, E, E, E);
    // A negative life is treated like 0.
    row("life -1 SL m=1", SL, -1, 12000, 600, Booked, statAt(2020, 4), Both, 1, 1, 1, E, E, E);
}

// For each boundary the row is checked twice. It goes through computeMonth from the dates and
// through computeMonthForCount from the expected month count, and both must give the same figures.
void TestDepreciation::month()
{
    QFETCH(QString, method);
    QFETCH(int, n);
    QFETCH(double, P);
    QFETCH(double, S);
    QFETCH(QDate, begDate);
    QFETCH(QDate, statMonth);
    QFETCH(int, boundaries);
    QFETCH(QVariant, m);
    QFETCH(QVariant, y);
    QFETCH(QVariant, k);
    QFETCH(QVariant, curZJ);
    QFETCH(QVariant, leijiZJ);
    QFETCH(QVariant, endZJ);

    // Aggregate order: booking date, cost, salvage, method text, life in years.
    const DepreciationAsset asset{begDate, P, S, method, n};
    for (const FullyDepreciatedBoundary boundary : boundariesOf(boundaries)) {
        const QByteArray context = QByteArray("boundary ") + nameOf(boundary);
        const MonthDepreciation row = computeMonth(asset, statMonth, boundary);
        // Recognised and unrecognised methods are both selected; only the not-depreciated method
        // is not, as notDepreciatedIsNotSelected shows.
        QVERIFY2(row.selected, context.constData());
        // The life in months is 12 * n even when n is 0 or negative, e.g. -12 for n = -1.
        QCOMPARE(row.F_useMonths, 12 * n);
        checkCount(row.F_curMonths, m, "F_curMonths");
        checkCount(row.F_ytMonths, y, "F_ytMonths");
        checkCount(row.F_curYears, k, "F_curYears");
        checkFigure(row.F_curZJ, curZJ, "F_curZJ");
        checkFigure(row.F_leijiZJ, leijiZJ, "F_leijiZJ");
        checkFigure(row.F_endZJ, endZJ, "F_endZJ");
        // A monthly row leaves the yearly, value and rate fields empty.
        QVERIFY(!row.F_ytYears && !row.F_curZJvalue && !row.F_rate);
        // The helpers' QVERIFY2 only leaves the helper, so the test stops here and logs the
        // boundary that failed.
        if (QTest::currentTestFailed()) {
            qWarning("failed with %s", context.constData());
            return;
        }

        // The same figures from a month count already known.
        const MonthDepreciation fromCount =
            computeMonthForCount(asset, m.isValid() ? std::optional<int>(m.toInt()) : std::nullopt, boundary);
        checkFigure(fromCount.F_curZJ, curZJ, "F_curZJ from count");
        checkFigure(fromCount.F_leijiZJ, leijiZJ, "F_leijiZJ from count");
        checkFigure(fromCount.F_endZJ, endZJ, "F_endZJ from count");
        if (QTest::currentTestFailed())
            return;
    }
}

void TestDepreciation::notDepreciatedIsNotSelected()
{
    const DepreciationAsset asset{Booked, 12000, 600, QStringLiteral("不计提折旧"), 5};
    for (const FullyDepreciatedBoundary boundary : boundariesOf(Both)) {
        const MonthDepreciation row = computeMonth(asset, statAt(2021, 4), boundary);
        // Such an asset is not selected at all and carries no figures, monthly or annual.
        QVERIFY(!row.selected);
        QVERIFY(!row.F_curZJ && !row.F_leijiZJ && !row.F_endZJ);
        QVERIFY(!computeYear(asset, 2021, boundary).selected);
    }
    // The not-depreciated fragment wins even when a DDB fragment also appears in the text.
    QCOMPARE(depreciationMethodOf(u"不计提/双倍余额"), DepreciationMethod::NotDepreciated);
}

void TestDepreciation::powerOf_data()
{
    QTest::addColumn<int>("j");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    QTest::newRow("j=-3") << -3 << 0.5 << 1.0;
    QTest::newRow("j=0") << 0 << 7.0 << 1.0;
    QTest::newRow("j=1") << 1 << 7.0 << 1.0;
    QTest::newRow("j=2") << 2 << 0.6 << 0.6;
    QTest::newRow("j=4 half") << 4 << 0.5 << 0.125;
    QTest::newRow("j=5 1.5") << 5 << 1.5 << 5.0625;
    QTest::newRow("zero base") << 2 << 0.0 << 0.0;
    QTest::newRow("-1 even") << 3 << -1.0 << 1.0;
    QTest::newRow("-1 odd") << 4 << -1.0 << -1.0;
}

void TestDepreciation::powerOf()
{
    QFETCH(int, j);
    QFETCH(double, x);
    QFETCH(double, expected);
    // The namespaced powerOf and the PowerOf spelling must give the same value.
    QVERIFY(close(toreval::powerOf(j, x), expected));
    QVERIFY(close(PowerOf(j, x), expected));
}

// Direct calls of the DDB formula with the counts supplied, so k, m and y need not agree with any
// dates.
void TestDepreciation::computeDepreciation_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("U");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("y");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("S");
    QTest::addColumn<QVariant>("curZJ");
    QTest::addColumn<QVariant>("leijiZJ");
    QTest::addColumn<QVariant>("endZJ");

    // n = 3, P = 900, S = 30, g = 1/3: year 1 d = (900 * 2 / 3) / 12 = 50 = P / (6n).
    QTest::newRow("n=3 first month") << 3 << 1 << 36 << 1 << 1 << 900.0 << 30.0 << QVariant(50.0)
                                     << QVariant(50.0) << QVariant(850.0);
    // year 2 = second-to-last: r = 300, d = 270 / 24 = 11.25; 900 - 300 + 11.25.
    QTest::newRow("n=3 second-to-last") << 3 << 2 << 36 << 13 << 1 << 900.0 << 30.0 << QVariant(11.25)
                                        << QVariant(611.25) << QVariant(288.75);
    // year 3 = last: r = 300, a = 24 * 11.25 = 270; 600 + 270; net 30.
    QTest::newRow("n=3 last month") << 3 << 3 << 36 << 36 << 12 << 900.0 << 30.0 << QVariant(11.25)
                                    << QVariant(870.0) << QVariant(30.0);
    // U is not used: the same figures with U = 0 and U = 999.
    QTest::newRow("U ignored 0") << 5 << 3 << 0 << 30 << 6 << 12000.0 << 600.0 << QVariant(144.0)
                                 << QVariant(8544.0) << QVariant(3456.0);
    QTest::newRow("U ignored 999") << 5 << 3 << 999 << 30 << 6 << 12000.0 << 600.0 << QVariant(144.0)
                                   << QVariant(8544.0) << QVariant(3456.0);
    // m decides first: m <= 0 gives 0, 0, P whatever k and y say.
    QTest::newRow("m=0 first") << 3 << 1 << 36 << 0 << 12 << 900.0 << 30.0 << QVariant(0.0) << QVariant(0.0)
                               << QVariant(900.0);
    // Past the last year: 0 charged, 870 = P - S accumulated and 30 = S net.
    QTest::newRow("k>n") << 3 << 4 << 36 << 37 << 1 << 900.0 << 30.0 << QVariant(0.0) << QVariant(870.0)
                         << QVariant(30.0);
    QTest::newRow("life 0") << 0 << 1 << 0 << 1 << 1 << 900.0 << 30.0 << E << E << E;
    // The life check comes first: even m = 0, which would give 0, 0, P, yields no figures when the
    // life is 0.
    QTest::newRow("life 0, m=0") << 0 << 1 << 0 << 0 << 12 << 900.0 << 30.0 << E << E << E;
    QTest::newRow("life -2") << -2 << 1 << -24 << 1 << 1 << 900.0 << 30.0 << E << E << E;
}

void TestDepreciation::computeDepreciation()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(int, U);
    QFETCH(int, m);
    QFETCH(int, y);
    QFETCH(double, P);
    QFETCH(double, S);
    QFETCH(QVariant, curZJ);
    QFETCH(QVariant, leijiZJ);
    QFETCH(QVariant, endZJ);

    // An empty optional means no figures. part() pulls one field through a member pointer, or
    // gives nullopt.
    const auto figures = toreval::computeDepreciation(n, k, U, m, y, P, S);
    const auto part = [&](double DepreciationFigures::*field) {
        return figures ? std::optional<double>((*figures).*field) : std::nullopt;
    };
    checkFigure(part(&DepreciationFigures::curZJ), curZJ, "curZJ");
    checkFigure(part(&DepreciationFigures::leijiZJ), leijiZJ, "leijiZJ");
    checkFigure(part(&DepreciationFigures::endZJ), endZJ, "endZJ");
    if (QTest::currentTestFailed())
        return;

    // The output-argument form writes the same figures, or nothing and false.
    double cur = -1, leiji = -1, end = -1;
    const bool written = ComputeDepreciation(n, k, U, m, y, P, S, cur, leiji, end);
    // The call returns true exactly when the optional form has figures; on false the outputs keep
    // their -1.
    QCOMPARE(written, curZJ.isValid());
    if (written) {
        QVERIFY(close(cur, curZJ.toDouble()));
        QVERIFY(close(leiji, leijiZJ.toDouble()));
        QVERIFY(close(end, endZJ.toDouble()));
    } else {
        QCOMPARE(cur, -1.0);
        QCOMPARE(leiji, -1.0);
        QCOMPARE(end, -1.0);
    }
}

// Each row lists twelve values of k and twelve monthly amounts, plus the year total.
void TestDepreciation::year_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("S");
    QTest::addColumn<QDate>("begDate");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("boundaries");
    QTest::addColumn<QVariant>("januaryM"); // m of January, then one more each month
    QTest::addColumn<QVariantList>("k");
    QTest::addColumn<QVariantList>("amounts");
    QTest::addColumn<QVariant>("total");

    const double syd1 = 316.666666666666667;       // 11400 * 2 * 5 / 360
    const double syd2 = 253.333333333333333;       // 11400 * 2 * 4 / 360
    const double slFraction = 32.5786111111111111; // (1234.56 - 61.73) / 36
    // noK and empty hold the same twelve empties; the names say whether counts or amounts are
    // meant.
    const QVariantList noK = runs({{E, 12}});
    const QVariantList empty = runs({{E, 12}});
    // For recognised methods with a positive life, the annual table shows 0 where the monthly
    // figures are empty.
    const QVariantList zeros = runs({{0.0, 12}});

    // Booked in March: January to March (m = -2 .. 0) are 0, April to December 190.
    QTest::newRow("SL booked in March")
        << SL << 5 << 12000.0 << 600.0 << QDate(2024, 3, 10) << 2024 << Both << QVariant(-2)
        << runs({{1, 12}}) << runs({{0.0, 3}, {190.0, 9}}) << QVariant(1710.0);
    // Booked 2019-06: January 2024 is m = 55, June m = 60 = U, July m = 61.
    QTest::newRow("SL life ends in June, strict")
        << SL << 5 << 12000.0 << 600.0 << QDate(2019, 6, 20) << 2024 << Strict << QVariant(55)
        << runs({{5, 6}, {6, 6}}) << runs({{190.0, 6}, {0.0, 6}}) << QVariant(1140.0);
    // Inclusive stops one month earlier: June (m = 60) gives 0, so 5 * 190 = 950.
    QTest::newRow("SL life ends in June, inclusive")
        << SL << 5 << 12000.0 << 600.0 << QDate(2019, 6, 20) << 2024 << Inclusive << QVariant(55)
        << runs({{5, 6}, {6, 6}}) << runs({{190.0, 5}, {0.0, 7}}) << QVariant(950.0);
    // Year 5 of SYD charges 63.333.. a month; six months give 380, and the rest are 0.
    QTest::newRow("SYD life ends in June, strict")
        << SYD << 5 << 12000.0 << 600.0 << QDate(2019, 6, 20) << 2024 << Strict << QVariant(55)
        << runs({{5, 6}, {6, 6}}) << runs({{63.3333333333333333, 6}, {0.0, 6}}) << QVariant(380.0);
    // Booked 2020-09: January 2021 is m = 4; October m = 13 starts year 2.
    QTest::newRow("DDB year changes in October")
        << DDB << 5 << 12000.0 << 600.0 << QDate(2020, 9, 5) << 2021 << Both << QVariant(4)
        << runs({{1, 9}, {2, 3}}) << runs({{400.0, 9}, {240.0, 3}}) << QVariant(4320.0);
    // 9 * 316.666.. = 2850 plus 3 * 253.333.. = 760 gives 3610.
    QTest::newRow("SYD year changes in October")
        << SYD << 5 << 12000.0 << 600.0 << QDate(2020, 9, 5) << 2021 << Both << QVariant(4)
        << runs({{1, 9}, {2, 3}}) << runs({{syd1, 9}, {syd2, 3}}) << QVariant(3610.0);
    // Years 4 and 5 (m = 40 .. 51): the same 83 every month.
    QTest::newRow("DDB last two years")
        << DDB << 5 << 12000.0 << 600.0 << QDate(2020, 9, 5) << 2024 << Both << QVariant(40)
        << runs({{4, 9}, {5, 3}}) << runs({{83.0, 12}}) << QVariant(996.0);
    // m = 52 .. 63: September is m = 60 = U, both boundaries still show 83.
    QTest::newRow("DDB life ends in September")
        << DDB << 5 << 12000.0 << 600.0 << QDate(2020, 9, 5) << 2025 << Both << QVariant(52)
        << runs({{5, 9}, {6, 3}}) << runs({{83.0, 9}, {0.0, 3}}) << QVariant(747.0);
    // n = 1 booked 2024-03: January to March 2025 are m = 10 .. 12, (4800 - 240) / 24 = 190.
    QTest::newRow("DDB one-year life")
        << DDB << 1 << 4800.0 << 240.0 << QDate(2024, 3, 10) << 2025 << Both << QVariant(10)
        << runs({{1, 3}, {2, 9}}) << runs({{190.0, 3}, {0.0, 9}}) << QVariant(570.0);
    // Booked after the year: m = -13 .. -2; k = 0 for m = -13, -12, -11, then 1.
    QTest::newRow("booked after the year")
        << SL << 5 << 12000.0 << 600.0 << QDate(2025, 2, 1) << 2024 << Both << QVariant(-13)
        << runs({{0, 3}, {1, 9}}) << zeros << QVariant(0.0);
    // Booked 2024-09-15: October to December at 32.578611..; total 97.735833..
    QTest::newRow("SL fractional") << SL << 3 << 1234.56 << 61.73 << QDate(2024, 9, 15) << 2024 << Both
                                   << QVariant(-8) << runs({{1, 12}}) << runs({{0.0, 9}, {slFraction, 3}})
                                   << QVariant(97.7358333333333333);
    // With no formula every month and the total stay empty, even from July on, where the monthly
    // rows give 0.
    QTest::newRow("other method") << Other << 5 << 12000.0 << 600.0 << QDate(2019, 6, 20) << 2024 << Both
                                  << QVariant(55) << runs({{5, 6}, {6, 6}}) << empty << E;
    // Without a usable booking date there are no counts, yet a recognised method shows 0 each
    // month and a total of 0.
    QTest::newRow("empty date SL") << SL << 5 << 12000.0 << 600.0 << QDate(1900, 8, 14) << 2024 << Both << E
                                   << noK << zeros << QVariant(0.0);
    QTest::newRow("no date DDB") << DDB << 5 << 12000.0 << 600.0 << QDate() << 2024 << Both << E << noK
                                 << zeros << QVariant(0.0);
    // A life of 0 keeps the month counts but leaves all amounts and the total empty.
    QTest::newRow("life 0 SL") << SL << 0 << 12000.0 << 600.0 << QDate(2019, 6, 20) << 2024 << Both
                               << QVariant(55) << runs({{5, 6}, {6, 6}}) << empty << E;
    QTest::newRow("life 0 DDB") << DDB << 0 << 12000.0 << 600.0 << QDate(2024, 6, 20) << 2024 << Both
                                << QVariant(-5) << runs({{1, 12}}) << empty << E;
}

// Checks every month of one annual row under each boundary, deriving each month's m from the
// January value.
void TestDepreciation::year()
{
    QFETCH(QString, method);
    QFETCH(int, n);
    QFETCH(double, P);
    QFETCH(double, S);
    QFETCH(QDate, begDate);
    QFETCH(int, year);
    QFETCH(int, boundaries);
    QFETCH(QVariant, januaryM);
    QFETCH(QVariantList, k);
    QFETCH(QVariantList, amounts);
    QFETCH(QVariant, total);
    // Both lists must hold twelve entries before k[i] and amounts[i] are indexed.
    QCOMPARE(k.size(), 12);
    QCOMPARE(amounts.size(), 12);

    const DepreciationAsset asset{begDate, P, S, method, n};
    for (const FullyDepreciatedBoundary boundary : boundariesOf(boundaries)) {
        const YearDepreciation row = computeYear(asset, year, boundary);
        QVERIFY(row.selected);
        QCOMPARE(row.F_useMonths, 12 * n);
        for (int i = 0; i < 12; ++i) {
            const QByteArray name = "month " + QByteArray::number(i + 1);
            // m rises by one each month from January; with no January count, no month expects a
            // count.
            const QVariant m = januaryM.isValid() ? QVariant(januaryM.toInt() + i) : E;
            checkCount(row.F_curMonth[i], m, (name + " F_curMonth").constData());
            checkCount(row.F_curYear[i], k[i], (name + " F_curYear").constData());
            checkFigure(row.monthZJ[i], amounts[i], (name + " F_i").constData());
        }
        // F_NDzj is the year total.
        checkFigure(row.F_NDzj, total, "F_NDzj");
        if (QTest::currentTestFailed()) {
            qWarning("failed with boundary %s", nameOf(boundary));
            return;
        }
    }
}

// Every month of the annual table shows what the monthly figures show for that month
// (0 where they are empty), for each recognised method, boundary and year around a life.
void TestDepreciation::yearMatchesMonthlyFigures()
{
    // Compares each annual month with a separate computeMonth call for the same month, over three
    // methods, four lives and both boundaries.
    for (const QString &method : {SL, SYD, DDB}) {
        for (int n : {1, 2, 3, 5}) {
            // Fractional cost and salvage make any rounding difference between the two paths
            // visible, since months are compared with ==.
            const DepreciationAsset asset{QDate(2020, 9, 5), 1000.5, 50.25, method, n};
            for (const FullyDepreciatedBoundary boundary : boundariesOf(Both)) {
                // The years run from the booking year to one year past the end of the life. For n
                // = 5 booked 2020-09 the life ends 2025-09, and the loop reaches 2026.
                for (int year = 2020; year <= 2021 + n; ++year) {
                    const YearDepreciation annual = computeYear(asset, year, boundary);
                    double sum = 0;
                    for (int i = 0; i < 12; ++i) {
                        const MonthDepreciation monthly =
                            computeMonth(asset, QDate(year, i + 1, 28), boundary);
                        // An empty monthly figure counts as 0, matching the annual table.
                        const double expected = monthly.F_curZJ.value_or(0.0);
                        // Exact equality rather than close(): each annual month must be the very
                        // value the monthly path yields.
                        QVERIFY2(annual.monthZJ[i] && *annual.monthZJ[i] == expected,
                                 qPrintable(QStringLiteral("%1 n=%2 %3 %4-%5")
                                                .arg(method)
                                                .arg(n)
                                                .arg(QLatin1String(nameOf(boundary)))
                                                .arg(year)
                                                .arg(i + 1)));
                        sum += expected;
                    }
                    // The total only needs to be close to the running sum, as adding in another
                    // order may differ in the last bits.
                    QVERIFY(annual.F_NDzj && close(*annual.F_NDzj, sum));
                }
            }
        }
    }
}

void TestDepreciation::rate()
{
    // Half depreciated: 6000 / 12000.
    const auto half = depreciationRate(6000.0, 12000.0);
    // The rate is accumulated depreciation over cost.
    QVERIFY(half && close(*half, 0.5));
    // A missing accumulated figure or a zero cost gives no rate rather than a division.
    QVERIFY(!depreciationRate(std::nullopt, 12000.0));
    QVERIFY(!depreciationRate(100.0, 0.0));
}

// Generates main without a QApplication; the depreciation functions need no event loop.
QTEST_APPLESS_MAIN(TestDepreciation)
#include "tst_depreciation.moc"
