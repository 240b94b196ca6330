/*
 * Supplies the test targets with their settings from environment variables, a throwaway database
 * per test and a helper that holds a transaction open on another thread. TestDatabase picks the
 * engine from the environment. For PostgreSQL it opens an admin connection, creates a database
 * with a unique name and connects to it; its destructor drops that database again through a fresh
 * admin connection. OtherStation runs its statements on its own thread and then reports through
 * m_ran. The thread then blocks until commitAfter() gives it a delay, sleeps that long and
 * commits. Tests call ready() before commitAfter(), and the destructor joins the thread.
 */
#include "TestSupport.h"

#include "db/GridReader.h"

#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

namespace toreval::test {

QSqlQuery openRows(Database &db, const RowSource &list)
{
    return GridReader(db, list).openStream(GridReader::orderClause(list.pagingOrder()));
}

QString sourceDir()
{
    const QByteArray env = qgetenv("TOREVAL_SOURCE_DIR");
    // An unset or empty variable falls back to the working directory of the test process.
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

QString binaryDir()
{
    const QByteArray env = qgetenv("TOREVAL_BINARY_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

bool engineIsPostgres()
{
    // The match ignores case, so "PG" also selects PostgreSQL; any other value, or none, means
    // SQLite.
    return qEnvironmentVariable("TOREVAL_TEST_ENGINE").toLower() == QLatin1String("pg");
}

bool postgresAvailable()
{
    // A value of only spaces counts as unset.
    return !qEnvironmentVariable("TOREVAL_TEST_PG").trimmed().isEmpty();
}

TestDatabase::TestDatabase(Prepared prepared)
{
    if (engineIsPostgres()) {
        if (!postgresAvailable()) {
            // m_db stays null, so ok() is false and error() carries this text.
            m_error = QStringLiteral("no PostgreSQL test server");
            return;
        }
        m_admin = ConnectionSpec::fromConnInfo(qEnvironmentVariable("TOREVAL_TEST_PG"));
        std::unique_ptr<Database> admin = Database::open(m_admin, &m_error);
        // Database::open has already written the reason into m_error.
        if (!admin)
            return;
        // Process id plus a random number below 1000000000, e.g. pid 4321 and draw 17 give
        // toreval_t_4321_17, so parallel test processes get different databases. The name holds
        // only lowercase letters, digits and underscores, so it stands unquoted in the SQL.
        m_pgName = QStringLiteral("toreval_t_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate() % 1000000000u);
        try {
            admin->exec(QStringLiteral("create database %1").arg(m_pgName));
        } catch (const DbError &e) {
            m_error = e.text();
            return;
        }
        // Same server and credentials as the admin connection, with only the database name
        // changed.
        m_spec = m_admin;
        m_spec.dbname = m_pgName;
        m_db = prepared == Prepared::Empty ? Database::open(m_spec, &m_error) : Schema::openPrepared(m_spec, &m_error);
    } else {
        // The file lies inside m_dir, which QTemporaryDir removes together with this object.
        m_spec = ConnectionSpec::sqlite(m_dir.filePath(Schema::databaseFileName()));
        m_db = prepared == Prepared::Empty ? Database::createSqlite(m_spec.file, &m_error)
                                           : Schema::createSqlitePrepared(m_spec.file, &m_error);
    }
}

TestDatabase::~TestDatabase()
{
    // The test's own connection closes before the drop; "with (force)" also ends any other
    // sessions still on it, such as openSecond() ones.
    m_db.reset();
    // m_pgName is set before the create runs, so "if exists" covers a create that failed.
    if (!m_pgName.isEmpty()) {
        QString error;
        if (std::unique_ptr<Database> admin = Database::open(m_admin, &error)) {
            try {
                admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(m_pgName));
            } catch (const DbError &) {
            }
        }
    }
}

std::unique_ptr<Database> TestDatabase::openSecond(QString *error) const
{
    // Uses m_spec, so on either engine it reaches the database the constructor made.
    return Schema::openPrepared(m_spec, error);
}

OtherStation::OtherStation(const ConnectionSpec &spec, const QStringList &statements)
{
    // spec and statements are captured by value because the constructor's arguments may be gone
    // while the thread runs.
    m_thread = std::thread([this, spec, statements] {
        QString error;
        std::unique_ptr<Database> db = Database::open(spec, &error);
        std::unique_ptr<Transaction> tx;
        try {
            if (!db)
                throw DbError(error);
            // The transaction begins before the statements, so they all stay uncommitted until the
            // commit below.
            tx = std::make_unique<Transaction>(*db);
            for (const QString &sql : statements)
                db->exec(sql);
        } catch (const DbError &e) {
            // On failure the transaction is released without a commit; the thread still reports
            // and waits like a successful one.
            error = e.text();
            tx.reset();
        }
        std::unique_lock guard(m_lock);
        m_ran = true;
        m_error = error;
        m_changed.notify_all();
        // Woken by commitAfter() or the destructor once m_commitAfter is 0 or more.
        m_changed.wait(guard, [this] { return m_commitAfter >= 0; });
        const int wait = m_commitAfter;
        // The lock is released before the sleep so that ready() and commitAfter() don't block
        // during the delay.
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        // tx is null after a failure, so nothing is committed then.
        if (tx)
            tx->commit();
        tx.reset();
        db.reset();
    });
}

OtherStation::~OtherStation()
{
    // If commitAfter() ran earlier, its delay stands; otherwise the thread commits at once. join()
    // waits out the delay and the commit.
    commitAfter(0);
    m_thread.join();
}

bool OtherStation::ready()
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_ran; });
    return m_error.isEmpty();
}

void OtherStation::commitAfter(int milliseconds)
{
    std::lock_guard guard(m_lock);
    // Only the first call counts. A negative argument leaves the thread waiting until a later call
    // or the destructor sets 0.
    if (m_commitAfter < 0)
        m_commitAfter = milliseconds;
    m_changed.notify_all();
}

} // namespace toreval::test
