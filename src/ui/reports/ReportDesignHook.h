#pragma once
// How the report windows reach the report designer, which sits above them (the designer shows
// its own preview with the reports' preview window). The program installs the designer; until
// one is installed, "设计" and "设置" tell the user that the function is not available.
#include <functional>

class QWidget;

namespace toreval {

class ReportEngine;

class ReportDesignHook
{
public:
    // Edits the engine's report modally; true when the template was saved.
    using Handler = std::function<bool(QWidget *parent, ReportEngine &engine)>;

    // Installs the designer (null removes it).
    static void install(Handler handler);
    // Opens the designer on the engine's report, or shows the information message when none is
    // installed (false).
    static bool design(QWidget *parent, ReportEngine &engine);
};

} // namespace toreval
