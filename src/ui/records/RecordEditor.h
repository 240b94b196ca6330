#pragma once
// The edit windows of change, repair and loan records and the return windows of loans. A window
// opened from a record list picks its asset with the asset picker and moves that list with its
// navigator; a window opened from the register's record tab writes the asset current in the
// register, moves the tab's records and prints a voucher. ShowEditor(0) adds (with "连续新增"),
// ShowEditor(1) modifies the source's current record. A save is one transaction: the record, and
// for a change with "将变更应用到资产台帐中" the asset's new values. A modification is refused
// when another operator changed the record since it was loaded.
#include "db/LifeRecordStore.h"

#include <QDialog>
#include <QHash>
#include <QSqlRecord>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace toreval {

class CheckedDateEdit;
class DataGrid;
class NumberEdit;

class RecordEditor : public QDialog
{
    Q_OBJECT
public:
    enum Variant { ChangeList, ChangeTab, RepairList, RepairTab, LoanList, LoanTab, ReturnList, ReturnTab };
    using Reopen = std::function<void(int id)>; // re-reads the source and makes the record current

    Variant variant() const { return m_variant; }
    RecordKind kind() const;
    bool fromTab() const { return m_variant == ChangeTab || m_variant == RepairTab || m_variant == LoanTab || m_variant == ReturnTab; }
    bool isReturn() const { return m_variant == ReturnList || m_variant == ReturnTab; }

    // Sets the mode and loads the record (mode 1) or clears the window (mode 0), then shows it modally.
    int ShowEditor(int mode);
    // What ShowEditor does before showing the window.
    void prepare(int mode);
    void SetEditMode(bool modify);
    void LoadRecord(bool fromCurrent);
    // The asset lookup after the picker returned a code (list windows): the asset with the code
    // becomes the record's asset; a code of no asset empties the asset's fields. True when found.
    bool pickAsset(const QString &code);
    // The code typed into the code box: an asset with exactly that code becomes the record's
    // asset; otherwise, with offerPicker, the picker opens on the assets whose code begins with
    // the text. True when the box is empty or names the record's asset afterwards.
    bool takeTypedCode(bool offerPicker);
    int mainId() const { return m_mainId; }
    bool modifyMode() const { return m_modify; }
    // The voucher's text objects in the order they are set.
    QList<QPair<QString, QString>> voucherTexts() const;

public slots:
    void Button1Click(); // 确定
    void Button3Click(); // 单据打印
    void Button4Click(); // 单据设置
    void navigate(int step); // 0 first, 1 prior, 2 next, 3 last

protected:
    RecordEditor(Variant variant, DataGrid *source, Reopen reopen, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum FieldType { Text, ReadOnlyText, Combo, Memo, Date, OptionalDate, Money, Number };
    struct Field
    {
        QString column;
        QWidget *widget;
        FieldType type;
        bool trimmed;
        QString caption; // the label without blanks and colon, for messages
    };
    QWidget *addField(const QString &label, const char *name, const QString &column, FieldType type,
                      bool trimmed = true, const QString &codeType = QString(), bool wide = false);
    QVariant fieldValue(const Field &f) const;
    void setFieldValue(const Field &f, const QVariant &v);
    Field *field(const QString &column);
    QString text(const QString &column) const;
    void build();
    bool validate();
    bool plausibleValues();
    QSqlRecord lookupAsset(const QString &code) const;
    void fillAsset(const QSqlRecord &asset);
    RecordFields recordFields() const;
    void fillSummary();
    bool checkRight() const;
    void afterSave(int id);

    Variant m_variant;
    DataGrid *m_source;
    Reopen m_reopen;
    QList<Field> m_fields;
    QGridLayout *m_form = nullptr;
    QObject *m_codeBoxFilter = nullptr; // refills the list boxes when entered
    int m_row = 0;
    int m_col = 0;
    QPlainTextEdit *m_summary = nullptr; // Memo2 / Memo4 / Memo1 of the return windows
    QCheckBox *CheckBox1 = nullptr;      // 连续新增
    QCheckBox *CheckBox2 = nullptr;      // 将变更应用到资产台帐中
    QWidget *DBNavigator1 = nullptr;
    QToolButton *SpeedButton2 = nullptr; // the picker
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    bool m_modify = false;
    int m_mainId = -1;
    int m_recordId = 0;
    QString m_assetCode; // the code of the asset m_mainId names, as loaded or picked
    bool m_picking = false;
    QSqlRecord m_loaded;
    QHash<QString, QVariant> m_loadedValues; // the fields' values right after loading a record
};

#define TOREVAL_RECORD_EDITOR(Name, V)                                                                                 \
    class Name : public RecordEditor                                                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(DataGrid *source, Reopen reopen, QWidget *parent = nullptr)                                               \
            : RecordEditor(V, source, std::move(reopen), parent)                                                      \
        {                                                                                                              \
        }                                                                                                              \
    };

TOREVAL_RECORD_EDITOR(TfrmAssetBGedit, ChangeList)
TOREVAL_RECORD_EDITOR(TfrmAssetBGedit1, ChangeTab)
TOREVAL_RECORD_EDITOR(TfrmAssetWXedit, RepairList)
TOREVAL_RECORD_EDITOR(TfrmAssetWXedit1, RepairTab)
TOREVAL_RECORD_EDITOR(TfrmAssetJYedit, LoanList)
TOREVAL_RECORD_EDITOR(TfrmAssetJYedit1, LoanTab)
TOREVAL_RECORD_EDITOR(TfrmAssetGHedit, ReturnList)
TOREVAL_RECORD_EDITOR(TfrmAssetGHedit1, ReturnTab)
#undef TOREVAL_RECORD_EDITOR

// The register's record-tab commands 新增, 修改 and 归还 of the change, repair and loan tabs.
// Returns false when the tab is none of them.
bool RunRecordTabCommand(QWidget *parent, RecordKind kind, int command);

} // namespace toreval
