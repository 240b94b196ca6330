#pragma once

#include <QDate>
#include <QString>

namespace toreval {

// Optional dates left unset are stored as this date.
inline constexpr char kEmptyDateText[] = "1900-08-14";
// A date whose yyyy-MM-dd text sorts lower than this one is shown as an empty cell.
inline constexpr char kShownEmptyBelowText[] = "1901-08-14";
// Open bounds of date filters.
inline constexpr char kOpenLowerBoundText[] = "1900-08-14";
inline constexpr char kOpenUpperBoundText[] = "3000-08-14";

QDate emptyDate();          // 1900-08-14
QDate openLowerBoundDate(); // 1900-08-14
QDate openUpperBoundDate(); // 3000-08-14

// True when the date is shown as an empty cell: an invalid date, or one before 1901-08-14.
bool isShownEmpty(const QDate &date);
// Same rule on a stored text form (yyyy-MM-dd, possibly followed by a time): empty text, or
// text whose first ten characters sort lower than "1901-08-14".
bool isShownEmpty(const QString &text);

// Text shown for a date: "" when it is shown empty, otherwise yyyy-MM-dd.
QString displayDate(const QDate &date);
// Text shown for a stored text form: "" when shown empty; a text that starts with a date
// yyyy-MM-dd gives that date; any other text is returned trimmed.
QString displayDate(const QString &text);

// Text stored for an optional date: "1900-08-14" for an invalid (unset) date, else yyyy-MM-dd.
QString storageDate(const QDate &date);

// True when a cell's text, trimmed, is exactly the stored empty date (spreadsheet export).
bool isEmptyDateText(const QString &text);

} // namespace toreval
