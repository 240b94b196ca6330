/*
 * Decides whether the logged-in operator may run a command number. rightOf looks up the command's
 * right in CommandTable. allowed lets through an empty right or the admin operator, and asks
 * TdmData otherwise. require adds the warning message on refusal.
 */
#include "CommandRights.h"

#include "CommandTable.h"
#include "LoginState.h"
#include "MessageService.h"
#include "TdmData.h"

#include <QCoreApplication>

namespace toreval::CommandRights {

QString rightOf(int commandNo)
{
    if (const CommandTable::Command *command = CommandTable::find(commandNo))
        return command->right ? QString::fromLatin1(command->right) : QString();
    // A number the table does not know asks for a right of its own: nothing runs unchecked.
    return commandNo > 0 ? QString::number(commandNo) : QString();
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
    // With no data module or no database the check fails, so a gated command is refused.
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
