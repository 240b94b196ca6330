#pragma once
// Consistent copies of the database in use, per engine.
#include "Database.h"

#include <QDate>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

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
    // A target that is not a regular file, or is the database itself, is refused (refusedTarget);
    // so is an SQLite database whose check finds damage (DatabaseCheck), which would give a
    // damaged backup.
    // On failure returns false with *error set and leaves no partial file.
    // `progress` is told the pages copied and the pages in all (SQLite), or is called with 0 of 0
    // every tenth of a second while pg_dump runs; it must not use db's connection.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    static bool backupTo(Database &db, const QString &file, QString *error, const Progress &progress = {});

    // Why file cannot take a backup of db's database; empty when it can.
    static QString refusedTarget(Database &db, const QString &file);

    // True when file is an SQLite database of this program: the SQLite header,
    // readable, and a schema_version table holding a version this program
    // understands (1 .. the latest).
    static bool isDatabaseOfOurs(const QString &file);
    // True when file starts like a pg_dump custom-format archive.
    static bool isPostgresDump(const QString &file);

    // Removes a database file with its journal, write-ahead log and shared-memory file.
    static void removeWithCompanions(const QString &file);

    // The pg_dump program to use; empty when none is installed.
    static QString pgDumpProgram();

    // The backup file of a day in a backup folder: folder + "/dp" + yyyyMMdd + ".back".
    static QString dailyFileName(const QString &folder, const QDate &day);

    // For the PostgreSQL client programs: the whole connection of spec as one conninfo (every
    // libpq option of config.ini or --pg, TLS and passfile included) without a password prompt,
    // and the environment carrying its password and a connection timeout.
    static QStringList pgConnectionArgs(const ConnectionSpec &spec);
    static QProcessEnvironment pgEnvironment(const ConnectionSpec &spec);
    // Runs a client program to its end. Returns true on exit code 0; otherwise
    // false with *error holding its error output. *output receives its standard output.
    // `waiting` is called every tenth of a second while the program runs.
    static bool runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                           QByteArray *output, QString *error, const std::function<void()> &waiting = {});
};

} // namespace toreval
