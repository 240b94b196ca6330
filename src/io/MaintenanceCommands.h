#pragma once
// The command-line tool's backup, restore and import commands. They run the
// same code as the maintenance windows and write to the operation log as
// operator "toreval-cli".
#include "db/ConnectionSpec.h"
#include "db/ImportStore.h"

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
// "import --file PATH [--sheet NAME] [--on-duplicate refuse|skip|update] [--skip-invalid]": adds the
// sheet's rows to the register. Prints the rows of each kind and what was written; a row of a kind the
// choices stop at is named with its reason on the error stream, and nothing is written (exit 1).
int runImportCommand(const ConnectionSpec &spec, const QString &file, const QString &sheet,
                     const ImportChoices &choices, CommandStreams io);
// The import's log entry: "导入资产：新增 3 条，更新 0 条，跳过 1 行，来自 assets.xlsx".
QString importLogText(const ImportOutcome &outcome, const QString &file);

} // namespace toreval
