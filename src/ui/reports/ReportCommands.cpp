/*
 * Ties the main window's six asset reports and the other windows' template reports to the report
 * engine. A report is prepared by loading its template through ReportTemplates, warning when the
 * template is damaged, then binding frxDM. Most reports bind it to the asset grid; the department
 * and category reports bind it to the asset list's statement, ordered for grouping. The run
 * functions then hand the engine to the modal preview or to the designer hook.
 * InstallReportHandlers routes the statistics frame's and the asset report hook's requests into
 * RunWindowReport, which follows the same load, bind, show order.
 */
#include "ui/reports/ReportCommands.h"

#include "core/AppPaths.h"
#include "db/Database.h"
#include "db/RecordStore.h"
#include "reports/DataSource.h"
#include "reports/RegisterReportSource.h"
#include "reports/ReportEngine.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/records/AssetReportHook.h"
#include "ui/common/AssetRegisterView.h"
#include "ui/reports/ReportDesignHook.h"
#include "ui/reports/GridDataSource.h"
#include "ui/reports/ReportPreview.h"
#include "ui/reports/ReportTemplates.h"
#include "ui/statistics/TfrmStatFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::ReportCommands", text);
}

// One entry per MainReport value, looked up by value. The captions are marked under the same
// translation context that tr() uses, so mainReportCaption can translate them at run time.
const MainReportInfo kMainReports[] = {
    {MainReport::Labels, 303, QT_TRANSLATE_NOOP("toreval::ReportCommands", "固定资产标签"), "frAssetBq"},
    {MainReport::List, 304, QT_TRANSLATE_NOOP("toreval::ReportCommands", "固定资产档案列表"), "frAssetList"},
    {MainReport::DeptList, 305, QT_TRANSLATE_NOOP("toreval::ReportCommands", "固定资产部门统计表"), "frAssetDeptList"},
    {MainReport::Card, 306, QT_TRANSLATE_NOOP("toreval::ReportCommands", "固定资产档案卡"), "frAssetCard"},
    {MainReport::TypeList, 307, QT_TRANSLATE_NOOP("toreval::ReportCommands", "固定资产分类统计表"), "frAssetTypeList"},
    {MainReport::Detail, 308, QT_TRANSLATE_NOOP("toreval::ReportCommands", "固定资产详单"), "frAssetXD"},
};


// The asset list's statement ordered for a grouped report, read page by page.
std::shared_ptr<DataSource> orderedAssetRows(AssetRegisterView *main, RegisterReportSource::Kind kind)
{
    DataGrid *g = main->assetGrid();
    // The grid's own database is preferred, then the shared data module's. With neither, the
    // report gets an empty memory source.
    Database *db = g->database() ? g->database() : (dmData ? dmData->database() : nullptr);
    RowSource list = main->CurrentAssetList();
    if (!db)
        return std::make_shared<MemoryDataSource>();
    if (list.isNull()) // the list has not been run: no rows, yet the fields of an asset
        list = RecordStore::noAssetStatement();
    auto source = RegisterReportSource::rows(*db, list, kind);
    // A statement the register source cannot open gives an error message and an empty source
    // rather than a null pointer, so the caller can always bind the result.
    if (!source->isValid()) {
        ShowMess(tr("打开操作失败，请检查数据连接... "), MsgError);
        return std::make_shared<MemoryDataSource>();
    }
    return source;
}

void warnDamaged(ReportEngine &engine, ReportEngine::LoadResult result)
{
    // Only a damaged template is reported; other load results pass without a message.
    if (result == ReportEngine::LoadResult::Damaged)
        ShowMess(tr("报表模板无法读取，将显示空白报表。\n%1").arg(engine.errorString()), MsgWarning);
}

void openDesigner(QWidget *parent, ReportEngine &engine)
{
    // The designer saves into the template folder; make sure it is there.
    QDir().mkpath(AppPaths::templateFolder());
    ReportDesignHook::design(parent, engine);
}

} // namespace

const MainReportInfo &mainReportInfo(MainReport report)
{
    for (const MainReportInfo &info : kMainReports) {
        if (info.report == report)
            return info;
    }
    // An unknown value falls back to the first entry, the labels report.
    return kMainReports[0];
}

QString mainReportCaption(MainReport report)
{
    return tr(mainReportInfo(report).caption);
}

bool MainAssetListEmpty(AssetRegisterView *main)
{
    DataGrid *g = main ? main->assetGrid() : nullptr;
    // A null window, a missing grid or a closed grid count as empty, the same as an open grid with
    // zero rows.
    return !g || !g->isOpen() || g->rowCount() == 0;
}

void BindMainReportSources(AssetRegisterView *main)
{
    if (!main)
        return;
    DataSourceRegistry &registry = DataSourceRegistry::global();
    registry.bind(DataSourceRegistry::frxMain, std::make_shared<GridDataSource>(main->assetGrid()));
    // frxDetail1..6: accessories, pictures, documents, changes, repairs, loans; the record tabs
    // 1, 3, 5, 6 and 7 hold them in grids, the pictures (tab 2) are a list of thumbnails.
    const int tabs[] = {1, 2, 3, 5, 6, 7};
    // n runs 1..6 and tabs[n-1] gives its record tab; for example frxDetail4 reads tab 5.
    for (int n = 1; n <= 6; ++n) {
        const int tab = tabs[n - 1];
        // The pictures tab has no grid, so its source runs the picture list statement for the
        // asset grid's current F_mainID.
        if (tab == 2) {
            registry.bind(DataSourceRegistry::frxDetail(n),
                          std::make_shared<CurrentRowQuerySource>(
                              main->assetGrid(), QStringLiteral("F_mainID"), [](const QVariant &mainId) {
                                  return RecordStore::listStatement(RecordKind::Pictures, mainId);
                              }));
        } else {
            registry.bind(DataSourceRegistry::frxDetail(n), std::make_shared<GridDataSource>(main->recordGrid(tab)));
        }
    }
}

bool PrepareMainReport(AssetRegisterView *main, MainReport report, ReportEngine &engine)
{
    const MainReportInfo &info = mainReportInfo(report);
    // The template is loaded before the window is checked, so a null window still leaves the
    // report in the engine, only with no data bound.
    warnDamaged(engine, ReportTemplates::load(engine, QString::fromLatin1(info.templateName)));
    if (!main)
        return false;
    DataSourceRegistry &registry = *engine.registry();
    switch (report) {
    case MainReport::DeptList:
        registry.bind(DataSourceRegistry::frxDM, orderedAssetRows(main, RegisterReportSource::Kind::ByDepartment));
        break;
    case MainReport::TypeList:
        registry.bind(DataSourceRegistry::frxDM, orderedAssetRows(main, RegisterReportSource::Kind::ByCategory));
        break;
    default:
        registry.bind(DataSourceRegistry::frxDM, std::make_shared<GridDataSource>(main->assetGrid()));
        break;
    }
    // The sources above are bound even when this returns false.
    return !MainAssetListEmpty(main);
}

void RunMainReport(AssetRegisterView *main, MainReport report)
{
    // Checked before anything else, so an empty list neither opens the record queries nor shows a
    // preview.
    if (MainAssetListEmpty(main))
        return;
    if (report == MainReport::Card || report == MainReport::Detail)
        main->OpenRecordQueries(true);
    ReportEngine engine;
    // The result is ignored here because emptiness was already checked above.
    PrepareMainReport(main, report, engine);
    PreviewReport(main->registerWidget(), engine, mainReportCaption(report));
}

void RunWindowReport(QWidget *parent, const WindowReport &report)
{
    ReportEngine engine;
    warnDamaged(engine, ReportTemplates::load(engine, report.templateName));
    // The named texts go into the report just loaded, so they must be set after the load.
    engine.setTexts(report.texts);
    if (report.data)
        engine.registry()->bind(DataSourceRegistry::frxDM, std::make_shared<GridDataSource>(report.data));
    if (report.design)
        openDesigner(parent, engine);
    else
        PreviewReport(parent, engine, report.caption);
}

void InstallReportHandlers()
{
    // Both handlers turn their request into a WindowReport. The window title becomes the preview
    // caption, and it is empty when there is no window.
    TfrmStatFrame::setReportHandler([](const TfrmStatFrame::ReportRequest &request) {
        WindowReport report;
        report.templateName = request.templateName;
        report.texts = request.texts;
        report.data = request.data;
        report.design = request.mode == TfrmStatFrame::ReportRequest::Design;
        report.caption = request.window ? request.window->windowTitle() : QString();
        RunWindowReport(request.window, report);
    });
    AssetReportHook::install([](QWidget *parent, const AssetReportRequest &request) {
        WindowReport report;
        report.templateName = request.templateName;
        report.texts = request.texts;
        report.data = request.data;
        report.design = request.design;
        report.caption = parent ? parent->windowTitle() : QString();
        RunWindowReport(parent, report);
    });
}

} // namespace toreval
