#pragma once
// Reads the result of one SELECT statement (with bound values) for a data grid:
// its fields, its row count and column sums, a page of rows in a given order,
// the position of a row, and the whole result as one ordered stream. The
// statement is wrapped as a subquery; every typed value stays bound.
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>

#include "ConnectionSpec.h"
#include "RowSource.h"

#include <memory>

namespace toreval {

class Database;
class StatementCancel;

class GridReader
{
public:
    // A field of the rows named in an order (quoted by the reader).
    using OrderKey = SortKey;

    GridReader(Database &db, const RowSource &source) : m_db(db), m_sql(source.sql), m_values(source.values) {}

    static QString quoteIdent(const QString &name);
    // Readies a connection for reading grids while the user waits: on PostgreSQL its
    // statements are planned without parallel workers (starting them costs more than a page
    // or a search's first rows take, and on a busy server they wait for a processor). Nothing
    // on SQLite. Throws DbError.
    static void prepareInteractive(Database &db);
    // " order by ..." for the keys (empty when none); ascending keys put nulls
    // first, descending ones last, on both engines.
    static QString orderClause(const QList<OrderKey> &keys);

    // The statement's fields, without reading a row. Throws DbError.
    QSqlRecord fields();

    struct Totals
    {
        qint64 count = 0;
        QHash<QString, QVariant> sums; // field -> sum; invalid for a field that cannot be summed
    };
    // The row count and the sums of the fields in one pass; a field that cannot
    // be summed costs the others nothing. Throws DbError when the statement fails.
    // stopped() true (the work was cancelled) skips the fallback.
    Totals totals(const QStringList &sumFields, const std::function<bool()> &stopped = {});
    // The sums alone (count left 0).
    Totals sums(const QStringList &sumFields);

    // Rows [offset, offset + limit) in the order (appended to the statement as
    // given when order is empty); *fields, when given, gets the statement's
    // fields as fields() tells them. Throws DbError.
    QVector<QVector<QVariant>> page(const QString &order, qint64 offset, int limit, QSqlRecord *fields = nullptr);

    // 1-based position of the first row in the order whose field equals value
    // (null: is null), or whose text begins with prefix; 0 when none.
    qint64 position(const QString &order, const QString &field, const QVariant &value);
    qint64 prefixPosition(const QString &order, const QString &field, const QString &prefix);

    // Every row in the order, read as one ordered stream (SQLite: one statement
    // stepped through; PostgreSQL: a cursor fetched in batches, so neither the
    // client nor the server holds the whole result at once, and no row is read
    // twice). fn returns false to stop. Throws DbError.
    void stream(const QString &order, const std::function<bool(const QSqlRecord &)> &fn);
    // The same stream as a forward-only query the caller steps through.
    QSqlQuery openStream(const QString &order);
    // The statement of that stream (its values are the reader's).
    QString streamStatement(const QString &order) const;

    static constexpr int kStreamBatch = 5000;

private:
    QString wrapped() const;

    Database &m_db;
    QString m_sql;
    QVariantList m_values;
};

// The row count and sums of a list worked out on a connection other than the grid's, for a
// grid that shows its first rows before it knows how many there are.
// run() is called on a worker thread; cancel() from any thread stops it: a
// running SQLite statement is interrupted at once; a PostgreSQL one is
// cancelled on the server (asked from a thread of its own, so that cancel()
// never waits for the server) and its answer is dropped. On PostgreSQL the
// count runs without parallel workers, leaving the server's other processors
// to the statements someone waits for.
class GridTotalsTask
{
public:
    GridTotalsTask(ConnectionSpec spec, RowSource source, QStringList sumFields);
    ~GridTotalsTask();
    // Counts on db, which no other thread uses meanwhile. False when cancelled or failed
    // (*error says why when it failed).
    bool run(Database &db, GridReader::Totals *out, QString *error);
    // Whether a cancel may have been sent to the connection the count ran on: such a connection
    // is not used again, as a cancel arriving late would stop the next statement on it.
    bool cancelSent() const { return m_cancelled || m_interrupted; }
    void cancel();
    bool cancelled() const { return m_cancelled; }
    // Runs post unless the task was cancelled; a cancel() waits for it, so
    // nothing is posted to a receiver that cancelled before going away.
    void deliver(const std::function<void()> &post);

private:
    // Stops a running count on the database of that key as a failure (run() then says so):
    // a restore or a compaction needs the database alone (ExclusiveUse).
    void interrupt(const QString &key);

    ConnectionSpec m_spec;
    RowSource m_source;
    QStringList m_sumFields;
    std::atomic_bool m_cancelled{false};
    std::atomic_bool m_interrupted{false};
    std::mutex m_lock;
    std::unique_ptr<StatementCancel> m_cancel; // stops the running count (EngineDriver.h), while it runs
};

} // namespace toreval
