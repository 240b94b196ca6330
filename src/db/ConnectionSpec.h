#pragma once
#include <QString>

namespace toreval {

enum class Engine { SQLite, PostgreSQL };

// What to connect to: an SQLite file, or a PostgreSQL server.
struct ConnectionSpec
{
    Engine engine = Engine::SQLite;
    QString file;       // SQLite: full path of the database file
    QString host;       // PostgreSQL
    int port = 5432;
    QString dbname;
    QString user;
    QString password;   // never stored in config.ini; from a conninfo or libpq's own files

    static ConnectionSpec sqlite(const QString &file);
    // Parses a libpq conninfo string "host=... port=... dbname=... user=... password=...".
    static ConnectionSpec fromConnInfo(const QString &conninfo);
    QString describe() const;
};

} // namespace toreval
