#pragma once
// Checks of a database: is the file whole (integrity), does it hold every table and
// column of this version (schema), and, before the program opens an SQLite file, what
// stands in the way of opening it.
#include "Database.h"

#include <QString>
#include <QStringList>

namespace toreval {

struct DatabaseCheckResult
{
    int version = 0;                 // stored schema version (-1: not a database of ours)
    QStringList integrityProblems;   // pages, indexes or rows that are damaged
    QStringList schemaProblems;      // missing tables and columns, a foreign or newer version
    bool ok() const { return integrityProblems.isEmpty() && schemaProblems.isEmpty(); }
};

class DatabaseCheck
{
public:
    // The whole check. SQLite: "pragma integrity_check" (quick: "pragma quick_check");
    // PostgreSQL: every table of the register is read through. Never throws.
    static DatabaseCheckResult run(Database &db, bool quick = false);
    static QStringList integrityProblems(Database &db, bool quick);
    static QStringList schemaProblems(Database &db, int *version = nullptr);

    // Why an SQLite database file cannot be used at start-up.
    enum Fault {
        NoFault,
        FolderMissing,     // the data folder does not exist
        FileMissing,       // the folder holds no database file
        NotADatabase,      // the file is not an SQLite database at all
        Damaged,           // an SQLite file whose pages or indexes are damaged
        NewerVersion,      // written by a newer version of the program
        ForeignDatabase,   // an SQLite database with other tables than ours
        ReadOnly,          // the file or its folder cannot be written
        OtherFault,        // none of these: detail holds the engine's reason
    };
    struct Diagnosis
    {
        Fault fault = NoFault;
        int version = 0;     // NewerVersion: the database's version
        QString detail;      // the engine's own words, where there are any
    };
    // Looks at the file without changing it; openError is the error the open gave, if any.
    static Diagnosis diagnoseSqliteFile(const QString &file, const QString &openError = QString());
};

} // namespace toreval
