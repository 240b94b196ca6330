#pragma once
// The import wizard's grids: the sheet as read, and the preview rows with the
// mark of each row.
#include "db/ImportStore.h"
#include "io/SheetReader.h"

#include <QAbstractTableModel>

namespace toreval {

// A read-only view of a sheet: its headings as column titles, the sheet's row
// numbers down the side.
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

// The rows the import will write: the first column "状态" holds the mark of
// the row (新增, 编码已存在, 文件内编码重复, 无效：<列>，<原因>), then one
// column per mapping entry, editable: a typed text is converted to the
// column's type, and refused when it cannot be.
class PreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kMarkColumn = 0;
    // The mapping entry shown in a grid column (-1 for the mark column), and back.
    static int entryOf(int column) { return column - 1; }
    static int columnOf(int entry) { return entry + 1; }

    using QAbstractTableModel::QAbstractTableModel;
    void reset(const QList<ImportMapping> &mapping, QList<ImportRow> rows);
    void setMarks(QVector<ImportMark> marks);
    const QList<ImportMapping> &mapping() const { return m_mapping; }
    const QList<ImportRow> &rows() const { return m_rows; }
    const QVector<ImportMark> &marks() const { return m_marks; }
    // Rows of each ImportRowKind.
    QVector<int> kindCounts() const;
    // Sets the entry of the given rows to a typed text; false (nothing changed) when the text cannot
    // become a value of the column.
    bool setEntryText(int entry, const QList<int> &rows, const QString &text);
    // Removes the given rows.
    void removeRowsAt(QList<int> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void valueRefused(int entry);
    // Values were changed or rows removed: the marks are to be renewed.
    void rowsEdited();

private:
    QList<ImportMapping> m_mapping;
    QList<ImportRow> m_rows;
    QVector<ImportMark> m_marks;
};

} // namespace toreval
