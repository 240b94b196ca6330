#include "DesktopService.h"

#include "io/Opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace toreval {

namespace {
std::shared_ptr<DesktopService> &current()
{
    static std::shared_ptr<DesktopService> service;
    return service;
}
} // namespace

bool DesktopService::open(const QString &target, QString *error)
{
    if (target.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("toreval::DesktopService", "没有指定要打开的文件。");
        return false;
    }
    const QUrl url = QUrl(target, QUrl::StrictMode);
    // A path (absolute or relative) is a local file; a text with a scheme is an address.
    const bool address = url.isValid() && url.scheme().size() > 1 && !QDir::isAbsolutePath(target);
    if (address && !url.isLocalFile()) {
        if (QDesktopServices::openUrl(url))
            return true;
        if (error)
            *error = QCoreApplication::translate("toreval::DesktopService", "系统中没有可以打开“%1”的程序。").arg(target);
        return false;
    }
    // A local file opens with the program of its type, found here so that a file no program
    // opens is said so instead of failing where nobody sees it.
    return openWithDesktopProgram(address ? url.toLocalFile() : QDir::current().absoluteFilePath(target), error);
}

DesktopService &DesktopService::instance()
{
    static DesktopService real;
    return current() ? *current() : real;
}

void DesktopService::install(std::shared_ptr<DesktopService> service)
{
    current() = std::move(service);
}

} // namespace toreval
