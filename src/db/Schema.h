#pragma once
// The tables of the register, created by versioned migrations together with
// the rows an empty database must hold.
#include "Database.h"

#include <QList>
#include <utility>
#include <QString>
#include <QStringList>

#include <functional>

namespace toreval {

enum class ColumnType { AutoId, Long, Double, Text, Memo, YesNo, Date, Binary };

struct ColumnDef
{
    QString name;
    ColumnType type;
    int size = 0; // Text(n)
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    bool temporary = false; // a work table of the connection
};

class Schema
{
public:
    // Version the code creates and understands.
    static int latestVersion();
    // Every table, the work tables included.
    static const QList<TableDef> &tables();
    static const TableDef *table(const QString &name);

    // Version stored in the database; 0 for an empty database, -1 for a
    // database that holds tables but no version (not one of ours).
    static int version(Database &db);
    // Brings the database to the latest version; returns the migration steps
    // carried out (empty when it was current). Throws DbError on failure, the
    // database then being left as it was (each step is one transaction).
    // upTo > 0 stops at that version (for tests of the upgrade path). On
    // PostgreSQL the steps run under an advisory lock, so that two
    // workstations starting at once do not both migrate.
    static QStringList migrate(Database &db, int upTo = 0);
    // Hears the progress of a long migration step (a text for the user);
    // none by default.
    static void setProgressListener(std::function<void(const QString &)> listener);
    // Creates the per-connection work tables and the views over them (after every open).
    static void createWorkTables(Database &db);
    // The per-connection views (name, select statement) that read the depreciation work tables
    // together with the asset's columns: tempZJtj (one statistics month) and tempNDzjtj (a year).
    static QList<std::pair<QString, QString>> workViews(const Dialect &dialect);

    // Opens a database and prepares it for use: migrates it when it is older
    // and creates the work tables. *steps lists the migration steps and any
    // remark (duplicate asset codes that keep the unique index out). A database with foreign tables and no
    // version is refused.
    static std::unique_ptr<Database> openPrepared(const ConnectionSpec &spec, QString *error,
                                                  QStringList *steps = nullptr);
    // Creates a new SQLite database file with the whole schema and fixed rows.
    static std::unique_ptr<Database> createSqlitePrepared(const QString &file, QString *error);

    // The database file name inside a data folder.
    static QString databaseFileName() { return QStringLiteral("QvGdzc.db"); }

    static QString createTableSql(const Dialect &dialect, const TableDef &t);
};

} // namespace toreval
