// The database schema on the engine under test: tables, columns, fixed rows and
// the conventions every statement relies on.
#include "TestSupport.h"

#include "db/PasswordHash.h"
#include "db/Schema.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Qt Test fixture for the schema. QTEST_GUILESS_MAIN runs each private slot as a test function.
// Every test builds its own TestDatabase, so no rows carry over from one test to the next; state
// is shared only through a second connection or the connection spec inside one test.
class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    // init runs before every test function, so the engine requirement is checked once per test
    // instead of in each body.
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    void everyTableAndColumnExists();
    void fixedRows();
    void adminLogsInWithEmptyPassword();
    void textComparisonIgnoresCase();
    void likeIgnoresCaseAndEscapesWildcards();
    void tooLongTextIsRejected();
    void yesNoDefaultsToFalse();
    void emptyDateRoundTrip();
    void workTablesBelongToTheirConnection();
    void migrationIsIdempotent();
    void foreignDatabaseIsRefused();
    void assetListPlans_data();
    void assetListPlans();
    void nestedRollbackIsRefused();
    void sameCodeFromTwoConnectionsIsRefused();
    void duplicateCodesKeepTheUniqueIndexOut();
    void upgradeFromVersion1EqualsNewDatabase();
    void concurrentMigrationsDoNotRace();
    void contactAddressHolds255Characters();
};

// Compares the created schema with a fixed list of names, table by table. Names are compared in
// lower case, so a column reported as f_awokedate still matches F_awokeDate. A zero-row select
// then proves that each listed name works unquoted in a statement.
void TestSchema::everyTableAndColumnExists()
{
    TestDatabase t;
    // Every test starts this way: a database that failed to open stops the test and prints the
    // helper's error text.
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The names every statement of the program uses.
    const QHash<QString, QStringList> expected = {
        {"t_Assets", {"F_ID", "F_mainID", "F_code", "F_name", "F_type", "F_spec", "F_factory", "F_GBcode", "F_memo1",
                      "F_buildDate", "F_useDept", "F_useState", "F_Address", "F_user", "F_amount", "F_unit",
                      "F_price", "F_totalPrice", "F_addtype", "F_buyDate", "F_begDate", "F_OriginValue",
                      "F_UseYears", "F_EndValue", "F_Method", "F_Rate", "F_memo2", "F_useflag", "F_editDate",
                      "F_empName", "F_delDate", "F_delReason", "F_delType", "F_delFlag", "F_ZF1", "F_ZF6", "F_SZ1",
                      "F_SZ3", "F_RQ1", "F_RQ3"}},
        {"t_BGrec", {"F_ID", "F_mainID", "F_ZCcode", "F_ZCname", "F_spec", "F_GBcode", "F_BGdate", "F_BGmem",
                     "F_useState", "F_user", "F_useDept", "F_Address", "F_OriginValue", "F_amount", "F_BGuseState",
                     "F_BGuser", "F_BGuseDept", "F_BGaddress", "F_BGoriginValue", "F_BGamount", "F_QTmem",
                     "F_STemp", "F_PZemp", "F_memo1"}},
        {"t_AssetXL", {"F_ID", "F_mainID", "F_ZCcode", "F_ZCname", "F_spec", "F_GBcode", "F_useState", "F_PZmem",
                       "F_user", "F_useDept", "F_SendDate", "F_memo1", "F_WXdate", "F_WXprice", "F_memo2",
                       "F_memo3", "F_STemp", "F_PZemp"}},
        {"t_AssetJY", {"F_ID", "F_mainID", "F_ZCcode", "F_ZCname", "F_spec", "F_GBcode", "F_useState", "F_PZmem",
                       "F_user", "F_useDept", "F_JYname", "F_JYdept", "F_JYdate", "F_NHdate", "F_Amount",
                       "F_EmpName", "F_memo1", "F_flag", "F_OperFlag", "F_GHdate", "F_EmpName1", "F_memo2",
                       "F_STemp", "F_Address"}},
        {"T_SetREC", {"F_ID", "F_mainID", "F_code", "F_name", "F_spec", "F_address", "F_unit", "F_amount",
                      "F_price", "F_totalprice", "F_memo1"}},
        {"T_ImageREC", {"F_ID", "F_mainID", "F_FileName", "F_imagePath", "F_FileExt", "F_SETimage"}},
        {"T_FileREC", {"F_ID", "F_mainID", "F_fileDate", "F_fileType", "F_fileName", "F_empName", "F_address",
                       "F_memo1", "F_memo2"}},
        {"t_ZYrec", {"F_ID"}},
        {"t_code", {"F_ID", "F_type", "F_name"}},
        {"t_treecode", {"F_code", "F_name", "F_likecode", "F_flag"}},
        {"OperList", {"F_ID", "F_Name", "F_PassWord", "F_Mem", "F_Flag", "F_dept", "F_deptFlag", "F_deptQX"}},
        {"OperLimit", {"F_ID", "F_OperName", "F_lmtName"}},
        {"Limits", {"F_code", "F_name", "F_flag"}},
        {"LogRec", {"F_EmpName", "F_OperType", "F_OperDate", "F_OperTime"}},
        {"cfg_Grid", {"F_name", "F_FieldName", "F_Caption", "F_Width", "F_Visible", "F_ReadOnly", "F_Order",
                      "F_Alignment", "F_DisplayFormat", "F_FooterValue", "F_FooterType"}},
        {"cfg_import", {"F_tablename", "F_iFlag", "S_Field", "F_FieldName", "F_Field"}},
        {"cfg_stat", {"F_ID", "F_name"}},
        {"SysInfo", {"F_ID", "F_Code", "F_Name", "F_Manager", "F_Phone", "F_HandPhone", "F_Homepage", "F_Email",
                     "F_Enroler", "F_Mem", "F_BakPath"}},
        {"KeyValue", {"F_ID", "F_Value"}},
        {"t_client", {"F_name", "F_linkman", "F_phone", "F_address", "F_dqcode", "F_dqtype", "F_dqNum",
                      "F_buyDate", "F_begDate", "F_endDate", "F_empname", "F_FWname", "F_suppler", "f_awokeDate"}},
        {"tempZJtj", {"F_code", "F_name", "F_type", "F_useDept", "F_address", "F_useState", "F_user", "F_addtype",
                      "F_begDate", "F_OriginValue", "F_endValue", "F_method", "F_useYears", "F_amount",
                      "F_useMonths", "F_curMonths", "F_ytMonths", "F_curYears", "F_ytYears", "F_curZJ",
                      "F_leijiZJ", "F_endZJ", "F_curZJvalue", "F_rate"}},
        {"tempNDzjtj", {"F_code", "F_name", "F_type", "F_useDept", "F_begDate", "F_OriginValue", "F_endValue",
                        "F_method", "F_useYears", "F_useMonths", "F_1", "F_12", "F_NDzj"}},
        {"tempZJcalc", {"F_mainID", "F_extended", "F_curMonths", "F_curZJ", "F_leijiZJ", "F_endZJ", "F_rate"}},
        {"tempNDcalc", {"F_mainID", "F_1", "F_12"}},
    };
    // A real table must exist for each entry except the two view names, which tableExists is not
    // asked about. Every expected column must then be among columnNames. Only containment is
    // checked, so extra columns in a table do not fail.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // tempZJtj and tempNDzjtj are views over the depreciation work tables.
        const bool view = it.key() == "tempZJtj" || it.key() == "tempNDzjtj";
        QVERIFY2(view || t.db().tableExists(it.key()), qPrintable(it.key()));
        QStringList have;
        // Lower-casing both sides keeps the check independent of the case in which an engine
        // reports column names, for example one that folds unquoted names to lower case.
        for (const QString &c : t.db().columnNames(it.key()))
            have << c.toLower();
        // A missing column fails with "table.column" as the message, for example "t_Assets.F_ZF1".
        for (const QString &c : it.value())
            QVERIFY2(have.contains(c.toLower()), qPrintable(it.key() + "." + c));
        // Every name is usable in a statement as written, whatever its letter case.
        t.db().exec(QStringLiteral("select %1 from %2 where 1=0").arg(it.value().join(','), it.key()));
    }
}

// Checks the rows a new database is seeded with: permission rows, key values, statistics choices,
// the single system-info row, the import map, grid layouts, an empty asset table, and the newest
// schema version.
void TestSchema::fixedRows()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    QCOMPARE(db.scalar("select count(*) from Limits").toInt(), 40);
    // Both counts must equal 40, so this distinct count proves that no two Limits rows share a
    // name.
    QCOMPARE(db.scalar("select count(distinct F_name) from Limits").toInt(), 40);
    // Spot-checks single codes by exact match. Each must occur exactly once, so a missing or
    // duplicated code fails and reports that code.
    for (const char *code : {"101", "107", "201", "213", "301", "308", "401", "407", "501", "505"})
        QVERIFY2(db.scalar("select count(*) from Limits where F_code = ?", {QString::fromLatin1(code)}).toInt() == 1,
                 code);
    QCOMPARE(db.scalar("select count(*) from KeyValue").toInt(), 15);
    // The three decimal rows hold digits.
    QSqlQuery kv = db.exec("select F_Value from KeyValue order by F_ID");
    // row counts rows in F_ID order. With 15 rows, the condition row >= 13 selects rows 13, 14 and
    // 15, the three decimal rows.
    int row = 0;
    while (kv.next()) {
        ++row;
        if (row >= 13) {
            bool ok = false;
            // toInt with the ok flag accepts text such as "2" and sets ok false for "" or "two".
            // The digit must also lie in 0..8.
            const int d = kv.value(0).toString().toInt(&ok);
            QVERIFY(ok && d >= 0 && d <= 8);
        }
    }
    QCOMPARE(db.scalar("select count(*) from cfg_stat").toInt(), 7);
    // scalar reads only the first row, so with order by F_ID this compares the name of the
    // lowest-id row. The lower-case f_name works because unquoted column names are matched
    // regardless of case.
    QCOMPARE(db.scalar("select f_name from cfg_stat order by F_ID").toString(), QStringLiteral("资产类别"));
    QCOMPARE(db.scalar("select count(*) from SysInfo").toInt(), 1);
    // More than ten t_Assets fields must be marked importable (F_iFlag = 1).
    QVERIFY(db.scalar("select count(*) from cfg_import where F_tablename = 't_Assets' and F_iFlag = 1").toInt() > 10);
    // Some keys are mixed case, such as assetNDzjtj. The loop lowers each key before the lookup
    // because layouts are stored under lower-case names.
    const QStringList keys = {"assetmain", "detail1", "detail3", "detail4", "detail5", "detail6", "assetbgman",
                              "assetwxman", "assetjyman", "assetdeltj", "assetzjtj", "assetNDzjtj",
                              "assetdetailtj", "assetpjdetailtj", "assetwddetailtj", "assetwxcxtj", "assetBGcxtj",
                              "assetJYcxtj", "cltstatcx", "awokegl1", "rzlistgl"};
    // A key counts only if it has at least one layout row with a non-empty F_FieldName; rows with
    // '' in that column are ignored.
    for (const QString &key : keys) {
        // Layouts are kept under the lower-case key.
        QVERIFY2(db.scalar("select count(*) from cfg_Grid where F_name = ? and F_FieldName <> ''", {key.toLower()})
                         .toInt() > 0,
                 qPrintable(key));
    }
    QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 0);
    // A new database must already be at the latest version, so no migration step is pending after
    // creation.
    QCOMPARE(Schema::version(db), Schema::latestVersion());
}

// The seeded admin row stores a non-empty hash. That hash verifies an empty password and rejects
// any other, here "x". Both flags are 0.
void TestSchema::adminLogsInWithEmptyPassword()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // exec returns the query positioned before the first row, hence the next() call before reading
    // the values.
    QSqlQuery q = t.db().exec("select F_PassWord, F_Flag, F_deptFlag from OperList where F_Name = 'admin'");
    QVERIFY(q.next());
    const QString stored = q.value(0).toString();
    // Checks that the column holds a hash rather than the empty text itself.
    QVERIFY(!stored.isEmpty());
    QVERIFY(PasswordHash::verify(stored, QString()));
    QVERIFY(!PasswordHash::verify(stored, QStringLiteral("x")));
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toInt(), 0);
}

// Text equality and IN ignore letter case, both for literals and for bound values. count(distinct)
// also treats names that differ only in case as one.
void TestSchema::textComparisonIgnoresCase()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    QCOMPARE(db.scalar("select count(*) from OperList where F_Name = 'ADMIN'").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from OperList where F_Name = ?", {QStringLiteral("Admin")}).toInt(), 1);
    // The code is stored as 'AB-001'. The following lookups use other casings and must still find
    // exactly one row.
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(1, 'AB-001', '电脑')");
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code = 'ab-001'").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code in ('aB-001')").toInt(), 1);
    // Ordering and grouping follow the same rule (a second code 'ab-001' is
    // refused by the unique index, so names show it).
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(2, 'AB-002', 'Dell')");
    // 'Dell' and 'DELL' differ only in case. Excluding the Chinese name leaves these two rows, and
    // count(distinct) gives 1 only if distinct also folds case.
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(3, 'AB-003', 'DELL')");
    QCOMPARE(db.scalar("select count(distinct F_name) from t_Assets where F_name <> '电脑'").toInt(), 1);
}

void TestSchema::likeIgnoresCaseAndEscapesWildcards()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(1, 'PC_100', 'Dell 100%')");
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(2, 'PCX100', 'Dell 1000')");
    // Without escaping, '_' matches any character, so 'pc%' finds both PC_100 and PCX100, whatever
    // their case.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code like 'pc%'").toInt(), 2);
    // The clause from likeEscapeClause is appended after the placeholder of every LIKE whose
    // pattern went through escapeLike. Here the escaped 'pc_' followed by '%' finds only PC_100,
    // because the underscore must match itself and so PCX100 is excluded.
    const QString escape = Dialect::likeEscapeClause();
    // A typed '_' or '%' matches only itself.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code like ?" + escape,
                       {Dialect::escapeLike("pc_") + "%"})
                 .toInt(),
             1);
    // The pattern is '%', then the escaped '100%', then '%'. It matches 'Dell 100%' but not 'Dell
    // 1000', because the typed percent sign must appear literally.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_name like ?" + escape,
                       {"%" + Dialect::escapeLike("100%") + "%"})
                 .toInt(),
             1);
}

// F_code is limited to 50 characters, counted in characters rather than bytes. 51 characters fail
// on both insert and update, and the row is neither added nor cut short.
void TestSchema::tooLongTextIsRejected()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    // QString(50, ch) repeats one character 50 times; adding "1" below makes 51.
    const QString fifty(50, QChar(0x8D44)); // 50 Chinese characters fit Text(50)
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(1, ?, 'x')", {fifty});
    QCOMPARE(db.scalar("select F_code from t_Assets").toString(), fifty);
    // exec reports failure by throwing DbError instead of returning a status, so the flag records
    // whether the throw happened.
    bool failed = false;
    try {
        // Only this statement is inside the try, so a DbError here can only come from the
        // 51-character value.
        db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(2, ?, 'y')", {fifty + "1"});
    } catch (const DbError &) {
        failed = true;
    }
    QVERIFY(failed);
    // Nothing was cut and stored.
    QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 1);
    // The flag is reset so the update is judged on its own outcome.
    failed = false;
    try {
        db.exec("update t_Assets set F_code = ?", {fifty + "1"});
    } catch (const DbError &) {
        failed = true;
    }
    QVERIFY(failed);
    // The failed update left the original 50-character value in place.
    QCOMPARE(db.scalar("select F_code from t_Assets").toString(), fifty);
}

// An insert that leaves out F_delFlag stores 0 through the column default. A bound integer 1 then
// reads back as equal to 1.
void TestSchema::yesNoDefaultsToFalse()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    db.exec("insert into t_Assets(F_mainID, F_name) values(1, 'x')");
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_delFlag = 0").toInt(), 1);
    db.exec("update t_Assets set F_delFlag = ?", {1});
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_delFlag = 1").toInt(), 1);
}

// A date bound as QDate and a date bound as ISO text both read back as QDate values. Filters with
// text bounds compare them as dates.
void TestSchema::emptyDateRoundTrip()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    // The first value is bound as a QDate and the second as ISO text, so both binding forms are
    // covered.
    db.exec("insert into t_Assets(F_mainID, F_name, F_buildDate, F_begDate) values(1, 'x', ?, ?)",
            {QDate(1900, 8, 14), QStringLiteral("2024-05-01")});
    QSqlQuery q = db.exec("select F_buildDate, F_begDate from t_Assets");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDate(), QDate(1900, 8, 14));
    QCOMPARE(q.value(1).toDate(), QDate(2024, 5, 1));
    // Date filters with the open bounds compare as dates on both engines.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_begDate >= ? and F_begDate <= ?",
                       {QStringLiteral("1900-08-14"), QStringLiteral("3000-08-14")})
                 .toInt(),
             1);
    // '1900-08-14' < '1901-08-14' holds both as dates and as ISO text, so exactly one row matches.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_buildDate < ?", {QStringLiteral("1901-08-14")}).toInt(),
             1);
}

// Rows put into the work tables by one connection are invisible to the other. Each connection
// counts only its own rows: 1 for the first, 2 for the second.
void TestSchema::workTablesBelongToTheirConnection()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    // openSecond returns an independent connection to the same database, or null with the error
    // filled in.
    std::unique_ptr<Database> second = t.openSecond(&error);
    QVERIFY2(second, qPrintable(error));
    t.db().exec("insert into tempZJcalc(F_mainID) values(1)");
    t.db().exec("insert into tempNDcalc(F_mainID) values(1)");
    QCOMPARE(t.db().scalar("select count(*) from tempZJcalc").toInt(), 1);
    QCOMPARE(second->scalar("select count(*) from tempZJcalc").toInt(), 0);
    QCOMPARE(second->scalar("select count(*) from tempNDcalc").toInt(), 0);
    second->exec("insert into tempZJcalc(F_mainID) values(2)");
    second->exec("insert into tempZJcalc(F_mainID) values(3)");
    QCOMPARE(t.db().scalar("select count(*) from tempZJcalc").toInt(), 1);
    QCOMPARE(second->scalar("select count(*) from tempZJcalc").toInt(), 2);
}

// Migrating an already current database returns no steps and adds no second copy of the seeded
// rows.
void TestSchema::migrationIsIdempotent()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QVERIFY(Schema::migrate(t.db()).isEmpty());
    QCOMPARE(t.db().scalar("select count(*) from Limits").toInt(), 40);
    QCOMPARE(t.db().scalar("select count(*) from OperList").toInt(), 1);
    // New rows continue after the seeded ids.
    t.db().exec("insert into KeyValue(F_Value) values('extra')");
    // With 15 seeded KeyValue rows, the first generated id must be 16. The seed must therefore
    // leave the id counter past the ids it wrote.
    QCOMPARE(t.db().scalar("select max(F_ID) from KeyValue").toInt(), 16);
}

// openPrepared refuses a valid SQLite file whose tables belong to another program and gives a
// reason, while plain Database::open still accepts that file. A file that is not a database is
// refused. Opening a missing file fails without creating it.
void TestSchema::foreignDatabaseIsRefused()
{
    if (engineIsPostgres())
        QSKIP("the file check is about SQLite files");
    QTemporaryDir dir;
    // An SQLite file of another program.
    const QString other = dir.filePath("other.db");
    {
        // The inner block closes the creating connection before the checks, so the file is no
        // longer held by it.
        QString error;
        auto db = Database::createSqlite(other, &error);
        QVERIFY(db);
        db->exec("create table customers(id integer)");
    }
    QString error;
    QVERIFY(!Schema::openPrepared(ConnectionSpec::sqlite(other), &error));
    QVERIFY(!error.isEmpty());
    // This open succeeds, which shows that the refusal above comes from openPrepared's schema
    // check and not from the file itself.
    QCOMPARE(Database::open(ConnectionSpec::sqlite(other), &error) != nullptr, true);
    // A file that is not a database at all.
    const QString text = dir.filePath("notes.db");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just some text, not a database");
    f.close();
    QVERIFY(!Schema::openPrepared(ConnectionSpec::sqlite(text), &error));
    // Database::open is given a path that does not exist; it must fail rather than create an empty
    // database there.
    QVERIFY(!Database::open(ConnectionSpec::sqlite(dir.filePath("missing.db")), &error));
    QVERIFY(!QFile::exists(dir.filePath("missing.db"))); // opening never creates a file
}

// Each row supplies a statement, its bound values, a fragment that must appear in the query plan,
// and one that must not.
void TestSchema::assetListPlans_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("never");
    // The first page of the list walks the table in key order, without sorting everything.
    QTest::newRow("first page") << "select * from t_Assets where (1=1) and F_delFlag = 0 order by F_ID limit 100"
                                << QStringList() << "SCAN t_Assets" << "TEMP B-TREE";
    // Count and sums read the narrow list index, also for a search by name.
    QTest::newRow("count and sums")
        << "select count(*), sum(F_amount), sum(F_OriginValue) from t_Assets where (1=1) and F_delFlag = 0"
        << QStringList() << "COVERING INDEX ix_assets_list" << "SCAN t_Assets";
    // The name search binds '%电脑%' with an explicit backslash escape. The sums must still come
    // from the covering index and not from a full table scan.
    QTest::newRow("name search sums")
        << "select count(*), sum(F_EndValue) from t_Assets where (1=1) and F_name like ? escape '\\' and F_delFlag = 0"
        << QStringList{"%电脑%"} << "COVERING INDEX ix_assets_list" << "SCAN t_Assets";
}

// Runs EXPLAIN QUERY PLAN with the row's bound values. Column 3 of SQLite's plan output is the
// detail text. The detail lines are joined with " | " so that each fragment can be searched as a
// substring; on failure the whole plan is printed.
void TestSchema::assetListPlans()
{
    if (engineIsPostgres())
        QSKIP("the planner figures are SQLite's");
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QFETCH(QString, never);
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QVariantList bound;
    for (const QString &v : values)
        bound << v;
    QSqlQuery q = t.db().exec("explain query plan " + sql, bound);
    QStringList plan;
    while (q.next())
        plan << q.value(3).toString();
    const QString text = plan.join(" | ");
    QVERIFY2(text.contains(expected), qPrintable(text));
    QVERIFY2(!text.contains(never), qPrintable(text));
}


// Transactions nest on one Database. An inner transaction that ends without commit marks the whole
// as rollback-only, so the outer commit throws a RolledBack error and keeps nothing. Afterwards
// the state is cleared for later transactions.
void TestSchema::nestedRollbackIsRefused()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    bool refused = false;
    {
        // The outer Transaction starts the real transaction; its insert is lost together with the
        // inner one.
        Transaction outer(db);
        db.exec("insert into t_code(F_type, F_name) values('部门', 'outer')");
        {
            // This inner Transaction is destroyed without commit, which sets rollback-only on db.
            Transaction inner(db);
            db.exec("insert into t_code(F_type, F_name) values('部门', 'inner')");
            // leaves without commit: rolls back
        }
        QVERIFY(db.isRollbackOnly());
        try {
            // The commit throws DbError of kind RolledBack. refused records that the throw
            // happened, and the kind is checked inside the catch.
            outer.commit();
        } catch (const DbError &e) {
            refused = true;
            QCOMPARE(e.kind(), DbError::Kind::RolledBack);
        }
    }
    // After the outer object is destroyed, db is out of any transaction and the flag is cleared,
    // so the flag does not leak into the next transaction.
    QVERIFY(refused);
    QVERIFY(!db.inTransaction());
    QVERIFY(!db.isRollbackOnly());
    // Nothing of the outer transaction reached the database.
    QCOMPARE(db.scalar("select count(*) from t_code where F_name in ('outer', 'inner')").toInt(), 0);
    // A later transaction commits normally, and so do nested ones that all commit.
    {
        // Here both levels commit, so both rows must be present afterwards: the count is 2.
        Transaction outer(db);
        db.exec("insert into t_code(F_type, F_name) values('部门', 'later')");
        {
            Transaction inner(db);
            db.exec("insert into t_code(F_type, F_name) values('部门', 'nested')");
            inner.commit();
        }
        outer.commit();
    }
    QCOMPARE(db.scalar("select count(*) from t_code where F_name in ('later', 'nested')").toInt(), 2);
}

// The unique index on F_code refuses, from a second connection, a code that differs only in case
// from a committed one. The DbError says so and keeps the engine's text. Empty codes and other
// failures are not treated as duplicates.
void TestSchema::sameCodeFromTwoConnectionsIsRefused()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    std::unique_ptr<Database> second = t.openSecond(&error);
    QVERIFY2(second, qPrintable(error));
    {
        // The first row is committed before the second connection writes, so the clash is with
        // stored data.
        Transaction tx(t.db());
        t.db().exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, 'PC-001a', 'first')");
        tx.commit();
    }
    bool unique = false;
    // If the insert throws, tx is destroyed uncommitted and its work is rolled back.
    try {
        Transaction tx(*second);
        second->exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, 'pc-001A', 'second')");
        tx.commit();
    } catch (const DbError &e) {
        // isUniqueViolation separates a duplicate key from other failures; the length error below
        // must give false.
        unique = e.isUniqueViolation();
        QVERIFY2(!e.text().isEmpty(), "the engine's reason is kept");
    }
    QVERIFY(unique);
    QCOMPARE(t.db().scalar("select count(*) from t_Assets").toInt(), 1);
    // Empty codes are not codes: any number of assets may lack one.
    for (int i = 0; i < 2; ++i)
        second->exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, '', 'no code')");
    // Two inserts with '' both succeed and count 2, so the index does not cover empty codes.
    QCOMPARE(t.db().scalar("select count(*) from t_Assets where F_code = ''").toInt(), 2);
    // Another failure is not mistaken for a duplicate.
    try {
        // The 51-character code fails for its length, and that failure must not be reported as a
        // unique violation.
        t.db().exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, ?, 'long')", {QString(51, 'x')});
        QFAIL("a too long code was accepted");
    } catch (const DbError &e) {
        QVERIFY(!e.isUniqueViolation());
    }
}

// An empty database is migrated only to version 2. There, two codes that differ only in case are
// both accepted. The full migration still reaches the latest version, names the repeated code in
// its steps, and leaves the index out, so a third 'DUP-1' is accepted.
void TestSchema::duplicateCodesKeepTheUniqueIndexOut()
{
    TestDatabase t(TestDatabase::Prepared::Empty);
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The target version 2 stops the migration there. Both DUP inserts succeed, so at that version
    // there is no unique code index yet.
    Schema::migrate(t.db(), 2);
    t.db().exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, 'DUP-1', 'a')");
    t.db().exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, 'dup-1', 'b')");
    const QStringList steps = Schema::migrate(t.db());
    // The start-up goes on, and says which code is repeated.
    QCOMPARE(Schema::version(t.db()), Schema::latestVersion());
    // The step report is searched without regard to case for the repeated code.
    QVERIFY2(steps.join('\n').contains("DUP-1", Qt::CaseInsensitive), qPrintable(steps.join('\n')));
    // Accepted because the index was skipped.
    t.db().exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, 'DUP-1', 'c')");
    // Once the codes are corrected, the next start creates the index.
    t.db().exec("update t_Assets set F_code = F_name");
    // Setting F_code = F_name gave the distinct codes 'a', 'b' and 'c'. openPrepared then migrates
    // again on opening and can now create the index.
    QString error;
    std::unique_ptr<Database> again = Schema::openPrepared(t.spec(), &error);
    QVERIFY2(again, qPrintable(error));
    again->exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, 'X', 'x')");
    try {
        // 'x' clashes with 'X' only through the newly created case-insensitive unique index.
        again->exec("insert into t_Assets(F_mainID, F_code, F_name) values(0, 'x', 'y')");
        QFAIL("the unique index was not created after the duplicates were corrected");
    } catch (const DbError &e) {
        QVERIFY(e.isUniqueViolation());
    }
}

namespace {
// Everything a migration leaves behind, in an order that does not depend on
// how the database got there.
QStringList schemaPicture(Database &db)
{
    // out collects one line per catalog row. The rows lambda appends each result row with its
    // cells joined by " | ".
    QStringList out;
    auto rows = [&](const QString &sql, const QVariantList &values = {}) {
        QSqlQuery q = db.exec(sql, values);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(" | ");
        }
    };
    // On SQLite, tables are listed sorted by lower(name), so the order depends neither on creation
    // order nor on letter case.
    if (db.engine() == Engine::SQLite) {
        QStringList tables;
        QSqlQuery q = db.exec("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                              "order by lower(name)");
        while (q.next())
            tables << q.value(0).toString();
        for (const QString &table : tables) {
            out << "table " + table;
            rows("select name, type, \"notnull\", dflt_value, pk from pragma_table_info(?) order by cid", {table});
            // The whole definition (checks and collations), without the quotes a rename adds.
            out << db.scalar("select sql from sqlite_master where type = 'table' and name = ?", {table})
                       .toString()
                       .remove('"')
                       .simplified();
        }
        // Indexes with a null sql are the ones SQLite creates itself for constraints. Only
        // explicitly created indexes are compared.
        rows("select name, tbl_name, sql from sqlite_master where type = 'index' and sql is not null order by name");
    } else {
        // On PostgreSQL, columns, constraints and indexes of the current schema are read from
        // information_schema and the pg catalogs. Each query is sorted so that equal schemas give
        // equal lists.
        rows("select table_name, column_name, data_type, udt_name, is_nullable, column_default, is_identity "
             "from information_schema.columns where table_schema = current_schema() order by table_name, "
             "ordinal_position");
        rows("select conrelid::regclass::text, conname, pg_get_constraintdef(oid) from pg_constraint where "
             "connamespace = current_schema()::regnamespace order by 1, 2");
        rows("select tablename, indexname, indexdef from pg_indexes where schemaname = current_schema() order by 2");
    }
    return out;
}

QStringList fixedRowsOf(Database &db)
{
    QStringList out;
    // Each entry is a table name and its select list. Limits leaves out F_ID, SysInfo leaves out
    // F_BakPath, and OperList leaves out F_PassWord, so differences in those columns are not
    // compared.
    const char *tables[][2] = {{"Limits", "F_code, F_name, F_flag"},
                               {"cfg_Grid", "*"},
                               {"cfg_import", "*"},
                               {"cfg_stat", "*"},
                               {"KeyValue", "*"},
                               {"SysInfo", "F_ID, F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, F_Email, F_Enroler, F_Mem"},
                               {"OperList", "F_ID, F_Name, F_Mem, F_Flag, F_dept, F_deptFlag, F_deptQX"}};
    for (const auto &t : tables) {
        // Rows are read in F_ID order, and each line is prefixed with its table name so that a
        // mismatch shows where it came from.
        QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 order by F_ID").arg(t[1], t[0]));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << QString::fromLatin1(t[0]) + ": " + cells.join(" | ");
        }
    }
    return out;
}

void compareLists(const QStringList &upgraded, const QStringList &created)
{
    // The loop runs to the longer length. QStringList::value returns an empty string past the end,
    // so an extra line is shown against an empty one. The first differing line stops the
    // comparison.
    for (int i = 0; i < qMax(upgraded.size(), created.size()); ++i) {
        const QString a = upgraded.value(i), b = created.value(i);
        QVERIFY2(a == b, qPrintable(QStringLiteral("upgraded: %1\nnew:      %2").arg(a, b)));
    }
}
} // namespace

// A database built up to version 1 and then migrated must match a newly created one in its schema
// and its seeded rows. The newest schema must include ux_assets_code.
void TestSchema::upgradeFromVersion1EqualsNewDatabase()
{
    TestDatabase fresh;
    QVERIFY2(fresh.ok(), qPrintable(fresh.error()));
    TestDatabase old(TestDatabase::Prepared::Empty);
    QVERIFY2(old.ok(), qPrintable(old.error()));
    // Migrating an empty database to version 1 reports exactly one step.
    QCOMPARE(Schema::migrate(old.db(), 1).size(), 1);
    QCOMPARE(Schema::version(old.db()), 1);
    // Version 1 as it was shipped: the contact address held 10 characters.
    try {
        // At version 1 the contact address allows 10 characters, so 11 must throw.
        old.db().exec("update SysInfo set F_Name = ?", {QString(11, 'a')});
        QFAIL("version 1 accepted an 11-character contact address");
    } catch (const DbError &) {
    }
    const QStringList steps = Schema::migrate(old.db());
    // The remaining steps number latestVersion - 1, one step per version after 1.
    QCOMPARE(steps.size(), Schema::latestVersion() - 1);
    QCOMPARE(Schema::version(old.db()), Schema::latestVersion());
    // The step dates differ, nothing else.
    old.db().exec("update schema_version set applied = ''");
    // applied holds the time each step ran. It is blanked on both databases before comparing, so
    // only the structure and the data are compared.
    fresh.db().exec("update schema_version set applied = ''");
    compareLists(schemaPicture(old.db()), schemaPicture(fresh.db()));
    compareLists(fixedRowsOf(old.db()), fixedRowsOf(fresh.db()));
    QVERIFY(schemaPicture(fresh.db()).join('\n').contains("ux_assets_code"));
}

// This test runs on PostgreSQL only. Two threads call openPrepared on the same empty database at
// the same time. Exactly one of them performs all the steps and neither reports an error.
void TestSchema::concurrentMigrationsDoNotRace()
{
    if (!engineIsPostgres())
        QSKIP("one SQLite file has one writer at a time; the race is between server workstations");
    TestDatabase empty(TestDatabase::Prepared::Empty);
    QVERIFY2(empty.ok(), qPrintable(empty.error()));
    // The spec is copied before the threads start, and each thread opens its own connection from
    // it.
    const ConnectionSpec spec = empty.spec();
    // Two workstations start at once: each thread opens its own connection.
    QStringList errors[2];
    QStringList steps[2];
    QThread *threads[2];
    for (int i = 0; i < 2; ++i) {
        // The lambda captures by reference and captures i by value. Each thread writes only its
        // own slot of errors and steps, and the slots are read only after wait.
        threads[i] = QThread::create([&, i] {
            QString error;
            std::unique_ptr<Database> db = Schema::openPrepared(spec, &error, &steps[i]);
            if (!db)
                errors[i] << error;
        });
    }
    for (QThread *th : threads)
        th->start();
    for (QThread *th : threads) {
        // The wait is up to 60000 ms per thread. A thread is deleted only after it has finished.
        QVERIFY(th->wait(60000));
        delete th;
    }
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0].join(';') + errors[1].join(';')));
    // One of them migrated, the other found the database current.
    QCOMPARE(steps[0].size() + steps[1].size(), Schema::latestVersion());
    // With the sum equal to latestVersion and one list empty, one thread ran every step and the
    // other none; for example, with a latest version of 4 the sizes are 4 and 0.
    QVERIFY(steps[0].isEmpty() || steps[1].isEmpty());
    QCOMPARE(empty.db().scalar("select count(*) from Limits").toInt(), 40);
    // One schema_version row per version shows that no step was recorded twice.
    QCOMPARE(empty.db().scalar("select count(*) from schema_version").toInt(), Schema::latestVersion());
}

// The contact address (F_Name) accepts 255 characters and refuses 256. F_Manager keeps its limit
// of 50.
void TestSchema::contactAddressHolds255Characters()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // QString(255, ch) repeats one character 255 times; adding "x" makes 256.
    const QString address = QString(255, QChar(0x8DEF)); // 路 × 255
    t.db().exec("update SysInfo set F_Name = ?", {address});
    QCOMPARE(t.db().scalar("select F_Name from SysInfo").toString(), address);
    try {
        t.db().exec("update SysInfo set F_Name = ?", {address + "x"});
        QFAIL("a 256-character address was accepted");
    } catch (const DbError &) {
    }
    // The other limits stay: the contact person still holds 50.
    try {
        // 51 characters must still fail, which proves that only F_Name was widened.
        t.db().exec("update SysInfo set F_Manager = ?", {QString(51, 'm')});
        QFAIL("the contact person's limit was widened");
    } catch (const DbError &) {
    }
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
