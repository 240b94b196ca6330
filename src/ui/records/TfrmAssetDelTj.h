#pragma once
// "固定资产清理统计": the history of scrapped assets, by category, department,
// code, name and decrease date; printing, export, and for the operator
// "admin" the final deletion of a scrapped asset.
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

class TfrmAssetDelTj : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAssetDelTj(QWidget *parent = nullptr);

    // Command "历史资产": the list, placed as a large window, shown modally.
    static void Execute(QWidget *parent);

    DataGrid *grid() const { return DBGridEh1; }

public slots:
    void tbQueryClick();
    void tbDelClick();
    void tbFirstClick();
    void tbPriorClick();
    void tbNextClick();
    void tbLastClick();
    void tbPrintClick();
    void tbSetClick();
    void tbExpertClick();

private:
    void saveLayoutAsked();
    bool listEmpty() const;

    ListToolBar *m_toolBar;
    QAction *tbQuery;
    QAction *tbDel;
    QAction *tbFirst;
    QAction *tbPrior;
    QAction *tbNext;
    QAction *tbLast;
    QAction *tbPrint;
    QAction *tbSet;
    QAction *tbExpert;
    QAction *tbExit;
    QLineEdit *edttype;
    QToolButton *SpeedButton3;
    QComboBox *cbbUseDept;
    QLineEdit *edtcode;
    QLineEdit *edtName;
    CheckedDateEdit *dtpFromDate;
    CheckedDateEdit *dtpToDate;
    DataGrid *DBGridEh1;
    QLabel *m_panels[4];
};

} // namespace toreval
