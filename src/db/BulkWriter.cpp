/*
 * Buffers rows cell by cell and writes them in batches. The set methods fill the cells of the
 * current row, endRow counts the row and flushes once a batch is full, and finish flushes whatever
 * is left. On a SQLite connection each batch is bound to a multi-row insert on the library handle,
 * and on any other connection to a QtSql multi-row insert. openCopy instead streams batches to
 * PostgreSQL through binary COPY and accepts only numeric columns. Each writer keeps
 * rowsPerStatement × column cells in row-major order and resets every cell it sends to NULL, so
 * the next batch starts empty.
 */
#include "BulkWriter.h"

#include "BulkReader.h"
#include "Database.h"
#include "PgNative.h"
#include "SqliteNative.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace toreval {

// Builds one "(?,…)" group per row, joined by commas. Columns a,b with rows 2 give "insert into
// t(a,b) values (?,?),(?,?)", so placeholder k (0-based) is row k / columns, column k % columns.
QString multiRowInsertSql(const QString &table, const QStringList &columns, int rows)
{
    QString row = QStringLiteral("(");
    for (qsizetype i = 0; i < columns.size(); ++i)
        row += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    row += QLatin1Char(')');
    QString sql = QStringLiteral("insert into %1(%2) values ").arg(table, columns.join(QLatin1Char(',')));
    // Reserves room for each row group plus its separating comma, so the loop below appends
    // without reallocating.
    sql.reserve(sql.size() + rows * (row.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QLatin1Char(',');
        sql += row;
    }
    return sql;
}

// Flushes exactly when the batch fills, so every full flush can reuse the statement built for
// rowsPerStatement rows. m_rows keeps counting across flushes while m_pending restarts at 0.
void BulkWriter::endRow()
{
    ++m_rows;
    if (++m_pending == m_rowsPerStatement) {
        flush(m_pending);
        m_pending = 0;
    }
}

// Sends the last, shorter batch before finished(). Without this call, up to rowsPerStatement - 1
// trailing rows would stay unsent.
void BulkWriter::finish()
{
    if (m_pending > 0) {
        flush(m_pending);
        m_pending = 0;
    }
    finished();
}

namespace {

// Cells of the buffered rows held as plain values; texts live in one byte buffer and are bound
// without a further copy when the statement runs.
class SqliteWriter final : public BulkWriter
{
public:
    // The full-batch statement is prepared once here. The 64 KiB reservation lets a batch's texts
    // accumulate without repeated growth of the buffer.
    SqliteWriter(sqlite3 *handle, const QString &table, const QStringList &columns, int rowsPerStatement)
        : BulkWriter(int(columns.size()), rowsPerStatement), m_handle(handle), m_table(table), m_names(columns),
          m_cells(size_t(rowsPerStatement) * size_t(columns.size()))
    {
        m_full = std::make_unique<SqliteStatement>(handle, multiRowInsertSql(table, columns, rowsPerStatement));
        m_text.reserve(64 * 1024);
    }

    void setNull(int c) override { cell(c).type = Null; }
    void setInt(int c, qint64 v) override
    {
        Cell &x = cell(c);
        x.type = Int;
        x.i = v;
    }
    void setDouble(int c, double v) override
    {
        Cell &x = cell(c);
        x.type = Real;
        x.d = v;
    }
    void setText(int c, const QString &v) override
    {
        if (v.isNull()) {
            setNull(c);
            return;
        }
        // Stores the text as an offset and length into m_text rather than as a pointer, because a
        // later append may move the buffer. A null QString becomes NULL, while an empty one
        // becomes empty text.
        const qsizetype start = m_text.size();
        m_text.append(v.toUtf8());
        setTextCell(c, start, m_text.size() - start);
    }
    void setUtf8(int c, QByteArrayView v) override
    {
        if (v.isNull()) {
            setNull(c);
            return;
        }
        const qsizetype start = m_text.size();
        m_text.append(v.data(), v.size());
        setTextCell(c, start, v.size());
    }
    void setDate(int c, const QDate &d) override
    {
        if (!d.isValid()) {
            setNull(c);
            return;
        }
        char buf[16];
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day);
        // Writes the zero-padded yyyy-MM-dd text that parseStoredDate reads back. An invalid date
        // has already been turned into NULL above.
        const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
        setUtf8(c, QByteArrayView(buf, n));
    }
    void setValue(int c, const QVariant &v) override
    {
        if (v.isNull() || !v.isValid()) {
            setNull(c);
            return;
        }
        // Bool and the integer types go in as 64-bit integers (true as 1), and Double and Float go
        // in as reals. QDate goes through setDate, and every other type is stored as its toString
        // text.
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            setInt(c, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            setDouble(c, v.toDouble());
            break;
        case QMetaType::QDate:
            setDate(c, v.toDate());
            break;
        default:
            setText(c, v.toString());
        }
    }
    void copy(int c, const BulkReader &reader, int rc) override
    {
        // Reading straight from SQLite keeps the source value's storage class and copies text
        // bytes without converting them to a QString. Readers without a statement go through
        // value() and setValue.
        sqlite3_stmt *src = reader.sqliteStatement();
        if (!src) {
            setValue(c, reader.value(rc));
            return;
        }
        switch (sqlite3_column_type(src, rc)) {
        case SQLITE_INTEGER:
            setInt(c, sqlite3_column_int64(src, rc));
            break;
        case SQLITE_FLOAT:
            setDouble(c, sqlite3_column_double(src, rc));
            break;
        case SQLITE_NULL:
            setNull(c);
            break;
        default: { // text (a blob is stored as its bytes in text columns)
            // sqlite3_column_text is called before sqlite3_column_bytes so that the byte count
            // refers to the UTF-8 form. A null pointer is replaced by "", so the cell becomes
            // empty text rather than NULL.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(src, rc));
            setUtf8(c, QByteArrayView(text ? text : "", sqlite3_column_bytes(src, rc)));
        }
        }
    }

protected:
    void flush(int rows) override
    {
        // A batch shorter than rowsPerStatement needs its own statement with only `rows` groups.
        // That statement is prepared for this call and dropped afterwards, while full batches
        // reuse m_full.
        std::unique_ptr<SqliteStatement> partial;
        SqliteStatement *stmt = m_full.get();
        if (rows != rowsPerStatement()) {
            partial = std::make_unique<SqliteStatement>(m_handle, multiRowInsertSql(m_table, m_names, rows));
            stmt = partial.get();
        }
        sqlite3_stmt *s = stmt->get();
        const int count = rows * columnCount();
        // The pointer is taken only after every set call of the batch has run, so it stays valid
        // while the texts are bound and stepped.
        const char *text = m_text.constData();
        for (int i = 0; i < count; ++i) {
            Cell &x = m_cells[size_t(i)];
            int rc = SQLITE_OK;
            switch (x.type) {
            case Int:
                // SQLite numbers parameters from 1, hence i + 1. The cells are already in the same
                // row-major order as the placeholders.
                rc = sqlite3_bind_int64(s, i + 1, x.i);
                break;
            case Real:
                rc = sqlite3_bind_double(s, i + 1, x.d);
                break;
            case Text:
                // With SQLITE_STATIC, SQLite uses these bytes in place. m_text therefore must not
                // change until the step and the clearing of bindings below are done.
                rc = sqlite3_bind_text(s, i + 1, text + x.t.offset, int(x.t.length), SQLITE_STATIC);
                break;
            default:
                rc = sqlite3_bind_null(s, i + 1);
            }
            // Clearing the cell as soon as it is bound means a column left unset in the next batch
            // is written as NULL, not as an older value.
            x.type = Null;
            if (rc != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_handle)), m_table);
        }
        try {
            stmt->step();
        } catch (...) {
            stmt->reset();
            sqlite3_clear_bindings(s);
            m_text.clear();
            throw;
        }
        stmt->reset();
        sqlite3_clear_bindings(s); // the texts bound are released below
        m_text.clear();
    }

private:
    enum Type : quint8 { Null = 0, Int, Real, Text };
    // A type tag plus a union: flush reads only the member that matches the tag. A text cell holds
    // 32-bit offset and length values into m_text.
    struct Cell
    {
        Type type = Null;
        union {
            qint64 i;
            double d;
            struct
            {
                quint32 offset;
                quint32 length;
            } t;
        };
    };

    // Cells are laid out row-major. currentRow() picks the row within the batch, and c picks the
    // column.
    Cell &cell(int c) { return m_cells[size_t(currentRow()) * size_t(columnCount()) + size_t(c)]; }
    void setTextCell(int c, qsizetype start, qsizetype length)
    {
        Cell &x = cell(c);
        x.type = Text;
        x.t.offset = quint32(start);
        x.t.length = quint32(length);
    }

    sqlite3 *m_handle;
    QString m_table;
    QStringList m_names;
    std::vector<Cell> m_cells;
    QByteArray m_text;
    std::unique_ptr<SqliteStatement> m_full;
};

// QtSql: the rows' values are bound positionally to one prepared multi-row statement.
class QtSqlWriter final : public BulkWriter
{
public:
    // m_full is tied to the connection here but prepared only at the first full flush.
    QtSqlWriter(Database &db, const QString &table, const QStringList &columns, int rowsPerStatement)
        : BulkWriter(int(columns.size()), rowsPerStatement), m_db(db), m_table(table), m_names(columns),
          m_cells(size_t(rowsPerStatement) * size_t(columns.size())), m_full(db.handle())
    {
        m_fullSql = multiRowInsertSql(table, columns, rowsPerStatement);
    }

    void setNull(int c) override { cell(c) = QVariant(); }
    void setInt(int c, qint64 v) override { cell(c) = v; }
    void setDouble(int c, double v) override { cell(c) = v; }
    void setText(int c, const QString &v) override { cell(c) = v.isNull() ? QVariant() : QVariant(v); }
    void setUtf8(int c, QByteArrayView v) override
    {
        cell(c) = v.isNull() ? QVariant() : QVariant(QString::fromUtf8(v));
    }
    void setDate(int c, const QDate &d) override { cell(c) = d.isValid() ? QVariant(d) : QVariant(); }
    void setValue(int c, const QVariant &v) override { cell(c) = v; }
    void copy(int c, const BulkReader &reader, int rc) override { cell(c) = reader.value(rc); }

protected:
    // A short batch prepares a fresh query each time. The full-batch query is prepared once, and
    // m_prepared records that it has been.
    void flush(int rows) override
    {
        QSqlQuery partial(m_db.handle());
        QSqlQuery *q = &m_full;
        QString sql = m_fullSql;
        if (rows != rowsPerStatement()) {
            sql = multiRowInsertSql(m_table, m_names, rows);
            q = &partial;
            if (!q->prepare(sql))
                throw DbError(q->lastError().text(), sql);
        } else if (!m_prepared) {
            if (!q->prepare(sql))
                throw DbError(q->lastError().text(), sql);
            m_prepared = true;
        }
        const int count = rows * columnCount();
        for (int i = 0; i < count; ++i) {
            // QSqlQuery numbers positional bindings from 0. Each cell is reset right after
            // binding, so unset columns in the next batch are NULL.
            q->bindValue(i, m_cells[size_t(i)]);
            m_cells[size_t(i)] = QVariant();
        }
        if (!q->exec())
            throw DbError(q->lastError().text(), sql);
    }

private:
    QVariant &cell(int c) { return m_cells[size_t(currentRow()) * size_t(columnCount()) + size_t(c)]; }

    Database &m_db;
    QString m_table;
    QStringList m_names;
    std::vector<QVariant> m_cells;
    QSqlQuery m_full;
    QString m_fullSql;
    bool m_prepared = false;
};

// COPY in the binary format: the buffered rows' numbers are sent as the server stores them, with
// no text to format on this side or to parse on the server's.
class PgCopyWriter final : public BulkWriter
{
public:
    // The column types are read from the server before any row is buffered. A column outside the
    // five numeric kinds below makes construction throw DbError.
    PgCopyWriter(Database &db, const QString &table, const QStringList &columns, int rowsPerCopy)
        : BulkWriter(int(columns.size()), rowsPerCopy), m_table(table), m_copy(db, table, columns),
          m_cells(size_t(rowsPerCopy) * size_t(columns.size()))
    {
        for (const unsigned oid : pgColumnTypes(db, table, columns)) {
            switch (oid) {
            case 21: m_types.push_back(Int2); break;
            case 23: m_types.push_back(Int4); break;
            case 20: m_types.push_back(Int8); break;
            case 700: m_types.push_back(Float4); break;
            case 701: m_types.push_back(Float8); break;
            default:
                throw DbError(QStringLiteral("批量写入只支持数值列"), table);
            }
        }
    }

    void setNull(int c) override { cell(c) = Cell{}; }
    // Only the kind and one number are kept. Whether the value fits the column is decided at
    // flush, against that column's type.
    void setInt(int c, qint64 v) override { cell(c) = Cell{Cell::Int, v, 0}; }
    void setDouble(int c, double v) override { cell(c) = Cell{Cell::Dbl, 0, v}; }
    void setText(int, const QString &) override { unsupported(); }
    void setUtf8(int, QByteArrayView) override { unsupported(); }
    void setDate(int, const QDate &) override { unsupported(); }
    void setValue(int, const QVariant &) override { unsupported(); }
    void copy(int, const BulkReader &, int) override { unsupported(); }

protected:
    // Each flush is one COPY: it is begun, given one tuple per row with its column count and one
    // field per cell, and then ended.
    void flush(int rows) override
    {
        const int columns = columnCount();
        m_copy.begin();
        for (int r = 0; r < rows; ++r) {
            m_copy.tuple(columns);
            for (int c = 0; c < columns; ++c) {
                Cell &x = m_cells[size_t(r) * size_t(columns) + size_t(c)];
                // The cell is copied and cleared before being written, so the next batch starts
                // with every cell NULL.
                const Cell v = x;
                x = Cell{};
                if (v.kind == Cell::Null) {
                    m_copy.null();
                    continue;
                }
                switch (m_types[size_t(c)]) {
                case Float8:
                    // Float columns accept integers converted to double. float4 narrows the value
                    // further to float.
                    m_copy.float8(v.kind == Cell::Int ? double(v.i) : v.d);
                    break;
                case Float4:
                    m_copy.float4(float(v.kind == Cell::Int ? double(v.i) : v.d));
                    break;
                case Int8:
                    // Integer columns go through wholeNumber. For example, 40000 for an Int2
                    // column throws because it is above 32767, and 2.5 for an Int4 column throws
                    // because its kind is Dbl.
                    m_copy.int64(wholeNumber(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
                    break;
                case Int4:
                    m_copy.int32(qint32(wholeNumber(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
                    break;
                case Int2:
                    m_copy.int16(qint16(wholeNumber(v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max())));
                    break;
                }
            }
        }
        m_copy.end();
    }

private:
    enum Type { Int2, Int4, Int8, Float4, Float8 };
    struct Cell
    {
        enum Kind { Null, Int, Dbl } kind = Null;
        qint64 i = 0;
        double d = 0;
    };

    // Accepts only values set through setInt, and checks them against the inclusive range [low,
    // high] of the target column width before they are narrowed.
    qint64 wholeNumber(const Cell &v, qint64 low, qint64 high) const
    {
        if (v.kind != Cell::Int)
            throw DbError(QStringLiteral("整数列不能写入小数"), m_table);
        if (v.i < low || v.i > high)
            throw DbError(QStringLiteral("整数超出列的范围：%1").arg(v.i), m_table);
        return v.i;
    }

    [[noreturn]] void unsupported() const { throw DbError(QStringLiteral("批量写入只支持数值列"), m_table); }

    Cell &cell(int c) { return m_cells[size_t(currentRow()) * size_t(columnCount()) + size_t(c)]; }

    QString m_table;
    PgCopyIn m_copy;
    std::vector<Cell> m_cells;
    std::vector<Type> m_types;
};

} // namespace

std::unique_ptr<BulkWriter> BulkWriter::open(Database &db, const QString &table, const QStringList &columns,
                                             int rowsPerStatement)
{
    const int columnCount = int(columns.size());
    // An empty column list is rejected here; it would otherwise divide by zero in the batch-size
    // formulas below.
    if (columnCount == 0)
        throw DbError(QStringLiteral("没有要写入的列"), table);
    if (sqlite3 *handle = sqliteHandle(db)) {
        // Passing -1 to sqlite3_limit reads the current limit without changing it. With a limit of
        // 32766 and 7 columns, at most 4680 rows fit, so a request for 1000 stays 1000. More
        // columns than the limit gives 0, which is raised to 1, and the result never exceeds
        // 100000.
        const int maxValues = sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
        const int rows = qBound(1, std::min(rowsPerStatement, maxValues / columnCount), 100000);
        return std::make_unique<SqliteWriter>(handle, table, columns, rows);
    }
    // PostgreSQL takes at most 65535 bound values in one statement.
    const int rows = qBound(1, std::min(rowsPerStatement, 65535 / columnCount), 100000);
    return std::make_unique<QtSqlWriter>(db, table, columns, rows);
}

} // namespace toreval

namespace toreval {

std::unique_ptr<BulkWriter> BulkWriter::openCopy(Database &db, const QString &table, const QStringList &columns,
                                                 int rowsPerCopy)
{
    // COPY needs a PostgreSQL connection and at least one column. A rowsPerCopy below 1 is raised
    // to 1, so every COPY carries at least one row.
    if (!postgresHandle(db))
        throw DbError(QStringLiteral("COPY 只用于 PostgreSQL 连接"), table);
    if (columns.isEmpty())
        throw DbError(QStringLiteral("没有要写入的列"), table);
    return std::make_unique<PgCopyWriter>(db, table, columns, qMax(1, rowsPerCopy));
}

} // namespace toreval
