#pragma once
// The operator list ("操作员权限管理"): operators with their department, the
// description and scope of the current one, and new/modify/delete.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace toreval {

class DataGrid;

class TfrmOperGl : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOperGl(QWidget *parent = nullptr);

    // Opens the window modally (command "用户权限").
    static void Execute(QWidget *parent);

    // Reads the list again; moves to the operator of that name when given.
    void reload(const QString &locateName = QString());
    DataGrid *grid() const { return DBGridEh1; }

public slots:
    void btnAddClick();    // "新增": the editor in new mode
    void btnEditClick();   // "修改" and a double click: the editor on the current operator
    void btnDeleteClick(); // "删除"

private:
    void showCurrent();
    QString currentName() const;

    DataGrid *DBGridEh1;
    QPlainTextEdit *memMem;
    QGroupBox *gbScope;
    QRadioButton *rbScope[3];
    QLineEdit *edtDeptQX;
    QCheckBox *chkShowDisabled;
    QPushButton *btnAdd;
    QPushButton *btnEdit;
    QPushButton *btnDelete;
    QPushButton *btnClose;
};

} // namespace toreval
