// toreval-cli on databases that are not sound: every command ends with a reason and
// exit code 1 (never an abort), `check` gives a verdict, `init` refuses a damaged file,
// and a database created with --db keeps its backups beside it.
#include "TestSupport.h"

#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

// Result of one CLI run; crashed separates an abnormal exit from a normal one, and exitCode stays
// -1 both when it crashed and when the run timed out.
struct CliRun
{
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("TOREVAL_BINARY_DIR") + QStringLiteral("/src/toreval-cli"), args);
    CliRun r;
    // Waits up to two minutes; on timeout the process is killed and reaped so it cannot outlive
    // the test, and the result keeps exitCode -1 with crashed still false.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // An abnormal exit (a signal or abort) has no meaningful exit code, so the code is forced to
    // -1 and the crash is recorded separately.
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = r.crashed ? -1 : p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The arguments naming the test database to the CLI.
QStringList target(const ConnectionSpec &spec)
{
    // SQLite is named by file with --db; any other engine gets a key=value connection string with
    // --pg, where user and password are added only when non-empty.
    if (spec.engine == Engine::SQLite)
        return {QStringLiteral("--db"), spec.file};
    QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3").arg(spec.host).arg(spec.port).arg(spec.dbname);
    if (!spec.user.isEmpty())
        conninfo += QStringLiteral(" user=") + spec.user;
    if (!spec.password.isEmpty())
        conninfo += QStringLiteral(" password=") + spec.password;
    return {QStringLiteral("--pg"), conninfo};
}

// Overwrites whole pages of an SQLite file from the given page on (page 1 and its
// header stay whole, so the file still reads as SQLite).
void damagePages(const QString &file, int firstPage, int pages)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(100);
    // The page size is the big-endian 16-bit value at header offset 16; the SQLite format stores
    // 65536 as 1. Example: bytes 0x10 0x00 give 4096.
    const int pageSize = (quint8(header[16]) << 8 | quint8(header[17])) == 1 ? 65536
                                                                            : (quint8(header[16]) << 8 | quint8(header[17]));
    // The file must reach the end of the last damaged page. Example: page size 4096, firstPage 10,
    // pages 4 means writing from offset 36864 up to 53248.
    QVERIFY(f.size() >= qint64(pageSize) * (firstPage + pages - 1));
    QVERIFY(f.seek(qint64(pageSize) * (firstPage - 1)));
    // Fills the pages with one repeated non-zero byte, so their page headers and cell pointers no
    // longer parse.
    f.write(QByteArray(pageSize * pages, char(0xA5)));
}

} // namespace

class TestCliCheck : public QObject
{
    Q_OBJECT
private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }
    void soundDatabaseChecksSound();
    void missingTableIsReportedNotAborted();
    void damagedPageIsReportedNotAborted();
    void dbFileDatabaseKeepsBackupsBesideIt();
};

void TestCliCheck::soundDatabaseChecksSound()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const ConnectionSpec spec = t.spec();
    // The spec is copied first, then the fixture's own connection is released before the CLI opens
    // the same database.
    t.take().reset();
    const CliRun r = runCli(target(spec) << QStringLiteral("check"));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("integrity: ok")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("schema: ok")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("verdict: SOUND")), qPrintable(r.out));
}

void TestCliCheck::missingTableIsReportedNotAborted()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Dropping a table the schema expects makes `info` fail on it and `check` report it as
    // missing.
    t.db().exec(QStringLiteral("drop table t_AssetXL"));
    const ConnectionSpec spec = t.spec();
    t.take().reset();

    const CliRun info = runCli(target(spec) << QStringLiteral("info"));
    QVERIFY2(!info.crashed, qPrintable(info.err));
    QCOMPARE(info.exitCode, 1);
    QVERIFY2(info.err.contains(QStringLiteral("t_AssetXL"), Qt::CaseInsensitive), qPrintable(info.err));
    // The reason must come from the CLI itself, not from the runtime's message for an uncaught
    // exception.
    QVERIFY(!info.err.contains(QStringLiteral("terminate")));

    const CliRun check = runCli(target(spec) << QStringLiteral("check"));
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.out.contains(QStringLiteral("schema: table t_AssetXL is missing")), qPrintable(check.out));
    QVERIFY2(check.out.contains(QStringLiteral("verdict: FAULTY")), qPrintable(check.out));
}

void TestCliCheck::damagedPageIsReportedNotAborted()
{
    if (engineIsPostgres())
        QSKIP("damaged pages of an SQLite file");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("QvGdzc.db"));
    // A 300-asset demo gives a file with enough pages to damage its middle, and the first `check`
    // proves it was sound beforehand.
    QCOMPARE(runCli({QStringLiteral("--db"), file, QStringLiteral("demo"), QStringLiteral("--assets"),
                     QStringLiteral("300")})
                 .exitCode,
             0);
    QCOMPARE(runCli({QStringLiteral("--db"), file, QStringLiteral("check")}).exitCode, 0);
    QFile f(file);
    // The count assumes 4096-byte pages and only serves to choose a middle page; damagePages reads
    // the real page size from the header.
    const int pages = int(f.size() / 4096);
    QVERIFY(pages > 20);
    // Damage pages in the middle of the file: table and index pages of the register.
    damagePages(file, pages / 2, 4);

    const CliRun info = runCli({QStringLiteral("--db"), file, QStringLiteral("info")});
    QVERIFY2(!info.crashed, qPrintable(info.err));
    QCOMPARE(info.exitCode, 1);
    QVERIFY2(!info.err.trimmed().isEmpty(), "no reason given");
    QVERIFY(!info.err.contains(QStringLiteral("terminate")));

    const CliRun check = runCli({QStringLiteral("--db"), file, QStringLiteral("check")});
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.out.contains(QStringLiteral("verdict: FAULTY")), qPrintable(check.out + check.err));
    QVERIFY2(!check.out.contains(QStringLiteral("integrity: ok")), qPrintable(check.out));

    // `init` must not report the damaged file as current; it has to refuse it and name the damage.
    const CliRun init = runCli({QStringLiteral("--db"), file, QStringLiteral("init")});
    QCOMPARE(init.exitCode, 1);
    QVERIFY2(!init.out.contains(QStringLiteral("is current")), qPrintable(init.out));
    QVERIFY2(init.err.contains(QStringLiteral("damaged")), qPrintable(init.err));

    // A file that is not a database at all.
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        // Plain text repeated 200 times: a file of some size that has no SQLite header.
        t.write(QByteArray("这不是数据库\n").repeated(200));
    }
    // Each command must fail with code 1 and never crash.
    for (const char *command : {"info", "init", "check"}) {
        const CliRun r = runCli({QStringLiteral("--db"), text, QString::fromLatin1(command)});
        QVERIFY2(!r.crashed, command);
        QCOMPARE(r.exitCode, 1);
    }
}

void TestCliCheck::dbFileDatabaseKeepsBackupsBesideIt()
{
    if (engineIsPostgres())
        QSKIP("an SQLite file named with --db");
    QTemporaryDir dir;
    // The nested folder is made first, and `init` then creates the database inside it.
    const QString file = dir.filePath(QStringLiteral("site/QvGdzc.db"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("site"))));
    QCOMPARE(runCli({QStringLiteral("--db"), file, QStringLiteral("init")}).exitCode, 0);
    QString error;
    auto db = Database::open(ConnectionSpec::sqlite(file), &error);
    QVERIFY2(db, qPrintable(error));
    // cleanPath on both sides ignores differences in separators and trailing slashes; the backup
    // folder must be the backup folder next to the database file.
    QCOMPARE(QDir::cleanPath(db->scalar(QStringLiteral("select F_BakPath from SysInfo")).toString()),
             QDir::cleanPath(dir.filePath(QStringLiteral("site/backup"))));
}

QTEST_MAIN(TestCliCheck)
#include "tst_clicheck.moc"
