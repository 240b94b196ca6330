// The connection attempt at start-up and the re-connect command.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "db/Schema.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

// Records each splash call as text in call order, so a test can compare the whole sequence, such
// as a close and then a new splash around a file dialog.
class RecordingSplash : public StartupSplash
{
public:
    void setLabel(const QString &text) override { events << "label:" + text; }
    void closeSplash() override { events << "close"; }
    void showNewSplash() override { events << "new"; }
    QStringList events;
};

class ScriptedServerPrompt : public ServerSettingsPrompt
{
public:
    // Logs each error it is shown, applies replacement once if its host is set and then clears it,
    // and returns the queued choices in order, with Cancel once the queue is empty.
    Choice ask(Settings &s, const QString &error) override
    {
        errors << error;
        if (!replacement.host.isEmpty()) {
            s = replacement;
            replacement = Settings();
        }
        return choices.isEmpty() ? Cancel : choices.takeFirst();
    }
    QList<Choice> choices;
    QStringList errors;
    Settings replacement;
};

// Creates a prepared SQLite database, under the schema's file name, in folder. The tests use it to
// get a folder that already holds a database.
void makeDatabase(const QString &folder)
{
    QString error;
    auto db = Schema::createSqlitePrepared(folder + "/" + Schema::databaseFileName(), &error);
    QVERIFY2(db, qPrintable(error));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void missingOrEmptySettingsCreateTheDefaultDatabase_data();
    void missingOrEmptySettingsCreateTheDefaultDatabase();
    void existingDefaultDatabaseIsOpenedNotRecreated();
    void pickedFileNamedOtherStoresOnlyItsFolder();
    void pickedFolderWithoutDatabaseAsksAndLoops();
    void pickedFolderWithoutDatabaseCanGetANewOne();
    void cancelEndsSilently();
    void folderWithoutTrailingSeparatorStillOpens();
    void reconnectStoresFolderForNextStart();
    void unreachableServerOffersSettingsOrLocalFolder();
    void serverNamedInSettingsIsUsed();

private:
    QTemporaryDir *m_home = nullptr;
    std::shared_ptr<ScriptedMessageService> m_msg;
    std::shared_ptr<ScriptedFileDialogService> m_files;
    std::shared_ptr<ScriptedServerPrompt> m_server;
};

// Each test gets an empty temporary program folder, so config.ini and data/ start absent. It also
// gets a scripted message service, file dialog and server prompt, each answering from queues the
// test fills.
void TestStartup::init()
{
    m_home = new QTemporaryDir;
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    m_files = std::make_shared<ScriptedFileDialogService>();
    m_server = std::make_shared<ScriptedServerPrompt>();
    MessageService::install(m_msg);
    FileDialogService::install(m_files);
    ServerSettingsPrompt::install(m_server);
}

// Removes the scripted services and the folder override before deleting the temporary folder and
// everything the test wrote in it.
void TestStartup::cleanup()
{
    MessageService::install(nullptr);
    FileDialogService::install(nullptr);
    ServerSettingsPrompt::install(nullptr);
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

// Three ways of naming no folder: no settings file, an empty one, and a DS entry of spaces only.
void TestStartup::missingOrEmptySettingsCreateTheDefaultDatabase_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("writeFile");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("blank ds") << QByteArray("[Config]\nDS=   \n") << true;
}

// With no folder named, the default database is created at data/QvGdzc.db under the program
// folder, with no dialog and no message, and no settings file is created.
void TestStartup::missingOrEmptySettingsCreateTheDefaultDatabase()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    QFETCH(QByteArray, settings);
    QFETCH(bool, writeFile);
    const QString ini = m_home->filePath("config.ini");
    if (writeFile) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(settings);
    }
    TdmData data;
    RecordingSplash splash;
    QVERIFY(data.DataModuleCreate(&splash));
    QVERIFY(data.connected());
    const QString file = m_home->filePath("data/QvGdzc.db");
    QVERIFY(QFile::exists(file));
    QCOMPARE(data.database()->spec().file, file);
    QCOMPARE(splash.events, QStringList({"label:正在连接数据库 .....", "label:连接成功，正在登录 ..."}));
    QVERIFY(m_files->calls.isEmpty());
    QVERIFY(m_msg->messages.isEmpty());
    // Nothing was written to the settings.
    QCOMPARE(QFile::exists(ini), writeFile);
    // The new database is complete: admin can log in.
    QCOMPARE(data.database()->scalar("select count(*) from OperList where F_Name = 'admin'").toInt(), 1);
}

void TestStartup::existingDefaultDatabaseIsOpenedNotRecreated()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    // A database made beforehand with one asset row must still hold that row after start-up. The
    // inner block's handle goes out of scope before TdmData opens the file.
    makeDatabase(m_home->filePath("data"));
    {
        QString error;
        auto db = Schema::openPrepared(ConnectionSpec::sqlite(m_home->filePath("data/QvGdzc.db")), &error);
        QVERIFY(db);
        db->exec("insert into t_Assets(F_mainID, F_name) values(1, '保留的资产')");
    }
    TdmData data;
    QVERIFY(data.DataModuleCreate(nullptr));
    QCOMPARE(data.database()->scalar("select F_name from t_Assets").toString(), QStringLiteral("保留的资产"));
}

void TestStartup::pickedFileNamedOtherStoresOnlyItsFolder()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    QTemporaryDir other;
    makeDatabase(other.path());
    QFile decoy(other.filePath("账本.db"));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("not a database");
    decoy.close();
    // The stored folder does not exist, so start-up reports that, closes the splash, asks for a
    // database file, then shows a new splash. The picked file 账本.db is no database: only its
    // folder is kept, and QvGdzc.db in that folder is opened.
    IniSettings(m_home->filePath("config.ini")).writeString("config", "ds", m_home->filePath("gone") + "/");
    m_files->answers << other.filePath("账本.db");

    TdmData data;
    RecordingSplash splash;
    QVERIFY(data.DataModuleCreate(&splash));
    QCOMPARE(m_files->calls.size(), 1);
    QCOMPARE(m_files->calls[0].title, QStringLiteral("连接网络数据库"));
    QCOMPARE(m_files->calls[0].folder, AppPaths::programFolder());
    QCOMPARE(data.settings().readString("config", "ds"), other.path() + "/");
    QCOMPARE(data.database()->spec().file, other.path() + "/QvGdzc.db");
    QCOMPARE(splash.events, QStringList({"label:正在连接数据库 .....", "close", "new", "label:正在连接数据库 .....",
                                         "label:连接成功，正在登录 ..."}));
    // The one message said why the stored folder failed.
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY2(m_msg->messages[0].text.contains(QStringLiteral("不存在")), qPrintable(m_msg->messages[0].text));
}

void TestStartup::pickedFolderWithoutDatabaseAsksAndLoops()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    QTemporaryDir empty;
    IniSettings(m_home->filePath("config.ini")).writeString("config", "ds", m_home->filePath("gone/"));
    // The first pick names a folder with no database. The offer to create one is declined, the
    // dialog comes back, and the empty answer cancels.
    m_files->answers << empty.filePath("something.db") << QString(); // then cancel
    m_msg->answers << AnswerNo;

    TdmData data;
    QVERIFY(!data.DataModuleCreate(nullptr));
    QVERIFY(!data.connected());
    QCOMPARE(m_files->calls.size(), 2);
    // Why the stored folder failed, then the offer of a new database (declined: not repeated).
    QCOMPARE(m_msg->messages.size(), 2);
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QCOMPARE(m_msg->messages[1].kind, int(MsgQuestion));
    QVERIFY(!QFile::exists(empty.filePath("QvGdzc.db")));
    // The folder was stored although the open failed again.
    QCOMPARE(data.settings().readString("config", "ds"), empty.path() + "/");
}

void TestStartup::pickedFolderWithoutDatabaseCanGetANewOne()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    QTemporaryDir empty;
    IniSettings(m_home->filePath("config.ini")).writeString("config", "ds", m_home->filePath("gone/"));
    m_files->answers << empty.filePath("x.db");
    // Accepting the offer creates QvGdzc.db in the picked folder, complete with its 40 Limits
    // rows.
    m_msg->answers << AnswerYes;
    TdmData data;
    QVERIFY(data.DataModuleCreate(nullptr));
    QCOMPARE(data.database()->spec().file, empty.path() + "/QvGdzc.db");
    QCOMPARE(data.database()->scalar("select count(*) from Limits").toInt(), 40);
}

void TestStartup::cancelEndsSilently()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    // No file answer is queued, so start-up fails after the one error message. It closes the
    // splash and creates no database in either the stored folder or the default one.
    IniSettings(m_home->filePath("config.ini")).writeString("config", "ds", m_home->filePath("gone/"));
    TdmData data;
    RecordingSplash splash;
    QVERIFY(!data.DataModuleCreate(&splash));
    QVERIFY(!data.connected());
    QVERIFY(!data.database());
    QCOMPARE(m_msg->messages.size(), 1); // only why the folder failed
    QCOMPARE(splash.events.last(), QStringLiteral("close"));
    QVERIFY(!QFile::exists(m_home->filePath("gone/QvGdzc.db")));
    QVERIFY(!QFile::exists(m_home->filePath("data/QvGdzc.db")));
}

void TestStartup::folderWithoutTrailingSeparatorStillOpens()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    QTemporaryDir other;
    makeDatabase(other.path());
    // The stored folder lacks a trailing /, yet QvGdzc.db in it opens without a dialog.
    IniSettings(m_home->filePath("config.ini")).writeString("config", "ds", other.path());
    TdmData data;
    QVERIFY(data.DataModuleCreate(nullptr));
    QCOMPARE(data.database()->spec().file, other.path() + "/QvGdzc.db");
    QVERIFY(m_files->calls.isEmpty());
}

void TestStartup::reconnectStoresFolderForNextStart()
{
    if (engineIsPostgres())
        QSKIP("the embedded database");
    QTemporaryDir other;
    makeDatabase(other.path());
    TdmData data;
    QVERIFY(data.DataModuleCreate(nullptr));
    Database *before = data.database();
    const QString fileBefore = before->spec().file;

    // The default start stored no folder, and a cancelled pick keeps it empty.
    m_files->answers << QString(); // cancel changes nothing
    data.ReconnectCommand(nullptr);
    QCOMPARE(data.settings().readString("config", "ds"), QString());

    // A pick stores its folder, with a trailing /, for the next start only. The open database
    // pointer and its file stay the same.
    m_files->answers << other.filePath("QvGdzc.db");
    data.ReconnectCommand(nullptr);
    QCOMPARE(m_files->calls.last().title, QStringLiteral("连接网络数据库"));
    QCOMPARE(data.settings().readString("config", "ds"), other.path() + "/");
    // The running program still works on the old database.
    QCOMPARE(data.database(), before);
    QCOMPARE(data.database()->spec().file, fileBefore);
    QCOMPARE(data.database()->scalar("select count(*) from Limits").toInt(), 40);
    QVERIFY(m_msg->messages.isEmpty());

    // The next start opens the new folder.
    TdmData next;
    QVERIFY(next.DataModuleCreate(nullptr));
    QCOMPARE(next.database()->spec().file, other.path() + "/QvGdzc.db");
}

void TestStartup::unreachableServerOffersSettingsOrLocalFolder()
{
    if (engineIsPostgres())
        QSKIP("covered on the embedded run");
    // These server settings cannot connect, so the server prompt decides what follows each
    // failure.
    IniSettings ini(m_home->filePath("config.ini"));
    ini.writeString("database", "driver", "postgresql");
    ini.writeString("database", "host", "127.0.0.1");
    ini.writeInteger("database", "port", 1); // nothing listens there
    ini.writeString("database", "dbname", "toreval");

    {
        // Cancel at the prompt ends start-up at once, after one prompt and with no file dialog.
        m_server->choices << ServerSettingsPrompt::Cancel;
        TdmData data;
        QVERIFY(!data.DataModuleCreate(nullptr));
        QCOMPARE(m_server->errors.size(), 1);
        QVERIFY(m_files->calls.isEmpty());
    }
    {
        // Retry with corrected settings that still fail, then pick a local folder.
        QTemporaryDir local;
        makeDatabase(local.path());
        m_server->choices << ServerSettingsPrompt::Retry << ServerSettingsPrompt::UseLocalFolder;
        // After Retry, the prompt's port 2 and user clerk end up in the settings file even though
        // the connect fails again. UseLocalFolder then picks a local database, and the driver
        // becomes sqlite while those server fields stay.
        m_server->replacement = {"127.0.0.1", 2, "assets", "clerk"};
        m_files->answers << local.filePath("QvGdzc.db");
        TdmData data;
        QVERIFY(data.DataModuleCreate(nullptr));
        QCOMPARE(data.database()->engine(), Engine::SQLite);
        QCOMPARE(data.database()->spec().file, local.path() + "/QvGdzc.db");
        QCOMPARE(ini.readInteger("database", "port"), 2);
        QCOMPARE(ini.readString("database", "user"), QStringLiteral("clerk"));
        QCOMPARE(ini.readString("database", "driver"), QStringLiteral("sqlite"));
    }
}

void TestStartup::serverNamedInSettingsIsUsed()
{
    // Runs only against the PostgreSQL test server. Settings naming that server open its fresh
    // database, with its 40 Limits rows, and no embedded file is created.
    if (!engineIsPostgres())
        QSKIP("needs the PostgreSQL test server");
    TOREVAL_REQUIRE_ENGINE();
    TestDatabase t; // a fresh database on the test server
    QVERIFY2(t.ok(), qPrintable(t.error()));
    IniSettings ini(m_home->filePath("config.ini"));
    ini.writeString("database", "driver", "QPSQL");
    ini.writeString("database", "host", t.spec().host);
    ini.writeInteger("database", "port", t.spec().port);
    ini.writeString("database", "dbname", t.spec().dbname);
    ini.writeString("database", "user", t.spec().user);
    TdmData data;
    QVERIFY(data.DataModuleCreate(nullptr));
    QCOMPARE(data.database()->engine(), Engine::PostgreSQL);
    QCOMPARE(data.database()->scalar("select count(*) from Limits").toInt(), 40);
    QVERIFY(!QFile::exists(m_home->filePath("data/QvGdzc.db")));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
