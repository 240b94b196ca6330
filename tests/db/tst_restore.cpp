// Backup and restore of the database in use: a restore brings back the backed-up
// rows, refuses every file that is not a backup of this program without touching
// anything, migrates an older backup, and (SQLite) refuses while another
// connection has the database open; it closes the connections this process keeps
// itself first. A backup is written only into a regular file and only of a sound
// database; the server's client programs get every connection option.
#include "TestSupport.h"

#include "db/Backup.h"
#include "db/ExclusiveUse.h"
#include "db/RestoreService.h"
#include "db/Schema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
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
    void ownConnectionsAreClosedForTheRestore();
    void backupTargetMustBeARegularFile_data();
    void backupTargetMustBeARegularFile();
    void damagedDatabaseIsNotBackedUp();
    void serverProgramsGetEveryConnectionOption();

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

// A connection another part of this process keeps (a list reading ahead) is closed by its owner
// when asked, and none opens while the restore runs; afterwards it opens again.
void TestRestore::ownConnectionsAreClosedForTheRestore()
{
    addAsset("A1");
    const QString file = backupFile();
    addAsset("B1");
    std::unique_ptr<Database> helper = m_t->openSecond();
    QVERIFY(helper);
    const QString key = Database::targetKey(db().spec());
    QString refusedWhileRestoring;
    bool released = false;
    const int releaser = ExclusiveUse::addReleaser([&](const QString &k) {
        if (k != key)
            return;
        released = true;
        helper.reset();
        // Nothing else of the process gets in meanwhile.
        QString error;
        if (!Database::open(m_t->spec(), &error))
            refusedWhileRestoring = error;
    });
    auto unregister = qScopeGuard([releaser] { ExclusiveUse::removeReleaser(releaser); });
    QCOMPARE(Database::openConnectionsTo(key, &db()), 1);

    const RestoreService::Result r = RestoreService::restore(db(), file);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(released);
    QCOMPARE(refusedWhileRestoring, ExclusiveUse::refusalText());
    QCOMPARE(codes(), QStringList({"A1"}));
    QVERIFY(!ExclusiveUse::inForce(key));
    helper = m_t->openSecond();
    QVERIFY(helper);
    QCOMPARE(helper->scalar("select count(*) from t_Assets").toInt(), 1);
}

void TestRestore::backupTargetMustBeARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("written");
    QTest::newRow("named pipe") << "pipe" << false;
    QTest::newRow("link to a named pipe") << "link to pipe" << false;
    QTest::newRow("link to nothing") << "dangling link" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("the database itself") << "database" << false;
    QTest::newRow("link to an older backup") << "link to file" << true;
}

// The finished copy takes the target's place: a device, a pipe or a folder standing there would
// be replaced, and the database itself with a copy of itself under the open connections.
void TestRestore::backupTargetMustBeARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, written);
    if (kind == "database" && db().engine() != Engine::SQLite)
        QSKIP("a server database is no file");
    addAsset("A1");
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe");
    const QString older = dir.filePath("older.back");
    QString target = dir.filePath("target.back");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    {
        QFile f(older);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older backup");
    }
    if (kind == "pipe")
        target = pipe;
    else if (kind == "link to pipe")
        QVERIFY(QFile::link(pipe, target));
    else if (kind == "dangling link")
        QVERIFY(QFile::link(dir.filePath("nothing"), target));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(target));
    else if (kind == "database")
        target = db().spec().file;
    else if (kind == "link to file")
        QVERIFY(QFile::link(older, target));

    QString error;
    QCOMPARE(Backup::backupTo(db(), target, &error), written);
    const QFileInfo after(target);
    if (!written) {
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(QDir::toNativeSeparators(target)), qPrintable(error));
    }
    // What stood there is still there, as it was.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    if (kind.startsWith("link") || kind == "dangling link")
        QVERIFY(after.isSymLink());
    if (kind == "folder")
        QVERIFY(after.isDir());
    if (kind == "database")
        QCOMPARE(codes(), QStringList({"A1"}));
    if (written) {
        // Through the link: the older backup is replaced, the link stays.
        QVERIFY(after.isSymLink());
        QVERIFY(db().engine() == Engine::SQLite ? Backup::isDatabaseOfOurs(older) : Backup::isPostgresDump(older));
    }
    QVERIFY(QDir(dir.path()).entryList({"*.part*"}, QDir::Files).isEmpty());
}

// The online copy takes pages as they are: a database whose check finds damage is not backed up,
// and the sound backup of the same day stays.
void TestRestore::damagedDatabaseIsNotBackedUp()
{
    if (db().engine() != Engine::SQLite)
        QSKIP("pg_dump reads every row and fails on a damaged table itself");
    const QString text(200, QChar(0x8d44));
    {
        Transaction tx(db());
        for (int i = 0; i < 2000; ++i)
            db().exec("insert into t_Assets(F_code, F_name, F_memo1, F_delFlag) values(?, ?, ?, 0)",
                      {QStringLiteral("D%1").arg(i, 5, 10, QChar('0')), QStringLiteral("资产"), text});
        tx.commit();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("dp20240104.back");
    QString error;
    QVERIFY2(Backup::backupTo(db(), file, &error), qPrintable(error));
    const QByteArray sound = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!sound.isEmpty());

    // A page in the middle of the file overwritten, as a failing disk would.
    const QString live = db().spec().file;
    const int pageSize = db().scalar("pragma page_size").toInt();
    db().close();
    {
        QFile f(live);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 pages = f.size() / pageSize;
        QVERIFY(pages > 100);
        QVERIFY(f.seek((pages / 2) * pageSize));
        f.write(QByteArray(pageSize, '\xA5'));
    }
    QVERIFY2(db().reopen(&error), qPrintable(error));

    error.clear();
    QVERIFY(!Backup::backupTo(db(), file, &error));
    QVERIFY2(error.contains(QStringLiteral("已损坏")), qPrintable(error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == sound);
    QVERIFY(QDir(dir.path()).entryList({"*.part*"}, QDir::Files).isEmpty());
}

// Options of config.ini (or --pg) reach pg_dump and psql: here they override settings of the
// environment that a program given only host, port, user and database would take (TLS that this
// server does not speak; read-only sessions).
void TestRestore::serverProgramsGetEveryConnectionOption()
{
    if (db().engine() != Engine::PostgreSQL)
        QSKIP("the server's client programs");
    addAsset("A1");
    ConnectionSpec spec = m_t->spec();
    spec.setOption("sslmode", "disable");
    spec.setOption("options", "-c default_transaction_read_only=off");
    db().close();
    QString error;
    std::unique_ptr<Database> own = Database::open(spec, &error);
    QVERIFY2(own, qPrintable(error));
    qputenv("PGSSLMODE", "require");
    qputenv("PGOPTIONS", "-c default_transaction_read_only=on");
    auto environment = qScopeGuard([] {
        qunsetenv("PGSSLMODE");
        qunsetenv("PGOPTIONS");
    });
    const QString file = m_dir.filePath("options.back");
    QVERIFY2(Backup::backupTo(*own, file, &error), qPrintable(error));
    own->exec("insert into t_Assets(F_code, F_name, F_delFlag) values('B1', 'b', 0)");
    const RestoreService::Result r = RestoreService::restore(*own, file);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(own->scalar("select string_agg(F_code, ',') from t_Assets").toString(), QStringLiteral("A1"));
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
