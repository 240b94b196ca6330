/*
 * Shared pieces of the maintenance dialogs: ButtonRow builds rows of buttons, AskDestructive asks
 * a Yes/No question with No as the default, StoredBackupFolder and BackupIntoFolder handle a
 * manual backup, and TDlgRestoreCode asks for a password. BackupIntoFolder works on dmData's
 * database. It offers to create a missing folder and confirms overwriting an existing backup file.
 * It then runs the backup under a wait cursor and progress dialog, logs the backup, and can
 * compact the database afterwards.
 */
#include "MaintenanceShared.h"

#include "db/SettingsStore.h"
#include "ui/common/StoreAccess.h"
#include "core/AppPaths.h"
#include "db/Backup.h"
#include "ui/common/LongWorkProgress.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TextPromptService.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <typeinfo>

namespace toreval {

QHBoxLayout *ButtonRow(QDialog *dialog, const QList<ButtonDef> &defs)
{
    auto *row = new QHBoxLayout;
    for (const ButtonDef &def : defs) {
        auto *b = new QPushButton(def.text, dialog);
        b->setObjectName(QString::fromLatin1(def.name));
        // With auto-default off, Enter in the dialog does not press the first button of the row.
        b->setAutoDefault(false);
        // A definition without onClick gets a button that rejects the dialog.
        if (def.onClick)
            QObject::connect(b, &QPushButton::clicked, dialog, def.onClick);
        else
            QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(b);
    }
    return row;
}

int AskDestructive(const QString &text, QWidget *parent)
{
    MessageService &service = MessageService::instance();
    // The exact-type test means any installed subclass of MessageService answers the question
    // through show(). Only the plain service uses a QMessageBox, whose default button is No, so
    // Enter declines.
    if (typeid(service) != typeid(MessageService))
        return service.show(text, MsgQuestion, parent); // a replaced service answers itself
    if (!parent)
        parent = QApplication::activeWindow();
    const auto r =
        QMessageBox::question(parent, QObject::tr("请确认"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return r == QMessageBox::Yes ? AnswerYes : AnswerNo;
}

QString StoredBackupFolder()
{
    QString folder;
    // When the store call fails or the stored value is blank, folder stays empty and the default
    // backup folder is returned.
    callStore("StoredBackupFolder", QObject::tr("操作失败，请检查数据连接... "),
              [&folder](Database &db) { folder = SettingsStore(db).backupFolder().trimmed(); });
    return folder.isEmpty() ? AppPaths::defaultBackupFolder() : folder;
}

bool BackupIntoFolder(const QString &folderText, bool askCompact, QWidget *parent)
{
    const QString folder = folderText.trimmed();
    Database *db = dmData ? dmData->database() : nullptr;
    if (!db) {
        ShowMess(QObject::tr("数据备份失败！"), MsgError);
        return false;
    }
    // Blank folder text still asks the question, but then always fails creation with the error
    // message.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (ShowMess(QObject::tr("当前目录") + folder + QObject::tr(" 不存在，是否创建！"), MsgQuestion) != AnswerYes)
            return false;
        if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            ShowMess(QObject::tr("目录") + folder + QObject::tr(" 创建失败,请检测路径是否合法!"), MsgError);
            return false;
        }
    }
    // The backup file is named after the folder and the current day, so a second backup on the
    // same day hits the overwrite question.
    const QString target = Backup::dailyFileName(folder, QDate::currentDate());
    if (QFileInfo::exists(target)) {
        const QString question = QObject::tr("备份文件") + QStringLiteral(" \"") + QDir::toNativeSeparators(target) +
                                 QStringLiteral("\" ") + QObject::tr("已经存在，") + QLatin1Char('\r') +
                                 QObject::tr("真的要复盖当前备份吗？");
        if (AskDestructive(question) != AnswerYes)
            return false;
    }
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    {
        LongWorkProgress progress(parent, QObject::tr("备份"), QObject::tr("正在备份数据，请稍候..."));
        ok = Backup::backupTo(*db, target, &error, progress.progress());
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        qWarning("backup: %s", qPrintable(error));
        ShowMess(QObject::tr("数据备份失败！") + (error.isEmpty() ? QString() : QLatin1Char('\n') + error), MsgError);
        return false;
    }
    // The backup is logged before compaction; a failed compaction is only logged as a warning, and
    // the backup is still reported as successful.
    logOperation(QObject::tr("备份数据：%1").arg(QDir::toNativeSeparators(target)));
    if (askCompact && ShowMess(QObject::tr("是否需要压缩当前数据库！"), MsgQuestion) == AnswerYes) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            LongWorkProgress progress(parent, QObject::tr("压缩修复数据库"), QObject::tr("正在压缩数据库，请稍候..."));
            if (!db->compact(&error, progress.waiting()))
                qWarning("compact: %s", qPrintable(error));
        }
        QApplication::restoreOverrideCursor();
    }
    ShowMess(QObject::tr("数据备份成功！"), MsgInformation);
    return true;
}

TDlgRestoreCode::TDlgRestoreCode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgRestoreCode"));
    setWindowTitle(tr("密码提示"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("请输入恢复密码"), this);
    label->setObjectName(QStringLiteral("lblPrompt"));
    layout->addWidget(label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtCurValue"));
    m_edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TDlgRestoreCode::Ask(QWidget *parent)
{
    TDlgRestoreCode dlg(parent);
    if (TextPromptService::instance().run(&dlg) != QDialog::Accepted)
        return QString();
    // A cancelled dialog returns a null string, and an accepted one returns a non-null string even
    // when nothing was typed, so callers use isNull to tell cancel from an empty password.
    const QString typed = dlg.m_edit->text();
    return typed.isNull() ? QStringLiteral("") : typed; // an empty password is not a cancel
}

} // namespace toreval
