/*
 * Turns doubles into display text using section patterns, and builds such patterns from a decimal
 * count and a kind. formatNumber splits the pattern at unquoted ";" and picks the positive,
 * negative or zero section. parseSection turns that section into tokens and digit counts.
 * scaledDigits rounds the absolute value to a digit string at the section's fraction places, and
 * render lays those digits into the tokens. No state is shared between calls.
 */
#include "DisplayFormat.h"

#include <QList>
#include <QStringList>

#include <cmath>

namespace toreval {

// Worked examples: decimals 3 with kind 1 gives "0.###"; with kind 2 it gives "￥,0.00#". Decimals
// 0 with kind 2 gives "￥,0.", whose point render leaves out because no fraction digits follow it.
QString makeDisplayFormat(int decimals, int kind)
{
    QString format;
    if (kind == 1) {
        format = QStringLiteral("0.");
        for (int i = 1; i <= decimals; ++i)
            format += QLatin1Char('#');
    } else if (kind == 2 || kind == 3) {
        format = QStringLiteral("￥,0.");
        for (int i = 1; i <= decimals; ++i)
            format += QLatin1Char(i <= 2 ? '0' : '#');
    }
    return format;
}

namespace {

// Significant digits the formatter works with; digits beyond them are binary noise.
constexpr int kSignificantDigits = 15;

// One piece of a parsed section: literal text, or a placeholder for an integer digit, a fraction
// digit or the point. Only literals carry text.
struct Token
{
    enum Kind { Literal, IntDigit, FracDigit, Point };
    Kind kind;
    QString text;
};

struct Section
{
    QList<Token> tokens;
    // Counts of "0"/"#" placeholders before and after the point; fracPlaces also sets the rounding
    // precision.
    int intPlaces = 0;
    int fracPlaces = 0;
    int minInt = 0;  // integer digits always shown (from the leftmost "0")
    int minFrac = 0; // fraction digits always shown (up to the rightmost "0")
    bool thousands = false;
};


// Example: "#,##0.0#" gives intPlaces 4 with the first integer "0" at index 3, so minInt is 1. It
// gives fracPlaces 2 with the last fraction "0" at index 0, so minFrac is 1, and it sets
// thousands.
Section parseSection(const QString &text)
{
    Section s;
    bool seenPoint = false;
    int firstZeroInt = -1;
    int lastZeroFrac = -1;
    QString literal;
    QChar quote;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            s.tokens.append(Token{Token::Literal, literal});
            literal.clear();
        }
    };
    for (const QChar c : text) {
        // Inside quotes every character, digits and ";" included, is literal until the matching
        // quote; the quote marks themselves are not copied.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"':
            quote = c;
            break;
        case '0':
        case '#':
            flush();
            if (seenPoint) {
                if (c == QLatin1Char('0'))
                    lastZeroFrac = s.fracPlaces;
                ++s.fracPlaces;
                s.tokens.append(Token{Token::FracDigit, QString()});
            } else {
                if (c == QLatin1Char('0') && firstZeroInt < 0)
                    firstZeroInt = s.intPlaces;
                ++s.intPlaces;
                s.tokens.append(Token{Token::IntDigit, QString()});
            }
            break;
        case '.':
            // A second point is dropped, so the digits after it still count as fraction places.
            if (!seenPoint) {
                flush();
                seenPoint = true;
                s.tokens.append(Token{Token::Point, QString()});
            }
            break;
        // A comma only switches separators on and emits no token, so its position does not matter.
        // After the point it is dropped.
        case ',':
            if (!seenPoint)
                s.thousands = true;
            break;
        default:
            literal += c;
        }
    }
    flush();
    // minInt counts from the leftmost integer "0" to the point: "#0#" has firstZeroInt 1, so
    // minInt is 2. With no fraction "0", minFrac is -1 + 1 = 0.
    s.minInt = firstZeroInt < 0 ? 0 : s.intPlaces - firstZeroInt;
    s.minFrac = lastZeroFrac + 1;
    return s;
}

QString stripLeadingZeros(const QString &digits)
{
    qsizetype i = 0;
    while (i < digits.size() && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    // The carry runs right to left: "199" becomes "200", and "99" becomes "00" and then gets a
    // leading "1", giving "100".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
    }
    return QLatin1Char('1') + digits;
}

// |value| * 10^decimals rounded half away from zero, as a string of decimal digits without
// leading zeros ("" for zero). The value is first taken to 15 significant decimal digits,
// so that a number like 2.675 (stored as 2.67499999...) rounds as it was written.
QString scaledDigits(double absValue, int decimals)
{
    // Example: 2.675 at 2 decimals gives sci "2.67500000000000e+00", exponent 0 and kept 3. The
    // head is "267" and the next digit is 5, so it rounds to "268".
    const QString sci = QString::number(absValue, 'e', kSignificantDigits - 1);
    const qsizetype ePos = sci.indexOf(QLatin1Char('e'));
    QString digits = sci.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = sci.mid(ePos + 1).toInt();
    const qsizetype kept = qsizetype(exponent) + 1 + decimals; // digits left of the point
    // A negative kept means the value is below a tenth of the last shown digit's unit, e.g. 0.0004
    // at 2 decimals gives kept -1, which rounds to zero. kept 0 still rounds: 0.006 gives an empty
    // head, next digit 6, and so "1".
    if (kept < 0)
        return {};
    // More places are asked for than the 15 digits held, so zeros pad the rest and no rounding is
    // needed.
    if (kept >= digits.size())
        return stripLeadingZeros(digits + QString(kept - digits.size(), QLatin1Char('0')));
    QString head = digits.left(kept);
    if (digits.at(kept) >= QLatin1Char('5'))
        head = incremented(head);
    return stripLeadingZeros(head);
}

// Example: scaled "1234567" with "#,##0.00" gives intDigits "12345" and fraction "67". The first
// integer token prints "12,", the other three print "345", and the result is "12,345.67".
QString render(const Section &s, const QString &scaled, bool minus)
{
    const int f = s.fracPlaces;
    QString intDigits = scaled.size() > f ? scaled.left(scaled.size() - f) : QString();
    // When scaled is shorter than the fraction places, every digit belongs to the fraction and is
    // left-padded: "5" with f 2 becomes "05".
    QString fracDigits = scaled.size() > f ? scaled.right(f) : scaled;
    fracDigits = QString(f - fracDigits.size(), QLatin1Char('0')) + fracDigits;
    if (intDigits.size() < s.minInt)
        intDigits = QString(s.minInt - intDigits.size(), QLatin1Char('0')) + intDigits;
    // Trailing zeros are dropped down to minFrac, so "0.0#" with fraction "50" shows "0.5".
    while (fracDigits.size() > s.minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);

    QString out;
    if (minus)
        out += QLatin1Char('-');
    const qsizetype len = intDigits.size();
    const auto putDigit = [&](qsizetype power) {
        out += intDigits.at(len - 1 - power);
        if (s.thousands && power > 0 && power % 3 == 0)
            out += QLatin1Char(',');
    };
    int intIndex = 0;
    int fracIndex = 0;
    for (const Token &t : s.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::IntDigit: {
            const qsizetype power = s.intPlaces - 1 - intIndex;
            // The leftmost integer placeholder prints every digit at or above its power, so "0"
            // alone prints 12345 in full.
            if (intIndex == 0) {
                for (qsizetype p = len - 1; p >= power; --p)
                    putDigit(p);
            } else if (power < len) {
                putDigit(power);
            }
            ++intIndex;
            break;
        }
        case Token::Point:
            // A section with no integer placeholders, such as ".00", prints any integer digits at
            // the point.
            if (s.intPlaces == 0) {
                for (qsizetype p = len - 1; p >= 0; --p)
                    putDigit(p);
            }
            // The point appears only when fraction digits remain after trimming, so "0.##" on 3
            // gives "3".
            if (!fracDigits.isEmpty())
                out += QLatin1Char('.');
            break;
        case Token::FracDigit:
            if (fracIndex < fracDigits.size())
                out += fracDigits.at(fracIndex);
            ++fracIndex;
            break;
        }
    }
    return out;
}

QString plainText(double value)
{
    // Both +0 and -0 give "0".
    if (value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'g', kSignificantDigits);
}

} // namespace

QString formatNumber(double value, const QString &pattern)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const QStringList sections = splitFormatSections(pattern);
    const bool negative = value < 0;
    // An empty negative section falls back to the positive section, which then gets a leading
    // minus.
    const bool useNegativeSection = negative && sections.size() > 1 && !sections.at(1).isEmpty();
    const QString &chosen = useNegativeSection ? sections.at(1) : sections.at(0);
    if (chosen.isEmpty())
        return plainText(value);

    const Section section = parseSection(chosen);
    const QString scaled = scaledDigits(std::fabs(value), section.fracPlaces);
    // A non-empty digit string means the value is non-zero at the shown precision.
    if (!scaled.isEmpty())
        return render(section, scaled, negative && !useNegativeSection);

    // The value is zero at the shown precision.
    if (sections.size() > 2 && !sections.at(2).isEmpty())
        return render(parseSection(sections.at(2)), QString(), false);
    // Reached when a negative value chose a non-empty negative section but rounded to zero while
    // the positive section is empty, e.g. ";0.00" with -0.001.
    if (sections.at(0).isEmpty())
        return QStringLiteral("0");
    return render(parseSection(sections.at(0)), QString(), false);
}

// Example: "0;'a;b'" gives ["0", "'a;b'"]. The result always has at least one element, so
// formatNumber can take sections.at(0).
QStringList splitFormatSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

} // namespace toreval
