#pragma once
// The operator editor: name, password, department scope, description, the
// disabled flag and the operator's rights, saved in one transaction.
#include "db/OperatorStore.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace toreval {

class TFrmLimitGl : public QDialog
{
    Q_OBJECT
public:
    enum Mode { NewMode = 0, EditMode = 1 };

    // Fills the pick lists and the list of rights; the window starts in new mode.
    explicit TFrmLimitGl(QWidget *parent = nullptr);

    // New mode: every field empty, not disabled, no right, scope 0.
    void loadNew();
    // Edit mode on the operator with this F_ID. The password fields stay empty:
    // left empty, the password is kept. Returns false when the row is gone.
    bool loadOperator(int id);

    // Opens the editor modally, in new mode (id 0) or on an operator. Returns
    // the saved operator's name, or "" when the editor was closed unsaved.
    static QString Execute(QWidget *parent, int id);

    Mode mode() const { return m_mode; }
    int operatorId() const { return m_id; }
    QString savedName() const { return m_savedName; }

public slots:
    // "保存": validates, writes the operator and its rights in one transaction
    // and closes the window. Returns true when saved.
    bool btnSaveClick();
    void btnSelectAllClick();  // "全选"
    void btnSelectNoneClick(); // "不选"
    void btnDeptQXClick();     // the department picker of cbeDeptQX

private:
    void setScope(int scope);
    int scope() const;
    void layoutRightColumns();
    bool eventFilter(QObject *watched, QEvent *event) override;

    Mode m_mode = NewMode;
    int m_id = 0;
    QString m_oldName;
    std::optional<OperatorStore::Loaded> m_loaded; // the operator as read, to notice a change meanwhile
    QString m_savedName;

    QComboBox *cbbName;
    QLineEdit *edtPassWord;
    QLineEdit *edtRepPass;
    QComboBox *cbbDept;
    QGroupBox *rgDeptFlag;
    QButtonGroup *m_scopeButtons;
    QLineEdit *cbeDeptQX;
    QToolButton *btnDeptQX;
    QPlainTextEdit *Mem1;
    QCheckBox *cbFlag;
    QListWidget *clbOperLimt;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QPushButton *btnSave;
    QPushButton *btnClose;
};

} // namespace toreval
