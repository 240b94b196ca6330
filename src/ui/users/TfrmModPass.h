#pragma once
// The logged-in operator changes his own password.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace toreval {

class TfrmModPass : public QDialog
{
    Q_OBJECT
public:
    enum Result { NoOperator, WrongOldPassword, NewPasswordsDiffer, Changed, SaveFailed };

    explicit TfrmModPass(QWidget *parent = nullptr);

    // Opens the window modally (command "更改密码").
    static void Execute(QWidget *parent);

    // What the last "确定(&O)" did.
    Result lastResult() const { return m_result; }

public slots:
    // "确定(&O)": runs the change, then closes the window whatever its outcome.
    void btnOkClick();

private:
    Result change();

    Result m_result = NoOperator;
    QLabel *lblOperator;
    QLineEdit *edtOldPass;
    QLineEdit *edtNewPass;
    QLineEdit *edtAdjustPass;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

} // namespace toreval
