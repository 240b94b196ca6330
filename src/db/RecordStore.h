#pragma once

#include "db/AssetStore.h"

namespace toreval {

// The kinds of records kept for an asset, in the order of the register's record tabs.
enum class RecordKind : int {
    Accessories = 1, // 附件, T_SetREC
    Pictures = 2,    // 图片, T_ImageREC
    Documents = 3,   // 文档, T_FileREC
    Memo = 4,        // 备注, the asset's own F_memo2 (no table)
    Changes = 5,     // 变更, t_BGrec
    Repairs = 6,     // 维修, t_AssetXL
    Loans = 7,       // 借用, t_AssetJY
};
inline constexpr int kRecordKindCount = 7;

// The statements of an asset's records. Widget-free; the grids receive them with their values.
namespace RecordStore {

// The records of one kind of the asset whose F_mainID is mainId; loans include the returned
// ones only when includeReturned is set, in the order they were entered. Memo has none
// (a null source).
RowSource listStatement(RecordKind kind, const QVariant &mainId, bool includeReturned = false);
// (Pictures: F_ID, F_mainID, F_FileName, F_imagePath, F_FileExt, F_SETimage.)

// A report with no rows yet the fields of an asset.
RowSource noAssetStatement();

} // namespace RecordStore

} // namespace toreval
