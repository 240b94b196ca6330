// A broken connection to the database server: the statement that meets the
// break fails with its reason, the next one opens the connection again (with
// its work tables), and the listener is told.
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

DbError::Kind kindOf(Database &db, const QString &sql)
{
    try {
        db.exec(sql);
    } catch (const DbError &e) {
        return e.kind();
    }
    return DbError::Kind::Other;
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
    // The statement that meets the break fails, and says why.
    QCOMPARE(kindOf(t.db(), "select count(*) from t_code"), DbError::Kind::ConnectionLost);
    QVERIFY(t.db().connectionLost());
    QVERIFY(heard.ok.isEmpty());
    // The next one runs on a new connection; the work tables are there again (empty).
    QCOMPARE(t.db().scalar("select count(*) from Limits").toInt(), 40);
    QCOMPARE(t.db().scalar("select count(*) from tempZJcalc").toInt(), 0);
    QCOMPARE(t.db().scalar("select count(*) from tempZJtj").toInt(), 0);
    QVERIFY(!t.db().connectionLost());
    QCOMPARE(heard.ok, QList<bool>{true});
    QVERIFY2(heard.texts.value(0).contains(QStringLiteral("已重新连接")), qPrintable(heard.texts.value(0)));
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
    // The first statement meets the break; the next one works again.
    QCOMPARE(kindOf(*db, "select count(*) from t_code"), DbError::Kind::ConnectionLost);
    QCOMPARE(db->scalar("select F_name from t_code").toString(), QStringLiteral("台"));
    QCOMPARE(heard.ok, QList<bool>{true});
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
