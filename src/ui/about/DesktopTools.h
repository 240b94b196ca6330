#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace toreval {

// The desktop's own programs behind the "工具" and "帮助" menus.
class DesktopTools
{
public:
    // First program of the list found on PATH, or "".
    static QString findProgram(const QStringList &candidates);
    static QStringList calculatorCandidates();
    static QStringList textEditorCandidates();
    // Starts the calculator / text editor; a message when none is installed.
    static bool startCalculator(QWidget *parent);
    static bool startTextEditor(QWidget *parent);
    // Writes a built-in help page (help, readme, whatisnew) to the program
    // folder's "help" folder when missing and opens it with the desktop. When
    // the desktop has no program for web pages, the page opens in the
    // program's own help window. `anchor` names a section of the page.
    static QString helpPageFile(const QString &name);
    static bool openHelpPage(const QString &name, const QString &anchor = QString());
    // The program's own help window showing a built-in page (non-modal, one
    // window reused). Returns the window.
    static QWidget *showHelpWindow(const QString &name, const QString &anchor = QString());
    // Replaces the desktop's opener (tests): returns whether the page opened.
    using UrlOpener = bool (*)(const QString &url);
    static void setUrlOpener(UrlOpener opener);
};

} // namespace toreval
