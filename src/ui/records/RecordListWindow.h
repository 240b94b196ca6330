#pragma once
// The list windows of the change, repair and loan records: on the list-window base, the tool
// bar's 新增 修改 (归还) 批准/撤消 删除, the query type and text, the date range, the side list
// of names with its list types and "全部", the approval toggle whose caption and picture follow
// the current record, printing and design of the list and the application form, and export.
// Approved records are neither modified nor deleted here. Every button checks the operator's
// right of the window's command; approval, withdrawal and deletion go to the operation log.
#include "db/LifeRecordStore.h"
#include "ui/common/GridColumn.h"
#include "ui/common/ListWindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace toreval {

class CheckedDateEdit;

class RecordListWindow : public ListWindow
{
    Q_OBJECT
public:
    RecordKind kind() const { return m_def.kind; }
    // The filter the controls make now.
    LifeRecordFilter currentFilter() const;

    // Re-runs the statement and makes current the record with F_ID id, or the last record
    // when id is 0 or no longer listed.
    void reopen(int id = 0);
    bool currentApproved() const;

    // Deletes a record of the kind unless it is approved, as stored (the register's record tabs
    // delete the same way). Says why when nothing was deleted; nothing returned when the
    // database failed (the failure has been shown).
    static std::optional<LifeRecordStore::RemoveOutcome> removeRecord(RecordKind kind, int id);
    // The message for deleting an approved record of the kind.
    static QString notDeletableMessage(RecordKind kind);

public slots:
    void RunQuery();
    void FillSideList();
    void tbNewClick();
    void tbEditClick();
    void tbPZClick();
    void tbDelClick();
    void tbGuiHuanClick(); // loans: 归还
    void printList(bool design);
    void printForm(bool design);
    void tbExpertClick();

protected:
    struct Texts
    {
        QString caption;        // 资产变更记录管理
        QString layoutKey;      // assetbgman
        QString dateLabel;      // 变更日期：自
        QString sheetName;      // 资产变更记录列表
        QString listReport;     // 资产变更记录列表
        QString formReport;     // 资产变更申请表格
        QString listTemplate;   // frAssetBGman.xml
        QString formTemplate;   // frAssetBGman1.xml
        QString notModifiable;  // 此变更已经经过批准，不能修改！
        QString deleteQuestion; // with %1 for the asset's name
        QString logKind;        // 变更记录
        QString rightCode;      // 205
    };
    RecordListWindow(RecordKind kind, const Texts &texts, const QList<GridColumn> &columns, QWidget *parent);

    // Opens the edit window of the kind in mode 0 (new) or 1 (modify).
    virtual void openEditor(int mode) = 0;
    // Loans: opens the return window in mode 0 or 1.
    virtual void openReturn(int mode) { Q_UNUSED(mode); }

private:
    bool allowed() const;
    void updateApprovalButton();
    void updateCount();

    const LifeRecordDef &m_def;
    Texts m_texts;
    QAction *tbNew;
    QAction *tbEdit;
    QAction *tbPZ;
    QAction *tbGuiHuan = nullptr;
    QComboBox *ComboBox1;
    QLineEdit *Edit1;
    CheckedDateEdit *dtpFromDate;
    CheckedDateEdit *dtpToDate;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QCheckBox *CheckBox1 = nullptr; // loans: 包含已归还
    QWidget *m_side;
    QComboBox *cbbListType;
    QTableWidget *vleList;
    QPushButton *Button1;
    bool m_filling = false;
};

class TfrmAssetBGman : public RecordListWindow
{
    Q_OBJECT
public:
    explicit TfrmAssetBGman(QWidget *parent = nullptr);
    static void Execute(QWidget *parent); // command 变更

protected:
    void openEditor(int mode) override;
};

class TfrmAssetWXman : public RecordListWindow
{
    Q_OBJECT
public:
    explicit TfrmAssetWXman(QWidget *parent = nullptr);
    static void Execute(QWidget *parent); // command 维修

protected:
    void openEditor(int mode) override;
};

class TfrmAssetJYman : public RecordListWindow
{
    Q_OBJECT
public:
    explicit TfrmAssetJYman(QWidget *parent = nullptr);
    static void Execute(QWidget *parent); // command 借用

protected:
    void openEditor(int mode) override;
    void openReturn(int mode) override;
};

} // namespace toreval
