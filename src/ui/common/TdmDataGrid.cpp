// The data module's grid services: column layouts kept in cfg_Grid, the
// column chooser, opening a statement as a grid's rows, and printing a grid.
#include "TdmData.h"

#include "DataGrid.h"
#include "GridPrinter.h"
#include "MessageService.h"
#include "ui/common/TFrmDispFieldXZ.h"

#include <QSqlQuery>

namespace toreval {

namespace {
QString operationFailed()
{
    return TdmData::tr("操作失败，请检查数据连接... ");
}
} // namespace

void TdmData::LoadGridLayout(DataGrid *grid, const QString &key)
{
    if (!grid)
        return;
    if (!m_db) {
        ShowMess(operationFailed(), MsgError);
        return;
    }
    QList<GridColumn> columns;
    try {
        QSqlQuery q = m_db->exec(
            QStringLiteral("select F_FieldName,F_Caption,F_Width,F_Visible,F_ReadOnly,F_Alignment,F_DisplayFormat,"
                           "F_FooterValue,F_FooterType from cfg_Grid where (F_name = ? and F_FieldName <> '') "
                           "order by F_Order"),
            {key});
        while (q.next()) {
            GridColumn c;
            c.fieldName = q.value(0).toString().trimmed();
            if (c.fieldName.isEmpty())
                continue;
            c.caption = q.value(1).toString();
            c.width = q.value(2).isNull() ? 80 : q.value(2).toInt();
            c.visible = q.value(3).toInt() != 0;
            c.readOnly = q.value(4).toInt() != 0;
            // 0 left, 1 centre, 2 right; any other value keeps the default.
            const int align = q.value(5).isNull() ? -1 : q.value(5).toInt();
            c.alignment = (align >= 0 && align <= 2) ? align : GridColumn::AlignAuto;
            c.displayFormat = q.value(6).toString();
            c.footerValue = q.value(7).toString();
            const int footer = q.value(8).toInt();
            c.footerType = (footer == 1 || footer == 2) ? footer : GridColumn::FooterNone;
            columns << c;
        }
    } catch (const DbError &) {
        // The grid keeps the columns it had.
        ShowMess(operationFailed(), MsgError);
        return;
    }
    // A key without rows leaves the grid's own columns.
    if (columns.isEmpty())
        return;
    grid->setColumns(columns);
}

void TdmData::SaveGridLayout(DataGrid *grid, const QString &key)
{
    if (!grid)
        return;
    if (!m_db) {
        ShowMess(operationFailed(), MsgError);
        return;
    }
    const QString storedKey = key.toLower();
    const QList<GridColumn> columns = grid->columns();
    // Only rows that exist are updated; each column that fails reports its own
    // error and the others are still saved.
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn &c = columns.at(i);
        int align = c.alignment;
        if (align < 0 || align > 2) {
            // The alignment the column shows: numbers right, the rest left.
            const bool numeric = grid->rowCount() > 0 && gridcell::isNumeric(grid->value(0, c.fieldName));
            align = numeric ? GridColumn::AlignRight : GridColumn::AlignLeft;
        }
        const int footer = (c.footerType == 1 || c.footerType == 2) ? c.footerType : 0;
        try {
            m_db->exec(QStringLiteral("update cfg_Grid set F_Caption = ?,F_Width = ?,F_ReadOnly = ?,F_Visible = ?,"
                                      "F_Order = ?,F_Alignment = ?,F_DisplayFormat = ?,F_FooterValue = ?,"
                                      "F_FooterType = ? where (F_name = ? and F_FieldName = ?) "),
                       {c.caption, c.width, c.readOnly ? 1 : 0, c.visible ? 1 : 0, i, align, c.displayFormat,
                        c.footerValue, footer, storedKey, c.fieldName});
        } catch (const DbError &) {
            ShowMess(operationFailed(), MsgError);
        }
    }
}

void TdmData::ChooseGridColumns(DataGrid *grid)
{
    if (!grid)
        return;
    // Confirmed: one "1"/"0" per column; cancelled: nothing, nothing changes.
    grid->applyVisibilityList(TFrmDispFieldXZ::execFor(grid, grid->window()));
}

bool TdmData::OpenQuery(const QString &sql, const QVariantList &values, DataGrid *grid)
{
    if (!grid)
        return false;
    QString error;
    if (!m_db || !grid->open(*m_db, sql, values, &error)) {
        grid->close();
        ShowMess(tr("打开操作失败，请检查数据连接... "), MsgError);
        return false;
    }
    return true;
}

void TdmData::PrintGrid(DataGrid *grid, const QString &title, int option, const QString &footer,
                        const QString &header)
{
    if (!grid)
        return;
    GridPrinter printer(grid);
    printer.setTitle(title);
    printer.setOption(option);
    printer.setHeaderText(header);
    printer.setFooterText(footer);
    printer.preview(grid->window());
}

} // namespace toreval
