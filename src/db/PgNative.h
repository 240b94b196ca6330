#pragma once
// The libpq connection under a PostgreSQL Database, for the bulk work QtSql makes slow: rows of a
// cursor fetched in the binary format, and rows written with COPY ... FROM STDIN. Statements run
// here between two QtSql statements on the same connection and inside its transaction; no QtSql
// query may be active meanwhile.
#include <QByteArray>
#include <QString>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace toreval {

class Database;

// The libpq connection of a PostgreSQL database; null on SQLite.
PGconn *postgresHandle(Database &db);

// Owns one PGresult.
class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(PGresult *result) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    PgResult &operator=(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;

    PGresult *get() const { return m_result; }
    explicit operator bool() const { return m_result != nullptr; }

private:
    PGresult *m_result = nullptr;
};

// Throws the DbError of a failed libpq call: the server's message (or the connection's when there
// is no result), kind ConnectionLost when the connection is gone, which the Database also learns,
// so that it opens the connection again after the transaction has ended.
[[noreturn]] void throwPgError(Database &db, const PGresult *result, const QString &statement);

// Runs one statement without parameters; the result must have `expected` status (an
// ExecStatusType). Throws DbError otherwise.
PgResult pgExec(Database &db, const QString &sql, int expected);

// A statement sent ahead on a connection (a cursor's next batch), so that the server works on it
// while this side works on the batch before. Its answer is kept for the one who sent it:
// pgSettle() collects it before anything else uses the connection (every statement of the
// Database, every libpq statement of this file), and pgTakeAhead() hands it over. One statement
// ahead per connection at most.
// Sends the statement (results in the binary format when `binary`); false when it could not be
// sent (the caller then runs it the ordinary way and meets its error there).
bool pgSendAhead(PGconn *conn, const QByteArray &sql, bool binary);
// True while some connection has a statement sent ahead or its kept answer.
bool pgAnyAhead();
// Reads the answer of a statement sent ahead, if one is under way, and keeps it.
void pgSettle(PGconn *conn);
// The kept answer of the statement sent ahead (waiting for it when under way); empty when none.
PgResult pgTakeAhead(PGconn *conn);
// Drops what was sent ahead, reading its answer first.
void pgDropAhead(PGconn *conn);

// The type (its OID) of each column of a table, in the order of `columns`.
QList<unsigned> pgColumnTypes(Database &db, const QString &table, const QStringList &columns);

// One COPY <table>(<columns>) FROM STDIN in the binary format: the rows are encoded by the caller
// into data() after begin(), and sent with end(), which returns after the server has stored them.
// Throws DbError with the server's reason; a failed COPY leaves nothing of its rows.
class PgCopyIn
{
public:
    PgCopyIn(Database &db, const QString &table, const QStringList &columns);

    // Starts a new set of rows (the header of the binary format).
    void begin();
    // A tuple of `fields` fields, then each field as null or as its big-endian bytes.
    void tuple(int fields);
    void null();
    void int16(qint16 v);
    void int32(qint32 v);
    void int64(qint64 v);
    void float4(float v);
    void float8(double v);
    void bytes(const char *data, qsizetype size);
    // Sends the rows and waits for the server's answer.
    void end();
    qsizetype pendingBytes() const { return m_data.size(); }

private:
    void append16(quint16 v);
    void append32(quint32 v);
    Database &m_db;
    QString m_sql;
    QByteArray m_data;
};

} // namespace toreval
