#pragma once
// Runs the one-line text prompts (TDLGeditCurList, TDLGenterCaption) modally.
// Tests install a scripted service that answers them without showing anything,
// as they do for message boxes and file dialogs.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;

namespace toreval {

class TextPromptService
{
public:
    virtual ~TextPromptService() = default;
    // Shows a prepared prompt modally; returns QDialog::Accepted or QDialog::Rejected.
    virtual int run(QDialog *prompt);

    static TextPromptService &instance();
    // Replaces the service (tests); null restores the real one.
    static void install(std::shared_ptr<TextPromptService> service);
};

// Answers prompts from a queue. Each prompt is recorded; the next answer is typed
// into its field `edtCurValue` and confirmed with its OK button, so the prompt's own
// checks run (their messages go to the message service). A null answer, or an
// empty queue, cancels. An answer the prompt refuses leaves it cancelled too.
class ScriptedTextPromptService : public TextPromptService
{
public:
    struct Call
    {
        QString prompt;  // object name of the dialog: "DLGeditCurList" or "DLGenterCaption"
        QString caption; // window caption
        QString label;   // label text
        QString initial; // text of the field when shown
        bool pickerVisible = false;
    };
    int run(QDialog *prompt) override;

    QList<Call> calls;
    QStringList answers; // consumed front first; a null QString cancels
};

} // namespace toreval
