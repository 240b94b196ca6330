#pragma once
// The asset card ("固定资产资料"): adds, modifies or copies one asset of
// t_Assets. The register opens it on the id of its current asset and hears of
// a saved asset through assetSaved(); the asset picker opens it in picker mode
// to add an asset while one is being chosen.
#include "db/AssetStore.h"

#include <QDialog>
#include <QHash>
#include <QSqlRecord>

#include <functional>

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

    // Moves the list the card was opened on (0 first, 1 prior, 2 next, 3
    // last) and returns the F_ID of the asset then current (0: none).
    using Navigator = std::function<int(int step)>;

    explicit TfrmAssetEdit(QWidget *parent = nullptr);

    // Commands "新增", "修改" and "复制": a card placed over the parent and
    // shown modally in the given mode, on the asset assetId (modify, copy).
    // The caller wires navigation and assetSaved() through prepare.
    static void Execute(QWidget *parent, int mode, int assetId,
                        const std::function<void(TfrmAssetEdit &)> &prepare = {});

    // Fills the card for a mode (0 new, 1 modify the asset assetId, 2 copy
    // it) and shows it modally. Returns the dialog result.
    int ShowEditor(int mode, int assetId = 0);
    // Everything ShowEditor does before the card is shown (tests show the
    // card themselves).
    void PrepareEditor(int mode, int assetId = 0);
    // The navigator's buttons move through the list with this function.
    void setNavigator(Navigator navigator) { m_navigator = std::move(navigator); }
    // Modify flag: caption, continuous-add box and navigator follow it.
    void SetEditMode(bool modify);
    // Fills the controls from the stored asset assetId, or clears them (0).
    void LoadRecord(int assetId);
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

signals:
    // An asset was saved (added, modified or copied); id is its F_ID.
    void assetSaved(int id);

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
    void setDept(const QString &dept);
    bool checkLengths();
    bool plausibleValues();
    // The value to write for a number field: the stored one while the field
    // shows what it showed when loaded (keeps legacy values the editors
    // cannot show, such as a rate over 100 or more decimals).
    QVariant numberToWrite(const char *column, double shown) const;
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
    QSqlRecord m_loaded;                  // the asset as loaded (modify): saved only while unchanged
    QHash<QString, double> m_loadedShown; // number fields as shown right after loading
    Navigator m_navigator;
};

} // namespace toreval
