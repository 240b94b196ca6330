// The stores the windows ask: each write is one transaction that leaves
// nothing behind when it fails, and the typed filters are bound values. A modification or
// deletion that meets another workstation's open change of the same row waits for it and then
// refuses, never overwriting it.
#include "TestSupport.h"

#include "db/AssetStore.h"
#include "db/AttachmentStore.h"
#include "db/CodeListStore.h"
#include "db/GridLayoutStore.h"
#include "db/LifeRecordStore.h"
#include "db/LogStore.h"
#include "db/OperatorStore.h"
#include "db/SettingsStore.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Qt Test calls init before every test function. Each function opens its own TestDatabase, so no
// function sees rows written by another.
class TestStores : public QObject
{
    Q_OBJECT
private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    void gridLayoutIsSavedWholeOrNotAtAll();
    void operatorRightsFollowTheOperator();
    void failedOperatorSaveLeavesNothing();
    void codeListRefusesANameAddedMeanwhile();
    void logListTakesTypedTextLiterally();
    void optionValuesKeepTheirRows();
    void writeWaitsForAnotherStationAndRefuses_data();
    void writeWaitsForAnotherStationAndRefuses();
    void approvedRecordsAreNotDeleted();
};

namespace {
// Runs the statement with its bound values and returns the first column of every row as text, in
// the order the query returns them. A query with no rows gives an empty list.
QStringList column(Database &db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

// The captions are read before the failing save. Comparing them afterwards with the same query
// shows that the refused save changed none of the stored rows.
void TestStores::gridLayoutIsSavedWholeOrNotAtAll()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The layout is loaded and queried as "rzlistgl" but saved as "RZlistGL". The final
    // comparisons only hold if the store puts both names on the same cfg_Grid rows.
    GridLayoutStore store(t.db());
    QList<GridLayoutStore::Column> columns = store.load(QStringLiteral("rzlistgl"));
    // At least three columns are needed because indices 0 to 2 are edited below.
    QVERIFY(columns.size() >= 3);
    const QStringList before =
        column(t.db(), "select F_Caption from cfg_Grid where F_name = 'rzlistgl' order by F_ID");
    // The first two change; the third is refused by the database (F_Caption holds 100).
    std::reverse(columns.begin(), columns.end());
    // The caption is non-ASCII text, so the comparison after loading also shows that such text
    // comes back unchanged.
    columns[0].caption = QStringLiteral("第一");
    columns[1].width = 321;
    // The caption is 101 characters, one more than the 100 that F_Caption holds, so the database
    // refuses it when it comes to the third column.
    columns[2].caption = QString(101, QLatin1Char('x'));
    // save must throw DbError. Reaching QFAIL means the too-long caption was written.
    try {
        store.save(QStringLiteral("RZlistGL"), columns);
        QFAIL("a too long caption was saved");
    } catch (const DbError &) {
    }
    // An unchanged list shows that the first two edits, already sent before the third failed, were
    // undone together with it.
    QCOMPARE(column(t.db(), "select F_Caption from cfg_Grid where F_name = 'rzlistgl' order by F_ID"), before);
    // After the exception no transaction may stay open on the connection, or the next statement
    // would run inside it.
    QVERIFY(!t.db().inTransaction());
    // Corrected, the whole layout goes in, in the new order.
    columns[2].caption = QStringLiteral("第三");
    // The same columns with only the third caption corrected. This time the whole reversed layout
    // must be stored.
    store.save(QStringLiteral("RZlistGL"), columns);
    const QList<GridLayoutStore::Column> loaded = store.load(QStringLiteral("rzlistgl"));
    QCOMPARE(loaded.size(), columns.size());
    QCOMPARE(loaded[0].caption, QStringLiteral("第一"));
    QCOMPARE(loaded[1].width, 321);
    QCOMPARE(loaded[2].caption, QStringLiteral("第三"));
    // Comparing the last field name as well shows that the reversed order was kept to the end, not
    // just the three edited entries.
    QCOMPARE(loaded.last().fieldName, columns.last().fieldName);
}

void TestStores::operatorRightsFollowTheOperator()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OperatorStore store(t.db());
    // save takes grantable.mid(0, 2) below, so at least two rights must be on offer.
    const QStringList grantable = store.grantableRights();
    QVERIFY(grantable.size() >= 2);
    OperatorStore::Operator op{0, QStringLiteral("张三"), false, QStringLiteral("会计"), QStringLiteral("财务部"), 2,
                               QStringLiteral("'财务部'")};
    // A new operator has id 0 and an empty previous name, and save returns the id it was given.
    // The rights list is stored along with the password hash.
    op.id = store.save(op, QStringLiteral("hash"), QString(), grantable.mid(0, 2));
    QVERIFY(op.id > 0);
    // value_or(-1) turns a missing name into -1, which can never equal the positive id.
    QCOMPARE(store.idByName(QStringLiteral("张三")).value_or(-1), op.id);
    QCOMPARE(store.rightsOf(QStringLiteral("张三")), grantable.mid(0, 2));
    // credentials returns an optional. It is checked before it is dereferenced on the next line.
    QVERIFY(store.credentials(QStringLiteral("张三"), true));
    QCOMPARE(store.credentials(QStringLiteral("张三"), true)->passwordHash, QStringLiteral("hash"));
    // Renamed, without a new password: the rights move, the password stays.
    const QString oldName = op.name;
    op.name = QStringLiteral("张三丰");
    // std::nullopt for the password leaves the stored hash in place. The old name tells the store
    // whose rights rows to move to the new name.
    store.save(op, std::nullopt, oldName, grantable.mid(1, 1));
    // No rights remain under the old name, so none were copied: they were moved.
    QCOMPARE(store.rightsOf(QStringLiteral("张三")), QStringList());
    QCOMPARE(store.rightsOf(QStringLiteral("张三丰")), grantable.mid(1, 1));
    QVERIFY(store.credentials(QStringLiteral("张三丰"), true));
    QCOMPARE(store.credentials(QStringLiteral("张三丰"), true)->passwordHash, QStringLiteral("hash"));
    // Disabled operators cannot log in, and are not offered.
    op.disabled = true;
    // The disabled flag is saved with an empty rights list, and the operator's name stays the
    // same.
    store.save(op, std::nullopt, op.name, {});
    QVERIFY(!store.credentials(QStringLiteral("张三丰"), true));
    QVERIFY(!store.enabledNames().contains(QStringLiteral("张三丰")));
    // remove takes both the id and the name. Afterwards the whole OperLimit table is expected to
    // be empty, so no rights row of this operator may remain.
    store.remove(op.id, op.name);
    QVERIFY(!store.load(op.id));
    QCOMPARE(t.db().scalar("select count(*) from OperLimit").toInt(), 0);
}

void TestStores::failedOperatorSaveLeavesNothing()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    OperatorStore store(t.db());
    // The operator row is fine; the second right is too long for OperLimit (50).
    try {
        // The first right fits. The second, 51 characters, is one over the 50 that OperLimit
        // holds, so the failure comes after the operator row has been written.
        store.save({0, QStringLiteral("李四"), false, {}, {}, 0, {}}, QStringLiteral("h"), QString(),
                   {QStringLiteral("资产新增"), QString(51, QLatin1Char('r'))});
        QFAIL("a too long right was stored");
    } catch (const DbError &) {
    }
    // The operator row itself is gone, not only its rights. The operator row and its rights form
    // one transaction.
    QVERIFY(!store.idByName(QStringLiteral("李四")));
    QCOMPARE(t.db().scalar("select count(*) from OperLimit").toInt(), 0);
}

void TestStores::codeListRefusesANameAddedMeanwhile()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    // A second connection to the same database stands for the other workstation. It is null, with
    // the error filled in, when it cannot be opened.
    std::unique_ptr<Database> other = t.openSecond(&error);
    QVERIFY2(other, qPrintable(error));
    CodeListStore mine(t.db());
    // apply takes three lists: removals as id and name, renames as id, old name and new name, and
    // added names. It returns no value when it accepts the change and a Refusal otherwise.
    QVERIFY(!mine.apply(QStringLiteral("unit"), {{}, {}, {QStringLiteral("台")}}));
    const QList<CodeListStore::Entry> read = mine.entries(QStringLiteral("unit"));
    QCOMPARE(read.size(), 1);
    // Another workstation adds "套" meanwhile; this one renames "台" to "套".
    QVERIFY(!CodeListStore(*other).apply(QStringLiteral("unit"), {{}, {}, {QStringLiteral("套")}}));
    // Renaming "台" to "套" would make two entries named "套". apply refuses with Duplicate, and the
    // list still holds both names.
    const auto refusal =
        mine.apply(QStringLiteral("unit"), {{}, {{read[0].id, QStringLiteral("台"), QStringLiteral("套")}}, {}});
    QVERIFY(refusal.has_value());
    QCOMPARE(refusal->reason, CodeListStore::Refusal::Duplicate);
    QCOMPARE(mine.names(QStringLiteral("unit")), (QStringList{"台", "套"}));
    // A row renamed meanwhile is not deleted under its old name.
    other->exec("update t_code set F_name = '台式' where F_name = '台'");
    // The removal carries the row's id together with the name read earlier. Because the name no
    // longer matches, apply answers ChangedMeanwhile and deletes nothing.
    const auto changed = mine.apply(QStringLiteral("unit"), {{{read[0].id, QStringLiteral("台")}}, {}, {}});
    QVERIFY(changed.has_value());
    QCOMPARE(changed->reason, CodeListStore::Refusal::ChangedMeanwhile);
    QCOMPARE(mine.names(QStringLiteral("unit")), (QStringList{"台式", "套"}));
}

void TestStores::logListTakesTypedTextLiterally()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    LogStore store(t.db());
    // An underscore in an operator's name checks that the filter matches it as a plain character.
    store.write(QStringLiteral("王_五"), QStringLiteral("登录系统"), QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    store.write(QStringLiteral("王五"), QStringLiteral("登录系统"), QDateTime(QDate(2024, 3, 2), QTime(9, 0)));
    store.write(QStringLiteral("王五"), QStringLiteral("100%删除"), QDateTime(QDate(2024, 3, 3), QTime(9, 0)));
    store.write(QStringLiteral("王五"), QStringLiteral("1000删除"), QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    struct Case
    {
        LogFilter filter;
        int rows;
    };
    // The range runs from 1900 to 3000, so it contains every written date and only the name or
    // text filter decides the count.
    const QDate open1(1900, 8, 14), open2(3000, 8, 14);
    // Traced against the four rows: "王五" matches the three rows written under that name but not
    // "王_五". "100%" matches only "100%删除", not "1000删除". "删除" matches no text because matching
    // starts at the beginning of the text. The range 2024-03-02 to 2024-03-03 counts both 09:00
    // entries, so the last day counts in full.
    const Case cases[] = {
        {{open1, open2, {}, {}}, 4},
        {{open1, open2, QStringLiteral("_"), {}}, 1},       // '_' is a character, not "any one"
        {{open1, open2, QStringLiteral("王五"), {}}, 3},
        {{open1, open2, {}, QStringLiteral("100%")}, 1},    // '%' likewise
        {{open1, open2, {}, QStringLiteral("删除")}, 0},    // the beginning of the text only
        {{QDate(2024, 3, 2), QDate(2024, 3, 3), {}, {}}, 2}, // both days included
    };
    for (const Case &c : cases) {
        // listStatement is static and returns SQL together with its bound values. Wrapping it in
        // count(*) counts the rows without reading them, using the same bound values.
        const RowSource s = LogStore::listStatement(c.filter);
        QCOMPARE(t.db().scalar("select count(*) from (" + s.sql + ") as q", s.values)
                     .toInt(),
                 c.rows);
    }
    // remove takes a list of ids and returns how many rows it deleted. Here that is one, the last
    // entry written, which leaves 3 of the 4 rows.
    QCOMPARE(store.remove({store.lastId()}), 1);
    QCOMPARE(t.db().scalar("select count(*) from LogRec").toInt(), 3);
}

void TestStores::optionValuesKeepTheirRows()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    SettingsStore store(t.db());
    // A fresh database has 15 option values. Index 14 is the last one.
    QStringList values = store.optionValues();
    QCOMPARE(values.size(), 15);
    values[0] = QStringLiteral("用途");
    values[14] = QStringLiteral("3");
    store.saveOptionValues(values);
    QCOMPARE(store.optionValues(), values);
    // Still 15 KeyValue rows after saving: saveOptionValues writes the existing rows instead of
    // adding rows.
    QCOMPARE(t.db().scalar("select count(*) from KeyValue").toInt(), 15);
    // A fresh database has an empty company name but does have a company row, which the next line
    // requires.
    QCOMPARE(store.companyName(), QString());
    QVERIFY(store.company());
    SettingsStore::Company c = *store.company();
    c.code = QStringLiteral("东方机械厂");
    // A name of 255 identical characters must come back whole, as the comparison below checks.
    c.name = QString(255, QChar(0x8DEF));
    store.saveCompany(c);
    // companyName returns what was saved in the code field, as this comparison shows.
    QCOMPARE(store.companyName(), QStringLiteral("东方机械厂"));
    QCOMPARE(store.company()->name, c.name);
}

namespace {
// What the test's own connection does while the other station's change is open.
enum class Write { Asset, Accessory, Document, ChangeRecord, DeleteApprovedRecord, DeleteAssetLosingARecord };
} // namespace
// QTest::addColumn and QFETCH can only carry Write values once the type is declared as a metatype.
Q_DECLARE_METATYPE(Write)

void TestStores::writeWaitsForAnotherStationAndRefuses_data()
{
    QTest::addColumn<Write>("write");
    // %1 is filled with the F_ID of the row under test, through QString::arg in the test.
    QTest::addColumn<QString>("other");   // the other station's statement, %1 the row's F_ID
    QTest::addColumn<QString>("written"); // a statement that counts 1 when the other's change stands
    // Each check counts the other station's value together with the original "原名" name. It is 1
    // only when the other change stands and this connection's "我的" was not written over it.
    QTest::newRow("asset") << Write::Asset << "update t_Assets set F_spec = '他人' where F_ID = %1"
                           << "select count(*) from t_Assets where F_spec = '他人' and F_name = '原名'";
    QTest::newRow("accessory") << Write::Accessory << "update T_SetREC set F_spec = '他人' where F_ID = %1"
                               << "select count(*) from T_SetREC where F_spec = '他人' and F_name = '原名'";
    QTest::newRow("document") << Write::Document << "update T_FileREC set F_address = '他人' where F_ID = %1"
                              << "select count(*) from T_FileREC where F_address = '他人' and F_fileName = '原名'";
    QTest::newRow("change record") << Write::ChangeRecord << "update t_BGrec set F_BGmem = '他人' where F_ID = %1"
                                   << "select count(*) from t_BGrec where F_BGmem = '他人' and F_memo1 = '原名'";
    // The other station sets an approver on the change record. The test's delete must then answer
    // Approved and leave the row in place.
    QTest::newRow("deleting a record being approved")
        << Write::DeleteApprovedRecord << "update t_BGrec set F_PZemp = '主管' where F_ID = %1"
        << "select count(*) from t_BGrec where F_PZemp = '主管'";
    // The operator was told of one accessory, which the other station deletes meanwhile.
    QTest::newRow("deleting an asset whose records change")
        << Write::DeleteAssetLosingARecord << "delete from T_SetREC where F_ID = %1"
        << "select count(*) from t_Assets where F_name = '原名'";
}

void TestStores::writeWaitsForAnotherStationAndRefuses()
{
    QFETCH(Write, write);
    QFETCH(QString, other);
    QFETCH(QString, written);
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    // Ids 0 and 0 create a new asset, and save returns the new row's id in its result.
    const int asset = AssetStore(db).save(0, 0, {{"F_code", "A1"}, {"F_name", "原名"}}, QDate(2024, 1, 2)).id;
    QVERIFY(asset > 0);
    // row is the F_ID that the other station's statement targets. It is the asset itself unless
    // the case needs an accessory, a document or a change record made for that asset.
    int row = asset;
    switch (write) {
    case Write::Accessory:
    case Write::DeleteAssetLosingARecord:
        row = AttachmentStore(db).addAccessory(asset, {{}, "原名", {}, {}, {}, 1, 1, 1, {}});
        break;
    case Write::Document:
        row = AttachmentStore(db).addDocument(asset, {QDate(2024, 1, 2), {}, {}, "原名", {}, {}, {}});
        break;
    case Write::ChangeRecord:
    case Write::DeleteApprovedRecord:
        row = LifeRecordStore(db).save(RecordKind::Changes, 0, {{"F_mainID", asset}, {"F_memo1", "原名"}}, {}, {}).id;
        break;
    default:
        break;
    }
    QVERIFY(row > 0);
    // Everything the editor loaded before the other station began its change.
    const QSqlRecord asLoaded = AssetStore(db).load(asset);
    const std::optional<AccessoryRecord> accessory = AttachmentStore(db).accessory(row);
    const std::optional<DocumentRecord> document = AttachmentStore(db).document(row);
    const QSqlRecord record = LifeRecordStore(db).load(RecordKind::Changes, row);

    // OtherStation opens its own connection and runs the statement with the row's id, keeping its
    // change open.
    OtherStation station(t.spec(), {other.arg(row)});
    QVERIFY2(station.ready(), qPrintable(station.error()));
    // The change is committed after 400 ms. The write below has to block on the row until then, so
    // it must take at least 300 ms; a shorter wait would mean it read past the open change.
    station.commitAfter(400);
    QElapsedTimer waited;
    waited.start();
    bool refused = false;
    switch (write) {
    case Write::Asset:
        // Passing the record as loaded lets the store find that the row differs from it, and
        // answer Changed instead of saving "我的".
        refused = AssetStore(db).save(asset, asset, {{"F_name", "我的"}}, QDate(2024, 1, 3), asLoaded).outcome ==
                  AssetStore::SaveOutcome::Changed;
        break;
    case Write::Accessory: {
        AccessoryRecord mine = *accessory;
        mine.name = QStringLiteral("我的");
        refused = AttachmentStore(db).updateAccessory(row, *accessory, mine) == AttachmentStore::Outcome::ChangedElsewhere;
        break;
    }
    case Write::Document: {
        DocumentRecord mine = *document;
        mine.fileName = QStringLiteral("我的");
        refused = AttachmentStore(db).updateDocument(row, *document, mine) == AttachmentStore::Outcome::ChangedElsewhere;
        break;
    }
    case Write::ChangeRecord:
        refused = LifeRecordStore(db)
                      .save(RecordKind::Changes, row, {{"F_mainID", asset}, {"F_memo1", "我的"}}, record, {})
                      .outcome == LifeRecordStore::Outcome::Changed;
        break;
    case Write::DeleteApprovedRecord:
        refused = LifeRecordStore(db).remove(RecordKind::Changes, row) == LifeRecordStore::RemoveOutcome::Approved;
        break;
    case Write::DeleteAssetLosingARecord: {
        AssetStore::Records told;
        told.accessories = 1;
        // The asset's records must first match what the operator is told, one accessory, so that
        // the refusal comes from the other station's deletion alone.
        QCOMPARE(AssetStore(db).recordsOf(asset), told);
        refused = AssetStore(db).remove(asset, {}, told) == AssetStore::WriteOutcome::RecordsChanged;
        break;
    }
    }
    // It waited for the other station instead of reading past its open change.
    QVERIFY2(waited.elapsed() >= 300, qPrintable(QString::number(waited.elapsed())));
    // The write must both have waited and refused. The next check shows that the other station's
    // change is what the row now holds.
    QVERIFY(refused);
    QCOMPARE(db.scalar(written).toInt(), 1);
}

void TestStores::approvedRecordsAreNotDeleted()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    // A single asset serves as F_mainID for every record saved in the loop.
    const int asset = AssetStore(db).save(0, 0, {{"F_code", "A1"}, {"F_name", "资产"}}, QDate(2024, 1, 2)).id;
    LifeRecordStore store(db);
    // Each kind's approver column decides; an approver of blanks is none.
    const struct
    {
        RecordKind kind;
        const char *approver;
        LifeRecordStore::RemoveOutcome outcome;
    } cases[] = {
        {RecordKind::Changes, "主管", LifeRecordStore::RemoveOutcome::Approved},
        {RecordKind::Repairs, "主管", LifeRecordStore::RemoveOutcome::Approved},
        {RecordKind::Loans, "主管", LifeRecordStore::RemoveOutcome::Approved},
        {RecordKind::Changes, "  ", LifeRecordStore::RemoveOutcome::Removed},
        {RecordKind::Loans, "", LifeRecordStore::RemoveOutcome::Removed},
    };
    for (const auto &c : cases) {
        // Each kind has its own table and approver column. The table is used to count the row and
        // the column to set the approver.
        const LifeRecordDef &def = LifeRecordDef::of(c.kind);
        // A new record (id 0) is saved with the approver given by the case, either a name, two
        // blanks or an empty text.
        const int id = store.save(c.kind, 0, {{"F_mainID", asset}, {def.approverColumn, c.approver}}, {}, {}).id;
        QCOMPARE(store.remove(c.kind, id), c.outcome);
        const int left = db.scalar(QStringLiteral("select count(*) from %1 where F_ID = ?").arg(def.table), {id}).toInt();
        // Approved must keep the row (count 1). Removed must delete it (count 0). For example, the
        // Changes record with "  " as approver counts as unapproved and is deleted.
        QCOMPARE(left, c.outcome == LifeRecordStore::RemoveOutcome::Approved ? 1 : 0);
        // Removing the same id again finds no row and must answer Vanished, not Removed.
        if (c.outcome == LifeRecordStore::RemoveOutcome::Removed)
            QCOMPARE(store.remove(c.kind, id), LifeRecordStore::RemoveOutcome::Vanished);
    }
}

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestStores)
#include "tst_stores.moc"
