#pragma once
// "固定资产清理": scraps an asset (keeps the row as history with the date,
// kind and reason of the decrease) or deletes it. The register opens it on the
// id of its current asset and hears of the change through assetRemoved().
#include <QDialog>

#include <functional>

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
    explicit TfrmAssetDel(int assetId = 0, QWidget *parent = nullptr);

    // Command "报废": the window on the asset assetId placed over the parent,
    // shown modally; prepare wires it to the caller first.
    static void Execute(QWidget *parent, int assetId, const std::function<void(TfrmAssetDel &)> &prepare = {});

    // Fills the read-only fields from the stored asset and remembers which
    // asset the window is about (0 or a missing asset: none).
    void LoadAsset(int assetId);
    // F_ID of the asset the window shows and scraps (0: none).
    int assetId() const { return m_assetId; }

signals:
    // The asset was scrapped or deleted: it left the register's list.
    void assetRemoved();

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
