#pragma once
// The import wizard's grids: the sheet as read, and the preview rows.
#include "db/ImportStore.h"
#include "io/SheetReader.h"

#include <QAbstractTableModel>

namespace toreval {

// A read-only view of a sheet: its headings as column titles.
class SheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setSheet(SheetTable sheet);
    const SheetTable &sheet() const { return m_sheet; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    SheetTable m_sheet;
};

// The rows the import will write, one column per mapping entry, editable: a
// typed text is converted to the column's type, and refused when it cannot be.
class PreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void reset(const QList<ImportMapping> &mapping, QList<QVector<QVariant>> rows);
    const QList<ImportMapping> &mapping() const { return m_mapping; }
    const QList<QVector<QVariant>> &rows() const { return m_rows; }
    // Sets the column of the given rows to a typed text; false (nothing changed) when the text cannot
    // become a value of the column.
    bool setColumnText(int column, const QList<int> &rows, const QString &text);
    // Removes the given rows.
    void removeRowsAt(QList<int> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void valueRefused(int column);

private:
    QList<ImportMapping> m_mapping;
    QList<QVector<QVariant>> m_rows;
};

// The text a cell shows: numbers without trailing zeros, dates as yyyy-MM-dd.
QString cellText(const QVariant &value);

} // namespace toreval
