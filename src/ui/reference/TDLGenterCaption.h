#pragma once
// The caption prompt: one line of text under a caption the caller chooses, for
// a category's name (category tree window) and the register's batch change of
// category, where its category-picker button is shown.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace toreval {

class TDLGenterCaption : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGenterCaption(QWidget *parent = nullptr);

    // Sets the caption and shows the prompt modally (through TextPromptService).
    // Returns the text as typed, or "" when cancelled. The caller may preset the
    // field (edtCurValue()->setText) and show the picker button first.
    QString AskText(const QString &caption);

    // The non-modal half of AskText: sets the caption without showing anything
    // (tests show() and click themselves).
    void prepareText(const QString &caption);
    // The text as typed once the prompt was confirmed; "" while it is open or
    // after it was cancelled.
    QString answer() const;

    // The category-picker button `sbtype`, hidden unless shown here.
    void setPickerVisible(bool visible);
    bool pickerVisible() const;

    // Called by the picker button with the prompt as parent and the field's
    // text; its answer (the chosen category path) replaces the field's text. An
    // empty answer leaves the field as it is. Unset, the button does nothing.
    // The category tree window provides it (installCategoryPicker).
    std::function<QString(QWidget *parent, const QString &current)> categoryPicker;

    QLineEdit *edtCurValue() const { return m_edtCurValue; }
    QToolButton *pickerButton() const { return m_sbtype; }
    QPushButton *okButton() const { return m_okBtn; }
    QPushButton *cancelButton() const { return m_cancelBtn; }

    // A prompt for the parent, created and freed here, with the field preset to
    // `initial` and the picker button hidden.
    static QString askText(QWidget *parent, const QString &caption, const QString &initial = QString());

public slots:
    // "确定": refuses a field that is empty after trimming with
    // "部门名称不能为空！" and keeps the prompt open, with the focus in the field.
    void accept() override;
    // The picker button: see categoryPicker.
    void pickCategory();

private:
    QLabel *m_label;
    QLineEdit *m_edtCurValue;
    QToolButton *m_sbtype;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;
};

} // namespace toreval
