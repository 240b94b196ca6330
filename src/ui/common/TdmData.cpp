/*
 * Owns the process's database connection and settings file and finds a database to open at
 * start-up. DataModuleCreate loops on the stored driver: it tries the server through
 * attemptServer, which re-asks settings through the replaceable ServerSettingsPrompt, or the local
 * file through attemptSqlite. After a local failure it explains why, asks for a folder, offers an
 * empty database and tries again. Opened connections go through watchConnection; ReconnectCommand
 * only rewrites settings.
 */
#include "TdmData.h"

#include "MessageService.h"
#include "StartupReason.h"
#include "core/AppPaths.h"
#include "db/DbError.h"
#include "db/GridReader.h"
#include "db/Schema.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace toreval {

namespace {
// Set by each constructor and cleared by the destructor only while it still points to that module,
// so the newest module is the one returned.
TdmData *g_instance = nullptr;

// A function-local static created on first use; the shared pointer lets install swap in another
// prompt at any time.
std::shared_ptr<ServerSettingsPrompt> &promptSlot()
{
    static std::shared_ptr<ServerSettingsPrompt> s;
    return s;
}

bool isServerDriver(const QString &driver)
{
    // Blanks and case are ignored, so " QPSQL " is a server driver; any other text, empty
    // included, means the local SQLite file.
    const QString d = driver.trimmed().toLower();
    return d == QLatin1String("qpsql") || d == QLatin1String("postgresql") || d == QLatin1String("postgres") ||
           d == QLatin1String("pg");
}
} // namespace

TdmData *dmDataInstance()
{
    return g_instance;
}

ServerSettingsPrompt::Choice ServerSettingsPrompt::ask(Settings &s, const QString &error)
{
    QDialog dlg;
    dlg.setWindowTitle(QObject::tr("连接数据库服务器"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *hint = new QLabel(error.isEmpty() ? QObject::tr("数据库服务器的设置：")
                                            : QObject::tr("无法连接数据库服务器，请检查服务器设置：\n%1").arg(error));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *form = new QFormLayout;
    auto *host = new QLineEdit(s.host);
    auto *port = new QSpinBox;
    port->setRange(1, 65535);
    // A stored port of 0 or less shows PostgreSQL's usual port 5432; the spin box range keeps the
    // answer within 1 to 65535.
    port->setValue(s.port > 0 ? s.port : 5432);
    auto *dbname = new QLineEdit(s.dbname);
    auto *user = new QLineEdit(s.user);
    form->addRow(QObject::tr("服务器："), host);
    form->addRow(QObject::tr("端口："), port);
    form->addRow(QObject::tr("数据库："), dbname);
    form->addRow(QObject::tr("用户名："), user);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox;
    QPushButton *retry = buttons->addButton(QObject::tr("重新连接"), QDialogButtonBox::AcceptRole);
    QPushButton *local = buttons->addButton(QObject::tr("使用本地数据库..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QObject::tr("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    Choice choice = Cancel;
    // choice starts as Cancel and only these two buttons change it before accepting; the cancel
    // button and Esc reject.
    QObject::connect(retry, &QPushButton::clicked, &dlg, [&] {
        choice = Retry;
        dlg.accept();
    });
    QObject::connect(local, &QPushButton::clicked, &dlg, [&] {
        choice = UseLocalFolder;
        dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Returns before copying the fields, so on Cancel the caller's settings stay as they were.
    if (dlg.exec() != QDialog::Accepted)
        return Cancel;
    s.host = host->text().trimmed();
    s.port = port->value();
    s.dbname = dbname->text().trimmed();
    s.user = user->text().trimmed();
    return choice;
}

ServerSettingsPrompt &ServerSettingsPrompt::instance()
{
    if (!promptSlot())
        promptSlot() = std::make_shared<ServerSettingsPrompt>();
    return *promptSlot();
}

void ServerSettingsPrompt::install(std::shared_ptr<ServerSettingsPrompt> prompt)
{
    promptSlot() = std::move(prompt);
}

namespace {
// A connection to the server that broke and was opened again is announced in
// the status bar of the main window (and in the log of the session).
void watchConnection(Database *db)
{
    if (!db)
        return;
    try {
        GridReader::prepareInteractive(*db); // the window's connection reads what the user waits for
    } catch (const DbError &e) {
        // Only slower without it: nothing the user must be told.
        qWarning("Toreval: %s", qPrintable(e.text()));
    }
    // Runs for each reconnect report: the text goes to the log and to the status bar of every
    // visible main window, for 15 seconds after success and, with timeout 0, until replaced after
    // a failure.
    db->setReconnectListener([](bool ok, const QString &text) {
        qWarning("Toreval: %s", qPrintable(text));
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<QMainWindow *>(w); window && window->isVisible())
                window->statusBar()->showMessage(text, ok ? 15000 : 0);
        }
    });
}
} // namespace

// The settings are opened on the settings file, and the new module becomes the one instance()
// returns.
TdmData::TdmData(QObject *parent) : QObject(parent), m_settings(AppPaths::settingsFile())
{
    setObjectName(QStringLiteral("dmData"));
    g_instance = this;
}

TdmData::~TdmData()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TdmData *TdmData::instance()
{
    return g_instance;
}

void TdmData::setDatabase(std::unique_ptr<Database> db)
{
    m_db = std::move(db);
    m_connected = m_db != nullptr;
    watchConnection(m_db.get());
}

QString TdmData::dataFolder() const
{
    // An empty or blank ds gives the default data folder; "C:/data" gives "C:/data/".
    const QString ds = m_settings.readString(QStringLiteral("config"), QStringLiteral("ds")).trimmed();
    if (ds.isEmpty())
        return AppPaths::defaultDataFolder();
    // A folder written without its trailing separator is still that folder.
    return AppPaths::withTrailingSlash(ds);
}

QString TdmData::databaseFile() const
{
    return dataFolder() + Schema::databaseFileName();
}

bool TdmData::DataModuleCreate(StartupSplash *splash)
{
    // Points the settings at the settings file and drops any earlier connection, so a repeated
    // call starts disconnected.
    m_settings.setFilePath(AppPaths::settingsFile());
    m_connected = false;
    m_db.reset();
    QString declinedFile; // a folder without database where the user declined a new one
    bool localFailed = false;
    for (;;) {
        // The driver is read again each round, since a round may have switched it to SQLite.
        const QString driver = m_settings.readString(QStringLiteral("database"), QStringLiteral("driver"));
        if (isServerDriver(driver)) {
            bool useLocal = false;
            if (attemptServer(splash, &useLocal))
                return true;
            if (!useLocal)
                return false;
            // Written to the settings so the next round, and the next start, take the SQLite
            // branch.
            m_settings.writeString(QStringLiteral("database"), QStringLiteral("driver"), QStringLiteral("sqlite"));
            // Fall through to the folder dialog of the local database.
        } else if (attemptSqlite(splash)) {
            return true;
        } else {
            localFailed = true;
        }

        // The splash is closed before any message or dialog and a new one is shown at the end of
        // the round. After the user declines a new database in folder F, the next round fails on
        // F's missing file and goes straight back to the folder dialog without a reason.
        if (splash)
            splash->closeSplash();
        // Say why first (unless the user has just declined a new database in that folder).
        if (localFailed && databaseFile() != declinedFile)
            ShowStartupReason(databaseFile());
        localFailed = false;
        const QString picked = FileDialogService::instance().fileOrFolder(
            nullptr, folderDialogTitle(), AppPaths::programFolder(), folderDialogFilter());
        if (picked.isEmpty())
            return false; // cancel ends the program silently
        // A file stands for its folder; the dialog may also give the folder itself.
        const QString folder = AppPaths::withTrailingSlash(QFileInfo(picked).isDir() ? QFileInfo(picked).absoluteFilePath()
                                                                                     : QFileInfo(picked).absolutePath());
        // Picking "D:/x/a.db" or the folder "D:/x" both store "D:/x/"; the value is written before
        // the file check so the next round tries this folder.
        m_settings.writeString(QStringLiteral("config"), QStringLiteral("ds"), folder);
        const QString file = folder + Schema::databaseFileName();
        if (!QFileInfo::exists(file)) {
            const int answer = MessageService::instance().show(
                tr("目录 %1 中没有数据库文件 %2，是否在该目录中新建一个空数据库？").arg(folder, Schema::databaseFileName()),
                MsgQuestion);
            // A created database is closed at once by the reset and opened by the next round's
            // attemptSqlite; if creation fails, the message is shown and the next round fails and
            // explains why.
            if (answer == AnswerYes) {
                QString error;
                if (auto db = Schema::createSqlitePrepared(file, &error))
                    db.reset();
                else
                    MessageService::instance().show(tr("新建数据库失败：%1").arg(error), MsgError);
            } else {
                declinedFile = file;
            }
        }
        if (splash)
            splash->showNewSplash();
    }
}

namespace {
// A long step of bringing the database up to date (building the search index
// of a large register) is told on the splash while it runs.
class MigrationProgress
{
public:
    // Routes schema progress texts to the splash while the object lives, processing events other
    // than user input so the splash repaints during a long step. The destructor always clears the
    // listener; copies are deleted so no second object clears it early.
    explicit MigrationProgress(StartupSplash *splash)
    {
        if (!splash)
            return;
        Schema::setProgressListener([splash](const QString &text) {
            splash->setLabel(text);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    ~MigrationProgress() { Schema::setProgressListener({}); }
    MigrationProgress(const MigrationProgress &) = delete;
    MigrationProgress &operator=(const MigrationProgress &) = delete;
};
} // namespace

bool TdmData::attemptSqlite(StartupSplash *splash)
{
    // ds is read raw to recognise the first run: with no ds and no file in the default folder a
    // new database is created, otherwise the named file is opened.
    const QString ds = m_settings.readString(QStringLiteral("config"), QStringLiteral("ds")).trimmed();
    const QString file = databaseFile();
    if (splash)
        splash->setLabel(tr("正在连接数据库 ....."));
    QString error;
    // Lives until the method returns, so progress is shown during opening and the integrity check.
    const MigrationProgress progress(splash);
    if (ds.isEmpty() && !QFileInfo::exists(file)) {
        // First run: the default data folder holds no database yet.
        m_db = Schema::createSqlitePrepared(file, &error);
    } else {
        m_db = Schema::openPrepared(ConnectionSpec::sqlite(file), &error);
    }
    // A damaged file is not used: its reason is shown before the folder dialog.
    if (m_db && !DatabaseCheck::integrityProblems(*m_db, true).isEmpty())
        m_db.reset();
    watchConnection(m_db.get());
    if (!m_db) {
        qWarning("Toreval: cannot open %s: %s", qPrintable(file), qPrintable(error));
        return false;
    }
    m_connected = true;
    if (splash)
        splash->setLabel(tr("连接成功，正在登录 ..."));
    return true;
}

bool TdmData::attemptServer(StartupSplash *splash, bool *useLocal)
{
    *useLocal = false;
    // Each round rebuilds the connection spec from the settings, so the values saved after a Retry
    // are the ones tried next.
    for (;;) {
        const QString sec = QStringLiteral("database");
        const ConnectionSpec spec = ConnectionSpec::fromSettings(m_settings);
        if (splash)
            splash->setLabel(tr("正在连接数据库 ....."));
        QString error;
        const MigrationProgress progress(splash);
        m_db = Schema::openPrepared(spec, &error);
        watchConnection(m_db.get());
        if (m_db) {
            m_connected = true;
            if (splash)
                splash->setLabel(tr("连接成功，正在登录 ..."));
            return true;
        }
        if (splash)
            splash->closeSplash();
        // The prompt starts from the settings just tried and shows the open error.
        ServerSettingsPrompt::Settings s{spec.host, spec.port, spec.dbname, spec.user};
        const auto choice = ServerSettingsPrompt::instance().ask(s, error);
        if (choice == ServerSettingsPrompt::Cancel)
            return false;
        if (choice == ServerSettingsPrompt::UseLocalFolder) {
            *useLocal = true;
            return false;
        }
        m_settings.writeString(sec, QStringLiteral("host"), s.host);
        m_settings.writeInteger(sec, QStringLiteral("port"), s.port);
        m_settings.writeString(sec, QStringLiteral("dbname"), s.dbname);
        m_settings.writeString(sec, QStringLiteral("user"), s.user);
        if (splash)
            splash->showNewSplash();
    }
}

void TdmData::ReconnectCommand(QWidget *parent)
{
    // With a server driver, Retry saves the server settings and ends; UseLocalFolder goes on to
    // the folder dialog below.
    if (isServerDriver(m_settings.readString(QStringLiteral("database"), QStringLiteral("driver")))) {
        // A server is in use: its settings are what can be changed.
        const QString sec = QStringLiteral("database");
        const ConnectionSpec spec = ConnectionSpec::fromSettings(m_settings);
        ServerSettingsPrompt::Settings s{spec.host, spec.port, spec.dbname, spec.user};
        const auto choice = ServerSettingsPrompt::instance().ask(s, QString());
        if (choice == ServerSettingsPrompt::Cancel)
            return;
        if (choice == ServerSettingsPrompt::Retry) {
            m_settings.writeString(sec, QStringLiteral("host"), s.host);
            m_settings.writeInteger(sec, QStringLiteral("port"), s.port);
            m_settings.writeString(sec, QStringLiteral("dbname"), s.dbname);
            m_settings.writeString(sec, QStringLiteral("user"), s.user);
            MessageService::instance().show(tr("数据库服务器的设置已保存，重新启动程序后生效。"), MsgInformation, parent);
            return;
        }
        // The local database instead: its folder is asked below.
    }
    const QString picked = FileDialogService::instance().fileOrFolder(parent, folderDialogTitle(),
                                                                      AppPaths::programFolder(), folderDialogFilter());
    if (picked.isEmpty())
        return;
    const QFileInfo info(picked);
    m_settings.writeString(QStringLiteral("config"), QStringLiteral("ds"),
                           AppPaths::withTrailingSlash(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
    // The driver is switched only after a folder was picked, so a server user who cancels the
    // folder dialog keeps the server.
    if (isServerDriver(m_settings.readString(QStringLiteral("database"), QStringLiteral("driver"))))
        m_settings.writeString(QStringLiteral("database"), QStringLiteral("driver"), QStringLiteral("sqlite"));
}

} // namespace toreval
