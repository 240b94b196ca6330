#pragma once
// The columns of an asset list, in the register's order, with their titles:
// the grid of the main window and of the asset picker start from them.
#include "ui/common/GridColumn.h"

#include <QList>

namespace toreval {

// The card's fields from 资产分类 to 备注, 90 pixels wide each.
QList<GridColumn> assetListColumns();

} // namespace toreval
