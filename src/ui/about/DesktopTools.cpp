/*
 * Starts desktop helper programs and shows the program's help pages. For the calculator and the
 * text editor, each candidate list is searched in order on the executable search path, and the
 * first program found is started detached; if it is not found or will not start, a warning is
 * shown. Help pages are copied out of the Qt resources into a help folder under the program
 * folder. openHelpPage opens that copy through the desktop (or through an opener installed with
 * setUrlOpener). When the desktop cannot open it, showHelpWindow shows the page from the resources
 * in a single reused dialog.
 */
#include "DesktopTools.h"

#include "core/AppPaths.h"
#include "ui/common/MessageService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initHelpResources()
{
    Q_INIT_RESOURCE(ui);
}

// Registers the built-in help pages once.
static void ensureHelpResources()
{
    static const bool registered = (initHelpResources(), true);
    Q_UNUSED(registered);
}

namespace toreval {

QString DesktopTools::findProgram(const QStringList &candidates)
{
    // The list order is the order of preference; the first candidate found on the path is used.
    for (const QString &c : candidates) {
        const QString path = QStandardPaths::findExecutable(c);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QStringList DesktopTools::calculatorCandidates()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),          QStringLiteral("galculator"),
            QStringLiteral("qalculate-gtk"),    QStringLiteral("mate-calc"),      QStringLiteral("xfce4-calculator"),
            QStringLiteral("speedcrunch"),      QStringLiteral("xcalc")};
}

QStringList DesktopTools::textEditorCandidates()
{
    return {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),    QStringLiteral("kate"),
            QStringLiteral("kwrite"),            QStringLiteral("mousepad"), QStringLiteral("pluma"),
            QStringLiteral("xed"),               QStringLiteral("featherpad"), QStringLiteral("leafpad")};
}

bool DesktopTools::startCalculator(QWidget *)
{
    const QString program = findProgram(calculatorCandidates());
    // Not finding a program and failing to start it give the same warning.
    if (program.isEmpty() || !QProcess::startDetached(program, {})) {
        ShowMess(QObject::tr("系统中没有找到计算器程序！"), MsgWarning);
        return false;
    }
    return true;
}

bool DesktopTools::startTextEditor(QWidget *)
{
    const QString program = findProgram(textEditorCandidates());
    if (program.isEmpty() || !QProcess::startDetached(program, {})) {
        ShowMess(QObject::tr("系统中没有找到文本编辑程序！"), MsgWarning);
        return false;
    }
    return true;
}

QString DesktopTools::helpPageFile(const QString &name)
{
    ensureHelpResources();
    const QString folder = AppPaths::programFolder() + QStringLiteral("help/");
    const QString file = folder + name + QStringLiteral(".html");
    QFile res(QStringLiteral(":/help/%1.html").arg(name));
    // Without a built-in page of this name, the empty string tells callers that there is no help.
    if (!res.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = res.readAll();
    QFile existing(file);
    // When the copy on disk already matches the resource, it is reused as it is. A missing or
    // different copy is rewritten below.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return file;
    // The read handle is closed before the same file is opened again for writing.
    existing.close();
    QDir().mkpath(folder);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    out.write(content);
    return file;
}

namespace {

// When set, this replaces QDesktopServices for every URL that openWithDesktop receives.
DesktopTools::UrlOpener g_opener = nullptr;
// QPointer turns null once the dialog is deleted on close (WA_DeleteOnClose), so the next call
// builds a new window.
QPointer<QDialog> g_helpWindow;

bool openWithDesktop(const QString &url)
{
    if (g_opener)
        return g_opener(url);
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace

void DesktopTools::setUrlOpener(UrlOpener opener)
{
    g_opener = opener;
}

bool DesktopTools::openHelpPage(const QString &name, const QString &anchor)
{
    const QString file = helpPageFile(name);
    if (file.isEmpty()) {
        ShowMess(QObject::tr("无法打开帮助文件 %1").arg(name), MsgWarning);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // A false result means the desktop could not open the page; the method still returns true
    // because the built-in window shows it.
    if (openWithDesktop(url.toString()))
        return true;
    // No program for web pages on this desktop: the program shows the page itself.
    showHelpWindow(name, anchor);
    return true;
}

QWidget *DesktopTools::showHelpWindow(const QString &name, const QString &anchor)
{
    ensureHelpResources();
    if (!g_helpWindow) {
        // The parent is whatever window is active; with none, the dialog is top-level.
        auto *dlg = new QDialog(QApplication::activeWindow());
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setObjectName(QStringLiteral("HelpWindow"));
        dlg->setWindowTitle(QObject::tr("帮助"));
        auto *layout = new QVBoxLayout(dlg);
        auto *browser = new QTextBrowser(dlg);
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setOpenExternalLinks(true);
        layout->addWidget(browser);
        auto *buttons = new QDialogButtonBox(dlg);
        QPushButton *close = buttons->addButton(QObject::tr("关闭(&C)"), QDialogButtonBox::RejectRole);
        close->setObjectName(QStringLiteral("btnClose"));
        QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
        layout->addWidget(buttons);
        // Without a screen, a 1024x768 area is assumed. The window takes 90% of the area, capped
        // at 900x700: on a 1366x768 screen that gives 900x691.
        const QRect screen = dlg->screen() ? dlg->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        dlg->resize(qMin(900, screen.width() * 9 / 10), qMin(700, screen.height() * 9 / 10));
        g_helpWindow = dlg;
    }
    // The browser is found again by the object name given when the dialog was built, so a reused
    // window works as well as a new one.
    auto *browser = g_helpWindow->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser"));
    // The window reads the page straight from the resources, not from the copy on disk.
    QUrl url(QStringLiteral("qrc:/help/%1.html").arg(name));
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    browser->setSource(url);
    g_helpWindow->show();
    g_helpWindow->raise();
    g_helpWindow->activateWindow();
    return g_helpWindow;
}

} // namespace toreval
