/*
 * Builds database failure messages and shows them. dbErrorText puts the trimmed reason under the
 * message, and both showDbError forms log the failure with qWarning before showing the text as an
 * error.
 */
#include "DbErrorMessage.h"

#include "MessageService.h"

#include <QtGlobal>

namespace toreval {

QString dbErrorText(const QString &message, const QString &reason)
{
    const QString why = reason.trimmed();
    return why.isEmpty() ? message : message + QLatin1Char('\n') + why;
}

void showDbError(const QString &message, const QString &reason)
{
    qWarning("%s: %s", qPrintable(message.trimmed()), qPrintable(reason));
    ShowMess(dbErrorText(message, reason), MsgError);
}

void showDbError(const QString &message, const DbError &error)
{
    // The statement is logged only when the error carries one.
    if (!error.statement().isEmpty())
        qWarning("failed statement: %s", qPrintable(error.statement()));
    showDbError(message, error.text());
}

} // namespace toreval
