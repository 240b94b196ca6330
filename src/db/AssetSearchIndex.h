#pragma once
// The substring index of the register's search fields.
//
// SQLite: one FTS5 table per field with the trigram tokenizer (letter case
// folded), filled from t_Assets and kept in step with it by triggers, so that
// every path that writes assets (the card, imports, the command line, clearing)
// keeps it current. Each value is indexed with two end marks (char 1) after
// it, so that every one- or two-character piece of a value begins some indexed
// trigram: a text of three characters or more is a phrase query, a shorter one
// a range of terms read from the table's fts5vocab table.
//
// PostgreSQL: pg_trgm GIN indexes on the fields' text for three characters and
// more, and GIN indexes on the value's pieces of one and two characters
// (toreval_short_grams) for shorter texts. Where the server does not allow the
// extension or the function the searches read the table as before.
//
// The index only narrows the rows: the statement keeps its own like condition,
// so what a search finds is exactly what it found without the index.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace toreval {

class Database;

class AssetSearchIndex
{
public:
    // The eight search fields of the register, as columns of t_Assets.
    static const QStringList &columns();
    // The field of a column name (any letter case), or -1.
    static int fieldOf(const QString &column);
    // The field's part of the names of its index ("code", "name", ...).
    static QString fieldPart(int field);

    // Creates the index and fills it from t_Assets, reporting progress as a
    // text for the user. Part of the migration that introduced it.
    // Returns a remark for the user when the engine could not create it.
    static QString create(Database &db, const std::function<void(const QString &)> &progress = {});
    // Drops and creates the SQLite index again from t_Assets (a repair).
    static void rebuild(Database &db, const std::function<void(const QString &)> &progress = {});
    // True when the index of the engine is in place.
    static bool available(Database &db);
    // Creates the PostgreSQL index of one- and two-character pieces; false when
    // the server refused it (the searches then read the table). Nothing to do on
    // SQLite. Part of the migration that introduced it.
    static bool createShortIndex(Database &db, const std::function<void(const QString &)> &progress = {});
    static bool shortIndexAvailable(Database &db);

    // A condition that narrows a search of the column for the text (trimmed,
    // non-empty) to the rows the index names, with its values; nothing when
    // the index cannot help: no index, a text the index cannot answer exactly,
    // or a text found in so many rows that reading the table in key
    // order reaches the first page sooner.
    struct Narrowing
    {
        QString sql; // "and ... " fragment of a where clause on t_Assets
        QVariantList values;
        // The fragment is the search's own condition, written so that the index serves it:
        // it takes the place of the search's like instead of coming beside it.
        bool replacesSearch = false;
    };
    static std::optional<Narrowing> narrowing(Database &db, const QString &column, const QString &text);

    // SQLite: above this many index hits a search reads the table instead.
    static constexpr int kDenseHits = 20000;
    // PostgreSQL: a search reads the table in key order instead when its first kSampleRows rows
    // hold a first page (the grid's page) of rows with the text.
    static constexpr int kSampleRows = 8192;
    static constexpr int kFirstPageRows = 256;
    // PostgreSQL: a text of three characters or more found this many times in the sample is
    // searched by its own condition alone, so that the planner's estimate of its rows (good
    // for trigrams) chooses between key order and the index. A text found fewer times there
    // (rare, or its rows lie further on) is narrowed by the index.
    static constexpr int kPlannerChoosesHits = 32;
    // PostgreSQL: a text found fewer times than that in the sample whose rows number at least
    // kRangeHits and lie within kRangeSpread times as many rows of key order is read from the
    // stretch of the register they lie in, in key order.
    static constexpr int kRangeHits = 1024;
    static constexpr int kRangeSpread = 8;

    // True when the connection is known to have what `what` names, or ask() finds it: a search
    // asks on every keystroke, and once built an index stays (only a repair drops it, and
    // builds it again at once).
    static bool knownPresent(Database &db, const QString &what, const std::function<bool()> &ask);
};

} // namespace toreval
