/*
 * Splits a column caption at its first "|" into group and title, and turns a cell value into the
 * text a grid shows: date-like values go through displayDate, numbers through formatNumber with
 * the column's pattern, and anything else as plain text. alignmentFlags maps a column's alignment
 * setting to Qt flags, and footerText builds a footer from the column's fixed text or its sum.
 */
#include "GridColumn.h"

#include "core/DisplayFormat.h"
#include "core/EmptyDate.h"

#include <QDate>
#include <QDateTime>

namespace toreval {

QString GridColumn::captionGroup() const
{
    // Only the first bar splits, so "a|b|c" gives group "a" and title "b|c".
    const int bar = caption.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : caption.left(bar).trimmed();
}

QString GridColumn::captionTitle() const
{
    const int bar = caption.indexOf(QLatin1Char('|'));
    return bar < 0 ? caption : caption.mid(bar + 1).trimmed();
}

QString GridColumn::captionText() const
{
    const QString group = captionGroup();
    // With no group the title stands alone; "A|B" becomes "A / B".
    return group.isEmpty() ? captionTitle() : group + QStringLiteral(" / ") + captionTitle();
}

namespace gridcell {

namespace {
bool digitAt(const QString &t, int i)
{
    // The bounds check lets callers probe positions past the end of a short text.
    return i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9');
}
} // namespace

bool looksLikeDate(const QString &t)
{
    // yyyy-MM-dd, optionally followed by " hh:mm[:ss[.zzz]]" or "Thh:mm...".
    if (t.size() < 10)
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!digitAt(t, i))
            return false;
    }
    // Positions 4 and 7 must be dashes, and all eight others are digits.
    if (t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return false;
    if (t.size() == 10)
        return true;
    if (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T'))
        return false;
    // After the separator at least hh:mm must follow, so "yyyy-MM-dd " with nothing after the
    // space fails here.
    if (t.size() < 16 || !digitAt(t, 11) || !digitAt(t, 12) || t.at(13) != QLatin1Char(':') || !digitAt(t, 14) ||
        !digitAt(t, 15))
        return false;
    // The rest may hold only digits, colons and dots, so seconds and fractions pass, but a zone
    // suffix such as "Z" or "+08" does not.
    for (int i = 16; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!(c.isDigit() || c == QLatin1Char(':') || c == QLatin1Char('.')))
            return false;
    }
    return true;
}

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString displayText(const QVariant &value, const QString &displayFormat)
{
    // A null value of any type shows as empty.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return displayDate(value.toDate());
    case QMetaType::QDateTime:
        return displayDate(value.toDateTime().date());
    case QMetaType::QString: {
        const QString text = value.toString();
        if (looksLikeDate(text))
            return displayDate(text);
        // A numeric text is reformatted only when the column has a pattern; without one it shows
        // as stored, so "007" stays "007".
        if (!displayFormat.isEmpty()) {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (ok)
                return formatNumber(d, displayFormat);
        }
        return text;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        // Binary data is never shown in a cell.
        return QString();
    default:
        break;
    }
    if (isNumeric(value)) {
        // Integers with no pattern print as they are (42 gives "42"); doubles and floats always go
        // through formatNumber, even with an empty pattern.
        if (displayFormat.isEmpty() && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
            return value.toString();
        return formatNumber(value.toDouble(), displayFormat);
    }
    return value.toString();
}

Qt::Alignment alignmentFlags(int alignment, bool numeric)
{
    switch (alignment) {
    case GridColumn::AlignLeft:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case GridColumn::AlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case GridColumn::AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        // AlignAuto, and any value outside the three named ones, picks by type.
        return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

QString footerText(const GridColumn &column, const QVariant &sum)
{
    switch (column.footerType) {
    case GridColumn::FooterText:
        return column.footerValue;
    case GridColumn::FooterSum: {
        // The sum of no rows is 0, shown in the column's format.
        const double d = (sum.isValid() && !sum.isNull()) ? sum.toDouble() : 0.0;
        return formatNumber(d, column.displayFormat);
    }
    default:
        // FooterNone, and any unknown footer type, shows nothing.
        return QString();
    }
}

} // namespace gridcell

} // namespace toreval
