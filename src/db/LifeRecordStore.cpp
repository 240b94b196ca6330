/*
 * Builds and runs the statements behind the change, repair and loan record windows.
 * `LifeRecordDef::of` supplies each kind's table, date column, approver column and its query and
 * side-list columns. `listStatement` and `sideListStatement` build SQL whose bound values must
 * follow the order of its placeholders. `save`, `setApprover` and `remove` each read before they
 * write inside one `Transaction` and commit only on the success path. `save` checks the asset's
 * existence and scope, compares the stored row with the loaded one, then writes the record and an
 * optional asset change together.
 */
#include "LifeRecordStore.h"

#include "RowCompare.h"

#include "Database.h"
#include "DbError.h"
#include "Dialect.h"

#include <QSqlField>
#include <QSqlQuery>

namespace toreval {

namespace {

// A planned return date whose text sorts before this one counts as having no date in
// `loanOverdue`.
const QString kNoDate = QStringLiteral("1901-08-14");

// The zero-padded year-month-day form makes text comparison agree with date order, which both the
// range filter values and `loanOverdue` rely on.
QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// An empty `QSqlRecord` stands for "no row"; callers test `isEmpty()` rather than a flag.
QSqlRecord firstRow(QSqlQuery q)
{
    return q.next() ? q.record() : QSqlRecord();
}

} // namespace

// The three definitions are built once on first call. `queryCaptions`/`queryColumns` and the four
// list fields are parallel lists indexed by the same type number. Any kind other than Repairs or
// Loans gets the change definition.
const LifeRecordDef &LifeRecordDef::of(RecordKind kind)
{
    static const LifeRecordDef changes{
        RecordKind::Changes,
        QStringLiteral("t_BGrec"),
        QStringLiteral("F_BGdate"),
        QStringLiteral("F_PZemp"),
        {QStringLiteral("资产编号"), QStringLiteral("资产名称"), QStringLiteral("规格型号"), QStringLiteral("国标编码"),
         QStringLiteral("存放地点"), QStringLiteral("其他变更信息"), QStringLiteral("备注")},
        // 其他变更信息 searches the reason of the change.
        {{QStringLiteral("F_ZCcode")}, {QStringLiteral("F_ZCname")}, {QStringLiteral("F_spec")}, {QStringLiteral("F_GBcode")},
         {QStringLiteral("F_Address"), QStringLiteral("F_BGaddress")}, {QStringLiteral("F_BGmem")}, {QStringLiteral("F_memo1")}},
        {QStringLiteral("使用情况"), QStringLiteral("保管员"), QStringLiteral("使用部门"), QStringLiteral("申请人"),
         QStringLiteral("批准人")},
        {QStringLiteral("使用情况"), QStringLiteral("保管员"), QStringLiteral("使用部门"), QStringLiteral("申请人"),
         QStringLiteral("批准人")},
        {{QStringLiteral("F_useState"), QStringLiteral("F_BGuseState")},
         {QStringLiteral("F_user"), QStringLiteral("F_BGuser")},
         {QStringLiteral("F_useDept"), QStringLiteral("F_BGuseDept")},
         {QStringLiteral("F_STemp")},
         {QStringLiteral("F_PZemp")}},
        {QStringLiteral("usestate"), QStringLiteral("user"), QStringLiteral("usedept"), QStringLiteral("user"),
         QStringLiteral("user")},
    };
    // Repairs have no code list types, so every side list of theirs is read from the record
    // table's own column.
    static const LifeRecordDef repairs{
        RecordKind::Repairs,
        QStringLiteral("t_AssetXL"),
        QStringLiteral("F_SendDate"),
        QStringLiteral("F_PZemp"),
        {QStringLiteral("资产编号"), QStringLiteral("资产名称"), QStringLiteral("规格型号"), QStringLiteral("国标编码"),
         QStringLiteral("故障描述"), QStringLiteral("修理描述"), QStringLiteral("备注")},
        {{QStringLiteral("F_ZCcode")}, {QStringLiteral("F_ZCname")}, {QStringLiteral("F_spec")}, {QStringLiteral("F_GBcode")},
         {QStringLiteral("F_memo1")}, {QStringLiteral("F_memo2")}, {QStringLiteral("F_memo3")}},
        {QStringLiteral("使用情况"), QStringLiteral("保管员"), QStringLiteral("使用部门"), QStringLiteral("申请人"),
         QStringLiteral("批准人")},
        {QStringLiteral("使用情况"), QStringLiteral("保管员"), QStringLiteral("使用部门"), QStringLiteral("申请人"),
         QStringLiteral("批准人")},
        {{QStringLiteral("F_useState")}, {QStringLiteral("F_user")}, {QStringLiteral("F_useDept")}, {QStringLiteral("F_STemp")},
         {QStringLiteral("F_PZemp")}},
        {QString(), QString(), QString(), QString(), QString()},
    };
    // Loans have four side-list types, not five. Their approver column `F_empName` is also what
    // the 批 准 人 query searches.
    static const LifeRecordDef loans{
        RecordKind::Loans,
        QStringLiteral("t_AssetJY"),
        QStringLiteral("F_JYdate"),
        QStringLiteral("F_empName"),
        {QStringLiteral("资产编号"), QStringLiteral("资产名称"), QStringLiteral("规格型号"), QStringLiteral("国标编码"),
         QStringLiteral("借 用 人"), QStringLiteral("批 准 人"), QStringLiteral("备    注")},
        {{QStringLiteral("F_ZCcode")}, {QStringLiteral("F_ZCname")}, {QStringLiteral("F_spec")}, {QStringLiteral("F_GBcode")},
         {QStringLiteral("F_JYname")}, {QStringLiteral("F_empName")}, {QStringLiteral("F_memo1")}},
        {QStringLiteral("使用情况"), QStringLiteral("保 管 员"), QStringLiteral("使用部门"), QStringLiteral("借用部门")},
        {QStringLiteral("使用情况"), QStringLiteral("保管员"), QStringLiteral("使用部门"), QStringLiteral("借用部门")},
        {{QStringLiteral("F_useState")}, {QStringLiteral("F_user")}, {QStringLiteral("F_useDept")}, {QStringLiteral("F_JYdept")}},
        {QString(), QString(), QString(), QString()},
    };
    switch (kind) {
    case RecordKind::Repairs:
        return repairs;
    case RecordKind::Loans:
        return loans;
    default:
        return changes;
    }
}

// Whitespace-only texts count as empty. `!(x > 0)` makes 0 and negative values count as unset,
// matching what `applyStatement` leaves out.
bool AssetChange::isEmpty() const
{
    return useState.trimmed().isEmpty() && user.trimmed().isEmpty() && useDept.trimmed().isEmpty() &&
           address.trimmed().isEmpty() && !(originValue > 0) && !(amount > 0);
}

// Scope values are appended first because the scope clause sits in the subquery, before every
// later placeholder.
RowSource LifeRecordStore::listStatement(const LifeRecordFilter &f)
{
    const LifeRecordDef &def = LifeRecordDef::of(f.kind);
    RowSource st;
    // Records of scrapped assets, of no asset and of assets outside the scope are never listed.
    st.sql = QStringLiteral("select * from %1 where (F_mainID in (select F_mainID from t_Assets where F_delFlag = 0 ")
                 .arg(def.table) +
             f.scope.clause(QStringLiteral("F_useDept")) + QStringLiteral(")) ");
    st.values += f.scope.values();
    if (f.from) {
        st.sql += QStringLiteral("and %1 >= ? ").arg(def.dateColumn);
        st.values << dateText(*f.from);
    }
    if (f.to) {
        st.sql += QStringLiteral("and %1 <= ? ").arg(def.dateColumn);
        st.values << dateText(*f.to);
    }
    // An out-of-range `queryType` silently drops the text filter. Each searched column gets its
    // own placeholder and value. Example: for changes, type 4 (存放地点) yields `F_Address like ?` or
    // `F_BGaddress like ?` with two bound values `%text%`.
    if (f.queryType >= 0 && f.queryType < def.queryColumns.size()) {
        // An empty text still leaves out the rows where the column is null.
        QStringList parts;
        for (const QString &col : def.queryColumns[f.queryType]) {
            parts << QStringLiteral("%1 like ?").arg(col) + Dialect::likeEscapeClause();
            st.values << QStringLiteral("%") + Dialect::escapeLike(f.queryText.trimmed()) + QStringLiteral("%");
        }
        st.sql += QStringLiteral("and (") + parts.join(QStringLiteral("or ")) + QStringLiteral(") ");
    }
    // An empty `sideName` means 全部 and adds no condition; each listed column gets its own copy of
    // the name as a bound value.
    if (!f.sideName.isEmpty() && f.listType >= 0 && f.listType < def.listColumns.size()) {
        QStringList parts;
        for (const QString &col : def.listColumns[f.listType]) {
            parts << QStringLiteral("%1 = ?").arg(col);
            st.values << f.sideName;
        }
        st.sql += QStringLiteral("and (") + parts.join(QStringLiteral(" or ")) + QStringLiteral(") ");
    }
    // Without `includeReturned` only loans with `F_flag` 0 are listed, the state `loanOverdue`
    // treats as still lent out.
    if (f.kind == RecordKind::Loans && !f.includeReturned)
        st.sql += QStringLiteral("and F_flag = 0 ");
    // `F_ID` breaks ties among records of the same date and keys the rows.
    return st.orderBy(def.dateColumn).keyedBy({QStringLiteral("F_ID")});
}

QStringList LifeRecordStore::sideList(RecordKind kind, int listType, const DeptScope &scope)
{
    const BoundStatement st = sideListStatement(kind, listType, scope);
    QStringList names;
    // An out-of-range list type yields empty sql and an empty list without touching the database.
    if (st.sql.isEmpty())
        return names;
    QSqlQuery q = m_db.exec(st.sql, st.values);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

BoundStatement LifeRecordStore::sideListStatement(RecordKind kind, int listType, const DeptScope &scope)
{
    const LifeRecordDef &def = LifeRecordDef::of(kind);
    if (listType < 0 || listType >= def.listColumns.size())
        return {};
    // A non-empty code type takes names from `t_code` with no scope applied. For changes every
    // list type has one, e.g. type 3 (申请人) reads type "user".
    const QString codeType = def.listCodeTypes.value(listType);
    if (!codeType.isEmpty())
        return {QStringLiteral("select distinct F_name from t_code where (F_name <> '') and F_type = ? order by F_name"),
                {codeType}};
    // Only the first filtered column feeds the names. Example: repairs type 1 lists distinct
    // `F_user` of `t_AssetXL` for in-use assets within scope.
    const QString col = def.listColumns[listType].first();
    BoundStatement st;
    st.sql = QStringLiteral("select distinct %1 as F_name from %2 where F_mainID in (select F_mainID from t_Assets "
                            "where F_delFlag = 0 ")
                 .arg(col, def.table) +
             scope.clause(QStringLiteral("F_useDept")) +
             QStringLiteral(") and (%1 <> '') order by 1").arg(col);
    st.values = scope.values();
    return st;
}

BoundStatement LifeRecordStore::applyStatement(const AssetChange &c, int assetMainId)
{
    BoundStatement st;
    QStringList sets;
    // Texts are trimmed before binding, and a blank text adds no assignment, so a change never
    // clears a column.
    auto text = [&](const char *col, const QString &v) {
        if (!v.trimmed().isEmpty()) {
            sets << QStringLiteral("%1 = ?").arg(QLatin1String(col));
            st.values << v.trimmed();
        }
    };
    text("F_useState", c.useState);
    text("F_user", c.user);
    text("F_useDept", c.useDept);
    text("F_Address", c.address);
    // A value of 0 is never applied: a change cannot set the original value or quantity to 0.
    if (c.originValue > 0) {
        sets << QStringLiteral("F_OriginValue = ?");
        st.values << c.originValue;
    }
    if (c.amount > 0) {
        sets << QStringLiteral("F_Amount = ?");
        st.values << c.amount;
    }
    // Empty sql tells `save` there is nothing to apply to the asset.
    if (sets.isEmpty())
        return {};
    st.sql = QStringLiteral("update t_Assets set ") + sets.join(QStringLiteral(", ")) +
             QStringLiteral(" where F_mainID = ?");
    // The asset key is bound last, matching the trailing `where F_mainID = ?`.
    st.values << assetMainId;
    return st;
}

QSqlRecord LifeRecordStore::load(RecordKind kind, int id)
{
    return firstRow(m_db.exec(QStringLiteral("select * from %1 where F_ID = ?").arg(LifeRecordDef::of(kind).table), {id}));
}

QSqlRecord LifeRecordStore::assetByCode(const QString &code, const DeptScope &scope)
{
    QVariantList values{code};
    values += scope.values();
    // Code match is exact. When several in-use assets within scope share it, the lowest `F_ID` is
    // returned.
    return firstRow(m_db.exec(QStringLiteral("select * from t_Assets where F_code = ? and F_delFlag = 0 ") +
                                  scope.clause(QStringLiteral("F_useDept")) + QStringLiteral("order by F_ID"),
                              values));
}

QSqlRecord LifeRecordStore::assetById(int id)
{
    // The id is matched against both `F_ID` and `F_mainID`; the lowest `F_ID` comes first.
    return firstRow(m_db.exec(QStringLiteral("select * from t_Assets where F_ID = ? or F_mainID = ? order by F_ID"),
                              {id, id}));
}

bool LifeRecordStore::assetInScope(int mainId, const DeptScope &scope)
{
    QVariantList values{mainId};
    values += scope.values();
    return m_db
               .scalar(QStringLiteral("select count(*) from t_Assets where F_mainID = ? and F_delFlag = 0 ") +
                           scope.clause(QStringLiteral("F_useDept")),
                       values)
               .toInt() > 0;
}

LifeRecordStore::SaveResult LifeRecordStore::save(RecordKind kind, int id, const RecordFields &fields,
                                                  const QSqlRecord &loaded, const DeptScope &scope,
                                                  const std::optional<AssetChange> &apply)
{
    const LifeRecordDef &def = LifeRecordDef::of(kind);
    SaveResult result;
    int mainId = 0;
    // The asset comes from the fields themselves; the column name is matched ignoring case, and
    // the last `F_mainID` given wins.
    for (const auto &[col, value] : fields)
        if (col.compare(QLatin1String("F_mainID"), Qt::CaseInsensitive) == 0)
            mainId = value.toInt();

    // A modification compares the stored record with the one loaded and writes it with nothing between.
    Transaction tx(m_db, Transaction::CheckThenWrite);
    // With a default `DeptScope` this tests only that the asset exists and is in use, so NoAsset
    // is decided before OutOfScope.
    if (mainId <= 0 || !assetInScope(mainId, DeptScope())) {
        result.outcome = Outcome::NoAsset;
        return result;
    }
    if (!assetInScope(mainId, scope)) {
        result.outcome = Outcome::OutOfScope;
        return result;
    }
    if (apply && !apply->useDept.trimmed().isEmpty()) {
        const QString dept = apply->useDept.trimmed();
        // OwnDept accepts only the operator's own department (case ignored), ListedDepts only a
        // permitted one, and any other scope accepts all. Example: permitted {"A","B"} accepts a
        // move to "b".
        const bool allowed = scope.scope() == DeptScope::OwnDept
                                 ? dept.compare(scope.ownDept(), Qt::CaseInsensitive) == 0
                             : scope.scope() == DeptScope::ListedDepts
                                 ? scope.permittedDepts().contains(dept, Qt::CaseInsensitive)
                                 : true;
        if (!allowed) {
            result.outcome = Outcome::OutOfScope;
            return result;
        }
    }
    QStringList cols;
    QVariantList values;
    for (const auto &[col, value] : fields) {
        // Column names go into the SQL text unbound, so each is checked before any write is
        // issued.
        if (!isPlainColumnName(col))
            throw DbError(QStringLiteral("not a column name: %1").arg(col));
        cols << col;
        values << value;
    }
    if (id > 0) {
        const QSqlRecord now = rowToWrite(m_db, def.table, id);
        if (now.isEmpty()) {
            result.outcome = Outcome::Vanished;
            return result;
        }
        // Another operator's edit since loading leaves the record as stored and reports Changed.
        if (!rowUnchanged(loaded, now)) {
            result.outcome = Outcome::Changed;
            return result;
        }
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        // The id is bound last, after one value per column, to match `where F_ID = ?`.
        values << id;
        m_db.exec(QStringLiteral("update %1 set %2 where F_ID = ?").arg(def.table, sets.join(QStringLiteral(", "))), values);
        result.id = id;
    } else {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        m_db.exec(QStringLiteral("insert into %1(%2) values(%3)")
                      .arg(def.table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  values);
        // The new id is read as the table's highest `F_ID` inside the same transaction as the
        // insert.
        result.id = m_db.scalar(QStringLiteral("select max(F_ID) from %1").arg(def.table)).toInt();
    }
    // The asset change is written after the record and commits or is abandoned with it.
    if (apply) {
        const BoundStatement st = applyStatement(*apply, mainId);
        if (!st.sql.isEmpty())
            m_db.exec(st.sql, st.values);
    }
    tx.commit();
    return result;
}

bool LifeRecordStore::setApprover(RecordKind kind, int id, const QString &approver)
{
    const LifeRecordDef &def = LifeRecordDef::of(kind);
    Transaction tx(m_db);
    // An empty approver is written too, which withdraws the approval.
    const bool exists = m_db.scalar(QStringLiteral("select count(*) from %1 where F_ID = ?").arg(def.table), {id}).toInt() > 0;
    if (!exists)
        return false;
    m_db.exec(QStringLiteral("update %1 set %2 = ? where F_ID = ?").arg(def.table, def.approverColumn), {approver, id});
    tx.commit();
    return true;
}

LifeRecordStore::RemoveOutcome LifeRecordStore::remove(RecordKind kind, int id)
{
    const LifeRecordDef &def = LifeRecordDef::of(kind);
    Transaction tx(m_db, Transaction::CheckThenWrite);
    // The row is read with the approver column passed in, and its first value is tested. A
    // non-blank approver keeps the record, and the delete is never issued.
    const QSqlRecord row = rowToWrite(m_db, def.table, id, def.approverColumn);
    if (row.isEmpty())
        return RemoveOutcome::Vanished;
    if (!row.value(0).toString().trimmed().isEmpty())
        return RemoveOutcome::Approved;
    m_db.exec(QStringLiteral("delete from %1 where F_ID = ?").arg(def.table), {id});
    tx.commit();
    return RemoveOutcome::Removed;
}

// A non-zero `F_flag` means returned. The first 10 characters of the stored planned date are
// compared as text, and a date equal to the day is not yet overdue.
bool loanOverdue(const QSqlRecord &loan, const QDate &day)
{
    if (loan.value(QStringLiteral("F_flag")).toInt() != 0)
        return false;
    const QString planned = storedText(loan.value(QStringLiteral("F_NHdate"))).left(10);
    if (planned.isEmpty() || planned < kNoDate)
        return false;
    return planned < dateText(day);
}

} // namespace toreval
