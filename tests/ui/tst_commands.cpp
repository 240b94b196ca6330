// The main window's file-menu commands open their windows, modally, and the
// category command reloads the tree afterwards; 重新登录 opens the login in
// change mode.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "ui/app/CommandSetup.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/register/TFrmMain.h"
#include "ui/users/TfrmOperLogin.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileMenuCommandsOpenTheirWindows_data();
    void fileMenuCommandsOpenTheirWindows();
    void categoryCommandReloadsTheTree();
    void reloginOpensTheLoginInChangeMode();

private:
    // Runs the command and returns the class of the modal window it opened
    // (closed again at once), or "" when none opened.
    QString modalOpenedBy(const std::function<void()> &run);

    QTemporaryDir *m_home = nullptr;
    TestDatabase *m_tdb = nullptr;
    TdmData *m_data = nullptr;
    TFrmMain *m_main = nullptr;
    std::shared_ptr<ScriptedMessageService> m_msg;
};

void TestCommands::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_home = new QTemporaryDir;
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    LoginState::instance().reset();
    LoginState::instance().CurrentOperator = QStringLiteral("admin");
    m_tdb = new TestDatabase;
    QVERIFY2(m_tdb->ok(), qPrintable(m_tdb->error()));
    m_data = new TdmData;
    m_data->setDatabase(m_tdb->take());
    InstallCommandHandlers();
    m_main = new TFrmMain;
    m_main->initialiseOnShow();
}

void TestCommands::cleanup()
{
    delete m_main;
    m_main = nullptr;
    delete m_data;
    m_data = nullptr;
    delete m_tdb;
    m_tdb = nullptr;
    MessageService::install(nullptr);
    LoginState::instance().reset();
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

QString TestCommands::modalOpenedBy(const std::function<void()> &run)
{
    QString opened;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            if (opened.isEmpty())
                opened = QString::fromLatin1(dlg->metaObject()->className()).remove(QStringLiteral("toreval::"));
            dlg->reject();
        }
    });
    closer.start();
    run();
    closer.stop();
    return opened;
}

void TestCommands::fileMenuCommandsOpenTheirWindows_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("window");
    QTest::newRow("101") << 101 << "TFrmUserInfo";
    QTest::newRow("102") << 102 << "TfrmModPass";
    QTest::newRow("103") << 103 << "TfrmOperGl";
    QTest::newRow("104") << 104 << "TFrmCodeMan";
    QTest::newRow("105") << 105 << "TFrmTreeCodeMan";
    QTest::newRow("106") << 106 << "TfrmZDYset";
    QTest::newRow("107") << 107 << "TfrmRZlistGL";
    QTest::newRow("501") << 501 << "TfrmExcelImport";
    QTest::newRow("502") << 502 << "TFrmDataClear";
    QTest::newRow("503") << 503 << "TFrmDataBack";
}

void TestCommands::fileMenuCommandsOpenTheirWindows()
{
    QFETCH(int, command);
    QFETCH(QString, window);
    QCOMPARE(modalOpenedBy([&] { QVERIFY(m_main->runCommand(command)); }), window);
    // Never the placeholder message of a command without a window.
    for (const auto &m : m_msg->messages)
        QVERIFY2(!m.text.contains(QStringLiteral("尚未提供")), qPrintable(m.text));
    if (command == 107)
        QCOMPARE(m_data->database()->scalar("select F_OperType from LogRec").toString(),
                 QStringLiteral("操作员日志管理！"));
}

void TestCommands::categoryCommandReloadsTheTree()
{
    auto *tree = m_main->findChild<QTreeWidget *>(QStringLiteral("tvTree"));
    QVERIFY(tree);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    // A category added meanwhile (here: while the window is open) shows in the main tree afterwards.
    m_data->database()->exec("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values('001', '车辆', ?, 'type')",
                             {QStringLiteral("\\\\车辆")});
    QCOMPARE(modalOpenedBy([&] { m_main->runCommand(105); }), QStringLiteral("TFrmTreeCodeMan"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("车辆"));
    QVERIFY(tree->topLevelItem(0)->isExpanded());
}

void TestCommands::reloginOpensTheLoginInChangeMode()
{
    QAction *relogin = nullptr;
    for (QAction *a : m_main->findChildren<QAction *>())
        if (a->text() == QStringLiteral("重新登录") && !relogin)
            relogin = a;
    QVERIFY(relogin);
    int mode = -1;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dlg = qobject_cast<TfrmOperLogin *>(QApplication::activeModalWidget())) {
            mode = dlg->mode();
            static_cast<QDialog *>(dlg)->reject();
        }
    });
    closer.start();
    relogin->trigger();
    closer.stop();
    QCOMPARE(mode, int(TfrmOperLogin::ChangeMode));
    // Cancelled: the operator stays.
    QCOMPARE(LoginState::instance().CurrentOperator, QStringLiteral("admin"));
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
