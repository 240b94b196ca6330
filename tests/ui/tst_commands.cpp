// The main window's file-menu commands open their windows, modally, and the
// category command reloads the tree afterwards; 重新登录 opens the login in
// change mode.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "ui/about/DesktopTools.h"
#include "ui/app/CommandSetup.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/register/TFrmMain.h"
#include "ui/users/TfrmOperLogin.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Drives the main window's commands, by number or through their actions, and checks which modal
// dialog each one opens before closing it. init points the program folder at a temporary
// directory, installs a scripted message service, logs in admin, wraps a test database in TdmData,
// installs the command handlers and builds the main window; cleanup tears these down again. A
// modal dialog blocks the command that opened it, so each check starts a QTimer whose timeouts run
// inside the dialog's event loop, inspect the active modal widget and reject it. Other cases cover
// the advanced search toggle, reloading the category tree, the login mode of relogin, and help
// pages shown in the program's own help window.
class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileMenuCommandsOpenTheirWindows_data();
    void fileMenuCommandsOpenTheirWindows();
    void statisticsCommandsOpenTheirWindows_data();
    void statisticsCommandsOpenTheirWindows();
    void advancedSearchListsWhatTheDialogSelects();
    void categoryCommandReloadsTheTree();
    void reloginOpensTheLoginInChangeMode();
    void helpPagesOpenWithoutADesktopBrowser();

private:
    // Runs the command and returns the class of the modal window it opened
    // (closed again at once), or "" when none opened.
    QString modalOpenedBy(const std::function<void()> &run);

    // Temporary program folder; it is deleted only after the path override has been cleared in
    // cleanup.
    QTemporaryDir *m_home = nullptr;
    TestDatabase *m_tdb = nullptr;
    TdmData *m_data = nullptr;
    TFrmMain *m_main = nullptr;
    // Records every message shown, so the tests can check that no placeholder text and no warning
    // appeared.
    std::shared_ptr<ScriptedMessageService> m_msg;
};

void TestCommands::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_home = new QTemporaryDir;
    // Files the commands write under the program folder land in the temporary directory and go
    // away with it.
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    // reset clears anything a previous test left, before admin is set as the operator.
    LoginState::instance().reset();
    LoginState::instance().CurrentOperator = QStringLiteral("admin");
    m_tdb = new TestDatabase;
    QVERIFY2(m_tdb->ok(), qPrintable(m_tdb->error()));
    m_data = new TdmData;
    // take hands the database over to TdmData; m_tdb itself is still deleted in cleanup.
    m_data->setDatabase(m_tdb->take());
    // Command handlers are installed before TFrmMain is built and initialised.
    InstallCommandHandlers();
    m_main = new TFrmMain;
    m_main->initialiseOnShow();
}

void TestCommands::cleanup()
{
    // The main window goes first, then the data module and the database, so no window outlives the
    // data it shows.
    delete m_main;
    m_main = nullptr;
    delete m_data;
    m_data = nullptr;
    delete m_tdb;
    m_tdb = nullptr;
    MessageService::install(nullptr);
    LoginState::instance().reset();
    // An empty string clears the override.
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

QString TestCommands::modalOpenedBy(const std::function<void()> &run)
{
    // Only the first dialog's class is kept; later dialogs are still rejected.
    QString opened;
    // The stack timer polls every 20 ms, and its timeouts run inside any modal loop that run()
    // enters, which is how a blocking dialog gets closed.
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
    // When run opens no dialog it returns at once and opened stays empty.
    run();
    closer.stop();
    return opened;
}

void TestCommands::fileMenuCommandsOpenTheirWindows_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("window");
    // Each row pairs a command number with the dialog class it must open.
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
    // A QVERIFY inside the lambda returns only from the lambda; the outer comparison still runs
    // afterwards.
    QCOMPARE(modalOpenedBy([&] { QVERIFY(m_main->runCommand(command)); }), window);
    // Never the placeholder message of a command without a window.
    for (const auto &m : m_msg->messages)
        QVERIFY2(!m.text.contains(QStringLiteral("尚未提供")), qPrintable(m.text));
    // Opening the operator log (107) must also write a LogRec row with this operation type.
    if (command == 107)
        QCOMPARE(m_data->database()->scalar("select F_OperType from LogRec").toString(),
                 QStringLiteral("操作员日志管理！"));
}

void TestCommands::statisticsCommandsOpenTheirWindows_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("window");
    QTest::newRow("401") << 401 << "TfrmCltStatCx";
    QTest::newRow("402") << 402 << "TfrmAssetBGcxtj";
    QTest::newRow("403") << 403 << "TfrmAssetWXcxtj";
    QTest::newRow("404") << 404 << "TfrmAssetJYcxtj";
    QTest::newRow("405") << 405 << "TfrmAssetDetailTJ";
    QTest::newRow("406") << 406 << "TfrmAssetPJdetailTJ";
    QTest::newRow("407") << 407 << "TfrmAssetWDdetailTJ";
}

void TestCommands::statisticsCommandsOpenTheirWindows()
{
    // Reuses the file-menu body; QFETCH reads this test's own data, whose column names and types
    // are the same.
    fileMenuCommandsOpenTheirWindows();
}

void TestCommands::advancedSearchListsWhatTheDialogSelects()
{
    m_data->database()->exec("insert into t_Assets(F_code, F_name, F_useDept, F_delFlag) values('K-1', '台式电脑', '设备科', 0)");
    m_data->database()->exec("insert into t_Assets(F_code, F_name, F_useDept, F_delFlag) values('K-2', '打印机', '财务部', 0)");
    // K-3 is flagged with F_delFlag 1, yet it is expected in the result because the dialog's 全
    // 部 option is chosen.
    m_data->database()->exec("insert into t_Assets(F_code, F_name, F_useDept, F_delFlag) values('K-3', '旧电脑', '财务部', 1)");
    // SpeedButton2 is checkable: pressing it runs the advanced search, and releasing it restores
    // the list.
    auto *button = m_main->findChild<QToolButton *>(QStringLiteral("SpeedButton2"));
    QVERIFY(button);
    // Confirmed with "电脑" in the name and "全    部": K-1 and the scrapped K-3.
    QTimer filler;
    filler.setInterval(20);
    // Fills the dialog once it is modal: name filter 电脑, the radio button matched by its caption 全
    // 部 (spaces included), then Button1 to confirm.
    QObject::connect(&filler, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dlg->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("电脑"));
        for (QRadioButton *b : dlg->findChildren<QRadioButton *>())
            if (b->text() == QStringLiteral("全    部"))
                b->setChecked(true);
        dlg->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    });
    filler.start();
    button->click();
    filler.stop();
    QVERIFY(button->isChecked());
    DataGrid *g = m_main->assetGrid();
    QStringList codes;
    for (int r = 0; r < g->rowCount(); ++r)
        codes << g->value(r, "F_code").toString();
    // Sorted so that the result does not depend on the grid's row order.
    codes.sort();
    QCOMPARE(codes, (QStringList{"K-1", "K-3"}));
    // The list reports print what the advanced search left.
    QVERIFY(m_main->CurrentAssetList().sql.contains(QStringLiteral("F_name like ?")));
    QVERIFY(!m_main->CurrentAssetList().sql.contains(QStringLiteral("电脑")));
    // Releasing the button restores the ordinary list.
    button->click();
    QVERIFY(!button->isChecked());
    // Two of the three inserted assets are listed again once the button is released.
    QCOMPARE(g->rowCount(), 2);
}

void TestCommands::categoryCommandReloadsTheTree()
{
    auto *tree = m_main->findChild<QTreeWidget *>(QStringLiteral("tvTree"));
    QVERIFY(tree);
    // The fresh database has no categories under the first top-level item.
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    // A category added meanwhile (here: while the window is open) shows in the main tree afterwards.
    m_data->database()->exec("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values('001', '车辆', ?, 'type')",
                             {QStringLiteral("\\\\车辆")});
    // The category is inserted before the dialog opens; what is checked is that the main tree
    // shows it after TFrmTreeCodeMan closes.
    QCOMPARE(modalOpenedBy([&] { m_main->runCommand(105); }), QStringLiteral("TFrmTreeCodeMan"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("车辆"));
    QVERIFY(tree->topLevelItem(0)->isExpanded());
}

void TestCommands::reloginOpensTheLoginInChangeMode()
{
    QAction *relogin = nullptr;
    // The first action with this caption is used; !relogin keeps later matches from replacing it.
    for (QAction *a : m_main->findChildren<QAction *>())
        if (a->text() == QStringLiteral("重新登录") && !relogin)
            relogin = a;
    QVERIFY(relogin);
    int mode = -1;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Only a TfrmOperLogin is inspected; its mode is read before reject closes it.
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

namespace {
// Every URL handed to the desktop opener is recorded here; the list is cleared before each help
// entry.
QStringList g_openedUrls;
// Records the URL and returns false, standing for a desktop that has no program for web pages.
bool refuseToOpen(const QString &url)
{
    g_openedUrls << url;
    return false;
}
} // namespace

void TestCommands::helpPagesOpenWithoutADesktopBrowser()
{
    // The desktop has no program for web pages: every help entry still shows its page,
    // in the program's own help window, and no warning appears.
    DesktopTools::setUrlOpener(&refuseToOpen);
    struct Case { const char *action; const char *expected; };
    const Case cases[] = {
        {"miHelpFile", "资产台账"},
        {"miFaq", "登录后资产列表是空的？"},
        {"miReadme", "toreval-cli"},
    };
    for (const Case &c : cases) {
        g_openedUrls.clear();
        auto *action = m_main->findChild<QAction *>(QLatin1String(c.action));
        QVERIFY2(action, c.action);
        action->trigger();
        // Exactly one URL, a local file URL, goes to the opener for each entry before the page is
        // shown in the program's own window.
        QCOMPARE(g_openedUrls.size(), 1);
        QVERIFY(g_openedUrls.first().startsWith(QStringLiteral("file://")));
        QTextBrowser *browser = nullptr;
        // The help window is found by its HelpBrowser child, searched among all top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((browser = w->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser"))))
                break;
        QVERIFY2(browser, c.action);
        QVERIFY2(browser->toPlainText().contains(QString::fromUtf8(c.expected)), c.action);
        QCOMPARE(browser->window()->windowTitle(), QStringLiteral("帮助"));
        QVERIFY(browser->window()->isVisible());
    }
    // The FAQ entry names its section, and the window is reused, not stacked.
    g_openedUrls.clear();
    m_main->findChild<QAction *>(QStringLiteral("miFaq"))->trigger();
    // The FAQ entry points at the faq anchor of help.html rather than at the top of the page.
    QVERIFY(g_openedUrls.first().endsWith(QStringLiteral("help.html#faq")));
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("HelpWindow") && w->isVisible())
            ++windows;
    // Reusing the window means only one visible HelpWindow after four help entries were opened.
    QCOMPARE(windows, 1);
    // No warning means the scripted message service recorded nothing.
    QVERIFY(m_msg->messages.isEmpty());
    DesktopTools::setUrlOpener(nullptr);
    // Help windows are closed so they do not carry over into the next test.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("HelpWindow"))
            w->close();
}
