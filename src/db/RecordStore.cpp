#include "RecordStore.h"

namespace toreval::RecordStore {

BoundStatement listStatement(RecordKind kind, const QVariant &mainId, bool includeReturned)
{
    switch (kind) {
    case RecordKind::Accessories:
        return {QStringLiteral("select * from T_SetREC where F_mainID = ?"), {mainId}};
    case RecordKind::Pictures:
        return {pictureStatement(), {mainId}};
    case RecordKind::Documents:
        return {QStringLiteral("select * from T_FileREC where F_mainID = ? order by F_ID"), {mainId}};
    case RecordKind::Changes:
        return {QStringLiteral("select * from t_BGrec where F_mainID = ?"), {mainId}};
    case RecordKind::Repairs:
        return {QStringLiteral("select * from t_AssetXL where F_mainID = ? order by F_ID"), {mainId}};
    case RecordKind::Loans:
        return {QStringLiteral("select * from t_AssetJY where F_mainID = ? ") +
                    (includeReturned ? QString() : QStringLiteral("and F_flag = 0 ")) + QStringLiteral("order by F_ID"),
                {mainId}};
    case RecordKind::Memo:
        break;
    }
    return {};
}

QString pictureStatement()
{
    return QStringLiteral("select F_ID, F_mainID, F_FileName, F_imagePath, F_FileExt, F_SETimage from T_ImageREC "
                          "where F_mainID = ? order by F_ID");
}

BoundStatement noAssetStatement()
{
    return {QStringLiteral("select * from t_Assets where F_ID < 0"), {}};
}

} // namespace toreval::RecordStore
