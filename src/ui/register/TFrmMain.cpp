/*
 * Main window of the asset register: it builds the menus, tool bar, search bar, navigator, asset
 * grid and record pane from the command table, then keeps the asset list and the record pages in
 * step. A query flows from the search bar and the navigator into one AssetFilter; runAssetQuery
 * turns it into a statement, the data module opens it into the grid, and RecordTabs reads the
 * current asset's records through the AssetSource callbacks. Every command passes through
 * runCommand, which checks visibility, rights and the empty-list rule before runHandler dispatches
 * it to a registered window, the record pane or a built-in action. m_listRun, m_list and
 * m_listScopeKey record the last list run, and Refresh and ReopenAssetList depend on them. The
 * data-dependent setup waits for the first show, in initialiseOnShow.
 */
#include "TFrmMain.h"
#include "ui/common/DbErrorMessage.h"

#include "core/AppPaths.h"
#include "core/AssetFilter.h"
#include "core/AssetSummary.h"
#include "core/Clock.h"
#include "core/Product.h"
#include "db/AssetStore.h"
#include "db/RecordStore.h"
#include "ui/about/DesktopTools.h"
#include "ui/about/TFrmAbout.h"
#include "ui/common/LongWorkProgress.h"
#include "ui/common/AssetColumns.h"
#include "ui/common/CommandRights.h"
#include "ui/common/CommandTable.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TfrmRowArrangeGl.h"
#include "ui/records/AssetCommands.h"
#include "ui/register/AssetNavigator.h"
#include "ui/register/AssetSearchBar.h"
#include "ui/register/MainCommands.h"
#include "ui/register/MainStatusBar.h"
#include "ui/register/PictureList.h"
#include "ui/register/RecordTabs.h"
#include "ui/reports/ReportCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace toreval {

namespace {

// The window constructed last; instance() returns it, and only that window's destructor clears it.
TFrmMain *g_main = nullptr;

// Command windows keyed by command number; record-pane commands use the key no * 10 + tab (see
// runHandler). The function-local static is built on first use.
QHash<int, TFrmMain::CommandHandler> &handlers()
{
    static QHash<int, TFrmMain::CommandHandler> h;
    return h;
}
// Empty until setAdvancedSearch is called; onAdvancedSearchToggled then treats the feature as not
// provided.
TFrmMain::AdvancedSearch &advancedSearch()
{
    static TFrmMain::AdvancedSearch s;
    return s;
}
// Empty until setReloginHandler is called; Relogin still refreshes the status bar and the list
// without it.
TFrmMain::ReloginHandler &reloginHandler()
{
    static TFrmMain::ReloginHandler h;
    return h;
}

} // namespace

// ---------------------------------------------------------------- creation

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    g_main = this;
    setCurrent(this);
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ProductName() + ProductVersion());
    resize(808, 580);

    // The actions must exist before the menus, tool bar, shortcuts and connectCommands, because
    // all of them look up actions by number.
    m_actions = MainCommands::createActions(this);
    buildMenus();
    buildToolbar();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(3);
    buildSearchBar(central, layout);
    buildBody(central, layout);
    setCentralWidget(central);
    buildStatusBar();
    buildShortcuts();
    connectCommands();

    // A single-shot timer restarted by every keystroke, so quick typing runs one query after the
    // last key; its run reads the record page later (recordsLater true).
    m_queryTimer = new QTimer(this);
    m_queryTimer->setSingleShot(true);
    connect(m_queryTimer, &QTimer::timeout, this, [this] { runAssetQuery(true); });

    // Report templates read the asset list as frxMain and the records as frxDetail1-6.
    BindMainReportSources(this);
    DispFormPos(this, 0);
}

TFrmMain::~TFrmMain()
{
    // Both globals are cleared only while they still point at this window, so a newer window's
    // registration is kept.
    if (g_main == this)
        g_main = nullptr;
    if (current() == this)
        setCurrent(nullptr);
}

TFrmMain *TFrmMain::instance()
{
    return g_main;
}

void TFrmMain::setCommandHandler(int no, CommandHandler handler)
{
    // An empty handler unregisters the number, so hasCommandHandler turns false and runHandler
    // falls back to notProvided or the record pane.
    if (handler)
        handlers().insert(no, std::move(handler));
    else
        handlers().remove(no);
}

bool TFrmMain::hasCommandHandler(int no)
{
    return handlers().contains(no);
}

void TFrmMain::setAdvancedSearch(AdvancedSearch search)
{
    advancedSearch() = std::move(search);
}

void TFrmMain::setReloginHandler(ReloginHandler handler)
{
    reloginHandler() = std::move(handler);
}

void TFrmMain::setToday(const QDate &date)
{
    Clock::setToday(date);
}

QDate TFrmMain::today()
{
    return Clock::today();
}

bool TFrmMain::backupAppliesOn(int mode, const QDate &date)
{
    // Mode 1 backs up every day, mode 2 on Mondays and mode 3 on the first of the month; any other
    // mode, including the default 0 read at startup, never does. For example, mode 2 on a
    // Wednesday gives false.
    return mode == 1 || (mode == 2 && date.dayOfWeek() == Qt::Monday) || (mode == 3 && date.day() == 1);
}

void TFrmMain::buildMenus()
{
    // Creates one menu bar entry per table menu, filled with the commands placed there, which are
    // looked up by number.
    for (const CommandTable::Menu &m : CommandTable::menus()) {
        QMenu *menu = menuBar()->addMenu(tr(m.caption));
        menu->setObjectName(QString::fromLatin1(m.objectName));
        MainCommands::addEntries(menu, m.place, [this](int no) { return action(no); });
    }
}

void TFrmMain::buildToolbar()
{
    m_toolbar = addToolBar(tr("工具栏"));
    m_toolbar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    MainCommands::addEntries(m_toolbar, CommandTable::Place::ToolBar, [this](int no) { return action(no); });
}

void TFrmMain::buildSearchBar(QWidget *parent, QVBoxLayout *layout)
{
    m_search = new AssetSearchBar(parent);
    layout->addWidget(m_search);
    // Typing waits 200 ms, and an entered value runs at the next turn of the event loop, both
    // through the timer; runNow runs at once and reads the record page in the same turn.
    connect(m_search, &AssetSearchBar::runSoon, this, [this] { scheduleQuery(200); });
    connect(m_search, &AssetSearchBar::runNow, this, &TFrmMain::RunAssetQuery);
    connect(m_search, &AssetSearchBar::valueEntered, this, [this] { scheduleQuery(0); });
    connect(m_search, &AssetSearchBar::advancedToggled, this, &TFrmMain::onAdvancedSearchToggled);
    // Triggering the action, rather than showing the tree directly, keeps the action's checked
    // state and its ShowTree handler in step.
    connect(m_search, &AssetSearchBar::treeToggleClicked, this, [this] { action(CommandTable::ViewTree)->trigger(); });
}

void TFrmMain::buildBody(QWidget *parent, QVBoxLayout *layout)
{
    m_mainSplitter = new QSplitter(Qt::Horizontal, parent);
    m_mainSplitter->setObjectName(QStringLiteral("Splitter1"));
    m_mainSplitter->setChildrenCollapsible(false);

    m_nav = new AssetNavigator(m_mainSplitter);

    auto *right = new QSplitter(Qt::Vertical, m_mainSplitter);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->setChildrenCollapsible(false);
    auto *gridPane = new QWidget(right);
    auto *gv = new QVBoxLayout(gridPane);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->setSpacing(1);
    m_grid = new DataGrid(gridPane);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setLayoutKey(QStringLiteral("assetmain"));
    m_grid->setColumns(registerColumns());
    m_grid->setMemoClickRule(DataGrid::MemoMarkerOnly);
    // A large register shows its first rows at once; the count follows.
    m_grid->model()->setTotalsInBackground(true);
    connect(m_grid->model(), &GridModel::totalsChanged, this, &TFrmMain::updateCountLabel);
    // Rows whose F_delFlag is true are drawn in red.
    m_grid->setHighlightWhenTrue(QStringLiteral("F_delFlag"), QColor(Qt::red),
                                 QApplication::palette().color(QPalette::Button));
    gv->addWidget(m_grid, 1);
    m_lblCount = new QLabel(tr("资产数：0 条"), gridPane);
    m_lblCount->setObjectName(QStringLiteral("lblZCnum"));
    m_lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gv->addWidget(m_lblCount);
    // The record pane becomes the second child of this splitter; initialiseOnShow relies on that
    // (count 2, widget 1).
    buildRecordTabs(right);
    // Height gained by the window goes to the asset grid; the record pane keeps its height.
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 0);

    m_mainSplitter->addWidget(m_nav);
    m_mainSplitter->addWidget(right);
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    // These are only the starting widths; the stretch factors give any extra width to the right
    // side.
    m_mainSplitter->setSizes({168, 640});
    layout->addWidget(m_mainSplitter, 1);

    // The asset grid's pop-up menu.
    QMenu *menu = m_grid->popupMenu();
    // Replaces the grid's own menu entries with the asset pop-up commands; the same menu is handed
    // to RecordTabs below for the loans grid.
    menu->clear();
    MainCommands::addEntries(menu, CommandTable::Place::AssetPopup, [this](int no) { return action(no); });

    // Both a row change and a reopen of the list make the open record pages follow the current
    // asset.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { onCurrentAssetChanged(); });
    connect(m_grid, &DataGrid::opened, this, [this] { onCurrentAssetChanged(); });
    // The double click goes through runCommand, so the visibility, rights and empty-list checks of
    // command 202 apply.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runCommand(202); });
    connect(m_nav, &AssetNavigator::selectionMade, this, [this] { scheduleQuery(0); });
    connect(m_nav, &AssetNavigator::listTypeChanged, this, [this] { FillItemList(true); });
    connect(m_nav, &QTabWidget::currentChanged, this, [this] {
        // Before the first query the navigator's tab change reads nothing.
        if (m_listRun)
            scheduleQuery(0);
    });
}

void TFrmMain::buildRecordTabs(QSplitter *rightSplitter)
{
    RecordTabs::AssetSource source;
    // Each callback reads this window's live state when called, so the pane sees the current asset
    // without holding a pointer to the window.
    source.listRun = [this] { return m_listRun; };
    source.mainId = [this] { return currentMainId(); };
    source.memo = [this] { return m_grid->currentValue(QStringLiteral("F_memo2")).toString(); };
    source.assetValue = [this](const QString &field) { return m_grid->currentValue(field); };
    source.listEmpty = [this] { return assetListEmpty(); };
    m_records = new RecordTabs(std::move(source), [this](int no) { return action(no); }, m_grid->popupMenu(),
                               rightSplitter);
    // A double click on a record runs 902 with the same checks as its menu item.
    connect(m_records, &RecordTabs::recordActivated, this, [this] { runCommand(902); });
    connect(m_records, &RecordTabs::notProvided, this, &TFrmMain::notProvided);
    connect(m_records, &RecordTabs::assetListFocusWanted, this, [this] { m_grid->view()->setFocus(); });
}

void TFrmMain::buildStatusBar()
{
    m_status = new MainStatusBar(this);
    setStatusBar(m_status);
}

void TFrmMain::updateStatusBar()
{
    m_status->refresh();
}

void TFrmMain::buildShortcuts()
{
    // A key runs its command through runCommand, so only while the command is visible and the
    // operator holds its right.
    for (const CommandTable::Command &c : CommandTable::commands()) {
        for (const CommandTable::Key &key : c.keys) {
            if (key.scope == CommandTable::KeyScope::Action) {
                // An Action-scoped key is set on the action itself and reaches runCommand through
                // the triggered connection in connectCommands.
                action(c.no)->setShortcut(key.sequence);
                continue;
            }
            const bool inGrid = key.scope == CommandTable::KeyScope::AssetGrid;
            // Grid-scoped keys fire only while focus is inside the asset grid; the others fire
            // anywhere in the window.
            auto *s = new QShortcut(key.sequence, inGrid ? static_cast<QWidget *>(m_grid) : this);
            s->setObjectName(QString::fromLatin1(key.objectName));
            s->setContext(inGrid ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
            connect(s, &QShortcut::activated, this, [this, no = c.no] { runCommand(no); });
        }
    }
}

void TFrmMain::connectCommands()
{
    for (const CommandTable::Command &c : CommandTable::commands()) {
        QAction *a = action(c.no);
        // Checkable commands call runHandler directly on toggle, without runCommand's visibility,
        // rights and empty-list checks; all others pass through runCommand.
        if (c.checkable)
            connect(a, &QAction::toggled, this, [this, &c] { runHandler(c); });
        else
            connect(a, &QAction::triggered, this, [this, no = c.no] { runCommand(no); });
    }
    // The pop-up's batch item follows the visibility of "修改".
    connect(action(202), &QAction::changed, this,
            [this] { action(CommandTable::BatchType)->setVisible(action(202)->isVisible()); });
}

// ---------------------------------------------------------------- show and close

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_initialised)
        QTimer::singleShot(0, this, &TFrmMain::initialiseOnShow);
}

void TFrmMain::ReloadCategoryTree()
{
    m_nav->reloadTree();
    RunAssetQuery();
}

void TFrmMain::initialiseOnShow()
{
    // Guards against a second queued call when the window is shown again before the first call has
    // run.
    if (m_initialised)
        return;
    m_initialised = true;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    setWindowTitle(ProductName() + ProductVersion());
    updateStatusBar();
    TdmData *dm = dmData;
    // Without an open database only the record page and the count label are set up; the tree, the
    // list, the backup and the layouts are skipped.
    if (dm && dm->database()) {
        m_nav->reloadTree();
        m_nav->resetListType();
        // With false the query runs only when the navigator's fillItemList reports false.
        FillItemList(false);
        m_backupMode = dm->settings().readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0);
        LoginState::instance().BackupMode = m_backupMode;
        if (backupAppliesOn(m_backupMode, today()))
            dm->AutoBackup();
        dm->LoadGridLayout(m_grid, QStringLiteral("assetmain"));
        ApplyGridOptions();
        for (DataGrid *grid : m_records->grids())
            dm->LoadGridLayout(grid, grid->layoutKey());
        LoginState::instance().ShowReminders =
            dm->settings().readBool(QStringLiteral("set"), QStringLiteral("awokeflag"), false);
        // The reminder window opens only when reminders are enabled and a handler is registered
        // under kReminderHook.
        if (LoginState::instance().ShowReminders && handlers().contains(kReminderHook))
            handlers().value(kReminderHook)(this);
    }
    m_records->show(RecordKind::Accessories);
    updateCountLabel();
    // The asset grid takes three fifths of the height at first, whatever the font size.
    if (auto *right = findChild<QSplitter *>(QStringLiteral("Splitter2")); right && right->count() == 2) {
        const int total = right->height();
        // The record pane gets two fifths of the height, or its minimum if that is larger. For
        // example, total 500 and minimum 120 give records max(120, 200) = 200 and sizes {300,
        // 200}; with a minimum of 600 the sizes are left as they are.
        const int records = qMax(right->widget(1)->minimumSizeHint().height(), total * 2 / 5);
        if (total > records)
            right->setSizes({total - records, records});
    }
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    const QString question = tr("真的要退出“%1”软件吗？").arg(ProductName());
    // Any answer but Yes keeps the window open.
    if (ShowMess(question, MsgQuestion) != AnswerYes) {
        event->ignore();
        return;
    }
    m_records->pictures()->clear();
    // The same day rule as at startup decides whether the backup question is asked on close.
    if (backupAppliesOn(m_backupMode, today()) && dmData && dmData->database()) {
        if (ShowMess(tr("软件关闭，要备份当前数据吗？"), MsgQuestion) == AnswerYes)
            dmData->AutoBackup();
    }
    m_status->stopClock();
    event->accept();
}

// ---------------------------------------------------------------- the asset list

void TFrmMain::scheduleQuery(int delayMs)
{
    m_queryTimer->start(delayMs);
}

void TFrmMain::setAdvancedSearchDown(bool down)
{
    m_search->setAdvancedDown(down);
}

void TFrmMain::RunAssetQuery()
{
    runAssetQuery(false);
}

void TFrmMain::runAssetQuery(bool recordsLater)
{
    // Stops a pending timer run so that it does not repeat this query.
    m_queryTimer->stop();
    // A new query from the bar ends the advanced mode and releases its button.
    if (m_search->advancedDown())
        setAdvancedSearchDown(false);
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;

    AssetFilter filter;
    // The filter is given no sort order.
    filter.orderBy.clear();
    {
        const LoginState &ls = LoginState::instance();
        filter.scope = DeptScope(ls.DeptScope, ls.OperatorDept, ls.PermittedDepts);
    }
    // The search bar and then the navigator add their conditions to the same filter.
    m_search->applyTo(filter);
    m_nav->applyTo(filter);
    // The count of the list shown so far is of no more use: the server is spared it while
    // this search asks its own questions.
    if (m_grid->isOpen())
        m_grid->model()->cancelTotals();
    m_list = AssetStore::listStatement(*dm->database(), filter);
    // The scope key lets Refresh detect a login change; the pages are marked closed so that each
    // one is read again for the new list.
    m_listRun = true;
    m_listScopeKey = loginScopeKey();
    m_records->markAllClosed();
    // The record pages are read only when the list opened.
    if (dm->OpenQuery(m_list, m_grid)) {
        if (!recordsLater) {
            OpenRecordQueries(false);
        } else {
            // The record page is read in a turn of its own, so that a keystroke's work on this
            // thread is split in two: the list, then the page of its current asset.
            QTimer::singleShot(0, this, [this] {
                if (m_listRun)
                    OpenRecordQueries(false);
            });
        }
    }
    // The label is updated even when the open failed.
    updateCountLabel();
}

bool TFrmMain::OpenAssetList(const RowSource &list)
{
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return false;
    m_records->markAllClosed();
    // The reports of the list (by department, by category) print what this list holds.
    m_list = list;
    // Unlike runAssetQuery, m_listRun is set even when the open fails, so later Refresh and Reopen
    // calls treat the list as run.
    const bool ok = dm->OpenQuery(list, m_grid);
    if (ok)
        OpenRecordQueries(false);
    m_listRun = true;
    m_listScopeKey = loginScopeKey();
    updateCountLabel();
    return ok;
}

void TFrmMain::onAdvancedSearchToggled(bool down)
{
    // A released button returns to the plain query; a pressed one asks the registered search for a
    // filter.
    if (!down) {
        setAdvancedSearchDown(false);
        RunAssetQuery();
        return;
    }
    if (!advancedSearch()) {
        setAdvancedSearchDown(false);
        notProvided(0);
        return;
    }
    const std::optional<AssetFilter> filter = advancedSearch()(this);
    // A cancelled search releases the button and leaves the list as it was.
    if (!filter) {
        setAdvancedSearchDown(false);
        return;
    }
    setAdvancedSearchDown(true);
    OpenAssetList(AssetStore::listStatement(*filter));
}

void TFrmMain::updateCountLabel()
{
    if (!m_listRun) {
        m_lblCount->setText(tr("资产数：0 条"));
        return;
    }
    // For example, 12 open rows give "资产总数：12 条"; a closed grid gives 0.
    const int n = m_grid->isOpen() ? m_grid->rowCount() : 0;
    m_lblCount->setText(tr("资产总数：%1 条").arg(n));
    // The footer's sums are never cut off.
    if (n > 0)
        m_grid->widenColumnsToContents(true);
}

void TFrmMain::FillItemList(bool run)
{
    // The query runs when the navigator's fill reports false or when run is set.
    if (!m_nav->fillItemList() || run)
        RunAssetQuery();
}

void TFrmMain::ApplyGridOptions()
{
    applyAssetGridOptions(m_grid);
}

void TFrmMain::Relogin()
{
    if (reloginHandler())
        reloginHandler()(this);
    // The list and the status bar follow the operator now logged in.
    updateStatusBar();
    RunAssetQuery();
}

QString TFrmMain::loginScopeKey()
{
    const LoginState &ls = LoginState::instance();
    // Scope, department and permitted departments are joined with newlines, so a change in any of
    // them makes the keys differ.
    return QString::number(ls.DeptScope) + QLatin1Char('\n') + ls.OperatorDept + QLatin1Char('\n') + ls.PermittedDepts;
}

void TFrmMain::Refresh()
{
    // The list is rebuilt when none has run, the grid is closed or the login scope has changed;
    // the current F_ID is relocated afterwards.
    if (!m_listRun || !m_grid->isOpen() || m_listScopeKey != loginScopeKey()) {
        // A list run under another login is built again under the present one.
        const int id = m_grid->isOpen() ? m_grid->currentValue(QStringLiteral("F_ID")).toInt() : 0;
        RunAssetQuery();
        if (id > 0)
            m_grid->locate(QStringLiteral("F_ID"), id);
        return;
    }
    QString error;
    // Otherwise the grid re-reads its own statement; the record pages are read again even after an
    // error.
    if (!m_grid->refresh(&error))
        showDbError(tr("打开操作失败，请检查数据连接... "), error);
    // Accessories and pictures are marked closed and the current page is read; when another page
    // is current, the accessories are read again as well, and the pictures wait until they are
    // shown.
    m_records->markClosed(RecordKind::Accessories);
    m_records->markClosed(RecordKind::Pictures);
    OpenRecordQueries(false);
    if (m_records->current() != RecordKind::Accessories)
        m_records->reopen(RecordKind::Accessories);
    updateCountLabel();
}

void TFrmMain::ReopenAssetList(int locateId)
{
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;
    if (!m_listRun) {
        RunAssetQuery();
    } else {
        // The grid's open statement is used when it has one, else the last list; the sort text is
        // put back after the reopen.
        const RowSource list = m_grid->isOpen() ? m_grid->source() : m_list;
        const QString sort = m_grid->sortText();
        m_records->markAllClosed();
        if (dm->OpenQuery(list, m_grid)) {
            if (!sort.isEmpty())
                m_grid->setSortText(sort);
            OpenRecordQueries(false);
        }
    }
    // When locating the id fails (below 0) the first row becomes current; an id of 0 or less skips
    // locating.
    if (locateId > 0 && m_grid->locate(QStringLiteral("F_ID"), locateId) < 0 && m_grid->rowCount() > 0)
        m_grid->setCurrentRow(0);
    updateCountLabel();
}

bool TFrmMain::assetListEmpty() const
{
    // A closed grid counts as empty.
    return !m_grid->isOpen() || m_grid->rowCount() == 0;
}

QVariant TFrmMain::currentMainId() const
{
    // An invalid value tells the record pane that there is no asset to read.
    if (assetListEmpty() || m_grid->currentRow() < 0)
        return QVariant();
    return m_grid->currentValue(QStringLiteral("F_mainID"));
}

void TFrmMain::onCurrentAssetChanged()
{
    // Every open record page follows the current asset.
    m_records->followCurrentAsset();
}

// ---------------------------------------------------------------- record tabs

DataGrid *TFrmMain::recordGrid(int tab) const
{
    return m_records->grid(static_cast<RecordKind>(tab));
}

QListWidget *TFrmMain::pictureList() const
{
    return m_records->pictures();
}

int TFrmMain::currentTab() const
{
    return int(m_records->current());
}

void TFrmMain::showTab(int tab)
{
    m_records->show(static_cast<RecordKind>(tab));
}

void TFrmMain::OpenRecordQueries(bool all)
{
    m_records->openPages(all);
}

void TFrmMain::ReopenRecordQuery(int tab)
{
    m_records->reopen(static_cast<RecordKind>(tab));
}

void TFrmMain::FillAssetSummary(QPlainTextEdit *memo)
{
    // A null memo is ignored.
    if (!memo)
        return;
    memo->setPlainText(assetSummary([this](const QString &field) { return m_grid->currentValue(field); }));
}

// ---------------------------------------------------------------- commands

void TFrmMain::notProvided(int no)
{
    Q_UNUSED(no);
    ShowMess(tr("该功能在当前版本中尚未提供。"), MsgInformation);
}

// Returns false when the command is unknown, has no action, is hidden or its right is refused;
// otherwise true, even when the empty-list rule stops it.
bool TFrmMain::runCommand(int no)
{
    const CommandTable::Command *command = CommandTable::find(no);
    QAction *a = action(no);
    if (!command || !a || !a->isVisible() || !CommandRights::require(no))
        return false;
    switch (command->onEmptyList) {
    case CommandTable::OnEmptyList::Runs:
        break;
    // Ignored commands are silently treated as handled while the list is empty.
    case CommandTable::OnEmptyList::Ignored:
        if (assetListEmpty())
            return true;
        break;
    case CommandTable::OnEmptyList::Refused:
        // Refused commands also need a current row; their table message is shown as an error.
        if (assetListEmpty() || m_grid->currentRow() < 0) {
            ShowMess(tr(command->emptyMessage), MsgError);
            return true;
        }
        break;
    }
    runHandler(*command);
    return true;
}

void TFrmMain::runHandler(const CommandTable::Command &command)
{
    using H = CommandTable::Handler;
    const int no = command.no;
    switch (command.handler) {
    case H::None:
        notProvided(no);
        break;
    case H::Window:
        if (handlers().contains(no))
            handlers().value(no)(this);
        else
            notProvided(no);
        break;
    case H::RecordPane:
        // Record-pane commands first look for a window registered under no * 10 + tab, e.g. 9013
        // for command 901 on tab 3; without one the pane runs the command itself.
        if (const int key = no * 10 + currentTab(); handlers().contains(key))
            handlers().value(key)(this);
        else
            m_records->runCommand(no);
        break;
    case H::DeleteAsset:
        DeleteCurrentAsset();
        break;
    case H::BatchCategory:
        BatchChangeCategory();
        break;
    case H::ClearEmptyRows:
        ClearEmptyImportedRows();
        break;
    case H::ChooseColumns:
        if (dmData)
            dmData->ChooseGridColumns(m_grid);
        break;
    case H::SaveLayout:
        if (ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) == AnswerYes && dmData)
            dmData->SaveGridLayout(m_grid, QStringLiteral("assetmain"));
        break;
    case H::ExportList:
        if (dmData)
            dmData->ExportGridToExcel(m_grid, tr("固定资产"), true);
        break;
    case H::CompactDatabase:
        CompactDatabase();
        break;
    case H::Reconnect:
        if (dmData)
            dmData->ReconnectCommand(this);
        break;
    case H::Relogin:
        Relogin();
        break;
    case H::CloseWindow:
        close();
        break;
    case H::Refresh:
        Refresh();
        break;
    case H::SortList:
        SortAssetGrid();
        break;
    case H::RunQuery:
        RunAssetQuery();
        break;
    case H::ShowToolBar:
        // The view toggles read the action's checked state, which is already updated when toggled
        // fires.
        m_toolbar->setVisible(action(no)->isChecked());
        break;
    case H::ShowTree:
        m_nav->setVisible(action(no)->isChecked());
        break;
    case H::ShowStatusBar:
        statusBar()->setVisible(action(no)->isChecked());
        break;
    case H::Calculator:
        DesktopTools::startCalculator(this);
        break;
    case H::TextEditor:
        DesktopTools::startTextEditor(this);
        break;
    case H::HelpFile:
        DesktopTools::openHelpPage(QStringLiteral("help"));
        break;
    case H::Faq:
        DesktopTools::openHelpPage(QStringLiteral("help"), QStringLiteral("faq"));
        break;
    case H::Readme:
        DesktopTools::openHelpPage(QStringLiteral("readme"));
        break;
    case H::WhatsNew:
        DesktopTools::openHelpPage(QStringLiteral("whatisnew"));
        break;
    case H::About:
        TFrmAbout::Execute(this);
        break;
    }
}

void TFrmMain::DeleteCurrentAsset()
{
    if (assetListEmpty())
        return;
    // deleteCurrent gives the id to show next, or nothing when no row was deleted; if that id is
    // not found, the first row becomes current.
    if (const std::optional<int> nextId = AssetCommands::deleteCurrent(m_grid)) {
        ReopenAssetList(*nextId);
        if (m_grid->locate(QStringLiteral("F_ID"), *nextId) < 0 && m_grid->rowCount() > 0)
            m_grid->setCurrentRow(0);
    }
}

void TFrmMain::BatchChangeCategory()
{
    // After a change the list is reopened on the asset that was current.
    if (AssetCommands::changeCategoryOfSelection(this, m_grid))
        ReopenAssetList(m_grid->currentValue(QStringLiteral("F_ID")).toInt());
}

void TFrmMain::ClearEmptyImportedRows()
{
    if (!AssetCommands::clearEmptyImportedRows())
        return;
    ReopenAssetList();
    ShowMess(tr("清除当前数据空行成功！"), MsgInformation);
}

void TFrmMain::CompactDatabase()
{
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;
    // The lists are closed during the compaction and stay closed until the
    // next list action.
    m_grid->close();
    m_records->closeAll();
    // With m_listRun false the count shows 0 and the record pane reads nothing through listRun.
    m_listRun = false;
    updateCountLabel();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    bool ok = false;
    {
        // The progress window lives only for the scope of the compaction, so it closes before the
        // cursor is restored and the result is shown.
        LongWorkProgress progress(this, tr("压缩修复数据库"), tr("正在压缩数据库，请稍候..."));
        ok = dm->database()->compact(&error, progress.waiting());
    }
    QApplication::restoreOverrideCursor();
    if (ok) {
        // Only a successful compaction is logged.
        logOperation(tr("压缩修复数据库"));
        ShowMess(tr("压缩数据库成功！"), MsgInformation);
    } else {
        ShowMess(tr("压缩数据库失败！"), MsgError);
    }
}

void TFrmMain::SortAssetGrid()
{
    // Without an open grid the sort dialog is not shown.
    if (!m_grid->isOpen())
        return;
    const QString text = TfrmRowArrangeGl::execFor(m_grid, this);
    m_grid->setSortText(text);
}

} // namespace toreval
