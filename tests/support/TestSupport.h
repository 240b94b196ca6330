#pragma once
// Shared helpers of the test targets.
#include "db/Database.h"
#include "db/RowSource.h"

#include <QSqlQuery>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace toreval::test {

// The rows of a store's list in its own order, as the grids and reports read it.
QSqlQuery openRows(Database &db, const RowSource &list);

// Root of the source tree (set by CTest), for fixtures.
QString sourceDir();
// Folder of the built programs (set by CTest).
QString binaryDir();

// The engine this run of a database test uses: TOREVAL_TEST_ENGINE=sqlite|pg.
bool engineIsPostgres();
// True when the PostgreSQL run has a server (TOREVAL_TEST_PG); tests QSKIP otherwise.
bool postgresAvailable();

// A fresh, migrated database of the engine under test: a new SQLite file in a
// temporary folder, or a new PostgreSQL database dropped again at the end.
class TestDatabase
{
public:
    // Empty: an empty database of the engine, not migrated (upgrade tests).
    enum class Prepared { Latest, Empty };
    explicit TestDatabase(Prepared prepared = Prepared::Latest);
    ~TestDatabase();
    bool ok() const { return m_db != nullptr; }
    QString error() const { return m_error; }
    Database &db() { return *m_db; }
    Database *get() { return m_db.get(); }
    std::unique_ptr<Database> take() { return std::move(m_db); }
    const ConnectionSpec &spec() const { return m_spec; }
    // A second, independent connection to the same database.
    std::unique_ptr<Database> openSecond(QString *error = nullptr) const;

private:
    QTemporaryDir m_dir;
    ConnectionSpec m_spec;
    ConnectionSpec m_admin;
    QString m_pgName;
    std::unique_ptr<Database> m_db;
    QString m_error;
};

// Another workstation in the middle of a transaction: on a thread of its own (a connection
// belongs to the thread that opened it) it opens a connection to the database, begins a
// transaction, runs the statements and keeps the transaction open until commitAfter() lets it
// commit, a while later, while the test's own connection waits for it.
class OtherStation
{
public:
    OtherStation(const ConnectionSpec &spec, const QStringList &statements);
    ~OtherStation(); // commits at once when commitAfter() was never called
    // Waits until the statements ran; false (and the reason in error()) when they failed.
    bool ready();
    QString error() const { return m_error; }
    void commitAfter(int milliseconds);

private:
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ran = false;
    int m_commitAfter = -1;
    QString m_error;
};

} // namespace toreval::test

// Skips the PostgreSQL run of a test when no server was started.
#define TOREVAL_REQUIRE_ENGINE()                                                                          \
    do {                                                                                                  \
        if (::toreval::test::engineIsPostgres() && !::toreval::test::postgresAvailable())                 \
            QSKIP("no PostgreSQL test server (TOREVAL_TEST_PG unset)");                                   \
    } while (0)
