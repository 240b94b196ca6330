#pragma once
// Hands a file or address to the desktop's associated program. Tests install a service of
// their own that records the request instead of starting a program.
#include <QString>
#include <QStringList>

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

// A recording desktop for tests: every target is kept; with a refusal set, nothing opens and
// the refusal is the reason given.
class ScriptedDesktopService : public DesktopService
{
public:
    bool open(const QString &target, QString *error) override
    {
        opened << target;
        if (!refusal.isEmpty() && error)
            *error = refusal;
        return refusal.isEmpty();
    }
    QStringList opened;
    QString refusal;
};

} // namespace toreval
