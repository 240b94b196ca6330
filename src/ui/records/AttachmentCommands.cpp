/*
 * Turns the register's accessory and document command keys into editor windows. Each "新增" first
 * needs a current asset and each "修改" a current record on its tab; only then does the editor open
 * in the matching mode, and any other key does nothing.
 */
#include "AttachmentCommands.h"

#include "ui/common/AssetRegisterView.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageService.h"
#include "ui/records/TfrmFileRecEdit.h"
#include "ui/records/TfrmSETrecEdit.h"

#include <QTableView>

namespace toreval {

namespace {

// False for a null grid, a closed one or one without rows, so callers can pass whatever the
// register returns.
bool hasRows(DataGrid *grid)
{
    return grid && grid->isOpen() && grid->rowCount() > 0;
}

// "新增": an asset must be current.
bool assetChosen(AssetRegisterView *w, const char *message)
{
    if (hasRows(w->assetGrid()) && w->assetGrid()->currentRow() >= 0)
        return true;
    // On refusal the message is only informational and the focus goes to the asset list, where the
    // user can pick an asset.
    ShowMess(QObject::tr(message), MsgInformation);
    w->assetGrid()->view()->setFocus();
    return false;
}

// "修改": the tab must hold a record.
bool recordChosen(AssetRegisterView *w, int tab, const char *message)
{
    DataGrid *grid = w->recordGrid(tab);
    if (hasRows(grid) && grid->currentRow() >= 0)
        return true;
    // A missing record is reported as an error, and the focus is left where it was.
    ShowMess(QObject::tr(message), MsgError);
    return false;
}

} // namespace

void RunAttachmentCommand(AssetRegisterView *w, int key)
{
    switch (key) {
    case 9011:
        if (assetChosen(w, "请先选择要增加配件信息的资产！"))
            TfrmSETrecEdit::Execute(w->registerWidget(), TfrmSETrecEdit::NewMode);
        break;
    case 9021:
        if (recordChosen(w, 1, "此表为空，没有配件信息记录需要修改！"))
            TfrmSETrecEdit::Execute(w->registerWidget(), TfrmSETrecEdit::ModifyMode);
        break;
    case 9013:
        if (assetChosen(w, "请先选择要增加文档信息的资产！"))
            TfrmFileRecEdit::Execute(w->registerWidget(), TfrmFileRecEdit::NewMode);
        break;
    case 9023:
        if (recordChosen(w, 3, "此表为空，没有文档信息记录需要修改！"))
            TfrmFileRecEdit::Execute(w->registerWidget(), TfrmFileRecEdit::ModifyMode);
        break;
    default:
        break;
    }
}

} // namespace toreval
