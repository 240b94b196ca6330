/*
 * Translates between dates and the texts stored and shown for them, treating a fixed early date as
 * "unset". The QDate and text overloads apply the same cutoff. The text form compares its first
 * ten characters as strings, which follows date order because yyyy-MM-dd has a fixed width.
 */
#include "EmptyDate.h"

namespace toreval {

namespace {
const QString kIsoFormat = QStringLiteral("yyyy-MM-dd");
}

QDate emptyDate()
{
    return QDate(1900, 8, 14);
}

QDate openLowerBoundDate()
{
    return QDate(1900, 8, 14);
}

QDate openUpperBoundDate()
{
    return QDate(3000, 8, 14);
}

bool isShownEmpty(const QDate &date)
{
    return !date.isValid() || date < QDate(1901, 8, 14);
}

bool isShownEmpty(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed.left(10) < QLatin1String(kShownEmptyBelowText);
}

QString displayDate(const QDate &date)
{
    return isShownEmpty(date) ? QString() : date.toString(kIsoFormat);
}

QString displayDate(const QString &text)
{
    if (isShownEmpty(text))
        return {};
    const QString trimmed = text.trimmed();
    const QDate date = QDate::fromString(trimmed.left(10), kIsoFormat);
    // Text whose first ten characters are not a yyyy-MM-dd date is shown as it was stored,
    // trimmed.
    return date.isValid() ? date.toString(kIsoFormat) : trimmed;
}

QString storageDate(const QDate &date)
{
    // An unset date is stored as the sentinel, which isShownEmpty later turns back into an empty
    // cell.
    return date.isValid() ? date.toString(kIsoFormat) : QString::fromLatin1(kEmptyDateText);
}

bool isEmptyDateText(const QString &text)
{
    return text.trimmed() == QLatin1String(kEmptyDateText);
}

} // namespace toreval
