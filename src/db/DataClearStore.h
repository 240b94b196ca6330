#pragma once
// Emptying chosen tables of the register ("数据清理") in one transaction.
#include "Database.h"

#include <QList>
#include <QString>

namespace toreval {

class DataClearStore
{
public:
    // The ten choices, in the order their statements run.
    enum Choice {
        Assets,      // 固定资产档案
        Repairs,     // 资产修理
        Loans,       // 资产借用
        Transfers,   // 资产转移
        Accessories, // 附属配件
        Pictures,    // 资产图片
        Maintenance, // 资产维修 (the repair records again)
        Documents,   // 资产文档
        Codes,       // 选项设置...
        Categories,  // 资产类型
        ChoiceCount
    };

    static QString caption(Choice c);
    static QString statement(Choice c);
    // The choices that follow the asset register when it is ticked or cleared.
    static bool followsAssets(Choice c) { return c >= Repairs && c <= Maintenance; }

    // Runs the statements of the ticked choices in the order above, in one
    // transaction; any failure rolls everything back and throws DbError.
    // With nothing ticked an empty transaction is committed.
    static void clear(Database &db, const QList<Choice> &ticked);

    // The operation log's text for a clearing of these choices.
    static QString logText(const QList<Choice> &ticked);
};

} // namespace toreval
