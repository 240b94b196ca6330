#include "GridReader.h"

#include "Database.h"
#include "DbError.h"
#include "Dialect.h"
#include "EngineDriver.h"
#include "ExclusiveUse.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace toreval {

QString GridReader::quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void GridReader::prepareInteractive(Database &db)
{
    db.driver().prepareInteractive(db);
}

namespace {

// A field named in an order as a store names it (F_useDept) or as the result tells it (f_usedept
// on PostgreSQL): a plain name is left to the engine's own folding of letter case; anything else
// is quoted.
QString orderField(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QStringList reserved{QStringLiteral("all"),    QStringLiteral("asc"),    QStringLiteral("by"),
                                      QStringLiteral("desc"),   QStringLiteral("from"),   QStringLiteral("group"),
                                      QStringLiteral("limit"),  QStringLiteral("offset"), QStringLiteral("order"),
                                      QStringLiteral("select"), QStringLiteral("table"),  QStringLiteral("user"),
                                      QStringLiteral("where")};
    if (plain.match(name).hasMatch() && !reserved.contains(name.toLower()))
        return name;
    return GridReader::quoteIdent(name);
}

} // namespace

QString GridReader::orderClause(const QList<OrderKey> &keys)
{
    QStringList parts;
    for (const OrderKey &k : keys)
        parts << orderField(k.field) + (k.descending ? QStringLiteral(" desc nulls last") : QStringLiteral(" asc nulls first"));
    if (parts.isEmpty())
        return QString();
    return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

QString GridReader::wrapped() const
{
    return QStringLiteral(" from (") + m_sql + QStringLiteral(") as toreval_q");
}

QSqlRecord GridReader::fields()
{
    QSqlQuery q = m_db.exec(QStringLiteral("select *") + wrapped() + QStringLiteral(" limit 0"), m_values);
    QSqlRecord r = q.record();
    q.finish();
    return r;
}

GridReader::Totals GridReader::totals(const QStringList &sumFields, const std::function<bool()> &stopped)
{
    Totals t;
    QStringList exprs{QStringLiteral("count(*)")};
    for (const QString &f : sumFields)
        exprs << QStringLiteral("sum(%1)").arg(quoteIdent(f));
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + exprs.join(QLatin1Char(',')) + wrapped(), m_values);
        if (q.next()) {
            t.count = q.value(0).toLongLong();
            for (int i = 0; i < sumFields.size(); ++i) {
                QVariant v = q.value(i + 1);
                if (v.isNull())
                    v = QVariant(QMetaType::fromType<double>()); // no rows: a null sum, shown as 0
                t.sums.insert(sumFields.at(i), v);
            }
            return t;
        }
    } catch (const DbError &) {
        if (sumFields.isEmpty() || (stopped && stopped()))
            throw;
    }
    // A field that cannot be summed: the count alone, then each sum by itself.
    t.count = m_db.scalar(QStringLiteral("select count(*)") + wrapped(), m_values).toLongLong();
    t.sums = sums(sumFields).sums;
    return t;
}

GridReader::Totals GridReader::sums(const QStringList &sumFields)
{
    Totals t;
    if (sumFields.isEmpty())
        return t;
    QStringList exprs;
    for (const QString &f : sumFields)
        exprs << QStringLiteral("sum(%1)").arg(quoteIdent(f));
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + exprs.join(QLatin1Char(',')) + wrapped(), m_values);
        if (q.next()) {
            for (int i = 0; i < sumFields.size(); ++i) {
                QVariant v = q.value(i);
                if (v.isNull())
                    v = QVariant(QMetaType::fromType<double>());
                t.sums.insert(sumFields.at(i), v);
            }
        }
        return t;
    } catch (const DbError &) {
    }
    // One column that cannot be summed must not cost the others their sums.
    for (const QString &f : sumFields) {
        try {
            QVariant v = m_db.scalar(QStringLiteral("select sum(%1)").arg(quoteIdent(f)) + wrapped(), m_values);
            if (v.isNull())
                v = QVariant(QMetaType::fromType<double>());
            t.sums.insert(f, v);
        } catch (const DbError &) {
            t.sums.insert(f, QVariant());
        }
    }
    return t;
}

QVector<QVector<QVariant>> GridReader::page(const QString &order, qint64 offset, int limit, QSqlRecord *fields)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select *") + wrapped() + order +
                                QStringLiteral(" limit %1 offset %2").arg(limit).arg(offset),
                            m_values);
    if (fields)
        *fields = q.record();
    QVector<QVector<QVariant>> rows;
    rows.reserve(limit);
    int n = -1;
    while (q.next()) {
        if (n < 0)
            n = q.record().count();
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = q.value(i);
        rows.push_back(std::move(row));
    }
    q.finish();
    return rows;
}

qint64 GridReader::position(const QString &order, const QString &field, const QVariant &value)
{
    const bool isNull = !value.isValid() || value.isNull();
    const QString cond = quoteIdent(field) + (isNull ? QStringLiteral(" is null") : QStringLiteral(" = ?"));
    QVariantList values = m_values;
    if (!isNull)
        values << value;
    const QVariant rn = m_db.scalar(QStringLiteral("select toreval_rn from (select row_number() over (") + order +
                                        QStringLiteral(") as toreval_rn, toreval_q.*") + wrapped() +
                                        QStringLiteral(") as toreval_w where ") + cond +
                                        QStringLiteral(" order by toreval_rn limit 1"),
                                    values);
    return (rn.isValid() && !rn.isNull()) ? rn.toLongLong() : 0;
}

qint64 GridReader::prefixPosition(const QString &order, const QString &field, const QString &prefix)
{
    QVariantList values = m_values;
    values << Dialect::escapeLike(prefix) + QLatin1Char('%');
    const QVariant rn = m_db.scalar(QStringLiteral("select toreval_rn from (select row_number() over (") + order +
                                        QStringLiteral(") as toreval_rn, toreval_q.*") + wrapped() +
                                        QStringLiteral(") as toreval_w where ") +
                                        m_db.dialect().prefixMatch(quoteIdent(field)) +
                                        QStringLiteral(" order by toreval_rn limit 1"),
                                    values);
    return (rn.isValid() && !rn.isNull()) ? rn.toLongLong() : 0;
}

void GridReader::stream(const QString &order, const std::function<bool(const QSqlRecord &)> &fn)
{
    // A forward-only query: SQLite steps through the statement, and the
    // PostgreSQL driver receives the rows one by one (single-row mode) instead
    // of the whole result at once.
    QSqlQuery q = openStream(order);
    while (q.next()) {
        if (!fn(q.record()))
            break;
    }
    q.finish();
}

QSqlQuery GridReader::openStream(const QString &order)
{
    return m_db.exec(streamStatement(order), m_values);
}

QString GridReader::streamStatement(const QString &order) const
{
    return QStringLiteral("select *") + wrapped() + order;
}

namespace {

// The counts running now, which a restore or a compaction stops (ExclusiveUse).
std::mutex g_runningLock;
QSet<GridTotalsTask *> g_running;

} // namespace

GridTotalsTask::GridTotalsTask(ConnectionSpec spec, RowSource source, QStringList sumFields)
    : m_spec(std::move(spec)), m_source(std::move(source)), m_sumFields(std::move(sumFields))
{
}

GridTotalsTask::~GridTotalsTask() = default;

bool GridTotalsTask::run(Database &db, GridReader::Totals *out, QString *error)
{
    static const int releaser = ExclusiveUse::addReleaser([](const QString &key) {
        std::lock_guard guard(g_runningLock);
        for (GridTotalsTask *task : std::as_const(g_running))
            task->interrupt(key);
    });
    Q_UNUSED(releaser);
    if (m_cancelled)
        return false;
    try {
        // A count in the background takes one of the server's processors, not all of
        // them: the statements someone waits for (the next keystroke's page, another
        // workstation's window) keep the others.
        db.driver().prepareInteractive(db);
    } catch (const DbError &) {
        // Counted with the server's own setting.
    }
    // Without it a cancelled count runs to its end on the server; its answer is still dropped.
    std::unique_ptr<StatementCancel> canceller = db.driver().statementCancel(db);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cancel = std::move(canceller);
    }
    {
        std::lock_guard guard(g_runningLock);
        g_running.insert(this);
    }
    bool ok = false;
    try {
        if (!m_cancelled && !m_interrupted) {
            *out = GridReader(db, m_source).totals(m_sumFields, [this] { return m_cancelled || m_interrupted; });
            ok = !m_cancelled && !m_interrupted;
        }
    } catch (const DbError &e) {
        if (error && !m_cancelled)
            *error = e.text();
    }
    {
        std::lock_guard guard(g_runningLock);
        g_running.remove(this);
    }
    if (!ok && m_interrupted && error && error->isEmpty())
        *error = ExclusiveUse::refusalText();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cancel.reset();
    }
    return ok;
}

void GridTotalsTask::deliver(const std::function<void()> &post)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_cancelled)
        post();
}

void GridTotalsTask::interrupt(const QString &key)
{
    if (Database::targetKey(m_spec) != key)
        return;
    m_interrupted = true;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_cancel)
        m_cancel->cancelNow();
}

void GridTotalsTask::cancel()
{
    m_cancelled = true;
    std::lock_guard<std::mutex> guard(m_lock);
    // A server's cancel request goes out from a thread of its own, so that the caller (typing
    // in the search field) does not wait for it.
    if (m_cancel)
        m_cancel->cancelInBackground();
}

} // namespace toreval
