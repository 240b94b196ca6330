#include "MessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace toreval {

namespace {
std::shared_ptr<MessageService> &messageSlot()
{
    static std::shared_ptr<MessageService> s;
    return s;
}
std::shared_ptr<FileDialogService> &fileSlot()
{
    static std::shared_ptr<FileDialogService> s;
    return s;
}
QString boxTitle()
{
    const QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Toreval固定资产管理软件") : t;
}
} // namespace

int MessageService::show(const QString &text, int kind, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    switch (kind) {
    case MsgQuestion: {
        const auto r = QMessageBox::question(parent, QObject::tr("请确认"), text, QMessageBox::Yes | QMessageBox::No,
                                             QMessageBox::Yes);
        return r == QMessageBox::Yes ? AnswerYes : AnswerNo;
    }
    case MsgWarning:
        QMessageBox::warning(parent, QObject::tr("警告"), text);
        return 0;
    case MsgError:
        QMessageBox::critical(parent, QObject::tr("错误"), text);
        return 0;
    default:
        QMessageBox::information(parent, QObject::tr("提示"), text);
        return 0;
    }
}

void MessageService::stop(const QString &caption, const QString &text, QWidget *parent)
{
    QMessageBox::critical(parent ? parent : QApplication::activeWindow(), caption, text);
}

MessageService &MessageService::instance()
{
    if (!messageSlot())
        messageSlot() = std::make_shared<MessageService>();
    return *messageSlot();
}

void MessageService::install(std::shared_ptr<MessageService> service)
{
    messageSlot() = std::move(service);
}

int ShowMess(const QString &text, int kind)
{
    return MessageService::instance().show(text, kind);
}

int MessageService::askDestructive(const QString &text, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    const auto r = QMessageBox::question(parent, QObject::tr("系统提示"), text, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No);
    return r == QMessageBox::Yes ? AnswerYes : AnswerNo;
}

int AskDestructive(const QString &text)
{
    return MessageService::instance().askDestructive(text);
}

QString FileDialogService::openFile(QWidget *parent, const QString &title, const QString &folder,
                                    const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString FileDialogService::saveFile(QWidget *parent, const QString &title, const QString &file, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, file, filter);
}

QString FileDialogService::existingFolder(QWidget *parent, const QString &title, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

FileDialogService &FileDialogService::instance()
{
    if (!fileSlot())
        fileSlot() = std::make_shared<FileDialogService>();
    return *fileSlot();
}

void FileDialogService::install(std::shared_ptr<FileDialogService> service)
{
    fileSlot() = std::move(service);
}

int ScriptedMessageService::show(const QString &text, int kind, QWidget *)
{
    messages << Entry{text, kind};
    if (onMessage)
        onMessage(text, kind);
    if (kind != MsgQuestion)
        return 0;
    if (!answers.isEmpty())
        return answers.takeFirst();
    return defaultAnswer;
}

void ScriptedMessageService::stop(const QString &caption, const QString &text, QWidget *)
{
    messages << Entry{caption + QLatin1Char('|') + text, MsgError};
}

QStringList ScriptedMessageService::texts() const
{
    QStringList t;
    for (const Entry &e : messages)
        t << e.text;
    return t;
}

QString ScriptedFileDialogService::openFile(QWidget *, const QString &title, const QString &folder,
                                            const QString &filter)
{
    calls << Call{QStringLiteral("open"), title, folder, filter};
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileDialogService::saveFile(QWidget *, const QString &title, const QString &file,
                                            const QString &filter)
{
    calls << Call{QStringLiteral("save"), title, file, filter};
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileDialogService::existingFolder(QWidget *, const QString &title, const QString &folder)
{
    calls << Call{QStringLiteral("folder"), title, folder, QString()};
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

} // namespace toreval
