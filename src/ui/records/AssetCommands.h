#pragma once
// What the register's commands do to the assets of its grid, apart from the window: each
// asks its questions, writes through the asset store, logs the operation and says whether
// the list is to be reopened.
#include "db/AssetStore.h"

#include <optional>

class QWidget;

namespace toreval {

class DataGrid;

namespace AssetCommands {

// What deleteAsset did.
enum class Deleted {
    Yes,
    No,       // not asked for, refused (its message shown) or failed (its message shown)
    Vanished, // the asset was gone already
};
// Deletes an asset with its records (accessories, pictures, documents, changes, repairs,
// loans) in one transaction inside the operator's department scope, after `question` followed
// by how many records go with it (No is the default answer), and logs it. `vanished` is shown
// when the asset no longer exists (nothing when empty).
Deleted deleteAsset(int id, const QString &question, const QString &code, const QString &name,
                    const QString &vanished = QString());
// The question of deleteAsset: `question` and, when the asset has records, how many of each kind
// go with it.
QString deleteQuestion(const QString &question, const AssetStore::Records &records);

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
