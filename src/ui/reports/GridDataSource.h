#pragma once
// Report rows read from a window's data grid: its statement's fields, its rows in the grid's
// current order (read page by page as the report asks for them), the grid's column titles as
// captions of the data exports, and the grid's current row as the source's current row. Once
// the grid is destroyed the source has no rows.
#include "db/RowSource.h"
#include "reports/DataSource.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace toreval {

class DataGrid;

class GridDataSource : public DataSource
{
public:
    explicit GridDataSource(DataGrid *grid);
    ~GridDataSource() override;

    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    using DataSource::value;
    QString fieldCaption(int field) const override;
    QString readError() const override; // a page of the grid that could not be read

    DataGrid *grid() const { return m_grid; }

private:
    QPointer<DataGrid> m_grid;
    QMetaObject::Connection m_follow;
};

// The rows of a store's list for the current row of a data grid: the list is asked for with the
// grid's current value of `keyField`; the rows are read again when that value changes. Used for records the main window shows in a list rather than a grid (pictures).
class CurrentRowQuerySource : public DataSource
{
public:
    // The list of the grid's current row: list(value of keyField), or list(-1) without a row.
    using ListOf = std::function<RowSource(const QVariant &)>;
    CurrentRowQuerySource(DataGrid *grid, const QString &keyField, ListOf list);

    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    using DataSource::value;
    QString readError() const override;

private:
    void refresh() const;

    QPointer<DataGrid> m_grid;
    QString m_keyField;
    ListOf m_list;
    mutable bool m_loaded = false;
    mutable QVariant m_key;
    mutable QStringList m_fields;
    mutable QList<QVariantList> m_rows;
    mutable QString m_readError;
};

} // namespace toreval
