// The register's search through the substring index, on the engine under test. Every search
// of a small register is compared with a plain substring filter worked out here from the rows
// themselves (letter case ignored for ASCII letters, every other character literal), for every
// piece of one to four characters of every value of the eight search fields, upper- and
// lower-case, and for texts found nowhere. The index is checked in step after the card's add
// and change, scrapping, deleting, the batch category change and an import, and on a register
// that had rows before the index was built.
#include "TestSupport.h"

#include "core/AssetFilter.h"
#include "db/AssetSearchIndex.h"
#include "db/AssetStore.h"
#include "db/ImportStore.h"
#include "db/Schema.h"

#include <QSet>
#include <QSqlQuery>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

// Values of the eight search fields (code, name, spec, factory, GB code, configuration,
// address, remark); a null stands for a missing value.
const QList<QStringList> kFixture = {
    {"ZC-00012", "计算机", "ThinkPad X1", "联想", "A1", "i7 16G", "一楼101", "张三的"},
    {"ZC-000120", "台式计算机", "50%_off", "Dell Inc.", "", "O'Brien", "二楼", "%"},
    {"zc-10012", "打印机", "LaserJet", "惠普", "B", "_", "计", "备注"},
    {"X", "机", "a", "\"q\"", "ab", "AB", "aB", "Ab"},
    {"计算", "电脑桌", "1.2m", "", "CN-001", "抽屉x3", "库房", "无"},
    {"Q'1", "服务器", "R740", "戴尔", "GB\\2", "100%", "机房\\A", "a_b"},
    {"中", "中文名称", "中", "中国", "中", "中", "中间", "中"},
};

int insertAsset(Database &db, const QStringList &values)
{
    QStringList marks;
    QVariantList bound;
    for (int i = 0; i < AssetSearchIndex::columns().size(); ++i) {
        const QString v = values.value(i);
        marks << QStringLiteral("?");
        bound << (v.isEmpty() ? QVariant() : QVariant(v));
    }
    return int(db.insertReturningId(QStringLiteral("insert into t_Assets(%1, F_delFlag) values(%2, 0)")
                                        .arg(AssetSearchIndex::columns().join(QLatin1Char(',')),
                                             marks.join(QLatin1Char(','))),
                                    bound));
}

// What a search must find, worked out from the rows: ids whose value contains the text,
// ASCII letters compared without case.
QList<int> expectedIds(Database &db, int field, const QString &text)
{
    auto fold = [](const QString &s) {
        QString out = s;
        for (QChar &c : out) {
            if (c.unicode() < 0x80)
                c = c.toLower();
        }
        return out;
    };
    QSqlQuery q = db.exec(QStringLiteral("select F_ID, %1 from t_Assets where F_delFlag = 0 order by F_ID")
                              .arg(AssetSearchIndex::columns().at(field)));
    QList<int> ids;
    while (q.next()) {
        if (!q.value(1).isNull() && fold(q.value(1).toString()).contains(fold(text)))
            ids << q.value(0).toInt();
    }
    return ids;
}

QList<int> searchIds(Database &db, int field, const QString &text)
{
    AssetFilter f;
    f.searchColumn = AssetSearchIndex::columns().at(field);
    f.searchText = text;
    QSqlQuery q = openRows(db, AssetStore::listStatement(db, f));
    QList<int> ids;
    while (q.next())
        ids << q.value(QStringLiteral("F_ID")).toInt();
    return ids;
}

// Texts to search for: every piece of 1 to 4 characters of every value of the field, in
// upper and lower case, and a few found nowhere.
QStringList searchTexts(Database &db, int field)
{
    QSet<QString> texts{QStringLiteral("无此文本"), QStringLiteral("zz"), QStringLiteral("\"q"),
                        QStringLiteral("'"), QStringLiteral("%_"), QStringLiteral("\\")};
    QSqlQuery q = db.exec(QStringLiteral("select %1 from t_Assets").arg(AssetSearchIndex::columns().at(field)));
    while (q.next()) {
        const QString v = q.value(0).toString();
        for (int len = 1; len <= 4; ++len) {
            for (int i = 0; i + len <= v.size(); ++i) {
                const QString piece = v.mid(i, len);
                if (piece.trimmed() != piece)
                    continue; // the search trims what is typed
                texts << piece << piece.toUpper() << piece.toLower();
            }
        }
    }
    QStringList out(texts.begin(), texts.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Compares every search of every field with the plain filter.
struct Compared
{
    bool equal = true;
    int narrowed = 0;      // searches the index answered
    int shortTexts = 0;    // searches of one or two characters
    int shortNarrowed = 0; // of them, those the index answered
};

Compared compareAllSearches(Database &db)
{
    Compared c;
    for (int field = 0; field < AssetSearchIndex::columns().size(); ++field) {
        for (const QString &text : searchTexts(db, field)) {
            const QList<int> expected = expectedIds(db, field, text);
            const QList<int> found = searchIds(db, field, text);
            if (found != expected) {
                qWarning("field %s text '%s'", qPrintable(AssetSearchIndex::columns().at(field)), qPrintable(text));
                c.equal = false;
                return c;
            }
            const bool narrowed = AssetSearchIndex::narrowing(db, AssetSearchIndex::columns().at(field), text).has_value();
            c.narrowed += narrowed ? 1 : 0;
            if (text.size() <= 2) {
                ++c.shortTexts;
                c.shortNarrowed += narrowed ? 1 : 0;
            }
        }
    }
    return c;
}

// The numbers 1 to n as rows of one column i, in the engine's own words.
QString numbersUpTo(Database &db, int n)
{
    return db.dialect().isSQLite()
               ? QStringLiteral("with recursive s(i) as (select 1 union all select i + 1 from s where i < %1) "
                                "select i from s").arg(n)
               : QStringLiteral("select i from generate_series(1, %1) as g(i)").arg(n);
}

} // namespace

class TstAssetSearch : public QObject
{
    Q_OBJECT

private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    void searchesFindWhatAPlainSubstringFilterFinds()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database &db = t.db();
        for (const QStringList &row : kFixture)
            insertAsset(db, row);
        QVERIFY(AssetSearchIndex::available(db));
        QVERIFY(AssetSearchIndex::shortIndexAvailable(db));
        const Compared c = compareAllSearches(db);
        QVERIFY(c.equal);
        // The index answers the searches (only cased letters beyond ASCII would be left to the table),
        // the one- and two-character ones included: Chinese, ASCII in any case, '%', '_', quotes.
        QVERIFY2(c.narrowed > 400, qPrintable(QString::number(c.narrowed)));
        QVERIFY(c.shortTexts > 150);
        QCOMPARE(c.shortNarrowed, c.shortTexts);

        // The cases named on their own, with the rows worked out by hand.
        QCOMPARE(searchIds(db, 0, "ZC-00012").size(), 2);                 // ZC-00012, ZC-000120
        QCOMPARE(searchIds(db, 0, "zc-").size(), 3);                      // letter case ignored
        QCOMPARE(searchIds(db, 1, "计算机").size(), 2);
        QCOMPARE(searchIds(db, 1, "机").size(), 4);                       // one Chinese character
        QCOMPARE(searchIds(db, 1, "计算").size(), 2);                     // two Chinese characters
        QCOMPARE(searchIds(db, 0, "计算").size(), 1);                     // a two-character value
        QCOMPARE(searchIds(db, 2, "%_").size(), 1);                       // 50%_off only
        QCOMPARE(searchIds(db, 5, "_").size(), 1);                        // '_' is literal
        QCOMPARE(searchIds(db, 5, "%").size(), 1);                        // '%' is literal: 100%
        QCOMPARE(searchIds(db, 5, "'B").size(), 1);                       // a quote
        QCOMPARE(searchIds(db, 3, "\"q\"").size(), 1);                    // double quotes
        QCOMPARE(searchIds(db, 6, "ab").size(), 1);                       // aB
        QCOMPARE(searchIds(db, 4, "\\").size(), 1);                       // a backslash
        QCOMPARE(searchIds(db, 7, "A_").size(), 1);                       // a_b: '_' literal, any case
        QCOMPARE(searchIds(db, 2, "0%").size(), 1);                       // 50%_off
        QCOMPARE(searchIds(db, 7, "%").size(), 1);                        // a value that is just '%'
        QCOMPARE(searchIds(db, 6, "AB").size(), 1);                       // aB
        QCOMPARE(searchIds(db, 4, "中").size(), 1);
        QCOMPARE(searchIds(db, 6, "楼1").size(), 1);                      // Chinese and a digit
    }

    void indexStaysInStepWithEveryWrite()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database &db = t.db();
        for (const QStringList &row : kFixture)
            insertAsset(db, row);
        AssetStore store(db);

        const auto added = store.save(0, 0, {{"F_code", "NEW-7"}, {"F_name", "投影仪"}, {"F_spec", "EB-X"}},
                                      QDate(2026, 1, 5));
        QCOMPARE(added.outcome, AssetStore::SaveOutcome::Saved);
        QCOMPARE(searchIds(db, 1, "投影"), QList<int>{added.id});
        QCOMPARE(searchIds(db, 0, "w-7"), QList<int>{added.id});

        // A change: the old text is found no more, the new one is.
        QCOMPARE(store.save(added.id, 0, {{"F_code", "NEW-7"}, {"F_name", "幕布"}, {"F_spec", "EB-X"}},
                            QDate(2026, 1, 5))
                     .outcome,
                 AssetStore::SaveOutcome::Saved);
        QVERIFY(searchIds(db, 1, "投影").isEmpty());
        QVERIFY(searchIds(db, 1, "投").isEmpty());
        QCOMPARE(searchIds(db, 1, "幕"), QList<int>{added.id});
        // A change of letter case only.
        db.exec(QStringLiteral("update t_Assets set F_spec = 'eb-x' where F_ID = ?"), {added.id});
        QCOMPARE(searchIds(db, 2, "EB-X"), QList<int>{added.id});

        // Scrapped assets leave the list (the filter's own condition) and come back with it.
        QCOMPARE(store.scrap(added.id, QDate(2026, 2, 1), "报废", "坏了"), AssetStore::WriteOutcome::Done);
        QVERIFY(searchIds(db, 1, "幕布").isEmpty());
        AssetFilter withScrapped;
        withScrapped.searchColumn = "F_name";
        withScrapped.searchText = "幕布";
        withScrapped.scrapped = AssetFilter::Scrapped::Include;
        QVERIFY(openRows(db, AssetStore::listStatement(db, withScrapped)).next());

        // Deleting, the batch category change and clearing keep the index right.
        QCOMPARE(store.remove(added.id), AssetStore::WriteOutcome::Done);
        QVERIFY(searchIds(db, 1, "幕").isEmpty());
        const int first = searchIds(db, 0, "ZC-00012").value(0);
        QCOMPARE(store.changeCategory({first}, "\\\\电脑"), std::optional<int>(1));

        // An import writes through the same table.
        const QList<ImportMapping> mapping{{"F_code", "资产编号", "编号", ColumnType::Text, 50},
                                           {"F_name", "资产名称", "名称", ColumnType::Text, 255}};
        QCOMPARE(ImportStore::write(db, mapping, {{"IMP-1", "扫描仪"}, {"IMP-2", "碎纸机"}}), qint64(2));
        QCOMPARE(searchIds(db, 1, "扫描").size(), 1);
        QCOMPARE(searchIds(db, 1, "纸").size(), 1);
        QCOMPARE(searchIds(db, 0, "imp-").size(), 2);

        const Compared c = compareAllSearches(db);
        QVERIFY(c.equal);
        QCOMPARE(c.shortNarrowed, c.shortTexts);
    }

    void aRegisterWithRowsGetsItsIndexWhenMigrated()
    {
        TestDatabase t(TestDatabase::Prepared::Empty);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database &db = t.db();
        Schema::migrate(db, 4);
        QVERIFY(!AssetSearchIndex::available(db));
        for (const QStringList &row : kFixture)
            insertAsset(db, row);
        QStringList heard;
        Schema::setProgressListener([&](const QString &text) { heard << text; });
        const QStringList steps = Schema::migrate(db);
        Schema::setProgressListener({});
        QCOMPARE(steps.size(), Schema::latestVersion() - 4);
        QVERIFY(AssetSearchIndex::available(db));
        QVERIFY(AssetSearchIndex::shortIndexAvailable(db));
        const Compared c = compareAllSearches(db);
        QVERIFY(c.equal);
        QVERIFY(c.narrowed > 400);
        QCOMPARE(c.shortNarrowed, c.shortTexts);
        // Rows written after the migration are indexed by the triggers.
        const int id = insertAsset(db, {"LATE-1", "晚到的"});
        QCOMPARE(searchIds(db, 1, "晚"), QList<int>{id});
        QCOMPARE(searchIds(db, 0, "e-"), QList<int>{id});
    }

    // A register that had the substring index before the short pieces got theirs: the upgrade
    // leaves every search's result as it was and answers the short ones from the index.
    void theShortPiecesIndexKeepsAFilledRegistersResults()
    {
        TestDatabase t(TestDatabase::Prepared::Empty);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database &db = t.db();
        Schema::migrate(db, 5);
        for (const QStringList &row : kFixture)
            insertAsset(db, row);
        QList<QList<int>> before;
        for (const char *text : {"机", "计算", "a", "Ab", "%", "_", "中", "zz"})
            before << searchIds(db, 1, text) << searchIds(db, 7, text);
        const QStringList steps = Schema::migrate(db);
        QCOMPARE(steps.size(), 1);
        QVERIFY(steps.first().startsWith("6: "));
        QVERIFY(AssetSearchIndex::shortIndexAvailable(db));
        QList<QList<int>> after;
        for (const char *text : {"机", "计算", "a", "Ab", "%", "_", "中", "zz"})
            after << searchIds(db, 1, text) << searchIds(db, 7, text);
        QCOMPARE(after, before);
        const Compared c = compareAllSearches(db);
        QVERIFY(c.equal);
        QCOMPARE(c.shortNarrowed, c.shortTexts);
        // Rows written afterwards are in the index as well.
        const int id = insertAsset(db, {"LATE-2", "晚到的", "", "", "", "", "", "Q%"});
        QCOMPARE(searchIds(db, 7, "q%"), QList<int>{id});
        QCOMPARE(searchIds(db, 1, "晚"), QList<int>{id});
    }

    // A text that very many rows hold is not narrowed by the rows the index names (the first
    // page is found soon in key order) and still finds exactly its rows; a rare one among them
    // is narrowed. On SQLite a dense text of three characters or more is read in key order from
    // its first row, so that rows lying late in key order are reached at once.
    void aDenseTextReadsTheTableAndFindsTheSameRows()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database &db = t.db();
        const int many = AssetSearchIndex::kDenseHits + 5;
        const QString series = numbersUpTo(db, many);
        // Rows from the 4th on (more than the dense threshold) hold the spec '晚批次'.
        db.exec(QStringLiteral("insert into t_Assets(F_code, F_name, F_spec, F_delFlag) select 'D-' || i, "
                               "case when i = 77 then '稀有台式机' else '台式机' end, "
                               "case when i >= 4 then 'X晚批次' || i else '早批次' end, 0 from (%1) as n")
                    .arg(series));
        for (const char *text : {"台", "台式", "式机"}) {
            QVERIFY(!AssetSearchIndex::narrowing(db, "F_name", text));
            QCOMPARE(searchIds(db, 1, text).size(), many);
        }
        QVERIFY(AssetSearchIndex::narrowing(db, "F_name", "稀有"));
        QCOMPARE(searchIds(db, 1, "稀有").size(), 1);
        const int rare = db.scalar("select F_ID from t_Assets where F_code = 'D-77'").toInt();
        QCOMPARE(searchIds(db, 1, "稀"), QList<int>{rare});

        const QList<int> late = searchIds(db, 2, "晚批次");
        QCOMPARE(late, expectedIds(db, 2, "晚批次"));
        QCOMPARE(late.size(), many - 3); // rows 4 to many
        if (db.dialect().isSQLite()) {
            const int fourth = db.scalar("select F_ID from t_Assets where F_code = 'D-4'").toInt();
            for (const char *text : {"晚批次", "X晚批"}) {
                const auto n = AssetSearchIndex::narrowing(db, "F_spec", text);
                QVERIFY2(n && n->sql.contains("F_ID >= ?"), text);
                QCOMPARE(n->values, QVariantList{qlonglong(fourth)});
            }
        }
    }

    // Texts between rare and dense: found often enough among the first rows, a text of three
    // characters or more is searched on PostgreSQL by its own ilike alone (the planner then
    // chooses key order or the index); a rarer one keeps the like beside the index. Either way
    // the rows are those of the plain filter, letter case ignored.
    void aTextBetweenRareAndDenseFindsTheSameRows()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database &db = t.db();
        const QString series = numbersUpTo(db, 3000);
        // Every 30th row (100 of them) holds 'LabX-中心'; rows 1000 and 2000 hold 'QuiteRare'.
        db.exec(QStringLiteral("insert into t_Assets(F_code, F_name, F_delFlag) select 'R-' || i, case "
                               "when i % 30 = 0 then 'LabX-中心' || i when i in (1000, 2000) then 'QuiteRare' "
                               "else '办公桌' end, case when i = 90 then 1 else 0 end from (%1) as n")
                    .arg(series));
        const struct
        {
            const char *text;
            int rows;
            bool replaces; // on PostgreSQL
        } cases[] = {{"labx-", 99, true}, {"LABX-中", 99, true}, {"X-中心", 99, true}, {"quiterare", 2, false},
                     {"ITERA", 2, false}};
        for (const auto &c : cases) {
            const auto n = AssetSearchIndex::narrowing(db, "F_name", c.text);
            QVERIFY2(n, c.text);
            QCOMPARE(n->replacesSearch, c.replaces && !db.dialect().isSQLite());
            const QList<int> found = searchIds(db, 1, c.text);
            QCOMPARE(found, expectedIds(db, 1, c.text));
            QCOMPARE(found.size(), c.rows); // worked out above; the scrapped row 90 is left out
        }
    }

    // A text none of the first rows hold, whose rows lie together late in key order (a batch of
    // codes added last), is read on PostgreSQL from the stretch of keys they lie in; rows spread
    // thinly are still named by the index, and a text no row holds reads nothing. The rows are
    // those of the plain filter either way.
    void aTextWhoseRowsLieLateIsReadFromTheirStretch()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database &db = t.db();
        const int rows = AssetSearchIndex::kSampleRows + 3000;
        const int batch = AssetSearchIndex::kRangeHits + 500; // the last rows
        const QString series = numbersUpTo(db, rows);
        // The batch's codes hold 'Late-B'; every 40th row after the sample holds the name
        // 'Sparse品' (fewer than kRangeHits rows over a stretch far wider than they are many).
        db.exec(QStringLiteral("insert into t_Assets(F_code, F_name, F_delFlag) select "
                               "case when i > %1 then 'Late-B' || i else 'E-' || i end, "
                               "case when i > %2 and i % 40 = 0 then 'Sparse品' || i else '椅子' end, "
                               "case when i = %1 + 7 then 1 else 0 end from (%3) as n")
                    .arg(rows - batch)
                    .arg(AssetSearchIndex::kSampleRows)
                    .arg(series));
        const qint64 first = db.scalar(QStringLiteral("select F_ID from t_Assets where F_code = 'Late-B%1'")
                                           .arg(rows - batch + 1)).toLongLong();
        const qint64 last = db.scalar(QStringLiteral("select F_ID from t_Assets where F_code = 'Late-B%1'")
                                          .arg(rows)).toLongLong();
        const struct
        {
            const char *column;
            int field;
            const char *text;
            int rows;
            bool stretch; // on PostgreSQL
        } cases[] = {{"F_code", 0, "late-b", batch - 1, true},
                     {"F_code", 0, "LATE-B1", rows - 10000 + 1, true}, // numbers 10000 on
                     {"F_name", 1, "sparse品", 75, false},
                     {"F_code", 0, "Late-Q", 0, false}};
        for (const auto &c : cases) {
            const auto n = AssetSearchIndex::narrowing(db, c.column, c.text);
            QVERIFY2(n, c.text);
            const QList<int> found = searchIds(db, c.field, c.text);
            QCOMPARE(found, expectedIds(db, c.field, c.text));
            QCOMPARE(found.size(), c.rows); // the scrapped row of the batch left out
            if (!db.dialect().isSQLite())
                QCOMPARE(n->sql.contains("F_ID >= ? and F_ID <= ?"), c.stretch);
            if (!db.dialect().isSQLite() && c.rows == 0)
                QCOMPARE(n->sql.trimmed(), QStringLiteral("and 1=0"));
        }
        const auto whole = AssetSearchIndex::narrowing(db, "F_code", "late-b");
        if (!db.dialect().isSQLite())
            QCOMPARE(whole->values, (QVariantList{first, last}));
    }
};

QTEST_GUILESS_MAIN(TstAssetSearch)
#include "tst_assetsearch.moc"
