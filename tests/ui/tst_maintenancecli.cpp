// toreval-cli backup, restore and import as separate processes, on SQLite and on
// PostgreSQL: a backup restores; a file that is not ours is refused with exit 1
// and nothing changed; a backup is never written over a pipe or a device; a restore
// killed at any moment leaves a database that opens with either the old or the
// restored rows, and (PostgreSQL) no copy of the rows on disk; the import of the fixtures of
// every format writes the expected assets and the clean-up; a row whose code is
// held or repeated, or a value that cannot be converted, writes nothing unless
// the options skip those rows (or update the held assets), and the program's
// own inline-text workbooks import back.
#include "TestSupport.h"

#include "db/Backup.h"
#include "db/RestoreService.h"
#include "db/Schema.h"
#include "io/XlsxExport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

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

QString fixture(const QString &name)
{
    return sourceDir() + QStringLiteral("/tests/fixtures/import/") + name;
}

} // namespace

class TestMaintenanceCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void backupAndRestore();
    void restoreRefusesForeignFiles();
    void restoreKilledAtAnyMomentLeavesAWorkingDatabase();
    void backupIsNotWrittenOverAPipe();
    void killedServerRestoreLeavesNoCopyOfTheRows();
    void importFixtures_data();
    void importFixtures();
    void importStopsAtAValueThatCannotBeConverted();
    void importWithAnEmptyMappingWritesNothing();
    void importOfAChosenSheet();
    void importDecidesRowByRow();
    void importOfOurOwnInlineTextWorkbook();

private:
    QStringList target() const
    {
        const ConnectionSpec &s = m_t->spec();
        if (s.engine == Engine::SQLite)
            return {"--db", s.file};
        return {"--pg", QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(s.host).arg(s.port).arg(s.dbname, s.user)};
    }
    CliRun run(const QStringList &args)
    {
        m_t->get() ? m_t->db().close() : void();
        QProcess p;
        p.start(cliPath(), target() + args);
        CliRun r;
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        QString error;
        m_t->db().reopen(&error);
        Schema::createWorkTables(m_t->db());
        return r;
    }
    Database &db() { return m_t->db(); }
    QStringList codes()
    {
        QStringList out;
        QSqlQuery q = db().exec("select F_code from t_Assets order by F_code");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void addAsset(const QString &code)
    {
        db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values(?, ?, 0)", {code, QStringLiteral("资产") + code});
    }
    // A backup of 20000 assets, large enough for the restore to take a while, and the database
    // in use holding one asset "OLD". Empty when the backup failed.
    QString bigBackupAndOldRows()
    {
        const QString backup = m_dir.filePath("big.back");
        {
            Transaction tx(db());
            for (int i = 0; i < 20000; ++i)
                db().exec("insert into t_Assets(F_code, F_name, F_memo1, F_delFlag) values(?, ?, ?, 0)",
                          {QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("new"), QString(200, 'x')});
            tx.commit();
        }
        QString error;
        if (!Backup::backupTo(db(), backup, &error)) {
            qWarning("backup: %s", qPrintable(error));
            return QString();
        }
        db().exec("delete from t_Assets");
        db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('OLD', 'old', 0)");
        return backup;
    }
    int logCount(const QString &prefix)
    {
        return db().scalar("select count(*) from LogRec where F_OperType like ?", {prefix + "%"}).toInt();
    }

    QTemporaryDir m_dir;
    TestDatabase *m_t = nullptr;
};

void TestMaintenanceCli::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
}

void TestMaintenanceCli::cleanup()
{
    delete m_t;
    m_t = nullptr;
}

void TestMaintenanceCli::backupAndRestore()
{
    addAsset("A1");
    const QString file = m_dir.filePath("sub/dp20240101.back");
    CliRun r = run({"backup", "--to", file});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(logCount("备份数据"), 1);
    addAsset("B1");
    r = run({"restore", "--from", file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(codes(), QStringList({"A1"}));
    QCOMPARE(logCount("恢复数据"), 1);
    // Wrong use of the command.
    QCOMPARE(run({"restore"}).exitCode, 2);
    QCOMPARE(run({"backup", "--from", file}).exitCode, 2);
}

void TestMaintenanceCli::restoreRefusesForeignFiles()
{
    addAsset("A1");
    const QString file = m_dir.filePath("notes.back");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just some notes, not a database\n");
    f.close();
    const CliRun r = run({"restore", "--from", file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("恢复失败！"), qPrintable(r.err));
    QCOMPARE(codes(), QStringList({"A1"}));
    QCOMPARE(run({"restore", "--from", m_dir.filePath("nothing.back")}).exitCode, 1);
    QCOMPARE(codes(), QStringList({"A1"}));
}

void TestMaintenanceCli::restoreKilledAtAnyMomentLeavesAWorkingDatabase()
{
    if (db().engine() != Engine::SQLite)
        QSKIP("PostgreSQL loads the backup in one transaction of the server");
    const QString backup = bigBackupAndOldRows();
    QVERIFY(!backup.isEmpty());
    db().close();

    const QString live = m_t->spec().file;
    int sawOld = 0, sawNew = 0;
    for (int delay : {0, 5, 10, 20, 30, 40, 60, 80, 100, 150, 200, 300}) {
        QProcess p;
        p.start(cliPath(), {"--db", live, "restore", "--from", backup});
        QVERIFY(p.waitForStarted());
        QThread::msleep(delay);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        QString error;
        std::unique_ptr<Database> check = Schema::openPrepared(ConnectionSpec::sqlite(live), &error);
        QVERIFY2(check, qPrintable(QStringLiteral("after %1 ms: %2").arg(delay).arg(error)));
        const int n = check->scalar("select count(*) from t_Assets").toInt();
        QVERIFY2(n == 1 || n == 20000, qPrintable(QStringLiteral("after %1 ms: %2 rows").arg(delay).arg(n)));
        QCOMPARE(check->scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
        if (n == 1) {
            ++sawOld;
            QCOMPARE(check->scalar("select F_code from t_Assets").toString(), QStringLiteral("OLD"));
        } else {
            ++sawNew;
            // Back to the old state for the next round.
            Transaction tx(*check);
            check->exec("delete from t_Assets");
            check->exec("insert into t_Assets(F_code, F_name, F_delFlag) values('OLD', 'old', 0)");
            tx.commit();
        }
    }
    QVERIFY(sawOld > 0);
    qInfo("killed restores: %d left the old database, %d the restored one", sawOld, sawNew);
    // A restore that runs to its end after all those leftovers.
    QString error;
    QVERIFY(db().reopen(&error));
    Schema::createWorkTables(db());
    db().close();
    QProcess p;
    p.start(cliPath(), {"--db", live, "restore", "--from", backup});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(db().reopen(&error));
    QCOMPARE(db().scalar("select count(*) from t_Assets").toInt(), 20000);
    QVERIFY(!QFile::exists(RestoreService::keptName(live)));
}

void TestMaintenanceCli::backupIsNotWrittenOverAPipe()
{
    addAsset("A1");
    const QString pipe = m_dir.filePath("pipe.back");
    QFile::remove(pipe);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const CliRun r = run({"backup", "--to", pipe});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("数据备份失败！")) && r.err.contains(QStringLiteral("不是普通文件")),
             qPrintable(r.err));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QCOMPARE(logCount("备份数据"), 0);
}

// The restore hands the backup's rows from pg_restore to psql without a file between them: a
// restore killed at any moment leaves nothing in the temporary folder, and the database holds the
// old rows or the restored ones, never a part.
void TestMaintenanceCli::killedServerRestoreLeavesNoCopyOfTheRows()
{
    if (db().engine() != Engine::PostgreSQL)
        QSKIP("an SQLite restore copies the database file itself (see the test above)");
    const QString backup = bigBackupAndOldRows();
    QVERIFY(!backup.isEmpty());
    QString error;
    // Sessions on the database other than this test's: the killed restore's psql, until it has
    // seen the end of its input and ended.
    auto othersGone = [&] {
        return db().scalar("select count(*) from pg_stat_activity where datname = current_database() and pid <> "
                           "pg_backend_pid()")
                   .toInt()
            == 0;
    };
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    int sawOld = 0, sawNew = 0;
    for (int delay : {100, 300, 600, 900, 1300, 2000}) {
        db().close(); // not another workstation for the restore
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(cliPath(), target() + QStringList{"restore", "--from", backup});
        QVERIFY(p.waitForStarted());
        QThread::msleep(delay);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        QVERIFY2(db().reopen(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(othersGone(), 60000);
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        const int n = db().scalar("select count(*) from t_Assets").toInt();
        QVERIFY2(n == 1 || n == 20000, qPrintable(QStringLiteral("after %1 ms: %2 rows").arg(delay).arg(n)));
        if (n == 1) {
            ++sawOld;
            QCOMPARE(db().scalar("select F_code from t_Assets").toString(), QStringLiteral("OLD"));
        } else {
            ++sawNew;
            db().exec("delete from t_Assets");
            db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('OLD', 'old', 0)");
        }
    }
    QVERIFY(sawOld > 0);
    qInfo("killed restores: %d left the old rows, %d the restored ones", sawOld, sawNew);
}

void TestMaintenanceCli::importFixtures_data()
{
    QTest::addColumn<QString>("file");
    for (const char *f : {"assets.xls", "assets.xlsx", "assets.ods", "assets.csv", "assets-bom.csv", "assets-gbk.csv"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TestMaintenanceCli::importFixtures()
{
    QFETCH(QString, file);
    addAsset("OLD");
    db().exec("update t_Assets set F_mainID = F_ID, F_EndValue = 10");
    const CliRun r = run({"import", "--file", fixture(file)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("new 3, code in the register 0, code repeated in the file 0, invalid 0, empty 1\n"
                                   "imported 3 assets, updated 0, skipped 0\n"));
    // Headings of the mapping that the sheet lacks are named.
    QVERIFY2(r.err.contains("制造厂家") && r.err.contains("日期项3"), qPrintable(r.err));
    QVERIFY(!r.err.contains("名称") && !r.err.contains("：编码"));
    QCOMPARE(codes(), QStringList({"00123", "OLD", "ZC002", "ZC004"}));
    QSqlQuery q = db().exec("select F_name, F_type, F_useDept, F_amount, F_price, F_OriginValue, F_buyDate, F_begDate, "
                            "F_UseYears, F_Rate, F_memo2, F_delFlag, F_EndValue, F_mainID = F_ID, F_factory "
                            "from t_Assets where F_code = '00123'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("联想电脑"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("\\\\电子设备\\电脑"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("财务部"));
    QCOMPARE(q.value(3).toDouble(), 2.0);
    QCOMPARE(q.value(4).toDouble(), 3500.5);
    QCOMPARE(q.value(5).toDouble(), 7001.0);
    QCOMPARE(q.value(6).toDate(), QDate(2024, 3, 15));
    QCOMPARE(q.value(7).toDate(), QDate(2024, 3, 5));
    QCOMPARE(q.value(8).toInt(), 5);
    QCOMPARE(q.value(9).toInt(), 5);
    QCOMPARE(q.value(10).toString(), QStringLiteral("首批"));
    QCOMPARE(q.value(11).toInt(), 0);
    QCOMPARE(q.value(12).toDouble(), 0.0); // 净值 not in the sheet: set to 0 by the clean-up
    QVERIFY(q.value(13).toBool());
    QVERIFY(q.value(14).isNull());
    // The existing asset kept its values; the row with only a remark was removed.
    QCOMPARE(db().scalar("select F_EndValue from t_Assets where F_code = 'OLD'").toDouble(), 10.0);
    QCOMPARE(db().scalar("select count(*) from t_Assets where F_memo2 = '空行'").toInt(), 0);
    QCOMPARE(db().scalar("select count(*) from t_Assets where F_mainID is null").toInt(), 0);
    QCOMPARE(logCount("导入资产"), 1);
}

void TestMaintenanceCli::importStopsAtAValueThatCannotBeConverted()
{
    addAsset("OLD");
    const CliRun r = run({"import", "--file", fixture("assets-badnumber.csv")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("第 3 行：无效：原值，“一千二”不是数值\n")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("导入失败：有 1 行不能导入，未写入任何资产（可用 --skip-invalid 跳过无效的行）")),
             qPrintable(r.err));
    QCOMPARE(codes(), QStringList({"OLD"}));
    QCOMPARE(logCount("导入资产"), 0);
    // Skipping the invalid row imports the others.
    const CliRun skipped = run({"import", "--file", fixture("assets-badnumber.csv"), "--skip-invalid"});
    QVERIFY2(skipped.exitCode == 0, qPrintable(skipped.err));
    QVERIFY(skipped.out.endsWith("imported 2 assets, updated 0, skipped 1\n"));
    QVERIFY2(skipped.err.contains(QStringLiteral("第 3 行：跳过，无效：原值，“一千二”不是数值")), qPrintable(skipped.err));
    QCOMPARE(codes(), QStringList({"00123", "OLD", "ZC004"}));
    QCOMPARE(logCount("导入资产：新增 2 条，更新 0 条，跳过 1 行"), 1);
}

void TestMaintenanceCli::importWithAnEmptyMappingWritesNothing()
{
    db().exec("update cfg_import set F_Field = ''");
    const CliRun r = run({"import", "--file", fixture("assets.xlsx")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.endsWith("imported 0 assets, updated 0, skipped 0\n"));
    QCOMPARE(db().scalar("select count(*) from t_Assets").toInt(), 0);
}

void TestMaintenanceCli::importOfAChosenSheet()
{
    CliRun r = run({"import", "--file", fixture("assets.ods"), "--sheet", "nosuchsheet"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("nosuchsheet"));
    r = run({"import", "--file", fixture("assets.ods"), "--sheet", "assets"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(db().scalar("select count(*) from t_Assets").toInt(), 3);
}

// A code held by the register or repeated in the file refuses the import by default, naming
// every such row; --on-duplicate skips those rows or updates the held assets.
void TestMaintenanceCli::importDecidesRowByRow()
{
    addAsset("zc002");
    db().exec("update t_Assets set F_mainID = F_ID, F_price = 1, F_memo2 = '原来的'");
    const QString file = m_dir.filePath("twice.csv");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("编码,名称,单价\nZC001,电脑,100\nZC002,打印机,200\nZC001,又一台电脑,300\n");
    f.close();

    CliRun r = run({"import", "--file", file});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QStringLiteral("new 1, code in the register 1, code repeated in the file 1, invalid 0, empty 0\n"));
    QVERIFY2(r.err.contains(QStringLiteral("第 3 行：编码“ZC002”已存在\n第 4 行：编码“ZC001”与第 2 行重复\n")),
             qPrintable(r.err));
    QCOMPARE(codes(), QStringList({"zc002"}));
    QCOMPARE(logCount("导入资产"), 0);

    r = run({"import", "--file", file, "--on-duplicate", "skip"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.endsWith("imported 1 assets, updated 0, skipped 2\n"));
    QCOMPARE(codes(), QStringList({"ZC001", "zc002"}));
    QCOMPARE(db().scalar("select F_price from t_Assets where F_code = 'zc002'").toDouble(), 1.0);

    // The same sheet again, updating: ZC001 and ZC002 are held now; the repeated ZC001 is skipped.
    r = run({"import", "--file", file, "--on-duplicate", "update"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("new 0, code in the register 2, code repeated in the file 1, invalid 0, empty 0\n"
                                   "imported 0 assets, updated 2, skipped 1\n"));
    QCOMPARE(codes(), QStringList({"ZC001", "zc002"}));
    QSqlQuery q = db().exec("select F_name, F_price, F_memo2, F_mainID = F_ID from t_Assets where F_code = 'zc002'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("打印机"));
    QCOMPARE(q.value(1).toDouble(), 200.0);
    QCOMPARE(q.value(2).toString(), QStringLiteral("原来的")); // not in the sheet: kept
    QVERIFY(q.value(3).toBool());
    QCOMPARE(logCount("导入资产"), 2);

    QCOMPARE(run({"import", "--file", file, "--on-duplicate", "merge"}).exitCode, 2);
}

// A workbook written by the program's own exporter with its text in the cells (as large
// exports are) imports back.
void TestMaintenanceCli::importOfOurOwnInlineTextWorkbook()
{
    const QString file = m_dir.filePath("export.xlsx");
    const QList<ExportColumn> columns = {{"编码", true, QString(), true},
                                         {"名称", true, QString(), true},
                                         {"原值", true, "0.00", false},
                                         {"购入日期", true, QString(), false}};
    int next = 0;
    XlsxExportOptions options;
    options.strings = XlsxExportOptions::Strings::Inline;
    const XlsxExportResult written = exportXlsx(
        file, "资产", columns,
        [&](QVariantList &row) {
            if (next == 3)
                return false;
            ++next;
            row << QStringLiteral("E%1").arg(next) << QStringLiteral("资产 %1").arg(next) << next * 1000.5
                << QDate(2024, 3, next);
            return true;
        },
        {}, options);
    QVERIFY2(written.ok && written.inlineStrings, qPrintable(written.error));
    const CliRun r = run({"import", "--file", file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.endsWith("imported 3 assets, updated 0, skipped 0\n"));
    QCOMPARE(codes(), QStringList({"E1", "E2", "E3"}));
    QSqlQuery q = db().exec("select F_name, F_OriginValue, F_buyDate from t_Assets where F_code = 'E2'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("资产 2"));
    QCOMPARE(q.value(1).toDouble(), 2001.0);
    QCOMPARE(q.value(2).toDate(), QDate(2024, 3, 2));
}

QTEST_MAIN(TestMaintenanceCli)
#include "tst_maintenancecli.moc"
