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
    // A local path or an address (http:, mailto:, ...). False, with a reason the user can
    // read in *error, when nothing could open it (no such file, no program for its type).
    virtual bool open(const QString &target, QString *error);

    static DesktopService &instance();
    // Replaces the service (tests); null restores the real one.
    static void install(std::shared_ptr<DesktopService> service);
};

} // namespace toreval
