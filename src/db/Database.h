#pragma once
// One open database connection, on SQLite or PostgreSQL.
#include "ConnectionSpec.h"
#include "DbError.h"
#include "Dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace toreval {

class Database
{
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing database. SQLite: the file must exist (it is never
    // created here) and must be an SQLite database. Returns null and sets
    // *error on failure.
    static std::unique_ptr<Database> open(const ConnectionSpec &spec, QString *error);
    // Creates a new, empty SQLite file (its folder is created as needed) and
    // opens it. Fails when the file exists already.
    static std::unique_ptr<Database> createSqlite(const QString &file, QString *error);

    const ConnectionSpec &spec() const { return m_spec; }
    Engine engine() const { return m_spec.engine; }
    const Dialect &dialect() const { return m_dialect; }
    QSqlDatabase handle() const;
    QString connectionName() const { return m_name; }
    bool isOpen() const;

    // Runs one statement with positional (?) or named (:name) bound values.
    // Throws DbError on failure. Named values are given as a QVariantMap.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    QSqlQuery execNamed(const QString &sql, const QVariantMap &values);
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Runs statements separated by ';' outside of quotes (schema scripts only).
    void execScript(const QString &script);

    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }

    // Closes the connection (compaction, restore) and opens it again.
    void close();
    bool reopen(QString *error);

    // VACUUM the database; the connection stays usable.
    bool compact(QString *error);

private:
    Database(const ConnectionSpec &spec, QString name);
    bool openConnection(QString *error);

    ConnectionSpec m_spec;
    Dialect m_dialect;
    QString m_name;
    int m_txDepth = 0;
};

// Commits on commit(); rolls back when it leaves scope without one.
class Transaction
{
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.beginTransaction(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace toreval
