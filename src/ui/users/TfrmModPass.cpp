/*
 * Lets the logged-in operator replace his own password. The constructor builds three masked fields
 * and two buttons, Execute shows the dialog modally, and the OK button runs change and then closes
 * the window. change reads the operator's stored hash and checks the old password against it. It
 * then requires the two new entries to match and writes the hash of the new one, showing a message
 * at each stop. The outcome is kept in m_result for lastResult.
 */
#include "TfrmModPass.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/EnterKeyNavigator.h"
#include "db/PasswordHash.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "db/OperatorStore.h"
#include "ui/common/StoreAccess.h"
#include "ui/common/TdmData.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace toreval {

TfrmModPass::TfrmModPass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModPass"));
    setWindowTitle(tr("更改密码"));
    auto *root = new QVBoxLayout(this);

    // The operator name is read once, here; the label does not follow a later change of operator.
    lblOperator = new QLabel(tr("当前操作员：") + LoginState::instance().CurrentOperator + QStringLiteral(" "), this);
    lblOperator->setObjectName(QStringLiteral("lblOperator"));
    root->addWidget(lblOperator);

    auto *group = new QGroupBox(tr("更改登录密码"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *form = new QFormLayout(group);
    edtOldPass = new QLineEdit(group);
    edtOldPass->setObjectName(QStringLiteral("edtOldPass"));
    edtNewPass = new QLineEdit(group);
    edtNewPass->setObjectName(QStringLiteral("edtNewPass"));
    edtAdjustPass = new QLineEdit(group);
    edtAdjustPass->setObjectName(QStringLiteral("edtAdjustPass"));
    for (QLineEdit *e : {edtOldPass, edtNewPass, edtAdjustPass}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(180);
    }
    form->addRow(tr("旧密码："), edtOldPass);
    form->addRow(tr("新密码："), edtNewPass);
    form->addRow(tr("再输一遍："), edtAdjustPass);
    root->addWidget(group);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(tr("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(tr("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnOk, btnCancel}) {
        // Auto-default is off, so Enter in a field does not press either button by itself.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmModPass::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject); // Esc too
    new EnterKeyNavigator(this);
    edtOldPass->setFocus();
}

void TfrmModPass::Execute(QWidget *parent)
{
    TfrmModPass dlg(parent);
    DispFormPos(&dlg, 1);
    dlg.exec();
}

TfrmModPass::Result TfrmModPass::change()
{
    const QString op = LoginState::instance().CurrentOperator;
    std::optional<OperatorStore::Credentials> found;
    try {
        Database *db = openDatabase();
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        found = OperatorStore(*db).credentials(op, false);
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
        // A database failure and a missing operator both end as NoOperator; only the failure shows
        // a message.
        return NoOperator;
    }
    if (!found)
        return NoOperator;
    const int id = found->id;
    const QString stored = found->passwordHash;
    if (!PasswordHash::verify(stored, edtOldPass->text())) {
        ShowMess(tr("旧口令输入错误，不能更改！"), MsgWarning);
        return WrongOldPassword;
    }
    // Both entries are compared after trimming, so texts differing only in outer spaces count as
    // equal. Two empty fields also pass, and an empty new password is then hashed and stored.
    if (edtNewPass->text().trimmed() != edtAdjustPass->text().trimmed()) {
        ShowMess(tr("新口令错误，不能更改！"), MsgInformation);
        // Only the new fields are cleared; the old password stays typed in.
        edtNewPass->clear();
        edtAdjustPass->clear();
        return NewPasswordsDiffer;
    }
    try {
        Database *db = openDatabase();
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        // Only the hash of the new text is stored, keyed by the id read in the first lookup.
        OperatorStore(*db).setPassword(id, PasswordHash::hash(edtNewPass->text()));
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return SaveFailed;
    }
    // The log entry and the success message come only after the write returned without a DbError.
    logOperation(tr("更改密码：%1").arg(op));
    ShowMess(tr("更改口令成功！"), MsgInformation);
    return Changed;
}

void TfrmModPass::btnOkClick()
{
    // accept runs for every result, so the window closes even after a wrong old password; callers
    // read the outcome through lastResult.
    m_result = change();
    accept();
}

} // namespace toreval
