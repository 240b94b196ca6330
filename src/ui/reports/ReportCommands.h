#pragma once
// Template reports of the program's windows: the main window's report commands and data
// sources, and the preview and designer behind the print and design buttons of the statistics,
// scrap and history windows.
#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace toreval {

class DataGrid;
class ReportEngine;
class AssetRegisterView;

// The six reports of the main window ("固定资产标签" ... "固定资产详单").
enum class MainReport { Labels, List, DeptList, Card, TypeList, Detail };

struct MainReportInfo
{
    MainReport report;
    int command;          // 303 ... 308
    const char *caption;  // the chooser's entry
    const char *templateName;
};
const MainReportInfo &mainReportInfo(MainReport report);
QString mainReportCaption(MainReport report);
// True when the main window's asset list is not open or has no rows.
bool MainAssetListEmpty(AssetRegisterView *main);

// Binds frxMain to the main window's asset grid and frxDetail1-6 to its records (accessories,
// pictures, documents, changes, repairs, loans of the current asset). Bound once per window;
// the sources follow the grids and the current asset.
void BindMainReportSources(AssetRegisterView *main);

// Loads the report's template into the engine and binds frxDM to the report's data (the asset
// list, or the list's statement ordered by department or category). False when the report
// has no data because the asset list is empty; the chooser previews the department list
// anyway.
bool PrepareMainReport(AssetRegisterView *main, MainReport report, ReportEngine &engine);
// Commands 303-308: nothing when the asset list is empty; the card and the detail sheet open
// the record queries first; then the preview.
void RunMainReport(AssetRegisterView *main, MainReport report);

// A template report of a window: load, set the named texts in order (a missing object ends the
// filling), bind frxDM to the grid's rows when a grid is given, then preview or design.
struct WindowReport
{
    QString templateName;
    QList<QPair<QString, QString>> texts;
    DataGrid *data = nullptr;
    bool design = false;
    QString caption;
};
void RunWindowReport(QWidget *parent, const WindowReport &report);

// Installs the handlers of the statistics windows and the scrap and history windows.
void InstallReportHandlers();

} // namespace toreval
