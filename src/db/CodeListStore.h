#pragma once
// The code lists (t_code): one list per kind, entries in the order they were
// added.
#include "Database.h"
#include "RowSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace toreval {

class CodeListStore
{
public:
    struct Entry
    {
        int id = -1;
        QString name;
    };
    struct Rename
    {
        int id = -1;
        QString original; // the name it was read with
        QString name;
    };
    // Everything one save writes: deletions and renamings name the entry as
    // it was read, so that a row another workstation changed meanwhile is
    // not touched.
    struct Changes
    {
        QList<Entry> deleted;
        QList<Rename> renamed;
        QStringList added;
    };
    // Why a save was refused; the name concerned is in `name`.
    struct Refusal
    {
        enum Reason { ChangedMeanwhile, Duplicate } reason;
        QString name;
    };

    explicit CodeListStore(Database &db) : m_db(db) {}

    // The entries of a kind in F_ID order. Throws DbError.
    QList<Entry> entries(const QString &kind);
    QStringList names(const QString &kind);
    // A list as the grid shows it, as stored.
    static RowSource listStatement(const QString &kind);
    // The distinct non-empty names of a kind (the pick lists).
    QStringList distinctNames(const QString &kind);
    // Writes the changes in one transaction. Returns the refusal when a row
    // changed meanwhile or the list would hold a name twice (ignoring case);
    // nothing is then written. Throws DbError on a failure of the database.
    std::optional<Refusal> apply(const QString &kind, const Changes &changes);

    // Longest name an entry holds.
    static int nameLimit();

private:
    Database &m_db;
};

} // namespace toreval
