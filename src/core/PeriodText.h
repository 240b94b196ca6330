#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace toreval {

// Caption of the period of a statistics printout: "统计日期：自 " + first date or "启用系统"
// + " 至 " + second date or "记帐最后一天", dates as yyyy年MM月dd日. A date that is not given
// (its check box unticked) or not valid counts as open.
QString makePeriodText(std::optional<QDate> from, std::optional<QDate> to);

} // namespace toreval
