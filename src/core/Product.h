/*
 * Inline functions that return the fixed display texts of the application: its name, version,
 * publisher and window title.
 */
#pragma once
#include <QString>

namespace toreval {

// Fixed texts of the product.
inline QString ProductName() { return QStringLiteral("Toreval固定资产管理软件 "); }
inline QString ProductVersion() { return QStringLiteral("v2.28(企业版)"); }
inline QString PublisherName() { return QStringLiteral("Toreval软件工作室"); }
inline QString ApplicationTitle() { return QStringLiteral("Toreval固定资产管理软件(企业版)"); }

} // namespace toreval
