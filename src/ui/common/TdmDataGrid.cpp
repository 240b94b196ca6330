// The data module's grid services: column layouts kept in cfg_Grid, the
// column chooser, opening a statement as a grid's rows, and printing a grid.
#include "TdmData.h"
#include "DbErrorMessage.h"

#include "DataGrid.h"
#include "GridPrinter.h"
#include "MessageService.h"
#include "db/GridLayoutStore.h"
#include "ui/common/TFrmDispFieldXZ.h"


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
    QList<GridColumn> columns;
    try {
        if (!m_db)
            throw DbError(QStringLiteral("数据库未连接"));
        for (const GridLayoutStore::Column &s : GridLayoutStore(*m_db).load(key)) {
            GridColumn c(s.fieldName, s.caption, s.width);
            c.visible = s.visible;
            c.readOnly = s.readOnly;
            c.alignment = s.alignment;
            c.displayFormat = s.displayFormat;
            c.footerValue = s.footerValue;
            c.footerType = s.footerType;
            columns << c;
        }
    } catch (const DbError &e) {
        // The grid keeps the columns it had.
        showDbError(operationFailed(), e);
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
    QList<GridLayoutStore::Column> columns;
    for (const GridColumn &c : grid->columns()) {
        int align = c.alignment;
        if (align < 0 || align > 2) {
            // The alignment the column shows: numbers right, the rest left.
            const bool numeric = grid->rowCount() > 0 && gridcell::isNumeric(grid->value(0, c.fieldName));
            align = numeric ? GridColumn::AlignRight : GridColumn::AlignLeft;
        }
        columns << GridLayoutStore::Column{c.fieldName, c.caption,       c.width,       c.visible, c.readOnly,
                                           align,       c.displayFormat, c.footerValue, c.footerType};
    }
    // One transaction: the layout is saved whole or not at all, and a
    // failure is reported once.
    try {
        if (!m_db)
            throw DbError(QStringLiteral("数据库未连接"));
        GridLayoutStore(*m_db).save(key, columns);
    } catch (const DbError &e) {
        showDbError(operationFailed(), e);
    }
}

void TdmData::ChooseGridColumns(DataGrid *grid)
{
    if (!grid)
        return;
    // Confirmed: one "1"/"0" per column; cancelled: nothing, nothing changes.
    grid->applyVisibilityList(TFrmDispFieldXZ::execFor(grid, grid->window()));
}

bool TdmData::OpenQuery(const RowSource &source, DataGrid *grid)
{
    if (!grid)
        return false;
    QString error;
    if (!m_db || !grid->open(*m_db, source, &error)) {
        grid->close();
        // A closed connection fails without a reason of the driver's.
        if (!m_db || (error.trimmed().isEmpty() && !m_db->isOpen()))
            error = QStringLiteral("数据库未连接");
        showDbError(tr("打开操作失败，请检查数据连接... "), error);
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
