#pragma once
// Reads the rows of one table that meet a condition, in a single pass, without holding them all
// in memory: on SQLite one stepping statement on the library handle, on PostgreSQL one cursor
// fetched in batches through libpq in the binary format (inside a transaction; outside one, pages
// of rows taken in key order). Values are read by column position, in the order of the column
// list.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

struct sqlite3_stmt;

namespace toreval {

class Database;

class BulkReader
{
public:
    // Rows of "select <columns> from <table> where (<condition>)" in the order of the table's
    // key F_ID. The condition carries '?' placeholders for `values`; the column names are
    // program text. Throws DbError when the statement fails.
    static std::unique_ptr<BulkReader> open(Database &db, const QStringList &columns, const QString &table,
                                            const QString &condition, const QVariantList &values);
    // The same rows in the order of `orderBy` (program text, e.g. "F_code, F_ID"), or in no
    // particular order when it is empty. On PostgreSQL only inside a transaction (one cursor);
    // throws DbError otherwise.
    static std::unique_ptr<BulkReader> open(Database &db, const QStringList &columns, const QString &table,
                                            const QString &condition, const QVariantList &values,
                                            const QString &orderBy);
    virtual ~BulkReader() = default;

    // Moves to the next row; false after the last one.
    virtual bool next() = 0;

    virtual bool isNull(int column) const = 0;
    virtual qint64 toInt(int column) const = 0;     // 0 for NULL
    virtual double toDouble(int column) const = 0;  // 0 for NULL
    virtual QString toString(int column) const = 0; // empty for NULL
    // The text of a column that takes few distinct values (methods, departments): repeated
    // values share one string instead of being decoded again.
    virtual QString toSharedString(int column) = 0;
    // A date column: a date, or the text yyyy-MM-dd (anything may follow); invalid for NULL and
    // for a text that does not start with a valid date.
    virtual QDate toDate(int column) const = 0;
    // The text of a column as UTF-8 (empty for NULL).
    virtual QByteArray toUtf8(int column) const { return toString(column).toUtf8(); }
    virtual QVariant value(int column) const = 0;
    // The library statement when the rows come straight from SQLite (for copying values
    // without converting them); null otherwise.
    virtual sqlite3_stmt *sqliteStatement() const { return nullptr; }
    // PostgreSQL cursor: asks for the next batch as soon as one arrives, so that the server
    // reads it while this side works on the rows before (the connection may still be used in
    // between; see PgNative.h). Nothing elsewhere.
    virtual void setReadAhead(bool) {}

protected:
    BulkReader() = default;
};

// A stored date text "yyyy-MM-dd..." read without QDate::fromString; invalid when the first ten
// characters are not a valid date.
QDate parseStoredDate(const char *text, qsizetype length);

} // namespace toreval
