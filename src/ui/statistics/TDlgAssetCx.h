#pragma once
// "资产查询对话框": describes the assets the register lists by card fields, custom fields,
// register status and date ranges. It returns an asset filter (the operator's department scope,
// typed criteria and the scrapped rule), never statement text; the register lists what the
// filter selects.
#include "core/AssetFilter.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace toreval {

class TickedDate;

class TDlgAssetCx : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgAssetCx(QWidget *parent = nullptr);

    // Shows the dialog modally: the filter when the user confirms, nothing otherwise.
    static std::optional<AssetFilter> Execute(QWidget *parent);

    // The filter the controls describe now: the scope, then the text criteria in their order,
    // the register status and the ticked date bounds. No order is set.
    AssetFilter filter() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *addText(const char *name);
    QComboBox *addCombo(const char *name);

    QLineEdit *edtcode, *edtName, *edtspec, *edtGBcode, *edttype, *edtFactory, *edtMemo1, *edtAddress;
    QComboBox *cbbUseState, *cbbUseDept, *cbbUser;
    QPlainTextEdit *memo2;
    QLineEdit *edtZF[6];
    QLabel *lblZF[6];
    QRadioButton *m_all, *m_inUse, *m_notInUse;
    struct Range
    {
        QCheckBox *box;
        TickedDate *from;
        TickedDate *to;
        QString column;
    };
    QList<Range> m_ranges;
    QPushButton *Button1, *Button2;
};

} // namespace toreval
