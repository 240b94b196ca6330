/*
 * Serves a DataGrid's data to reports in two ways. GridDataSource reads the grid's own rows and
 * field captions, and follows its current row through a signal connection. CurrentRowQuerySource
 * reads no rows from the grid itself: it takes the current row's key field, builds a query with
 * the list callback, and caches the rows it reads. It reads again only when that key changes. Both
 * give no fields and no rows when the grid is null or not open.
 */
#include "ui/reports/GridDataSource.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/GridReader.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace toreval {

GridDataSource::GridDataSource(DataGrid *grid)
    : m_grid(grid)
{
    if (!grid)
        return;
    // qMax keeps the row at 0 when the grid has no current row and reports -1.
    setCurrentRow(qMax(0, grid->currentRow()));
    // The connection handle is kept so the destructor can cut it; the lambda captures this, and
    // the grid can outlive the source.
    m_follow = QObject::connect(grid, &DataGrid::currentRowChanged, grid,
                                [this](int row) { setCurrentRow(qMax(0, row)); });
}

GridDataSource::~GridDataSource()
{
    QObject::disconnect(m_follow);
}

QStringList GridDataSource::fieldNames() const
{
    return m_grid && m_grid->isOpen() ? m_grid->fieldNames() : QStringList();
}

int GridDataSource::rowCount() const
{
    if (!m_grid || !m_grid->isOpen())
        return 0;
    // A report reads every row: the count may still be under way off the GUI thread.
    m_grid->model()->waitForTotals();
    return m_grid->rowCount();
}

QVariant GridDataSource::value(int row, int field) const
{
    // Rows are checked against the grid's current row count; out of range gives a null QVariant.
    if (!m_grid || !m_grid->isOpen() || row < 0 || row >= m_grid->rowCount())
        return QVariant();
    return m_grid->model()->value(row, field);
}

QString GridDataSource::readError() const
{
    return m_grid && m_grid->isOpen() ? m_grid->model()->fetchError() : QString();
}

QString GridDataSource::fieldCaption(int field) const
{
    // When the grid is null or closed, fieldNames is empty, so the range check fails before m_grid
    // is used below.
    const QStringList fields = fieldNames();
    if (field < 0 || field >= fields.size())
        return QString();
    const int position = m_grid->columnIndex(fields.at(field));
    // Uses the column's caption with spaces simplified. It falls back to the field name when the
    // grid has no column for the field or the caption is blank. Example: field "qty" with caption
    // "  Qty  shipped " gives "Qty shipped".
    if (position >= 0) {
        const QString caption = m_grid->column(position).caption.simplified();
        if (!caption.isEmpty())
            return caption;
    }
    return fields.at(field);
}

CurrentRowQuerySource::CurrentRowQuerySource(DataGrid *grid, const QString &keyField, ListOf list)
    : m_grid(grid)
    , m_keyField(keyField)
    , m_list(std::move(list))
{
}

// refresh is const yet updates the cached key, fields, rows and error, so those members must be
// mutable. The query runs on the first call, then again only when the current key differs from the
// cached one. If the grid has no database, the rows stay empty and the previous field names
// remain.
void CurrentRowQuerySource::refresh() const
{
    QVariant key;
    const bool hasRow = m_grid && m_grid->isOpen() && m_grid->rowCount() > 0 && m_grid->currentRow() >= 0;
    if (hasRow)
        key = m_grid->currentValue(m_keyField);
    if (m_loaded && key == m_key)
        return;
    m_loaded = true;
    m_key = key;
    m_rows.clear();
    Database *db = m_grid ? m_grid->database() : nullptr;
    if (!db)
        return;
    // With no current row, the list callback gets -1 instead of a key.
    const RowSource list = m_list(hasRow ? key : QVariant(-1));
    try {
        GridReader reader(*db, list);
        const QSqlRecord record = reader.fields();
        m_fields.clear();
        for (int i = 0; i < record.count(); ++i)
            m_fields << record.fieldName(i);
        // The callback returns true to keep streaming, so every row of the query is cached.
        reader.stream(GridReader::orderClause(list.pagingOrder()), [this](const QSqlRecord &r) {
            QVariantList row;
            row.reserve(r.count());
            for (int i = 0; i < r.count(); ++i)
                row << r.value(i);
            m_rows << row;
            return true;
        });
    } catch (const DbError &e) {
        m_rows.clear();
        // Only the first error is kept. A later successful read does not clear it.
        if (m_readError.isEmpty())
            m_readError = e.text();
    }
}

QString CurrentRowQuerySource::readError() const
{
    return m_readError;
}

QStringList CurrentRowQuerySource::fieldNames() const
{
    refresh();
    return m_fields;
}

int CurrentRowQuerySource::rowCount() const
{
    refresh();
    return int(m_rows.size());
}

QVariant CurrentRowQuerySource::value(int row, int field) const
{
    refresh();
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_rows.at(row).size())
        return QVariant();
    return m_rows.at(row).at(field);
}

} // namespace toreval
