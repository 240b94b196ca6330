#pragma once
// The accessory editor ("设备附件"): adds and modifies the accessories (T_SetREC) of the
// register's current asset. Its navigator moves the register's accessory tab.
#include "db/AttachmentStore.h"
#include "ui/records/AttachmentEditWindow.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace toreval {

class NumberEdit;

class TfrmSETrecEdit : public AttachmentEditWindow
{
    Q_OBJECT
public:
    explicit TfrmSETrecEdit(QWidget *parent = nullptr);
    // The tab's "新增" (mode 0) and "修改" (mode 1).
    static void Execute(QWidget *parent, int mode);

    void LoadRecord(bool fromCurrent) override;
    AccessoryRecord input() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    int addRecord(AttachmentStore &store, int mainId) override;
    AttachmentStore::Outcome updateRecord(AttachmentStore &store) override;
    QWidget *firstControl() const override;
    QString logKind() const override;
    QString logName() const override;
    bool validate() override;

private:
    void recomputeTotal();

    QLineEdit *edtCode, *edtName, *edtSpec, *edtAddress;
    QComboBox *cbbUnit;
    NumberEdit *cePrice, *rceAmount, *ceTotalPrice;
    QPlainTextEdit *memo1, *Memo2;
    AccessoryRecord m_loaded;
};

} // namespace toreval
