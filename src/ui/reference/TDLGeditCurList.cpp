/*
 * Builds a one-line value prompt with a wrapping label, a field and OK/Cancel buttons. AskValue
 * and AskPictureName both go through ask(), which fills the field, places the dialog, runs it
 * modally through TextPromptService and then reads answer(). answer() depends on the dialog
 * result, and each prepare call resets that result to Rejected. The overridden accept() keeps the
 * dialog open while the field is blank. The static helpers build a dialog on the stack, so each
 * call gets a fresh dialog and the caption of a picture-name prompt cannot carry over.
 */
#include "TDLGeditCurList.h"

#include "TextPromptService.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace toreval {

TDLGeditCurList::TDLGeditCurList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGeditCurList"));
    setWindowTitle(tr("批量修改当前列"));

    m_label = new QLabel(tr("请输入要填写的字段值："), this);
    m_label->setObjectName(QStringLiteral("lblPrompt"));
    m_label->setWordWrap(true);
    m_edtCurValue = new QLineEdit(this);
    m_edtCurValue->setObjectName(QStringLiteral("edtCurValue"));
    m_edtCurValue->setMinimumWidth(320);
    m_label->setBuddy(m_edtCurValue);

    m_okBtn = new QPushButton(tr("确定"), this);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setDefault(true);
    m_cancelBtn = new QPushButton(tr("取消"), this);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okBtn, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelBtn, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDLGeditCurList::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDLGeditCurList::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(m_label);
    layout->addWidget(m_edtCurValue);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // With a fixed size constraint the dialog follows the layout's size hint, so it grows or
    // shrinks when a longer or shorter prompt wraps to a different number of lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDLGeditCurList::SetPrompt(const QString &text)
{
    if (m_label->text() != text)
        m_label->setText(text);
}

QString TDLGeditCurList::prompt() const
{
    return m_label->text();
}

void TDLGeditCurList::prepareValue(const QString &initial)
{
    m_edtCurValue->setText(initial);
    m_edtCurValue->selectAll();
    m_edtCurValue->setFocus();
    // The result may still be Accepted from an earlier run of the same dialog. Resetting it makes
    // answer() return "" until accept() succeeds again.
    setResult(Rejected);
}

void TDLGeditCurList::preparePictureName(const QString &initial)
{
    // prepareValue never resets the title, so on a reused instance this caption stays for later
    // AskValue calls.
    setWindowTitle(tr("提示 "));
    prepareValue(initial);
}

QString TDLGeditCurList::answer() const
{
    // The text is returned untrimmed. Typing "  a " returns "  a ", even though accept() tested
    // the trimmed text.
    return result() == Accepted ? m_edtCurValue->text() : QString();
}

QString TDLGeditCurList::ask(const QString &initial, bool pictureName)
{
    if (pictureName)
        preparePictureName(initial);
    else
        prepareValue(initial);
    // The dialog is placed before it is run, so it appears already in position.
    DispFormPos(this, 1);
    TextPromptService::instance().run(this);
    return answer();
}

QString TDLGeditCurList::AskValue(const QString &initial)
{
    return ask(initial, false);
}

QString TDLGeditCurList::AskPictureName(const QString &initial)
{
    return ask(initial, true);
}

void TDLGeditCurList::accept()
{
    // A field holding only spaces counts as empty: "   " is refused, while " x" is accepted.
    if (m_edtCurValue->text().trimmed().isEmpty()) {
        ShowMess(tr("当前输入不能为空！"), MsgInformation);
        m_edtCurValue->setFocus();
        return;
    }
    QDialog::accept();
}

QString TDLGeditCurList::askValue(QWidget *parent, const QString &prompt, const QString &initial)
{
    TDLGeditCurList dlg(parent);
    // An empty prompt keeps the constructor's default label text.
    if (!prompt.isEmpty())
        dlg.SetPrompt(prompt);
    return dlg.AskValue(initial);
}

QString TDLGeditCurList::askPictureName(QWidget *parent, const QString &initial)
{
    TDLGeditCurList dlg(parent);
    return dlg.AskPictureName(initial);
}

} // namespace toreval
