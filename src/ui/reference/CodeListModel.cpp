/*
 * Holds one code list as a single-column table of names that a view edits in memory until submit
 * writes all the changes at once. Each entry keeps its stored id, its current name and the name it
 * was loaded with, so renames are found by comparing the two. Entries with a negative id count as
 * added, and removed stored entries wait in m_deleted. load replaces everything from the store,
 * hasPendingChanges and pendingSummary report what submit would write, and a successful submit
 * makes the current names the new baseline.
 */
#include "CodeListModel.h"

#include "db/CodeListStore.h"

namespace toreval {

CodeListModel::CodeListModel(QObject *parent) : QAbstractTableModel(parent) {}

int CodeListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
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
    // Refused while the list is read-only; an unchanged name is accepted without a change signal.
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
    // Rows are numbered from 1 in the vertical header, e.g. section 0 shows 1.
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
    // Every row's flags depend on the editable state, so views are told the whole column changed.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void CodeListModel::load(Database &db, const QString &kind)
{
    // The entries are read before the reset begins, so the model is reset only once the store has
    // answered.
    QList<Entry> entries;
    for (const CodeListStore::Entry &e : CodeListStore(db).entries(kind))
        entries << Entry{e.id, e.name, e.name};
    beginResetModel();
    m_entries = entries;
    // Pending deletions belong to the previous list and are dropped with it.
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
    // Only stored rows are remembered for deletion; a row added and removed before submit simply
    // vanishes.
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
    // Returns an empty string when nothing is pending; one added and two deleted give 新增 1 项，删除 2
    // 项.
    return parts.join(tr("，"));
}

bool CodeListModel::submit(Database &db, const QString &kind, QString *error)
{
    const auto refuse = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const int limit = CodeListStore::nameLimit();
    CodeListStore::Changes changes;
    QStringList seen; // the names of the list after the save, in lower case
    for (int row = 0; row < m_entries.size(); ++row) {
        const Entry &e = m_entries.at(row);
        const bool written = e.id < 0 || e.name != e.original;
        // Only added or renamed names are trimmed and checked; kept names go into seen exactly as
        // stored.
        const QString name = written ? e.name.trimmed() : e.name;
        if (written) {
            if (name.isEmpty())
                return refuse(tr("第%1行的名称为空，不能保存。").arg(row + 1));
            if (name.size() > limit)
                return refuse(tr("“%1”超过%2个字符，不能保存。").arg(name).arg(limit));
            if (e.id < 0)
                changes.added << name;
            else
                changes.renamed << CodeListStore::Rename{e.id, e.original, name};
        }
        // Every row lands in seen, so a new " meter " beside a kept "Meter" appears twice once
        // trimmed and lowercased, and is refused below.
        seen << name.toLower();
    }
    // A written name must be the only one of the list, kept names included
    // (the database ignores letter case, and so does this check).
    for (const QString &name : std::as_const(changes.added))
        if (seen.count(name.toLower()) > 1)
            return refuse(tr("“%1”在本表中已经有了，不能重复。").arg(name));
    for (const CodeListStore::Rename &r : std::as_const(changes.renamed))
        if (seen.count(r.name.toLower()) > 1)
            return refuse(tr("“%1”在本表中已经有了，不能重复。").arg(r.name));
    for (const Entry &e : std::as_const(m_deleted))
        changes.deleted << CodeListStore::Entry{e.id, e.original};
    try {
        // A refusal from the store names the entry at fault: either a duplicate it found, or an
        // entry changed or removed since loading.
        if (const auto refusal = CodeListStore(db).apply(kind, changes)) {
            if (refusal->reason == CodeListStore::Refusal::Duplicate)
                return refuse(tr("“%1”在本表中已经有了，不能重复。").arg(refusal->name));
            return refuse(tr("“%1”已被其他工作站修改或删除，请刷新后重新编辑。").arg(refusal->name));
        }
    } catch (const DbError &e) {
        // A database error is reported with its text and leaves the pending edits in place.
        return refuse(e.text());
    }
    // Reached only after the store applied the changes: written names are trimmed as they were
    // saved, and each original becomes the current name, so renames are no longer pending.
    m_deleted.clear();
    for (Entry &e : m_entries) {
        if (e.id < 0 || e.name != e.original)
            e.name = e.name.trimmed();
        e.original = e.name;
    }
    return true;
}

} // namespace toreval
