#pragma once
// Typing a whole date into a date box: entering the box selects the whole date;
// typing then replaces it ("2024-03-15", "2024/3/15" or "20240315"), and the date
// is taken when it is complete, on Enter, Tab or leaving the box. Arrow keys, the
// wheel and the calendar pop-up work as before.
#include <QDate>
#include <QString>

class QDateEdit;

namespace toreval {

void EnableDateTyping(QDateEdit *edit);

// The date a typed text stands for: "yyyy-M-d", "yyyy/M/d" or "yyyyMMdd"; invalid otherwise.
// A box showing only the month ("yyyy-MM") takes "yyyy-M" or "yyyyMM" and keeps the day of
// `current` as far as the month has it; a box showing only the year takes "yyyy".
QDate parseTypedDate(const QString &text, const QString &displayFormat = QStringLiteral("yyyy-MM-dd"),
                     const QDate &current = QDate());
// True when the typed text is a whole date for a box of that format (no more digits can follow).
bool typedDateComplete(const QString &text, const QString &displayFormat);

} // namespace toreval
