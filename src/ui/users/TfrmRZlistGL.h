#pragma once
// The operation log viewer ("工作日志管理"): filter, sort, browse, print,
// export and clear the rows of LogRec.
#include "ui/common/ListWindow.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;

namespace toreval {

class ListToolBar;

class DataGrid;

class TfrmRZlistGL : public ListWindow
{
    Q_OBJECT
public:
    explicit TfrmRZlistGL(QWidget *parent = nullptr);

    // Opens the viewer modally and maximized (command "工作日志"); when it
    // closes, writes the log entry "操作员日志管理！".
    static void Execute(QWidget *parent);


public slots:
    void tbQueryClick();  // "查询"
    void tbDelClick();    // "清除": deletes the rows of the last query
    void tbPrintClick();  // "打印"
    void tbExpertClick(); // "导出"

private:
    QCheckBox *chkFromDate;
    QDateEdit *dtpFromDate;
    QCheckBox *chkToDate;
    QDateEdit *dtpToDate;
    QComboBox *cbbOperType;
    QComboBox *cbbEmpName;
    int m_maxIdAtQuery = 0; // rows written after the query are never cleared
};

} // namespace toreval
