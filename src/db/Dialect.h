#pragma once
// Everything that differs between the two database engines.
#include "ConnectionSpec.h"
#include "DbError.h"

#include <QString>

class QSqlError;

namespace toreval {

class Dialect
{
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }
    bool isSQLite() const { return m_engine == Engine::SQLite; }

    // Column types of the schema.
    QString autoIdType() const;
    QString longType() const;
    QString doubleType() const;
    QString textType(const QString &column, int size) const; // with the length check
    QString lengthCheck(const QString &column, int size) const; // "<length>(column) <= size"
    QString memoType() const;
    QString yesNoType() const;
    QString dateType() const;
    QString binaryType() const;

    QString createTempTable(const QString &name) const; // "create temporary table <name>"
    QString tempTableName(const QString &name) const;   // the work table of the connection, qualified
    // Escapes a typed text for use as a literal LIKE pattern ('%' and '_' match
    // themselves); the statement must carry likeEscapeClause() after the pattern.
    static QString escapeLike(const QString &text);
    static QString likeEscapeClause() { return QStringLiteral(" escape '\\' "); }
    // "<expr> begins with ?" ignoring letter case, for a value of any type;
    // the bound value is escapeLike(prefix) + "%".
    QString prefixMatch(const QString &expression) const;
    // A fragment that turns a date column into its yyyy-MM-dd text.
    QString dateText(const QString &column) const;
    // Twelve times a whole number column, widened on PostgreSQL so that an absurd value cannot
    // fail the read.
    QString timesTwelve(const QString &column) const;
    // Whole days from a bound date (one '?') to a date column.
    QString daysFromBoundDate(const QString &column) const;
    // Length of a text in characters.
    QString lengthFunction() const { return isSQLite() ? QStringLiteral("length") : QStringLiteral("char_length"); }
    // Appended to a select that reads rows a transaction begun with Transaction::CheckThenWrite
    // is about to check and write: locks them on PostgreSQL (SQLite's transaction holds the
    // write lock already).
    QString forUpdate() const { return isSQLite() ? QString() : QStringLiteral(" for update"); }
    // "limit n" clause.
    QString limit(int n) const { return QStringLiteral(" limit %1 ").arg(n); }

    // What kind of failure an error of this engine's driver is, from its
    // native error code (SQLite's extended result code, PostgreSQL's SQLSTATE).
    DbError::Kind classify(const QSqlError &error) const;

private:
    Engine m_engine;
};

} // namespace toreval
