#pragma once
// Consistent copies of the database in use, per engine.
#include "Database.h"

#include <QString>

namespace toreval {

class Backup
{
public:
    // Writes a consistent copy of the database of db to file, replacing an
    // existing file only once the new copy is complete.
    //  SQLite: the online backup of the database file, read through its own
    //  read-only connection (a snapshot of the committed state, whatever the
    //  connection of db is doing), written as a self-contained database file.
    //  PostgreSQL: "pg_dump -Fc" of the connection's database.
    // On failure returns false with *error set and leaves no partial file.
    static bool backupTo(Database &db, const QString &file, QString *error);

    // True when file is an SQLite database of this program: the SQLite header,
    // readable, and a schema_version table holding a version this program
    // understands (1 .. the latest).
    static bool isDatabaseOfOurs(const QString &file);
    // True when file starts like a pg_dump custom-format archive.
    static bool isPostgresDump(const QString &file);

    // The pg_dump program to use; empty when none is installed.
    static QString pgDumpProgram();
};

} // namespace toreval
