/*
 * Table models for the import wizard. SheetModel holds one SheetTable, which is replaced whole
 * through a model reset. PreviewModel keeps the mapping, the rows and one mark per row, and reset,
 * setMarks and removeRowsAt keep the marks the same length as the rows. Grid column 0 shows the
 * mark, and column c shows mapping entry c - 1. Edits go through setEntryText, which converts the
 * text and emits rowsEdited so the owner can compute fresh marks and hand them back through
 * setMarks; a refused text emits valueRefused instead.
 */
#include "ImportModels.h"

#include "io/AssetImport.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace toreval {

void SheetModel::setSheet(SheetTable sheet)
{
    beginResetModel();
    m_sheet = std::move(sheet);
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.rows.size());
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.headings.size());
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QVariant value = m_sheet.rows.at(index.row()).value(index.column());
    if (role == Qt::DisplayRole)
        return AssetImport::displayText(value);
    // A cell holding a CellError shows its reason as a tooltip and is drawn in dark red.
    if (role == Qt::ToolTipRole)
        return CellError::holds(value) ? value.value<CellError>().reason : AssetImport::displayText(value);
    if (role == Qt::ForegroundRole && CellError::holds(value))
        return QBrush(QColor(0xb0, 0, 0));
    return QVariant();
}

QVariant SheetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (o == Qt::Horizontal)
        return section < m_sheet.headings.size() ? m_sheet.headings.at(section) : QString();
    return section < m_sheet.rows.size() ? m_sheet.rows.at(section).number : section + 2; // the sheet's row number
}

void PreviewModel::reset(const QList<ImportMapping> &mapping, QList<ImportRow> rows)
{
    beginResetModel();
    m_mapping = mapping;
    m_rows = std::move(rows);
    // Marks start default-constructed, one per row, so data() can look up the mark of any row
    // before real marks arrive.
    m_marks = QVector<ImportMark>(m_rows.size());
    endResetModel();
}

void PreviewModel::setMarks(QVector<ImportMark> marks)
{
    // Marks of the wrong length are dropped without notice, leaving the current ones in place.
    if (marks.size() != m_rows.size())
        return;
    m_marks = std::move(marks);
    // A single dataChanged call covers the whole grid, mark column included.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
}

QVector<int> PreviewModel::kindCounts() const
{
    // There is one counter per ImportRowKind, indexed by the kind's integer value; five are kept,
    // matching the five kinds data() colours.
    QVector<int> counts(5, 0);
    for (const ImportMark &m : m_marks)
        ++counts[int(m.kind)];
    return counts;
}

bool PreviewModel::setEntryText(int entry, const QList<int> &rows, const QString &text)
{
    if (entry < 0 || entry >= m_mapping.size())
        return false;
    bool ok = false;
    // The text is converted once for every row. A failure leaves all rows unchanged and emits only
    // valueRefused.
    const QVariant value = AssetImport::convert(text, m_mapping.at(entry), &ok);
    if (!ok) {
        emit valueRefused(entry);
        return false;
    }
    for (int r : rows) {
        if (r < 0 || r >= m_rows.size())
            continue;
        QVector<QVariant> &values = m_rows[r].values;
        // A row shorter than the mapping is padded to full width, so the entry index exists.
        if (values.size() <= entry)
            values.resize(m_mapping.size());
        values[entry] = value;
        // Only the edited cell is announced; the mark column changes later, when the owner reacts
        // to rowsEdited.
        emit dataChanged(index(r, columnOf(entry)), index(r, columnOf(entry)));
    }
    // rowsEdited is emitted even when no given row was in range.
    emit rowsEdited();
    return true;
}

void PreviewModel::removeRowsAt(QList<int> rows)
{
    // Indices are sorted descending with duplicates removed, so each removal leaves the remaining
    // indices valid; for example, {2,5,2} becomes {5,2}, removing row 5 and then row 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool removed = false;
    for (int r : rows) {
        if (r < 0 || r >= m_rows.size())
            continue;
        beginRemoveRows(QModelIndex(), r, r);
        m_rows.removeAt(r);
        // The row's mark is removed in step, keeping marks parallel to rows.
        m_marks.removeAt(r);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        emit rowsEdited();
}

int PreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PreviewModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the mark column, which is present even with an empty mapping.
    return parent.isValid() ? 0 : int(m_mapping.size()) + 1;
}

QVariant PreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const ImportMark &mark = m_marks.at(index.row());
    if (index.column() == kMarkColumn) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return ImportStore::markText(m_mapping, mark);
        case Qt::ForegroundRole:
            switch (mark.kind) {
            case ImportRowKind::New:
                return QBrush(QColor(0x00, 0x70, 0x20));
            case ImportRowKind::Existing:
                return QBrush(QColor(0x10, 0x50, 0xb0));
            case ImportRowKind::Repeated:
                return QBrush(QColor(0xb0, 0x60, 0x00));
            case ImportRowKind::Invalid:
                return QBrush(QColor(0xb0, 0x00, 0x00));
            case ImportRowKind::Empty:
                return QBrush(QColor(0x80, 0x80, 0x80));
            }
            // This covers a kind value outside the five listed above.
            return QVariant();
        default:
            return QVariant();
        }
    }
    const int entry = entryOf(index.column());
    // An entry missing from a short row gives an invalid QVariant, which is shown through
    // displayText like any value.
    const QVariant value = m_rows.at(index.row()).values.value(entry);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return AssetImport::displayText(value);
    case Qt::ToolTipRole:
        return CellError::holds(value) ? value.value<CellError>().reason : QVariant();
    case Qt::BackgroundRole:
        return CellError::holds(value) ? QBrush(QColor(0xff, 0xdd, 0xdd)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool PreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == kMarkColumn)
        return false;
    // Whatever the editor's variant holds goes through its string form, so grid edits and
    // setEntryText share one conversion.
    return setEntryText(entryOf(index.column()), {index.row()}, value.toString());
}

QVariant PreviewModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return section == kMarkColumn ? tr("状态") : m_mapping.value(entryOf(section)).caption;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    if (role == Qt::DisplayRole)
        return section < m_rows.size() ? m_rows.at(section).sheetRow : section + 1;
    return QVariant();
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex &index) const
{
    // The mark column is never editable; every other valid cell is.
    if (!index.isValid() || index.column() == kMarkColumn)
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

} // namespace toreval
