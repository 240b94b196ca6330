/*
 * Puts the program's message boxes and file dialogs behind two replaceable services, each held in
 * its own static slot. instance() creates the real service when the slot is empty, and install()
 * swaps in another one, such as the scripted recorders at the end that tests use to answer
 * questions from queues. Real boxes go through runBox(), which shortens long texts. Real file
 * dialogs go through runFileDialog(), which widens Qt's dialog first. The free functions
 * ShowMess() and AskBeforeDeleting() always reach whatever service is installed at the moment of
 * the call.
 */
#include "MessageService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QPushButton>
#include <QMessageBox>

namespace toreval {

namespace {
// Function-local statics, so each slot exists before its first use.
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
// Without a screen (the offscreen platform of unattended runs) nobody can answer a file
// dialog: a save takes the suggested file and every other dialog is cancelled.
bool headless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}
} // namespace

namespace {

// A box must fit the screen with its buttons: a text longer than this shows its first lines
// and keeps the whole text behind the box's 显示详细信息 button.
constexpr int kBoxLines = 14;
constexpr int kBoxChars = 900;

int runBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    // With no parent, the active window becomes the owner, so the box sits over the window the
    // user is working in.
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A text of 20 lines keeps its first 14 lines, cut to 900 characters, plus the note; the full
    // text goes into the details.
    if (lines.size() > kBoxLines || text.size() > kBoxChars) {
        QString shown = lines.mid(0, kBoxLines).join(QLatin1Char('\n')).left(kBoxChars);
        shown += QLatin1Char('\n') + QObject::tr("……（全部内容请点“显示详细信息”）");
        box.setText(shown);
        box.setDetailedText(text);
    }
    // exec() returns the standard button that was pressed.
    return box.exec();
}

} // namespace

int MessageService::show(const QString &text, int kind, QWidget *parent)
{
    switch (kind) {
    case MsgQuestion:
        // Yes is the default here, so Enter confirms. Any result other than Yes, including closing
        // the box, maps to AnswerNo.
        return runBox(parent, QMessageBox::Question, QObject::tr("请确认"), text, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::Yes)
                == QMessageBox::Yes
            ? AnswerYes
            : AnswerNo;
    case MsgWarning:
        runBox(parent, QMessageBox::Warning, QObject::tr("警告"), text);
        return 0;
    case MsgError:
        runBox(parent, QMessageBox::Critical, QObject::tr("错误"), text);
        return 0;
    // Kinds other than 1, 2 and 3 are shown as information.
    default:
        runBox(parent, QMessageBox::Information, QObject::tr("提示"), text);
        return 0;
    }
}

void MessageService::stop(const QString &caption, const QString &text, QWidget *parent)
{
    runBox(parent, QMessageBox::Critical, caption, text);
}

MessageService &MessageService::instance()
{
    // Also reached after install(nullptr), which empties the slot, so the next call builds a new
    // real service.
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
    // The same question box as kind 1, but with No as the default button and its own title.
    return runBox(parent, QMessageBox::Question, QObject::tr("系统提示"), text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::No)
            == QMessageBox::Yes
        ? AnswerYes
        : AnswerNo;
}

int AskBeforeDeleting(const QString &text)
{
    return MessageService::instance().askDestructive(text);
}

namespace {

// Qt's own file dialog (where the desktop has none of its own): wide enough for its
// columns, and the date column wide enough for a whole date and time.
void fitFileDialog(QFileDialog &dialog)
{
    // The size is at least 760 by 460 pixels and never smaller than the dialog's own hint.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 460)));
    for (QTreeView *view : dialog.findChildren<QTreeView *>()) {
        QHeaderView *header = view->header();
        // Only the detail view has a fourth column. The sample text only measures a date width,
        // and the column is widened but never narrowed.
        if (header->count() < 4)
            continue;
        const int dateWidth = view->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/31 23:59")) + 24;
        header->resizeSection(3, qMax(header->sectionSize(3), dateWidth));
    }
}

QString runFileDialog(QFileDialog &dialog)
{
    fitFileDialog(dialog);
    // A cancelled dialog gives the empty string, which callers treat as no choice.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

QString FileDialogService::openFile(QWidget *parent, const QString &title, const QString &folder,
                                    const QString &filter)
{
    if (headless())
        return QString();
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runFileDialog(dialog);
}

QString FileDialogService::saveFile(QWidget *parent, const QString &title, const QString &file, const QString &filter)
{
    // Unattended runs save to the suggested path without asking.
    if (headless())
        return file;
    const QFileInfo info(file);
    // For example, "D:/out/list.xls" opens in "D:/out" with "list.xls" preselected, while an
    // existing folder opens in that folder with no name preselected.
    const bool named = !file.isEmpty() && !info.isDir();
    QFileDialog dialog(parent, title, named ? info.absolutePath() : file, filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (named)
        dialog.selectFile(info.fileName());
    return runFileDialog(dialog);
}

QString FileDialogService::existingFolder(QWidget *parent, const QString &title, const QString &folder)
{
    if (headless())
        return QString();
    QFileDialog dialog(parent, title, folder);
    dialog.setFileMode(QFileDialog::Directory);
    // Only folders are listed; the folder that is accepted is returned as the first selected file.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dialog);
}

QString FileDialogService::fileOrFolder(QWidget *parent, const QString &title, const QString &folder,
                                        const QString &filter)
{
    if (headless())
        return QString();
    // Qt's own dialog, so that it can carry the extra button.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QString chosen;
    // If no button box is found, no extra button is added and the dialog still works as a plain
    // file dialog.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        QPushButton *here = buttons->addButton(QObject::tr("选择此目录"), QDialogButtonBox::ActionRole);
        here->setObjectName(QStringLiteral("btnThisFolder"));
        here->setToolTip(QObject::tr("使用对话框当前显示的目录；其中没有数据库时可以新建"));
        // Capturing by reference is fine because the dialog and chosen both outlive exec().
        QObject::connect(here, &QPushButton::clicked, &dialog, [&dialog, &chosen] {
            chosen = dialog.directory().absolutePath();
            dialog.reject(); // ends the dialog; the folder is the answer
        });
    }
    fitFileDialog(dialog);
    const int result = dialog.exec();
    // The folder button ends the dialog with reject, so its answer must be checked before the
    // result code.
    if (!chosen.isEmpty())
        return chosen;
    if (result != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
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
    // Every call is recorded first, and the onMessage hook sees it, even when the kind is not a
    // question.
    messages << Entry{text, kind};
    if (onMessage)
        onMessage(text, kind);
    // Only questions consume answers, so warnings do not shift the queue.
    if (kind != MsgQuestion)
        return 0;
    // Answers come from the front of the queue, and the default applies once the queue is empty.
    if (!answers.isEmpty())
        return answers.takeFirst();
    return defaultAnswer;
}

int ScriptedMessageService::askDestructive(const QString &text, QWidget *parent)
{
    // Goes through show(), so the same queue and hook apply. The entry that show() just appended
    // is then marked as destructive.
    const int answer = show(text, MsgQuestion, parent);
    messages.last().destructive = true;
    return answer;
}

void ScriptedMessageService::stop(const QString &caption, const QString &text, QWidget *)
{
    // Recorded as an error with caption and text joined by "|", for example "导出|失败". Unlike
    // show(), this does not call onMessage.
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
    // All four dialogs share one answer queue. An empty queue gives the empty string, a cancel,
    // even for saveFile().
    calls << Call{QStringLiteral("open"), title, folder, filter};
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileDialogService::saveFile(QWidget *, const QString &title, const QString &file,
                                            const QString &filter)
{
    calls << Call{QStringLiteral("save"), title, file, filter};
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileDialogService::fileOrFolder(QWidget *, const QString &title, const QString &folder,
                                                const QString &filter)
{
    calls << Call{QStringLiteral("open"), title, folder, filter};
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileDialogService::existingFolder(QWidget *, const QString &title, const QString &folder)
{
    calls << Call{QStringLiteral("folder"), title, folder, QString()};
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

} // namespace toreval
