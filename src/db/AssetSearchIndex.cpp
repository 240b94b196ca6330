#include "AssetSearchIndex.h"

#include "Database.h"
#include "DbError.h"
#include "Dialect.h"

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

QString ftsTable(int field) { return QStringLiteral("fts_assets_%1").arg(QLatin1String(kFields[field].part)); }
QString termsTable(int field) { return ftsTable(field) + QStringLiteral("_terms"); }
QString pgIndex(int field) { return QStringLiteral("ix_assets_search_%1").arg(QLatin1String(kFields[field].part)); }
QString pgShortIndex(int field) { return QStringLiteral("ix_assets_short_%1").arg(QLatin1String(kFields[field].part)); }
QString column(int field) { return QString::fromLatin1(kFields[field].column); }

// The text an asset's value is indexed as: the value and two end marks.
QString indexedValue(const QString &expr) { return QStringLiteral("coalesce(%1,'')||char(1,1)").arg(expr); }

constexpr int kFillBatch = 50000;

void createSqliteTables(Database &db)
{
    for (int f = 0; f < int(std::size(kFields)); ++f) {
        db.exec(QStringLiteral("create virtual table %1 using fts5(v, content='', columnsize=0, tokenize='trigram')")
                    .arg(ftsTable(f)));
        db.exec(QStringLiteral("create virtual table %1 using fts5vocab(%2, instance)").arg(termsTable(f), ftsTable(f)));
    }
}

void createSqliteTriggers(Database &db)
{
    QString onInsert, onDelete;
    for (int f = 0; f < int(std::size(kFields)); ++f) {
        const QString t = ftsTable(f), c = column(f);
        const QString add = QStringLiteral("insert into %1(rowid, v) values(new.F_ID, %2);")
                                .arg(t, indexedValue(QStringLiteral("new.") + c));
        const QString remove = QStringLiteral("insert into %1(%1, rowid, v) values('delete', old.F_ID, %2);")
                                   .arg(t, indexedValue(QStringLiteral("old.") + c));
        onInsert += add;
        onDelete += remove;
        // A contentless index forgets a value only when it is given the value it holds.
        db.exec(QStringLiteral("create trigger tr_assets_search_%1 after update of %2 on t_Assets "
                               "when old.%2 is not new.%2 collate binary begin %3 %4 end")
                    .arg(QLatin1String(kFields[f].part), c, remove, add));
    }
    db.exec(QStringLiteral("create trigger tr_assets_search_insert after insert on t_Assets begin %1 end").arg(onInsert));
    db.exec(QStringLiteral("create trigger tr_assets_search_delete after delete on t_Assets begin %1 end").arg(onDelete));
}

void fillSqlite(Database &db, const std::function<void(const QString &)> &progress)
{
    const qint64 total = db.scalar(QStringLiteral("select count(*) from t_Assets")).toLongLong();
    qint64 done = 0;
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        const QVariant upTo =
            db.scalar(QStringLiteral("select max(F_ID) from (select F_ID from t_Assets where F_ID > ? order by F_ID "
                                     "limit %1) as b")
                          .arg(kFillBatch),
                      {last});
        if (!upTo.isValid() || upTo.isNull())
            break;
        for (int f = 0; f < int(std::size(kFields)); ++f) {
            db.exec(QStringLiteral("insert into %1(rowid, v) select F_ID, %2 from t_Assets where F_ID > ? and F_ID <= ?")
                        .arg(ftsTable(f), indexedValue(column(f))),
                    {last, upTo});
        }
        done = db.scalar(QStringLiteral("select count(*) from t_Assets where F_ID <= ?"), {upTo}).toLongLong();
        last = upTo.toLongLong();
        if (progress && total > kFillBatch)
            progress(QStringLiteral("正在建立资产搜索索引 …… %1 / %2").arg(done).arg(total));
    }
}

void createPostgres(Database &db, const std::function<void(const QString &)> &progress)
{
    // The extension may be refused (no right to create it); the migration goes on without it.
    db.exec(QStringLiteral("savepoint toreval_trgm"));
    try {
        db.exec(QStringLiteral("create extension if not exists pg_trgm"));
        db.exec(QStringLiteral("release savepoint toreval_trgm"));
    } catch (const DbError &) {
        db.exec(QStringLiteral("rollback to savepoint toreval_trgm"));
        return;
    }
    for (int f = 0; f < int(std::size(kFields)); ++f) {
        if (progress)
            progress(QStringLiteral("正在建立资产搜索索引 …… %1 / %2").arg(f + 1).arg(int(std::size(kFields))));
        db.exec(QStringLiteral("create index %1 on t_Assets using gin ((cast(%2 as text)) gin_trgm_ops)")
                    .arg(pgIndex(f), column(f)));
    }
}

// The value's pieces of one and two characters, as the server folds letter case
// (lower, which is also what ilike compares). An index on them answers the
// searches that are too short for a trigram.
const char *const kShortGramsFunction =
    "create or replace function toreval_short_grams(v text) returns text[] language plpgsql immutable strict "
    "parallel safe as $$ declare l text := lower(v); n int := char_length(l); r text[] := '{}'; begin "
    "for i in 1..n loop r := r || substr(l, i, 1); if i < n then r := r || substr(l, i, 2); end if; end loop; "
    "return r; end $$";

QString shortGramsOf(int field) { return QStringLiteral("toreval_short_grams(cast(%1 as text))").arg(column(field)); }

// The number of code points of the text (PostgreSQL's characters).
qsizetype characterCount(const QString &text) { return text.toUcs4().size(); }

// The text with ASCII letters made small, as the index folds them; nothing when
// the text holds a character whose folding could differ from ours.
std::optional<QString> foldedShortText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out += c.toLower();
            continue;
        }
        if (c.isSurrogate() || c.toLower() != c || c.toUpper() != c)
            return std::nullopt;
        out += c;
    }
    return out;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

// Whether a PostgreSQL search reads the table in key order: when the first kSampleRows rows in
// key order hold a first page of rows with the text, key order finds that page within them.
// Otherwise the index names the rows (a rare text, or one whose rows lie further on). Neither
// counting what the index names (a one-character text can name most of the register) nor a
// sample spread over the table (values such as codes cluster in key order) tells this as
// surely or as cheaply.
// One statement answers both questions a search asks the server: whether the text is dense,
// and how many characters the text has once the server has folded its letter case.
struct Sample
{
    qint64 hits = 0; // rows holding the text among the first kSampleRows, up to kFirstPageRows
    int foldedLength = 0;
    bool dense() const { return hits >= AssetSearchIndex::kFirstPageRows; }
};

Sample postgresSample(Database &db, int field, const QString &text, const QString &pattern)
{
    // The count stops at a first page's worth: a dense text is told after a few hundred rows.
    QSqlQuery q = db.exec(QStringLiteral("select (select count(*) from (select 1 from (select %1 from t_Assets "
                                         "order by F_ID limit %2) as s where cast(%1 as text) ilike ?")
                                  .arg(column(field))
                                  .arg(AssetSearchIndex::kSampleRows) +
                              Dialect::likeEscapeClause() +
                              QStringLiteral(" limit %1) as h), char_length(lower(cast(? as text)))")
                                  .arg(AssetSearchIndex::kFirstPageRows),
                          {pattern, text});
    Sample sample;
    if (q.next()) {
        sample.hits = q.value(0).toLongLong();
        sample.foldedLength = q.value(1).toInt();
    }
    return sample;
}

// Where the rows holding a text of three characters or more lie: how many rows of the register
// hold it, the first and the last of them in key order. The index names them; the server reads
// only those rows.
struct Extent
{
    qint64 hits = 0;
    qint64 first = 0;
    qint64 last = 0;
};

Extent postgresExtent(Database &db, int field, const QString &pattern)
{
    // F_ID+0: the least and greatest of the rows the index names, not a walk of the key's index
    // from one end until a row holds the text.
    QSqlQuery q = db.exec(QStringLiteral("select count(*), min(F_ID+0), max(F_ID+0) from t_Assets "
                                         "where cast(%1 as text) ilike ?")
                                  .arg(column(field)) +
                              Dialect::likeEscapeClause(),
                          {pattern});
    Extent e;
    if (q.next() && !q.value(1).isNull()) {
        e.hits = q.value(0).toLongLong();
        e.first = q.value(1).toLongLong();
        e.last = q.value(2).toLongLong();
    }
    return e;
}

} // namespace

const QStringList &AssetSearchIndex::columns()
{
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

void AssetSearchIndex::create(Database &db, const std::function<void(const QString &)> &progress)
{
    if (db.dialect().isSQLite()) {
        createSqliteTables(db);
        fillSqlite(db, progress);
        createSqliteTriggers(db);
    } else {
        createPostgres(db, progress);
    }
}

void AssetSearchIndex::rebuild(Database &db, const std::function<void(const QString &)> &progress)
{
    if (!db.dialect().isSQLite()) {
        const bool shortIndex = shortIndexAvailable(db);
        for (int f = 0; f < int(std::size(kFields)); ++f) {
            db.exec(QStringLiteral("reindex index %1").arg(pgIndex(f)));
            if (shortIndex)
                db.exec(QStringLiteral("reindex index %1").arg(pgShortIndex(f)));
        }
        return;
    }
    Transaction tx(db);
    for (int f = 0; f < int(std::size(kFields)); ++f) {
        db.exec(QStringLiteral("drop trigger if exists tr_assets_search_%1").arg(QLatin1String(kFields[f].part)));
        db.exec(QStringLiteral("drop table if exists %1").arg(termsTable(f)));
        db.exec(QStringLiteral("drop table if exists %1").arg(ftsTable(f)));
    }
    db.exec(QStringLiteral("drop trigger if exists tr_assets_search_insert"));
    db.exec(QStringLiteral("drop trigger if exists tr_assets_search_delete"));
    create(db, progress);
    tx.commit();
}

bool AssetSearchIndex::createShortIndex(Database &db, const std::function<void(const QString &)> &progress)
{
    if (db.dialect().isSQLite())
        return true; // the trigram tables answer short texts too
    // Creating a function may be refused; the migration goes on without the index.
    db.exec(QStringLiteral("savepoint toreval_short"));
    try {
        db.exec(QString::fromLatin1(kShortGramsFunction));
        for (int f = 0; f < int(std::size(kFields)); ++f) {
            if (progress)
                progress(QStringLiteral("正在建立一、二字搜索索引 …… %1 / %2").arg(f + 1).arg(int(std::size(kFields))));
            db.exec(QStringLiteral("create index %1 on t_Assets using gin ((%2))").arg(pgShortIndex(f), shortGramsOf(f)));
        }
        db.exec(QStringLiteral("release savepoint toreval_short"));
    } catch (const DbError &) {
        db.exec(QStringLiteral("rollback to savepoint toreval_short"));
        return false;
    }
    return true;
}

namespace {

// The connections known to have an index: a search asks on every keystroke, and once built an
// index stays (only a repair drops it, and builds it again at once).
bool knownPresent(Database &db, const QString &what, const std::function<bool()> &ask)
{
    static std::mutex lock;
    static QSet<QString> present;
    const QString key = db.handle().connectionName() + QLatin1Char('/') + what;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (present.contains(key))
            return true;
    }
    if (!ask())
        return false;
    std::lock_guard<std::mutex> guard(lock);
    present.insert(key);
    return true;
}

} // namespace

bool AssetSearchIndex::shortIndexAvailable(Database &db)
{
    if (db.dialect().isSQLite())
        return available(db);
    return knownPresent(db, QStringLiteral("short"), [&] { return db.indexExists(pgShortIndex(0)); });
}

bool AssetSearchIndex::available(Database &db)
{
    if (db.dialect().isSQLite())
        return knownPresent(db, QStringLiteral("fts"), [&] { return db.tableExists(ftsTable(0)); });
    return knownPresent(db, QStringLiteral("trgm"), [&] { return db.indexExists(pgIndex(0)); });
}

std::optional<AssetSearchIndex::Narrowing> AssetSearchIndex::postgresNarrowing(Database &db, int f, const QString &text)
{
    const QString pattern = QStringLiteral("%") + Dialect::escapeLike(text) + QStringLiteral("%");
    const bool shortText = characterCount(text) <= 2;
    if (shortText && !shortIndexAvailable(db))
        return std::nullopt;
    // A text that many rows hold is found at once by reading the table in key order; asked to
    // narrow it the planner would read and sort all of them before the first page.
    const Sample sample = postgresSample(db, f, text, pattern);
    if (sample.dense())
        return std::nullopt;
    if (!shortText && sample.hits < kPlannerChoosesHits) {
        // Few of the first rows hold the text: it is rare, or its rows lie further on. Where?
        const Extent e = postgresExtent(db, f, pattern);
        if (e.hits == 0) {
            Narrowing none; // no row holds it: nothing to read
            none.sql = QStringLiteral("and 1=0 ");
            return none;
        }
        if (e.hits >= kRangeHits && e.last - e.first + 1 <= kRangeSpread * e.hits) {
            // Many rows, close together in key order (codes of one batch, say): reading that
            // stretch in key order finds a first page at once, where the rows the index names
            // would all be read and sorted first. No row outside the stretch holds the text.
            Narrowing range;
            range.sql = QStringLiteral("and F_ID >= ? and F_ID <= ? ");
            range.values << e.first << e.last;
            return range;
        }
    }
    Narrowing n;
    if (shortText) {
        // The pieces of one and two characters, folded by the server as ilike folds them.
        if (sample.foldedLength < 1 || sample.foldedLength > 2)
            return std::nullopt; // folding changed its length: no piece of the index is that text
        n.sql = QStringLiteral("and %1 @> array[lower(cast(? as text))] ").arg(shortGramsOf(f));
        n.values << text;
    } else {
        // The column's like (citext) and the text's ilike are the same case-insensitive match.
        n.sql = QStringLiteral("and cast(%1 as text) ilike ?").arg(column(f)) + Dialect::likeEscapeClause();
        n.values << pattern;
        // Written once, the planner's estimate of its rows is its own; written beside the like,
        // the two estimates multiply and the planner always reads every row the index names.
        n.replacesSearch = sample.hits >= kPlannerChoosesHits;
    }
    if (!n.replacesSearch && sample.hits < kPlannerChoosesHits) {
        // The first rows hardly hold the text: its rows lie further on or nowhere, and reading
        // in key order could pass most of the register before a first page. The planner takes
        // each like to keep one row in two hundred; one more (the search's own, so the rows
        // stay the same) makes it start from the rows the index names for any text it
        // estimates common.
        n.sql += QStringLiteral("and %1 like ?").arg(column(f)) + Dialect::likeEscapeClause();
        n.values << pattern;
    }
    return n;
}

std::optional<AssetSearchIndex::Narrowing> AssetSearchIndex::narrowing(Database &db, const QString &name,
                                                                       const QString &text)
{
    const int f = fieldOf(name);
    if (f < 0 || text.isEmpty() || !available(db))
        return std::nullopt;
    Narrowing n;
    if (!db.dialect().isSQLite())
        return postgresNarrowing(db, f, text);
    if (hasControlCharacter(text))
        return std::nullopt;
    QString rows;
    if (text.size() >= 3) {
        QString phrase = text;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        rows = QStringLiteral("select rowid as r from %1 where %1 match ?").arg(ftsTable(f));
        n.values << QStringLiteral("\"") + phrase + QStringLiteral("\"");
    } else {
        // Every piece of one or two characters begins an indexed trigram.
        const std::optional<QString> folded = foldedShortText(text);
        if (!folded)
            return std::nullopt;
        const QString top = QString::fromUcs4(U"\U0010FFFF\U0010FFFF");
        rows = QStringLiteral("select doc as r from %1 where term >= ? and term <= ?").arg(termsTable(f));
        n.values << *folded << *folded + top;
    }
    // The count stops one past the dense mark. A phrase's rows come in key order, so the least
    // of them is the first row holding the text.
    QSqlQuery q = db.exec(QStringLiteral("select count(*), min(r) from (") + rows +
                              QStringLiteral(" limit %1) as h").arg(kDenseHits + 1),
                          n.values);
    const bool answered = q.next();
    const qint64 hits = answered ? q.value(0).toLongLong() : 0;
    const QVariant first = answered ? q.value(1) : QVariant();
    if (hits <= kDenseHits) {
        n.sql = QStringLiteral("and F_ID in (") + rows + QStringLiteral(") ");
        return n;
    }
    // So many rows hold it that reading the table in key order finds a first page soon after
    // its first row. That read starts at the first row the index names: no row before it holds
    // the text, and rows that all lie late in key order are not reached through the rest.
    if (text.size() < 3)
        return std::nullopt; // the terms' table names its rows in term order, not key order
    if (!first.isValid() || first.isNull())
        return std::nullopt;
    Narrowing from;
    from.sql = QStringLiteral("and F_ID >= ? ");
    from.values << first.toLongLong();
    return from;
}

} // namespace toreval
