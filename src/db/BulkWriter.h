#pragma once
// Inserts many rows into one table with a prepared statement of several rows (e.g. 500 rows
// per statement): on SQLite bound directly through the library, on PostgreSQL through QtSql.
// The caller runs it inside a transaction; values are always bound, never pasted into SQL.
//
//   auto w = BulkWriter::open(db, "tempZJtj", {"F_code", "F_curZJ"});
//   w->setText(0, code); w->set(1, figure); w->endRow();   // once per row
//   w->finish();                                           // writes the rows still held
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace toreval {

class BulkReader;
class Database;

class BulkWriter
{
public:
    // columns: the target columns (program text). rowsPerStatement is lowered when the engine
    // allows fewer bound values per statement. Throws DbError.
    static std::unique_ptr<BulkWriter> open(Database &db, const QString &table, const QStringList &columns,
                                            int rowsPerStatement = 500);
    // PostgreSQL: rows sent with COPY ... FROM STDIN in the binary format, one COPY every
    // rowsPerCopy rows, through the connection's libpq handle. Whole numbers, doubles and NULL
    // only, into columns of type smallint, integer, bigint, real or double precision (a whole
    // number also into a double column). Throws DbError, also on SQLite.
    static std::unique_ptr<BulkWriter> openCopy(Database &db, const QString &table, const QStringList &columns,
                                                int rowsPerCopy = 50000);
    virtual ~BulkWriter() = default;
    BulkWriter(const BulkWriter &) = delete;
    BulkWriter &operator=(const BulkWriter &) = delete;

    int columnCount() const { return m_columns; }
    int rowsPerStatement() const { return m_rowsPerStatement; }
    // Rows completed by endRow() so far.
    qint64 rowCount() const { return m_rows; }

    // Values of the current row by column position. A column not set before endRow() is NULL.
    virtual void setNull(int column) = 0;
    virtual void setInt(int column, qint64 value) = 0;
    virtual void setDouble(int column, double value) = 0;
    virtual void setText(int column, const QString &value) = 0;
    virtual void setUtf8(int column, QByteArrayView value) = 0;
    virtual void setDate(int column, const QDate &value) = 0; // NULL for an invalid date
    virtual void setValue(int column, const QVariant &value) = 0;
    // The value of a reader's column exactly as it was read (type and text unchanged).
    virtual void copy(int column, const BulkReader &reader, int readerColumn) = 0;

    void set(int column, const std::optional<int> &value)
    {
        value ? setInt(column, *value) : setNull(column);
    }
    void set(int column, const std::optional<double> &value)
    {
        value ? setDouble(column, *value) : setNull(column);
    }

    // Completes the current row; every rowsPerStatement rows one statement is executed.
    void endRow();
    // Executes the statement for the rows still held, then ends the write (finished()).
    // Throws DbError.
    void finish();

protected:
    BulkWriter(int columns, int rowsPerStatement) : m_columns(columns), m_rowsPerStatement(rowsPerStatement) {}
    // Writes the first `rows` buffered rows and empties the buffer.
    virtual void flush(int rows) = 0;
    // Runs once every row is written: a writer that hands over all its rows at the end does it here.
    virtual void finished() {}
    // Row of the buffer being filled.
    int currentRow() const { return m_pending; }

private:
    int m_columns;
    int m_rowsPerStatement;
    int m_pending = 0;
    qint64 m_rows = 0;
};

// The statement "insert into <table>(<columns>) values (?,...),(?,...)" for `rows` rows.
QString multiRowInsertSql(const QString &table, const QStringList &columns, int rows);

} // namespace toreval
