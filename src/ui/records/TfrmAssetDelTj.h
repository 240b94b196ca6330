#pragma once
// "固定资产清理统计": the history of scrapped assets, by category, department,
// code, name and decrease date; printing, export, and for the operator
// "admin" the final deletion of a scrapped asset.
#include "ui/common/ListWindow.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace toreval {

class ListToolBar;

class CheckedDateEdit;
class DataGrid;

class TfrmAssetDelTj : public ListWindow
{
    Q_OBJECT
public:
    explicit TfrmAssetDelTj(QWidget *parent = nullptr);

    // Command "历史资产": the list, placed as a large window, shown modally.
    static void Execute(QWidget *parent);


public slots:
    void tbQueryClick();
    void tbDelClick();
    void tbPrintClick();
    void tbSetClick();
    void tbExpertClick();

private:
    QLineEdit *edttype;
    QToolButton *SpeedButton3;
    QComboBox *cbbUseDept;
    QLineEdit *edtcode;
    QLineEdit *edtName;
    CheckedDateEdit *dtpFromDate;
    CheckedDateEdit *dtpToDate;
};

} // namespace toreval
