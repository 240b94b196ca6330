/*
 * Streams the rows of a select one at a time through typed accessors, choosing a reading method
 * per engine and situation. On SQLite one prepared statement is stepped directly. On PostgreSQL
 * inside a transaction, a named server-side cursor is fetched in batches of 20000 rows, through
 * libpq (binary when every column type is known) or through QSqlQuery. Outside a transaction, rows
 * are read in pages keyed on F_ID. The batched readers prepend F_ID to the caller's columns and
 * shift every column index past it, so callers number their own columns from zero.
 */
#include "BulkReader.h"

#include "Database.h"
#include "PgNative.h"
#include "SqliteNative.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QtEndian>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace toreval {

// Parses the leading yyyy-MM-dd of a stored value by hand, without allocating, so a date followed
// by a time still reads as its day. Fewer than ten bytes, a missing dash at position 4 or 7, or a
// non-digit in a digit position each give an invalid date.
QDate parseStoredDate(const char *text, qsizetype length)
{
    if (!text || length < 10 || text[4] != '-' || text[7] != '-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = text[starts[p] + i];
            if (c < '0' || c > '9')
                return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    if (length > 10 && text[10] >= '0' && text[10] <= '9')
        return {}; // not a date followed by a time, but a longer number
    return QDate(parts[0], parts[1], parts[2]); // invalid for a day or month out of range
}

namespace {

QString selectSql(const QStringList &columns, const QString &table, const QString &condition)
{
    // The condition is wrapped in parentheses so a reader appending " and F_ID > ?" narrows the
    // whole condition, even one containing an or; an empty or blank condition becomes 1=1.
    return QStringLiteral("select %1 from %2 where (%3)")
        .arg(columns.join(QLatin1Char(',')), table, condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition);
}

// " order by <orderBy>", or nothing for no order.
QString orderClause(const QString &orderBy)
{
    return orderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + orderBy;
}

// Strings of columns with few distinct values, decoded once per distinct value.
class SharedStrings
{
public:
    // A linear search over at most 32 cached values; a hit returns the cached QString, which Qt
    // shares instead of copying. Distinct values past the 32nd are decoded every time and never
    // cached, so a column with many distinct values pays a search plus a decode per cell.
    QString get(const char *bytes, int size)
    {
        for (Entry &e : m_entries) {
            if (e.bytes.size() == size && std::memcmp(e.bytes.constData(), bytes, size_t(size)) == 0)
                return e.text;
        }
        QString text = QString::fromUtf8(bytes, size);
        if (m_entries.size() < 32)
            m_entries.push_back({QByteArray(bytes, size), text});
        return text;
    }

private:
    struct Entry
    {
        QByteArray bytes;
        QString text;
    };
    std::vector<Entry> m_entries;
};

class SqliteReader final : public BulkReader
{
public:
    // m_shared holds one string cache per caller column, indexed by column number. The statement's
    // placeholder count must equal values.size(), and SQLite numbers parameters from 1.
    SqliteReader(sqlite3 *handle, const QString &sql, const QVariantList &values, int columnCount)
        : m_stmt(handle, sql), m_shared(size_t(columnCount))
    {
        if (m_stmt.parameterCount() != values.size())
            throw DbError(QStringLiteral("参数个数与语句不符"), sql);
        for (int i = 0; i < values.size(); ++i)
            m_stmt.bind(i + 1, values.at(i));
    }

    bool next() override { return m_stmt.step(); }
    bool isNull(int c) const override { return sqlite3_column_type(m_stmt.get(), c) == SQLITE_NULL; }
    qint64 toInt(int c) const override { return sqlite3_column_int64(m_stmt.get(), c); }
    double toDouble(int c) const override { return sqlite3_column_double(m_stmt.get(), c); }
    QString toString(int c) const override
    {
        // sqlite3_column_text is called before sqlite3_column_bytes, the order in which the byte
        // count describes the UTF-8 text just returned.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), c));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt.get(), c)) : QString();
    }
    QString toSharedString(int c) override
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), c));
        return text ? m_shared[size_t(c)].get(text, sqlite3_column_bytes(m_stmt.get(), c)) : QString();
    }
    QDate toDate(int c) const override
    {
        // Only values stored as text are parsed; a number or blob in a date column gives an
        // invalid date.
        if (sqlite3_column_type(m_stmt.get(), c) != SQLITE_TEXT)
            return {};
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), c));
        return parseStoredDate(text, sqlite3_column_bytes(m_stmt.get(), c));
    }
    QVariant value(int c) const override
    {
        // The variant follows the storage class of this row's value, not a declared column type,
        // so one column can yield different variant types from row to row.
        switch (sqlite3_column_type(m_stmt.get(), c)) {
        case SQLITE_INTEGER:
            return toInt(c);
        case SQLITE_FLOAT:
            return toDouble(c);
        case SQLITE_TEXT:
            return toString(c);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt.get(), c)),
                              sqlite3_column_bytes(m_stmt.get(), c));
        default:
            return QVariant();
        }
    }

    sqlite3_stmt *sqliteStatement() const override { return m_stmt.get(); }

private:
    SqliteStatement m_stmt;
    std::vector<SharedStrings> m_shared;
};

// Rows received in batches of QVariant rows; the batch reader of the engine fetches them.
class BatchedReader : public BulkReader
{
public:
    // m_pos starts at -1, so the first call moves to row 0. A used-up batch is replaced by a new
    // fetch unless the last fetch said no rows follow. A fetch returning false still leaves its
    // rows to read. With 40000 rows: two full batches, then a fetch returning none, so next
    // returns false.
    bool next() override
    {
        ++m_pos;
        if (m_pos < qsizetype(m_rows.size()))
            return true;
        if (m_done)
            return false;
        m_rows.clear();
        m_done = !fetch(m_rows);
        m_pos = 0;
        return !m_rows.empty();
    }
    bool isNull(int c) const override { return cell(c).isNull(); }
    qint64 toInt(int c) const override { return cell(c).toLongLong(); }
    double toDouble(int c) const override { return cell(c).toDouble(); }
    QString toString(int c) const override { return cell(c).toString(); }
    QString toSharedString(int c) override { return cell(c).toString(); }
    QDate toDate(int c) const override
    {
        const QVariant &v = cell(c);
        if (v.isNull())
            return {};
        if (v.typeId() == QMetaType::QDate)
            return v.toDate();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        const QByteArray text = v.toString().toUtf8();
        return parseStoredDate(text.constData(), text.size());
    }
    QVariant value(int c) const override { return cell(c); }

protected:
    using Rows = std::vector<std::vector<QVariant>>;
    static constexpr int BatchRows = 20000;
    // The key column F_ID comes first in every row, before the caller's columns.
    static constexpr int KeyColumns = 1;

    // Appends the next batch of rows; false when no rows follow it.
    virtual bool fetch(Rows &rows) = 0;

    // Appends the rows of an executed query; returns how many it had.
    static qsizetype take(QSqlQuery &q, Rows &rows)
    {
        // Every value is copied into a QVariant; each row is one wider than the caller's column
        // list because F_ID comes first.
        const int columns = q.record().count();
        const qsizetype before = qsizetype(rows.size());
        while (q.next()) {
            std::vector<QVariant> row(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i)
                row[size_t(i)] = q.value(i);
            rows.push_back(std::move(row));
        }
        return qsizetype(rows.size()) - before;
    }

private:
    // Caller column c is stored at index c + 1, after the key.
    const QVariant &cell(int c) const { return m_rows[size_t(m_pos)][size_t(c) + KeyColumns]; }

    Rows m_rows;
    qsizetype m_pos = -1;
    bool m_done = false;
};

// Pages of rows in key order: "... and F_ID > ? order by F_ID limit n", so that other statements
// can run on the connection between two pages. For a reader outside a transaction.
class PagedReader final : public BatchedReader
{
public:
    // Two statements are kept: the first page has no key bound, and later pages add F_ID above the
    // last key read, so each page starts just after the previous one without an offset.
    PagedReader(Database &db, const QStringList &columns, const QString &table, const QString &condition,
                const QVariantList &values)
        : m_db(db), m_values(values)
    {
        QStringList all = columns;
        all.prepend(QStringLiteral("F_ID"));
        const QString select = selectSql(all, table, condition);
        m_firstSql = select + QStringLiteral(" order by F_ID limit %1").arg(BatchRows);
        m_sql = select + QStringLiteral(" and F_ID > ? order by F_ID limit %1").arg(BatchRows);
    }

private:
    bool fetch(Rows &rows) override
    {
        // The last key goes after the caller's values because its placeholder ends the statement.
        QVariantList values = m_values;
        if (m_lastKey)
            values << *m_lastKey;
        QSqlQuery q = m_db.exec(m_lastKey ? m_sql : m_firstSql, values);
        const qsizetype got = take(q, rows);
        // m_rows is cleared before each fetch, so the last row is this page's highest F_ID; the
        // page is ordered by F_ID.
        if (!rows.empty())
            m_lastKey = rows.back().front().toLongLong();
        // A page shorter than BatchRows is the last. A last page of exactly 20000 rows costs one
        // more query, which returns none.
        return got == BatchRows;
    }

    Database &m_db;
    QVariantList m_values;
    QString m_firstSql;
    QString m_sql;
    std::optional<qint64> m_lastKey; // key of the last row read; none before the first page
};

// The statement with every '?' placeholder (outside quoted text) replaced by its value as a
// literal of the driver, for a statement that cannot be prepared with parameters.
QString withLiterals(Database &db, const QString &sql, const QVariantList &values)
{
    // Quotes are tracked so a '?' inside a string or quoted name is copied unchanged: in "F_name =
    // 'a?' and F_ID > ?" with one value, only the second '?' is replaced. A doubled quote inside a
    // string closes and reopens it, which leaves the state right.
    QString out;
    out.reserve(sql.size() + 16 * values.size());
    int next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            // Fewer values than placeholders throw here; more values than placeholders throw after
            // the scan.
            if (next >= values.size())
                throw DbError(QStringLiteral("参数个数与语句不符"), sql);
            const QVariant &v = values.at(next++);
            // The driver's formatValue renders each value as a literal of its own SQL dialect,
            // typed by the variant's meta type.
            QSqlField field(QString(), v.metaType());
            field.setValue(v);
            out += db.handle().driver()->formatValue(field);
            continue;
        }
        out += c;
    }
    if (next != values.size())
        throw DbError(QStringLiteral("参数个数与语句不符"), sql);
    return out;
}

// One ordered stream through a server-side cursor, fetched in batches: the server runs the
// statement once, and other statements (the writes of the figures) run on the connection
// between two batches. A cursor lives in a transaction.
class CursorReader final : public BatchedReader
{
public:
    // An atomic counter makes each cursor name unique within the process, so several readers can
    // be open in one transaction.
    CursorReader(Database &db, const QStringList &columns, const QString &table, const QString &condition,
                 const QVariantList &values)
        : m_db(db), m_name(QStringLiteral("toreval_bulk_%1").arg(++s_cursors))
    {
        QStringList all = columns;
        all.prepend(QStringLiteral("F_ID"));
        m_db.exec(QStringLiteral("declare %1 no scroll cursor for ").arg(m_name) +
                  withLiterals(db, selectSql(all, table, condition) + QStringLiteral(" order by F_ID"), values));
        m_fetch = QStringLiteral("fetch forward %1 from %2").arg(BatchRows).arg(m_name);
        // m_open is set only once the declare has succeeded, so the destructor closes only a
        // cursor that exists.
        m_open = true;
    }
    ~CursorReader() override
    {
        if (!m_open)
            return;
        // A DbError escaping a destructor would terminate the program during unwinding, so it is
        // caught here.
        try {
            m_db.exec(QStringLiteral("close %1").arg(m_name));
        } catch (const DbError &) {
            // The transaction failed; the cursor ends with it.
        }
    }

private:
    bool fetch(Rows &rows) override
    {
        QSqlQuery q = m_db.exec(m_fetch);
        // A full batch means more rows may follow; a short one ends the stream.
        return take(q, rows) == BatchRows;
    }

    static inline std::atomic_int s_cursors{0};
    Database &m_db;
    QString m_name;
    QString m_fetch;
    bool m_open = false;
};

// The same ordered stream through a server-side cursor, its batches fetched through libpq in
// the binary format when every column has a type read here (numbers, dates, texts), otherwise as
// text: no QVariant per value, and no text to parse for numbers and dates.
class PgCursorReader final : public BulkReader
{
public:
    PgCursorReader(Database &db, PGconn *conn, const QStringList &columns, const QString &table,
                   const QString &condition, const QVariantList &values, const QString &orderBy)
        : m_db(db), m_conn(conn), m_name(QStringLiteral("toreval_pg_%1").arg(++s_cursors)),
          m_shared(size_t(columns.size()))
    {
        QStringList all = columns;
        all.prepend(QStringLiteral("F_ID"));
        // The cursor is declared through Qt's connection with inlined values, then described
        // through libpq so its column types are known before the first fetch.
        m_db.exec(QStringLiteral("declare %1 no scroll cursor for ").arg(m_name)
                  + withLiterals(db, selectSql(all, table, condition) + orderClause(orderBy), values));
        m_open = true;
        m_fetch = QStringLiteral("fetch forward %1 from %2").arg(BatchRows).arg(m_name).toUtf8();
        PgResult described(PQdescribePortal(m_conn, m_name.toUtf8().constData()));
        if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            throwPgError(m_db, described.get(), m_name);
        // The format is chosen once for the whole cursor: a single column of a type not read here,
        // numeric included, switches every fetch to text. The scan starts after the key, so
        // m_types[c] is the type of caller column c.
        m_binary = true;
        for (int c = KeyColumns; c < PQnfields(described.get()); ++c) {
            Type t = typeOf(PQftype(described.get(), c));
            m_binary = m_binary && t != Type::Other;
            m_types.push_back(t);
        }
    }
    ~PgCursorReader() override
    {
        // The current batch is released first, and a fetch sent ahead is dropped before close
        // runs, so the close statement does not meet an unread result on the connection.
        m_batch = PgResult();
        if (m_ahead)
            pgDropAhead(m_conn);
        if (!m_open)
            return;
        try {
            m_db.exec(QStringLiteral("close %1").arg(m_name));
        } catch (const DbError &) {
            // The transaction failed; the cursor ends with it.
        }
    }

    bool next() override
    {
        if (++m_row < m_rows)
            return true;
        if (m_done)
            return false;
        m_batch = PgResult();
        // A batch asked for ahead is taken first. Without one, pgSettle runs and the fetch is
        // executed now; its last argument asks for binary results when m_binary is set.
        if (m_ahead) {
            m_ahead = false;
            m_batch = pgTakeAhead(m_conn);
        }
        if (!m_batch) {
            pgSettle(m_conn);
            m_batch = PgResult(PQexecParams(m_conn, m_fetch.constData(), 0, nullptr, nullptr, nullptr, nullptr,
                                            m_binary ? 1 : 0));
        }
        if (!m_batch || PQresultStatus(m_batch.get()) != PGRES_TUPLES_OK)
            throwPgError(m_db, m_batch.get(), QString::fromUtf8(m_fetch));
        m_rows = PQntuples(m_batch.get());
        // A batch shorter than 20000 rows is the last, so no further fetch is sent or sent ahead.
        m_done = m_rows < BatchRows;
        m_row = 0;
        // With read ahead on, the next fetch is sent before this batch is read, so the server
        // prepares it while the caller works. m_ahead records that its result must still be taken
        // or dropped.
        if (m_readAhead && !m_done)
            m_ahead = pgSendAhead(m_conn, m_fetch, m_binary);
        return m_rows > 0;
    }
    void setReadAhead(bool on) override { m_readAhead = on; }
    bool isNull(int c) const override { return PQgetisnull(m_batch.get(), m_row, c + KeyColumns); }
    qint64 toInt(int c) const override
    {
        // A null reads as 0.
        if (isNull(c))
            return 0;
        switch (m_types[size_t(c)]) {
        case Type::Float4:
        case Type::Float8:
        case Type::Numeric:
            // Floating values are rounded to the nearest integer: 2.5 gives 3.
            return qRound64(toDouble(c));
        case Type::Int2:
        case Type::Int4:
        case Type::Int8:
            // In text form integers are parsed from the server's digits, and a boolean is the text
            // t or f.
            return m_binary ? binaryInt(c) : std::strtoll(data(c), nullptr, 10);
        case Type::Bool:
            return m_binary ? binaryInt(c) : qint64(*data(c) == 't');
        default:
            return QString::fromUtf8(data(c), length(c)).toLongLong();
        }
    }
    double toDouble(int c) const override
    {
        if (isNull(c))
            return 0;
        switch (m_types[size_t(c)]) {
        case Type::Float8:
            // Binary float8 and float4 are the big-endian bytes of the IEEE value, reinterpreted
            // after conversion to host order.
            return m_binary ? std::bit_cast<double>(qFromBigEndian<quint64>(data(c))) : std::strtod(data(c), nullptr);
        case Type::Float4:
            return m_binary ? double(std::bit_cast<float>(qFromBigEndian<quint32>(data(c))))
                            : std::strtod(data(c), nullptr);
        case Type::Int2:
        case Type::Int4:
        case Type::Int8:
        case Type::Bool:
            return double(toInt(c));
        default:
            return QString::fromUtf8(data(c), length(c)).toDouble();
        }
    }
    QString toString(int c) const override
    {
        if (isNull(c))
            return {};
        // Text columns, and every column in text form, are decoded directly. A binary non-text
        // column goes through value() to get a readable form: a binary int4 holding 42 gives "42".
        if (!m_binary || m_types[size_t(c)] == Type::Text)
            return QString::fromUtf8(data(c), length(c));
        return value(c).toString();
    }
    QString toSharedString(int c) override
    {
        if (isNull(c))
            return {};
        if (!m_binary || m_types[size_t(c)] == Type::Text)
            return m_shared[size_t(c)].get(data(c), length(c));
        return toString(c);
    }
    QByteArray toUtf8(int c) const override
    {
        if (isNull(c))
            return {};
        if (!m_binary || m_types[size_t(c)] == Type::Text)
            return QByteArray(data(c), length(c));
        return toString(c).toUtf8();
    }
    QDate toDate(int c) const override
    {
        if (isNull(c))
            return {};
        const Type t = m_types[size_t(c)];
        if (m_binary && t == Type::Date) {
            // A binary date is a signed count of days from the PostgreSQL epoch; the two extreme
            // int32 values mark the infinities.
            const qint32 days = qFromBigEndian<qint32>(data(c));
            if (days == std::numeric_limits<qint32>::min() || days == std::numeric_limits<qint32>::max())
                return {}; // -infinity, infinity
            return QDate::fromJulianDay(PostgresEpochJulianDay + days);
        }
        if (m_binary && t == Type::Timestamp) {
            const qint64 us = qFromBigEndian<qint64>(data(c));
            if (us == std::numeric_limits<qint64>::min() || us == std::numeric_limits<qint64>::max())
                return {};
            const qint64 usPerDay = qint64(86400) * 1000000;
            // The microseconds are floor-divided by a day, so a time before the epoch falls on the
            // previous day: us = -1 gives -((1 - 1) / usPerDay) - 1 = -1, the day before the
            // epoch, where plain division would give day 0.
            return QDate::fromJulianDay(PostgresEpochJulianDay + (us >= 0 ? us / usPerDay : -((-us - 1) / usPerDay) - 1));
        }
        // Other binary types cannot hold a date; only text is parsed below.
        if (m_binary && t != Type::Text)
            return {};
        const QDate date = parseStoredDate(data(c), length(c));
        // The server's text of a date before the common era: "0044-03-15 BC" is 44 BC.
        if ((t == Type::Date || t == Type::Timestamp) && QByteArrayView(data(c), length(c)).endsWith(" BC"))
            return QDate(-date.year(), date.month(), date.day());
        return date;
    }
    QVariant value(int c) const override
    {
        if (isNull(c))
            return {};
        switch (m_types[size_t(c)]) {
        case Type::Bool:
            return toInt(c) != 0;
        case Type::Int2:
        case Type::Int4:
        case Type::Int8:
            return toInt(c);
        case Type::Float4:
        case Type::Float8:
        case Type::Numeric:
            return toDouble(c);
        case Type::Date:
        case Type::Timestamp:
            return toDate(c);
        default:
            return QString::fromUtf8(data(c), length(c));
        }
    }

private:
    enum class Type { Bool, Int2, Int4, Int8, Float4, Float8, Numeric, Date, Timestamp, Text, Other };
    static constexpr int BatchRows = 20000;
    static constexpr int KeyColumns = 1; // F_ID first, before the caller's columns
    static constexpr qint64 PostgresEpochJulianDay = 2451545; // 2000-01-01

    // Built-in types by their fixed OIDs; citext (an extension, its OID differs from one database
    // to another) by its name. Binary texts are the UTF-8 bytes.
    Type typeOf(Oid oid)
    {
        switch (oid) {
        case 16: return Type::Bool;
        case 21: return Type::Int2;
        case 23: return Type::Int4;
        case 20: return Type::Int8;
        case 700: return Type::Float4;
        case 701: return Type::Float8;
        case 1082: return Type::Date;
        case 1114: return Type::Timestamp;
        case 19: case 25: case 1042: case 1043: return Type::Text;
        case 1700: return Type::Other; // numeric: read as text
        default:
            break;
        }
        // The citext lookup runs at most once per reader, and -1 records its absence so later
        // unknown types do not query again. It runs a statement on the connection, so it belongs
        // in the constructor's type scan, before any fetch is sent ahead.
        if (m_citext == 0) {
            PgResult r(PQexec(m_conn, "select oid from pg_type where typname = 'citext'"));
            m_citext = r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0
                           ? Oid(std::strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10))
                           : Oid(-1);
        }
        return oid == m_citext ? Type::Text : Type::Other;
    }

    const char *data(int c) const { return PQgetvalue(m_batch.get(), m_row, c + KeyColumns); }
    int length(int c) const { return PQgetlength(m_batch.get(), m_row, c + KeyColumns); }
    // A binary integer is read by its byte length: 1 for a boolean, and 2, 4 or 8 for int2, int4
    // and int8.
    qint64 binaryInt(int c) const
    {
        switch (length(c)) {
        case 1: return qint64(static_cast<unsigned char>(*data(c)));
        case 2: return qFromBigEndian<qint16>(data(c));
        case 4: return qFromBigEndian<qint32>(data(c));
        default: return qFromBigEndian<qint64>(data(c));
        }
    }

    static inline std::atomic_int s_cursors{0};
    Database &m_db;
    PGconn *m_conn;
    QString m_name;
    QByteArray m_fetch;
    std::vector<Type> m_types;
    Oid m_citext = 0;
    bool m_binary = false;
    bool m_open = false;
    PgResult m_batch;
    int m_rows = 0;
    int m_row = -1;
    bool m_done = false;
    bool m_readAhead = false;
    bool m_ahead = false; // the next batch was asked for ahead
    std::vector<SharedStrings> m_shared;
};

} // namespace

std::unique_ptr<BulkReader> BulkReader::open(Database &db, const QStringList &columns, const QString &table,
                                             const QString &condition, const QVariantList &values)
{
    // SQLite reads directly in F_ID order. PostgreSQL inside a transaction uses a cursor, through
    // libpq when a native handle is available and through QSqlQuery otherwise. Outside a
    // transaction, pages keyed on F_ID are read, which needs no transaction.
    if (sqlite3 *handle = sqliteHandle(db)) {
        // One pass in key order; over the whole table that is the table's own order, with no sort.
        return std::make_unique<SqliteReader>(handle, selectSql(columns, table, condition) + QStringLiteral(" order by F_ID"), values,
                                              int(columns.size()));
    }
    if (db.inTransaction()) {
        if (PGconn *conn = postgresHandle(db))
            return std::make_unique<PgCursorReader>(db, conn, columns, table, condition, values, QStringLiteral("F_ID"));
        return std::make_unique<CursorReader>(db, columns, table, condition, values);
    }
    return std::make_unique<PagedReader>(db, columns, table, condition, values);
}

std::unique_ptr<BulkReader> BulkReader::open(Database &db, const QStringList &columns, const QString &table,
                                             const QString &condition, const QVariantList &values,
                                             const QString &orderBy)
{
    if (sqlite3 *handle = sqliteHandle(db)) {
        return std::make_unique<SqliteReader>(handle, selectSql(columns, table, condition) + orderClause(orderBy), values,
                                              int(columns.size()));
    }
    PGconn *conn = postgresHandle(db);
    // Any other order needs a server-side cursor, since keyed pages can only follow F_ID; without
    // a libpq handle, or outside a transaction, DbError is thrown.
    if (!conn || !db.inTransaction())
        throw DbError(QStringLiteral("按指定顺序的批量读取需要在事务中进行"), table);
    return std::make_unique<PgCursorReader>(db, conn, columns, table, condition, values, orderBy);
}

} // namespace toreval
