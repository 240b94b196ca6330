// toreval-cli run as a separate process: argument errors, init and info, and the CSV contract of
// the depreciation and annual commands on a small register.
//
// Register of the CSV tests (statistics month 2024-05, year 2024):
//   A01 straight line P 12000, S 480, n 5, booked 2023-05-10: m 12; 11520 / 60 = 192 a month.
//   B02 name with a comma and quotes; P 6000, S 240, n 4, booked 2024-01-10: m 4; 5760 / 48 = 120.
//   C03 P 1000.1, S 30.003, n 3, booked 2023-12-01: m 5; (P - S) / 36 a month, not a round number.
//   D04 booked in the statistics month: m 0, no figures.
//   E05 scrapped and F06 "不计提折旧": no row.
//   G08 P 1200000, S 0, n 10, booked 2024-04-01: m 1; 10000 a month, net value 1190000.
//   H09 P 1236, S 36, n 1, booked 2023-05-20: m 12 = U, the last month of its life:
//       strict 100, 1200, 36; inclusive 0, 1200, 36.
//   J10 method "工作量法" (none of the recognised ones), P 5000, S 250, n 5, booked 2010-01-01:
//       m 172 > 60, fully depreciated: 0, 4750, 250; no annual figures at all.
#include "TestSupport.h"

#include "db/Database.h"
#include "db/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString cliPath()
{
    return qEnvironmentVariable("TOREVAL_BINARY_DIR") + QStringLiteral("/src/toreval-cli");
}

CliRun runCli(const QStringList &args)
{
    QProcess p;
    p.start(cliPath(), args);
    CliRun r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString num(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

struct Asset
{
    QString code, name, method, begDate;
    double P, S;
    int n;
    bool scrapped;
};

const QList<Asset> &assets()
{
    static const QList<Asset> list = {
        {"J10", "旧设备", "工作量法", "2010-01-01", 5000, 250, 5, false},
        {"B02", "投影仪, \"会议室\"", "平均年限法", "2024-01-10", 6000, 240, 4, false},
        {"A01", "台式计算机", "平均年限法", "2023-05-10", 12000, 480, 5, false},
        {"E05", "报废打印机", "平均年限法", "2020-01-01", 3000, 90, 5, true},
        {"C03", "精密天平", "平均年限法", "2023-12-01", 1000.1, 30.003, 3, false},
        {"F06", "土地", "不计提折旧", "2015-01-01", 500000, 0, 0, false},
        {"D04", "新购设备", "平均年限法", "2024-05-03", 6000, 240, 4, false},
        {"H09", "一年期软件", "平均年限法", "2023-05-20", 1236, 36, 1, false},
        {"G08", "生产线", "平均年限法", "2024-04-01", 1200000, 0, 10, false},
    };
    return list;
}

void insertAssets(Database &db)
{
    for (const Asset &a : assets()) {
        db.exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_begDate, F_OriginValue, F_EndValue, "
                "F_Method, F_UseYears, F_delFlag) values(?,?,?,?,?,?,?,?,?,?)",
                {a.code, a.name, "\\\\办公设备\\计算机", "设备科", a.begDate, a.P, a.S, a.method, a.n,
                 a.scrapped ? 1 : 0});
    }
    db.exec("update t_Assets set F_mainID = F_ID");
}

// The target options that reach the test database.
QStringList targetOf(const TestDatabase &t)
{
    const ConnectionSpec &s = t.spec();
    if (s.engine == Engine::SQLite)
        return {"--db", s.file};
    QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(s.host).arg(s.port).arg(s.dbname, s.user);
    if (!s.password.isEmpty())
        conninfo += QStringLiteral(" password=%1").arg(s.password);
    return {"--pg", conninfo};
}

QStringList lines(const QString &text)
{
    QStringList l = text.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    void badArgumentsShowUsage_data();
    void badArgumentsShowUsage();
    void helpIsAskedFor();
    void initCreatesThenReportsCurrent();
    void infoListsEveryTable();
    void unopenableDatabase();
    void depreciationCsv();
    void annualCsv();
    void aFailedRunLeavesNoCsv();
};

void TestCli::initTestCase()
{
    QVERIFY2(QFileInfo(cliPath()).isExecutable(), qPrintable(cliPath()));
}

void TestCli::badArgumentsShowUsage_data()
{
    QTest::addColumn<QStringList>("args");
    const QString f = QStringLiteral("/nonexistent/never.db");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("target without command") << QStringList{"--db", f};
    QTest::newRow("option without value") << QStringList{"--db"};
    QTest::newRow("unknown command") << QStringList{"--db", f, "frobnicate"};
    QTest::newRow("unknown target option") << QStringList{"--file", f, "info"};
    QTest::newRow("two targets") << QStringList{"--db", f, "--home", "/tmp", "info"};
    QTest::newRow("info with an argument") << QStringList{"--db", f, "info", "extra"};
    QTest::newRow("depreciation without month") << QStringList{"--db", f, "depreciation"};
    QTest::newRow("month 13") << QStringList{"--db", f, "depreciation", "--month", "2024-13"};
    QTest::newRow("month without zero") << QStringList{"--db", f, "depreciation", "--month", "2024-5"};
    QTest::newRow("month as words") << QStringList{"--db", f, "depreciation", "--month", "May 2024"};
    QTest::newRow("month given twice") << QStringList{"--db", f, "depreciation", "--month", "2024-05", "--month", "2024-06"};
    QTest::newRow("unknown boundary") << QStringList{"--db", f, "depreciation", "--month", "2024-05", "--boundary", "loose"};
    QTest::newRow("option of another command") << QStringList{"--db", f, "depreciation", "--month", "2024-05", "--year", "2024"};
    QTest::newRow("annual without year") << QStringList{"--db", f, "annual"};
    QTest::newRow("two-digit year") << QStringList{"--db", f, "annual", "--year", "24"};
    QTest::newRow("demo without assets") << QStringList{"--db", f, "demo"};
    QTest::newRow("demo negative") << QStringList{"--db", f, "demo", "--assets", "-5"};
    QTest::newRow("demo bad seed") << QStringList{"--db", f, "demo", "--assets", "5", "--seed", "x"};
}

void TestCli::badArgumentsShowUsage()
{
    QFETCH(QStringList, args);
    const CliRun r = runCli(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.startsWith("usage: toreval-cli"), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFileInfo::exists("/nonexistent/never.db"));
}

void TestCli::helpIsAskedFor()
{
    // Asking for the usage is not an error: it goes to the standard output with exit code 0.
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"-h"},
                                    QStringList{"--db", "/nonexistent/never.db", "backup", "--help"}}) {
        const CliRun r = runCli(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith("usage: toreval-cli"), qPrintable(r.out));
        QVERIFY(r.out.contains("--help"));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }
    QVERIFY(!QFileInfo::exists("/nonexistent/never.db"));
}

void TestCli::initCreatesThenReportsCurrent()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("new/QvGdzc.db");
    CliRun r = runCli({"--db", file, "init"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith("created "), qPrintable(r.out));
    QVERIFY(QFileInfo::exists(file));
    r = runCli({"--db", file, "init"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("is current at schema version %1").arg(Schema::latestVersion())),
             qPrintable(r.out));
}

void TestCli::infoListsEveryTable()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertAssets(t.db());
    const CliRun r = runCli(targetOf(t) << "info");
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("schema version: %1").arg(Schema::latestVersion())), qPrintable(r.out));
    QHash<QString, QString> counts;
    for (const QString &line : lines(r.out)) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() == 2)
            counts.insert(parts[0], parts[1]);
    }
    for (const TableDef &table : Schema::tables()) {
        if (table.temporary) {
            QVERIFY2(!counts.contains(table.name), qPrintable(table.name));
            continue;
        }
        const QString expected = t.db().scalar(QStringLiteral("select count(*) from %1").arg(table.name)).toString();
        QVERIFY2(counts.value(table.name) == expected, qPrintable(table.name + " " + counts.value(table.name)));
    }
    QCOMPARE(counts.value("t_Assets"), QString("9"));
}

void TestCli::unopenableDatabase()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.db");
    for (const QStringList &command : {QStringList{"info"}, QStringList{"depreciation", "--month", "2024-05"},
                                       QStringList{"annual", "--year", "2024"}}) {
        const CliRun r = runCli(QStringList{"--db", missing} + command);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("cannot open"), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFileInfo::exists(missing)); // reading never creates a database
    }
    const QString garbage = dir.filePath("garbage.db");
    QFile f(garbage);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a database\n");
    f.close();
    CliRun r = runCli({"--db", garbage, "depreciation", "--month", "2024-05"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.isEmpty());
    r = runCli({"--db", garbage, "demo", "--assets", "3"});
    QCOMPARE(r.exitCode, 1);
}

void TestCli::depreciationCsv()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertAssets(t.db());

    const double c = (1000.1 - 30.003) / 36.0;
    const QStringList expected = {
        "F_code,F_name,F_method,F_curMonths,F_curYears,F_ytMonths,F_curZJ,F_leijiZJ,F_endZJ",
        "A01,台式计算机,平均年限法,12,1,12,192,2304,9696",
        "B02,\"投影仪, \"\"会议室\"\"\",平均年限法,4,1,4,120,480,5520",
        "C03,精密天平,平均年限法,5,1,5," + num(c) + "," + num(c * 5) + "," + num(1000.1 - c * 5),
        "D04,新购设备,平均年限法,0,1,12,,,",
        "G08,生产线,平均年限法,1,1,1,10000,10000,1190000",
        "H09,一年期软件,平均年限法,12,1,12,100,1200,36",
        "J10,旧设备,工作量法,172,15,4,0,4750,250",
    };
    CliRun r = runCli(targetOf(t) << "depreciation" << "--month" << "2024-05");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(lines(r.out), expected);
    QVERIFY(!r.out.contains('\r'));
    // The printed texts read back to the same doubles.
    const QStringList c03 = lines(r.out).at(3).split(',');
    QVERIFY(c03.at(6).toDouble() == c);
    QVERIFY(c03.at(8).toDouble() == 1000.1 - c * 5);

    QStringList inclusive = expected;
    inclusive[6] = "H09,一年期软件,平均年限法,12,1,12,0,1200,36";
    r = runCli(targetOf(t) << "depreciation" << "--month" << "2024-05" << "--boundary" << "inclusive");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(lines(r.out), inclusive);
    r = runCli(targetOf(t) << "depreciation" << "--boundary" << "strict" << "--month" << "2024-05");
    QCOMPARE(lines(r.out), expected);
}

void TestCli::annualCsv()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    insertAssets(t.db());

    // One line from its twelve monthly amounts; the total adds them up month by month.
    auto line = [](const QString &head, const QList<double> &months) {
        QStringList fields = {head};
        double total = 0;
        for (double m : months) {
            fields << num(m);
            total += m;
        }
        fields << num(total);
        return fields.join(',');
    };
    const double c = (1000.1 - 30.003) / 36.0;
    QStringList header = {"F_code", "F_name", "F_method"};
    for (int i = 1; i <= 12; ++i)
        header << QStringLiteral("F_%1").arg(i);
    header << "F_NDzj";
    const QStringList expected = {
        header.join(','),
        line("A01,台式计算机,平均年限法", QList<double>(12, 192)),
        line("B02,\"投影仪, \"\"会议室\"\"\",平均年限法", {0, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120}),
        line("C03,精密天平,平均年限法", QList<double>(12, c)),
        line("D04,新购设备,平均年限法", {0, 0, 0, 0, 0, 120, 120, 120, 120, 120, 120, 120}),
        line("G08,生产线,平均年限法", {0, 0, 0, 0, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000}),
        line("H09,一年期软件,平均年限法", {100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0}),
        "J10,旧设备,工作量法,,,,,,,,,,,,,",
    };
    const CliRun r = runCli(targetOf(t) << "annual" << "--year" << "2024");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(lines(r.out), expected);
    // Worked by hand: A01 192 x 12, B02 11 x 120, G08 8 x 10000, H09 5 x 100.
    QVERIFY(lines(r.out).at(1).endsWith(",2304"));
    QVERIFY(lines(r.out).at(2).endsWith(",1320"));
    QVERIFY(lines(r.out).at(5).endsWith(",80000"));
    QVERIFY(lines(r.out).at(6).endsWith(",500"));
}

// A run that fails after much of its CSV has been computed hands none of it on: not to the
// standard output, not to an --output file, which keeps its old content. The register is an
// SQLite file whose code index still lists 100 assets deleted from the table (the file's quick
// check does not look at that): the code-order read fails when it reaches them, after some
// 18,000 rows, well past the first megabyte of CSV.
void TestCli::aFailedRunLeavesNoCsv()
{
    if (engineIsPostgres())
        QSKIP("the damage is made in an SQLite file");
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    t.db().exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_begDate, F_OriginValue, F_EndValue, "
                "F_Method, F_UseYears, F_delFlag) "
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                "select printf('K%05d', i), '资产' || i, '\\\\办公设备', '设备科', '2022-03-15', 10000 + i, 100, "
                "'平均年限法', 5, 0 from n");
    QTemporaryDir dir;
    const QString target = dir.filePath("annual.csv");

    // Healthy: --output holds exactly what the standard output gets.
    CliRun whole = runCli(targetOf(t) << "annual" << "--year" << "2024");
    QCOMPARE(whole.exitCode, 0);
    QCOMPARE(lines(whole.out).size(), 20001);
    CliRun r = runCli(targetOf(t) << "annual" << "--year" << "2024" << "--output" << target);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.isEmpty());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), whole.out);
    written.close();

    // Break the code index: it stops following deletes while 100 assets go, then comes back.
    const auto onFile = [&](const QStringList &statements) {
        QString error;
        std::unique_ptr<Database> db = Database::open(ConnectionSpec::sqlite(t.spec().file), &error);
        QVERIFY2(db, qPrintable(error));
        for (const QString &sql : statements)
            db->exec(sql);
    };
    onFile({"pragma writable_schema = on",
            "update sqlite_schema set sql = 'CREATE INDEX ix_assets_code on t_Assets(F_code) where 0' "
            "where name = 'ix_assets_code'"});
    onFile({"delete from t_Assets where F_code between 'K18001' and 'K18100'"});
    onFile({"pragma writable_schema = on",
            "update sqlite_schema set sql = 'CREATE INDEX ix_assets_code on t_Assets(F_code)' "
            "where name = 'ix_assets_code'"});

    const QStringList runs[] = {{"annual", "--year", "2024"}, {"depreciation", "--month", "2024-05"}};
    for (const QStringList &run : runs) {
        r = runCli(targetOf(t) + run);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.isEmpty(), qPrintable(QString::number(r.out.size()) + " bytes of CSV written"));
        QVERIFY2(r.err.contains("failed: ") && r.err.contains("malformed"), qPrintable(r.err));

        r = runCli(targetOf(t) + run + QStringList{"--output", target});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("malformed"), qPrintable(r.err));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), whole.out); // the old file, untouched
        written.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"annual.csv"});
    }
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
