#pragma once
// The data module: owner of the one database connection and of the settings
// file, and home of the data services every window uses.
#include "db/Database.h"
#include "db/RowSource.h"
#include "core/IniSettings.h"

#include <QDate>
#include <QObject>
#include <QSqlQuery>
#include <QVariantList>

#include <memory>
#include <optional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace toreval {

class DataGrid;

// What the connection attempt tells the start-up splash window.
class StartupSplash
{
public:
    virtual ~StartupSplash() = default;
    virtual void setLabel(const QString &text) = 0;
    virtual void closeSplash() = 0;   // close and free the splash window
    virtual void showNewSplash() = 0; // create, show and paint a new one
};

// Asks the user to correct the PostgreSQL server settings when the server
// cannot be reached. Tests replace it.
class ServerSettingsPrompt
{
public:
    enum Choice { Retry, UseLocalFolder, Cancel };
    struct Settings
    {
        QString host;
        int port = 5432;
        QString dbname;
        QString user;
    };
    virtual ~ServerSettingsPrompt() = default;
    virtual Choice ask(Settings &settings, const QString &error);

    static ServerSettingsPrompt &instance();
    static void install(std::shared_ptr<ServerSettingsPrompt> prompt);
};

class TdmData : public QObject
{
    Q_OBJECT
public:
    explicit TdmData(QObject *parent = nullptr);
    ~TdmData() override;

    // The one data module of the process (null before it is created).
    static TdmData *instance();

    IniSettings &settings() { return m_settings; }
    Database *database() const { return m_db.get(); }
    bool connected() const { return m_connected; }

    // The connection attempt run when the module is created: opens the
    // database named by the settings, and on failure lets the user pick
    // another folder until one opens or the user cancels.
    bool DataModuleCreate(StartupSplash *splash);

    // "连接网络数据库": stores the folder of a picked database file as the data
    // folder for the next start; the open connection is not touched.
    void ReconnectCommand(QWidget *parent);

    // The data folder the settings name (with a trailing '/').
    QString dataFolder() const;
    QString databaseFile() const;

    // Uses an already open database (tests, command-line tool).
    void setDatabase(std::unique_ptr<Database> db);

    // ---- Data services. A failure shows the message of the service followed by the engine's
    // reason, and returns the neutral result.

    // Opens a list of a store as the rows of a data grid.
    bool OpenQuery(const RowSource &source, DataGrid *grid);
    void WriteLog(const QString &operation);

    void LoadGridLayout(DataGrid *grid, const QString &key);
    void SaveGridLayout(DataGrid *grid, const QString &key);
    void ChooseGridColumns(DataGrid *grid);
    // Writes the grid's columns and rows to a workbook in the program folder's
    // "export" folder and opens it with the desktop's spreadsheet program (or
    // tells where the file is).
    void ExportGridToExcel(DataGrid *grid, const QString &sheetName, bool visible = true);
    // A grid caption as a spreadsheet column title (without padding blanks).
    static QString exportCaption(const QString &caption);
    static void setOpenExportedFiles(bool open); // tests: never start a program
    static QString lastExportFile();
    void PrintGrid(DataGrid *grid, const QString &title, int option, const QString &footer,
                   const QString &header);

    bool HasRight(const QString &code);
    void AutoBackup();

    void LoadCategoryTree(QTreeWidget *tree, const QString &rootCaption, const QString &kind);
    QString GetCategoryPath(QTreeWidgetItem *node, int mode);
    // Next free code; an empty text (after a message) when the level is full.
    QString NextCategoryCode(const QString &code, const QString &kind, int mode);
    static double PowerOf(int j, double x);
    static QString MakeDisplayFormat(int decimals, int kind);
    static QString MakePeriodText(const QDate &from, bool fromChecked, const QDate &to, bool toChecked);

    static QString folderDialogTitle() { return tr("连接网络数据库"); }
    static QString folderDialogFilter() { return tr("Toreval数据库 (*.db);;所有文件 (*)"); }

private:
    bool attemptSqlite(StartupSplash *splash);
    bool attemptServer(StartupSplash *splash, bool *useLocal);

    IniSettings m_settings;
    std::unique_ptr<Database> m_db;
    bool m_connected = false;
};

// dmData: the process's data module.
TdmData *dmDataInstance();
#define dmData (::toreval::dmDataInstance())

} // namespace toreval
