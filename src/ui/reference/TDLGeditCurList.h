#pragma once
// The value prompt "批量修改当前列": one line of text for the picture commands
// (a picture's name) and the import wizard's batch edit of a column.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace toreval {

class TDLGeditCurList : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGeditCurList(QWidget *parent = nullptr);

    // Replaces the label text (default "请输入要填写的字段值：").
    void SetPrompt(const QString &text);
    QString prompt() const;

    // Puts the initial text in the field and shows the prompt modally (through
    // TextPromptService). Returns the text as entered, or "" when cancelled.
    QString AskValue(const QString &initial);
    // As AskValue, with the caption "提示 ".
    QString AskPictureName(const QString &initial);

    // The non-modal half of AskValue / AskPictureName: fills the field and sets
    // the caption, without showing anything (tests show() and click themselves).
    void prepareValue(const QString &initial);
    void preparePictureName(const QString &initial);
    // The text as entered once the prompt was confirmed; "" while it is open
    // or after it was cancelled.
    QString answer() const;

    QLineEdit *edtCurValue() const { return m_edtCurValue; }
    QPushButton *okButton() const { return m_okBtn; }
    QPushButton *cancelButton() const { return m_cancelBtn; }

    // A prompt for the parent, created and freed here.
    static QString askValue(QWidget *parent, const QString &prompt, const QString &initial = QString());
    static QString askPictureName(QWidget *parent, const QString &initial = QString());

public slots:
    // "确定": refuses a field that is empty after trimming with
    // "当前输入不能为空！" and keeps the prompt open, with the focus in the field.
    //
    // The prompt makes no file-existence test on the name: pictures are kept in
    // the database, not as files in an images folder, and the picture commands
    // handle name clashes themselves.
    void accept() override;

private:
    QString ask(const QString &initial, bool pictureName);

    QLabel *m_label;
    QLineEdit *m_edtCurValue;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;
};

} // namespace toreval
