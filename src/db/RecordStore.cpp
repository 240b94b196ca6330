/*
 * Hands out one select per record kind of an asset, each binding the asset's F_mainID as its only
 * value and ordered and keyed by F_ID, so records come in entry order.
 */
#include "RecordStore.h"

namespace toreval::RecordStore {

namespace {

// Names its columns instead of *, picture data F_SETimage included.
QString pictureSelect()
{
    return QStringLiteral("select F_ID, F_mainID, F_FileName, F_imagePath, F_FileExt, F_SETimage from T_ImageREC "
                          "where F_mainID = ?");
}

} // namespace

RowSource listStatement(RecordKind kind, const QVariant &mainId, bool includeReturned)
{
    QString select;
    switch (kind) {
    case RecordKind::Accessories:
        select = QStringLiteral("select * from T_SetREC where F_mainID = ?");
        break;
    case RecordKind::Pictures:
        select = pictureSelect();
        break;
    case RecordKind::Documents:
        select = QStringLiteral("select * from T_FileREC where F_mainID = ?");
        break;
    case RecordKind::Changes:
        select = QStringLiteral("select * from t_BGrec where F_mainID = ?");
        break;
    case RecordKind::Repairs:
        select = QStringLiteral("select * from t_AssetXL where F_mainID = ?");
        break;
    // Without includeReturned only loans with F_flag = 0 are listed.
    case RecordKind::Loans:
        select = QStringLiteral("select * from t_AssetJY where F_mainID = ? ") +
                 (includeReturned ? QString() : QStringLiteral("and F_flag = 0 "));
        break;
    // Memo is a column of the asset itself, so it has no statement: the null source.
    case RecordKind::Memo:
        return {};
    }
    // Records come in the order they were entered.
    return RowSource(select, {mainId}).orderBy(QStringLiteral("F_ID")).keyedBy({QStringLiteral("F_ID")});
}

// Keeps the fields of t_Assets while F_ID < 0 leaves out every row with a non-negative id.
RowSource noAssetStatement()
{
    return RowSource(QStringLiteral("select * from t_Assets where F_ID < 0")).keyedBy({QStringLiteral("F_ID")});
}

} // namespace toreval::RecordStore
