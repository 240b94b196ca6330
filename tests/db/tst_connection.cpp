// A broken connection to the database server: the next statement, transaction or
// question whether the connection is open opens it again first (with its work
// tables) and goes on, and the listener is told; a break inside a transaction
// fails that transaction to its end and commits nothing.
#include "TestSupport.h"

#include "db/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void brokenConnectionIsOpenedAgain();
    void breakSeenByTheDriverIsOpenedAgain();
    void readRightAfterTheBreakWorks();
    void breakInsideATransactionCommitsNothing();
    void serverRestartIsSurvived();
};

namespace {
struct Heard
{
    QList<bool> ok;
    QStringList texts;
};

void listen(Database &db, Heard &heard)
{
    db.setReconnectListener([&heard](bool ok, const QString &text) {
        heard.ok << ok;
        heard.texts << text;
    });
}

// Ends the server process of a connection, as a restart or a network break would.
void cut(Database &victim, Database &other)
{
    const int pid = victim.scalar("select pg_backend_pid()").toInt();
    other.exec("select pg_terminate_backend(?)", {pid});
    QElapsedTimer t;
    t.start();
    while (other.scalar("select count(*) from pg_stat_activity where pid = ?", {pid}).toInt() > 0
           && t.elapsed() < 10000)
        QThread::msleep(20);
}

} // namespace

void TestConnection::init()
{
    TOREVAL_REQUIRE_ENGINE();
    if (!engineIsPostgres())
        QSKIP("an embedded SQLite file has no connection to lose");
}

void TestConnection::brokenConnectionIsOpenedAgain()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    std::unique_ptr<Database> other = t.openSecond(&error);
    QVERIFY2(other, qPrintable(error));
    Heard heard;
    listen(t.db(), heard);
    t.db().exec("insert into tempZJcalc(F_mainID) values(1)");

    cut(t.db(), *other);
    // The first action after the break is not the one that pays for it: a transaction (a save)
    // runs on a new connection, where the work tables are there again (empty).
    {
        Transaction tx(t.db());
        t.db().exec("insert into t_code(F_type, F_name) values('unit', '台')");
        tx.commit();
    }
    QCOMPARE(heard.ok, QList<bool>{true});
    QVERIFY2(heard.texts.value(0).contains(QStringLiteral("已重新连接")), qPrintable(heard.texts.value(0)));
    QVERIFY(!t.db().connectionLost());
    QCOMPARE(other->scalar("select count(*) from t_code where F_name = '台'").toInt(), 1);
    QCOMPARE(t.db().scalar("select count(*) from tempZJcalc").toInt(), 0);
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 0);

    // The same for a single statement.
    cut(t.db(), *other);
    QCOMPARE(t.db().scalar("select count(*) from Limits").toInt(), 40);
    QCOMPARE(heard.ok, (QList<bool>{true, true}));
}

// A statement run on the connection outside Database (the driver's own query) meets the break;
// the windows then ask whether the connection is open before they save: it is, again.
void TestConnection::breakSeenByTheDriverIsOpenedAgain()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    std::unique_ptr<Database> other = t.openSecond(&error);
    QVERIFY2(other, qPrintable(error));
    cut(t.db(), *other);
    QSqlQuery raw(t.db().handle());
    QVERIFY(!raw.exec("select 1"));
    QVERIFY(!t.db().handle().isOpen());
    QVERIFY(t.db().isOpen());
    QCOMPARE(t.db().scalar("select count(*) from Limits").toInt(), 40);
    // A connection closed on purpose stays closed.
    t.db().close();
    QVERIFY(!t.db().isOpen());
    QVERIFY(!t.db().isOpen());
    QVERIFY2(t.db().reopen(&error), qPrintable(error));
    QVERIFY(t.db().isOpen());
}

// A read sent while the server is still ending the connection (not yet seen from this side)
// runs again on a new one.
void TestConnection::readRightAfterTheBreakWorks()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    std::unique_ptr<Database> other = t.openSecond(&error);
    QVERIFY2(other, qPrintable(error));
    for (int round = 0; round < 5; ++round) {
        const int pid = t.db().scalar("select pg_backend_pid()").toInt();
        other->exec("select pg_terminate_backend(?)", {pid});
        QCOMPARE(t.db().scalar("select count(*) from Limits").toInt(), 40);
        QVERIFY(t.db().scalar("select pg_backend_pid()").toInt() != pid);
    }
}

void TestConnection::breakInsideATransactionCommitsNothing()
{
    TestDatabase t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QString error;
    std::unique_ptr<Database> other = t.openSecond(&error);
    QVERIFY2(other, qPrintable(error));
    Heard heard;
    listen(t.db(), heard);
    bool failed = false;
    try {
        Transaction tx(t.db());
        t.db().exec("insert into t_code(F_type, F_name) values('unit', '台')");
        cut(t.db(), *other);
        // No new connection in the middle of a transaction: the rest of it fails.
        t.db().exec("insert into t_code(F_type, F_name) values('unit', '套')");
        tx.commit();
    } catch (const DbError &e) {
        failed = true;
        QCOMPARE(e.kind(), DbError::Kind::ConnectionLost);
    }
    QVERIFY(failed);
    QVERIFY(heard.ok.isEmpty());
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(t.db().scalar("select count(*) from t_code").toInt(), 0);
    QCOMPARE(heard.ok, QList<bool>{true});
}

void TestConnection::serverRestartIsSurvived()
{
    // A server of this test's own, restarted under an open connection.
    QProcess start;
    start.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/pg-test-server.sh"), "start"});
    if (!start.waitForFinished(60000) || start.exitCode() != 0)
        QSKIP("cannot start a PostgreSQL server of the test's own");
    const QStringList dirPort = QString::fromUtf8(start.readAllStandardOutput()).trimmed().split(' ');
    QCOMPARE(dirPort.size(), 2);
    const QString dir = dirPort[0];
    auto cleanup = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/pg-test-server.sh"), "stop", dir});
    });
    ConnectionSpec spec = ConnectionSpec::fromConnInfo(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=postgres").arg(dirPort[1]));
    QString error;
    std::unique_ptr<Database> db = Schema::openPrepared(spec, &error);
    QVERIFY2(db, qPrintable(error));
    Heard heard;
    listen(*db, heard);
    db->exec("insert into t_code(F_type, F_name) values('unit', '台')");

    const QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(!bins.isEmpty());
    const QString pgCtl = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(bins.last());
    QCOMPARE(QProcess::execute(QStringLiteral("runuser"),
                               {"-u", "postgres", "--", pgCtl, "-D", dir + "/data", "-m", "fast", "-w", "restart"}),
             0);
    // The first statement after the restart works.
    QCOMPARE(db->scalar("select F_name from t_code").toString(), QStringLiteral("台"));
    QCOMPARE(heard.ok, QList<bool>{true});
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
