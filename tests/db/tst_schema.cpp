// The database schema on the engine under test: tables, columns, fixed rows and
// the conventions every statement relies on.
#include "TestSupport.h"

#include "db/PasswordHash.h"
#include "db/Schema.h"

#include <QSqlQuery>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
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
};

void TestSchema::everyTableAndColumnExists()
{
    TestDatabase t;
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
                        "F_method", "F_useYears", "F_useMonths", "F_curMonth1", "F_curMonth12", "F_curYear1",
                        "F_curYear12", "F_1", "F_12", "F_NDzj"}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(t.db().tableExists(it.key()), qPrintable(it.key()));
        QStringList have;
        for (const QString &c : t.db().columnNames(it.key()))
            have << c.toLower();
        for (const QString &c : it.value())
            QVERIFY2(have.contains(c.toLower()), qPrintable(it.key() + "." + c));
        // Every name is usable in a statement as written, whatever its letter case.
        t.db().exec(QStringLiteral("select %1 from %2 where 1=0").arg(it.value().join(','), it.key()));
    }
}

void TestSchema::fixedRows()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    QCOMPARE(db.scalar("select count(*) from Limits").toInt(), 40);
    QCOMPARE(db.scalar("select count(distinct F_name) from Limits").toInt(), 40);
    for (const char *code : {"101", "107", "201", "213", "301", "308", "401", "407", "501", "505"})
        QVERIFY2(db.scalar("select count(*) from Limits where F_code = ?", {QString::fromLatin1(code)}).toInt() == 1,
                 code);
    QCOMPARE(db.scalar("select count(*) from KeyValue").toInt(), 15);
    // The three decimal rows hold digits.
    QSqlQuery kv = db.exec("select F_Value from KeyValue order by F_ID");
    int row = 0;
    while (kv.next()) {
        ++row;
        if (row >= 13) {
            bool ok = false;
            const int d = kv.value(0).toString().toInt(&ok);
            QVERIFY(ok && d >= 0 && d <= 8);
        }
    }
    QCOMPARE(db.scalar("select count(*) from cfg_stat").toInt(), 7);
    QCOMPARE(db.scalar("select f_name from cfg_stat order by F_ID").toString(), QStringLiteral("资产类别"));
    QCOMPARE(db.scalar("select count(*) from SysInfo").toInt(), 1);
    QVERIFY(db.scalar("select count(*) from cfg_import where F_tablename = 't_Assets' and F_iFlag = 1").toInt() > 10);
    const QStringList keys = {"assetmain", "detail1", "detail3", "detail4", "detail5", "detail6", "assetbgman",
                              "assetwxman", "assetjyman", "assetdeltj", "assetzjtj", "assetNDzjtj",
                              "assetdetailtj", "assetpjdetailtj", "assetwddetailtj", "assetwxcxtj", "assetBGcxtj",
                              "assetJYcxtj", "cltstatcx", "awokegl1", "rzlistgl"};
    for (const QString &key : keys) {
        // Layouts are kept under the lower-case key.
        QVERIFY2(db.scalar("select count(*) from cfg_Grid where F_name = ? and F_FieldName <> ''", {key.toLower()})
                         .toInt() > 0,
                 qPrintable(key));
    }
    QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 0);
    QCOMPARE(Schema::version(db), Schema::latestVersion());
}

void TestSchema::adminLogsInWithEmptyPassword()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QSqlQuery q = t.db().exec("select F_PassWord, F_Flag, F_deptFlag from OperList where F_Name = 'admin'");
    QVERIFY(q.next());
    const QString stored = q.value(0).toString();
    QVERIFY(!stored.isEmpty());
    QVERIFY(PasswordHash::verify(stored, QString()));
    QVERIFY(!PasswordHash::verify(stored, QStringLiteral("x")));
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toInt(), 0);
}

void TestSchema::textComparisonIgnoresCase()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    QCOMPARE(db.scalar("select count(*) from OperList where F_Name = 'ADMIN'").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from OperList where F_Name = ?", {QStringLiteral("Admin")}).toInt(), 1);
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(1, 'AB-001', '电脑')");
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code = 'ab-001'").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code in ('aB-001')").toInt(), 1);
    // Ordering and grouping follow the same rule.
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(2, 'ab-001', '电脑')");
    QCOMPARE(db.scalar("select count(distinct F_code) from t_Assets").toInt(), 1);
}

void TestSchema::likeIgnoresCaseAndEscapesWildcards()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(1, 'PC_100', 'Dell 100%')");
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(2, 'PCX100', 'Dell 1000')");
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code like 'pc%'").toInt(), 2);
    const QString escape = Dialect::likeEscapeClause();
    // A typed '_' or '%' matches only itself.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_code like ?" + escape,
                       {Dialect::escapeLike("pc_") + "%"})
                 .toInt(),
             1);
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_name like ?" + escape,
                       {"%" + Dialect::escapeLike("100%") + "%"})
                 .toInt(),
             1);
}

void TestSchema::tooLongTextIsRejected()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    const QString fifty(50, QChar(0x8D44)); // 50 Chinese characters fit Text(50)
    db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(1, ?, 'x')", {fifty});
    QCOMPARE(db.scalar("select F_code from t_Assets").toString(), fifty);
    bool failed = false;
    try {
        db.exec("insert into t_Assets(F_mainID, F_code, F_name) values(2, ?, 'y')", {fifty + "1"});
    } catch (const DbError &) {
        failed = true;
    }
    QVERIFY(failed);
    // Nothing was cut and stored.
    QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 1);
    failed = false;
    try {
        db.exec("update t_Assets set F_code = ?", {fifty + "1"});
    } catch (const DbError &) {
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(db.scalar("select F_code from t_Assets").toString(), fifty);
}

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

void TestSchema::emptyDateRoundTrip()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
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
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_buildDate < ?", {QStringLiteral("1901-08-14")}).toInt(),
             1);
}

void TestSchema::workTablesBelongToTheirConnection()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    std::unique_ptr<Database> second = t.openSecond(&error);
    QVERIFY2(second, qPrintable(error));
    t.db().exec("insert into tempZJtj(F_code, F_name) values('A1', 'mine')");
    t.db().exec("insert into tempNDzjtj(F_code, F_name) values('A1', 'mine')");
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 1);
    QCOMPARE(second->scalar("select count(*) from tempZJtj").toInt(), 0);
    QCOMPARE(second->scalar("select count(*) from tempNDzjtj").toInt(), 0);
    second->exec("insert into tempZJtj(F_code, F_name) values('B1', 'theirs')");
    second->exec("insert into tempZJtj(F_code, F_name) values('B2', 'theirs')");
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 1);
    QCOMPARE(second->scalar("select count(*) from tempZJtj").toInt(), 2);
}

void TestSchema::migrationIsIdempotent()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QVERIFY(Schema::migrate(t.db()).isEmpty());
    QCOMPARE(t.db().scalar("select count(*) from Limits").toInt(), 40);
    QCOMPARE(t.db().scalar("select count(*) from OperList").toInt(), 1);
    // New rows continue after the seeded ids.
    t.db().exec("insert into KeyValue(F_Value) values('extra')");
    QCOMPARE(t.db().scalar("select max(F_ID) from KeyValue").toInt(), 16);
}

void TestSchema::foreignDatabaseIsRefused()
{
    if (engineIsPostgres())
        QSKIP("the file check is about SQLite files");
    QTemporaryDir dir;
    // An SQLite file of another program.
    const QString other = dir.filePath("other.db");
    {
        QString error;
        auto db = Database::createSqlite(other, &error);
        QVERIFY(db);
        db->exec("create table customers(id integer)");
    }
    QString error;
    QVERIFY(!Schema::openPrepared(ConnectionSpec::sqlite(other), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(Database::open(ConnectionSpec::sqlite(other), &error) != nullptr, true);
    // A file that is not a database at all.
    const QString text = dir.filePath("notes.db");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just some text, not a database");
    f.close();
    QVERIFY(!Schema::openPrepared(ConnectionSpec::sqlite(text), &error));
    QVERIFY(!Database::open(ConnectionSpec::sqlite(dir.filePath("missing.db")), &error));
    QVERIFY(!QFile::exists(dir.filePath("missing.db"))); // opening never creates a file
}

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
    QTest::newRow("name search sums")
        << "select count(*), sum(F_EndValue) from t_Assets where (1=1) and F_name like ? escape '\\' and F_delFlag = 0"
        << QStringList{"%电脑%"} << "COVERING INDEX ix_assets_list" << "SCAN t_Assets";
}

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

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
