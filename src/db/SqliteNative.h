#pragma once
// Direct access to the SQLite library under an open QtSql connection, for the bulk paths
// (work-table fills, demo data) where binding through QVariant would dominate the run time.
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace toreval {

class Database;

// The library handle of an open SQLite connection; null for PostgreSQL.
sqlite3 *sqliteHandle(Database &db);

// A prepared statement, finalised when it goes out of scope. Every failure throws DbError
// with the library's message and the statement text.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    int parameterCount() const;
    // Binds a Qt value the way the QtSql driver does (1-based index): texts as UTF-8, dates as
    // yyyy-MM-dd, booleans as 0/1, a null or invalid value as NULL.
    void bind(int index, const QVariant &value);
    // Steps once: true when a row is available, false when the statement is done.
    bool step();
    void reset();

private:
    [[noreturn]] void fail(int rc) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

} // namespace toreval
