/*
 * Reads and writes operators in OperList and their granted rights in OperLimit. OperLimit rows
 * point to an operator by name, not by id, so renames and removals must carry those rows along.
 * Every loader selects the same column list and decodes it with read, which relies on that column
 * order. save and remove group their statements in a Transaction so the operator row and its
 * rights change together. save can also refuse a stale edit by comparing the current row and
 * rights with what the editor had loaded.
 */
#include "OperatorStore.h"

namespace toreval {

namespace {
// read decodes by position, so this order must match the field order read builds the Operator in.
const QString kColumns = QStringLiteral("F_ID,F_Name,F_Flag,F_Mem,F_dept,F_deptFlag,F_deptQX");
}

OperatorStore::Operator OperatorStore::read(QSqlQuery &q)
{
    // Any nonzero F_Flag counts as disabled.
    return Operator{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toInt() != 0, q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toInt(),    q.value(6).toString()};
}

std::optional<OperatorStore::Operator> OperatorStore::load(int id)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select %1 from OperList where F_ID = ?").arg(kColumns), {id});
    if (!q.next())
        return std::nullopt;
    return read(q);
}

std::optional<OperatorStore::Operator> OperatorStore::loadByName(const QString &name)
{
    // When several operators share a name, ordering by F_ID makes the lowest id win; idByName and
    // credentials follow the same rule.
    QSqlQuery q = m_db.exec(QStringLiteral("select %1 from OperList where F_Name = ? order by F_ID").arg(kColumns),
                            {name});
    if (!q.next())
        return std::nullopt;
    return read(q);
}

std::optional<int> OperatorStore::idByName(const QString &name)
{
    const QVariant v = m_db.scalar(QStringLiteral("select F_ID from OperList where F_Name = ? order by F_ID"), {name});
    // Both an invalid and a null result are treated as no such operator.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

std::optional<OperatorStore::Credentials> OperatorStore::credentials(const QString &name, bool enabledOnly)
{
    // With enabledOnly, a disabled operator gives std::nullopt just as an unknown name does.
    QSqlQuery q = m_db.exec(QStringLiteral("select F_ID, F_PassWord from OperList where F_Name = ? ") +
                                (enabledOnly ? QStringLiteral("and F_Flag = 0 ") : QString()) +
                                QStringLiteral("order by F_ID"),
                            {name});
    if (!q.next())
        return std::nullopt;
    return Credentials{q.value(0).toInt(), q.value(1).toString()};
}

QStringList OperatorStore::enabledNames()
{
    QStringList names;
    QSqlQuery q =
        m_db.exec(QStringLiteral("select F_Name from OperList where F_Name <> '' and F_Flag = 0 order by F_ID"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

RowSource OperatorStore::listStatement(bool withDisabled)
{
    return RowSource(QStringLiteral("select F_ID,F_Name,F_Mem,F_Flag,F_dept,F_deptFlag,F_deptQX from OperList where (1=1) ") +
                     (withDisabled ? QString() : QStringLiteral("and F_Flag = 0 ")))
        .keyedBy({QStringLiteral("F_ID")});
}

QStringList OperatorStore::rightsOf(const QString &name)
{
    QStringList rights;
    QSqlQuery q = m_db.exec(QStringLiteral("select F_lmtName from OperLimit where F_OperName = ? order by F_ID"), {name});
    while (q.next())
        rights << q.value(0).toString();
    return rights;
}

QStringList OperatorStore::grantableRights()
{
    QStringList rights;
    QSqlQuery q = m_db.exec(QStringLiteral("select F_name from Limits where F_flag = 1 order by F_ID"));
    while (q.next())
        rights << q.value(0).toString();
    return rights;
}

bool OperatorStore::hasRight(const QString &name, const QString &code)
{
    // Joins the operator's granted right names to Limits to reach their codes; any single grant
    // carrying that code is enough.
    return m_db
               .scalar(QStringLiteral("select count(*) from OperLimit as o join Limits as l on o.F_lmtName = "
                                      "l.F_name where o.F_OperName = ? and l.F_code = ?"),
                       {name, code})
               .toInt()
        > 0;
}

int OperatorStore::save(const Operator &op, const std::optional<QString> &passwordHash, const QString &oldName,
                        const QStringList &rights, const std::optional<Loaded> &loaded)
{
    Transaction tx(m_db);
    int id = op.id;
    // The staleness check runs only for updates that pass loaded, and it runs inside the
    // transaction. Both rights lists are sorted first, so a different order such as {"B","A"}
    // against {"A","B"} still matches. On a mismatch the method returns 0 before any write or
    // commit.
    if (loaded && id > 0) {
        const std::optional<Operator> now = load(id);
        QStringList nowRights = now ? rightsOf(now->name.trimmed()) : QStringList();
        QStringList wasRights = loaded->rights;
        nowRights.sort();
        wasRights.sort();
        if (!now || !(*now == loaded->op) || nowRights != wasRights)
            return 0;
    }
    QVariantMap values{{QStringLiteral("fName"), op.name},
                       {QStringLiteral("mem"), op.mem},
                       {QStringLiteral("fFlag"), op.disabled ? 1 : 0},
                       {QStringLiteral("dept"), op.dept},
                       {QStringLiteral("deptFlag"), op.deptScope},
                       {QStringLiteral("deptQX"), op.permittedDepts}};
    if (passwordHash)
        values.insert(QStringLiteral("fPassword"), *passwordHash);
    if (id > 0) {
        values.insert(QStringLiteral("iID"), id);
        // The password column is only named when a hash is given, so an update without one leaves
        // the stored hash untouched.
        m_db.execNamed(QStringLiteral("update OperList set F_Name = :fName,") +
                           (passwordHash ? QStringLiteral("F_Password = :fPassword,") : QString()) +
                           QStringLiteral(" F_mem = :mem,F_Flag = :fFlag,F_dept = :dept,F_deptFlag = :deptFlag, "
                                          "F_deptQX = :deptQX where F_ID = :iID"),
                       values);
        // The rights follow a renamed operator: those of the old name go.
        if (oldName.compare(op.name, Qt::CaseInsensitive) != 0)
            m_db.exec(QStringLiteral("delete from OperLimit where F_OperName = ?"), {oldName});
    } else {
        // A new operator saved without a hash gets an empty password string.
        if (!passwordHash)
            values.insert(QStringLiteral("fPassword"), QString());
        id = int(m_db.insertReturningId(
            QStringLiteral("insert into OperList(F_Name,F_password,F_mem,F_flag,F_Dept,F_deptFlag,F_deptQX) "
                           "values(?,?,?,?,?,?,?)"),
            {op.name, values.value(QStringLiteral("fPassword")), op.mem, op.disabled ? 1 : 0, op.dept, op.deptScope,
             op.permittedDepts}));
    }
    // Rights are replaced wholesale under the current name: all of them are deleted, then each
    // listed right is inserted. A right listed twice is inserted twice.
    m_db.exec(QStringLiteral("delete from OperLimit where F_OperName = ?"), {op.name});
    for (const QString &right : rights)
        m_db.exec(QStringLiteral("insert into OperLimit(F_OperName,F_lmtName) values(?,?)"), {op.name, right});
    tx.commit();
    return id;
}

void OperatorStore::remove(int id, const QString &name)
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("delete from OperList where F_ID = ?"), {id});
    // Rights are found by name, so the name passed must be the one stored for that id, or its
    // rights stay behind.
    m_db.exec(QStringLiteral("delete from OperLimit where F_OperName = ?"), {name});
    tx.commit();
}

void OperatorStore::setPassword(int id, const QString &passwordHash)
{
    // A single statement, run without a transaction.
    m_db.exec(QStringLiteral("update OperList set F_PassWord = ? where F_ID = ?"), {passwordHash, id});
}

} // namespace toreval
