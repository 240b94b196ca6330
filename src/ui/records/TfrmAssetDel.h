#pragma once
// "固定资产清理": scraps the main list's current asset (keeps the row as
// history with the date, kind and reason of the decrease) or deletes it.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace toreval {

class TfrmAssetDel : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAssetDel(QWidget *parent = nullptr);

    // Command "报废": the window placed over the parent, shown modally.
    static void Execute(QWidget *parent);

    // Fills the read-only fields from the main list's current asset and
    // remembers which asset the window is about.
    void LoadCurrentAsset();
    // F_ID of the asset the window shows and scraps (0: none).
    int assetId() const { return m_assetId; }

public slots:
    void Button1Click(); // "删除资料"
    void Button2Click(); // "确定": scrap
    void Button4Click(); // "打印"
    void Button5Click(); // "设置"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refillDelTypes();
    void updateButtons();

    QLineEdit *edtcode;
    QLineEdit *edtName;
    QLineEdit *edtspec;
    QLineEdit *edtFactory;
    QLineEdit *edtGBcode;
    QLineEdit *dtpBuildDate;
    QDateEdit *dtpDelDate;
    QComboBox *cbbDelType;
    QPlainTextEdit *Memo1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *Button4;
    QPushButton *Button5;

    int m_assetId = 0;
    bool m_deleted = false;
};

} // namespace toreval
