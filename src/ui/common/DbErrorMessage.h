#pragma once
// The one way a window tells the user that a database operation failed: the
// message for the operation, then the engine's reason on the following line,
// as a stop box (kind 3) through the message service. The failure is logged
// as well, with the statement that failed.
#include "db/DbError.h"

#include <QString>

namespace toreval {

// An empty reason shows the message alone.
void showDbError(const QString &message, const QString &reason);
void showDbError(const QString &message, const DbError &error);

// The message and reason as shown: "message\nreason" (the message alone for an empty reason).
QString dbErrorText(const QString &message, const QString &reason);

} // namespace toreval
