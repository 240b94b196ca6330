/*
 * Builds a one-line text prompt whose window title is chosen by the caller, with an optional "..."
 * button beside the field. The caller may preset the field and show the button before calling
 * AskText. AskText then sets the caption, selects the preset text, places the dialog, runs it
 * modally through TextPromptService and returns answer(). The button calls the categoryPicker
 * callback, whose non-empty result replaces the field's text. The overridden accept() keeps the
 * dialog open while the field is blank.
 */
#include "TDLGenterCaption.h"

#include "TextPromptService.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

TDLGenterCaption::TDLGenterCaption(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGenterCaption"));

    m_label = new QLabel(tr("节点名称"), this);
    m_label->setObjectName(QStringLiteral("lblPrompt"));
    m_edtCurValue = new QLineEdit(this);
    m_edtCurValue->setObjectName(QStringLiteral("edtCurValue"));
    m_edtCurValue->setMinimumWidth(260);
    m_label->setBuddy(m_edtCurValue);
    m_sbtype = new QToolButton(this);
    m_sbtype->setObjectName(QStringLiteral("sbtype"));
    m_sbtype->setText(QStringLiteral("..."));
    m_sbtype->setToolTip(tr("选择资产类型"));
    m_sbtype->setFocusPolicy(Qt::NoFocus);
    // Matching the field's height keeps the button level with the field in the row.
    m_sbtype->setFixedHeight(m_edtCurValue->sizeHint().height());
    m_sbtype->hide();
    connect(m_sbtype, &QToolButton::clicked, this, &TDLGenterCaption::pickCategory);

    m_okBtn = new QPushButton(tr("确定"), this);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setDefault(true);
    m_cancelBtn = new QPushButton(tr("取消"), this);
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okBtn, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelBtn, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDLGenterCaption::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDLGenterCaption::reject);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(m_label);
    row->addWidget(m_edtCurValue, 1);
    row->addWidget(m_sbtype);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(row);
    layout->addSpacing(10);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The field has the focus as soon as the dialog first appears, even without prepareText.
    m_edtCurValue->setFocus();
}

void TDLGenterCaption::prepareText(const QString &caption)
{
    setWindowTitle(caption);
    // prepareText never sets the field's text. Selecting whatever the caller preset means the
    // first keystroke replaces it.
    m_edtCurValue->selectAll();
    m_edtCurValue->setFocus();
    // This clears an Accepted result left from an earlier run, so answer() stays "" until the new
    // run is confirmed.
    setResult(Rejected);
}

QString TDLGenterCaption::AskText(const QString &caption)
{
    prepareText(caption);
    DispFormPos(this, 1);
    TextPromptService::instance().run(this);
    return answer();
}

QString TDLGenterCaption::answer() const
{
    return result() == Accepted ? m_edtCurValue->text() : QString();
}

void TDLGenterCaption::setPickerVisible(bool visible)
{
    m_sbtype->setVisible(visible);
}

bool TDLGenterCaption::pickerVisible() const
{
    // isHidden reports the explicit show/hide setting even before the dialog is on screen, whereas
    // isVisible would be false then.
    return !m_sbtype->isHidden();
}

void TDLGenterCaption::accept()
{
    // Only the trimmed text is tested; the untrimmed text is what answer() returns.
    if (m_edtCurValue->text().trimmed().isEmpty()) {
        ShowMess(tr("部门名称不能为空！"), MsgInformation);
        m_edtCurValue->setFocus();
        return;
    }
    QDialog::accept();
}

void TDLGenterCaption::pickCategory()
{
    // With no callback installed the button click is a no-op, and the focus is left where it was.
    if (!categoryPicker)
        return;
    const QString chosen = categoryPicker(this, m_edtCurValue->text());
    if (!chosen.isEmpty())
        m_edtCurValue->setText(chosen);
    // The picker may have taken the focus, so it is returned to the field whether or not anything
    // was chosen.
    m_edtCurValue->setFocus();
}

QString TDLGenterCaption::askText(QWidget *parent, const QString &caption, const QString &initial)
{
    TDLGenterCaption dlg(parent);
    // The field is preset before AskText, because prepareText only selects the existing text.
    dlg.edtCurValue()->setText(initial);
    return dlg.AskText(caption);
}

} // namespace toreval
