// The import's database side: the mapping as stored in cfg_import (with the
// columns' types), the mark of every row (new, code in the register, code
// repeated in the file, invalid, empty), the one-transaction write of the rows
// the choices accept with the clean-up, the department scope, and a cancelled
// or stopped write that leaves the register as it was.
#include "TestSupport.h"

#include "db/ImportStore.h"

#include <QDate>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// init gives each slot a new TestDatabase and cleanup deletes it, so no rows pass from one slot to
// the next; the private helpers all work through that database.
class TestImportStore : public QObject
{
    Q_OBJECT
private slots:
    // A TestDatabase that does not open fails the slot, showing its own error text.
    void init();
    void cleanup();
    void mappingAsStored();
    void writeAddsRowsAndCleansUp();
    void cancelledWriteWritesNothing();
    void rowsAreMarked_data();
    void rowsAreMarked();
    void choicesDecidePerKind_data();
    void choicesDecidePerKind();
    void updateKeepsTheAssetAndItsRecords();
    void theSameSheetImportsTwice();
    void departmentScopeIsRespected();
    void emptyYesNoCellsTakeTheColumnDefault();
    void allOrNothingWriteNamesTheRow();

private:
    Database &db() { return m_t->db(); }
    // Returns the first value of the query as an int; single values such as F_mainID or F_useflag
    // are read this way too, not only counts.
    int count(const QString &sql) { return db().scalar(sql).toInt(); }
    // Inserts a live asset (F_delFlag 0) and then sets its F_mainID to its new F_ID. That matches
    // the F_mainID = F_ID state that writeAddsRowsAndCleansUp expects of assets written by the
    // import. Returns the new F_ID.
    int addAsset(const QString &code, const QString &name, const QString &dept = QString(), double price = 0)
    {
        const qint64 id = db().insertReturningId(
            "insert into t_Assets(F_code, F_name, F_useDept, F_price, F_delFlag) values(?, ?, ?, ?, 0)",
            {code, name, dept, price});
        db().exec("update t_Assets set F_mainID = F_ID where F_ID = ?", {id});
        return int(id);
    }
    TestDatabase *m_t = nullptr;
};

namespace {

// Five mapped columns, in the same order as each ImportRow's values: code, name, department,
// price, memo. The price is the only Double column, and the only one with 0 in the last field.
const QList<ImportMapping> kMapping = {{"F_code", "编    码", "编码", ColumnType::Text, 50},
                                       {"F_name", "名    称", "名称", ColumnType::Text, 255},
                                       {"F_useDept", "使用部门", "使用部门", ColumnType::Text, 50},
                                       {"F_price", "单价", "单价", ColumnType::Double, 0},
                                       {"F_memo2", "备注", "备注", ColumnType::Text, 255}};

// Builds a sheet row whose values line up with kMapping; cells left out are null QVariants, and a
// row with all of them null is marked Empty.
ImportRow row(int sheetRow, const QVariant &code, const QVariant &name, const QVariant &dept = QVariant(),
              const QVariant &price = QVariant(), const QVariant &memo = QVariant())
{
    return ImportRow{sheetRow, {code, name, dept, price, memo}};
}

// A cell holding this value makes its row Invalid, and markText reports the column's caption with
// this reason, as in 无效：单价，“一千二”不是数值.
QVariant refused(const QString &shown, const QString &reason)
{
    return CellError::make(shown, reason);
}

} // namespace

void TestImportStore::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
}

void TestImportStore::cleanup()
{
    delete m_t;
    m_t = nullptr;
}

// Switches F_spec off through F_iFlag and blanks F_name's F_Field, then reads the mapping. It then
// holds 36 entries. F_name keeps its place at index 1 with an empty heading, and F_type follows at
// index 2.
void TestImportStore::mappingAsStored()
{
    db().exec("update cfg_import set F_iFlag = 0 where S_Field = 'F_spec'");
    db().exec("update cfg_import set F_Field = '' where S_Field = 'F_name'");
    const QList<ImportMapping> m = ImportStore::mapping(db());
    QCOMPARE(m.size(), 36);
    QCOMPARE(m.at(0).field, QStringLiteral("F_code"));
    QCOMPARE(m.at(0).caption, QStringLiteral("编    码"));
    QCOMPARE(m.at(0).heading, QStringLiteral("编码"));
    QCOMPARE(m.at(0).size, 50);
    QVERIFY(m.at(1).heading.isEmpty());
    QCOMPARE(m.at(2).field, QStringLiteral("F_type"));
    // Each entry's type follows its column in the register: the buy date is a Date, the years a
    // Long, the price a Double.
    for (const ImportMapping &e : m) {
        if (e.field == "F_buyDate")
            QCOMPARE(e.type, ColumnType::Date);
        if (e.field == "F_UseYears")
            QCOMPARE(e.type, ColumnType::Long);
        if (e.field == "F_price")
            QCOMPARE(e.type, ColumnType::Double);
    }
    // An S_Field that names no column makes mapping throw DbError instead of returning a list.
    db().exec("update cfg_import set S_Field = 'F_nosuch' where S_Field = 'F_code'");
    QVERIFY_THROWS_EXCEPTION(DbError, ImportStore::mapping(db()));
}

// Row 3 has no code and no name, so it is Empty and not added. Row 4 has an empty code but a name,
// so it is added. The clean-up drops the older asset with empty code and name (F_mainID 99) and
// leaves OLD with F_mainID 7. That leaves 3 assets, and the 2 new ones have F_mainID = F_ID and
// F_EndValue 0.
void TestImportStore::writeAddsRowsAndCleansUp()
{
    // An asset of before without code and name goes with the clean-up too, as the statement says.
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag, F_mainID, F_EndValue) values('', '', 0, 99, 1)");
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag, F_mainID, F_EndValue) values('OLD', '旧', 0, 7, 5)");
    const QList<ImportMapping> m = {{"F_code", "编码", "编码", ColumnType::Text, 50},
                                    {"F_name", "名称", "名称", ColumnType::Text, 255},
                                    {"F_buyDate", "购入日期", "购入日期", ColumnType::Date, 0},
                                    {"F_price", "单价", "单价", ColumnType::Double, 0}};
    const QList<ImportRow> rows = {{2, {"A1", "电脑", QDate(2024, 3, 15), 12.5}},
                                   {3, {QVariant(), QVariant(), QDate(2024, 1, 1), 1.0}},
                                   {4, {"", "打印机", QVariant(), QVariant()}}};
    const ImportOutcome out = ImportStore::write(db(), m, rows, ImportChoices());
    QVERIFY(out.written);
    QCOMPARE(out.added, 2);  // the row without code and name is no asset
    QCOMPARE(out.cleared, 1); // the old one without code and name
    QCOMPARE(out.count(ImportRowKind::New), 2);
    QCOMPARE(out.count(ImportRowKind::Empty), 1);
    QVERIFY(out.skipped.isEmpty() && out.refused.isEmpty());
    QCOMPARE(count("select count(*) from t_Assets"), 3);
    QCOMPARE(count("select count(*) from t_Assets where F_mainID = F_ID and F_EndValue = 0 and F_delFlag = 0"), 2);
    QCOMPARE(db().scalar("select F_buyDate from t_Assets where F_code = 'A1'").toDate(), QDate(2024, 3, 15));
    QCOMPARE(db().scalar("select F_price from t_Assets where F_code = 'A1'").toDouble(), 12.5);
    QCOMPARE(count("select F_mainID from t_Assets where F_code = 'OLD'"), 7);
}

// The callback returns false to cancel. Its first call has done > 0 and returns true; its second
// call returns false. So the write stops at the second report, with no open transaction and no
// rows. Writing the same 2500 rows again without a callback adds them all, so the cancelled run
// left no code behind to clash with.
void TestImportStore::cancelledWriteWritesNothing()
{
    const QList<ImportMapping> m = {{"F_code", "编码", "编码", ColumnType::Text, 50}};
    QList<ImportRow> rows;
    for (int i = 0; i < 2500; ++i)
        rows << ImportRow{i + 2, {QStringLiteral("C%1").arg(i)}};
    int calls = 0;
    const ImportOutcome cancelled = ImportStore::write(db(), m, rows, ImportChoices(), DeptScope(),
                                                       [&](qint64 done) { return ++calls < 2 && done > 0; });
    QVERIFY(cancelled.cancelled);
    QVERIFY(!cancelled.written);
    QCOMPARE(calls, 2);
    QVERIFY(!db().inTransaction());
    QCOMPARE(count("select count(*) from t_Assets"), 0);
    const ImportOutcome done = ImportStore::write(db(), m, rows, ImportChoices());
    QVERIFY(!done.cancelled);
    QCOMPARE(done.added, 2500);
}

// Codes of the rows in order, the register holding "OLD"; the expected mark of each row:
// N new, E existing, R<row> repeated (first held in that sheet row), I invalid, - empty.
void TestImportStore::rowsAreMarked_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("marks");
    // Row 3's empty code is neither new by code nor a repeat; the row still has a name, so it is
    // N, not Empty.
    QTest::newRow("twice in the sheet") << QStringList{"A1", "", "B2", "A1"} << QStringList{"N", "N", "N", "R2"};
    QTest::newRow("held by the register") << QStringList{"N1", "OLD", "N2"} << QStringList{"N", "E", "N"};
    // Codes compare without letter case: a1 sits at sheet row 3 (rows start at 2), so A1 after it
    // is R3.
    QTest::newRow("twice, in other letter case") << QStringList{"N1", "a1", "A1"} << QStringList{"N", "N", "R3"};
    QTest::newRow("held, in other letter case, then repeated")
        << QStringList{"old", "Old"} << QStringList{"E", "R2"};
    // Blanks are not trimmed, so " A1" and "A1" are two codes.
    QTest::newRow("blanks make another code") << QStringList{"A1", " A1"} << QStringList{"N", "N"};
    // The invalid row's code A1 is not counted, so row 3's A1 is new and row 4's A1 repeats row 3.
    QTest::newRow("an invalid row holds no code") << QStringList{"!A1", "A1", "A1"} << QStringList{"I", "N", "R3"};
    QTest::newRow("no code and no name") << QStringList{"-", "A1"} << QStringList{"-", "N"};
}

void TestImportStore::rowsAreMarked()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, marks);
    addAsset("OLD", "旧");
    QList<ImportRow> rows;
    for (int i = 0; i < codes.size(); ++i) {
        const QString code = codes.at(i);
        // Sheet rows start at 2. "-" gives a row with only a price, and "!" gives a row whose
        // price cell is a CellError.
        if (code == "-")
            rows << row(i + 2, QVariant(), QVariant(), QVariant(), 1.0);
        else if (code.startsWith('!'))
            rows << row(i + 2, code.mid(1), "名称", QVariant(), refused("一千二", "“一千二”不是数值"));
        else
            rows << row(i + 2, code, "名称");
    }
    // codesOf takes the codes from the rows, existingCodes looks only those up in the register,
    // and classify marks each row against that result and the rows above it.
    const ExistingCodes existing = ImportStore::existingCodes(db(), ImportStore::codesOf(kMapping, rows));
    const QVector<ImportMark> got = ImportStore::classify(kMapping, rows, existing);
    QStringList seen;
    for (const ImportMark &m : got) {
        switch (m.kind) {
        case ImportRowKind::New:
            seen << "N";
            break;
        case ImportRowKind::Existing:
            seen << "E";
            break;
        case ImportRowKind::Repeated:
            seen << QStringLiteral("R%1").arg(m.firstRow);
            break;
        case ImportRowKind::Invalid:
            seen << "I";
            QCOMPARE(ImportStore::markText(kMapping, m), QStringLiteral("无效：单价，“一千二”不是数值"));
            break;
        case ImportRowKind::Empty:
            seen << "-";
            break;
        }
    }
    QCOMPARE(seen, marks);
}

// One sheet with a row of every kind, written with each set of choices. The register holds
// "OLD" (单价 1) before.
void TestImportStore::choicesDecidePerKind_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("skipRepeated");
    QTest::addColumn<bool>("skipInvalid");
    QTest::addColumn<QStringList>("refusedReasons");
    QTest::addColumn<QStringList>("codesAfter");
    QTest::addColumn<double>("oldPriceAfter");
    QTest::addColumn<int>("skippedCount");
    const int stop = int(ImportChoices::Existing::Stop), skip = int(ImportChoices::Existing::Skip),
              update = int(ImportChoices::Existing::Update);
    // Stop with nothing skipped refuses the write once for each of the existing, repeated and
    // invalid rows, in sheet order. The reasons keep the sheet's letter case, and the repeat names
    // the first row, row 2.
    QTest::newRow("stop at all") << stop << false << false
                                 << QStringList{"编码“old”已存在", "编码“n1”与第 2 行重复", "无效：单价，“一千二”不是数值"}
                                 << QStringList{"OLD"} << 1.0 << 0;
    // With repeats and invalid rows skipped, the existing code alone still refuses the whole
    // write.
    QTest::newRow("stop at the existing code only")
        << stop << true << true << QStringList{"编码“old”已存在"} << QStringList{"OLD"} << 1.0 << 0;
    QTest::newRow("stop at the invalid row only")
        << skip << true << false << QStringList{"无效：单价，“一千二”不是数值"} << QStringList{"OLD"} << 1.0 << 0;
    // Skipping leaves three skipped rows (old, n1, BAD); the Empty row is never counted among
    // them.
    QTest::newRow("skip all") << skip << true << true << QStringList{} << QStringList{"N1", "OLD"} << 1.0 << 3;
    // Updating writes 9.5 over OLD's price, so only n1 and BAD end up skipped.
    QTest::newRow("update the existing") << update << true << true << QStringList{} << QStringList{"N1", "OLD"} << 9.5
                                         << 2;
}

void TestImportStore::choicesDecidePerKind()
{
    QFETCH(int, existing);
    QFETCH(bool, skipRepeated);
    QFETCH(bool, skipInvalid);
    QFETCH(QStringList, refusedReasons);
    QFETCH(QStringList, codesAfter);
    QFETCH(double, oldPriceAfter);
    QFETCH(int, skippedCount);
    addAsset("OLD", "旧", "财务部", 1.0);
    const QList<ImportRow> rows = {row(2, "N1", "新"), row(3, "old", "旧的", QVariant(), 9.5), row(4, "n1", "又一个"),
                                   row(5, "BAD", "坏", QVariant(), refused("一千二", "“一千二”不是数值")),
                                   row(6, QVariant(), QVariant(), QVariant(), QVariant(), "空行")};
    ImportChoices choices;
    choices.existing = ImportChoices::Existing(existing);
    choices.skipRepeated = skipRepeated;
    choices.skipInvalid = skipInvalid;
    const ImportOutcome out = ImportStore::write(db(), kMapping, rows, choices);
    QCOMPARE(out.count(ImportRowKind::New), 1);
    QCOMPARE(out.count(ImportRowKind::Existing), 1);
    QCOMPARE(out.count(ImportRowKind::Repeated), 1);
    QCOMPARE(out.count(ImportRowKind::Invalid), 1);
    QCOMPARE(out.count(ImportRowKind::Empty), 1);
    QStringList reasons;
    for (const ImportSkip &s : out.refused)
        reasons << s.reason;
    QCOMPARE(reasons, refusedReasons);
    // The write goes through exactly when nothing is refused; a refused write leaves the register
    // holding only OLD at price 1.
    QCOMPARE(out.written, refusedReasons.isEmpty());
    QCOMPARE(out.skipped.size(), skippedCount);
    // Whether the write went through or was refused, no transaction is left open.
    QVERIFY(!db().inTransaction());
    QStringList codes;
    QSqlQuery q = db().exec("select F_code from t_Assets order by F_code");
    while (q.next())
        codes << q.value(0).toString();
    QCOMPARE(codes, codesAfter);
    QCOMPARE(db().scalar("select F_price from t_Assets where F_code = 'OLD'").toDouble(), oldPriceAfter);
    // Only N1 is ever added: the existing row is refused, skipped or updated, never added.
    if (out.written)
        QCOMPARE(out.added, 1);
}

// Updating writes the mapped columns that hold a value, and nothing else: the asset keeps its
// identity (even when the sheet maps F_mainID), its code as stored, its records and the values
// the sheet leaves empty.
void TestImportStore::updateKeepsTheAssetAndItsRecords()
{
    const int id = addAsset("OLD", "旧", "财务部", 1.0);
    db().exec("update t_Assets set F_memo2 = '原备注', F_spec = 'X1' where F_ID = ?", {id});
    db().exec("insert into t_BGrec(F_mainID, F_ZCcode, F_ZCname) values(?, 'OLD', '旧')", {id});
    ImportChoices choices;
    choices.existing = ImportChoices::Existing::Update;
    QList<ImportMapping> withKey = kMapping;
    // Mapping F_mainID and giving it 424242 must still leave both F_ID and F_mainID at the asset's
    // id.
    withKey.append({"F_mainID", "主键", "主键", ColumnType::Long, 0});
    // The code old finds OLD whatever its letter case, and the stored code stays OLD. The null
    // memo cell keeps 原备注. F_spec is not mapped, so it keeps X1.
    ImportRow sheetRow = row(2, "old", "新名称", "行政部", 9.5, QVariant());
    sheetRow.values << 424242;
    const ImportOutcome out = ImportStore::write(db(), withKey, {sheetRow}, choices);
    QVERIFY(out.written);
    QCOMPARE(out.updated, 1);
    QCOMPARE(out.added, 0);
    QSqlQuery q = db().exec("select F_ID, F_mainID, F_code, F_name, F_useDept, F_price, F_memo2, F_spec from t_Assets");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), id);
    QCOMPARE(q.value(1).toInt(), id);
    QCOMPARE(q.value(2).toString(), QStringLiteral("OLD"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("新名称"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("行政部"));
    QCOMPARE(q.value(5).toDouble(), 9.5);
    QCOMPARE(q.value(6).toString(), QStringLiteral("原备注"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("X1"));
    QVERIFY(!q.next());
    // The t_BGrec record tied to the asset's id is still there, since the asset kept its F_ID.
    QCOMPARE(count("select count(*) from t_BGrec where F_mainID = " + QString::number(id)), 1);
}

// A second import of the same sheet no longer fails: its rows are skipped or update.
void TestImportStore::theSameSheetImportsTwice()
{
    // With default choices the second write is refused once for each existing code. With Skip it
    // goes through but adds nothing, and it lists both rows, each reason naming its code.
    const QList<ImportRow> rows = {row(2, "A1", "电脑", QVariant(), 100.0), row(3, "A2", "打印机", QVariant(), 50.0)};
    QCOMPARE(ImportStore::write(db(), kMapping, rows, ImportChoices()).added, 2);
    const ImportOutcome again = ImportStore::write(db(), kMapping, rows, ImportChoices());
    QVERIFY(!again.written);
    QCOMPARE(again.refused.size(), 2);
    ImportChoices skip;
    skip.existing = ImportChoices::Existing::Skip;
    const ImportOutcome skipped = ImportStore::write(db(), kMapping, rows, skip);
    QVERIFY(skipped.written);
    QCOMPARE(skipped.added, 0);
    QCOMPARE(skipped.skipped.size(), 2);
    QCOMPARE(skipped.skipped.at(1).sheetRow, 3);
    QCOMPARE(skipped.skipped.at(1).reason, QStringLiteral("编码“A2”已存在"));
    QCOMPARE(count("select count(*) from t_Assets"), 2);
}

// New assets and updated ones must lie inside the operator's department scope; a row outside
// it is refused by itself.
void TestImportStore::departmentScopeIsRespected()
{
    addAsset("FIN", "财务的", "财务部", 1.0);
    addAsset("ADM", "行政的", "行政部", 1.0);
    // OwnDept scope for 财务部: a new asset must name that department, and an existing one is updated
    // only when it already lies inside it.
    const DeptScope own(DeptScope::OwnDept, "财务部", QString());
    const QList<ImportRow> rows = {row(2, "N1", "财务新", "财务部"), row(3, "N2", "行政新", "行政部"),
                                   row(4, "N3", "无部门"), row(5, "fin", "财务改", QVariant(), 5.0),
                                   row(6, "adm", "行政改", QVariant(), 5.0), row(7, "FIN2", "移走", "行政部")};
    const QVector<ImportMark> marks = ImportStore::classify(
        kMapping, rows, ImportStore::existingCodes(db(), ImportStore::codesOf(kMapping, rows)), own);
    QCOMPARE(marks.at(0).kind, ImportRowKind::New);
    QCOMPARE(marks.at(1).kind, ImportRowKind::Invalid);
    QCOMPARE(ImportStore::markText(kMapping, marks.at(1)), QStringLiteral("无效：使用部门，不在您的部门范围内"));
    // Row 4 is the row meant here: N3 names no department, so as a new asset it is out of scope.
    QCOMPARE(marks.at(2).kind, ImportRowKind::Invalid); // a new asset without a department
    QCOMPARE(marks.at(3).kind, ImportRowKind::Existing);
    QVERIFY(!marks.at(3).outOfScope);
    QCOMPARE(marks.at(4).kind, ImportRowKind::Existing);
    QVERIFY(marks.at(4).outOfScope);
    // FIN2 is a new code, not FIN, so it is checked as a new asset in 行政部 and marked Invalid.
    QCOMPARE(marks.at(5).kind, ImportRowKind::Invalid);

    ImportChoices choices;
    choices.existing = ImportChoices::Existing::Update;
    choices.skipInvalid = true;
    // With invalid rows skipped and Update chosen, only N1 is added and only FIN updated. ADM's
    // update is skipped with its own reason, and ADM keeps price 1. That leaves FIN, ADM and N1 as
    // the 3 assets.
    const ImportOutcome out = ImportStore::write(db(), kMapping, rows, choices, own);
    QVERIFY(out.written);
    QCOMPARE(out.added, 1);
    QCOMPARE(out.updated, 1);
    QStringList reasons;
    for (const ImportSkip &s : out.skipped)
        reasons << QStringLiteral("%1 %2").arg(s.sheetRow).arg(s.reason);
    QCOMPARE(reasons, QStringList({"3 无效：使用部门，不在您的部门范围内", "4 无效：使用部门，不在您的部门范围内",
                                   "6 编码“adm”的资产不在您的部门范围内，未更新",
                                   "7 无效：使用部门，不在您的部门范围内"}));
    QCOMPARE(db().scalar("select F_price from t_Assets where F_code = 'FIN'").toDouble(), 5.0);
    QCOMPARE(db().scalar("select F_price from t_Assets where F_code = 'ADM'").toDouble(), 1.0);
    QCOMPARE(count("select count(*) from t_Assets"), 3);
}

// A yes/no column of the mapping whose cell is empty: the new asset takes the column's
// default instead of failing the whole import.
void TestImportStore::emptyYesNoCellsTakeTheColumnDefault()
{
    // The yes/no cell of A1 is null, so A1 gets 0 in F_useflag, while A2 keeps the 1 it was given.
    const QList<ImportMapping> m = {{"F_code", "编码", "编码", ColumnType::Text, 50},
                                    {"F_name", "名称", "名称", ColumnType::Text, 255},
                                    {"F_useflag", "使用", "使用", ColumnType::YesNo, 0}};
    const ImportOutcome out =
        ImportStore::write(db(), m, {{2, {"A1", "电脑", QVariant()}}, {3, {"A2", "打印机", 1}}}, ImportChoices());
    QVERIFY(out.written);
    QCOMPARE(out.added, 2);
    QCOMPARE(count("select F_useflag from t_Assets where F_code = 'A1'"), 0);
    QCOMPARE(count("select F_useflag from t_Assets where F_code = 'A2'"), 1);
}

// This overload takes plain value rows with no choices. The first row is reported as sheet row 2,
// so old, the second row, is named 第 3 行, with kind UniqueViolation. Nothing from the failed write
// stays, only OLD. A write of N1 alone then returns 1, the count of rows written.
void TestImportStore::allOrNothingWriteNamesTheRow()
{
    addAsset("OLD", "旧");
    try {
        ImportStore::write(db(), kMapping, QList<QVector<QVariant>>{{"N1", "新"}, {"old", "旧"}});
        QFAIL("the write went through");
    } catch (const DbError &e) {
        QCOMPARE(e.text(), QStringLiteral("第 3 行：编码“old”已存在，导入失败！"));
        QCOMPARE(e.kind(), DbError::Kind::UniqueViolation);
    }
    QCOMPARE(count("select count(*) from t_Assets"), 1);
    QCOMPARE(ImportStore::write(db(), kMapping, QList<QVector<QVariant>>{{"N1", "新"}}), qint64(1));
}

QTEST_GUILESS_MAIN(TestImportStore)
#include "tst_importstore.moc"
