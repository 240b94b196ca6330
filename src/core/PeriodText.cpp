/*
 * Builds the period caption from two optional dates. A fixed text replaces each date that is
 * missing or invalid.
 */
#include "PeriodText.h"

namespace toreval {

namespace {
QString periodDate(const std::optional<QDate> &date, const QString &open)
{
    if (!date || !date->isValid())
        return open;
    return date->toString(QStringLiteral("yyyy年MM月dd日"));
}
} // namespace

QString makePeriodText(std::optional<QDate> from, std::optional<QDate> to)
{
    return QStringLiteral("统计日期：自 ") + periodDate(from, QStringLiteral("启用系统")) +
           QStringLiteral(" 至 ") + periodDate(to, QStringLiteral("记帐最后一天"));
}

} // namespace toreval
