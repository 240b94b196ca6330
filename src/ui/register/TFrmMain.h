#pragma once
// The main window: the asset register with its search bar, navigation pane,
// asset grid, record tabs, menus, toolbar and status bar. Every command of the
// program is an action of this window.
#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QVariantList>

#include <functional>
#include <optional>

#include "core/AssetFilter.h"
#include "db/RowSource.h"
#include "ui/common/AssetRegisterView.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

namespace toreval {

namespace CommandTable {
struct Command;
}
class DataGrid;
class RecordTabs;
class AssetNavigator;
class MainStatusBar;
class AssetSearchBar;

class TFrmMain : public QMainWindow, public AssetRegisterView
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // FrmMain: the one main window (null when none exists).
    static TFrmMain *instance();

    // ---- the asset list
    // Builds and runs the ordinary list statement from the search bar, the
    // navigation pane, the scope of the operator and "包含已报废".
    void RunAssetQuery();
    // Refills the item list for the current list type; run: rerun the list.
    void FillItemList(bool run);
    // Display formats and captions of the user-defined columns from the login state.
    void ApplyGridOptions();
    // Reloads the category tree (root "资产类型"), expands its root and reruns the list.
    void ReloadCategoryTree();
    // "刷新": reruns the list with its current statement.
    void Refresh();
    // 重新登录: the login window, then the status bar and the list under the new login.
    void Relogin();
    // Reopens the asset list with its current statement and moves to the
    // asset with that F_ID when given and still listed.
    void ReopenAssetList(int locateId = -1) override;
    // The list last run (the search, or the advanced search), in its own order.
    RowSource CurrentAssetList() const override { return m_list; }
    // Shows a list of the store (the advanced search's) as the asset list.
    bool OpenAssetList(const RowSource &list);

    // ---- record tabs
    void OpenRecordQueries(bool all) override;
    void FillAssetSummary(QPlainTextEdit *memo) override;
    int currentTab() const;
    void showTab(int tab); // 1..7
    // Reopens one record tab's query (after its records changed).
    void ReopenRecordQuery(int tab) override;

    DataGrid *assetGrid() const override { return m_grid; }
    DataGrid *recordGrid(int tab) const override; // tabs 1, 3, 5, 6, 7
    QWidget *registerWidget() override { return this; }
    QListWidget *pictureList() const;

    // ---- commands (every entry of the command table, ui/common/CommandTable)
    QAction *action(int no) const { return m_actions.value(no); }
    // Runs a command when its action is visible and the operator holds its right, as its entry
    // of the command table says. Returns false when the command was not run.
    bool runCommand(int no);
    // The window that runs a command whose table entry says Handler::Window.
    // Record-tab commands 901-909 are looked up under no * 10 + tab first
    // (9011: "新增" on the accessories tab), then run by the record pane.
    using CommandHandler = std::function<void(TFrmMain *)>;
    // Opens the reminders at show time when they are switched on.
    static constexpr int kReminderHook = -409;
    static void setCommandHandler(int no, CommandHandler handler);
    static bool hasCommandHandler(int no);
    // The advanced search dialog: returns the filter of the assets to list, or nothing when
    // cancelled.
    using AdvancedSearch = std::function<std::optional<AssetFilter>(QWidget *)>;
    static void setAdvancedSearch(AdvancedSearch search);
    // What "重新登录" runs (the login window in change mode); returns true when
    // an operator logged in.
    using ReloginHandler = std::function<bool(TFrmMain *)>;
    static void setReloginHandler(ReloginHandler handler);

    // Show-time initialisation; runs once, at the first show.
    void initialiseOnShow();
    // Status bar panels follow the login state.
    void updateStatusBar();

    // The date the backup rule looks at (tests set it).
    static void setToday(const QDate &date);
    static QDate today();
    static bool backupAppliesOn(int mode, const QDate &date);

    // Commands done by the register itself.
    void DeleteCurrentAsset();
    void BatchChangeCategory();
    void ClearEmptyImportedRows();
    void CompactDatabase();
    void SortAssetGrid();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static QString loginScopeKey();
    void buildMenus();
    void buildToolbar();
    void buildSearchBar(QWidget *parent, QVBoxLayout *layout);
    void buildBody(QWidget *parent, QVBoxLayout *layout);
    void buildRecordTabs(QSplitter *rightSplitter);
    void buildStatusBar();
    void buildShortcuts();
    void connectCommands();
    // What the handler of a command's table entry does (the checks are done).
    void runHandler(const CommandTable::Command &command);
    void onCurrentAssetChanged();
    void updateCountLabel();
    void scheduleQuery(int delayMs);
    // Runs the list; recordsLater: the current record page follows once the list has had its
    // turn to paint (the search bar's runs, one per pause in typing).
    void runAssetQuery(bool recordsLater);
    QVariant currentMainId() const;
    bool assetListEmpty() const;
    void notProvided(int no);
    void setAdvancedSearchDown(bool down);
    void onAdvancedSearchToggled(bool down);

    QHash<int, QAction *> m_actions; // every entry of the command table, by its number
    QToolBar *m_toolbar = nullptr;

    // search bar
    AssetSearchBar *m_search = nullptr; // pnlSearch

    // navigation
    QSplitter *m_mainSplitter = nullptr;
    AssetNavigator *m_nav = nullptr; // rpcZClist

    DataGrid *m_grid = nullptr; // DBGridEh1
    QLabel *m_lblCount = nullptr; // lblZCnum

    RecordTabs *m_records = nullptr; // pnlRecords

    MainStatusBar *m_status = nullptr; // StatusBar1
    QTimer *m_queryTimer = nullptr;

    RowSource m_list;
    QString m_listScopeKey; // the login scope the list was built under
    bool m_listRun = false;
    bool m_initialised = false;
    int m_backupMode = 0;
};

} // namespace toreval
