#pragma once
// What the maintenance windows share: the question that destroys data (its
// default button is No, so Enter never destroys), the backup into the backup
// folder with its questions, and the password prompt of the restore.
#include <QDialog>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLineEdit;

namespace toreval {

// A row of push buttons, each named (objectName) and captioned; a button
// without a handler closes the dialog (reject).
struct ButtonDef
{
    const char *name;
    QString text;
    std::function<void()> onClick;
};
QHBoxLayout *ButtonRow(QDialog *dialog, const QList<ButtonDef> &defs);

// A kind 1 question whose default answer is No. Returns AnswerYes or AnswerNo.
int AskDestructive(const QString &text, QWidget *parent = nullptr);

// The backup folder stored in SysInfo (the program's backup folder when empty).
QString StoredBackupFolder();

// "备份" into folder (trimmed): offers to create a missing folder, asks before
// replacing today's backup file, writes it, logs it. With askCompact, asks
// whether to compact the database afterwards. Shows every message itself;
// returns true when the backup was written.
bool BackupIntoFolder(const QString &folder, bool askCompact, QWidget *parent = nullptr);

// The restore's password prompt ("密码提示", "请输入恢复密码": the password of the
// operator logged in), answered through the text prompt service (its field is
// "edtCurValue", its button "OKBtn").
class TDlgRestoreCode : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgRestoreCode(QWidget *parent = nullptr);
    // The typed password; a null string when cancelled.
    static QString Ask(QWidget *parent);

private:
    QLineEdit *m_edit;
};

} // namespace toreval
