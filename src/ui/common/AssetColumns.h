#pragma once
// The columns of an asset list, in the register's order, with their titles:
// the grid of the main window and of the asset picker start from them.
#include "ui/common/GridColumn.h"

#include <QList>

namespace toreval {

class DataGrid;

// The card's fields from 资产分类 to 备注, 90 pixels wide each.
QList<GridColumn> assetListColumns();
// The register's columns: those of the list, then the user-defined F_ZF1-6, F_SZ1-3, F_RQ1-3.
QList<GridColumn> registerColumns();

// Display formats (quantity, price, amounts) and the captions of the user-defined columns from
// the login state, applied to a grid of the register's columns.
void applyAssetGridOptions(DataGrid *grid);

} // namespace toreval
