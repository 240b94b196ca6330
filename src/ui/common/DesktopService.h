#pragma once
// Hands a file or address to the desktop's associated program. Tests install a service of
// their own that records the request instead of starting a program.
#include <QString>

#include <memory>

namespace toreval {

class DesktopService
{
public:
    virtual ~DesktopService() = default;
    // A local path or an address (http:, mailto:, ...); the result is not reported.
    virtual void open(const QString &target);

    static DesktopService &instance();
    // Replaces the service (tests); null restores the real one.
    static void install(std::shared_ptr<DesktopService> service);
};

} // namespace toreval
