#pragma once
// Why the database could not be opened at start-up, said to the user in a message
// before the folder dialog, with what to do about it.
#include "db/DatabaseCheck.h"

#include <QString>

namespace toreval {

// The message for a diagnosis of the database file (empty for NoFault).
QString StartupReasonText(const QString &file, const DatabaseCheck::Diagnosis &diagnosis);

// Looks at the file and shows the reason through the message service; returns the fault.
DatabaseCheck::Fault ShowStartupReason(const QString &file, const QString &openError = QString());

} // namespace toreval
