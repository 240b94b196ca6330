/*
 * Table-driven Qt tests for two free functions: makeDisplayFormat, which builds a pattern string
 * from a decimal count and a kind number, and formatNumber, which renders a double through such a
 * pattern. Each data method adds named rows of inputs and expected text. Its paired slot fetches
 * one row per run and compares the result of a single call. The third pair chains both functions,
 * so a row fails if either the built pattern or its rendering changes.
 */
#include "core/DisplayFormat.h"

#include <QtTest>

using namespace toreval;

class TestDisplayFormat : public QObject
{
    Q_OBJECT

private slots:
    // A slot named X_data supplies the rows for slot X; QtTest calls the test slot once per row,
    // and QFETCH reads each column by name and type.
    void makeFormat_data();
    void makeFormat();
    void format_data();
    void format();
    void formatWithBuiltFormat_data();
    void formatWithBuiltFormat();
};

void TestDisplayFormat::makeFormat_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");

    // Kind 1 writes every decimal place as an optional '#', so 2 decimals give "0.##" and 8 give
    // eight '#'.
    QTest::newRow("quantity 2") << 2 << 1 << "0.##";
    // With zero decimals the point stays, giving "0.", which the format rows show rounding to a
    // whole number printed without a point.
    QTest::newRow("quantity 0 keeps the point") << 0 << 1 << "0.";
    QTest::newRow("quantity 8") << 8 << 1 << "0.########";
    // Kinds 2 and 3 add a currency sign and a grouping comma; the first two places are fixed zeros
    // and any beyond are optional, so 4 decimals give "0.00##" and 1 gives only "0.0".
    QTest::newRow("price 4") << 4 << 2 << "￥,0.00##";
    QTest::newRow("price 1") << 1 << 2 << "￥,0.0";
    QTest::newRow("price 2") << 2 << 2 << "￥,0.00";
    QTest::newRow("amount 0") << 0 << 3 << "￥,0.";
    QTest::newRow("amount 3") << 3 << 3 << "￥,0.00#";
    QTest::newRow("amount 8") << 8 << 3 << "￥,0.00######";
    // Kinds 0 and 4 produce an empty pattern, which formatNumber treats as plain text with no
    // pattern.
    QTest::newRow("kind 0") << 2 << 0 << "";
    QTest::newRow("kind 4") << 2 << 4 << "";
    // A negative decimal count yields the same pattern as zero decimals.
    QTest::newRow("negative decimals") << -1 << 1 << "0.";
}

void TestDisplayFormat::makeFormat()
{
    QFETCH(int, decimals);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // The pattern is compared as an exact string, so reordering placeholders or signs fails here
    // even if the rendered output would look the same.
    QCOMPARE(makeDisplayFormat(decimals, kind), expected);
}

void TestDisplayFormat::format_data()
{
    // A pattern splits into sections on ';' for positive, negative and zero values. In it, '0' is
    // a required digit, '#' an optional one, ',' asks for thousands grouping, and quoted text is
    // copied as written.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // Optional decimals: trailing zeros and a bare point are dropped.
    QTest::newRow("0.## fraction") << 1234.5 << "0.##"
                                   << "1234.5";
    // Optional places that round away also remove the decimal point, so 2.0 prints "2", not "2.".
    QTest::newRow("0.## integer drops the point") << 2.0 << "0.##"
                                                  << "2";
    QTest::newRow("0.## zero") << 0.0 << "0.##"
                               << "0";
    QTest::newRow("0.## rounds") << -3.14159 << "0.##"
                                 << "-3.14";
    // 0.999 rounds up at the second place and carries into the integer part, leaving no fraction.
    QTest::newRow("0.## carries into integer") << 0.999 << "0.##"
                                               << "1";
    // In binary 1.005 is stored slightly below 1.005; the expected "1.01" shows rounding works on
    // the decimal digits as written.
    QTest::newRow("0.## 1.005 as written") << 1.005 << "0.##"
                                           << "1.01";

    // "0." rounds to an integer and prints no point.
    QTest::newRow("0. rounds") << 1234.5 << "0."
                               << "1235";
    QTest::newRow("0. below half") << 0.4 << "0."
                                   << "0";
    // Halves round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3.
    QTest::newRow("0. half up, not to even") << 2.5 << "0."
                                             << "3";
    QTest::newRow("0. negative half away from zero") << -2.5 << "0."
                                                     << "-3";

    // Currency with thousands separators.
    QTest::newRow("price pads two decimals") << 1234.5 << "￥,0.00##"
                                             << "￥1,234.50";
    QTest::newRow("price keeps up to four") << 1234567.891 << "￥,0.00##"
                                            << "￥1,234,567.891";
    // The fifth decimal decides the fourth: 0.123456 becomes 0.1235.
    QTest::newRow("price rounds at fourth") << 0.123456 << "￥,0.00##"
                                            << "￥0.1235";
    QTest::newRow("price zero") << 0.0 << "￥,0.00##"
                                << "￥0.00";
    // With a single section the minus goes before the currency sign.
    QTest::newRow("price negative one section") << -5.0 << "￥,0.00##"
                                                << "-￥5.00";
    QTest::newRow("amount integer") << 1234567.891 << "￥,0."
                                    << "￥1,234,568";
    // Rounding 999.5 up to 1000 happens before grouping, so the result gains a separator.
    QTest::newRow("amount carry adds a group") << 999.5 << "￥,0."
                                               << "￥1,000";
    QTest::newRow("amount below a thousand") << 999.0 << "￥,0."
                                             << "￥999";
    QTest::newRow("amount 2.675 as written") << 2.675 << "￥,0.00"
                                             << "￥2.68";
    QTest::newRow("amount million") << 1000000.0 << "￥,0.00"
                                    << "￥1,000,000.00";

    // Two sections: the negative section carries its own sign.
    QTest::newRow("two sections positive") << 1234.567 << ",0.##;-,0.##"
                                           << "1,234.57";
    // The second section supplies its own minus, and only the magnitude is formatted, so no second
    // sign appears.
    QTest::newRow("two sections negative") << -1234.567 << ",0.##;-,0.##"
                                           << "-1,234.57";
    // The section is chosen after rounding: -0.004 becomes 0 under ".##" and prints through the
    // positive section without a minus.
    QTest::newRow("two sections tiny negative is zero") << -0.004 << ",0.##;-,0.##"
                                                        << "0";
    QTest::newRow("two sections zero") << 0.0 << ",0.##;-,0.##"
                                       << "0";
    QTest::newRow("currency negative section") << -1234.5 << "￥,0.00;-￥,0.00"
                                               << "-￥1,234.50";
    QTest::newRow("currency positive section") << 7.0 << "￥,0.00;-￥,0.00"
                                               << "￥7.00";
    // A negative section without '-' prints no sign; its parentheses are the only mark of the
    // sign.
    QTest::newRow("negative section without sign") << -1.5 << "0.00;(0.00)"
                                                   << "(1.50)";
    // An empty negative section falls back to the positive one with a leading minus; -1.25 rounds
    // half away to -1.3.
    QTest::newRow("empty negative section uses positive with sign") << -1.25 << "0.0;;z"
                                                                    << "-1.3";
    QTest::newRow("zero section") << 0.0 << "0.00;(0.00);零"
                                  << "零";
    // -0.001 rounds to 0.00, so the third section is used and its text replaces the number.
    QTest::newRow("rounds to zero uses zero section") << -0.001 << "0.00;(0.00);零"
                                                      << "零";

    // Fixed decimals.
    QTest::newRow("0.00 2.675") << 2.675 << "0.00"
                                << "2.68";
    // With one section a value that rounds to zero drops its minus, while -0.005 reaches the
    // second place and keeps it.
    QTest::newRow("0.00 -0.004 loses its sign") << -0.004 << "0.00"
                                                << "0.00";
    QTest::newRow("0.00 -0.005 rounds away") << -0.005 << "0.00"
                                             << "-0.01";
    QTest::newRow("0.00 sum with binary noise") << (0.1 + 0.2) << "0.00"
                                                << "0.30";
    QTest::newRow("0.00 large") << 1e15 << "0.00"
                                << "1000000000000000.00";
    // Integer digits beyond 15 are still printed in full, with no exponent.
    QTest::newRow("0.00 beyond 15 digits") << 1e20 << "0.00"
                                           << "100000000000000000000.00";

    // Grouped with optional leading digits.
    QTest::newRow("#,##0.00 millions") << 1234567.891 << "#,##0.00"
                                       << "1,234,567.89";
    QTest::newRow("#,##0.00 zero") << 0.0 << "#,##0.00"
                                   << "0.00";
    QTest::newRow("#,##0.00 small") << 12.0 << "#,##0.00"
                                    << "12.00";
    QTest::newRow("#,##0.00 carry to a thousand") << 999.999 << "#,##0.00"
                                                  << "1,000.00";
    // The row expects the value to be rounded on its 15 significant digits, so the trailing half
    // rounds up to ".35".
    QTest::newRow("#,##0.00 rounds at 15 digits") << 123456789012.345 << "#,##0.00"
                                                  << "123,456,789,012.35";
    QTest::newRow("#,##0.00 negative") << -1234.5 << "#,##0.00"
                                       << "-1,234.50";
    QTest::newRow("#,##0 exactly a group") << 1234.0 << "#,##0"
                                           << "1,234";

    // Padding and literals.
    QTest::newRow("leading zeros") << 7.0 << "000"
                                   << "007";
    // A '#' in the integer part prints nothing for a zero integer, so 0.5 gives ".5".
    QTest::newRow("optional integer digit") << 0.5 << "#.##"
                                            << ".5";
    // Quoted text follows the number unchanged; 2.25 rounds half away to 2.3.
    QTest::newRow("quoted literal suffix") << 2.25 << "0.0' kg'"
                                           << "2.3 kg";
    // The quoted ';' is literal text between two integer placeholders, not a section break, so 3
    // fills them as "03" and prints "0;3".
    QTest::newRow("quoted semicolon is text") << 3.0 << "0\";\"0"
                                              << "0;3";

    // No pattern: shortest plain text.
    QTest::newRow("plain fraction") << 1234567.891 << ""
                                    << "1234567.891";
    // An empty pattern drops binary noise, so 0.1 + 0.2 prints "0.3".
    QTest::newRow("plain binary noise") << (0.1 + 0.2) << ""
                                        << "0.3";
    QTest::newRow("plain integer") << 100.0 << ""
                                   << "100";
    QTest::newRow("plain negative") << -2.5 << ""
                                    << "-2.5";
    // Negative zero prints without a sign.
    QTest::newRow("plain negative zero") << -0.0 << ""
                                         << "0";
}

void TestDisplayFormat::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, pattern), expected);
}

// The formats of the login state applied to values, as the grids show them.
void TestDisplayFormat::formatWithBuiltFormat_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Kind 1 with 3 decimals builds "0.###", so 12.3456 prints "12.346" and 12.0 prints "12".
    QTest::newRow("quantity 3 decimals") << 3 << 1 << 12.3456 << "12.346";
    QTest::newRow("quantity 3 decimals whole") << 3 << 1 << 12.0 << "12";
    QTest::newRow("quantity 0 decimals") << 0 << 1 << 12.5 << "13";
    // The price pattern keeps two fixed places, so 1999.9 shows ".90", and its two optional places
    // print nothing.
    QTest::newRow("price 4 decimals") << 4 << 2 << 1999.9 << "￥1,999.90";
    QTest::newRow("amount 0 decimals") << 0 << 3 << 123456.5 << "￥123,457";
    // -0.125 rounds half away to -0.13, and the single-section pattern puts the minus before the
    // currency sign.
    QTest::newRow("amount 2 decimals negative") << 2 << 3 << -0.125 << "-￥0.13";
}

void TestDisplayFormat::formatWithBuiltFormat()
{
    QFETCH(int, decimals);
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(QString, expected);
    // Chaining both calls catches any pattern that makeDisplayFormat builds but formatNumber
    // renders differently than expected.
    QCOMPARE(formatNumber(value, makeDisplayFormat(decimals, kind)), expected);
}

// Runs the slots without creating an application object; the .moc include supplies the meta-object
// code for this QObject class declared in the .cpp file.
QTEST_APPLESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
