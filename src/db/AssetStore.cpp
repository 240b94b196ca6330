/*
 * Reads and writes the asset register t_Assets and the six record tables that reach an asset
 * through F_mainID. listStatement builds a filtered, ordered select with bound values. Its
 * Database overload inserts the search index's narrowing ahead of the other conditions. Each
 * writing method opens a CheckThenWrite transaction, re-reads the row to check that it exists and
 * lies in department scope, and commits only after every step succeeded; an early return leaves
 * the transaction uncommitted. Table and column names that callers pass are checked with
 * isPlainColumnName before they are pasted into SQL text.
 */
#include "AssetStore.h"

#include "AssetSearchIndex.h"
#include "Database.h"
#include "DbError.h"
#include "Dialect.h"
#include "RowCompare.h"

#include <QSqlQuery>

namespace toreval {

namespace {

// Guards every name that is pasted into SQL text; any other name throws DbError before a statement
// is built.
QString checkedColumn(const QString &name)
{
    if (!isPlainColumnName(name))
        throw DbError(QStringLiteral("not a column name: %1").arg(name));
    return name;
}

// The tables of an asset's records, in the order of AssetStore::Records.
const char *const kRecordTables[] = {"T_SetREC", "T_ImageREC", "T_FileREC", "t_BGrec", "t_AssetXL", "t_AssetJY"};

// Its order must match kRecordTables, so that counts[t] is the count of kRecordTables[t]; table
// must be 0..5.
int *recordCount(AssetStore::Records &r, int table)
{
    int *const counts[] = {&r.accessories, &r.pictures, &r.documents, &r.changes, &r.repairs, &r.loans};
    return counts[table];
}

// Escapes the like wildcards in the text, then wraps it in '%' so the pattern matches the text
// anywhere in the value.
QString likeContains(const QString &text)
{
    return QStringLiteral("%") + Dialect::escapeLike(text) + QStringLiteral("%");
}

} // namespace

RowSource AssetStore::listStatement(const AssetFilter &f, const QString &table)
{
    RowSource st;
    // (1=1) lets every later condition begin with "and". The Database overload also searches for
    // this exact text to insert the index's fragment after it.
    st.sql = QStringLiteral("select * from %1 where (1=1) ").arg(checkedColumn(table));
    st.sql += f.scope.clause(QStringLiteral("F_useDept"));
    st.values += f.scope.values();
    // Appended after each like, so the wildcards escaped by Dialect::escapeLike are read
    // literally.
    const QString escape = Dialect::likeEscapeClause();

    if (!f.searchColumn.isEmpty()) {
        // The typed value is matched literally: quotes, '%' and '_' just work.
        st.sql += QStringLiteral("and %1 like ?").arg(checkedColumn(f.searchColumn)) + escape;
        st.values << likeContains(f.searchText.trimmed());
    }
    // The category condition goes first and the list column last; the filter's own criteria keep
    // their order between them.
    QList<AssetCriterion> criteria = f.criteria;
    if (!f.categoryPath.trimmed().isEmpty())
        criteria.prepend({QStringLiteral("F_type"), AssetCriterion::InCategory, f.categoryPath.trimmed()});
    if (!f.listColumn.isEmpty())
        criteria.append({f.listColumn, AssetCriterion::Equals, f.listValue});
    for (const AssetCriterion &c : criteria) {
        const QString col = checkedColumn(c.column);
        switch (c.op) {
        case AssetCriterion::Contains:
            st.sql += QStringLiteral("and %1 like ?").arg(col) + escape;
            st.values << likeContains(c.value.toString());
            break;
        case AssetCriterion::StartsWith:
            st.sql += QStringLiteral("and %1 like ?").arg(col) + escape;
            st.values << Dialect::escapeLike(c.value.toString()) + QStringLiteral("%");
            break;
        case AssetCriterion::Equals:
            st.sql += QStringLiteral("and %1 = ? ").arg(col);
            st.values << c.value;
            break;
        case AssetCriterion::AtLeast:
            st.sql += QStringLiteral("and %1 >= ? ").arg(col);
            st.values << c.value;
            break;
        case AssetCriterion::AtMost:
            st.sql += QStringLiteral("and %1 <= ? ").arg(col);
            st.values << c.value;
            break;
        case AssetCriterion::InCategory: {
            // The category itself and what lies below it; a sibling whose name begins
            // with the same text is not below it.
            QString path = c.value.toString().trimmed();
            // Trailing backslashes are stripped while more than two characters remain. For
            // example, "Office\Desk\" becomes "Office\Desk", which then matches "Office\Desk" and
            // "Office\Desk\Chair" but not "Office\Desks".
            while (path.endsWith(QLatin1Char('\\')) && path.size() > 2)
                path.chop(1);
            st.sql += QStringLiteral("and (%1 = ? or %1 like ?").arg(col) + escape + QStringLiteral(") ");
            st.values << path << Dialect::escapeLike(path + QLatin1Char('\\')) + QStringLiteral("%");
            break;
        }
        }
    }
    // Scrapped rows carry F_delFlag = 1, as set by scrap; Include adds no condition.
    switch (f.scrapped) {
    case AssetFilter::Scrapped::Exclude:
        st.sql += QStringLiteral("and F_delFlag = 0 ");
        break;
    case AssetFilter::Scrapped::Only:
        st.sql += QStringLiteral("and F_delFlag = 1 ");
        break;
    case AssetFilter::Scrapped::Include:
        break;
    }
    for (const QString &c : f.orderBy)
        st.orderBy(checkedColumn(c.trimmed()));
    // Ties (codes left empty by an import) keep one order from one read to the next, so that
    // pages read apart neither repeat nor skip a row.
    st.keyedBy({QStringLiteral("F_ID")});
    return st;
}

RowSource AssetStore::listStatement(Database &db, const AssetFilter &f, const QString &table)
{
    const QString text = f.searchText.trimmed();
    // The index is tried only for a non-empty search on t_Assets; any other table or an empty text
    // gets the plain statement.
    if (f.searchColumn.isEmpty() || text.isEmpty() || table.compare(QLatin1String("t_Assets"), Qt::CaseInsensitive) != 0)
        return listStatement(f, table);
    std::optional<AssetSearchIndex::Narrowing> narrowing;
    try {
        narrowing = AssetSearchIndex::narrowing(db, f.searchColumn, text);
    } catch (const DbError &) {
        // The plain statement reports the failure where it is run.
    }
    // With no narrowing (no index, a text the index cannot answer, or a DbError while asking), the
    // plain like statement is used.
    if (!narrowing)
        return listStatement(f, table);
    // The index's condition goes first: the planner starts from the few rows it names.
    AssetFilter rest = f;
    // When the fragment stands for the search itself, the like on searchColumn is dropped, so the
    // condition is not applied twice.
    if (narrowing->replacesSearch)
        rest.searchColumn.clear();
    RowSource st = listStatement(rest, table);
    const QString head = QStringLiteral("where (1=1) ");
    const int at = st.sql.indexOf(head);
    // When the head is not found, the statement is returned without the narrowing.
    if (at < 0)
        return st;
    st.sql.insert(at + head.size(), narrowing->sql);
    // The fragment's values go first because its placeholders now come before all the others in
    // the SQL text.
    st.values = narrowing->values + st.values;
    return st;
}

QSqlRecord AssetStore::load(int id)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select * from t_Assets where F_ID = ?"), {id});
    // An empty QSqlRecord means no row has that F_ID.
    return q.next() ? q.record() : QSqlRecord();
}

bool AssetStore::codeTaken(const QString &code, int exceptId)
{
    // Codes compare without regard to letter case (the column's collation).
    QSqlQuery q = m_db.exec(QStringLiteral("select F_ID from t_Assets where F_code = ? and F_ID <> ?"),
                            {code.trimmed(), exceptId});
    // exceptId lets an edited asset keep its own code; save passes 0 for a new asset, so every row
    // is checked.
    return q.next();
}

AssetStore::WriteOutcome AssetStore::check(int id, const DeptScope &scope)
{
    // rowToWrite reads only F_useDept here, so column 0 of the record is the department that is
    // tested against scope.
    const QSqlRecord row = rowToWrite(m_db, QStringLiteral("t_Assets"), id, QStringLiteral("F_useDept"));
    if (row.isEmpty())
        return WriteOutcome::Vanished;
    return scope.permits(row.value(0).toString()) ? WriteOutcome::Done : WriteOutcome::OutOfScope;
}

AssetStore::SaveResult AssetStore::save(int id, int mainId, const AssetFields &fields, const QDate &editDate,
                                        const QSqlRecord &loaded, const DeptScope &scope)
{
    QStringList columns;
    QVariantList values;
    QString code;
    std::optional<QString> dept;
    for (const auto &[column, value] : fields) {
        columns << checkedColumn(column);
        values << value;
        if (column.compare(QLatin1String("F_code"), Qt::CaseInsensitive) == 0)
            code = value.toString().trimmed();
        if (column.compare(QLatin1String("F_useDept"), Qt::CaseInsensitive) == 0)
            dept = value.toString();
    }
    SaveResult result;
    // The row is compared with the one loaded and written with nothing between.
    Transaction tx(m_db, Transaction::CheckThenWrite);
    // A new row with no F_useDept among its fields is checked as an empty department.
    if ((dept && !scope.permits(*dept)) || (!dept && id <= 0 && !scope.permits(QString()))) {
        result.outcome = SaveOutcome::OutOfScope;
        return result;
    }
    // For an existing row the checks run in this order inside the transaction: deleted gives
    // Vanished, moved out of scope gives OutOfScope, and altered since it was loaded gives
    // Changed.
    if (id > 0) {
        const QSqlRecord now = rowToWrite(m_db, QStringLiteral("t_Assets"), id);
        if (now.isEmpty()) {
            result.outcome = SaveOutcome::Vanished;
            return result;
        }
        if (!scope.permits(now.value(QStringLiteral("F_useDept")).toString())) {
            result.outcome = SaveOutcome::OutOfScope;
            return result;
        }
        if (!rowUnchanged(loaded, now)) {
            result.outcome = SaveOutcome::Changed;
            return result;
        }
    }
    // Checked before writing to give a clear outcome. The unique violation caught below covers a
    // code that another workstation saves after this check.
    if (!code.isEmpty() && codeTaken(code, id > 0 ? id : 0)) {
        result.outcome = SaveOutcome::DuplicateCode;
        return result;
    }
    try {
        if (id > 0) {
            QStringList sets;
            for (const QString &c : columns)
                sets << c + QStringLiteral(" = ?");
            // values now holds F_mainID, each column's value, then id for the where clause,
            // matching the placeholders' order. A mainId of zero or less makes the asset its own
            // main row.
            values.prepend(mainId > 0 ? mainId : id);
            values << id;
            QSqlQuery q = m_db.exec(QStringLiteral("update t_Assets set F_mainID = ?,") + sets.join(QLatin1Char(',')) +
                                        QStringLiteral(" where F_ID = ?"),
                                    values);
            // No row updated means the row was deleted between the check and the write.
            if (q.numRowsAffected() < 1) {
                result.outcome = SaveOutcome::Vanished;
                return result;
            }
            tx.commit();
            result.id = id;
            return result;
        }
        // F_editDate goes last to match the tail of the column list, so marks counts the columns
        // plus one.
        values << editDate.toString(QStringLiteral("yyyy-MM-dd"));
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        const QString insert = QStringLiteral("insert into t_Assets(") + columns.join(QLatin1Char(',')) +
                               QStringLiteral(",F_editDate) values(") + marks.join(QLatin1Char(',')) +
                               QStringLiteral(")");
        // insertReturningId gives the new key; a value of zero or less is treated as a failure and
        // throws.
        const int newId = int(m_db.insertReturningId(insert, values));
        if (newId <= 0)
            throw DbError(QStringLiteral("the new asset got no F_ID"));
        // The link of all the asset's records: its own F_ID, in the same transaction.
        m_db.exec(QStringLiteral("update t_Assets set F_mainID = F_ID where F_ID = ?"), {newId});
        tx.commit();
        result.id = newId;
        return result;
    } catch (const DbError &e) {
        if (e.isUniqueViolation()) { // another workstation saved the code meanwhile
            result.outcome = SaveOutcome::DuplicateCode;
            return result;
        }
        throw;
    }
}

AssetStore::WriteOutcome AssetStore::scrap(int id, const QDate &date, const QString &type, const QString &reason,
                                           const DeptScope &scope)
{
    Transaction tx(m_db, Transaction::CheckThenWrite);
    // check runs inside the transaction, so scope and existence still hold for the update that
    // follows.
    const WriteOutcome outcome = check(id, scope);
    if (outcome != WriteOutcome::Done)
        return outcome;
    // Scrapping only sets the delete fields and F_delFlag; the row and its records stay.
    QSqlQuery q = m_db.exec(QStringLiteral("update t_Assets set F_delDate = ?, F_delType = ?, F_delReason = ?, "
                                           "F_delFlag = 1 where F_ID = ?"),
                            {date.toString(QStringLiteral("yyyy-MM-dd")), type, reason, id});
    if (q.numRowsAffected() < 1)
        return WriteOutcome::Vanished;
    tx.commit();
    return WriteOutcome::Done;
}

AssetStore::Records AssetStore::recordsOf(int id)
{
    Records r;
    const QVariant mainId = m_db.scalar(QStringLiteral("select F_mainID from t_Assets where F_ID = ?"), {id});
    // Records are reached through F_mainID; a row whose link is null or not positive has none, and
    // all counts stay zero.
    if (mainId.isNull() || mainId.toInt() <= 0)
        return r;
    // When another asset shares this F_mainID the records belong to the group, so this asset
    // reports none of them.
    if (m_db.scalar(QStringLiteral("select count(*) from t_Assets where F_mainID = ? and F_ID <> ?"), {mainId, id})
            .toInt() > 0)
        return r;
    QStringList counts;
    QVariantList values;
    // One select with six subqueries reads all the counts at once, for example "select (select
    // count(*) from T_SetREC where F_mainID = ?),...", with one bound value each.
    for (const char *table : kRecordTables) {
        counts << QStringLiteral("(select count(*) from %1 where F_mainID = ?)").arg(QLatin1String(table));
        values << mainId;
    }
    QSqlQuery q = m_db.exec(QStringLiteral("select ") + counts.join(QLatin1Char(',')), values);
    if (q.next()) {
        // Column t of the result lands in the field that recordCount maps to table t.
        for (int t = 0; t < int(std::size(kRecordTables)); ++t)
            *recordCount(r, t) = q.value(t).toInt();
    }
    return r;
}

AssetStore::WriteOutcome AssetStore::remove(int id, const DeptScope &scope, const std::optional<Records> &expected)
{
    Transaction tx(m_db, Transaction::CheckThenWrite);
    const WriteOutcome outcome = check(id, scope);
    if (outcome != WriteOutcome::Done)
        return outcome;
    Records found = recordsOf(id);
    // expected holds the counts the user was shown; any difference stops the delete before
    // anything is removed.
    if (expected && found != *expected)
        return WriteOutcome::RecordsChanged;
    // Records are deleted only when this asset alone owns them, because recordsOf returns zeros
    // for a shared F_mainID.
    if (found.total() > 0) {
        const QVariant mainId = m_db.scalar(QStringLiteral("select F_mainID from t_Assets where F_ID = ?"), {id});
        for (int t = 0; t < int(std::size(kRecordTables)); ++t) {
            QSqlQuery d = m_db.exec(
                QStringLiteral("delete from %1 where F_mainID = ?").arg(QLatin1String(kRecordTables[t])), {mainId});
            // A record added by another workstation since they were counted is not deleted unseen.
            if (d.numRowsAffected() != *recordCount(found, t))
                return WriteOutcome::RecordsChanged;
        }
    }
    QSqlQuery q = m_db.exec(QStringLiteral("delete from t_Assets where F_ID = ?"), {id});
    // If the row is already gone, Vanished is returned and the record deletes above are left
    // uncommitted.
    if (q.numRowsAffected() < 1)
        return WriteOutcome::Vanished;
    tx.commit();
    return WriteOutcome::Done;
}

std::optional<int> AssetStore::changeCategory(const QList<int> &ids, const QString &categoryPath,
                                              const DeptScope &scope)
{
    Transaction tx(m_db, Transaction::CheckThenWrite);
    int changed = 0;
    for (int id : ids) {
        // One out-of-scope id stops the whole batch uncommitted; a vanished id just adds nothing
        // to the count.
        if (check(id, scope) == WriteOutcome::OutOfScope)
            return std::nullopt;
        QSqlQuery q = m_db.exec(QStringLiteral("update t_Assets set F_type = ? where F_ID = ?"), {categoryPath, id});
        // qMax turns the -1 that QSqlQuery returns for an unknown count into zero.
        changed += qMax(0, q.numRowsAffected());
    }
    tx.commit();
    // The number of rows actually updated, which can be fewer than ids.size().
    return changed;
}

namespace {
// An imported row counts as empty when both its code and its name are empty or null.
const char *const emptyImportedRow = "((F_code = '') or (F_code is null)) and ((F_name = '') or (F_name is null)) ";
}

int AssetStore::countEmptyImportedRows(const DeptScope &scope)
{
    return m_db
        .scalar(QStringLiteral("select count(*) from t_Assets where %1").arg(QLatin1String(emptyImportedRow))
                    + scope.clause(QStringLiteral("F_useDept")),
                scope.values())
        .toInt();
}

int AssetStore::countRecordsOfEmptyImportedRows(const DeptScope &scope)
{
    int records = 0;
    // scope.values() is passed twice because recordsOfEmptyRows repeats the scope clause in both
    // of its subqueries.
    for (const char *table : kRecordTables)
        records += m_db.scalar(QStringLiteral("select count(*) from %1 where ").arg(QLatin1String(table))
                                   + recordsOfEmptyRows(scope),
                               scope.values() + scope.values())
                       .toInt();
    return records;
}

// The records of the empty rows inside scope: those linked to a row that goes and to no row
// that stays.
QString AssetStore::recordsOfEmptyRows(const DeptScope &scope)
{
    // goes selects the empty rows inside scope. It is pasted into the text twice, hence twice the
    // scope values.
    const QString goes = QStringLiteral("select F_ID from t_Assets where %1").arg(QLatin1String(emptyImportedRow))
        + scope.clause(QStringLiteral("F_useDept"));
    // A record stays when any row outside goes shares its F_mainID, for example a kept row of the
    // same group. F_mainID > 0 leaves unlinked rows out.
    return QStringLiteral("F_mainID in (select F_mainID from t_Assets where F_ID in (%1) and F_mainID > 0) and "
                          "F_mainID not in (select F_mainID from t_Assets where F_mainID is not null and "
                          "F_ID not in (%1)) ")
        .arg(goes);
}

int AssetStore::clearEmptyImportedRows(const DeptScope &scope)
{
    Transaction tx(m_db, Transaction::CheckThenWrite);
    const QString inScope = scope.clause(QStringLiteral("F_useDept"));
    // Their records go with them: nothing is left that no asset reaches.
    for (const char *table : kRecordTables)
        m_db.exec(QStringLiteral("delete from %1 where ").arg(QLatin1String(table)) + recordsOfEmptyRows(scope),
                  scope.values() + scope.values());
    // Runs after the record deletes, which find their records through the very rows this statement
    // removes.
    QSqlQuery q = m_db.exec(QStringLiteral("delete from t_Assets where %1").arg(QLatin1String(emptyImportedRow)) + inScope,
                            scope.values());
    const int removed = qMax(0, q.numRowsAffected());
    // Rows inside scope that are left without a link (F_mainID 0 or null) become their own main
    // row and are marked not scrapped.
    m_db.exec(QStringLiteral("update t_Assets set F_mainID = F_ID, F_delFlag = 0 where (F_mainID = 0 "
                             "or F_mainID is null) ")
                  + inScope,
              scope.values());
    tx.commit();
    return removed;
}

QStringList AssetStore::codeNames(const QString &kind, const std::optional<QStringList> &onlyNames)
{
    // Distinct non-empty names of one F_type from t_code, sorted by name.
    QString sql = QStringLiteral("select distinct F_name from t_code where (F_name <> '') and F_type = ? ");
    QVariantList values{kind};
    if (onlyNames) {
        // An empty filter list yields no names at all; only an unset filter returns every name.
        if (onlyNames->isEmpty())
            return {};
        QStringList marks;
        // One placeholder per name, so two names add "and F_name in (?,?) ".
        for (const QString &n : *onlyNames) {
            marks << QStringLiteral("?");
            values << n;
        }
        sql += QStringLiteral("and F_name in (%1) ").arg(marks.join(QLatin1Char(',')));
    }
    QSqlQuery q = m_db.exec(sql + QStringLiteral("order by F_name"), values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList AssetStore::methodsInUse()
{
    // Only the methods of assets that are not scrapped; group by removes repeats.
    QSqlQuery q = m_db.exec(QStringLiteral("select F_method from t_Assets where (F_delFlag = 0) and "
                                           "(F_method <> '') group by F_method order by F_method"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace toreval
