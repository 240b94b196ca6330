#pragma once
// Message boxes of the program (ShowMess) and the file dialogs, behind services
// that tests replace with scripted ones, so that no test blocks on a modal box.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace toreval {

enum MessageKind { MsgInformation = 0, MsgQuestion = 1, MsgWarning = 2, MsgError = 3 };
enum MessageAnswer { AnswerYes = 1, AnswerNo = 2 };

class MessageService
{
public:
    virtual ~MessageService() = default;
    // Shows a modal box. For kind 1 returns 1 (Yes) or 2 (No); otherwise 0.
    virtual int show(const QString &text, int kind, QWidget *parent = nullptr);
    // A stop box with its own caption (the spreadsheet export uses it).
    virtual void stop(const QString &caption, const QString &text, QWidget *parent = nullptr);
    // A question whose answer destroys data: No is the default button, so Enter never destroys.
    // Returns 1 (Yes) or 2 (No).
    virtual int askDestructive(const QString &text, QWidget *parent = nullptr);

    static MessageService &instance();
    // Replaces the service (tests); null restores the real one.
    static void install(std::shared_ptr<MessageService> service);
};

// ShowMess: the program's one way to show a message.
int ShowMess(const QString &text, int kind);
// A question before deleting or clearing data (kind 1, default No).
int AskBeforeDeleting(const QString &text);

class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    virtual QString openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &file, const QString &filter);
    virtual QString existingFolder(QWidget *parent, const QString &title, const QString &folder);
    // An existing file, or the folder the dialog shows (its button "选择此目录"): the
    // result is then that folder's path.
    virtual QString fileOrFolder(QWidget *parent, const QString &title, const QString &folder, const QString &filter);

    static FileDialogService &instance();
    static void install(std::shared_ptr<FileDialogService> service);
};

// A recording, scripted message service for tests: every message is kept, and
// questions are answered from a queue (default: Yes).
class ScriptedMessageService : public MessageService
{
public:
    struct Entry
    {
        QString text;
        int kind;
        bool destructive = false; // asked through askDestructive (No is the default button)
    };
    int show(const QString &text, int kind, QWidget *parent = nullptr) override;
    void stop(const QString &caption, const QString &text, QWidget *parent = nullptr) override;
    int askDestructive(const QString &text, QWidget *parent = nullptr) override;

    QList<Entry> messages;
    QList<int> answers;     // consumed by questions, front first
    int defaultAnswer = AnswerYes;
    std::function<void(const QString &, int)> onMessage;

    QStringList texts() const;
    void clear() { messages.clear(); }
};

class ScriptedFileDialogService : public FileDialogService
{
public:
    struct Call
    {
        QString kind; // "open" (also fileOrFolder), "save", "folder"
        QString title;
        QString folder;
        QString filter;
    };
    QString openFile(QWidget *, const QString &title, const QString &folder, const QString &filter) override;
    QString saveFile(QWidget *, const QString &title, const QString &file, const QString &filter) override;
    QString existingFolder(QWidget *, const QString &title, const QString &folder) override;
    QString fileOrFolder(QWidget *, const QString &title, const QString &folder, const QString &filter) override;

    QList<Call> calls;
    QStringList answers; // consumed front first; an empty string is a cancel
};

} // namespace toreval
