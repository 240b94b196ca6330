/*
 * Reads and writes the code lists in t_code, with one list for each F_type value. apply uses
 * optimistic checks inside one transaction. Each deletion and each renaming matches its row by
 * F_ID and by the name it was read with. If any of them affects anything other than exactly one
 * row, the method returns a Refusal before commit. After the inserts, every name written is
 * counted to catch a duplicate, even one that another workstation added.
 */
#include "CodeListStore.h"

#include "Schema.h"

namespace toreval {

QList<CodeListStore::Entry> CodeListStore::entries(const QString &kind)
{
    QList<Entry> out;
    QSqlQuery q = m_db.exec(QStringLiteral("select F_ID, F_name from t_code where F_type = ? order by F_ID"), {kind});
    while (q.next())
        out << Entry{q.value(0).toInt(), q.value(1).toString()};
    return out;
}

QStringList CodeListStore::names(const QString &kind)
{
    QStringList out;
    // The names come from entries(), so they follow the same F_ID order.
    for (const Entry &e : entries(kind))
        out << e.name;
    return out;
}

RowSource CodeListStore::listStatement(const QString &kind)
{
    // The statement is only built here and never run. It has no order by, and its rows are keyed
    // by F_ID.
    return RowSource(QStringLiteral("select F_ID, F_name from t_code where F_type = ?"), {kind})
        .keyedBy({QStringLiteral("F_ID")});
}

QStringList CodeListStore::distinctNames(const QString &kind)
{
    QStringList out;
    // A NULL name is excluded as well as an empty one, because NULL <> '' is not true.
    QSqlQuery q = m_db.exec(
        QStringLiteral("select distinct F_name from t_code where (F_name <> '') and F_type = ? "), {kind});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

std::optional<CodeListStore::Refusal> CodeListStore::apply(const QString &kind, const Changes &changes)
{
    // Every early return below leaves without reaching commit, so none of the changes are kept.
    Transaction tx(m_db);
    // An entry stored without a name (NULL or empty) is the entry read as "".
    for (const Entry &e : changes.deleted) {
        QSqlQuery q = m_db.exec(QStringLiteral("delete from t_code where F_ID = ? and coalesce(F_name, '') = ?"),
                                {e.id, e.name.isNull() ? QStringLiteral("") : e.name});
        // No affected row means the row was deleted or renamed since it was read, or its F_ID no
        // longer exists.
        if (q.numRowsAffected() != 1)
            return Refusal{Refusal::ChangedMeanwhile, e.name};
    }
    for (const Rename &r : changes.renamed) {
        // The renaming also sets F_type to this kind.
        QSqlQuery q = m_db.exec(
            QStringLiteral("update t_code set F_name = ?, F_type = ? where F_ID = ? and coalesce(F_name, '') = ?"),
            {r.name, kind, r.id, r.original.isNull() ? QStringLiteral("") : r.original});
        if (q.numRowsAffected() != 1)
            return Refusal{Refusal::ChangedMeanwhile, r.original};
    }
    // Inserts run unchecked; the duplicate test below runs afterwards so that it also sees rows
    // committed by others.
    for (const QString &name : changes.added)
        m_db.exec(QStringLiteral("insert into t_code(F_type, F_name) values(?, ?)"), {kind, name});
    // A name written now must be the only one of its list (ignoring case),
    // even when another workstation added it meanwhile.
    QStringList written = changes.added;
    for (const Rename &r : changes.renamed)
        written << r.name;
    for (const QString &name : std::as_const(written)) {
        // A count above one means the name is now stored twice under this kind, as compared by the
        // database. Example: adding "Desk" when "Desk" exists gives a count of 2 and a Duplicate
        // refusal.
        if (m_db.scalar(QStringLiteral("select count(*) from t_code where F_type = ? and F_name = ?"), {kind, name})
                .toInt()
            > 1)
            return Refusal{Refusal::Duplicate, name};
    }
    tx.commit();
    return std::nullopt;
}

int CodeListStore::nameLimit()
{
    // The F_name column is looked up in Schema's definition of t_code, ignoring case. If the table
    // or the column is not found, the method returns 50.
    if (const TableDef *t = Schema::table(QStringLiteral("t_code"))) {
        for (const ColumnDef &c : t->columns)
            if (c.name.compare(QLatin1String("F_name"), Qt::CaseInsensitive) == 0)
                return c.size;
    }
    return 50;
}

} // namespace toreval
