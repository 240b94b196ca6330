// The driver of a connection: one per engine, chosen from the spec, answering the questions
// asked before a connection exists (does the database exist, which file is it, may another
// thread open it).
#include "TestSupport.h"

#include "db/ConnectionSpec.h"
#include "db/Database.h"
#include "db/EngineDriver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Checks the driver a ConnectionSpec hands out: one shared instance per engine, and the answers it
// gives from the spec alone, before any connection is opened.
class TestEngineDriver : public QObject
{
    Q_OBJECT
private slots:
    void specChoosesTheDriverOfItsEngine();
    void questionsBeforeConnecting_data();
    void questionsBeforeConnecting();
    void databaseFileSeenThroughALink();
};

// Two SQLite specs with different paths must give the very same driver object, compared by
// address. A conninfo spec gives the PostgreSQL driver, and that is the same object
// EngineDriver::of returns for that engine. Each driver's dialect reports the same engine as the
// driver itself.
void TestEngineDriver::specChoosesTheDriverOfItsEngine()
{
    const ConnectionSpec file = ConnectionSpec::sqlite(QStringLiteral("/tmp/a.db"));
    const ConnectionSpec other = ConnectionSpec::sqlite(QStringLiteral("/tmp/b.db"));
    // Only the engine chosen from this conninfo is checked; nothing in this slot connects to the
    // host it names.
    const ConnectionSpec server = ConnectionSpec::fromConnInfo(QStringLiteral("host=db.example dbname=zc user=clerk"));
    QCOMPARE(file.driver().engine(), Engine::SQLite);
    QCOMPARE(file.driver().dialect().engine(), Engine::SQLite);
    QCOMPARE(server.driver().engine(), Engine::PostgreSQL);
    QCOMPARE(server.driver().dialect().engine(), Engine::PostgreSQL);
    // One driver per engine, whatever the spec names.
    QCOMPARE(&file.driver(), &other.driver());
    QVERIFY(&file.driver() != &server.driver());
    QCOMPARE(&server.driver(), &EngineDriver::of(Engine::PostgreSQL));
}

// Each row names one spec and what its driver should answer: whether the database exists, whether
// another thread may open it, the diagnose fault (not asked when -1), whether openRefusal returns
// any text, and the prefix of Database::targetKey.
void TestEngineDriver::questionsBeforeConnecting_data()
{
    QTest::addColumn<QString>("spec"); // "file:<name in the folder>", "memory" or a conninfo
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("openableElsewhere");
    QTest::addColumn<int>("fault"); // DatabaseCheck::Fault; -1: not asked
    QTest::addColumn<bool>("refusedBeforeOpen");
    QTest::addColumn<QString>("keyStart");

    QTest::newRow("sqlite file there") << "file:there.db" << true << true << int(DatabaseCheck::NoFault) << false
                                       << "sqlite:/";
    QTest::newRow("sqlite file missing") << "file:missing.db" << false << false << int(DatabaseCheck::FileMissing)
                                         << true << "sqlite:/";
    QTest::newRow("sqlite not a database") << "file:text.db" << true << true << int(DatabaseCheck::NotADatabase)
                                           << true << "sqlite:/";
    // An in-memory SQLite database has no file, so it counts as not existing and not openable
    // elsewhere, and it is refused before opening. Its key is only "sqlite:", without the slash
    // that file keys have.
    QTest::newRow("sqlite in memory") << "memory" << false << false << -1 << true
                                      << "sqlite:";
    // A server's database is found (or not) only when connecting.
    QTest::newRow("server") << "host=DB.example port=6543 dbname=zc user=clerk" << true << true
                            << int(DatabaseCheck::NoFault) << false << "pg:db.example:6543/zc";
}

void TestEngineDriver::questionsBeforeConnecting()
{
    QFETCH(QString, spec);
    QFETCH(bool, exists);
    QFETCH(bool, openableElsewhere);
    QFETCH(int, fault);
    QFETCH(bool, refusedBeforeOpen);
    QFETCH(QString, keyStart);

    // Each row gets a fresh folder holding there.db, made by createSqlite, and text.db, a plain
    // text file. A file: row may name either of these, or missing.db, which is never created.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QString error;
        QVERIFY2(Database::createSqlite(dir.filePath(QStringLiteral("there.db")), &error), qPrintable(error));
        QFile text(dir.filePath(QStringLiteral("text.db")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database, only some text\n");
    }
    ConnectionSpec s;
    // For example file:there.db becomes the path of there.db inside the folder, because mid(5)
    // drops the five characters of "file:".
    if (spec.startsWith(QLatin1String("file:")))
        s = ConnectionSpec::sqlite(dir.filePath(spec.mid(5)));
    else if (spec == QLatin1String("memory"))
        s = ConnectionSpec::sqlite(QStringLiteral(":memory:"));
    else
        s = ConnectionSpec::fromConnInfo(spec);
    const EngineDriver &driver = s.driver();

    QCOMPARE(driver.databaseExists(s), exists);
    QCOMPARE(s.openableElsewhere(), openableElsewhere);
    if (fault >= 0)
        QCOMPARE(int(driver.diagnose(s).fault), fault);
    QCOMPARE(!driver.openRefusal(s).isEmpty(), refusedBeforeOpen);
    QVERIFY2(Database::targetKey(s).startsWith(keyStart), qPrintable(Database::targetKey(s)));
    // No spec's driver takes elsewhere.back, a file that was never created, as its database file.
    QVERIFY(!driver.isDatabaseFile(s, dir.filePath(QStringLiteral("elsewhere.back"))));
}

// A symbolic link to the database file counts as that file: isDatabaseFile accepts both paths. The
// specs built from the file and from the link also give the same target key.
void TestEngineDriver::databaseFileSeenThroughALink()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("QvGdzc.db"));
    QString error;
    QVERIFY2(Database::createSqlite(file, &error), qPrintable(error));
    const QString link = dir.filePath(QStringLiteral("link.back"));
    // If the link cannot be made, the slot stops here rather than testing the paths.
    QVERIFY(QFile::link(file, link));
    const ConnectionSpec local = ConnectionSpec::sqlite(file);
    QVERIFY(local.driver().isDatabaseFile(local, file));
    QVERIFY(local.driver().isDatabaseFile(local, link));
    QCOMPARE(Database::targetKey(local), Database::targetKey(ConnectionSpec::sqlite(link)));
    // A server's database is never a file here, whatever its name.
    const ConnectionSpec server = ConnectionSpec::fromConnInfo(QStringLiteral("host=localhost dbname=QvGdzc.db"));
    QVERIFY(!server.driver().isDatabaseFile(server, file));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestEngineDriver)
#include "tst_enginedriver.moc"
