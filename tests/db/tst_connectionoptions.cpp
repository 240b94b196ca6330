// Server connection options: libpq options from a conninfo and from config.ini reach the
// server connection (TLS, time-outs, the application name).
#include "TestSupport.h"

#include "core/IniSettings.h"
#include "db/ConnectionSpec.h"
#include "db/Database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Each private slot is one QTest case; the last two open a real server from the conninfo in
// TOREVAL_TEST_PG and skip on any other engine.
class TestConnectionOptions : public QObject
{
    Q_OBJECT
private slots:
    void conninfoKeepsLibpqOptions();
    void settingsGiveLibpqOptionsButNoPassword();
    void driverOptionsQuoteValues();
    void optionsReachTheServer();
    void requiredTlsIsRefusedByAServerWithoutIt();
};

void TestConnectionOptions::conninfoKeepsLibpqOptions()
{
    // The quoted sslrootcert value keeps its inner space and loses its quotes, and the unknown
    // keyword nonsense is parsed but not kept.
    const ConnectionSpec s = ConnectionSpec::fromConnInfo(QStringLiteral(
        "host=db.example port=6543 dbname=assets user=clerk sslmode=verify-full sslrootcert='/etc/ssl/our ca.pem' "
        "connect_timeout=12 nonsense=1"));
    QCOMPARE(s.host, QStringLiteral("db.example"));
    QCOMPARE(s.port, 6543);
    QCOMPARE(s.option("sslmode"), QStringLiteral("verify-full"));
    QCOMPARE(s.option("sslrootcert"), QStringLiteral("/etc/ssl/our ca.pem"));
    QCOMPARE(s.option("connect_timeout"), QStringLiteral("12"));
    QCOMPARE(s.option("nonsense"), QString()); // not a libpq keyword: dropped
    // The time-out given replaces the default of 5 seconds.
    QCOMPARE(s.driverOptions(),
             QStringLiteral("sslmode=verify-full;sslrootcert='/etc/ssl/our ca.pem';connect_timeout=12"));
}

void TestConnectionOptions::settingsGiveLibpqOptionsButNoPassword()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file mixes key case (SSLMode) and holds a password, so the spec must match keys without
    // regard to case and still leave the password out.
    f.write("[database]\ndriver=postgresql\nhost=10.0.0.5\nport=5433\ndbname=zc\nuser=clerk\n"
            "password=secret\nSSLMode=require\nsslrootcert=/etc/ssl/ca.pem\nconnect_timeout=3\n"
            "application_name=Toreval\n");
    f.close();
    const ConnectionSpec s = ConnectionSpec::fromSettings(IniSettings(ini));
    QCOMPARE(s.engine, Engine::PostgreSQL);
    QCOMPARE(s.host, QStringLiteral("10.0.0.5"));
    QCOMPARE(s.port, 5433);
    QCOMPARE(s.dbname, QStringLiteral("zc"));
    QCOMPARE(s.user, QStringLiteral("clerk"));
    QCOMPARE(s.password, QString());
    QCOMPARE(s.option("sslmode"), QStringLiteral("require"));
    QCOMPARE(s.option("sslrootcert"), QStringLiteral("/etc/ssl/ca.pem"));
    // The file's connect_timeout of 3 takes the place of the default 5 instead of being added
    // beside it.
    QVERIFY(s.driverOptions().contains(QStringLiteral("connect_timeout=3")));
    QVERIFY(!s.driverOptions().contains(QStringLiteral("connect_timeout=5")));
    // Neither the password field nor the option string may carry the secret from the file.
    QVERIFY(!s.driverOptions().contains(QStringLiteral("secret")));
}

void TestConnectionOptions::driverOptionsQuoteValues()
{
    ConnectionSpec s;
    s.engine = Engine::PostgreSQL;
    s.setOption(QStringLiteral("options"), QStringLiteral("-c search_path=a"));
    // Values with a space or quote are wrapped in single quotes; the inner quote gets a backslash
    // and the semicolon, which separates options, is removed, so it's;x becomes 'it\'sx'. With no
    // time-out set, connect_timeout=5 leads the string.
    s.setOption(QStringLiteral("application_name"), QStringLiteral("it's;x"));
    QCOMPARE(s.driverOptions(),
             QStringLiteral("connect_timeout=5;options='-c search_path=a';application_name='it\\'sx'"));
    // Setting an empty value removes the option, so option() then returns a null string.
    s.setOption(QStringLiteral("options"), QString());
    QCOMPARE(s.option(QStringLiteral("options")), QString());
}

void TestConnectionOptions::optionsReachTheServer()
{
    if (!engineIsPostgres())
        QSKIP("a server connection");
    TOREVAL_REQUIRE_ENGINE();
    // A keyword appended after the environment's conninfo is parsed like the rest of it.
    ConnectionSpec spec = ConnectionSpec::fromConnInfo(qEnvironmentVariable("TOREVAL_TEST_PG")
                                                       + QStringLiteral(" application_name=toreval_probe"));
    QString error;
    auto db = Database::open(spec, &error);
    QVERIFY2(db, qPrintable(error));
    // Reading the setting back on the server shows the option travelled through the driver, not
    // only into the spec.
    QCOMPARE(db->scalar(QStringLiteral("select current_setting('application_name')")).toString(),
             QStringLiteral("toreval_probe"));
}

void TestConnectionOptions::requiredTlsIsRefusedByAServerWithoutIt()
{
    if (!engineIsPostgres())
        QSKIP("a server connection");
    TOREVAL_REQUIRE_ENGINE();
    // The test server speaks no TLS: a site that requires it must not silently connect in clear.
    ConnectionSpec spec = ConnectionSpec::fromConnInfo(qEnvironmentVariable("TOREVAL_TEST_PG") + QStringLiteral(" sslmode=require"));
    QString error;
    auto db = Database::open(spec, &error);
    // Opening must fail, and the reported error must name SSL in any letter case.
    QVERIFY(!db);
    QVERIFY2(error.contains(QStringLiteral("SSL"), Qt::CaseInsensitive), qPrintable(error));
}

QTEST_MAIN(TestConnectionOptions)
#include "tst_connectionoptions.moc"
