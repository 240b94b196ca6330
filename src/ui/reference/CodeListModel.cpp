#include "CodeListModel.h"

#include "db/Database.h"
#include "db/Schema.h"

namespace toreval {

namespace {

// Longest name t_code keeps.
int nameLimit()
{
    if (const TableDef *t = Schema::table(QStringLiteral("t_code"))) {
        for (const ColumnDef &c : t->columns)
            if (c.name.compare(QLatin1String("F_name"), Qt::CaseInsensitive) == 0)
                return c.size;
    }
    return 50;
}

} // namespace

CodeListModel::CodeListModel(QObject *parent) : QAbstractTableModel(parent) {}

int CodeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int CodeListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant CodeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_entries.at(index.row()).name;
    return {};
}

bool CodeListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole || !m_editable)
        return false;
    const QString text = value.toString();
    Entry &e = m_entries[index.row()];
    if (e.name == text)
        return true;
    e.name = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags CodeListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CodeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == 0 ? QVariant(m_title) : QVariant();
    return section + 1;
}

void CodeListModel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void CodeListModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    if (!m_entries.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void CodeListModel::load(Database &db, const QString &kind)
{
    QList<Entry> entries;
    QSqlQuery q = db.exec(QStringLiteral("select F_ID, F_name from t_code where F_type = ? order by F_ID"), {kind});
    while (q.next()) {
        const QString name = q.value(1).toString();
        entries << Entry{q.value(0).toInt(), name, name};
    }
    beginResetModel();
    m_entries = entries;
    m_deleted.clear();
    endResetModel();
}

int CodeListModel::appendEntry()
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_entries << Entry{};
    endInsertRows();
    return row;
}

void CodeListModel::removeEntry(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    const Entry e = m_entries.takeAt(row);
    endRemoveRows();
    if (e.id >= 0)
        m_deleted << e;
}

QString CodeListModel::nameAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).name : QString();
}

bool CodeListModel::hasPendingChanges() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const Entry &e : m_entries)
        if (e.id < 0 || e.name != e.original)
            return true;
    return false;
}

QString CodeListModel::pendingSummary() const
{
    int added = 0;
    int renamed = 0;
    for (const Entry &e : m_entries) {
        if (e.id < 0)
            ++added;
        else if (e.name != e.original)
            ++renamed;
    }
    QStringList parts;
    if (added)
        parts << tr("新增 %1 项").arg(added);
    if (renamed)
        parts << tr("修改 %1 项").arg(renamed);
    if (!m_deleted.isEmpty())
        parts << tr("删除 %1 项").arg(m_deleted.size());
    return parts.join(tr("，"));
}

bool CodeListModel::submit(Database &db, const QString &kind, QString *error)
{
    const int limit = nameLimit();
    for (const Entry &e : std::as_const(m_entries)) {
        if ((e.id < 0 || e.name != e.original) && e.name.size() > limit) {
            if (error)
                *error = tr("“%1”超过%2个字符，不能保存。").arg(e.name).arg(limit);
            return false;
        }
    }
    const auto changedMeanwhile = [](const QString &name) {
        return tr("“%1”已被其他工作站修改或删除，请刷新后重新编辑。").arg(name);
    };
    try {
        Transaction tx(db);
        for (const Entry &e : std::as_const(m_deleted)) {
            QSqlQuery q = db.exec(QStringLiteral("delete from t_code where F_ID = ? and F_name = ?"), {e.id, e.original});
            if (q.numRowsAffected() != 1) {
                if (error)
                    *error = changedMeanwhile(e.original);
                return false;
            }
        }
        for (const Entry &e : std::as_const(m_entries)) {
            if (e.id < 0) {
                db.exec(QStringLiteral("insert into t_code(F_type, F_name) values(?, ?)"), {kind, e.name});
            } else if (e.name != e.original) {
                QSqlQuery q = db.exec(QStringLiteral("update t_code set F_name = ?, F_type = ? where F_ID = ? and F_name = ?"),
                                      {e.name, kind, e.id, e.original});
                if (q.numRowsAffected() != 1) {
                    if (error)
                        *error = changedMeanwhile(e.original);
                    return false;
                }
            }
        }
        tx.commit();
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    m_deleted.clear();
    for (Entry &e : m_entries)
        e.original = e.name;
    return true;
}

} // namespace toreval
