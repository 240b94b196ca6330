#pragma once
// The document editor ("设备文档信息"): adds and modifies the documents (T_FileREC) of the
// register's current asset; a document may name a file, chosen with the file chooser and
// opened with the desktop's program. Its navigator moves the register's document tab.
#include "db/AttachmentStore.h"
#include "ui/records/AttachmentEditWindow.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace toreval {

class TfrmFileRecEdit : public AttachmentEditWindow
{
    Q_OBJECT
public:
    explicit TfrmFileRecEdit(QWidget *parent = nullptr);
    static void Execute(QWidget *parent, int mode);

    void LoadRecord(bool fromCurrent) override;
    DocumentRecord input() const;

public slots:
    void chooseFile(); // SpeedButton1
    void openFile();   // BitBtn1 "打开"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool validate() override;
    int addRecord(AttachmentStore &store, int mainId) override;
    AttachmentStore::Outcome updateRecord(AttachmentStore &store) override;
    QWidget *firstControl() const override;
    QString logKind() const override;
    QString logName() const override;

private:
    QDateEdit *dtpFileDate;
    QComboBox *cbbFileType, *cbbEmpName;
    QLineEdit *edtFileName, *edtAddress;
    QToolButton *SpeedButton1;
    QPushButton *BitBtn1;
    QPlainTextEdit *memo1, *Memo2, *Memo3;
    DocumentRecord m_loaded;
};

} // namespace toreval
