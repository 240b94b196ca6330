#include "TestSupport.h"

#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

namespace toreval::test {

QString sourceDir()
{
    const QByteArray env = qgetenv("TOREVAL_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

QString binaryDir()
{
    const QByteArray env = qgetenv("TOREVAL_BINARY_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

bool engineIsPostgres()
{
    return qEnvironmentVariable("TOREVAL_TEST_ENGINE").toLower() == QLatin1String("pg");
}

bool postgresAvailable()
{
    return !qEnvironmentVariable("TOREVAL_TEST_PG").trimmed().isEmpty();
}

TestDatabase::TestDatabase(Prepared prepared)
{
    if (engineIsPostgres()) {
        if (!postgresAvailable()) {
            m_error = QStringLiteral("no PostgreSQL test server");
            return;
        }
        m_admin = ConnectionSpec::fromConnInfo(qEnvironmentVariable("TOREVAL_TEST_PG"));
        std::unique_ptr<Database> admin = Database::open(m_admin, &m_error);
        if (!admin)
            return;
        m_pgName = QStringLiteral("toreval_t_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate() % 1000000000u);
        try {
            admin->exec(QStringLiteral("create database %1").arg(m_pgName));
        } catch (const DbError &e) {
            m_error = e.text();
            return;
        }
        m_spec = m_admin;
        m_spec.dbname = m_pgName;
        m_db = prepared == Prepared::Empty ? Database::open(m_spec, &m_error) : Schema::openPrepared(m_spec, &m_error);
    } else {
        m_spec = ConnectionSpec::sqlite(m_dir.filePath(Schema::databaseFileName()));
        m_db = prepared == Prepared::Empty ? Database::createSqlite(m_spec.file, &m_error)
                                           : Schema::createSqlitePrepared(m_spec.file, &m_error);
    }
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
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
    return Schema::openPrepared(m_spec, error);
}

} // namespace toreval::test
