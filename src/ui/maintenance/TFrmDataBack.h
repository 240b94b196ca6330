#pragma once
// "系统备份及恢复": the backup folder and the automatic backup mode, backup now
// and restore from a backup file.
#include <QDialog>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace toreval {

class TFrmDataBack : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDataBack(QWidget *parent = nullptr);

    // Command "数据备份恢复": shows the window modally.
    static void Execute(QWidget *parent);

    // What "Yes" to "数据恢复成功,重新启动当前程序吗？" does: ends the program.
    // Tests replace it.
    static void setQuitHandler(std::function<void()> handler);

public slots:
    void btnSelectPathClick();
    void btnOKClick();      // "确定": save the two settings
    void btnBackupClick();  // "备份"
    void btnRestoreClick(); // "恢复"

private:
    // Asks for the password of the operator logged in; true when it was typed right (a wrong
    // one has been told).
    bool askOperatorPassword();

    QLineEdit *m_edtBackPath;
    QButtonGroup *m_mode;
    QPushButton *m_btnRestore;
    QString m_caption;
};

} // namespace toreval
