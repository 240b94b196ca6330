#pragma once
// The asset card ("固定资产资料"): adds, modifies or copies one asset of
// t_Assets. The main window opens it on its current asset; the asset picker
// opens it in picker mode to add an asset while one is being chosen.
#include "db/AssetStore.h"

#include <QDialog>
#include <QSqlRecord>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace toreval {

class CheckedDateEdit;
class NumberEdit;

class TfrmAssetEdit : public QDialog
{
    Q_OBJECT
public:
    enum Mode { NewMode = 0, ModifyMode = 1, CopyMode = 2 };

    explicit TfrmAssetEdit(QWidget *parent = nullptr);

    // Commands "新增", "修改" and "复制": a card placed over the parent and
    // shown modally in the given mode.
    static void Execute(QWidget *parent, int mode);

    // Fills the card for a mode (0 new, 1 modify the main list's current
    // asset, 2 copy it) and shows it modally. Returns the dialog result.
    int ShowEditor(int mode);
    // Everything ShowEditor does before the card is shown (tests show the
    // card themselves).
    void PrepareEditor(int mode);
    // Modify flag: caption, continuous-add box and navigator follow it.
    void SetEditMode(bool modify);
    // Fills the controls from the main list's current asset, or clears them.
    void LoadRecord(bool fromCurrent);
    // The asset picker's "新增单位": new mode without continuous add, without
    // navigator and without touching the main list.
    void SetPickerMode();

    bool isModify() const { return m_modify; }
    bool isPicker() const { return m_picker; }
    int mode() const { return m_mode; }
    // F_ID of the asset being modified (0 in new and copy mode).
    int currentId() const { return m_currentId; }
    // F_ID of the row the last successful save wrote (0 before any).
    int savedId() const { return m_savedId; }

public slots:
    void Button1Click(); // "确定": validates and saves
    void navigate(int step); // record navigator: 0 first, 1 prior, 2 next, 3 last

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void applyOpening();
    void applyDeptScope();
    void refillList(QComboBox *box);
    void recomputeOriginValue();
    void recomputeEndValue();
    QSqlRecord currentAssetRecord() const;
    bool checkLengths();
    bool plausibleValues();
    AssetStore::SaveOutcome save();

    // asset information
    QLineEdit *edtcode;
    QLineEdit *edtName;
    QLineEdit *edtGBcode;
    QLineEdit *edtspec;
    QLineEdit *edttype;
    QToolButton *SpeedButton3;
    CheckedDateEdit *dtpBuildDate;
    QPlainTextEdit *Memo1;
    QLineEdit *edtFactory;
    QLineEdit *edtAddress;
    QComboBox *cbbUser;
    QComboBox *cbbUseDept;
    QComboBox *cbbUseState;
    NumberEdit *rceAmount;
    NumberEdit *cePrice;
    QComboBox *cbbUnit;
    NumberEdit *ceOriginValue;
    QSpinBox *rceRate;
    NumberEdit *ceEndValue;
    QComboBox *cbbAddtype;
    CheckedDateEdit *dtpBegDate;
    QComboBox *cbbMethod;
    QSpinBox *rceUseYears;
    QPlainTextEdit *memo2;
    QCheckBox *cbDelFlag;
    QLineEdit *edtZF[6];
    NumberEdit *rceSZ[3];
    CheckedDateEdit *dtpRQ[3];
    QLabel *lblZF[6];
    QLabel *lblSZ[3];
    QLabel *lblRQ[3];

    // bottom bar
    QCheckBox *CheckBox1;
    QWidget *DBNavigator1;
    QPushButton *Button1;
    QPushButton *Button2;

    bool m_modify = false;
    bool m_picker = false;
    QString m_loadedForm; // the editors' values as loaded, to notice typed changes
    int m_mode = NewMode;
    int m_currentId = 0;
    int m_mainId = 0; // F_mainID written on modify
    int m_savedId = 0;
};

} // namespace toreval
