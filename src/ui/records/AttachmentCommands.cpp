#include "AttachmentCommands.h"

#include "ui/common/DataGrid.h"
#include "ui/common/MessageService.h"
#include "ui/records/TfrmFileRecEdit.h"
#include "ui/records/TfrmSETrecEdit.h"
#include "ui/register/TFrmMain.h"

#include <QTableView>

namespace toreval {

namespace {

bool hasRows(DataGrid *grid)
{
    return grid && grid->isOpen() && grid->rowCount() > 0;
}

// "新增": an asset must be current.
bool assetChosen(TFrmMain *w, const char *message)
{
    if (hasRows(w->assetGrid()) && w->assetGrid()->currentRow() >= 0)
        return true;
    ShowMess(QObject::tr(message), MsgInformation);
    w->assetGrid()->view()->setFocus();
    return false;
}

// "修改": the tab must hold a record.
bool recordChosen(TFrmMain *w, int tab, const char *message)
{
    DataGrid *grid = w->recordGrid(tab);
    if (hasRows(grid) && grid->currentRow() >= 0)
        return true;
    ShowMess(QObject::tr(message), MsgError);
    return false;
}

} // namespace

void InstallAttachmentHandlers()
{
    // Keys: command * 10 + tab (1 accessories, 3 documents).
    TFrmMain::setCommandHandler(9011, [](TFrmMain *w) {
        if (assetChosen(w, "请先选择要增加配件信息的资产！"))
            TfrmSETrecEdit::Execute(w, TfrmSETrecEdit::NewMode);
    });
    TFrmMain::setCommandHandler(9021, [](TFrmMain *w) {
        if (recordChosen(w, 1, "此表为空，没有配件信息记录需要修改！"))
            TfrmSETrecEdit::Execute(w, TfrmSETrecEdit::ModifyMode);
    });
    TFrmMain::setCommandHandler(9013, [](TFrmMain *w) {
        if (assetChosen(w, "请先选择要增加文档信息的资产！"))
            TfrmFileRecEdit::Execute(w, TfrmFileRecEdit::NewMode);
    });
    TFrmMain::setCommandHandler(9023, [](TFrmMain *w) {
        if (recordChosen(w, 3, "此表为空，没有文档信息记录需要修改！"))
            TfrmFileRecEdit::Execute(w, TfrmFileRecEdit::ModifyMode);
    });
}

} // namespace toreval
