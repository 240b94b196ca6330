/*
 * Keeps each grid's column layout as rows of cfg_Grid, one row per field under the layout key in
 * F_name. load turns each row into a Column and brings width, alignment and footer type back to
 * values the grid understands. save writes the list back in its order as F_Order, inside one
 * transaction.
 */
#include "GridLayoutStore.h"

namespace toreval {

QList<GridLayoutStore::Column> GridLayoutStore::load(const QString &key)
{
    QList<Column> columns;
    QSqlQuery q = m_db.exec(
        QStringLiteral("select F_FieldName,F_Caption,F_Width,F_Visible,F_ReadOnly,F_Alignment,F_DisplayFormat,"
                       "F_FooterValue,F_FooterType from cfg_Grid where (F_name = ? and F_FieldName <> '') "
                       "order by F_Order"),
        {key});
    while (q.next()) {
        Column c;
        c.fieldName = q.value(0).toString().trimmed();
        // A field name of blanks alone is skipped here, since the query only leaves out names that
        // are exactly empty.
        if (c.fieldName.isEmpty())
            continue;
        c.caption = q.value(1).toString();
        // A null width falls back to 80, the same as Column's default, but a stored 0 stays 0.
        c.width = q.value(2).isNull() ? 80 : q.value(2).toInt();
        c.visible = q.value(3).toInt() != 0;
        c.readOnly = q.value(4).toInt() != 0;
        // Any value but 0, 1 and 2 keeps the default alignment.
        const int align = q.value(5).isNull() ? -1 : q.value(5).toInt();
        // For example, a stored 5 or a null both become -1.
        c.alignment = (align >= 0 && align <= 2) ? align : -1;
        c.displayFormat = q.value(6).toString();
        c.footerValue = q.value(7).toString();
        const int footer = q.value(8).toInt();
        // Any other stored value, such as 3, becomes 0 (no footer).
        c.footerType = (footer == 1 || footer == 2) ? footer : 0;
        columns << c;
    }
    return columns;
}

void GridLayoutStore::save(const QString &key, const QList<Column> &columns)
{
    // save matches rows on the lower-cased key, while load passes the key as given.
    const QString storedKey = key.toLower();
    Transaction tx(m_db);
    // The list index becomes F_Order. A column whose field has no row for the key matches nothing
    // and is left out without an error.
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns.at(i);
        m_db.exec(QStringLiteral("update cfg_Grid set F_Caption = ?,F_Width = ?,F_ReadOnly = ?,F_Visible = ?,"
                                 "F_Order = ?,F_Alignment = ?,F_DisplayFormat = ?,F_FooterValue = ?,"
                                 "F_FooterType = ? where (F_name = ? and F_FieldName = ?) "),
                  {c.caption, c.width, c.readOnly ? 1 : 0, c.visible ? 1 : 0, i, c.alignment, c.displayFormat,
                   c.footerValue, (c.footerType == 1 || c.footerType == 2) ? c.footerType : 0, storedKey,
                   c.fieldName});
    }
    // This is reached only when every update succeeded.
    tx.commit();
}

} // namespace toreval
