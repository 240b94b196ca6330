// Backup and restore of the database in use: a restore brings back the backed-up
// rows, refuses every file that is not a backup of this program without touching
// anything, migrates an older backup, and (SQLite) refuses while another
// connection has the database open.
#include "TestSupport.h"

#include "db/Backup.h"
#include "db/RestoreService.h"
#include "db/Schema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

using namespace toreval;
using namespace toreval::test;

class TestRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void restoreBringsBackTheBackup();
    void foreignFilesAreRefused_data();
    void foreignFilesAreRefused();
    void olderBackupIsMigrated();
    void newerBackupIsRefused();
    void databaseInUseIsNotReplaced();
    void backupsLeaveNoPartialFiles();
    void longWorkReportsItsProgress();

private:
    Database &db() { return m_t->db(); }
    void addAsset(const QString &code)
    {
        db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values(?, ?, 0)", {code, QStringLiteral("资产") + code});
    }
    QStringList codes()
    {
        QStringList out;
        QSqlQuery q = db().exec("select F_code from t_Assets order by F_code");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QString backupFile(const QString &name = QStringLiteral("dp20240101.back"))
    {
        const QString file = m_dir.filePath(name);
        QString error;
        if (!Backup::backupTo(db(), file, &error))
            qWarning("backup: %s", qPrintable(error));
        return file;
    }

    QTemporaryDir m_dir;
    TestDatabase *m_t = nullptr;
};

void TestRestore::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
}

void TestRestore::cleanup()
{
    delete m_t;
    m_t = nullptr;
}

void TestRestore::restoreBringsBackTheBackup()
{
    addAsset("A1");
    addAsset("A2");
    const QString file = backupFile();
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(QDir(m_dir.path()).entryList({"*.part*"}, QDir::Files).isEmpty());
    db().exec("delete from t_Assets where F_code = 'A1'");
    addAsset("B1");
    QCOMPARE(codes(), QStringList({"A2", "B1"}));

    const RestoreService::Result r = RestoreService::restore(db(), file);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(db().isOpen());
    QCOMPARE(codes(), QStringList({"A1", "A2"}));
    // The work tables of the connection are there again.
    db().exec("delete from tempZJcalc");
    QCOMPARE(db().scalar("select count(*) from tempZJtj").toInt(), 0);
    if (db().engine() == Engine::SQLite) {
        QVERIFY(!QFile::exists(RestoreService::keptName(db().spec().file)));
        QVERIFY(!QFile::exists(db().spec().file + ".restoring"));
    }
    // The restored database takes new rows as usual.
    addAsset("C1");
    QCOMPARE(codes().size(), 3);
}

void TestRestore::foreignFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("another SQLite database") << "sqlite";
    QTest::newRow("a backup of the other engine") << "other";
    QTest::newRow("missing file") << "missing";
}

void TestRestore::foreignFilesAreRefused()
{
    QFETCH(QString, kind);
    addAsset("A1");
    const QString file = m_dir.filePath("x.back");
    if (kind == "random") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes(65536, '\0');
        for (char &c : bytes)
            c = char(QRandomGenerator::global()->generate());
        f.write(bytes);
    } else if (kind == "empty") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == "sqlite") {
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "create table t_Assets(x); create table notes(a, b); insert into notes values(1, 2)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
    } else if (kind == "other") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (db().engine() == Engine::SQLite)
            f.write(QByteArray("PGDMP\x01\x0e\x00", 8) + QByteArray(100, 'x'));
        else
            f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
    }
    QStringList filesBefore = QDir(QFileInfo(db().spec().file).absolutePath()).entryList(QDir::Files);

    const RestoreService::Result r = RestoreService::restore(db(), file);
    QCOMPARE(r.outcome, RestoreService::Outcome::NotOurs);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(db().isOpen());
    QCOMPARE(codes(), QStringList({"A1"}));
    if (db().engine() == Engine::SQLite)
        QCOMPARE(QDir(QFileInfo(db().spec().file).absolutePath()).entryList(QDir::Files), filesBefore);
}

// A backup of a database of version 1 is brought to the latest version.
void TestRestore::olderBackupIsMigrated()
{
    TestDatabase old(TestDatabase::Prepared::Empty);
    QVERIFY2(old.ok(), qPrintable(old.error()));
    Schema::migrate(old.db(), 1);
    QCOMPARE(Schema::version(old.db()), 1);
    old.db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '旧版本', 0)");
    const QString file = m_dir.filePath("v1.back");
    QString error;
    QVERIFY2(Backup::backupTo(old.db(), file, &error), qPrintable(error));
    addAsset("B1");

    const RestoreService::Result r = RestoreService::restore(db(), file);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.migrated.size(), Schema::latestVersion() - 1);
    QCOMPARE(Schema::version(db()), Schema::latestVersion());
    QCOMPARE(codes(), QStringList({"A1"}));
    const QString indexCount = db().engine() == Engine::SQLite
                                   ? "select count(*) from sqlite_master where name = 'ix_assets_list'"
                                   : "select count(*) from pg_indexes where indexname = 'ix_assets_list'";
    QCOMPARE(db().scalar(indexCount).toInt(), 1);
}

void TestRestore::newerBackupIsRefused()
{
    addAsset("A1");
    db().exec("insert into schema_version(version, applied) values(?, 'later')", {Schema::latestVersion() + 1});
    const QString file = backupFile();
    db().exec("delete from schema_version where version > ?", {Schema::latestVersion()});
    addAsset("B1");
    const RestoreService::Result r = RestoreService::restore(db(), file);
    QCOMPARE(r.outcome, RestoreService::Outcome::NotOurs);
    QCOMPARE(codes(), QStringList({"A1", "B1"}));
}

void TestRestore::databaseInUseIsNotReplaced()
{
    if (db().engine() != Engine::SQLite)
        QSKIP("the server keeps other sessions apart itself");
    addAsset("A1");
    const QString file = backupFile();
    addAsset("B1");
    std::unique_ptr<Database> other = m_t->openSecond();
    QVERIFY(other);
    QCOMPARE(other->scalar("select count(*) from t_Assets").toInt(), 2);

    const RestoreService::Result r = RestoreService::restore(db(), file);
    QCOMPARE(r.outcome, RestoreService::Outcome::InUse);
    QCOMPARE(codes(), QStringList({"A1", "B1"}));
    QVERIFY(!QFile::exists(RestoreService::keptName(db().spec().file)));
    // Both connections still work.
    addAsset("C1");
    QCOMPARE(other->scalar("select count(*) from t_Assets").toInt(), 3);
    other.reset();
    QVERIFY(RestoreService::restore(db(), file).ok());
    QCOMPARE(codes(), QStringList({"A1"}));
}

// A failed backup removes its copy; the copy of a backup that was killed is
// removed by the next backup into the same file.
void TestRestore::backupsLeaveNoPartialFiles()
{
    const QString target = m_dir.filePath("dp20240102.back");
    // A process id that is not running, and this test's own parent (running).
    const QString stale = target + ".part999999999";
    const QString alive = target + QStringLiteral(".part%1").arg(getppid());
    for (const QString &f : {stale, stale + "-journal", alive}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a backup");
    }
    QString error;
    QVERIFY2(Backup::backupTo(db(), target, &error), qPrintable(error));
    QCOMPARE(QDir(m_dir.path()).entryList({"dp20240102.back*"}, QDir::Files),
             QStringList({"dp20240102.back", QFileInfo(alive).fileName()}));
    // A backup that fails (its folder does not exist) leaves nothing.
    QVERIFY(!Backup::backupTo(db(), m_dir.filePath("missing/dp.back"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir.filePath("missing")));
}

QTEST_GUILESS_MAIN(TestRestore)

// A backup of a few megabytes tells its pages as it copies them (in order, ending at the total)
// and writes the same rows; a compaction calls its waiting function while it runs (SQLite).
void TestRestore::longWorkReportsItsProgress()
{
    const QString text(255, QChar(0x8d44)); // 765 bytes in UTF-8; six of them in a row: 4.5 KB
    {
        Transaction tx(db());
        for (int i = 0; i < 1500; ++i)
            db().exec("insert into t_Assets(F_code, F_name, F_memo1, F_memo2, F_useState, F_Address, F_delReason, "
                      "F_delFlag) values(?, ?, ?, ?, ?, ?, ?, 0)",
                      {QStringLiteral("M%1").arg(i, 5, 10, QChar('0')), text, text, text, text, text, text});
        tx.commit();
    }
    QList<std::pair<qint64, qint64>> told;
    QString error;
    const QString file = m_dir.filePath("dp20240103.back");
    QVERIFY2(Backup::backupTo(db(), file, &error, [&](qint64 done, qint64 total) { told << std::pair{done, total}; }),
             qPrintable(error));
    QVERIFY(!told.isEmpty());
    if (db().engine() == Engine::SQLite) {
        // 1,500 × 4.5 KB is at least 6.5 MB: two steps of 1,024 pages of 4 KB at the least.
        QVERIFY2(told.size() >= 2, qPrintable(QString::number(told.size())));
        for (int i = 0; i < told.size(); ++i) {
            QCOMPARE(told.at(i).second, told.first().second);
            QVERIFY(i == 0 || told.at(i).first > told.at(i - 1).first);
        }
        QCOMPARE(told.last().first, told.last().second);
        QVERIFY(told.last().second * 4096 >= 1500 * 4500);
    } else {
        for (const auto &t : told)
            QCOMPARE(t, (std::pair<qint64, qint64>{0, 0})); // pg_dump: still running
    }
    QVERIFY(codes().size() >= 1500);

    int waited = 0;
    QVERIFY2(db().compact(&error, [&] { ++waited; }), qPrintable(error));
    if (db().engine() == Engine::SQLite)
        QVERIFY(waited >= 1);
    // Only while it runs.
    const int after = waited;
    QCOMPARE(db().scalar("select count(*) from t_Assets where F_code like 'M%' and length(F_delReason) = 255").toInt(),
             1500);
    QCOMPARE(waited, after);
}

#include "tst_restore.moc"
