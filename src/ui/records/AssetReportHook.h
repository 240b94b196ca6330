#pragma once
// How the scrap window and the history list reach the report engine's
// preview and designer. Those windows belong to another part of the program,
// which installs the handler; until one is installed, "打印" and "设置" tell
// the user that the function is not available.
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

namespace toreval {

class DataGrid;

struct AssetReportRequest
{
    QString templateName;           // file in the folder Qr: "frAssetDel.xml"
    bool design = false;            // false: preview; true: open the designer
    DataGrid *data = nullptr;       // rows bound as the report's data; null for none
    // Named text objects set before showing, in this order (the first one missing from the
    // template ends the filling).
    QList<QPair<QString, QString>> texts;
};

class AssetReportHook
{
public:
    using Handler = std::function<void(QWidget *parent, const AssetReportRequest &request)>;

    // Installs the handler (null removes it).
    static void install(Handler handler);
    static bool installed();
    // Runs the handler, or shows the information message when none is installed.
    static void run(QWidget *parent, const AssetReportRequest &request);
};

} // namespace toreval
