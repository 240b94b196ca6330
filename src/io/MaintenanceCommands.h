#pragma once
// The command-line tool's backup, restore and import commands. They run the
// same code as the maintenance windows and write to the operation log as
// operator "toreval-cli".
#include "db/ConnectionSpec.h"

#include <QString>
#include <QTextStream>

namespace toreval {

struct CommandStreams
{
    QTextStream &out;
    QTextStream &err;
};

// "backup --to FILE": a consistent copy of the database in use.
int runBackupCommand(const ConnectionSpec &spec, const QString &file, CommandStreams io);
// "restore --from FILE": replaces the database in use with a backup of ours.
int runRestoreCommand(const ConnectionSpec &spec, const QString &file, CommandStreams io);
// "import --file PATH [--sheet NAME]": appends the sheet's rows to the register.
int runImportCommand(const ConnectionSpec &spec, const QString &file, const QString &sheet, CommandStreams io);

} // namespace toreval
