// The one rights check: every button, menu item, key and pop-up of every
// window asks for the command's right, whichever window it is reached from.
// A table of (rights held, window, action) -> allowed or refused, driven
// through the real windows; and the delete question of the register, whose
// default answer is No.
#include "RecordsTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/common/CommandRights.h"
#include "ui/records/AssetReportHook.h"
#include "ui/records/TDLGassetXZ.h"
#include "ui/records/TfrmAssetEdit.h"
#include "ui/records/TfrmAssetDel.h"
#include "ui/records/TfrmAssetDelTj.h"
#include "ui/reference/TextPromptService.h"
#include "ui/statistics/TfrmAssetDetailTJ.h"
#include "ui/statistics/TfrmCltStatCx.h"
#include "ui/statistics/TfrmStatFrame.h"
#include "ui/users/Rights.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace toreval;
using namespace toreval::test;

// Checks that commands demand their rights by logging in a clerk who holds a chosen set of rights,
// building the register through RecordsEnv, applying those rights and then driving a button,
// tool-bar action, key or pop-up item of a real window. init builds a fresh environment and a
// scripted file dialog for each row, and cleanup removes the report hook, report handler and file
// dialog before deleting the environment. Each data row is judged by an effect it can observe (row
// gone, flag set, hook fired, file asked for, action visible, message shown), which is compared
// with the expected verdict. Refused rows outside the register must also leave the refusal text
// among the messages. A separate case uses the real message box to show that pressing Enter at the
// delete question keeps the asset.
class TestCommandRights : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rightOfCommands();
    void windowsAskForTheRight_data();
    void windowsAskForTheRight();
    void ctrlSThenEnterDeletesNothing();

private:
    // Logs in "clerk" holding exactly the given rights.
    void loginClerk(const QStringList &rights);
    // Owned by the test: created in init and deleted in cleanup, so every row starts from a new
    // RecordsEnv.
    RecordsEnv *m_env = nullptr;
    // Kept so the export rows can check whether a file name was asked for; a non-empty calls list
    // counts as the export having run.
    std::shared_ptr<ScriptedFileDialogService> m_files;
};

void TestCommandRights::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    // A failed environment stops the test here with its error text, before any row touches the
    // database.
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(m_files);
    // Exports in the statistics rows must not open the written file on the desktop.
    TdmData::setOpenExportedFiles(false);
}

void TestCommandRights::cleanup()
{
    // The hooks and handlers installed by a row capture that row's locals by reference, so they
    // are cleared here to keep a later test from calling into a finished stack frame.
    AssetReportHook::install(nullptr);
    TfrmStatFrame::setReportHandler(nullptr);
    FileDialogService::install(nullptr);
    delete m_env;
    m_env = nullptr;
}

void TestCommandRights::loginClerk(const QStringList &rights)
{
    // The operator row gets an empty password and zero flags; rights are granted only through the
    // OperLimit rows below.
    m_env->db().exec("insert into OperList(F_Name, F_PassWord, F_Flag, F_deptFlag) values('clerk', '', 0, 0)");
    // Each right code is turned into its name through Limits, so a code that Limits lacks inserts
    // nothing and grants nothing, without any error.
    for (const QString &code : rights)
        m_env->db().exec("insert into OperLimit(F_OperName, F_lmtName) select 'clerk', F_name from Limits where F_code = ?",
                         {code});
    // Sets the operator directly, without going through the login window.
    LoginState::instance().CurrentOperator = QStringLiteral("clerk");
}

void TestCommandRights::rightOfCommands()
{
    // The catalogue's numbers are their own right; the record pane's follow the asset's.
    const QList<QPair<int, QString>> cases = {{101, "101"}, {203, "203"}, {302, "302"}, {505, "505"},
                                              {408, ""},    {901, "201"}, {902, "202"}, {903, "203"},
                                              {904, "202"}, {905, ""},    {906, "301"}, {907, "212"},
                                              {908, "213"}, {909, "202"}, {-4, ""}};
    // Example: 901 is not its own right but needs 201, while 408, 905 and the negative -4 need
    // none, so rightOf returns an empty string for them.
    for (const auto &[no, right] : cases)
        QCOMPARE(CommandRights::rightOf(no), right);
}

void TestCommandRights::windowsAskForTheRight_data()
{
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("allowed");

    // The scrap window: 删除资料 deletes, which needs 203 beside 208.
    QTest::newRow("scrap 删除资料 with 208 only") << QStringList{"208"} << "scrap" << "删除资料" << false;
    // With both rights held, Button1 removes the asset row, which the run below checks as an empty
    // row.
    QTest::newRow("scrap 删除资料 with 208+203") << QStringList{"208", "203"} << "scrap" << "删除资料" << true;
    QTest::newRow("scrap 确定 with 208") << QStringList{"208"} << "scrap" << "确定" << true;
    QTest::newRow("scrap 确定 without 208") << QStringList{"203"} << "scrap" << "确定" << false;
    // 设置 maps to Button5 below and counts as run only when the asset report hook is called.
    QTest::newRow("scrap 设置 without 302") << QStringList{"208"} << "scrap" << "设置" << false;
    QTest::newRow("scrap 设置 with 302") << QStringList{"208", "302"} << "scrap" << "设置" << true;
    // The statistics windows: 设置 opens the report designer (302), 导出 exports (301).
    QTest::newRow("statistics 设置 without 302") << QStringList{"401"} << "statistics" << "设置" << false;
    QTest::newRow("statistics 设置 with 302") << QStringList{"401", "302"} << "statistics" << "设置" << true;
    QTest::newRow("statistics 导出 without 301") << QStringList{"401"} << "statistics" << "导出" << false;
    QTest::newRow("statistics 导出 with 301") << QStringList{"401", "301"} << "statistics" << "导出" << true;
    QTest::newRow("统计 设置 without 302") << QStringList{"401"} << "统计" << "设置" << false;
    QTest::newRow("统计 设置 with 302") << QStringList{"401", "302"} << "统计" << "设置" << true;
    // The history of scrapped assets has the same tool bar.
    QTest::newRow("history 导出 without 301") << QStringList{"210"} << "history" << "导出" << false;
    QTest::newRow("history 导出 with 301") << QStringList{"210", "301"} << "history" << "导出" << true;
    // The asset picker's 新增单位 adds an asset: it needs 201.
    QTest::newRow("picker 新增单位 without 201") << QStringList{"205"} << "picker" << "新增单位" << false;
    QTest::newRow("picker 新增单位 with 201") << QStringList{"205", "201"} << "picker" << "新增单位" << true;
    // The register's record tabs keep their commands hidden when tabs are switched.
    QTest::newRow("record tabs 导出 without 301") << QStringList{"205"} << "register" << "906 after switching" << false;
    QTest::newRow("record tabs 导出 with 301") << QStringList{"205", "301"} << "register" << "906 after switching" << true;
    QTest::newRow("picture tab 更名 without 202") << QStringList{"201"} << "register" << "904 after switching" << false;
    QTest::newRow("picture tab 更名 with 202") << QStringList{"202"} << "register" << "904 after switching" << true;
    // Keys of the register: Ctrl+S runs 删除.
    QTest::newRow("register Ctrl+S without 203") << QStringList{"202"} << "register" << "Ctrl+S" << false;
    QTest::newRow("register Ctrl+S with 203") << QStringList{"203"} << "register" << "Ctrl+S" << true;
    // The asset pop-up's batch category change.
    QTest::newRow("register batch type without 202") << QStringList{"201"} << "register" << "批量更改" << false;
    // Allowed means the batch change reached its confirmation question, not that any type changed,
    // because the prompt is cancelled.
    QTest::newRow("register batch type with 202") << QStringList{"202"} << "register" << "批量更改" << true;
}

void TestCommandRights::windowsAskForTheRight()
{
    QFETCH(QStringList, rights);
    QFETCH(QString, window);
    QFETCH(QString, action);
    QFETCH(bool, allowed);

    // The asset is added before the login and the main window, so the register opens with it as
    // the current asset, which the scrap branch then checks.
    const int a = m_env->addAsset("ZC-1", "一号");
    loginClerk(rights);
    TFrmMain *main = m_env->makeMain();
    // Rights are applied only once the clerk is logged in and the main window exists; every branch
    // below depends on this state.
    ApplyRights(main);
    // The refusal message that the refused rows outside the register must leave behind.
    const QString refusal = QStringLiteral("2|您没有此项操作的权限！");
    // Set by each branch when the action's effect was seen; it is compared with allowed at the
    // end.
    bool ran = false;

    if (window == "scrap") {
        // The scrap window is opened on the main window's current asset and wired to it.
        TfrmAssetDel w(CurrentAssetId(main));
        WireScrapWindow(w, main);
        QCOMPARE(w.assetId(), a);
        bool hook = false;
        AssetReportHook::install([&hook](QWidget *, const AssetReportRequest &) { hook = true; });
        // 删除资料 maps to Button1, 确定 to Button2, and any other action (设置) to Button5.
        const char *button = action == "删除资料" ? "Button1" : action == "确定" ? "Button2" : "Button5";
        w.findChild<QPushButton *>(button)->click();
        // Each action is judged by its own effect: the asset row gone, F_delFlag set to 1, or the
        // report hook called.
        if (action == "删除资料")
            ran = m_env->row(a).isEmpty();
        else if (action == "确定")
            ran = m_env->row(a).value("F_delFlag").toInt() == 1;
        else
            ran = hook;
    } else if (window == "picker") {
        TDLGassetXZ dlg;
        dlg.preparePick(QString());
        // The zero-delay timer fires inside the modal loop of the card window if BitBtn4 opens
        // one; it records the card and rejects it so that click() returns.
        QTimer::singleShot(0, this, [&ran] {
            if (auto *card = qobject_cast<TfrmAssetEdit *>(QApplication::activeModalWidget())) {
                ran = true;
                card->reject();
            }
        });
        dlg.findChild<QPushButton *>("BitBtn4")->click();
        QApplication::processEvents(); // the check above runs now when no card opened
    } else if (window == "统计") {
        QList<TfrmStatFrame::ReportRequest> requests;
        // Report requests are collected instead of opening a designer; a non-empty list after
        // tbSet means 设置 ran.
        TfrmStatFrame::setReportHandler([&requests](const TfrmStatFrame::ReportRequest &r) { requests << r; });
        TfrmCltStatCx w;
        w.findChild<QDateEdit *>("dtpDate")->setDate(QDate::currentDate());
        // The query runs for today's date before tbSet is triggered, as tbQuery does for the other
        // statistics windows.
        w.btnCXClick();
        w.findChild<QAction *>("tbSet")->trigger();
        ran = !requests.isEmpty();
    } else if (window == "statistics" || window == "history") {
        QList<TfrmStatFrame::ReportRequest> requests;
        TfrmStatFrame::setReportHandler([&requests](const TfrmStatFrame::ReportRequest &r) { requests << r; });
        // Both windows share the action names tbQuery, tbSet and tbExpert, so one branch drives
        // either window.
        std::unique_ptr<QWidget> w;
        if (window == "statistics")
            w = std::make_unique<TfrmAssetDetailTJ>();
        else
            w = std::make_unique<TfrmAssetDelTj>();
        bool hook = false;
        AssetReportHook::install([&hook](QWidget *, const AssetReportRequest &) { hook = true; });
        w->findChild<QAction *>("tbQuery")->trigger(); // the tool bar works on a list
        w->findChild<QAction *>(action == "设置" ? "tbSet" : "tbExpert")->trigger();
        // 设置 counts when either a report request or the asset report hook came in; 导出 counts when
        // the scripted file dialog was asked for a file name.
        ran = action == "设置" ? !requests.isEmpty() || hook : !m_files->calls.isEmpty();
    } else if (action == "906 after switching" || action == "904 after switching") {
        // Tabs 5 and 6 are shown in turn (then tab 2 for the picture case); without the right the
        // command must still be hidden after these switches.
        main->showTab(5);
        main->showTab(6);
        if (action == "904 after switching")
            main->showTab(2);
        // action.left(3) gives "906" or "904", which names the command action whose visibility is
        // the verdict.
        ran = main->action(action.left(3).toInt())->isVisible();
    } else if (action == "Ctrl+S") {
        // The key is sent to a shown, active window so that its window-wide shortcut can fire.
        main->show();
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        // The scripted message service answers Yes to the delete question, so only the right
        // decides whether the row disappears.
        m_env->msg->defaultAnswer = AnswerYes;
        QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
        ran = m_env->row(a).isEmpty();
    } else if (action == "批量更改") {
        auto prompts = std::make_shared<ScriptedTextPromptService>(); // no answer: the prompt is cancelled
        TextPromptService::install(prompts);
        QAction *batch = main->findChild<QAction *>("miBatchType");
        QVERIFY(batch);
        batch->trigger();
        TextPromptService::install(nullptr);
        // Allowed is taken to mean that the first message is the batch question; refused rows
        // leave a different message or none.
        ran = !m_env->msg->messages.isEmpty() && m_env->msg->messages.first().text.contains("改变当前所选资产的类型");
    }
    QCOMPARE(ran, allowed);
    // Register rows are judged by visibility or effect alone; the refusal text is checked only for
    // the other windows.
    if (!allowed && window != "register")
        QVERIFY2(m_env->messages().contains(refusal), qPrintable(m_env->messages().join("; ")));
}

void TestCommandRights::ctrlSThenEnterDeletesNothing()
{
    // The real message box: Ctrl+S asks whether to delete the asset, Enter answers No.
    const int a = m_env->addAsset("ZC-1", "一号");
    TFrmMain *main = m_env->makeMain();
    main->show();
    QApplication::setActiveWindow(main);
    QVERIFY(QTest::qWaitForWindowActive(main));
    // With no scripted service installed, the delete question appears as a real QMessageBox, which
    // the timer below answers.
    MessageService::install(nullptr);
    QString asked;
    // pressEnter polls every 10 ms until the box is up, because keyClick on main below blocks
    // inside the box's event loop. It refers to itself by reference, so it must stay alive until
    // it has run.
    std::function<void()> pressEnter = [&asked, &pressEnter, this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, this, pressEnter);
            return;
        }
        asked = box->text();
        // Return presses the default button; the row being kept afterwards shows that the default
        // answer is No.
        QTest::keyClick(box, Qt::Key_Return);
    };
    QTimer::singleShot(0, this, pressEnter);
    QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
    // The scripted service is put back for the rest of the environment's life.
    MessageService::install(m_env->msg);
    QCOMPARE(asked, QStringLiteral("真的要删除固定资产 \"一号\" 的资料吗？"));
    QVERIFY(!m_env->row(a).isEmpty());
    // The list still shows the asset after the question, so nothing was removed from the
    // register's view either.
    QCOMPARE(m_env->listedCodes(), QStringList{"ZC-1"});
}

QTEST_MAIN(TestCommandRights)
#include "tst_commandrights.moc"
