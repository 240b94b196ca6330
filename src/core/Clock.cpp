/*
 * Keeps an optional fixed date that today() returns instead of the system date.
 */
#include "Clock.h"

namespace toreval::Clock {

namespace {
QDate g_fixedToday;
}

QDate today()
{
    return g_fixedToday.isValid() ? g_fixedToday : QDate::currentDate();
}

void setToday(const QDate &date)
{
    g_fixedToday = date;
}

} // namespace toreval::Clock
