/*
 * Runs the designer window modally on the engine's report and returns whether that window wrote
 * the template during the session.
 */
#include "ui/reportdesigner/ReportDesigner.h"

#include "ui/common/Placement.h"
#include "ui/reportdesigner/ReportDesignerWindow.h"

namespace toreval {

bool DesignReport(QWidget *parent, ReportEngine &engine)
{
    ReportDesignerWindow window(engine, parent);
    DispFormPos(&window, 0);
    window.exec();
    return window.wasSaved();
}

} // namespace toreval
