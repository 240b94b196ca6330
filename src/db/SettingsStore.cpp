/*
 * Reads and writes the register's settings: the company row in SysInfo and the option rows in
 * KeyValue, through the connection m_db. Reads take the first SysInfo row by F_ID, but updates
 * write every SysInfo row. Option values pair with KeyValue rows in F_ID order, up to fifteen.
 * Field limits come from the schema's latest table definitions, not from the database.
 */
#include "SettingsStore.h"

#include "Schema.h"

namespace toreval {

// Returns nothing when SysInfo has no row; otherwise the first row by F_ID, without the backup
// path.
std::optional<SettingsStore::Company> SettingsStore::company()
{
    QSqlQuery q = m_db.exec(QStringLiteral("select F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, "
                                           "F_Email, F_Enroler, F_Mem from SysInfo order by F_ID"));
    if (!q.next())
        return std::nullopt;
    return Company{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                   q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                   q.value(6).toString(), q.value(7).toString(), q.value(8).toString()};
}

void SettingsStore::saveCompany(const Company &c)
{
    Transaction tx(m_db);
    // There is no where clause, so every SysInfo row gets these values; a newly created database
    // holds one row.
    m_db.exec(QStringLiteral("update SysInfo set F_Code = ?, F_Name = ?, F_Manager = ?, F_Phone = ?, F_HandPhone = ?, "
                             "F_HomePage = ?, F_Email = ?, F_Enroler = ?, F_Mem = ?"),
              {c.code, c.name, c.manager, c.phone, c.handPhone, c.homepage, c.email, c.enroler, c.mem});
    tx.commit();
}

QString SettingsStore::companyName()
{
    const QVariant v = m_db.scalar(QStringLiteral("select F_Code from SysInfo order by F_ID"));
    // A null value, from a missing row or an empty column, reads as an empty text.
    return v.isNull() ? QString() : v.toString();
}

QString SettingsStore::backupFolder()
{
    const QVariant v = m_db.scalar(QStringLiteral("select F_BakPath from SysInfo order by F_ID"));
    return v.isNull() ? QString() : v.toString();
}

void SettingsStore::setBackupFolder(const QString &folder)
{
    m_db.exec(QStringLiteral("update SysInfo set F_BakPath = ?"), {folder});
}

QStringList SettingsStore::optionValues()
{
    QStringList values;
    QSqlQuery q = m_db.exec(QStringLiteral("select F_Value from KeyValue order by F_ID"));
    // Reads at most fifteen values, in the same F_ID order that saveOptionValues writes.
    while (values.size() < 15 && q.next())
        values << q.value(0).toString();
    return values;
}

void SettingsStore::saveOptionValues(const QStringList &values)
{
    Transaction tx(m_db);
    QVariantList ids;
    QSqlQuery q = m_db.exec(QStringLiteral("select F_ID from KeyValue order by F_ID"));
    // Updates as many rows as both the values and the rows allow, capped at fifteen: with 20
    // values and 12 rows, 12 rows change, the rest of the values are dropped, and no row is added.
    while (ids.size() < qMin(15, int(values.size())) && q.next())
        ids << q.value(0);
    for (int r = 0; r < ids.size(); ++r)
        m_db.exec(QStringLiteral("update KeyValue set F_Value = ? where F_ID = ?"), {values.at(r), ids.at(r)});
    tx.commit();
}

int SettingsStore::companyFieldLimit(const QString &column)
{
    // Returns the text size from the latest schema, e.g. 255 for F_Name; 0 for a non-text or
    // unknown column.
    if (const TableDef *t = Schema::table(QStringLiteral("SysInfo"))) {
        for (const ColumnDef &c : t->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.size;
    }
    return 0;
}

} // namespace toreval
