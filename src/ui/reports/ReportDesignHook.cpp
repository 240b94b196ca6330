/*
 * Keeps one process-wide designer handler in a function-local static. design() either calls that
 * handler or tells the user the function is not available.
 */
#include "ReportDesignHook.h"

#include "ui/common/MessageService.h"

#include <QCoreApplication>

namespace toreval {

namespace {
ReportDesignHook::Handler &handler()
{
    static ReportDesignHook::Handler h;
    return h;
}
} // namespace

void ReportDesignHook::install(Handler h)
{
    handler() = std::move(h);
}

bool ReportDesignHook::design(QWidget *parent, ReportEngine &engine)
{
    if (handler())
        return handler()(parent, engine);
    ShowMess(QCoreApplication::translate("toreval::ReportDesignHook", "该功能在当前版本中尚未提供。"), MsgInformation);
    return false;
}

} // namespace toreval
