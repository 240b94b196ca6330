#include "DesktopService.h"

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

void DesktopService::open(const QString &target)
{
    if (target.isEmpty())
        return;
    const QUrl url = QUrl(target, QUrl::StrictMode);
    // A path (absolute or relative) is a local file; a text with a scheme is an address.
    const bool address = url.isValid() && url.scheme().size() > 1 && !QDir::isAbsolutePath(target);
    QDesktopServices::openUrl(address ? url : QUrl::fromLocalFile(QDir::current().absoluteFilePath(target)));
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
