// The demonstration data on the engine under test: the same seed gives the same data, the rows
// keep the register's conventions, and a register that already holds data is left alone.
#include "TestSupport.h"

#include "core/CategoryCode.h"
#include "db/DemoData.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <cmath>

using namespace toreval;
using namespace toreval::test;

namespace {

// A fixed last booking date keeps the generated dates independent of the day the test runs; the
// booking date check uses the 15 years before it.
const QDate LastBooking(2024, 6, 30);

// Every test sets only the asset count, the seed and the fixed last booking date; other options
// keep their defaults.
DemoDataOptions options(qint64 assets, quint64 seed)
{
    DemoDataOptions o;
    o.assets = assets;
    o.seed = seed;
    o.lastBookingDate = LastBooking;
    return o;
}

// A hash of every generated table's rows in key order (dates as yyyy-MM-dd, so that both
// engines' date types read the same).
QByteArray contentHash(Database &db)
{
    // Values are hashed in F_ID order with a | after each, so rows such as 1,23 and 12,3 do not
    // hash alike; t_ZYrec and T_ImageREC are not part of the hash.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char *table : {"t_Assets", "t_code", "t_treecode", "t_BGrec", "t_AssetXL", "t_AssetJY", "T_SetREC",
                              "T_FileREC"}) {
        QSqlQuery q = db.exec(QStringLiteral("select * from %1 order by F_ID").arg(QLatin1String(table)));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // QDate values are written as yyyy-MM-dd; every other value goes through its
                // string form.
                hash.addData((v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString()).toUtf8());
                hash.addData("|");
            }
        }
    }
    return hash.result();
}

// values are bound to the placeholders of sql and the scalar result is read as a 64-bit integer.
qint64 count(Database &db, const QString &sql, const QVariantList &values = {})
{
    return db.scalar(sql, values).toLongLong();
}

} // namespace

// init applies TOREVAL_REQUIRE_ENGINE before each test; every test then builds its own
// TestDatabase, so registers never share rows.
class TestDemoData : public QObject
{
    Q_OBJECT
private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    void sameSeedSameData();
    void rowsKeepTheRegistersConventions();
    void nonEmptyRegisterIsRefused();
};

void TestDemoData::sameSeedSameData()
{
    // Two registers get seed 42 and must hash alike; the third gets seed 43 and must differ, so
    // the seed decides the data.
    TestDatabase a, b, c;
    QVERIFY2(a.ok() && b.ok() && c.ok(), qPrintable(a.error() + b.error() + c.error()));
    DemoData::generate(a.db(), options(300, 42));
    DemoData::generate(b.db(), options(300, 42));
    DemoData::generate(c.db(), options(300, 43));
    QCOMPARE(contentHash(a.db()), contentHash(b.db()));
    QVERIFY(contentHash(a.db()) != contentHash(c.db()));
}

void TestDemoData::rowsKeepTheRegistersConventions()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database &db = t.db();
    const DemoDataSummary s = DemoData::generate(db, options(3000, 7));
    QCOMPARE(s.assets, 3000);
    QCOMPARE(count(db, "select count(*) from t_Assets"), 3000);
    // Every asset is its own main record: F_mainID equals F_ID.
    QCOMPARE(count(db, "select count(*) from t_Assets where F_mainID is null or F_mainID <> F_ID"), 0);
    QCOMPARE(count(db, "select count(distinct F_code) from t_Assets"), 3000);
    // Codes are unique and numbered from ZC-000001, six digits with leading zeros.
    QCOMPARE(db.scalar("select min(F_code) from t_Assets").toString(), QString("ZC-000001"));

    // Every asset's category is a third-level category; every path is built from the names
    // of its code's ancestors.
    QCOMPARE(count(db, "select count(*) from t_Assets where F_type not in (select F_likecode from t_treecode "
                       "where F_flag = 'type' and " + QString(db.dialect().lengthFunction()) + "(F_code) = 9)"),
             0);
    // Codes come in sorted order, so each shorter prefix, an ancestor, is already in names when
    // its descendants are read.
    QHash<QString, QString> names;
    QSqlQuery tree = db.exec("select F_code, F_name, F_likecode from t_treecode order by F_code");
    QStringList problems;
    while (tree.next()) {
        const QString code = tree.value(0).toString();
        names.insert(code, tree.value(1).toString());
        QStringList path;
        // The path takes the name of each 3-character prefix: code 001001 gives the names of 001
        // and 001001.
        for (int len = 3; len <= code.size(); len += 3)
            path << names.value(code.left(len));
        if (tree.value(2).toString() != categoryPath(path))
            problems << code + " " + tree.value(2).toString();
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(db.scalar("select F_likecode from t_treecode where F_code = '001001'").toString(),
             QString("\\\\办公设备\\计算机"));

    // Code lists, methods, values.
    for (const char *type : {"usedept", "usestate", "user", "addtype", "unit", "deltype", "filetype"})
        QVERIFY2(count(db, "select count(*) from t_code where F_type = ?", {type}) >= 5, type);
    for (const char *method : {"平均年限法", "年数总和法", "双倍余额递减法", "不计提折旧"})
        QVERIFY2(count(db, "select count(*) from t_Assets where F_Method = ?", {method}) > 0, method);
    // Lives run 3 to 20 years, residual rates 3 to 5 per cent, values above zero and amounts from
    // 1.
    QCOMPARE(count(db, "select count(*) from t_Assets where F_UseYears < 3 or F_UseYears > 20 or F_Rate < 3 or "
                       "F_Rate > 5 or F_OriginValue <= 0 or F_amount < 1"),
             0);
    QSqlQuery values = db.exec("select F_OriginValue, F_Rate, F_EndValue, F_price, F_amount from t_Assets");
    int wrong = 0;
    while (values.next()) {
        // Whole cents; the residual value is the residual rate of the value, to the cent.
        const double origin = values.value(0).toDouble();
        const double residual = values.value(2).toDouble();
        // The tolerances allow for binary doubles: origin 12345.67 at rate 4 gives 493.8268, so a
        // stored 493.83 lies within the half cent; price times amount must also give the origin to
        // the half cent.
        if (std::abs(origin * 100 - std::round(origin * 100)) > 1e-6
            || std::abs(residual * 100 - std::round(residual * 100)) > 1e-6
            || std::abs(residual - origin * values.value(1).toInt() / 100.0) > 0.005 + 1e-9
            || std::abs(values.value(3).toDouble() * values.value(4).toDouble() - origin) > 0.005 + 1e-9)
            ++wrong;
    }
    QCOMPARE(wrong, 0);
    // Booking dates lie between 2009-06-30 and LastBooking.
    QVERIFY(count(db, "select count(*) from t_Assets where F_begDate < ? or F_begDate > ?",
                  {LastBooking.addYears(-15), LastBooking})
            == 0);

    // Scrapped assets carry their date, type and reason; the others the empty date.
    QVERIFY(s.scrapped > 0);
    // The summary's scrapped count matches the rows flagged F_delFlag = 1.
    QCOMPARE(count(db, "select count(*) from t_Assets where F_delFlag = 1"), s.scrapped);
    QCOMPARE(count(db, "select count(*) from t_Assets where F_delFlag = 1 and (F_delType = '' or F_delReason = '' "
                       "or F_delDate < F_begDate)"),
             0);
    // Assets still in use all carry the date 1900-08-14 as their delete date.
    QCOMPARE(count(db, "select count(*) from t_Assets where F_delFlag = 0 and F_delDate <> ?", {QDate(1900, 8, 14)}),
             0);

    // Records belong to existing assets.
    for (const char *table : {"t_BGrec", "t_AssetXL", "t_AssetJY", "T_SetREC", "T_FileREC"}) {
        // Each record table must hold rows, and none may point at a missing asset.
        QVERIFY2(count(db, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))) > 0, table);
        QCOMPARE(count(db, QStringLiteral("select count(*) from %1 where F_mainID not in (select F_ID from t_Assets)")
                               .arg(QLatin1String(table))),
                 0);
    }
    // A change record's values after the change are the asset's present values.
    QCOMPARE(count(db, "select count(*) from t_BGrec b join t_Assets a on a.F_ID = b.F_mainID where "
                       "b.F_BGuser <> a.F_user or b.F_BGuseDept <> a.F_useDept or b.F_ZCcode <> a.F_code"),
             0);

    // The key counter goes on after the generated ids.
    db.exec("insert into t_Assets(F_code, F_name) values('X1', '新资产')");
    // With 3000 generated ids, the next insert must receive 3001, so the key counter was moved
    // past them.
    QCOMPARE(db.scalar("select F_ID from t_Assets where F_code = 'X1'").toLongLong(), 3001);
}

void TestDemoData::nonEmptyRegisterIsRefused()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    DemoData::generate(t.db(), options(20, 1));
    // A second run on the now non-empty register throws DbError and adds nothing, leaving 20
    // assets and no open transaction.
    QVERIFY_THROWS_EXCEPTION(DbError, DemoData::generate(t.db(), options(20, 2)));
    QCOMPARE(count(t.db(), "select count(*) from t_Assets"), 20);
    QVERIFY(!t.db().inTransaction());
}

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
