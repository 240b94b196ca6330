// Entry sequence of the desktop program.
#include "ui/app/CommandSetup.h"
#include "ui/register/TFrmMain.h"
#include "ui/app/TfrmSplash.h"
#include "ui/common/AppLanguage.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "ui/users/TfrmOperLogin.h"

#include <QApplication>
#include <QThread>

using namespace toreval;

// Returns 0 on every early exit, whether data creation fails, the connection is missing or the
// login is cancelled, so the exit code does not tell these cases apart from a normal end.
int main(int argc, char *argv[])
{
    // Called before the QApplication object is constructed, so it takes effect before any dialog
    // can exist.
    PreferChineseDatesInQtDialogs();
    QApplication app(argc, argv);
    SetUpDesktopApplication();

    auto *splash = new SplashController;

    TdmData data;
    // The splash is handed to the data module, and it is deleted on this exit path as well as on
    // the normal path.
    if (!data.DataModuleCreate(splash) || !data.connected()) {
        delete splash;
        return 0;
    }
    splash->setLabel(QObject::tr("连接成功，正在登录 ....."));

    InstallCommandHandlers();
    auto *mainWindow = new TFrmMain;
    // Qt deletes the window when it is closed, so nothing after exec() has to delete it.
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    splash->setLabel(QObject::tr("连接成功，正在登录 ..."));
    QThread::msleep(20);
    splash->setLabel(QObject::tr("连接成功，正在登录 ....."));
    delete splash;

    // The start-up login; cancelling or failing it ends the program before the
    // main window is ever shown.
    if (!TfrmOperLogin::OpenLogin(mainWindow, TfrmOperLogin::StartupMode)) {
        // A window that was never shown is never closed, so WA_DeleteOnClose cannot free it and it
        // must be deleted here.
        delete mainWindow;
        return 0;
    }

    DispFormPos(mainWindow, 0);
    mainWindow->show();
    return QApplication::exec();
}
