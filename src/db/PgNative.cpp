/*
 * Runs statements straight through libpq on the connection held by a PostgreSQL Database's QtSql
 * driver: single statements with a status check, one statement per connection sent ahead
 * asynchronously, and binary COPY FROM STDIN uploads. throwPgError turns every failure into a
 * DbError and tells the Database when the connection is gone. Statements sent ahead are tracked in
 * a mutex-guarded hash keyed by connection, with an atomic count that lets connections with
 * nothing ahead skip the lock. Each libpq statement here calls pgSettle first, so a pending answer
 * is read and kept before the connection is reused. PgCopyIn buffers the whole encoded row set and
 * talks to the server only in end().
 */
#include "PgNative.h"

#include <QHash>

#include <atomic>
#include <mutex>

#include "Database.h"

#include <QSqlDriver>
#include <QtEndian>

#include <libpq-fe.h>

#include <bit>
#include <cstring>

namespace toreval {

// Both type names are checked because the QVariant may carry either spelling of the same pointer
// type; anything else yields null.
PGconn *postgresHandle(Database &db)
{
    // The handle of another engine's driver has a type of its own.
    const QVariant handle = db.handle().driver()->handle();
    // The driver's QVariant holds a PGconn* (named after the struct behind the typedef).
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The QVariant stores the pointer value itself, so constData() points at a PGconn* that is
    // read once.
    return *static_cast<PGconn *const *>(handle.constData());
}

PgResult::~PgResult()
{
    if (m_result)
        PQclear(m_result);
}

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    // The self-check keeps a self-move from clearing the result it would then keep.
    if (this != &other) {
        if (m_result)
            PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

// The message comes from the result's primary field, else the first line of the connection's error
// text, else a fixed text.
void throwPgError(Database &db, const PGresult *result, const QString &statement)
{
    PGconn *conn = postgresHandle(db);
    QString text;
    QByteArray state;
    if (result) {
        text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    }
    if (text.isEmpty() && conn)
        text = QString::fromUtf8(PQerrorMessage(conn)).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("与数据库服务器的通信失败");
    DbError::Kind kind = DbError::Kind::Other;
    // SQLSTATE 23505 maps to UniqueViolation so callers can tell a duplicate key from other
    // failures.
    if (state == "23505")
        kind = DbError::Kind::UniqueViolation;
    // A missing or bad connection, any 08 class state, or one of these 57P states counts as a lost
    // connection and overrides the kind set above.
    if (!conn || PQstatus(conn) == CONNECTION_BAD || state.startsWith("08") || state == "57P01" || state == "57P02"
        || state == "57P03") {
        kind = DbError::Kind::ConnectionLost;
        db.markConnectionLost();
    }
    throw DbError(text, statement, kind);
}

namespace {

// The statements sent ahead, by connection: under way (no answer read yet) or answered.
struct Ahead
{
    // True from the send until collect() has read the answer.
    bool underWay = false;
    // Owned by the entry until pgTakeAhead moves it into a PgResult; may stay null if the server
    // sent no result.
    PGresult *answer = nullptr;
};
std::mutex g_aheadLock;
QHash<PGconn *, Ahead> g_ahead;
// Changed only under g_aheadLock alongside inserts and erases, but read without it.
std::atomic_int g_aheadCount{0}; // entries of g_ahead: most statements find none and stop at once

// Reads every result of the statement under way; the first is its answer.
PGresult *collect(PGconn *conn)
{
    // PQgetResult returns null once the statement is done; extra results are cleared so the
    // connection is idle again.
    PGresult *first = PQgetResult(conn);
    while (PGresult *more = PQgetResult(conn))
        PQclear(more);
    return first;
}

} // namespace

bool pgSendAhead(PGconn *conn, const QByteArray &sql, bool binary)
{
    // After settling, an entry that remains is an answer not yet taken. For example, sending A and
    // then B without taking A returns false for B.
    pgSettle(conn);
    {
        std::lock_guard guard(g_aheadLock);
        if (g_ahead.contains(conn))
            return false; // one ahead at most: an answer is still kept
    }
    // No parameters are passed; the last argument selects the result format, 1 for binary.
    if (PQsendQueryParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, binary ? 1 : 0) != 1)
        return false;
    std::lock_guard guard(g_aheadLock);
    // The entry is added only after a successful send, so a failed send leaves the map and count
    // untouched.
    g_ahead.insert(conn, Ahead{true, nullptr});
    ++g_aheadCount;
    return true;
}

bool pgAnyAhead()
{
    return g_aheadCount > 0;
}

void pgSettle(PGconn *conn)
{
    // The atomic count lets the common case return without taking the lock.
    if (!conn || !pgAnyAhead())
        return;
    {
        std::lock_guard guard(g_aheadLock);
        auto it = g_ahead.find(conn);
        if (it == g_ahead.end() || !it->underWay)
            return;
    }
    // Reading the answer blocks on the server, so it happens outside the lock.
    PGresult *answer = collect(conn);
    std::lock_guard guard(g_aheadLock);
    // Replaces the existing entry, so the count is unchanged.
    g_ahead.insert(conn, Ahead{false, answer});
}

PgResult pgTakeAhead(PGconn *conn)
{
    pgSettle(conn);
    std::lock_guard guard(g_aheadLock);
    auto it = g_ahead.find(conn);
    if (it == g_ahead.end())
        return PgResult();
    // Ownership moves into the PgResult; the entry and its count go together.
    PgResult answer(it->answer);
    g_ahead.erase(it);
    --g_aheadCount;
    return answer;
}

void pgDropAhead(PGconn *conn)
{
    pgTakeAhead(conn); // the answer is dropped with its PgResult
}

PgResult pgExec(Database &db, const QString &sql, int expected)
{
    PGconn *conn = postgresHandle(db);
    if (!conn)
        throw DbError(QStringLiteral("没有 PostgreSQL 连接"), sql, DbError::Kind::ConnectionLost);
    // Any statement sent ahead is read first so its answer is not mixed into this one.
    pgSettle(conn);
    PgResult result(PQexec(conn, sql.toUtf8().constData()));
    // A null result also throws; `expected` is compared as an ExecStatusType.
    if (!result || PQresultStatus(result.get()) != ExecStatusType(expected))
        throwPgError(db, result.get(), sql);
    return result;
}

QList<unsigned> pgColumnTypes(Database &db, const QString &table, const QStringList &columns)
{
    // With limit 0 no rows come back, but the result still describes each selected column in the
    // order given.
    const QString sql = QStringLiteral("select %1 from %2 limit 0").arg(columns.join(QLatin1Char(',')), table);
    PgResult r = pgExec(db, sql, PGRES_TUPLES_OK);
    QList<unsigned> types;
    for (int c = 0; c < PQnfields(r.get()); ++c)
        types << PQftype(r.get(), c);
    return types;
}

PgCopyIn::PgCopyIn(Database &db, const QString &table, const QStringList &columns) : m_db(db)
{
    m_sql = QStringLiteral("copy %1(%2) from stdin (format binary)").arg(table, columns.join(QLatin1Char(',')));
}

void PgCopyIn::begin()
{
    m_data.clear();
    // Appending 11 bytes takes in the literal's terminating zero byte, which is the signature's
    // last byte.
    static const char signature[] = "PGCOPY\n\377\r\n";
    m_data.append(signature, 11);
    append32(0); // flags
    append32(0); // length of the header extension
}

void PgCopyIn::append32(quint32 v)
{
    // The binary COPY format stores every integer in network byte order.
    const quint32 be = qToBigEndian(v);
    m_data.append(reinterpret_cast<const char *>(&be), 4);
}

void PgCopyIn::append16(quint16 v)
{
    const quint16 be = qToBigEndian(v);
    m_data.append(reinterpret_cast<const char *>(&be), 2);
}

void PgCopyIn::tuple(int fields)
{
    append16(quint16(fields));
}

void PgCopyIn::null()
{
    // A field length of -1 marks a NULL, with no bytes following it.
    append32(quint32(-1));
}

void PgCopyIn::int16(qint16 v)
{
    append32(2);
    append16(quint16(v));
}

void PgCopyIn::int32(qint32 v)
{
    append32(4);
    append32(quint32(v));
}

void PgCopyIn::int64(qint64 v)
{
    append32(8);
    const quint64 be = qToBigEndian(quint64(v));
    m_data.append(reinterpret_cast<const char *>(&be), 8);
}

void PgCopyIn::float4(float v)
{
    append32(4);
    // The float's bit pattern goes out as an integer, which append32 then byte-swaps.
    append32(std::bit_cast<quint32>(v));
}

void PgCopyIn::float8(double v)
{
    append32(8);
    const quint64 be = qToBigEndian(std::bit_cast<quint64>(v));
    m_data.append(reinterpret_cast<const char *>(&be), 8);
}

void PgCopyIn::bytes(const char *data, qsizetype size)
{
    append32(quint32(size));
    m_data.append(data, size);
}

void PgCopyIn::end()
{
    // A tuple field count of -1 as a 16-bit value is the format's trailer.
    append16(0xffff); // end of the rows
    PGconn *conn = postgresHandle(m_db);
    if (!conn)
        throw DbError(QStringLiteral("没有 PostgreSQL 连接"), m_sql, DbError::Kind::ConnectionLost);
    pgSettle(conn);
    // The server answers COPY_IN when it is waiting for the data.
    PgResult started(PQexec(conn, m_sql.toUtf8().constData()));
    if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN)
        throwPgError(m_db, started.get(), m_sql);
    // A refused write ends the COPY; the server's answer below gives the reason.
    const char *p = m_data.constData();
    qsizetype left = m_data.size();
    constexpr qsizetype Piece = 1 << 20;
    while (left > 0) {
        // Pieces of at most 1 MiB fit PQputCopyData's int length; a 2.5 MiB buffer goes as 1, 1
        // and 0.5 MiB.
        const int n = int(std::min(left, Piece));
        // Any return other than 1 stops sending and leaves `left` above zero.
        if (PQputCopyData(conn, p, n) != 1)
            break;
        p += n;
        left -= n;
    }
    m_data.clear();
    // A null message finishes the COPY normally; a message makes the server fail it.
    PQputCopyEnd(conn, left == 0 ? nullptr : "toreval: the rows could not be sent");
    // Every result of the COPY is read, so that the connection is free for the next statement;
    // the first failure is the one reported.
    PgResult failed;
    bool ok = left == 0;
    while (PGresult *r = PQgetResult(conn)) {
        PgResult result(r);
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COPY_IN) { // still copying after a refused end: give up the COPY
            if (PQputCopyEnd(conn, "toreval: the rows could not be sent") != 1)
                break;
            ok = false;
            continue;
        }
        if (status != PGRES_COMMAND_OK && !failed) {
            ok = false;
            failed = std::move(result);
        }
    }
    // When no result failed, throwPgError falls back to the connection's message.
    if (!ok || PQstatus(conn) == CONNECTION_BAD)
        throwPgError(m_db, failed.get(), m_sql);
}

} // namespace toreval
