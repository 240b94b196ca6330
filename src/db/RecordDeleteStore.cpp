/*
 * Deletes one row by F_ID, naming the table as the schema spells it; an unknown table or closed
 * connection throws before anything runs.
 */
#include "RecordDeleteStore.h"

#include "DbError.h"
#include "Schema.h"

namespace toreval {

void RecordDeleteStore::remove(const QString &table, int id)
{
    const TableDef *def = Schema::table(table.trimmed());
    if (!def)
        throw DbError(QStringLiteral("未知的数据表：%1").arg(table));
    const QString sql = QStringLiteral("delete from %1 where F_ID = ?").arg(def->name);
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("数据库未连接"), sql);
    m_db.exec(sql, {id});
}

} // namespace toreval
