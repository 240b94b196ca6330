/*
 * Turns the texts of report objects into segments and renders expression values as display text.
 * parseReportText scans for bracketed expressions and hands the inner text of each to
 * parseReportExpression; the characters between expressions become Literal segments.
 * parseReportExpression tries the fixed keywords first, then a source-and-quoted-field reference,
 * then an aggregate call, then a bare identifier, and marks anything else Invalid.
 * formatReportValue applies a ReportDisplayFormat to a value and falls back to the value's own
 * text when a number or date cannot be read; with no format it picks the rendering by the value's
 * type. The regular expressions are function-local statics, built on first use and shared by all
 * later calls.
 */
#include "ReportExpression.h"

#include "core/DisplayFormat.h"
#include "core/EmptyDate.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace toreval {

namespace {

// <source."field"> or source."field" (angle brackets optional, spaces allowed around the dot).
const QRegularExpression &fieldPattern()
{
    // Capture 1 is the source identifier and capture 2 the field name, which may hold any
    // character except a double quote, so spaces and square brackets are allowed. The whole text
    // must match, so `a."b" + 1` is not a field. Example: `<frxDM . "F_code">` gives frxDM and
    // F_code.
    static const QRegularExpression re(
        QStringLiteral(R"re(^\s*(?:<\s*)?([A-Za-z_][A-Za-z0-9_]*)\s*\.\s*"([^"]+)"\s*(?:>\s*)?$)re"));
    return re;
}

const QRegularExpression &functionPattern()
{
    // The name is letters only. The greedy (.*) runs from the first opening parenthesis to the
    // final closing one, and DotMatchesEverythingOption lets the arguments span line breaks.
    static const QRegularExpression re(QStringLiteral(R"re(^\s*([A-Za-z]+)\s*\((.*)\)\s*$)re"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression &identifierPattern()
{
    // Allows ASCII letters, digits, underscore and characters of the CJK Unified Ideographs block
    // (U+4E00 to U+9FFF), with no leading digit, so a variable name may be written in Chinese.
    static const QRegularExpression re(QStringLiteral(R"re(^\s*([A-Za-z_\x{4e00}-\x{9fff}][A-Za-z0-9_\x{4e00}-\x{9fff}]*)\s*$)re"));
    return re;
}

// The first argument of a function call: up to a comma outside quotes.
QString firstArgument(const QString &args)
{
    // A double quote toggles the quoted state, so the comma in `a."x,y"` does not end the
    // argument. Example: `a."b", 1` gives `a."b"`. With no unquoted comma the whole text comes
    // back, and an empty text stays empty.
    bool quoted = false;
    for (int i = 0; i < args.size(); ++i) {
        const QChar c = args.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            return args.left(i);
    }
    return args;
}

// yyyy-MM-dd, optionally followed by a time.
bool looksLikeDate(const QString &text)
{
    // The time needs hours and minutes; seconds and a fraction are optional. The pattern is
    // anchored, so callers must pass trimmed text.
    static const QRegularExpression re(QStringLiteral(R"re(^\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2}(\.\d+)?)?)?$)re"));
    return re.match(text).hasMatch();
}

// True when the time part of a date text is absent or midnight.
bool midnightOnly(const QString &text)
{
    // Ten characters is the length of yyyy-MM-dd, so a text of that length or shorter has no time
    // part. A text ending in 00:00:00.000 matches; one ending in 08:30 does not.
    if (text.size() <= 10)
        return true;
    static const QRegularExpression re(QStringLiteral(R"re(^.{10}[ T]00:00(:00(\.0+)?)?$)re"));
    return re.match(text).hasMatch();
}

bool numericType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A QDate maps to the start of its day and a QDateTime is taken as it is. Any other value goes
// through its text, which must pass looksLikeDate. On failure *ok is false and an invalid
// QDateTime is returned.
QDateTime dateTimeOf(const QVariant &value, bool *ok)
{
    *ok = false;
    if (value.typeId() == QMetaType::QDate) {
        *ok = true;
        return value.toDate().startOfDay();
    }
    if (value.typeId() == QMetaType::QDateTime) {
        *ok = true;
        return value.toDateTime();
    }
    const QString text = value.toString().trimmed();
    if (!looksLikeDate(text))
        return QDateTime();
    // The text is tried with seconds (first 19 characters), then with minutes only (first 16),
    // then as a date alone. A 'T' separator becomes a space first, and cutting at 19 characters
    // drops any fractional seconds.
    QDateTime dt = QDateTime::fromString(text.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                         QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text.left(16).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                   QStringLiteral("yyyy-MM-dd hh:mm"));
    if (!dt.isValid())
        dt = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    *ok = dt.isValid();
    return dt;
}

} // namespace

// Keywords compare case-insensitively after trimming, so `page#` gives Page. Source and field
// names keep their case as written.
TextSegment parseReportExpression(const QString &expression)
{
    TextSegment seg;
    const QString e = expression.trimmed();
    const QString upper = e.toUpper();
    if (upper == QLatin1String("PAGE#")) {
        seg.kind = TextSegment::Page;
        return seg;
    }
    if (upper == QLatin1String("TOTALPAGES#")) {
        seg.kind = TextSegment::TotalPages;
        return seg;
    }
    if (upper == QLatin1String("LINE#")) {
        seg.kind = TextSegment::Line;
        return seg;
    }
    if (upper == QLatin1String("DATE")) {
        seg.kind = TextSegment::Date;
        return seg;
    }
    if (upper == QLatin1String("TIME")) {
        seg.kind = TextSegment::Time;
        return seg;
    }

    QRegularExpressionMatch m = fieldPattern().match(e);
    if (m.hasMatch()) {
        seg.kind = TextSegment::Field;
        seg.source = m.captured(1);
        seg.field = m.captured(2);
        return seg;
    }

    m = functionPattern().match(e);
    if (m.hasMatch()) {
        const QString name = m.captured(1).toUpper();
        // name has been upper-cased, so `sum(...)` and `Sum(...)` both match.
        static const QList<QPair<QString, TextSegment::Function>> functions{
            {QStringLiteral("SUM"), TextSegment::Sum}, {QStringLiteral("COUNT"), TextSegment::Count},
            {QStringLiteral("AVG"), TextSegment::Avg}, {QStringLiteral("MIN"), TextSegment::Min},
            {QStringLiteral("MAX"), TextSegment::Max},
        };
        for (const auto &[fname, function] : functions) {
            if (name != fname)
                continue;
            const QString arg = firstArgument(m.captured(2)).trimmed();
            // `COUNT()` or `COUNT( )` counts rows and leaves source and field empty. The other
            // functions need a field.
            if (function == TextSegment::Count && arg.isEmpty()) {
                seg.kind = TextSegment::Aggregate;
                seg.function = function;
                return seg;
            }
            const QRegularExpressionMatch f = fieldPattern().match(arg);
            if (f.hasMatch()) {
                seg.kind = TextSegment::Aggregate;
                seg.function = function;
                seg.source = f.captured(1);
                seg.field = f.captured(2);
                return seg;
            }
            // A known function whose first argument is not a field reference ends Invalid. So does
            // an unknown name such as `LEN(x)`, which is never treated as a Variable.
            break;
        }
        seg.kind = TextSegment::Invalid;
        seg.text = e;
        return seg;
    }

    // Reached only when the text is not a call. `CompanyName` becomes a Variable, while `a b` or
    // `1x` become Invalid and carry the trimmed text.
    m = identifierPattern().match(e);
    if (m.hasMatch()) {
        seg.kind = TextSegment::Variable;
        seg.text = m.captured(1);
        return seg;
    }
    seg.kind = TextSegment::Invalid;
    seg.text = e;
    return seg;
}

// Example: `No. [LINE#] of [x` gives Literal `No. `, a Line segment, and Literal ` of [x`, because
// the last bracket has no closing partner. Adjacent literal characters always merge into one
// segment.
QList<TextSegment> parseReportText(const QString &text)
{
    QList<TextSegment> segments;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            // Literal segments carry the text and leave source and field empty.
            segments.append(TextSegment{TextSegment::Literal, literal, {}, {}, TextSegment::Sum});
            literal.clear();
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the closing bracket, skipping brackets inside quoted field names.
        qsizetype j = i + 1;
        bool quoted = false;
        // Quotes matter only inside the brackets. In `[a."x]y"]` the first `]` lies inside quotes,
        // so the expression ends at the final bracket.
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            if (d == QLatin1Char('"'))
                quoted = !quoted;
            else if (d == QLatin1Char(']') && !quoted)
                break;
        }
        if (j >= text.size()) { // no closing bracket: the rest is text
            literal += text.mid(i);
            break;
        }
        // Text gathered before the bracket must be emitted first so that segments stay in reading
        // order.
        flush();
        segments.append(parseReportExpression(text.mid(i + 1, j - i - 1)));
        i = j + 1;
    }
    flush();
    return segments;
}

// An invalid or null value gives an empty string under every format.
QString formatReportValue(const QVariant &value, const ReportDisplayFormat &format)
{
    if (!value.isValid() || value.isNull())
        return QString();

    switch (format.kind) {
    case ReportDisplayFormat::Text:
        return value.toString();
    case ReportDisplayFormat::Number: {
        // Numeric QVariant types convert directly; any other value is parsed from its trimmed
        // text, e.g. ` 12.5 `. Text that does not parse, infinity and NaN all come back as the
        // value's plain text.
        bool ok = numericType(value);
        double d = 0;
        if (ok) {
            d = value.toDouble();
        } else {
            d = value.toString().trimmed().toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            return value.toString();
        return formatNumber(d, format.pattern);
    }
    case ReportDisplayFormat::Date: {
        bool ok = false;
        // A value that is not a date passes through as text. An empty pattern shows only the date,
        // dropping any time; otherwise the pattern is applied to the full date-time.
        const QDateTime dt = dateTimeOf(value, &ok);
        if (!ok)
            return value.toString();
        // Dates that isShownEmpty accepts print blank instead of as a date.
        if (isShownEmpty(dt.date()))
            return QString();
        return format.pattern.isEmpty() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : dt.toString(format.pattern);
    }
    case ReportDisplayFormat::None:
        break;
    }

    // Without a format the type decides. Doubles and floats go through formatNumber with an empty
    // pattern, and dates through displayDate.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        return std::isfinite(d) ? formatNumber(d, QString()) : value.toString();
    }
    case QMetaType::QDate:
        return displayDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (isShownEmpty(dt.date()))
            return QString();
        // A QDateTime at exactly midnight shows as a date only; any other time adds hh:mm:ss.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QByteArray:
        return QString(); // pictures and other binary data have no text
    default:
        break;
    }
    // Integer types print as QVariant's own text, without the formatNumber treatment given to
    // doubles.
    if (numericType(value))
        return value.toString();
    const QString text = value.toString();
    const QString trimmed = text.trimmed();
    // Strings that look like a date with no time, or with a midnight time, go through displayDate.
    // Strings with a real time, and all other text, are returned untrimmed.
    if (looksLikeDate(trimmed) && midnightOnly(trimmed))
        return displayDate(trimmed);
    return text;
}

} // namespace toreval
