#include "ImportModels.h"

#include "io/AssetImport.h"

#include <QDate>
#include <QLocale>

#include <algorithm>

namespace toreval {

QString cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return value.toString();
    }
}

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
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const QVector<QVariant> &row = m_sheet.rows.at(index.row());
    return index.column() < row.size() ? cellText(row.at(index.column())) : QString();
}

QVariant SheetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (o == Qt::Horizontal)
        return section < m_sheet.headings.size() ? m_sheet.headings.at(section) : QString();
    return section + 2; // the spreadsheet's row number
}

void PreviewModel::reset(const QList<ImportMapping> &mapping, QList<QVector<QVariant>> rows)
{
    beginResetModel();
    m_mapping = mapping;
    m_rows = std::move(rows);
    endResetModel();
}

bool PreviewModel::setColumnText(int column, const QList<int> &rows, const QString &text)
{
    if (column < 0 || column >= m_mapping.size())
        return false;
    bool ok = false;
    const QVariant value = AssetImport::convert(text, m_mapping.at(column), &ok);
    if (!ok) {
        emit valueRefused(column);
        return false;
    }
    for (int r : rows) {
        if (r < 0 || r >= m_rows.size())
            continue;
        m_rows[r][column] = value;
        emit dataChanged(index(r, column), index(r, column));
    }
    return true;
}

void PreviewModel::removeRowsAt(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        if (r < 0 || r >= m_rows.size())
            continue;
        beginRemoveRows(QModelIndex(), r, r);
        m_rows.removeAt(r);
        endRemoveRows();
    }
}

int PreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_mapping.size());
}

QVariant PreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(m_rows.at(index.row()).value(index.column()));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

bool PreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return setColumnText(index.column(), {index.row()}, value.toString());
}

QVariant PreviewModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return section < m_mapping.size() ? m_mapping.at(section).caption : QString();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

} // namespace toreval
