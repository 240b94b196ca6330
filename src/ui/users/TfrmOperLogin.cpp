/*
 * Runs the operator login, both at program start and when the operator is changed later, and draws
 * its own banner and key images. The constructor builds a fixed-size window, fills the name box
 * with the enabled operators and preselects the last operator from the settings; OpenLogin centres
 * and runs it. btnOkClick checks the typed password against the stored hash. On a match it calls
 * ApplyLogin, which builds a complete new LoginState before replacing the shared one. Each ending
 * passes through finish, which sets m_outcome; while m_outcome is Open, closeEvent refuses to
 * close.
 */
#include "TfrmOperLogin.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/EnterKeyNavigator.h"
#include "Rights.h"
#include "core/IniSettings.h"
#include "db/PasswordHash.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "db/OperatorStore.h"
#include "db/SettingsStore.h"
#include "ui/common/StoreAccess.h"
#include "ui/common/TdmData.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace toreval {

namespace {

QPixmap bannerPixmap(int width, int height)
{
    // The pixmap is not filled first because the gradient rectangle covers every pixel.
    QPixmap pix(width, height);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0.0, QColor(22, 72, 140));
    g.setColorAt(1.0, QColor(70, 140, 205));
    p.fillRect(pix.rect(), g);
    // A few light rings on the right, in the manner of a watermark.
    p.setPen(QPen(QColor(255, 255, 255, 40), 6));
    // Radii 18, 32, 46 and 60 give four rings around a centre 40 px from the right edge and
    // halfway down.
    for (int r = 18; r <= 60; r += 14)
        p.drawEllipse(QPoint(width - 40, height / 2), r, r);
    QFont title = p.font();
    title.setPixelSize(18);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(14, 0, width - 20, height), Qt::AlignVCenter | Qt::AlignLeft,
               QObject::tr("Toreval 固定资产管理软件"));
    return pix;
}

QPixmap keyPixmap(int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    // The shapes below use a 32-unit grid. A size of 40 gives a scale of 1.25, so the 13-unit ring
    // becomes about 16 px.
    p.scale(s, s);
    QPen pen(QColor(120, 84, 10), 1.5);
    p.setPen(pen);
    p.setBrush(QColor(230, 180, 40));
    QPainterPath key;
    key.addEllipse(QRectF(3, 3, 13, 13));
    key.addRect(QRectF(13, 8, 16, 3.5));
    key.addRect(QRectF(22, 11, 3, 5));
    key.addRect(QRectF(26.5, 11, 2.5, 4));
    // simplified merges the overlapping ring, shaft and teeth into one outline, so the pen draws
    // no lines where they meet.
    p.drawPath(key.simplified());
    p.setBrush(Qt::white);
    // The white hole is painted after the body so that it sits on top of it.
    p.drawEllipse(QRectF(6.5, 6.5, 4.5, 4.5));
    return pix;
}

} // namespace

// Any mode other than ChangeMode is stored as StartupMode; mode 5, for example, behaves as
// start-up.
TfrmOperLogin::TfrmOperLogin(QWidget *mainWindow, int mode, QWidget *parent)
    : QDialog(parent), m_mainWindow(mainWindow), m_mode(mode == ChangeMode ? ChangeMode : StartupMode)
{
    setObjectName(QStringLiteral("frmOperLogin"));
    setWindowTitle(tr("登录窗口"));
    // CustomizeWindowHint with only the title hint requests a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(4);

    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("imgBanner"));
    // The width 338 matches the fixed window width set below, so the banner spans the window.
    banner->setPixmap(bannerPixmap(338, 40));
    banner->setFixedHeight(40);
    root->addWidget(banner);

    auto *hint = new QLabel(tr("请输入正确的操作员编号及密码，系统管理员“admin”，系统初始密码为空："), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    auto *hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(10, 0, 10, 0);
    hintRow->addWidget(hint);
    root->addLayout(hintRow);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(10, 0, 10, 0);
    auto *keyIcon = new QLabel(this);
    keyIcon->setObjectName(QStringLiteral("imgKey"));
    keyIcon->setPixmap(keyPixmap(40));
    keyIcon->setFixedSize(44, 44);
    keyIcon->setAlignment(Qt::AlignCenter);
    middle->addWidget(keyIcon, 0, Qt::AlignVCenter);

    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *form = new QFormLayout(group);
    form->setContentsMargins(10, 6, 10, 6);
    form->setVerticalSpacing(6);
    cbbOperName = new QComboBox(group);
    cbbOperName->setObjectName(QStringLiteral("cbbOperName"));
    cbbOperName->setEditable(true);
    // The name can be typed, but typed names are never added to the list.
    cbbOperName->setInsertPolicy(QComboBox::NoInsert);
    edtPassWord = new QLineEdit(group);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    form->addRow(tr("姓  名："), cbbOperName);
    form->addRow(tr("密  码："), edtPassWord);
    middle->addWidget(group, 1);
    root->addLayout(middle);

    root->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addStretch(1);
    btnOk = new QPushButton(tr("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(tr("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnOk, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmOperLogin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOperLogin::btnCancelClick);
    new EnterKeyNavigator(this);

    setFixedSize(338, 223);

    // Opening: the active operators, the last operator preselected, the input method.
    m_failures = 0;
    LoginState &state = LoginState::instance();
    fillCombo(cbbOperName, "TfrmOperLogin", [](Database &db) { return OperatorStore(db).enabledNames(); });
    if (IniSettings *settings = state.settings()) {
        // CurOperName is the name ApplyLogin writes on each successful login.
        cbbOperName->setEditText(settings->readString(QStringLiteral("Config"), QStringLiteral("CurOperName")));
        state.ImeName = settings->readString(QStringLiteral("Config"), QStringLiteral("curImeName"));
    }
    edtPassWord->clear();
    // Focus goes to the password when a name is already present, otherwise to the name box.
    if (cbbOperName->currentText().trimmed().isEmpty())
        cbbOperName->setFocus();
    else
        edtPassWord->setFocus();
}

bool TfrmOperLogin::OpenLogin(QWidget *mainWindow, int mode)
{
    // Only in change mode is the main window the parent; at start-up the dialog has none and is
    // centred on its screen's available area.
    TfrmOperLogin dlg(mainWindow, mode, mode == ChangeMode ? mainWindow : nullptr);
    if (QScreen *screen = dlg.screen()) {
        QRect r(QPoint(0, 0), dlg.size());
        r.moveCenter(screen->availableGeometry().center());
        dlg.move(r.topLeft());
    }
    dlg.exec();
    // The return code of exec is not used; the outcome set by finish decides.
    return dlg.outcome() == LoggedIn;
}

bool TfrmOperLogin::ApplyLogin(QWidget *mainWindow, const QString &operatorText)
{
    LoginState &state = LoginState::instance();
    TdmData *dm = TdmData::instance();
    const QString name = operatorText.trimmed();

    // Everything is read first and the login state replaced as a whole, so a
    // login that cannot complete leaves the previous operator in place.
    LoginState next = state;
    next.CurrentOperator = name;
    next.OperatorDept.clear();
    next.PermittedDepts.clear();
    // The department fields start empty with scope 0 and keep these values when loadByName finds
    // no operator; the login still completes then.
    next.DeptScope = 0;
    try {
        Database *db = dm ? dm->database() : nullptr;
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"), QString());
        next.CompanyName = SettingsStore(*db).companyName();
        if (const std::optional<OperatorStore::Operator> op = OperatorStore(*db).loadByName(name)) {
            next.OperatorDept = op->dept;
            next.PermittedDepts = op->permittedDepts;
            next.DeptScope = op->deptScope;
        }
        // Any DbError from these reads, loadOptionValues included, returns false before the shared
        // state is touched.
        next.loadOptionValues(*db);
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
        return false;
    }
    state = next;
    if (IniSettings *settings = state.settings())
        settings->writeString(QStringLiteral("Config"), QStringLiteral("CurOperName"), name);

    // The status bar and ApplyRights receive the text as typed, before trimming.
    if (mainWindow) {
        if (auto *panel = mainWindow->findChild<QLabel *>(QStringLiteral("StatusBar1Panel1")))
            panel->setText(operatorText);
    }
    ApplyRights(mainWindow, operatorText);
    return true;
}

void TfrmOperLogin::btnOkClick()
{
    // Once finish has run, the outcome is no longer Open, so a late click does nothing.
    if (m_outcome != Open)
        return;
    TdmData *dm = TdmData::instance();
    const QString name = cbbOperName->currentText().trimmed();
    if (name.isEmpty()) {
        ShowMess(tr("请选择用户！"), MsgInformation);
        cbbOperName->setFocus();
        return;
    }
    std::optional<OperatorStore::Credentials> found;
    try {
        Database *db = dm ? dm->database() : nullptr;
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"), QString());
        found = OperatorStore(*db).credentials(name, true);
    } catch (const DbError &e) {
        // Not "no such operator": the database could not say.
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
        return;
    }
    // An unknown operator does not count as a failed attempt.
    if (!found) {
        ShowMess(tr("此操作员并不存在，请重新选择操作员！"), MsgInformation);
        cbbOperName->setFocus();
        return;
    }
    const QString stored = found->passwordHash;
    // Exact comparison: letter case matters and nothing is trimmed.
    if (PasswordHash::verify(stored, edtPassWord->text())) {
        // This is read before ApplyLogin replaces the state, so the change-mode log entry can name
        // both operators.
        const QString previous = LoginState::instance().CurrentOperator;
        // A failed ApplyLogin does not raise the failure count.
        if (!ApplyLogin(m_mainWindow, cbbOperName->currentText()))
            return; // the window stays open
        if (m_mode == StartupMode)
            logOperation(tr("登录系统"));
        else
            logOperation(tr("更换操作员：由 %1 更换为 %2").arg(previous, name));
        finish(LoggedIn);
        return;
    }

    ++m_failures;
    // Attempts one to three only warn. The fourth makes m_failures 4 and ends the window.
    if (m_failures < 4) {
        ShowMess(tr("用户名或密码不正确，请重新输入！"), MsgInformation);
        edtPassWord->selectAll();
        edtPassWord->setFocus();
        return;
    }
    // The fourth wrong password; the entry carries the operator logged in now
    // (nobody at start-up, the previous operator when changing).
    if (m_mode == StartupMode) {
        if (dm)
            dm->WriteLog(tr("登录失败！"));
        ShowMess(tr("非法操作员!"), MsgError);
        finish(Terminate);
    } else {
        if (dm)
            dm->WriteLog(tr("更换操作员失败！"));
        ShowMess(tr("更换操作员失败!"), MsgError);
        // In change mode the window closes as Cancelled, and the previous operator stays logged
        // in.
        finish(Cancelled);
    }
}

void TfrmOperLogin::btnCancelClick()
{
    if (m_outcome != Open)
        return;
    // Cancel ends the program at start-up but only closes the window when changing operator.
    finish(m_mode == StartupMode ? Terminate : Cancelled);
}

void TfrmOperLogin::reject()
{
    // Routing Esc here makes it close the window only through finish, with an outcome set.
    btnCancelClick();
}

void TfrmOperLogin::closeEvent(QCloseEvent *event)
{
    // Alt+F4 and the title bar do not close the window: only its buttons do.
    if (m_outcome == Open)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmOperLogin::finish(Outcome outcome)
{
    m_outcome = outcome;
    // Cancelled and Terminate both give Rejected; only m_outcome tells them apart, so it is set
    // before done.
    done(outcome == LoggedIn ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace toreval
