#pragma once
// Restore of the database in use from a backup file, per engine.
//
//  SQLite: the backup must be an SQLite database of this program with a schema
//  version this program understands. It is copied beside the database in use,
//  checked and migrated there, and then put in place with one rename, so that
//  whenever the process stops the file in place is either the old database or
//  the restored one. The replaced database stays beside it (name + ".before-restore")
//  until the restored one has been opened; a failure puts it back.
//  PostgreSQL: the backup must be a pg_dump custom archive holding the tables
//  of this program at a version this program understands. It is loaded into
//  the database in use in one transaction (the old tables are dropped in the
//  same transaction), so a failure changes nothing.
#include "Database.h"

#include <QString>
#include <QStringList>

namespace toreval {

class RestoreService
{
public:
    enum class Outcome {
        Restored,
        NotOurs,  // the file is not a backup of this program (nothing changed)
        InUse,    // the database is open elsewhere (nothing changed)
        Failed,   // the restore failed; the old database is in place again
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString error;          // the reason, for the message after the program's own text
        QStringList migrated;   // migration steps carried out on the restored database
        bool ok() const { return outcome == Outcome::Restored; }
    };

    static Result result(Outcome outcome, const QString &error = QString());

    // Why file cannot be restored into db; empty when it can.
    static QString checkFile(Database &db, const QString &file);

    // Replaces the database of db with the backup in file. db is closed for
    // the replacement and open again afterwards (on the restored database, or
    // on the old one after a failure), with its work tables.
    static Result restore(Database &db, const QString &file);

    // The name under which the replaced SQLite database is kept during a restore.
    static QString keptName(const QString &databaseFile) { return databaseFile + QStringLiteral(".before-restore"); }

    // The PostgreSQL client program of that name matching the server's major
    // version (the newest installed when no such one exists).
    static QString pgProgram(const QString &name, int serverMajor = 0);
};

} // namespace toreval
