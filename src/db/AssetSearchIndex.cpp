/*
 * Maps the register's eight search fields to their column names and index name parts. It hands
 * index creation, repair, availability checks and narrowing to the database's engine driver. A
 * process-wide set remembers which connection and index pairs are already present, so a check
 * repeated on every keystroke skips the query. narrowing() first resolves the column to a field,
 * and refuses empty text or a missing index, before it asks the driver.
 */
#include "AssetSearchIndex.h"

#include "Database.h"
#include "DbError.h"
#include "EngineDriver.h"

#include <QSet>
#include <QSqlQuery>

#include <mutex>

#include <iterator>
#include <limits>

namespace toreval {

namespace {

// The search fields: column of t_Assets and the name part of its index.
struct SearchField
{
    const char *column;
    const char *part;
};
const SearchField kFields[] = {
    {"F_code", "code"},   {"F_name", "name"},   {"F_spec", "spec"},       {"F_factory", "factory"},
    {"F_GBcode", "gbcode"}, {"F_memo1", "memo1"}, {"F_Address", "address"}, {"F_memo2", "memo2"},
};

} // namespace

const QStringList &AssetSearchIndex::columns()
{
    // Built once, on the first call, in kFields order, so a name's position in the list equals the
    // number fieldOf returns for it.
    static const QStringList names = [] {
        QStringList n;
        for (const SearchField &f : kFields)
            n << QString::fromLatin1(f.column);
        return n;
    }();
    return names;
}

int AssetSearchIndex::fieldOf(const QString &name)
{
    for (int f = 0; f < int(std::size(kFields)); ++f) {
        if (name.compare(QLatin1String(kFields[f].column), Qt::CaseInsensitive) == 0)
            return f;
    }
    return -1;
}

QString AssetSearchIndex::fieldPart(int field)
{
    // field must be a value 0..7 as returned by fieldOf. For example, 1 gives "name".
    return QLatin1String(kFields[field].part);
}

QString AssetSearchIndex::create(Database &db, const std::function<void(const QString &)> &progress)
{
    return db.driver().createSearchIndex(db, progress);
}

void AssetSearchIndex::rebuild(Database &db, const std::function<void(const QString &)> &progress)
{
    db.driver().rebuildSearchIndex(db, progress);
}

bool AssetSearchIndex::createShortIndex(Database &db, const std::function<void(const QString &)> &progress)
{
    return db.driver().createShortSearchIndex(db, progress);
}

// The connections known to have an index: a search asks on every keystroke, and once built an
// index stays (only a repair drops it, and builds it again at once).
bool AssetSearchIndex::knownPresent(Database &db, const QString &what, const std::function<bool()> &ask)
{
    static std::mutex lock;
    static QSet<QString> present;
    // The key joins the connection name and what, so the same index is tracked separately for each
    // connection.
    const QString key = db.handle().connectionName() + QLatin1Char('/') + what;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (present.contains(key))
            return true;
    }
    // ask() runs outside the lock, so two threads may both ask; inserting the same key twice
    // leaves the set unchanged. A false answer is not remembered, so the next call asks again.
    if (!ask())
        return false;
    std::lock_guard<std::mutex> guard(lock);
    present.insert(key);
    return true;
}

bool AssetSearchIndex::shortIndexAvailable(Database &db)
{
    return db.driver().shortSearchIndexAvailable(db);
}

bool AssetSearchIndex::available(Database &db)
{
    return db.driver().searchIndexAvailable(db);
}

std::optional<AssetSearchIndex::Narrowing> AssetSearchIndex::narrowing(Database &db, const QString &name,
                                                                       const QString &text)
{
    const int f = fieldOf(name);
    if (f < 0 || text.isEmpty() || !available(db))
        return std::nullopt;
    return db.driver().searchNarrowing(db, f, text);
}

} // namespace toreval
