#include "CommandRights.h"

#include "LoginState.h"
#include "MessageService.h"
#include "TdmData.h"

#include <QCoreApplication>

namespace toreval::CommandRights {

QString rightOf(int commandNo)
{
    switch (commandNo) {
    case 901: // the record pane: 新增, 修改, 删除 of the current asset's records
        return QStringLiteral("201");
    case 902:
    case 904: // 更名 of a picture
    case 909: // 归还
    case -8:  // 批量更改当前资产类型 of the asset pop-up
        return QStringLiteral("202");
    case 903:
        return QStringLiteral("203");
    case 906: // 导出 of a record list
        return QStringLiteral("301");
    case 907:
        return QStringLiteral("212");
    case 908:
        return QStringLiteral("213");
    default:
        break;
    }
    if (commandNo >= 101 && commandNo <= 599 && commandNo != 408)
        return QString::number(commandNo);
    return QString(); // 408, 905 and the commands every operator has
}

bool allowed(int commandNo)
{
    const QString right = rightOf(commandNo);
    if (right.isEmpty())
        return true;
    const QString op = LoginState::instance().CurrentOperator.trimmed();
    if (op.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0)
        return true;
    TdmData *dm = TdmData::instance();
    return dm && dm->database() && dm->HasRight(right);
}

bool require(int commandNo)
{
    if (allowed(commandNo))
        return true;
    ShowMess(QCoreApplication::translate("toreval::CommandRights", "您没有此项操作的权限！"), MsgWarning);
    return false;
}

} // namespace toreval::CommandRights
