/*
 * Records and reads the operation log table LogRec through the shared Database handle. It writes
 * rows, lists the distinct operator and operation values, reads the highest id, deletes rows by id
 * in chunks, and builds the filtered statement the viewer runs. Date and time go into separate
 * text columns as yyyy-MM-dd and hh:mm:ss. Plain string comparison therefore follows calendar
 * order, which both the date-range filter and the sort depend on.
 */
#include "LogStore.h"

namespace toreval {

namespace {
// Collects column 0 of every row the query still has, in result order; an empty result gives an
// empty list.
QStringList firstColumn(QSqlQuery q)
{
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

void LogStore::write(const QString &operatorName, const QString &operation, const QDateTime &when)
{
    m_db.exec(QStringLiteral("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) values(?,?,?,?)"),
              {operatorName, operation, when.date().toString(QStringLiteral("yyyy-MM-dd")),
               when.time().toString(QStringLiteral("hh:mm:ss"))});
}

QStringList LogStore::operationTexts()
{
    return firstColumn(m_db.exec(QStringLiteral("select distinct F_OperType from LogRec where F_OperType <> '' ")));
}

QStringList LogStore::operatorNames()
{
    return firstColumn(m_db.exec(QStringLiteral("select distinct F_EmpName from LogRec where F_EmpName <> '' ")));
}

int LogStore::lastId()
{
    // Coalesce turns the NULL that max gives on an empty table into 0.
    return m_db.scalar(QStringLiteral("select coalesce(max(F_ID), 0) from LogRec")).toInt();
}

int LogStore::remove(const QList<int> &ids)
{
    int removed = 0;
    Transaction tx(m_db);
    // Each delete binds at most 500 placeholders, keeping every statement's parameter count
    // bounded: 1200 ids run as 500, 500 and 200.
    constexpr int kChunk = 500;
    // An empty id list runs no delete and returns 0, though the transaction is still opened and
    // committed.
    for (int i = 0; i < ids.size(); i += kChunk) {
        QVariantList part;
        QStringList marks;
        for (int id : ids.mid(i, kChunk)) {
            part << id;
            marks << QStringLiteral("?");
        }
        removed += m_db.exec(QStringLiteral("delete from LogRec where F_ID in (%1)").arg(marks.join(QLatin1Char(','))),
                             part)
                       .numRowsAffected();
    }
    tx.commit();
    return removed;
}

RowSource LogStore::listStatement(const LogFilter &filter)
{
    RowSource s;
    s.sql = QStringLiteral("select * from LogRec Where (F_OperDate >= ? And F_OperDate <= ?) ");
    // Both bounds are inclusive; because the dates are yyyy-MM-dd text, a range from 2024-01-05 to
    // 2024-01-05 keeps exactly that day's rows.
    s.values = {filter.from.toString(QStringLiteral("yyyy-MM-dd")), filter.to.toString(QStringLiteral("yyyy-MM-dd"))};
    const QString emp = filter.operatorText.trimmed();
    if (!emp.isEmpty()) {
        s.sql += QStringLiteral("And F_EmpName Like ?") + Dialect::likeEscapeClause();
        // The operator text is wrapped in % on both sides, so it matches anywhere in the name,
        // while the operation text below gets only a trailing % and so matches as a prefix.
        s.values << QStringLiteral("%") + Dialect::escapeLike(emp) + QStringLiteral("%");
    }
    const QString type = filter.operationText.trimmed();
    if (!type.isEmpty()) {
        s.sql += QStringLiteral("And F_OperType Like ?") + Dialect::likeEscapeClause();
        s.values << Dialect::escapeLike(type) + QStringLiteral("%");
    }
    return s.orderBy(QStringLiteral("F_OperDate")).orderBy(QStringLiteral("F_OperTime")).keyedBy({QStringLiteral("F_ID")});
}

} // namespace toreval
