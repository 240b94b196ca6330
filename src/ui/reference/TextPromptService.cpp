/*
 * Holds one replaceable service that shows prompt dialogs, created lazily as the default one. The
 * scripted variant records each prompt and answers from a queue by filling the value field and
 * clicking OK.
 */
#include "TextPromptService.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace toreval {

namespace {
std::shared_ptr<TextPromptService> &slot()
{
    // Installing a null service makes instance() create a new default service on its next call.
    static std::shared_ptr<TextPromptService> s;
    return s;
}
} // namespace

int TextPromptService::run(QDialog *prompt)
{
    return prompt->exec();
}

TextPromptService &TextPromptService::instance()
{
    if (!slot())
        slot() = std::make_shared<TextPromptService>();
    return *slot();
}

void TextPromptService::install(std::shared_ptr<TextPromptService> service)
{
    slot() = std::move(service);
}

int ScriptedTextPromptService::run(QDialog *prompt)
{
    auto *field = prompt->findChild<QLineEdit *>(QStringLiteral("edtCurValue"));
    auto *label = prompt->findChild<QLabel *>(QStringLiteral("lblPrompt"));
    auto *picker = prompt->findChild<QAbstractButton *>(QStringLiteral("sbtype"));
    calls.append({prompt->objectName(), prompt->windowTitle(), label ? label->text() : QString(),
                  field ? field->text() : QString(), picker && !picker->isHidden()});

    // The result is set to rejected first, so a click that does not accept leaves the result
    // rejected.
    prompt->setResult(QDialog::Rejected);
    const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
    auto *ok = prompt->findChild<QAbstractButton *>(QStringLiteral("OKBtn"));
    // An empty queue gives a null answer and rejects the prompt, as does a prompt without the
    // value field or the OK button.
    if (answer.isNull() || !field || !ok) {
        prompt->reject();
        return QDialog::Rejected;
    }
    field->setText(answer);
    ok->click();
    if (prompt->result() != QDialog::Accepted)
        prompt->reject();
    return prompt->result();
}

} // namespace toreval
