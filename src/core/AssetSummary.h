#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace toreval {

// The asset's summary as the register's summary box shows it: an empty first line, then one
// line per field ("  资产编号:A-1", ...); a build or booking date that is empty (on or before
// 1901-08-14) gives no line. value(field) returns the asset's value of a t_Assets column.
QString assetSummary(const std::function<QVariant(const QString &field)> &value);

} // namespace toreval
