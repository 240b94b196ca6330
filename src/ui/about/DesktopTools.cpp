#include "DesktopTools.h"

#include "core/AppPaths.h"
#include "ui/common/MessageService.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

static void initHelpResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace toreval {

QString DesktopTools::findProgram(const QStringList &candidates)
{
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
    static const bool registered = (initHelpResources(), true);
    Q_UNUSED(registered);
    const QString folder = AppPaths::programFolder() + QStringLiteral("help/");
    const QString file = folder + name + QStringLiteral(".html");
    QFile res(QStringLiteral(":/help/%1.html").arg(name));
    if (!res.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = res.readAll();
    QFile existing(file);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return file;
    existing.close();
    QDir().mkpath(folder);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    out.write(content);
    return file;
}

bool DesktopTools::openHelpPage(const QString &name)
{
    const QString file = helpPageFile(name);
    if (file.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
        ShowMess(QObject::tr("无法打开帮助文件 %1").arg(file.isEmpty() ? name : file), MsgWarning);
        return false;
    }
    return true;
}

} // namespace toreval
