#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace toreval {

class EngineDriver;
class IniSettings;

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
    // Further libpq options, in the order given: sslmode, sslrootcert, connect_timeout, ...
    QList<QPair<QString, QString>> options;

    static ConnectionSpec sqlite(const QString &file);
    // Parses a libpq conninfo string "host=... port=... dbname=... user=... password=... sslmode=...".
    static ConnectionSpec fromConnInfo(const QString &conninfo);
    // The server named in config.ini's section "database": host, port, dbname, user and the
    // libpq options below (a password there is ignored: libpq's own files give it).
    static ConnectionSpec fromSettings(const IniSettings &settings);
    // The libpq options passed through from a conninfo or config.ini (every connection
    // keyword but the ones with fields of their own; config.ini never gives a password).
    static const QStringList &passThroughOptions();
    // Sets an option (a known libpq keyword; others are ignored); an empty value removes it.
    void setOption(const QString &key, const QString &value);
    QString option(const QString &key) const;
    // The options as the PostgreSQL driver takes them: "connect_timeout=5;sslmode=require",
    // with a connect_timeout of 5 seconds unless one is given.
    QString driverOptions() const;
    // The whole connection as one libpq conninfo string (host, port, dbname, user and every
    // option; never the password), for the server's client programs.
    QString conninfo() const;
    // The driver of the spec's engine (EngineDriver.h).
    const EngineDriver &driver() const;
    QString describe() const;
    // True when another thread can open a connection of its own to the same database: a
    // server, or an SQLite file that exists (not an in-memory database).
    bool openableElsewhere() const;
};

} // namespace toreval
