#include "ui/app/CommandSetup.h"

#include "ui/common/Placement.h"
#include "ui/reference/TFrmCodeMan.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/reference/TFrmUserInfo.h"
#include "ui/reference/TfrmZDYset.h"
#include "ui/register/TFrmMain.h"
#include "ui/users/TfrmModPass.h"
#include "ui/users/TfrmOperGl.h"
#include "ui/users/TfrmOperLogin.h"
#include "ui/users/TfrmRZlistGL.h"

namespace toreval {

void InstallCommandHandlers()
{
    // 文件
    TFrmMain::setCommandHandler(101, [](TFrmMain *w) { TFrmUserInfo::Execute(w); });
    TFrmMain::setCommandHandler(102, [](TFrmMain *w) { TfrmModPass::Execute(w); });
    TFrmMain::setCommandHandler(103, [](TFrmMain *w) { TfrmOperGl::Execute(w); });
    TFrmMain::setCommandHandler(104, [](TFrmMain *w) { TFrmCodeMan::Execute(w); });
    TFrmMain::setCommandHandler(105, [](TFrmMain *w) {
        TFrmTreeCodeMan::ExecuteMaintenance(w);
        w->ReloadCategoryTree();
    });
    TFrmMain::setCommandHandler(106, [](TFrmMain *w) {
        if (TfrmZDYset::Execute(w))
            w->ApplyGridOptions();
    });
    TFrmMain::setCommandHandler(107, [](TFrmMain *w) { TfrmRZlistGL::Execute(w); });
    TFrmMain::setReloginHandler(
        [](TFrmMain *w) { return TfrmOperLogin::OpenLogin(w, TfrmOperLogin::ChangeMode); });
}

} // namespace toreval
