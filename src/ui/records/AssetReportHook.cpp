/*
 * Keeps one process-wide report handler in a function-local static: install replaces it, installed
 * reports whether one is set, and run forwards each request to it or, with none set, shows the
 * information message.
 */
#include "AssetReportHook.h"

#include "ui/common/MessageService.h"

#include <QCoreApplication>

namespace toreval {

namespace {
AssetReportHook::Handler &handler()
{
    static AssetReportHook::Handler h;
    return h;
}
} // namespace

void AssetReportHook::install(Handler h)
{
    handler() = std::move(h);
}

bool AssetReportHook::installed()
{
    return static_cast<bool>(handler());
}

void AssetReportHook::run(QWidget *parent, const AssetReportRequest &request)
{
    if (handler()) {
        handler()(parent, request);
        return;
    }
    ShowMess(QCoreApplication::translate("toreval::AssetReportHook", "该功能在当前版本中尚未提供。"), MsgInformation);
}

} // namespace toreval
