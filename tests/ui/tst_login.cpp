// The login window at start-up and when changing the operator, the login
// state it fills, and the rights it applies to the main window's commands.
#include "UsersTestFixture.h"

#include "ui/users/Rights.h"
#include "ui/users/TfrmOperLogin.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace toreval;
using namespace toreval::test;

namespace {

// Expected information texts for the three refusal cases. check and the failure-count tests
// compare recorded messages against them word for word, and check uses kWrongPassword to decide
// whether a row should raise the failure count.
const QString kChooseUser = QStringLiteral("请选择用户！");
const QString kNoSuchOperator = QStringLiteral("此操作员并不存在，请重新选择操作员！");
const QString kWrongPassword = QStringLiteral("用户名或密码不正确，请重新输入！");

// Holds the dialog together with its name box, password field and two buttons, all found by object
// name. These names must match the dialog's own object names for any test built on Login to reach
// the controls.
struct Login
{
    explicit Login(TfrmOperLogin *d)
        : dlg(d), name(d->findChild<QComboBox *>("cbbOperName")), password(d->findChild<QLineEdit *>("edtPassWord")),
          ok(d->findChild<QPushButton *>("btnOk")), cancel(d->findChild<QPushButton *>("btnCancel"))
    {
    }
    // Writes the text into the editable combo box instead of choosing an item, so the dialog gets
    // exactly what was typed, including blanks and case. The click emits clicked synchronously, so
    // outcome, messages and state can be checked on the next line.
    void attempt(const QString &who, const QString &pw)
    {
        name->setEditText(who);
        password->setText(pw);
        ok->click();
    }
    TfrmOperLogin *dlg;
    QComboBox *name;
    QLineEdit *password;
    QPushButton *ok;
    QPushButton *cancel;
};

// Reads the item texts in list order, so a comparison checks both membership and order.
QStringList allItems(QComboBox *c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

} // namespace

// Each test gets a fresh UsersEnv from init, which cleanup destroys. Operators, settings, messages
// and log rows therefore never carry over from one test to the next.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingListsActiveOperatorsAndPreselectsTheLastOne();
    void check_data();
    void check();
    void fourthWrongPasswordEndsTheStartUp();
    void fourthWrongPasswordWhenChangingKeepsThePreviousOperator();
    void cancelEscapeAndCloseButton();
    void loginFillsTheLoginStateAndLogsIt();
    void derivedVisibility_data();
    void derivedVisibility();
    void restrictedOperatorReachesNoHiddenCommand();
    void openLoginRunsModallyAndTellsTheOutcome();
    void enterMovesThroughTheControls();

private:
    // Owned by the test object; cleanup resets it before the next init builds a new one.
    std::unique_ptr<UsersEnv> m_env;
};

void TestLogin::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    // When the environment cannot be built, init fails with the environment's own error text, and
    // QtTest then skips the test body, so no test runs on a half-built environment.
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
}

void TestLogin::cleanup()
{
    m_env.reset();
}

// The disabled operator is left out of the list. admin comes first, and the name stored under
// Config/CurOperName is preselected when the dialog is built.
void TestLogin::openingListsActiveOperatorsAndPreselectsTheLastOne()
{
    m_env->addOperator("张三", "a");
    m_env->addOperator("李四", "b", /*disabled*/ true);
    m_env->addOperator("王五", "c");
    // Written before the dialog is constructed, because the dialog reads these settings in its
    // constructor.
    IniSettings &ini = m_env->dm->settings();
    ini.writeString("Config", "CurOperName", "王五");
    ini.writeString("Config", "curImeName", "中文 - 拼音");

    TfrmOperLogin dlg(nullptr, TfrmOperLogin::StartupMode);
    Login l(&dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("登录窗口"));
    QCOMPARE(dlg.size(), QSize(338, 223));
    // admin is listed before the added operators, which follow in the order they were added; the
    // disabled operator is absent.
    QCOMPARE(allItems(l.name), QStringList({"admin", "张三", "王五"}));
    QVERIFY(l.name->isEditable());
    QCOMPARE(l.name->currentText(), QStringLiteral("王五"));
    QCOMPARE(l.password->text(), QString());
    QCOMPARE(l.password->echoMode(), QLineEdit::Password);
    // The stored input-method name reaches the shared LoginState as soon as the dialog exists,
    // before anyone logs in.
    QCOMPARE(LoginState::instance().ImeName, QStringLiteral("中文 - 拼音"));
    QCOMPARE(dlg.failureCount(), 0);
    QCOMPARE(dlg.outcome(), TfrmOperLogin::Open);
}

// An empty message column means the attempt must succeed; otherwise it names the single
// information message expected.
void TestLogin::check_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // "" when the operator logs in

    QTest::newRow("empty name") << "" << "x" << kChooseUser;
    // Blanks alone count as an empty name, so the name is trimmed before it is checked.
    QTest::newRow("blank name") << "   " << "" << kChooseUser;
    QTest::newRow("unknown name") << "nobody" << "" << kNoSuchOperator;
    // A disabled operator is refused with the same text as an unknown name.
    QTest::newRow("disabled operator") << "王五" << "w" << kNoSuchOperator;
    // The name matches admin without regard to case. admin is not added by the test, and it logs
    // in with an empty password.
    QTest::newRow("admin in capitals, empty password") << "ADMIN" << "" << "";
    // A single blank is not an empty password, so it does not match admin's empty password.
    QTest::newRow("admin, a blank is not empty") << "admin" << " " << kWrongPassword;
    // The name is trimmed and matched to "Zhang" without regard to case; the password must match
    // exactly.
    QTest::newRow("name typed in another case") << "  zhang " << "Secret1" << "";
    QTest::newRow("password case matters") << "Zhang" << "secret1" << kWrongPassword;
    QTest::newRow("password is not trimmed") << "Zhang" << "Secret1 " << kWrongPassword;
    // A name containing a quote is looked up without breaking the lookup and is reported as not
    // existing.
    QTest::newRow("quote in the name") << "o'brien" << "" << kNoSuchOperator;
}

// Makes one attempt per row. On success there must be no message, the result is Accepted, and
// CurrentOperator holds the trimmed typed text: "  zhang " becomes "zhang", not the stored
// "Zhang". On failure the dialog stays Open and records one information message.
void TestLogin::check()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    QFETCH(QString, message);
    m_env->addOperator("Zhang", "Secret1");
    m_env->addOperator("王五", "w", /*disabled*/ true);

    TfrmOperLogin dlg(nullptr, TfrmOperLogin::StartupMode);
    Login l(&dlg);
    l.attempt(typed, password);
    if (message.isEmpty()) {
        QVERIFY(m_env->msg->messages.isEmpty());
        QCOMPARE(dlg.outcome(), TfrmOperLogin::LoggedIn);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(LoginState::instance().CurrentOperator, typed.trimmed());
    } else {
        QCOMPARE(m_env->msg->texts(), QStringList{message});
        QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgInformation));
        QCOMPARE(dlg.outcome(), TfrmOperLogin::Open);
        // Only a wrong password raises the failure count; an empty, unknown or disabled name
        // leaves it at 0.
        QCOMPARE(dlg.failureCount(), message == kWrongPassword ? 1 : 0);
        QCOMPARE(LoginState::instance().CurrentOperator, QString());
    }
}

// Three wrong passwords are tolerated at start-up, and the fourth ends the start-up with
// Terminate. Other errors in between do not count toward the limit.
void TestLogin::fourthWrongPasswordEndsTheStartUp()
{
    m_env->addOperator("Zhang", "Secret1");
    TfrmOperLogin dlg(nullptr, TfrmOperLogin::StartupMode);
    Login l(&dlg);
    for (int i = 1; i <= 3; ++i) {
        l.attempt("Zhang", "guess");
        QCOMPARE(dlg.outcome(), TfrmOperLogin::Open);
        QCOMPARE(dlg.failureCount(), i);
    }
    // A name that does not exist is not a wrong password.
    l.attempt("nobody", "guess");
    QCOMPARE(dlg.failureCount(), 3);
    QCOMPARE(m_env->msg->texts(), QStringList({kWrongPassword, kWrongPassword, kWrongPassword, kNoSuchOperator}));
    // Failures below the limit write no log row; only the attempt that ends the dialog logs.
    QVERIFY(m_env->logRows().isEmpty());

    // This is the fourth wrong password, which pushes failureCount past 3. The dialog is rejected
    // with an error-kind message instead of an information message.
    l.attempt("Zhang", "Secret2");
    QCOMPARE(dlg.outcome(), TfrmOperLogin::Terminate);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(m_env->msg->messages.last().text, QStringLiteral("非法操作员!"));
    QCOMPARE(m_env->msg->messages.last().kind, int(MsgError));
    // Nobody is logged in at start-up: the entry has no operator.
    QCOMPARE(m_env->logRows(), QStringList{"|登录失败！"});
    QCOMPARE(LoginState::instance().CurrentOperator, QString());
    // The right password no longer helps.
    l.attempt("Zhang", "Secret1");
    QCOMPARE(dlg.outcome(), TfrmOperLogin::Terminate);
    QCOMPARE(LoginState::instance().CurrentOperator, QString());
}

// In change mode the fourth wrong password cancels the change and keeps the previous operator's
// state, rights and status text.
void TestLogin::fourthWrongPasswordWhenChangingKeepsThePreviousOperator()
{
    // Zhang is granted only right 201. The check on 202 below therefore shows whether admin's
    // rights survived the failed change.
    m_env->addOperator("Zhang", "Secret1", false, QString(), 0, QString(), {"201"});
    FakeMainWindow main;
    // Logs admin in directly, without a dialog, so the change dialog has a previous operator to
    // keep.
    QVERIFY(TfrmOperLogin::ApplyLogin(&main, "admin"));
    QVERIFY(main.command("202")->isVisible());
    m_env->msg->clear();
    // The log row count is taken here, so the later mid() compares only rows written by the change
    // dialog.
    const int logBefore = m_env->logRows().size();

    TfrmOperLogin dlg(&main, TfrmOperLogin::ChangeMode);
    Login l(&dlg);
    for (int i = 0; i < 3; ++i)
        l.attempt("Zhang", "nope");
    QCOMPARE(dlg.outcome(), TfrmOperLogin::Open);
    QCOMPARE(m_env->msg->texts(), QStringList({kWrongPassword, kWrongPassword, kWrongPassword}));
    // The right name in another case, but the password differs in case, so this is the fourth
    // wrong password and not a login.
    l.attempt("zhang", "SECRET1");
    QCOMPARE(dlg.outcome(), TfrmOperLogin::Cancelled);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(m_env->msg->messages.last().text, QStringLiteral("更换操作员失败!"));
    QCOMPARE(m_env->msg->messages.last().kind, int(MsgError));
    // The failure row carries the operator who stays logged in, unlike the start-up failure row,
    // which has an empty operator part.
    QCOMPARE(m_env->logRows().mid(logBefore), QStringList{"admin|更换操作员失败！"});
    QCOMPARE(LoginState::instance().CurrentOperator, QStringLiteral("admin"));
    QVERIFY(main.command("202")->isVisible());
    QCOMPARE(main.findChild<QLabel *>("StatusBar1Panel1")->text(), QStringLiteral("admin"));
}

// Covers each way of leaving without logging in. At start-up this means Terminate, when changing
// operator it means Cancelled, and the close button has no effect.
void TestLogin::cancelEscapeAndCloseButton()
{
    {
        TfrmOperLogin dlg(nullptr, TfrmOperLogin::StartupMode);
        // A temporary Login is enough here because only its cancel pointer is needed.
        Login(&dlg).cancel->click();
        QCOMPARE(dlg.outcome(), TfrmOperLogin::Terminate);
    }
    {
        TfrmOperLogin dlg(nullptr, TfrmOperLogin::StartupMode);
        dlg.show();
        // Escape acts like Cancel, so a start-up dialog ends with Terminate.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.outcome(), TfrmOperLogin::Terminate);
    }
    // Change mode is entered with admin already logged in, so the cancel below can be seen to keep
    // admin.
    m_env->loginAs("admin");
    {
        TfrmOperLogin dlg(nullptr, TfrmOperLogin::ChangeMode);
        Login l(&dlg);
        l.name->setEditText("Zhang");
        l.cancel->click();
        // A typed but unconfirmed name has no effect, and the previous operator stays current.
        QCOMPARE(dlg.outcome(), TfrmOperLogin::Cancelled);
        QCOMPARE(LoginState::instance().CurrentOperator, QStringLiteral("admin"));
    }
    {
        // The window's close button and Alt+F4 do not close it.
        TfrmOperLogin dlg(nullptr, TfrmOperLogin::StartupMode);
        dlg.show();
        // QWidget::close returns false when the close event is ignored, so the dialog stays
        // visible and Open.
        QVERIFY(!dlg.close());
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.outcome(), TfrmOperLogin::Open);
    }
    // None of the ways of leaving produces a message or a log row.
    QVERIFY(m_env->msg->messages.isEmpty());
    QVERIFY(m_env->logRows().isEmpty());
}

// A successful start-up login fills every LoginState field from the operator row, SysInfo and
// KeyValue, stores the name in settings, updates the status bar, logs the login and applies
// rights. A later change replaces all of it.
void TestLogin::loginFillsTheLoginStateAndLogsIt()
{
    // The operator has department scope 2, meaning a listed set, with two permitted departments
    // and only right 102.
    m_env->addOperator("设备员", "pw", false, "设备科", 2, "'设备科','财务科'", {"102"});
    m_env->db().exec("update SysInfo set F_Code = ?", {QStringLiteral("东方机械厂")});
    m_env->db().exec("update KeyValue set F_Value = '自编号' where F_ID = 1");
    // KeyValue rows 13, 14 and 15 hold the decimal counts for quantities, prices and amounts, from
    // which the three formats are built.
    m_env->db().exec("update KeyValue set F_Value = '3' where F_ID = 13");
    m_env->db().exec("update KeyValue set F_Value = '1' where F_ID = 14");
    m_env->db().exec("update KeyValue set F_Value = '0' where F_ID = 15");
    FakeMainWindow main;

    TfrmOperLogin dlg(&main, TfrmOperLogin::StartupMode);
    // The trailing blank is dropped from CurrentOperator and from the stored setting.
    Login(&dlg).attempt("设备员 ", "pw");
    QCOMPARE(dlg.outcome(), TfrmOperLogin::LoggedIn);
    LoginState &s = LoginState::instance();
    QCOMPARE(s.CurrentOperator, QStringLiteral("设备员"));
    QCOMPARE(s.CompanyName, QStringLiteral("东方机械厂"));
    QCOMPARE(s.OperatorDept, QStringLiteral("设备科"));
    QCOMPARE(s.PermittedDepts, QStringLiteral("'设备科','财务科'"));
    QCOMPARE(s.DeptScope, 2);
    QCOMPARE(s.OptionValues[1], QStringLiteral("自编号"));
    QCOMPARE(s.OptionValues[13], QStringLiteral("3"));
    // 3 decimals of quantities, 1 of prices, 0 of amounts.
    QCOMPARE(s.QtyFormat, QStringLiteral("0.###"));
    QCOMPARE(s.PriceFormat, QStringLiteral("￥,0.0"));
    QCOMPARE(s.AmountFormat, QStringLiteral("￥,0."));
    QCOMPARE(m_env->dm->settings().readString("Config", "CurOperName"), QStringLiteral("设备员"));
    // Unlike CurrentOperator and the stored setting, the status bar panel text ends with a blank.
    QCOMPARE(main.findChild<QLabel *>("StatusBar1Panel1")->text(), QStringLiteral("设备员 "));
    // Log rows read as operator|text; a start-up login writes exactly one row.
    QCOMPARE(m_env->logRows(), QStringList{"设备员|登录系统"});
    QVERIFY(main.command("102")->isVisible());
    QVERIFY(!main.command("103")->isVisible());

    // Changing to the administrator replaces the whole state.
    TfrmOperLogin change(&main, TfrmOperLogin::ChangeMode);
    // The name keeps the case it was typed in, so "Admin" is what CurrentOperator and the log
    // show.
    Login(&change).attempt("Admin", "");
    QCOMPARE(change.outcome(), TfrmOperLogin::LoggedIn);
    QCOMPARE(s.CurrentOperator, QStringLiteral("Admin"));
    // admin has no operator row of its own, so the department fields are cleared and the scope
    // falls back to 0, meaning all departments.
    QCOMPARE(s.OperatorDept, QString());
    QCOMPARE(s.PermittedDepts, QString());
    QCOMPARE(s.DeptScope, 0);
    // The change row names both the old operator and the new one.
    QCOMPARE(m_env->logRows().last(), QStringLiteral("Admin|更换操作员：由 设备员 更换为 Admin"));
    QVERIFY(main.command("103")->isVisible());

    // An operator row that cannot be found leaves the scope at all departments.
    QVERIFY(TfrmOperLogin::ApplyLogin(nullptr, "ghost"));
    QCOMPARE(s.OperatorDept, QString());
    QCOMPARE(s.DeptScope, 0);
}

// The visible column lists every name expected to be shown. Any other key of the map must map to
// false.
void TestLogin::derivedVisibility_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("visible"); // every other name of the map is hidden

    // Action408 is shown for every operator, even one with no rights at all.
    const QStringList always = {"Action408"};
    QStringList everything = always;
    for (const QString &code : rightCodes())
        everything << "Action" + code;
    // The full set admin sees is made of the actions of all right codes, the five top menus, the
    // seven derived 90x commands, nEditZC and the two mi items.
    everything << "mi100" << "mi200" << "mi300" << "mi400" << "mi500" << "Action901" << "Action902" << "Action903"
               << "Action904" << "Action906" << "Action907" << "Action908" << "nEditZC" << "miBatchType"
               << "miClearEmptyRows";

    QTest::newRow("no right") << "clerk" << QStringList() << always;
    // A granted right also shows its top menu: 407 reveals mi400.
    QTest::newRow("407 alone shows 统计") << "clerk" << QStringList{"407"}
                                          << always + QStringList{"Action407", "mi400"};
    // Some rights reveal derived commands as well: 202 shows 902, 904, nEditZC and miBatchType
    // besides its own action and menu.
    QTest::newRow("202: modify, rename and batch category")
        << "clerk" << QStringList{"202"} << always + QStringList{"Action202", "mi200", "Action902", "Action904", "nEditZC", "miBatchType"};
    QTest::newRow("201 and 203 on the tabs")
        << "clerk" << QStringList{"201", "203"}
        << always + QStringList{"Action201", "Action203", "mi200", "Action901", "Action903"};
    QTest::newRow("211 counts for 编辑") << "clerk" << QStringList{"211"} << always + QStringList{"Action211", "mi200"};
    QTest::newRow("301, 212, 213 on the tabs")
        << "clerk" << QStringList{"301", "212", "213"}
        << always + QStringList{"Action301", "Action212", "Action213", "mi300", "mi200", "Action906", "Action907", "Action908"};
    QTest::newRow("501 shows 清空导入空行") << "clerk" << QStringList{"501"}
                                           << always + QStringList{"Action501", "mi500", "miClearEmptyRows"};
    QTest::newRow("101 and 505") << "clerk" << QStringList{"101", "505"}
                                 << always + QStringList{"Action101", "Action505", "mi100", "mi500"};
    // Granting 408 adds nothing because Action408 is already shown, and 999 has no entry in the
    // map.
    QTest::newRow("unknown code grants nothing") << "clerk" << QStringList{"408", "999"} << always;
    QTest::newRow("admin holds all") << "admin" << QStringList() << everything;
    // The admin name is trimmed and compared without regard to case.
    QTest::newRow("ADMIN with blanks") << "  ADMIN " << QStringList() << everything;
    // Only the name admin holds every right; a longer name containing it is an ordinary operator.
    QTest::newRow("administrator is not admin") << "administrator" << QStringList{"102"}
                                                << always + QStringList{"Action102", "mi100"};
}

void TestLogin::derivedVisibility()
{
    QFETCH(QString, who);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, visible);
    const QHash<QString, bool> map = rightsVisibility(who, QSet<QString>(granted.begin(), granted.end()));
    // 56 keys, one for each name in the admin row's full set. The sum mirrors its groups: 40
    // right-code actions, Action408, five menus, seven 90x commands, nEditZC and two mi items.
    QCOMPARE(map.size(), 40 + 1 + 5 + 7 + 1 + 2);
    // 905 and 909 are not in the map, so applying rights never touches them.
    QVERIFY(!map.contains("Action905"));
    QVERIFY(!map.contains("Action909"));
    QStringList shown;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value())
            shown << it.key();
    // Both lists are sorted, so the hash's iteration order does not affect the comparison.
    shown.sort();
    visible.sort();
    QCOMPARE(shown, visible);
}

// After a restricted login, every hidden command must be unreachable through the menu, toolbar,
// pop-up menu and shortcuts.
void TestLogin::restrictedOperatorReachesNoHiddenCommand()
{
    m_env->addOperator("clerk", "pw", false, QString(), 0, QString(), {"102", "201", "203", "301"});
    FakeMainWindow main;
    // The record tabs set 905 and 909 themselves; the login leaves them alone.
    main.command("905")->setVisible(false);
    main.show();
    main.activateWindow();
    // The window must be active for the shortcut key presses below to reach its actions.
    QVERIFY(QTest::qWaitForWindowActive(&main));

    TfrmOperLogin dlg(&main, TfrmOperLogin::StartupMode);
    Login(&dlg).attempt("CLERK", "pw");
    QCOMPARE(dlg.outcome(), TfrmOperLogin::LoggedIn);

    // The four granted actions, plus Action408, which is always shown, the derived 901, 903 and
    // 906, and the untouched 909.
    const QSet<QString> expected = {"Action102", "Action201", "Action203", "Action301", "Action408",
                                    "Action901", "Action903", "Action906", "Action909"};
    for (const QString &name : main.commandNames()) {
        QAction *a = main.command(name);
        QCOMPARE(a->isVisible(), expected.contains(name));
    }
    QVERIFY(main.menu("mi100")->menuAction()->isVisible());
    QVERIFY(main.menu("mi200")->menuAction()->isVisible());
    QVERIFY(main.menu("mi300")->menuAction()->isVisible());
    QVERIFY(!main.menu("mi400")->menuAction()->isVisible());
    QVERIFY(!main.menu("mi500")->menuAction()->isVisible());

    // Toolbar: only the buttons of visible commands are shown.
    auto *tb = main.findChild<QToolBar *>("ToolBar1");
    for (QAction *a : tb->actions())
        QTRY_COMPARE(tb->widgetForAction(a)->isVisible(), expected.contains(a->objectName()));
    // Pop-up menu: hidden commands take no place in it.
    main.popup->popup(main.mapToGlobal(QPoint(10, 10)));
    for (QAction *a : main.popup->actions())
        QCOMPARE(!main.popup->actionGeometry(a).isEmpty(), expected.contains(a->objectName()));
    main.popup->hide();

    // Shortcuts: each command's key runs it exactly when it is visible.
    for (const QString &name : main.commandNames()) {
        QAction *a = main.command(name);
        for (const QKeySequence &key : a->shortcuts()) {
            const int before = main.runs.value(name);
            QTest::keySequence(&main, key);
            QCOMPARE(main.runs.value(name) - before, expected.contains(name) ? 1 : 0);
        }
    }
    // 408 keeps its key while the 统计 menu is hidden, and Delete runs 203.
    QCOMPARE(main.runs.value("Action408"), 1);
    // Two runs means Action203 carries two shortcuts, both working while it is visible.
    QCOMPARE(main.runs.value("Action203"), 2);
    // Double-click and key handlers go through triggerIfVisible.
    QVERIFY(!triggerIfVisible(main.command("202")));
    QCOMPARE(main.runs.value("Action202"), 0);
    QVERIFY(triggerIfVisible(main.command("201")));

    // After changing to admin every command of the table is there again.
    TfrmOperLogin change(&main, TfrmOperLogin::ChangeMode);
    Login(&change).attempt("admin", "");
    for (const QString &code : rightCodes())
        QVERIFY2(main.command(code)->isVisible(), qPrintable(code));
    QVERIFY(main.menu("mi500")->menuAction()->isVisible());
    // After the change to admin, Ctrl+E now runs 202, which stayed at 0 runs while hidden.
    QTest::keySequence(&main, QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(main.runs.value("Action202"), 1);
}

// OpenLogin runs the dialog modally and returns true only when it ends in a login.
void TestLogin::openLoginRunsModallyAndTellsTheOutcome()
{
    FakeMainWindow main;
    auto drive = [](const QString &who, const QString &pw, bool ok) {
        // The zero-delay timer is queued before OpenLogin blocks, so it fires inside the modal
        // loop and works on the dialog that is then the active modal widget.
        QTimer::singleShot(0, [=] {
            auto *dlg = qobject_cast<TfrmOperLogin *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            Login l(dlg);
            if (ok)
                l.attempt(who, pw);
            else
                l.cancel->click();
        });
    };
    drive("admin", "", true);
    QVERIFY(TfrmOperLogin::OpenLogin(&main, TfrmOperLogin::StartupMode));
    QCOMPARE(LoginState::instance().CurrentOperator, QStringLiteral("admin"));
    // A cancelled change returns false and keeps admin logged in.
    drive(QString(), QString(), false);
    QVERIFY(!TfrmOperLogin::OpenLogin(&main, TfrmOperLogin::ChangeMode));
    QCOMPARE(LoginState::instance().CurrentOperator, QStringLiteral("admin"));
    drive(QString(), QString(), false);
    QVERIFY(!TfrmOperLogin::OpenLogin(&main, TfrmOperLogin::StartupMode));
}

// Return moves focus from the name box to the password field, and keypad Enter moves it on to OK.
// Only Return on OK submits the login.
void TestLogin::enterMovesThroughTheControls()
{
    TfrmOperLogin dlg(nullptr, TfrmOperLogin::StartupMode);
    Login l(&dlg);
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    l.name->setFocus();
    l.name->setEditText("admin");
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    QCOMPARE(dlg.focusWidget(), l.password);
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(dlg.focusWidget(), l.ok);
    // Moving focus with Enter submits nothing; the dialog stays Open until OK is pressed.
    QCOMPARE(dlg.outcome(), TfrmOperLogin::Open);
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    QCOMPARE(dlg.outcome(), TfrmOperLogin::LoggedIn);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
