/*
 * Fills the main window's command table: each command number gets a handler that opens its window
 * with the main window as parent, and some handlers then refresh the main window's lists or grids.
 * The two Wire helpers tie an asset card or scrap window to the register's asset grid, so the
 * card's navigation moves the grid and a save or removal reopens the list. CurrentAssetId is what
 * the modify, copy and scrap commands pass as the asset to open. InstallCommandHandlers also
 * installs the record-tab handler, advanced search, report handlers, the designer hook, the
 * attachment commands and the relogin handler.
 */
#include "ui/app/CommandSetup.h"

#include "ui/common/DataGrid.h"
#include "ui/common/Placement.h"
#include "ui/maintenance/TFrmDataBack.h"
#include "ui/maintenance/TFrmDataClear.h"
#include "ui/maintenance/TfrmExcelImport.h"
#include "ui/records/AttachmentCommands.h"
#include "ui/records/TfrmAssetDel.h"
#include "ui/records/TfrmAssetDelTj.h"
#include "ui/records/TfrmAssetEdit.h"
#include "ui/records/RecordEditor.h"
#include "ui/records/RecordListWindow.h"
#include "ui/register/RecordTabs.h"
#include "ui/reference/TFrmCodeMan.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/reference/TFrmUserInfo.h"
#include "ui/reference/TfrmZDYset.h"
#include "ui/register/TFrmMain.h"
#include "ui/reportdesigner/ReportDesigner.h"
#include "ui/reports/ReportCommands.h"
#include "ui/reports/ReportDesignHook.h"
#include "ui/reports/TFrmReportGl.h"
#include "db/AssetStore.h"
#include "ui/statistics/TDlgAssetCx.h"
#include "ui/statistics/TfrmAssetBGcxtj.h"
#include "ui/statistics/TfrmAssetDetailTJ.h"
#include "ui/statistics/TfrmAssetJYcxtj.h"
#include "ui/statistics/TfrmAssetNDzjtj.h"
#include "ui/statistics/TfrmAssetPJdetailTJ.h"
#include "ui/statistics/TfrmAssetWDdetailTJ.h"
#include "ui/statistics/TfrmAssetWXcxtj.h"
#include "ui/statistics/TfrmAwokeGl.h"
#include "ui/statistics/TfrmCltStatCx.h"
#include "ui/statistics/TfrmAssetZjtj.h"
#include "ui/users/TfrmModPass.h"
#include "ui/users/TfrmOperGl.h"
#include "ui/users/TfrmOperLogin.h"
#include "ui/users/TfrmRZlistGL.h"

namespace toreval {

int CurrentAssetId(TFrmMain *main)
{
    DataGrid *g = main ? main->assetGrid() : nullptr;
    // The checks run left to right, so the grid is never used when the window or grid is null; a
    // closed grid, an empty list or no current row also give 0.
    if (!g || !g->isOpen() || g->rowCount() == 0 || g->currentRow() < 0)
        return 0;
    return g->currentValue(QStringLiteral("F_ID")).toInt();
}

void WireAssetCard(TfrmAssetEdit &card, TFrmMain *main)
{
    if (!main)
        return;
    // Steps: 0 goes to the first row, 1 to the previous one, 2 to the next one, any other value to
    // the last. The navigator returns the F_ID of the row it lands on, or 0 when the list is
    // closed or empty.
    card.setNavigator([main](int step) {
        DataGrid *g = main->assetGrid();
        if (!g->isOpen() || g->rowCount() == 0)
            return 0;
        const int row = g->currentRow();
        const int last = g->rowCount() - 1;
        // Moves are clamped at both ends: with 5 rows, step 1 from row 0 gives qMax(0, -1) = 0,
        // and step 2 from row 4 gives qMin(4, 5) = 4, so the card stays on the same asset.
        const int target = step == 0 ? 0 : step == 1 ? qMax(0, row - 1) : step == 2 ? qMin(last, row + 1) : last;
        g->setCurrentRow(target);
        return CurrentAssetId(main);
    });
    // Because main is the connection's context object, the connection is dropped if the main
    // window is destroyed before the card. A saved asset's id goes to ReopenAssetList, which moves
    // the reopened list to that asset.
    QObject::connect(&card, &TfrmAssetEdit::assetSaved, main, [main](int id) { main->ReopenAssetList(id); });
}

void WireScrapWindow(TfrmAssetDel &window, TFrmMain *main)
{
    // Without a main window, removals are not reflected in any list.
    if (main)
        QObject::connect(&window, &TfrmAssetDel::assetRemoved, main, [main] { main->ReopenAssetList(); });
}

// Each handler receives the main window that raised the command. Handlers for dialogs that change
// code lists, categories or stored data refresh the main window's lists after the dialog returns.
void InstallCommandHandlers()
{
    // 文件
    TFrmMain::setCommandHandler(101, [](TFrmMain *w) { TFrmUserInfo::Execute(w); });
    TFrmMain::setCommandHandler(102, [](TFrmMain *w) { TfrmModPass::Execute(w); });
    TFrmMain::setCommandHandler(103, [](TFrmMain *w) { TfrmOperGl::Execute(w); });
    TFrmMain::setCommandHandler(104, [](TFrmMain *w) {
        TFrmCodeMan::Execute(w);
        w->FillItemList(false); // the 项目 list shows the code lists as they are now
    });
    TFrmMain::setCommandHandler(105, [](TFrmMain *w) {
        TFrmTreeCodeMan::ExecuteMaintenance(w);
        w->ReloadCategoryTree();
    });
    TFrmMain::setCommandHandler(106, [](TFrmMain *w) {
        // Grid options are reapplied only when the settings dialog returns true.
        if (TfrmZDYset::Execute(w))
            w->ApplyGridOptions();
    });
    TFrmMain::setCommandHandler(107, [](TFrmMain *w) { TfrmRZlistGL::Execute(w); });
    // 新增, 修改, 复制 (the grid's double click runs 修改), 报废, 历史资产
    TFrmMain::setCommandHandler(201, [](TFrmMain *w) {
        // A new card starts from id 0. The callback hands the card to WireAssetCard, so that
        // saving and navigating act on this window's list.
        TfrmAssetEdit::Execute(w, TfrmAssetEdit::NewMode, 0, [w](TfrmAssetEdit &card) { WireAssetCard(card, w); });
    });
    // (the register refuses both on an empty list, as the command table says)
    TFrmMain::setCommandHandler(202, [](TFrmMain *w) {
        // CurrentAssetId gives 0 when no asset is selected. The modify and copy commands are
        // refused on an empty list before this point, as the comment above says.
        TfrmAssetEdit::Execute(w, TfrmAssetEdit::ModifyMode, CurrentAssetId(w),
                               [w](TfrmAssetEdit &card) { WireAssetCard(card, w); });
    });
    TFrmMain::setCommandHandler(204, [](TFrmMain *w) {
        TfrmAssetEdit::Execute(w, TfrmAssetEdit::CopyMode, CurrentAssetId(w),
                               [w](TfrmAssetEdit &card) { WireAssetCard(card, w); });
    });
    // 变更, 维修, 借用 and the record tabs' 新增, 修改 and 归还 of those records
    TFrmMain::setCommandHandler(205, [](TFrmMain *w) { TfrmAssetBGman::Execute(w); });
    TFrmMain::setCommandHandler(206, [](TFrmMain *w) { TfrmAssetWXman::Execute(w); });
    TFrmMain::setCommandHandler(207, [](TFrmMain *w) { TfrmAssetJYman::Execute(w); });
    // The record-tab handler looks up the main window through TFrmMain::instance() each time it
    // runs, rather than capturing one window.
    RecordTabs::setCommandHandler(
        [](RecordKind kind, int no) { return RunRecordTabCommand(TFrmMain::instance(), kind, no); });
    TFrmMain::setCommandHandler(208, [](TFrmMain *w) {
        TfrmAssetDel::Execute(w, CurrentAssetId(w), [w](TfrmAssetDel &window) { WireScrapWindow(window, w); });
    });
    TFrmMain::setCommandHandler(210, [](TFrmMain *w) { TfrmAssetDelTj::Execute(w); });
    // 资产折旧, 固定资产年折旧表
    TFrmMain::setCommandHandler(209, [](TFrmMain *w) { TfrmAssetZjtj::Execute(w); });
    TFrmMain::setCommandHandler(408, [](TFrmMain *w) { TfrmAssetNDzjtj::Execute(w); });
    // 统计 and the query windows
    TFrmMain::setCommandHandler(401, [](TFrmMain *w) { TfrmCltStatCx::Execute(w); });
    TFrmMain::setCommandHandler(402, [](TFrmMain *w) { TfrmAssetBGcxtj::Execute(w); });
    TFrmMain::setCommandHandler(403, [](TFrmMain *w) { TfrmAssetWXcxtj::Execute(w); });
    TFrmMain::setCommandHandler(404, [](TFrmMain *w) { TfrmAssetJYcxtj::Execute(w); });
    TFrmMain::setCommandHandler(405, [](TFrmMain *w) { TfrmAssetDetailTJ::Execute(w); });
    TFrmMain::setCommandHandler(406, [](TFrmMain *w) { TfrmAssetPJdetailTJ::Execute(w); });
    TFrmMain::setCommandHandler(407, [](TFrmMain *w) { TfrmAssetWDdetailTJ::Execute(w); });
    // The reminder hook runs TfrmAwokeGl::ShowAtStart with the main window.
    TFrmMain::setCommandHandler(TFrmMain::kReminderHook, [](TFrmMain *w) { TfrmAwokeGl::ShowAtStart(w); });
    // 高级查找: the dialog's typed filter becomes the asset list.
    TFrmMain::setAdvancedSearch([](QWidget *w) { return TDlgAssetCx::Execute(w); });
    // 报表设计 and the six reports of the asset list; the windows' print and design buttons
    TFrmMain::setCommandHandler(302, [](TFrmMain *w) { TFrmReportGl::Execute(w); });
    TFrmMain::setCommandHandler(303, [](TFrmMain *w) { RunMainReport(w, MainReport::Labels); });
    TFrmMain::setCommandHandler(304, [](TFrmMain *w) { RunMainReport(w, MainReport::List); });
    TFrmMain::setCommandHandler(305, [](TFrmMain *w) { RunMainReport(w, MainReport::DeptList); });
    TFrmMain::setCommandHandler(306, [](TFrmMain *w) { RunMainReport(w, MainReport::Card); });
    TFrmMain::setCommandHandler(307, [](TFrmMain *w) { RunMainReport(w, MainReport::TypeList); });
    TFrmMain::setCommandHandler(308, [](TFrmMain *w) { RunMainReport(w, MainReport::Detail); });
    // 导入资产资料, 系统数据清理, 数据备份恢复: the register and the trees show what they did
    TFrmMain::setCommandHandler(501, [](TFrmMain *w) {
        // The category tree is reloaded only when the import reports true. Data clearing and
        // backup/restore below reload it whatever their dialogs return.
        if (TfrmExcelImport::Execute(w))
            w->ReloadCategoryTree();
    });
    TFrmMain::setCommandHandler(502, [](TFrmMain *w) {
        TFrmDataClear::Execute(w);
        w->ReloadCategoryTree();
    });
    TFrmMain::setCommandHandler(503, [](TFrmMain *w) {
        TFrmDataBack::Execute(w);
        w->ReloadCategoryTree();
    });
    // The report handlers and the report designer hook are installed after the table entries
    // above.
    InstallReportHandlers();
    ReportDesignHook::install(&DesignReport);
    // Each attachment command gets its own lambda that captures its key by value, so
    // RunAttachmentCommand receives the number of the command that ran.
    for (int key : kAttachmentCommands)
        TFrmMain::setCommandHandler(key, [key](TFrmMain *w) { RunAttachmentCommand(w, key); });
    // The relogin handler returns the login dialog's result in change mode.
    TFrmMain::setReloginHandler(
        [](TFrmMain *w) { return TfrmOperLogin::OpenLogin(w, TfrmOperLogin::ChangeMode); });
}

} // namespace toreval
