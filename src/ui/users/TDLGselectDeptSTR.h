#pragma once
// The department picker of the operator editor: ticks departments and returns
// them as a list of quoted names ('A','B').
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace toreval {

class TDLGselectDeptSTR : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGselectDeptSTR(QWidget *parent = nullptr);

    // Fills the list with the departments and ticks those named in the given
    // list text. Returns false, after the message "没有项目选择！", when there
    // are no departments.
    bool load(const QString &given);
    // The ticked departments in list order as 'A','B'; "" when none is ticked.
    QString selectedText() const;

    // Shows the picker modally; the new list text on "确定", the given text on
    // "取消" or when there is nothing to choose from.
    static QString Execute(QWidget *parent, const QString &given, const QString &caption = QString());

    QListWidget *list() const { return clbDept; }

private:
    void layoutColumns();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QListWidget *clbDept;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

} // namespace toreval
