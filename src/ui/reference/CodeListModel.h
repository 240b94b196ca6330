#pragma once
// The entries of one code list (t_code rows of one kind) held in memory while
// the code-list window edits them: additions, renamings and deletions are
// cached here and written to the database in one transaction.
#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace toreval {

class Database;

class CodeListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Entry
    {
        int id = -1;      // t_code.F_ID; -1 for an entry not yet stored
        QString original; // F_name as it was read (for stored entries)
        QString name;     // F_name as it is now
    };

    explicit CodeListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Title of the single column.
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // Cells can be edited only while the window is in edit mode.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Reads the entries of a kind in F_ID order; the cache is emptied.
    // Throws DbError.
    void load(Database &db, const QString &kind);
    // Appends an empty entry and returns its row.
    int appendEntry();
    // Removes an entry; a stored one is remembered for deletion.
    void removeEntry(int row);

    const QList<Entry> &entries() const { return m_entries; }
    QString nameAt(int row) const;
    // True when additions, renamings or deletions wait to be written.
    bool hasPendingChanges() const;
    // What waits to be written, for the operation log: "新增 2 项，修改 1 项".
    QString pendingSummary() const;

    // Writes every cached change in one transaction, giving new entries the
    // kind: deletions and renamings only touch a row that still holds the name
    // it was read with. On success the cache is empty (the caller reads the
    // list again); on failure nothing is written, the cache is kept and the
    // reason is returned in *error.
    bool submit(Database &db, const QString &kind, QString *error);

private:
    QList<Entry> m_entries;
    QList<Entry> m_deleted;
    QString m_title;
    bool m_editable = false;
};

} // namespace toreval
