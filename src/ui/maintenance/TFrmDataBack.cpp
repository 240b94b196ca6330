/*
 * Edits the backup folder and the automatic backup mode, runs a backup at once, and restores the
 * database from a backup file. The constructor loads the folder from the settings store and the
 * mode from LoginState. btnOKClick writes both back after offering to create a missing folder: the
 * mode goes to LoginState and the "config"/"ibak" setting, the folder to SettingsStore.
 * btnRestoreClick needs command right 503 and the logged-in operator's password, then a file and a
 * destructive confirmation before RestoreService::restore. After a successful restore, "Yes" calls
 * the replaceable quit handler, or exits the application when no handler is set.
 */
#include "TFrmDataBack.h"

#include "db/SettingsStore.h"
#include "ui/common/StoreAccess.h"
#include "MaintenanceShared.h"
#include "TDlgSelectPath.h"

#include "db/OperatorStore.h"
#include "db/PasswordHash.h"
#include "db/RestoreService.h"
#include "ui/common/CommandRights.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {
// An empty handler means QApplication::exit(0); setQuitHandler fills it.
std::function<void()> &quitHandler()
{
    static std::function<void()> h;
    return h;
}
} // namespace

TFrmDataBack::TFrmDataBack(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataBack"));
    m_caption = tr("系统备份及恢复");
    setWindowTitle(m_caption);
    auto *layout = new QVBoxLayout(this);

    auto *pathBox = new QGroupBox(tr("备份路径"), this);
    pathBox->setObjectName(QStringLiteral("gbBackPath"));
    auto *pathLayout = new QVBoxLayout(pathBox);
    auto *row = new QHBoxLayout;
    m_edtBackPath = new QLineEdit(pathBox);
    m_edtBackPath->setObjectName(QStringLiteral("edtBackPath"));
    m_edtBackPath->setMinimumWidth(300);
    row->addWidget(m_edtBackPath, 1);
    auto *pick = new QToolButton(pathBox);
    pick->setObjectName(QStringLiteral("btnSelectPath"));
    pick->setText(QStringLiteral("…"));
    pick->setToolTip(tr("选择文件路径"));
    connect(pick, &QToolButton::clicked, this, &TFrmDataBack::btnSelectPathClick);
    row->addWidget(pick);
    pathLayout->addLayout(row);
    auto *note = new QLabel(tr("注意：路径指的是数据库所在机器上的目录"), pathBox);
    note->setObjectName(QStringLiteral("lblNote"));
    pathLayout->addWidget(note);
    layout->addWidget(pathBox);

    auto *modeBox = new QGroupBox(tr("自动备份"), this);
    modeBox->setObjectName(QStringLiteral("rgBackupMode"));
    auto *modeLayout = new QVBoxLayout(modeBox);
    m_mode = new QButtonGroup(this);
    // Each radio's id in the group equals its mode value 0–3, the same number that is stored and
    // read back.
    const QString modes[] = {tr("不备份"), tr("每次系统启动备份"), tr("每周星期一备份"), tr("每月一号备份")};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(modes[i], modeBox);
        radio->setObjectName(QStringLiteral("rbMode%1").arg(i));
        m_mode->addButton(radio, i);
        modeLayout->addWidget(radio);
    }
    layout->addWidget(modeBox);

    layout->addLayout(ButtonRow(this, {{"btnBackup", tr("备份"), [this] { btnBackupClick(); }},
                                       {"btnRestore", tr("恢复"), [this] { btnRestoreClick(); }},
                                       {"btnOK", tr("确定"), [this] { btnOKClick(); }},
                                       {"btnClose", tr("关闭"), nullptr}}));
    // ButtonRow gives each button its objectName, so the restore button is found by name; it is
    // kept so the restore can disable it while it runs.
    m_btnRestore = findChild<QPushButton *>(QStringLiteral("btnRestore"));

    // The field is filled only when the store call runs the lambda.
    callStore("TFrmDataBack", tr("操作失败，请检查数据连接... "),
              [this](Database &db) { m_edtBackPath->setText(SettingsStore(db).backupFolder()); });
    const int mode = LoginState::instance().BackupMode;
    // A stored mode outside 0–3 (say 7) checks button 0, "不备份".
    if (QAbstractButton *b = m_mode->button(mode >= 0 && mode <= 3 ? mode : 0))
        b->setChecked(true);
    setMinimumWidth(420);
}

void TFrmDataBack::Execute(QWidget *parent)
{
    TFrmDataBack frm(parent);
    DispFormPos(&frm, 1);
    frm.exec();
}

void TFrmDataBack::setQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

void TFrmDataBack::btnSelectPathClick()
{
    // The picker returns the given text on cancel, so an unchanged result leaves the field's own,
    // possibly untrimmed, text alone.
    const QString current = m_edtBackPath->text().trimmed();
    const QString chosen = TDlgSelectPath::Execute(this, current);
    if (chosen != current)
        m_edtBackPath->setText(chosen);
}

void TFrmDataBack::btnOKClick()
{
    const QString folder = m_edtBackPath->text(); // as typed
    // QFileInfo of an empty string is no folder, so an empty field also reaches the create
    // question and then the error at 363.
    if (!QFileInfo(folder).isDir()) {
        if (ShowMess(tr("当前目录") + folder + tr(" 不存在，是否创建！"), MsgQuestion) != AnswerYes) {
            m_edtBackPath->setFocus();
            return;
        }
        // Blank text is refused before mkpath, and the folder is checked again afterwards in case
        // mkpath reported success without making a usable folder.
        if (folder.trimmed().isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            ShowMess(tr("目录") + folder + tr("创建失败,请检测路径是否合法!"), MsgError);
            return;
        }
    }
    // checkedId is -1 when no radio is checked; that is stored as mode 0.
    const int mode = std::max(0, m_mode->checkedId());
    LoginState::instance().BackupMode = mode;
    if (dmData) {
        dmData->settings().writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), mode);
        // The mode has already been written to LoginState and the settings when a failing folder
        // write returns here.
        if (!callStore("TFrmDataBack", tr("操作失败，请检查数据连接... "),
                       [&folder](Database &db) { SettingsStore(db).setBackupFolder(folder); }))
            return;
    }
    logOperation(tr("修改备份设置：目录 %1，自动备份 %2")
                     .arg(QDir::toNativeSeparators(folder), m_mode->button(mode)->text()));
    ShowMess(tr("当前软件设置更改成功！"), MsgInformation);
    accept();
}

void TFrmDataBack::btnBackupClick()
{
    // true: after the backup, the shared routine also asks whether to compact the database.
    BackupIntoFolder(m_edtBackPath->text(), true, this);
}

bool TFrmDataBack::askOperatorPassword()
{
    const QString typed = TDlgRestoreCode::Ask(this);
    // A null string means the prompt was cancelled; an empty typed password is not null and is
    // still checked.
    if (typed.isNull())
        return false;
    std::optional<OperatorStore::Credentials> found;
    if (!callStore("TFrmDataBack", tr("打开操作失败，请检查数据连接... "), [&found](Database &db) {
            found = OperatorStore(db).credentials(LoginState::instance().CurrentOperator, true);
        }))
        return false;
    // The same check as the login's: exact, nothing trimmed.
    if (!found || !PasswordHash::verify(found->passwordHash, typed)) {
        // An unknown operator and a wrong password get the same message.
        ShowMess(tr("对不起,恢复密码错误，你没有恢复数据的权限！"), MsgError);
        return false;
    }
    return true;
}

void TFrmDataBack::btnRestoreClick()
{
    // The operator logged in, who holds the right of this window, confirms with the password.
    if (!CommandRights::require(503) || !askOperatorPassword())
        return;
    // With no database the method ends silently, after the password has already been accepted.
    Database *db = dmData ? dmData->database() : nullptr;
    if (!db)
        return;
    // The button and the title stay changed for the whole file choice and restore; every path
    // through the if below reaches 436–437, which undo both.
    m_btnRestore->setEnabled(false);
    setWindowTitle(tr("正在恢复数据...."));
    // The file dialog opens in the backup folder, showing *.back files first.
    const QString file = FileDialogService::instance().openFile(this, tr("恢复"), m_edtBackPath->text().trimmed(),
                                                                tr("备份文件 (*.back);;所有文件 (*)"));
    // A cancelled file dialog gives an empty name and skips straight to re-enabling.
    if (!file.isEmpty() && AskDestructive(tr("此操作将使上次备份以来的所有数据丢失，是否继续？"), this) == AnswerYes) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const RestoreService::Result r = RestoreService::restore(*db, file);
        QApplication::restoreOverrideCursor();
        if (r.ok()) {
            logOperation(tr("恢复数据：%1").arg(QDir::toNativeSeparators(file)));
            if (ShowMess(tr("数据恢复成功,重新启动当前程序吗？"), MsgQuestion) == AnswerYes) {
                if (quitHandler())
                    quitHandler()();
                else
                    QApplication::exit(0);
            } else if (!db->isOpen()) {
                ShowMess(tr("恢复失败,数据文件已破坏，请联系技术人员处理..."), MsgError);
            }
        } else {
            // An in-use database gets this warning first, followed by the general failure message
            // with the service's error text, when there is one, on its own line.
            if (r.outcome == RestoreService::Outcome::InUse)
                ShowMess(tr("数据库正在被使用！请确定已关闭其它使用该数据库程序！"), MsgWarning);
            ShowMess(tr("恢复失败！") + (r.error.isEmpty() ? QString() : QLatin1Char('\n') + r.error), MsgError);
        }
    }
    m_btnRestore->setEnabled(true);
    setWindowTitle(m_caption);
}

} // namespace toreval
