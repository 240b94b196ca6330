#pragma once

#include <QDate>

namespace toreval {

// "Today" of the program: the system date, unless a test has fixed another day.
namespace Clock {
QDate today();
// Fixes today's date; an invalid date returns to the system date.
void setToday(const QDate &date);
} // namespace Clock

} // namespace toreval
