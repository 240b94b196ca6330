// The asset store on the engine under test: the list statement of a filter against a small
// register (which rows each filter selects), and the writes of the register: save with its
// duplicate-code check, two connections saving the same code, the batch category change and
// the clearing of empty imported rows, each all or nothing; deleting an asset takes its records
// along (unless another asset shares them) and refuses when they changed since they were told.
//
// Fixture (code, name, category path, department, scrapped):
//   C1 台式电脑     \\电脑\台式        设备科
//   C2 笔记本       \\电脑             财务部
//   C3 鼠标         \\电脑配件         设备科
//   C4 50%_折扣'品  \\办公             财务部
//   C5 旧电脑       \\电脑\台式        设备科   scrapped
//   c6 车           \\车辆             O'Brien's 部
#include "TestSupport.h"

#include "core/AssetFilter.h"
#include "db/AssetStore.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Lets QTest::addColumn and QFETCH carry an AssetFilter as a column of the data table in
// listStatement_data.
Q_DECLARE_METATYPE(toreval::AssetFilter)

namespace {

// Writes one asset with the code, name, category path (F_type), department (F_useDept) and
// F_delFlag; a scrapped of 1 marks the asset scrapped, as C5 shows. F_mainID is left to the
// table's default.
void insertAsset(Database &db, const QString &code, const QString &name, const QString &type, const QString &dept,
                 int scrapped = 0)
{
    // Bound values, so the apostrophes in a name like O'Brien's 部 are stored as typed and need no
    // quoting here.
    db.exec(QStringLiteral("insert into t_Assets(F_code,F_name,F_type,F_useDept,F_delFlag) values(?,?,?,?,?)"),
            {code, name, type, dept, scrapped});
}

// The rows go in in this order, and later tests rely on it: changeCategory takes the first two ids
// as C1 and C2, and changeCategoryFailingMidwayChangesNothing counts from the smallest id as C1.
void fillFixture(Database &db)
{
    // Each doubled backslash in the source is one stored backslash, so the path written is
    // \\电脑\台式.
    insertAsset(db, "C1", "台式电脑", "\\\\电脑\\台式", "设备科");
    insertAsset(db, "C2", "笔记本", "\\\\电脑", "财务部");
    insertAsset(db, "C3", "鼠标", "\\\\电脑配件", "设备科");
    insertAsset(db, "C4", "50%_折扣'品", "\\\\办公", "财务部");
    insertAsset(db, "C5", "旧电脑", "\\\\电脑\\台式", "设备科", 1);
    // The lower-case code checks that the code search ignores case; the department's apostrophes
    // check the quoting of listed departments.
    insertAsset(db, "c6", "车", "\\\\车辆", "O'Brien's 部");
}

// Returns the codes the filter's statement selects, sorted so the check does not depend on the
// statement's own order. QString sorts by UTF-16 units, so 'C' (0x43) comes before 'c' (0x63) and
// c6 sorts after C5.
QStringList codesOf(Database &db, const AssetFilter &filter)
{
    QSqlQuery q = openRows(db, AssetStore::listStatement(filter));
    QStringList codes;
    while (q.next())
        codes << q.value(QStringLiteral("F_code")).toString();
    std::sort(codes.begin(), codes.end());
    return codes;
}

// An id of 0 saves a new asset, any other id modifies that asset. The date comes back as
// F_editDate, which saveNewAndModify checks.
AssetStore::SaveResult saveCode(Database &db, int id, const QString &code, const QString &name)
{
    return AssetStore(db).save(id, 0, {{"F_code", code}, {"F_name", name}, {"F_useYears", 5}}, QDate(2024, 5, 1));
}

} // namespace

class TstAssetStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    // Each row pairs a filter with the sorted codes it must select from fillFixture's six rows.
    void listStatement_data()
    {
        QTest::addColumn<AssetFilter>("filter");
        QTest::addColumn<QStringList>("codes");
        // Starts from a default filter and lets the row's lambda change only what that row tests.
        auto f = [](auto change) {
            AssetFilter a;
            change(a);
            return a;
        };
        // The default filter leaves the scrapped C5 out.
        QTest::newRow("everything in service") << AssetFilter() << QStringList{"C1", "C2", "C3", "C4", "c6"};
        QTest::newRow("with scrapped")
            << f([](AssetFilter &a) { a.scrapped = AssetFilter::Scrapped::Include; })
            << QStringList{"C1", "C2", "C3", "C4", "C5", "c6"};
        QTest::newRow("scrapped only") << f([](AssetFilter &a) { a.scrapped = AssetFilter::Scrapped::Only; })
                                       << QStringList{"C5"};
        // The category takes the path itself and every path below it, but not \\电脑配件, whose name
        // only begins with the same text.
        QTest::newRow("category and its sub-categories, not 电脑配件")
            << f([](AssetFilter &a) { a.categoryPath = "\\\\电脑"; }) << QStringList{"C1", "C2"};
        QTest::newRow("sub-category") << f([](AssetFilter &a) { a.categoryPath = "\\\\电脑\\台式"; })
                                      << QStringList{"C1"};
        // A trailing backslash selects the same rows as the path without it.
        QTest::newRow("category with a trailing backslash")
            << f([](AssetFilter &a) { a.categoryPath = "\\\\电脑\\"; }) << QStringList{"C1", "C2"};
        // Two names contain 电脑, 台式电脑 (C1) and 旧电脑 (C5), but C5 is scrapped, so only C1 is left.
        QTest::newRow("search name contains") << f([](AssetFilter &a) {
            a.searchColumn = "F_name";
            a.searchText = "电脑";
        }) << QStringList{"C1"};
        // Taken as wildcards, % and _ would match every name; taken literally, they match only
        // C4's 50%_折扣'品.
        QTest::newRow("search text with % and _ literally") << f([](AssetFilter &a) {
            a.searchColumn = "F_name";
            a.searchText = "%_";
        }) << QStringList{"C4"};
        QTest::newRow("search text with a quote") << f([](AssetFilter &a) {
            a.searchColumn = "F_name";
            a.searchText = "'品";
        }) << QStringList{"C4"};
        // The text C6 finds the stored c6.
        QTest::newRow("search code ignores case") << f([](AssetFilter &a) {
            a.searchColumn = "F_code";
            a.searchText = "C6";
        }) << QStringList{"c6"};
        QTest::newRow("list value") << f([](AssetFilter &a) {
            a.listColumn = "F_useDept";
            a.listValue = "财务部";
        }) << QStringList{"C2", "C4"};
        // 设备科 holds C1, C3 and C5; the scrapped C5 is left out as usual.
        QTest::newRow("own department") << f([](AssetFilter &a) {
            a.scope = DeptScope(DeptScope::OwnDept, "设备科", QString());
        }) << QStringList{"C1", "C3"};
        // The departments come as a quoted SQL list with doubled apostrophes; 财务部 gives C2 and C4,
        // and O'Brien's 部 gives c6.
        QTest::newRow("listed departments with a quote") << f([](AssetFilter &a) {
            a.scope = DeptScope(DeptScope::ListedDepts, QString(), "'财务部','O''Brien''s 部'");
        }) << QStringList{"C2", "C4", "c6"};
        // An empty list of departments selects no rows, not every row.
        QTest::newRow("empty listed departments see nothing")
            << f([](AssetFilter &a) { a.scope = DeptScope(DeptScope::ListedDepts, QString(), QString()); })
            << QStringList{};
        // The category gives C1 and C2, and the criterion on 设备科 leaves C1.
        QTest::newRow("criteria combine with the category") << f([](AssetFilter &a) {
            a.categoryPath = "\\\\电脑";
            a.criteria << AssetCriterion{"F_useDept", AssetCriterion::Equals, "设备科"};
        }) << QStringList{"C1"};
        // StartsWith is a plain text prefix, so unlike categoryPath it also takes \\电脑配件 (C3); C5
        // is still left out as scrapped.
        QTest::newRow("starts with") << f([](AssetFilter &a) {
            a.criteria << AssetCriterion{"F_type", AssetCriterion::StartsWith, "\\\\电脑"};
        }) << QStringList{"C1", "C2", "C3"};
    }

    // Each data row gets a fresh database with only the fixture in it.
    void listStatement()
    {
        QFETCH(AssetFilter, filter);
        QFETCH(QStringList, codes);
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        fillFixture(tdb.db());
        QCOMPARE(codesOf(tdb.db(), filter), codes);
    }

    // A search column that is not a bare column name, or an order term with a direction word,
    // makes listStatement throw DbError instead of building SQL.
    void listStatementRefusesColumnsThatAreNotNames()
    {
        AssetFilter f;
        f.searchColumn = "F_name; drop table t_Assets";
        QVERIFY_THROWS_EXCEPTION(DbError, AssetStore::listStatement(f));
        AssetFilter g;
        g.orderBy = {"F_ID desc"};
        QVERIFY_THROWS_EXCEPTION(DbError, AssetStore::listStatement(g));
    }

    // The first argument is the category and the second the path tested: equal paths and paths one
    // separator deeper match, a longer name that shares the text does not, and ASCII case is
    // ignored.
    void categoryContainsMatchesPathsOnly()
    {
        QVERIFY(categoryContains("\\\\电脑", "\\\\电脑"));
        QVERIFY(categoryContains("\\\\电脑", "\\\\电脑\\台式"));
        QVERIFY(!categoryContains("\\\\电脑", "\\\\电脑配件"));
        QVERIFY(categoryContains("\\\\PC", "\\\\pc\\x"));
    }

    // A new asset gets an id above zero and is linked to itself through F_mainID.
    void saveNewAndModify()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        const auto first = saveCode(db, 0, "K1", "一");
        QCOMPARE(first.outcome, AssetStore::SaveOutcome::Saved);
        QVERIFY(first.id > 0);
        QSqlRecord rec = AssetStore(db).load(first.id);
        QCOMPARE(rec.value("F_mainID").toInt(), first.id);
        QCOMPARE(rec.value("F_editDate").toString().left(10), QStringLiteral("2024-05-01"));

        // k1 differs from K1 only in case, so the code counts as taken and no second row is
        // written.
        QCOMPARE(saveCode(db, 0, "k1", "二").outcome, AssetStore::SaveOutcome::DuplicateCode);
        QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 1);
        // Its own code is no duplicate when it is modified.
        const auto again = saveCode(db, first.id, "K1", "一改");
        QCOMPARE(again.outcome, AssetStore::SaveOutcome::Saved);
        QCOMPARE(AssetStore(db).load(first.id).value("F_name").toString(), QStringLiteral("一改"));
        // Modifying an id that no row has reports Vanished and does not create a row under that
        // id.
        QCOMPARE(saveCode(db, first.id + 100, "K9", "无").outcome, AssetStore::SaveOutcome::Vanished);
        QVERIFY(AssetStore(db).load(first.id + 100).isEmpty());
    }

    // The second connection sees the first one's saved row and refuses its code in another case.
    void twoConnectionsSavingTheSameCode()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        QString error;
        std::unique_ptr<Database> second = tdb.openSecond(&error);
        QVERIFY2(second, qPrintable(error));
        const auto a = saveCode(tdb.db(), 0, "SAME", "甲");
        const auto b = saveCode(*second, 0, "same", "乙");
        QCOMPARE(a.outcome, AssetStore::SaveOutcome::Saved);
        QCOMPARE(b.outcome, AssetStore::SaveOutcome::DuplicateCode);
        QCOMPARE(tdb.db().scalar("select count(*) from t_Assets").toInt(), 1);
    }

    // The trigger puts a lower-case twin of the code in just before the save's own insert, so the
    // save's check has already passed and only the code index can refuse it. The count of 0
    // includes the trigger's row, so the whole save is undone. The condition on F_name keeps the
    // trigger from firing again on its own insert.
    void codeSavedMeanwhileIsRefusedByTheIndex()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        // Another workstation's row with the same code arrives between the check and the
        // insert: a trigger writes it just before ours.
        if (db.dialect().isSQLite()) {
            db.exec("create trigger other_station before insert on t_Assets when new.F_name <> 'other' "
                    "begin insert into t_Assets(F_code, F_name) values(lower(new.F_code), 'other'); end");
        } else {
            db.exec("create function other_station() returns trigger as $$ begin if new.F_name <> 'other' then "
                    "insert into t_Assets(F_code, F_name) values(lower(new.F_code), 'other'); end if; "
                    "return new; end $$ language plpgsql");
            db.exec("create trigger other_station before insert on t_Assets for each row execute function "
                    "other_station()");
        }
        const auto result = saveCode(db, 0, "RACE", "mine");
        QCOMPARE(result.outcome, AssetStore::SaveOutcome::DuplicateCode);
        QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 0);
    }

    // The first two ids are C1 and C2, so two rows change; with C4, which was already \\办公, three
    // rows now hold that path.
    void changeCategory()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        fillFixture(db);
        QList<int> ids;
        QSqlQuery q = db.exec("select F_ID from t_Assets order by F_ID");
        while (q.next())
            ids << q.value(0).toInt();
        QCOMPARE(AssetStore(db).changeCategory(ids.mid(0, 2), "\\\\办公").value_or(-1), 2);
        QCOMPARE(db.scalar("select count(*) from t_Assets where F_type = ?", {"\\\\办公"}).toInt(), 3);
    }

    void writesHoldTheScopeAndTheLoadedRow()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        fillFixture(db);
        auto idOf = [&db](const char *code) { return db.scalar("select F_ID from t_Assets where F_code = ?", {code}).toInt(); };
        const int c1 = idOf("C1"), c2 = idOf("C2"), c3 = idOf("C3");
        const DeptScope own(DeptScope::OwnDept, "设备科", QString());
        const DeptScope listed(DeptScope::ListedDepts, QString(), "'财务部'");
        AssetStore store(db);
        using Save = AssetStore::SaveOutcome;
        using Write = AssetStore::WriteOutcome;

        // Modify: the stored asset and the department written must both lie inside the scope.
        QSqlRecord loaded = store.load(c1);
        // C1 lies in 设备科, but the department written is 财务部, outside the own scope.
        QCOMPARE(store.save(c1, c1, {{"F_name", "改名"}, {"F_useDept", "财务部"}}, QDate(2024, 1, 1), loaded, own).outcome,
                 Save::OutOfScope);
        // The department written is 设备科, but the stored C2 lies in 财务部, so the modify is refused
        // as well.
        QCOMPARE(store.save(c2, c2, {{"F_name", "改名"}, {"F_useDept", "设备科"}}, QDate(2024, 1, 1), store.load(c2), own)
                     .outcome,
                 Save::OutOfScope);
        // A new asset under a scope that lists only 财务部 cannot be written into 设备科.
        QCOMPARE(store.save(0, 0, {{"F_name", "新"}, {"F_useDept", "设备科"}}, QDate(2024, 1, 1), {}, listed).outcome,
                 Save::OutOfScope);
        QCOMPARE(db.scalar("select count(*) from t_Assets where F_name in ('改名', '新')").toInt(), 0);
        // Changed since it was loaded: nothing written; unchanged: saved.
        db.exec("update t_Assets set F_spec = 'other' where F_ID = ?", {c1});
        // The record loaded before F_spec changed no longer matches the stored row, so the save
        // reports Changed and the name stays as it was.
        QCOMPARE(store.save(c1, c1, {{"F_name", "改名"}}, QDate(2024, 1, 1), loaded, own).outcome, Save::Changed);
        QCOMPARE(db.scalar("select F_name from t_Assets where F_ID = ?", {c1}).toString(), QStringLiteral("台式电脑"));
        loaded = store.load(c1);
        QCOMPARE(store.save(c1, c1, {{"F_name", "改名"}}, QDate(2024, 1, 1), loaded, own).outcome, Save::Saved);
        QCOMPARE(db.scalar("select F_name from t_Assets where F_ID = ?", {c1}).toString(), QStringLiteral("改名"));

        // Scrap, delete and the category change refuse assets outside the scope.
        QCOMPARE(store.scrap(c2, QDate(2024, 1, 1), "报废", "", own), Write::OutOfScope);
        // C2 lies outside the own scope, so both scrap and remove refuse it.
        QCOMPARE(store.remove(c2, own), Write::OutOfScope);
        // One asset outside the scope refuses the whole batch: no value comes back and C1 keeps
        // its category too.
        QVERIFY(!store.changeCategory({c1, c2}, "\\\\新", own).has_value());
        QCOMPARE(db.scalar("select count(*) from t_Assets where F_type = ?", {"\\\\新"}).toInt(), 0);
        QCOMPARE(db.scalar("select F_delFlag from t_Assets where F_ID = ?", {c2}).toInt(), 0);
        // Both C1 and C3 lie in 设备科, so both change.
        QCOMPARE(store.changeCategory({c1, c3}, "\\\\新", own).value_or(-1), 2);
        QCOMPARE(store.scrap(c3, QDate(2024, 1, 1), "报废", "", own), Write::Done);
        QCOMPARE(store.remove(c1, own), Write::Done);
        // The second remove finds no row and reports Vanished.
        QCOMPARE(store.remove(c1, own), Write::Vanished);
        // The listed scope 财务部 covers C2.
        QCOMPARE(store.remove(c2, listed), Write::Done);
    }

    // The ids from the smallest one on are C1 to C4. C1 and C2 are changed before the trigger
    // refuses C3; the count of 0 afterwards shows that their changes were undone too.
    void changeCategoryFailingMidwayChangesNothing()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        fillFixture(db);
        const int first = db.scalar("select min(F_ID) from t_Assets").toInt();
        // A trigger refuses the third asset's change, after two rows have been written.
        if (db.dialect().isSQLite()) {
            db.exec("create trigger refuse_third before update of F_type on t_Assets when old.F_code = 'C3' "
                    "begin select raise(abort, 'refused'); end");
        } else {
            // The PostgreSQL trigger fires on every update of the table but raises only for C3.
            db.exec("create function refuse_third() returns trigger as $$ begin if old.F_code = 'C3' then "
                    "raise exception 'refused'; end if; return new; end $$ language plpgsql");
            db.exec("create trigger refuse_third before update on t_Assets for each row execute function "
                    "refuse_third()");
        }
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 AssetStore(db).changeCategory({first, first + 1, first + 2, first + 3}, "\\\\新"));
        QCOMPARE(db.scalar("select count(*) from t_Assets where F_type = ?", {"\\\\新"}).toInt(), 0);
    }

    void removeTakesTheRecordsAlong()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        fillFixture(db);
        auto idOf = [&db](const char *code) { return db.scalar("select F_ID from t_Assets where F_code = ?", {code}).toInt(); };
        const int c1 = idOf("C1"), c2 = idOf("C2"), c3 = idOf("C3"), c4 = idOf("C4"), c5 = idOf("C5");
        // Every asset is first linked to its own records.
        db.exec("update t_Assets set F_mainID = F_ID");
        // C4 points at C3's id, so the two share one set of records.
        db.exec("update t_Assets set F_mainID = ? where F_ID = ?", {c3, c4}); // C3 and C4 share their records
        db.exec("update t_Assets set F_mainID = 0 where F_ID = ?", {c5});      // C5 is linked to nothing
        // The tables are in the order of the Records fields (accessories, pictures, documents,
        // changes, repairs, loans), so C1's counts come out as 1 to 6.
        const char *const tables[] = {"T_SetREC", "T_ImageREC", "T_FileREC", "t_BGrec", "t_AssetXL", "t_AssetJY"};
        // C1: n + 1 records in the n-th table; C2, C3 and the unlinked 0: one in each.
        for (int t = 0; t < 6; ++t) {
            const QString insert = QStringLiteral("insert into %1(F_mainID) values(?)").arg(QLatin1String(tables[t]));
            for (int n = 0; n <= t; ++n)
                db.exec(insert, {c1});
            // C2, C3 and the link 0 each get one record in every table, six in all.
            for (int mainId : {c2, c3, 0})
                db.exec(insert, {mainId});
        }
        // Counts the rows of all six tables that point at the given link.
        auto records = [&db, &tables](int mainId) {
            int n = 0;
            for (const char *table : tables)
                n += db.scalar(QStringLiteral("select count(*) from %1 where F_mainID = ?").arg(QLatin1String(table)), {mainId}).toInt();
            return n;
        };
        AssetStore store(db);
        using Write = AssetStore::WriteOutcome;
        AssetStore::Records c1Records;
        c1Records.accessories = 1;
        c1Records.pictures = 2;
        c1Records.documents = 3;
        c1Records.changes = 4;
        c1Records.repairs = 5;
        c1Records.loans = 6;
        // 1 + 2 + 3 + 4 + 5 + 6 = 21.
        QCOMPARE(store.recordsOf(c1), c1Records);
        QCOMPARE(c1Records.total(), 21);
        // Shared or unlinked records are not the asset's alone: none go with it.
        QCOMPARE(store.recordsOf(c4).total(), 0);
        QCOMPARE(store.recordsOf(c5).total(), 0);

        // Told of other records than are stored: nothing deleted.
        AssetStore::Records stale = c1Records;
        stale.loans = 5;
        QCOMPARE(store.remove(c1, {}, stale), Write::RecordsChanged);
        QCOMPARE(records(c1), 21);
        QVERIFY(!store.load(c1).isEmpty());
        // With the right counts, C1 goes with all 21 records, while C2's six stay.
        QCOMPARE(store.remove(c1, {}, c1Records), Write::Done);
        QVERIFY(store.load(c1).isEmpty());
        QCOMPARE(records(c1), 0);
        QCOMPARE(records(c2), 6);
        // C4 goes alone; then C3 is the only one left with them and takes them along.
        QCOMPARE(store.remove(c4), Write::Done);
        QCOMPARE(records(c3), 6);
        QCOMPARE(store.recordsOf(c3).total(), 6);
        QCOMPARE(store.remove(c3), Write::Done);
        QCOMPARE(records(c3), 0);
        // C5 goes alone; the six records under the link 0 stay.
        QCOMPARE(store.remove(c5), Write::Done);
        QCOMPARE(records(0), 6);
    }

    void clearEmptyImportedRows()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        fillFixture(db);
        // Four extra rows: blank; null code and name in 设备科; no code but a name, scrapped; blank
        // in 财务部. Only the three without both code and name count as empty, and the own scope
        // keeps the one in 设备科.
        insertAsset(db, "", "", "", "");
        insertAsset(db, QString(), QString(), "\\\\电脑", "设备科");
        insertAsset(db, "", "有名字", "", "", 1);
        insertAsset(db, "", "", "", "财务部");
        // An operator of 设备科 clears only the empty rows of 设备科.
        const DeptScope own(DeptScope::OwnDept, "设备科", QString());
        QCOMPARE(AssetStore(db).countEmptyImportedRows(own), 1);
        QCOMPARE(AssetStore(db).countEmptyImportedRows(), 3);
        // Clears only that row; the 财务部 row remains.
        QCOMPARE(AssetStore(db).clearEmptyImportedRows(own), 1);
        QCOMPARE(db.scalar("select count(*) from t_Assets where F_code = '' and F_useDept = '财务部'").toInt(), 1);
        // A record of an empty row goes with it; a record of a row that stays is kept.
        const int emptyId = db.scalar("select max(F_ID) from t_Assets where F_code = ''").toInt();
        db.exec("update t_Assets set F_mainID = F_ID where F_ID = ?", {emptyId});
        db.exec("insert into T_SetREC(F_mainID, F_name) values(?, '键盘')", {emptyId});
        const int kept = db.scalar("select min(F_ID) from t_Assets where F_code = 'C1'").toInt();
        db.exec("insert into T_FileREC(F_mainID, F_fileName) values(?, '说明书')", {kept});
        // Only the empty row's record is counted, not C1's.
        QCOMPARE(AssetStore(db).countRecordsOfEmptyImportedRows(), 1);
        // Clears the blank row and the 财务部 row with its record; C1's file stays, and the six
        // fixture rows plus the named row make seven.
        QCOMPARE(AssetStore(db).clearEmptyImportedRows(), 2);
        QCOMPARE(db.scalar("select count(*) from T_SetREC").toInt(), 0);
        QCOMPARE(db.scalar("select count(*) from T_FileREC").toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 7);
        // Rows without a link are linked to themselves and put back in service.
        QCOMPARE(db.scalar("select count(*) from t_Assets where F_mainID = F_ID").toInt(), 7);
        // Before the clearing, C5 and the named row were scrapped.
        QCOMPARE(db.scalar("select count(*) from t_Assets where F_delFlag = 1").toInt(), 0);
    }

    void codeNames()
    {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        Database &db = tdb.db();
        // Removes any usedept names the prepared database already holds, so the counts below are
        // only these inserts.
        db.exec("delete from t_code where F_type = 'usedept'");
        for (const char *n : {"财务部", "设备科", "", "财务部"})
            db.exec("insert into t_code(F_type,F_name) values('usedept',?)", {QString::fromUtf8(n)});
        AssetStore store(db);
        const QStringList all = store.codeNames("usedept");
        // The four inserts hold one duplicate and one empty name, which leaves two.
        QCOMPARE(all.size(), 2);
        QVERIFY(all.contains("设备科") && all.contains("财务部"));
        // With a list, only names both stored and listed come back; an empty list gives no names,
        // not all of them.
        QCOMPARE(store.codeNames("usedept", QStringList{"设备科", "别的"}), QStringList{"设备科"});
        QCOMPARE(store.codeNames("usedept", QStringList{}), QStringList{});
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TstAssetStore)
#include "tst_assetstore.moc"
