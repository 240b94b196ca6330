#pragma once
// What the register's commands do to the assets of its grid, apart from the window: each
// asks its questions, writes through the asset store, logs the operation and says whether
// the list is to be reopened.
#include <optional>

class QWidget;

namespace toreval {

class DataGrid;

namespace AssetCommands {

// "删除" of the current asset after its question. Returns the F_ID of the row to show after
// the list is reopened (the next row, or the same position on the last), or nothing when
// nothing was deleted.
std::optional<int> deleteCurrent(DataGrid *grid);
// "批量更改当前资产类型": question, category prompt, then the selected rows (not the current
// row alone) in one transaction. True when the category of assets was changed.
bool changeCategoryOfSelection(QWidget *parent, DataGrid *grid);
// "清空导入空行" in one transaction; true when done.
bool clearEmptyImportedRows();

} // namespace AssetCommands

} // namespace toreval
