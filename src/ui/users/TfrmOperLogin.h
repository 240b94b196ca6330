#pragma once
// The login window: at start-up (mode 0) and to change the operator while the
// program runs (mode 1).
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace toreval {

class TfrmOperLogin : public QDialog
{
    Q_OBJECT
public:
    enum Mode { StartupMode = 0, ChangeMode = 1 };
    // How the window ended.
    enum Outcome {
        Open,       // still open
        LoggedIn,   // closed with OK: the operator is logged in, rights applied
        Cancelled,  // closed with Cancel in change mode: nothing changed
        Terminate,  // start-up cancelled or failed: the program ends
    };

    // mainWindow receives the operator's rights and status text (may be null).
    explicit TfrmOperLogin(QWidget *mainWindow, int mode, QWidget *parent = nullptr);

    // OpenLogin: creates the window in the given mode, shows it modally and
    // frees it. Returns true when an operator logged in. In mode 0 a false
    // result means the program must end (cancel, or the fourth wrong password);
    // in mode 1 the previous operator stays logged in.
    static bool OpenLogin(QWidget *mainWindow, int mode);

    // ApplyLogin: fills the login state for the operator name (the text of the
    // name box; trimmed here), stores it as the last operator in the settings,
    // shows it in the main window's status bar (a QLabel named
    // "StatusBar1Panel1" below mainWindow) and applies the rights. Returns
    // false, after a message, when the option values cannot be read; the login
    // does not complete then.
    static bool ApplyLogin(QWidget *mainWindow, const QString &operatorText);

    int mode() const { return m_mode; }
    int failureCount() const { return m_failures; }
    Outcome outcome() const { return m_outcome; }

public slots:
    void btnOkClick();
    void btnCancelClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Esc: as "取消"

private:
    void finish(Outcome outcome);

    QWidget *m_mainWindow;
    int m_mode;
    int m_failures = 0;
    Outcome m_outcome = Open;

    QComboBox *cbbOperName;
    QLineEdit *edtPassWord;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

} // namespace toreval
