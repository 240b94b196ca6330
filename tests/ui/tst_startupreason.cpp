// Start-up says why the database cannot be used before it asks for another one; the dialog
// can pick a folder; 重新连接数据库 on a server installation opens the server settings.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "core/IniSettings.h"
#include "db/Schema.h"
#include "ui/common/MessageService.h"
#include "ui/common/StartupReason.h"
#include "ui/common/TdmData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using namespace toreval;
using namespace toreval::test;

namespace {

// Scripted server settings prompt. Each ask records the error and the settings it was handed, and
// copies replacement over those settings when replacement has a host. It then answers with the
// next queued choice.
class ScriptedServerPrompt : public ServerSettingsPrompt
{
public:
    Choice ask(Settings &s, const QString &error) override
    {
        errors << error;
        shown = s;
        // An empty replacement host leaves the caller's settings as they came in. A non-empty one
        // is copied in even when the answer turns out to be Cancel.
        if (!replacement.host.isEmpty())
            s = replacement;
        // Choices are taken from the front. Once the queue is empty every further ask answers
        // Cancel, so a test that queues nothing sees the prompt dismissed.
        return choices.isEmpty() ? Cancel : choices.takeFirst();
    }
    QList<Choice> choices;
    // One entry per ask, so its size counts how often the prompt was shown.
    QStringList errors;
    // A copy of the settings as they arrived, taken before any replacement is written back.
    Settings shown;
    Settings replacement;
};

// Creates a database file with the current schema through Schema::createSqlitePrepared. On failure
// QVERIFY2 records the error and returns from this helper only, so the calling test keeps running.
void makeDatabase(const QString &file)
{
    QString error;
    auto db = Schema::createSqlitePrepared(file, &error);
    QVERIFY2(db, qPrintable(error));
}

} // namespace

class TestStartupReason : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reasonComesBeforeTheDialog_data();
    void reasonComesBeforeTheDialog();
    void readOnlyFolderIsNamed();
    void dialogCanPickAFolderForANewDatabase();
    void reconnectOnAServerOpensTheServerSettings();
    void aLongReasonFitsTheScreen();

private:
    // The folder that init stores as the ds setting; each test creates it itself when it needs it
    // to exist.
    QString dataFolder() const { return m_home->filePath(QStringLiteral("site")); }
    // The file start-up looks for inside the stored folder. The expected messages and the
    // chosen-folder test use the same QvGdzc.db name.
    QString dataFile() const { return dataFolder() + QStringLiteral("/QvGdzc.db"); }

    // Recreated in every init and deleted in cleanup, which removes the temporary program folder
    // with config.ini and any database in it.
    QTemporaryDir *m_home = nullptr;
    // These services are installed into the global service slots in init, so the start-up code
    // under test talks to them instead of to real dialogs.
    std::shared_ptr<ScriptedMessageService> m_msg;
    std::shared_ptr<ScriptedFileDialogService> m_files;
    std::shared_ptr<ScriptedServerPrompt> m_server;
};

void TestStartupReason::init()
{
    // Every case here is about the embedded file's start-up checks, so a PostgreSQL run skips
    // them.
    if (engineIsPostgres())
        QSKIP("the embedded database's start-up");
    m_home = new QTemporaryDir;
    // Points the program folder at the temporary directory, so config.ini and the data folder are
    // looked up there.
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    m_files = std::make_shared<ScriptedFileDialogService>();
    m_server = std::make_shared<ScriptedServerPrompt>();
    MessageService::install(m_msg);
    FileDialogService::install(m_files);
    ServerSettingsPrompt::install(m_server);
    // Stores the data folder with a trailing slash, the same form the folder-picking test expects
    // to be written back.
    IniSettings(m_home->filePath(QStringLiteral("config.ini")))
        .writeString(QStringLiteral("config"), QStringLiteral("ds"), dataFolder() + QStringLiteral("/"));
}

void TestStartupReason::cleanup()
{
    // Installing null drops the scripted services; aLongReasonFitsTheScreen relies on this to get
    // the real message box.
    MessageService::install(nullptr);
    FileDialogService::install(nullptr);
    ServerSettingsPrompt::install(nullptr);
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

void TestStartupReason::reasonComesBeforeTheDialog_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("words"); // each must be in the message
    // Both numbers come from Schema::latestVersion, so the expectation follows the schema. With a
    // latest version of 7 the message must name 数据库版本 8 for the file and 版本 7 for the program.
    const QString latest = QString::number(Schema::latestVersion());
    const QString newer = QString::number(Schema::latestVersion() + 1);
    // The folder case expects the folder's own name, site, from dataFolder.
    QTest::newRow("folder missing") << "folder" << QStringList{"数据目录", "不存在", "site"};
    QTest::newRow("no database file") << "nofile" << QStringList{"没有数据库文件 QvGdzc.db"};
    QTest::newRow("not a database") << "text" << QStringList{"不是数据库文件"};
    QTest::newRow("damaged") << "damaged" << QStringList{"已损坏", "从备份恢复"};
    QTest::newRow("newer version") << "newer"
                                   << QStringList{"新版本的程序", "数据库版本 " + newer, "版本 " + latest, "请安装新版本"};
    QTest::newRow("foreign tables") << "foreign" << QStringList{"不是本系统的数据库"};
}

void TestStartupReason::reasonComesBeforeTheDialog()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, words);
    // Every fault except the missing folder needs the folder present, so that the fault lies in
    // the file.
    if (fault != QLatin1String("folder"))
        QVERIFY(QDir().mkpath(dataFolder()));
    if (fault == QLatin1String("text")) {
        QFile f(dataFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file with the database name but text content: it exists and is not empty, yet it is no
        // SQLite database.
        f.write(QByteArray("[Config]\nDS=这是一个设置文件，不是数据库\n").repeated(100));
    } else if (fault == QLatin1String("damaged")) {
        makeDatabase(dataFile());
        {
            // This scope ends before the file is overwritten, so db is gone by the time the bytes
            // are changed.
            QString error;
            auto db = Database::open(ConnectionSpec::sqlite(dataFile()), &error);
            QVERIFY2(db, qPrintable(error));
            Transaction tx(*db);
            // Three thousand rows with a 200-character memo, inside one transaction, grow the file
            // over many pages. This gives the middle of the file real table data to damage.
            for (int i = 0; i < 3000; ++i)
                db->exec(QStringLiteral("insert into t_Assets(F_mainID, F_code, F_name, F_memo2) values(?, ?, ?, ?)"),
                         {i + 1, QStringLiteral("ZC-%1").arg(i), QStringLiteral("资产%1").arg(i), QString(200, QLatin1Char('x'))});
            tx.commit();
            // A truncating WAL checkpoint copies the committed rows into the main file and empties
            // the log, so the damage below hits pages the database really reads.
            db->exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        }
        QFile f(dataFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Counts 4096-byte pages. Example: a 1,000-page file is overwritten from page 500, byte
        // 2,048,000, through page 507, because 4096 * 8 bytes span eight pages; more than 40 pages
        // keeps that range inside the file.
        const qint64 pages = f.size() / 4096;
        QVERIFY(pages > 40);
        QVERIFY(f.seek((pages / 2) * 4096));
        f.write(QByteArray(4096 * 8, char(0x5A)));
    } else if (fault == QLatin1String("newer")) {
        makeDatabase(dataFile());
        QString error;
        auto db = Database::open(ConnectionSpec::sqlite(dataFile()), &error);
        QVERIFY2(db, qPrintable(error));
        // Adds a schema_version row one above the latest version the program knows.
        db->exec(QStringLiteral("insert into schema_version(version) values(?)"), {Schema::latestVersion() + 1});
    } else if (fault == QLatin1String("foreign")) {
        QString error;
        // A plain SQLite file rather than a prepared one: a valid database that holds only a table
        // of its own.
        auto db = Database::createSqlite(dataFile(), &error);
        QVERIFY2(db, qPrintable(error));
        db->exec(QStringLiteral("create table Kunden(id integer, name text)"));
    }

    // At the message, no dialog has been shown yet.
    int dialogsAtMessage = -1;
    // Notes how many file dialogs had been shown when the first message arrived. If no message
    // comes it stays -1, and the comparison with 0 fails.
    m_msg->onMessage = [&](const QString &, int) {
        if (dialogsAtMessage < 0)
            dialogsAtMessage = int(m_files->calls.size());
    };
    TdmData data;
    QVERIFY(!data.DataModuleCreate(nullptr)); // the dialog is cancelled
    // Exactly one message, the reason, comes first, followed by exactly one dialog asking for
    // another database.
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(dialogsAtMessage, 0);
    QCOMPARE(m_files->calls.size(), 1);
    const auto &m = m_msg->messages.first();
    QCOMPARE(m.kind, int(MsgError));
    for (const QString &w : words)
        QVERIFY2(m.text.contains(w), qPrintable(QStringLiteral("“%1” not in: %2").arg(w, m.text)));
    // A damaged file is not called a connection problem.
    QVERIFY2(!m.text.contains(QStringLiteral("连接")), qPrintable(m.text));
    // Nothing was created or changed in the stored folder.
    if (fault == QLatin1String("folder"))
        QVERIFY(!QFileInfo::exists(dataFolder()));
    // Start-up must not have created the missing file while checking for it.
    if (fault == QLatin1String("nofile"))
        QVERIFY(!QFileInfo::exists(dataFile()));
}

void TestStartupReason::readOnlyFolderIsNamed()
{
    if (geteuid() == 0)
        QSKIP("the superuser writes into read-only folders");
    QVERIFY(QDir().mkpath(dataFolder()));
    makeDatabase(dataFile());
    // Removes the WAL and shared-memory files left over from creation, so only the main database
    // file remains in the folder.
    QFile::remove(dataFile() + QStringLiteral("-wal"));
    QFile::remove(dataFile() + QStringLiteral("-shm"));
    // A read-only file in a folder without write permission, so nothing in the folder can be
    // changed or created.
    QFile(dataFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QFile(dataFolder()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TdmData data;
    const bool opened = data.DataModuleCreate(nullptr);
    // Permissions are restored before any check, because a failing check returns at once and the
    // temporary directory must still be writable to be deleted.
    QFile(dataFolder()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile(dataFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(!opened);
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY2(m_msg->messages.first().text.contains(QStringLiteral("只读")), qPrintable(m_msg->messages.first().text));
}

void TestStartupReason::dialogCanPickAFolderForANewDatabase()
{
    QTemporaryDir chosen;
    m_files->answers << chosen.path(); // the folder itself, not a file in it
    m_msg->answers << AnswerYes;       // create the database there
    TdmData data;
    QVERIFY(data.DataModuleCreate(nullptr));
    // The new database is created as QvGdzc.db inside the chosen folder.
    QCOMPARE(data.database()->spec().file, chosen.path() + QStringLiteral("/QvGdzc.db"));
    // The chosen folder becomes the new ds setting, in the trailing-slash form init uses.
    QCOMPARE(data.settings().readString(QStringLiteral("config"), QStringLiteral("ds")), chosen.path() + QStringLiteral("/"));
    QCOMPARE(m_msg->messages.size(), 2); // why the stored folder failed; the offer of a new database
    QCOMPARE(m_msg->messages[1].kind, int(MsgQuestion));
    // The question names the chosen folder with native separators.
    QVERIFY(m_msg->messages[1].text.contains(QDir::toNativeSeparators(chosen.path())));
}

void TestStartupReason::reconnectOnAServerOpensTheServerSettings()
{
    QVERIFY(QDir().mkpath(dataFolder()));
    makeDatabase(dataFile());
    TdmData data;
    QVERIFY(data.DataModuleCreate(nullptr)); // any open database serves the command
    // After start-up the settings are switched to a PostgreSQL server, so the reconnect command
    // takes the server path instead of asking for a folder.
    IniSettings ini(m_home->filePath(QStringLiteral("config.ini")));
    ini.writeString(QStringLiteral("database"), QStringLiteral("driver"), QStringLiteral("postgresql"));
    ini.writeString(QStringLiteral("database"), QStringLiteral("host"), QStringLiteral("db.example"));
    ini.writeInteger(QStringLiteral("database"), QStringLiteral("port"), 5433);
    ini.writeString(QStringLiteral("database"), QStringLiteral("dbname"), QStringLiteral("zc"));
    // Kept to show that the reconnect leaves the folder setting as it was.
    const QString dsBefore = ini.readString(QStringLiteral("config"), QStringLiteral("ds"));

    // Cancel: nothing is written.
    data.ReconnectCommand(nullptr);
    // With no choice queued the prompt answers Cancel. It was shown once, filled from the server
    // settings in config.ini.
    QCOMPARE(m_server->errors.size(), 1);
    QCOMPARE(m_server->shown.host, QStringLiteral("db.example"));
    QCOMPARE(m_server->shown.port, 5433);
    // The folder dialog is not used on the server path.
    QVERIFY(m_files->calls.isEmpty());

    // New settings are stored for the next start; the folder setting stays as it was.
    m_server->choices << ServerSettingsPrompt::Retry;
    // The settings the prompt writes back. Their non-empty host makes ScriptedServerPrompt copy
    // them in before answering Retry.
    m_server->replacement = {QStringLiteral("db2.example"), 5434, QStringLiteral("zc2"), QStringLiteral("clerk")};
    data.ReconnectCommand(nullptr);
    QCOMPARE(ini.readString(QStringLiteral("database"), QStringLiteral("host")), QStringLiteral("db2.example"));
    QCOMPARE(ini.readInteger(QStringLiteral("database"), QStringLiteral("port")), 5434);
    QCOMPARE(ini.readString(QStringLiteral("database"), QStringLiteral("user")), QStringLiteral("clerk"));
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("ds")), dsBefore);
    QVERIFY(m_files->calls.isEmpty());
    // One message in all: the cancelled attempt showed none, and the stored settings end with the
    // notice that contains 重新启动.
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY(m_msg->messages.last().text.contains(QStringLiteral("重新启动")));
}


void TestStartupReason::aLongReasonFitsTheScreen()
{
    // A badly damaged file names hundreds of faults: the real box keeps its button on a
    // 768-pixel screen and keeps every line behind 显示详细信息.
    QStringList faults;
    // Three hundred fault lines make a reason far taller than a screen if it were shown in full.
    for (int i = 1; i <= 300; ++i)
        faults << QStringLiteral("*** in database main *** Page %1: btreeInitPage() returns error code 11").arg(i);
    // Builds the diagnosis directly, so StartupReasonText is tested without a damaged file.
    const DatabaseCheck::Diagnosis d{DatabaseCheck::Damaged, 0, faults.join(QLatin1Char('\n'))};
    const QString text = StartupReasonText(QStringLiteral("/data/QvGdzc.db"), d);
    // With no scripted service installed, the real message box appears.
    MessageService::install(nullptr);
    int height = 0;
    QString details, shown;
    bool buttonVisible = false;
    // A zero-delay timer runs once the box's modal loop is running. It reads the box's size, texts
    // and OK button, then accepts it so that show returns.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        height = box->sizeHint().height();
        details = box->detailedText();
        shown = box->text();
        buttonVisible = box->button(QMessageBox::Ok) && box->button(QMessageBox::Ok)->isVisible();
        box->accept();
    });
    // Blocks until the timer above accepts the box.
    MessageService::instance().show(text, MsgError);
    MessageService::install(m_msg);
    // A hint height under 700 pixels leaves room for the box on a 768-pixel-high screen.
    QVERIFY2(height > 0 && height < 700, qPrintable(QString::number(height)));
    QVERIFY(buttonVisible);
    // The detailed text holds the whole reason, every fault line included. The visible text opens
    // with the file and gives the advice to restore from backup.
    QCOMPARE(details, text);
    QVERIFY(shown.startsWith(QStringLiteral("数据库文件“")));
    QVERIFY(shown.contains(QStringLiteral("请从备份恢复")));
}

QTEST_MAIN(TestStartupReason)
#include "tst_startupreason.moc"
