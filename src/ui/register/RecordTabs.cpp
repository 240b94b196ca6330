/*
 * Builds the register's record area. A list of seven record kinds on the left selects a page in a
 * stack on the right, under a tool bar and a pop-up menu filled from the command table. The pages
 * are the picture list, a read-only memo and five data grids. A page is queried only when it is
 * first shown, when openPages(true) runs or when it follows the current asset; m_open tracks this
 * per tab. runCommand carries out commands by number and first offers some of them to a static
 * handler set through setCommandHandler. The tab number is the RecordKind value, which indexes
 * m_grids and m_open.
 */
#include "RecordTabs.h"

#include "ui/common/CommandRights.h"

#include "core/Clock.h"
#include "db/AttachmentStore.h"
#include "db/LifeRecordStore.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/register/MainCommands.h"
#include "ui/register/PictureList.h"
#include "ui/common/GridColumn.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/StoreAccess.h"
#include "ui/common/TdmData.h"
#include "ui/records/RecordListWindow.h"
#include "ui/reference/TfrmRowArrangeGl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Each field pair holds the column name and then its caption; every default column gets width 90.
QList<GridColumn> columnsOf(const char *const (*fields)[2], int n)
{
    QList<GridColumn> cols;
    for (int i = 0; i < n; ++i)
        cols << GridColumn(QString::fromUtf8(fields[i][0]), QString::fromUtf8(fields[i][1]), 90);
    return cols;
}

// Tabs 2 (pictures) and 4 (memo) have no grid, so they fall through to an empty list, as does any
// other number.
QList<GridColumn> defaultRecordColumns(int tab)
{
    static const char *const acc[][2] = {{"F_code", "配件编号"}, {"F_name", "配件名称"}, {"F_spec", "型号规格"},
                                         {"F_address", "产地"},  {"F_unit", "单位"},     {"F_amount", "数量"},
                                         {"F_price", "单价"},    {"F_totalprice", "金额"}, {"F_memo1", "备注"}};
    static const char *const doc[][2] = {{"F_FileDate", "文件日期"}, {"F_FileType", "文件类型"},
                                         {"F_FileName", "文档名称"}, {"F_empName", "管理人员"},
                                         {"F_Address", "存放位置"},  {"F_memo1", "主要内容"},
                                         {"F_memo2", "备注信息"}};
    static const char *const chg[][2] = {
        {"F_BGmem", "变更原因"},          {"F_BGdate", "变更日期"},         {"F_user", "原保管员"},
        {"F_BGuser", "变更后保管员"},     {"F_useDept", "原使用部门"},      {"F_BGuseDept", "变更后使用部门"},
        {"F_useState", "原使用情况"},     {"F_Address", "原存放地点"},      {"F_BGaddress", "变更后存放地点"},
        {"F_BGuseState", "变更后使用情况"}, {"F_OriginValue", "原值"},       {"F_BGoriginValue", "变更后原值"},
        {"F_amount", "原数量"},           {"F_BGamount", "变更后数量"},     {"F_QTmem", "其他变更信息"},
        {"F_STemp", "申请人"},            {"F_PZemp", "批准人"},            {"F_Memo1", "备注"}};
    static const char *const rep[][2] = {{"F_sendDate", "送修日期"}, {"F_memo1", "故障描述"},
                                         {"F_wxDate", "维修日期"},   {"F_wxPrice", "维修费用"},
                                         {"F_memo2", "修理描述"},    {"F_memo3", "备注"},
                                         {"F_STemp", "申请人"},      {"F_PZemp", "批准人"}};
    static const char *const loan[][2] = {{"F_user", "借出人"},      {"F_useDept", "借出部门"},
                                          {"F_JYname", "借用人"},    {"F_JYdept", "借用部门"},
                                          {"F_JYdate", "借用日期"},  {"F_NHdate", "拟还日期"},
                                          {"F_amount", "数量"},      {"F_empname", "批准人"},
                                          {"F_memo1", "备注"},       {"F_GHdate", "归还日期"},
                                          {"F_empname1", "经手人"},  {"F_memo2", "归还备注"}};
    switch (tab) {
    case 1:
        return columnsOf(acc, int(std::size(acc)));
    case 3:
        return columnsOf(doc, int(std::size(doc)));
    case 5:
        return columnsOf(chg, int(std::size(chg)));
    case 6:
        return columnsOf(rep, int(std::size(rep)));
    case 7:
        return columnsOf(loan, int(std::size(loan)));
    }
    return {};
}

// Layout keys do not follow the tab number: tab 5 uses detail4, tab 6 detail5 and tab 7 detail6.
// grid->layoutKey() later saves under these same keys.
QString layoutKeyOf(int tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("detail1");
    case 3:
        return QStringLiteral("detail3");
    case 5:
        return QStringLiteral("detail4");
    case 6:
        return QStringLiteral("detail5");
    case 7:
        return QStringLiteral("detail6");
    }
    return QString();
}

// This sheet name is used when command 906 exports a grid; it is empty for tabs without a grid.
QString sheetNameOf(int tab)
{
    switch (tab) {
    case 1:
        return QObject::tr("附属配件");
    case 3:
        return QObject::tr("文档信息");
    case 5:
        return QObject::tr("变更记录");
    case 6:
        return QObject::tr("维修记录");
    case 7:
        return QObject::tr("借用记录");
    }
    return QString();
}

} // namespace

// source and action are kept for the widget's lifetime. assetMenu is only read while building, to
// fill the loans grid's pop-up.
RecordTabs::RecordTabs(AssetSource source, const ActionLookup &action, QMenu *assetMenu, QWidget *parent)
    : QWidget(parent), m_source(std::move(source)), m_action(action)
{
    setObjectName(QStringLiteral("pnlRecords"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    m_tabList = new QListWidget(this);
    m_tabList->setObjectName(QStringLiteral("ListView1"));
    m_tabList->setFixedWidth(100);
    m_tabList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row i of the list is tab i + 1. entries and icons are both read by that row index up to
    // kRecordKindCount, so both arrays need that many items.
    const char *const entries[] = {"附    件", "图    片", "文    档", "备    注", "变    更", "维    修", "借    用"};
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileIcon,           QStyle::SP_DesktopIcon,
                                            QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView,
                                            QStyle::SP_BrowserReload,      QStyle::SP_MessageBoxWarning,
                                            QStyle::SP_ArrowRight};
    for (int i = 0; i < kRecordKindCount; ++i)
        m_tabList->addItem(new QListWidgetItem(QApplication::style()->standardIcon(icons[i]), tr(entries[i])));
    // All seven entries stay in view at any font size.
    m_tabList->setMinimumHeight(m_tabList->sizeHintForRow(0) * kRecordKindCount + 2 * m_tabList->frameWidth() + 4);
    h->addWidget(m_tabList);

    auto *v = new QVBoxLayout;
    v->setSpacing(1);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("ToolBar2"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    // m_action turns a command number into its action. The same action objects go into this tool
    // bar, m_menu and the grid menus.
    MainCommands::addEntries(m_toolbar, CommandTable::Place::RecordBar, m_action);
    v->addWidget(m_toolbar);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu2"));
    MainCommands::addEntries(m_menu, CommandTable::Place::RecordPopup, m_action);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("rpcList"));
    // Pages are added in tab order, so the page index is tab - 1; onRowChanged depends on this.
    for (int tab = 1; tab <= kRecordKindCount; ++tab) {
        const auto kind = static_cast<RecordKind>(tab);
        if (kind == RecordKind::Pictures) {
            m_pictures = new PictureList;
            connect(m_pictures, &QListWidget::itemDoubleClicked, this, &RecordTabs::recordActivated);
            m_pictures->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m_pictures, &QWidget::customContextMenuRequested, this,
                    [this](const QPoint &pos) { m_menu->popup(m_pictures->viewport()->mapToGlobal(pos)); });
            m_pages->addWidget(m_pictures);
            continue;
        }
        if (kind == RecordKind::Memo) {
            m_memo = new QPlainTextEdit;
            m_memo->setObjectName(QStringLiteral("DBMemo1"));
            m_memo->setReadOnly(true);
            m_pages->addWidget(m_memo);
            continue;
        }
        auto *grid = new DataGrid;
        // Paints its first page at once; the count and the later pages come off the GUI thread.
        grid->model()->setTotalsInBackground(true);
        grid->setObjectName(QStringLiteral("DBGridEh%1").arg(tab == 1 ? 2 : tab == 3 ? 3 : tab == 5 ? 4 : tab == 6 ? 5 : 6));
        grid->setLayoutKey(layoutKeyOf(tab));
        grid->setColumns(defaultRecordColumns(tab));
        // Accessories, documents and repairs sort by a title click, memo columns excepted.
        grid->setTitleClickSorting(tab == 1 || tab == 3 || tab == 6);
        grid->setMemoClickRule(DataGrid::MemoNoReaction);
        // Only grid tabs fill their slot in m_grids. grid(), grids() and runCommand all treat a
        // null slot as no grid.
        m_grids[tab] = grid;
        if (kind == RecordKind::Loans) {
            // An overdue loan (planned return passed, not returned) is drawn red.
            grid->setRowColorHook([](const QSqlRecord &row) {
                GridRowColors c;
                if (loanOverdue(row, Clock::today())) {
                    c.foreground = QColor(Qt::red);
                    c.background = QColor(255, 235, 235);
                }
                return c;
            });
        }
        connect(grid, &DataGrid::rowDoubleClicked, this, &RecordTabs::recordActivated);
        // The grid's own entries give way to the record commands (the grid keeps its actions).
        QMenu *menu = grid->popupMenu();
        menu->clear();
        // The loans grid carries the asset grid's pop-up menu.
        const QList<QAction *> entries = kind == RecordKind::Loans ? assetMenu->actions() : m_menu->actions();
        for (QAction *a : entries)
            menu->addAction(a);
        if (kind == RecordKind::Loans) {
            auto *page = new QWidget;
            auto *pv = new QVBoxLayout(page);
            pv->setContentsMargins(0, 0, 0, 0);
            pv->setSpacing(1);
            m_chkReturned = new QCheckBox(tr("包含已归还"), page);
            m_chkReturned->setObjectName(QStringLiteral("CheckBox2"));
            pv->addWidget(m_chkReturned);
            // The loans grid is placed under the returned-loans check box, so the stack page for
            // tab 7 is this wrapper, not the grid itself.
            grid->setParent(page);
            pv->addWidget(grid, 1);
            m_pages->addWidget(page);
            // Ticking or unticking the box queries the loans grid again at once, whichever tab is
            // shown.
            connect(m_chkReturned, &QCheckBox::clicked, this, [this] { reopen(RecordKind::Loans); });
        } else {
            m_pages->addWidget(grid);
        }
    }
    v->addWidget(m_pages, 1);
    h->addLayout(v, 1);
    connect(m_tabList, &QListWidget::currentRowChanged, this, &RecordTabs::onRowChanged);
}

QString RecordTabs::layoutKey(RecordKind kind)
{
    return layoutKeyOf(int(kind));
}

DataGrid *RecordTabs::grid(RecordKind kind) const
{
    const int tab = int(kind);
    // A kind outside 1..kRecordKindCount gives null instead of reading outside m_grids.
    return tab >= 1 && tab <= kRecordKindCount ? m_grids[tab] : nullptr;
}

QList<DataGrid *> RecordTabs::grids() const
{
    QList<DataGrid *> out;
    for (int tab = 1; tab <= kRecordKindCount; ++tab)
        if (m_grids[tab])
            out << m_grids[tab];
    return out;
}

void RecordTabs::show(RecordKind kind)
{
    // The kind is clamped to 1..kRecordKindCount and shifted to a row; for example, kind 5 selects
    // row 4. If that row is already current, no currentRowChanged follows, so nothing is reloaded.
    m_tabList->setCurrentRow(qBound(1, int(kind), kRecordKindCount) - 1);
}

void RecordTabs::onRowChanged(int row)
{
    // No current row (-1) is treated as row 0, the first tab.
    const int page = row < 0 ? 0 : row;
    m_pages->setCurrentIndex(page);
    m_current = static_cast<RecordKind>(page + 1);
    // m_current is set before command visibility and page loading, which both read it; listeners
    // hear of the change last.
    setCommandVisibility();
    openPages(false);
    emit currentChanged(m_current);
}

void RecordTabs::setCommandVisibility()
{
    const bool pictures = m_current == RecordKind::Pictures;
    // A tab shows its commands only as far as the operator's rights go.
    m_action(904)->setVisible(pictures && CommandRights::allowed(904));
    m_action(905)->setVisible(!pictures);
    m_action(906)->setVisible(!pictures && CommandRights::allowed(906));
    m_action(909)->setVisible(m_current == RecordKind::Loans && CommandRights::allowed(909));
}

void RecordTabs::openPages(bool all)
{
    // With all, every tab not yet open is queried except the memo; the current tab plays no part
    // here.
    if (all) {
        for (int tab = 1; tab <= kRecordKindCount; ++tab)
            if (tab != int(RecordKind::Memo) && !m_open[tab])
                reopen(static_cast<RecordKind>(tab));
        return;
    }
    // The memo is refilled each time it is shown. Other tabs load once and stay loaded until they
    // are marked closed.
    if (m_current == RecordKind::Memo) {
        m_memo->setPlainText(m_source.memo());
        return;
    }
    if (!m_open[int(m_current)])
        reopen(m_current);
}

void RecordTabs::reopen(RecordKind kind)
{
    const int tab = int(kind);
    if (tab < 1 || tab > kRecordKindCount || kind == RecordKind::Memo)
        return;
    // The tab is marked closed first, so if there is no database or the asset list has not run, it
    // is tried again the next time it is shown.
    m_open[tab] = false;
    TdmData *dm = dmData;
    if (!dm || !dm->database() || !m_source.listRun())
        return;
    if (kind == RecordKind::Pictures) {
        m_open[tab] = true;
        loadPictures();
        return;
    }
    // An asset id that is not valid is replaced by -1 before it goes into the statement.
    const QVariant mainId = m_source.mainId().isValid() ? m_source.mainId() : QVariant(-1);
    // m_open takes the result of OpenQuery, so a failed query leaves the tab to be retried. The
    // loans statement includes returned loans only while the box is ticked.
    m_open[tab] = dm->OpenQuery(
        RecordStore::listStatement(kind, mainId, kind == RecordKind::Loans && m_chkReturned->isChecked()), m_grids[tab]);
}

void RecordTabs::markAllClosed()
{
    // This makes each tab query again when it is next shown, or when openPages(true) runs.
    for (bool &open : m_open)
        open = false;
}

void RecordTabs::followCurrentAsset()
{
    // Only tabs that are already open are queried again; the others load when they are shown. The
    // memo is not tracked in m_open, so it is refilled directly when it is current.
    for (int tab = 1; tab <= kRecordKindCount; ++tab)
        if (m_open[tab])
            reopen(static_cast<RecordKind>(tab));
    if (m_current == RecordKind::Memo)
        m_memo->setPlainText(m_source.memo());
}

void RecordTabs::closeAll()
{
    for (DataGrid *g : grids())
        g->close();
    // The picture list is emptied directly, and then every tab is marked for a new query.
    m_pictures->clear();
    markAllClosed();
}

void RecordTabs::loadPictures()
{
    m_pictures->load(m_source.mainId());
}


void RecordTabs::setCommandHandler(CommandHandler handler)
{
    commandHandler() = std::move(handler);
}

RecordTabs::CommandHandler &RecordTabs::commandHandler()
{
    // The handler is a static, so one handler is shared by every RecordTabs object.
    static CommandHandler handler;
    return handler;
}

void RecordTabs::runCommand(int no)
{
    // Commands 901, 902 and 909 on the change, repair and loan tabs go to the handler first, and a
    // true result ends them. An empty asset list (901) or an empty grid (902, 909) skips the
    // handler, so the messages below are shown.
    if ((no == 901 || no == 902 || no == 909) && commandHandler() &&
        (m_current == RecordKind::Changes || m_current == RecordKind::Repairs || m_current == RecordKind::Loans)) {
        const int tab = int(m_current);
        DataGrid *g = m_grids[tab];
        const bool empty = !g || !g->isOpen() || g->rowCount() == 0;
        // The checks and messages below come first; then the record windows take over.
        if (!(no == 901 && m_source.listEmpty()) && !(no == 902 && empty) && !(no == 909 && empty) &&
            commandHandler()(m_current, no))
            return;
    }
    const int tab = int(m_current);
    DataGrid *grid = m_grids[tab];
    // On pictures this counts list entries. Other tabs count grid rows, with a missing or closed
    // grid counted as empty, so the memo tab is always empty.
    const bool recordsEmpty = tab == 2 ? m_pictures->count() == 0 : (!grid || !grid->isOpen() || grid->rowCount() == 0);
    switch (no) {
    case 901: {
        // The messages are indexed by tab. Slots 0 and 4 are null, and tab 4 returns before its
        // slot could be read.
        static const char *const msgs[] = {nullptr,
                                           "请先选择要增加配件信息的资产！",
                                           "请先选择要增加图片的资产！",
                                           "请先选择要增加文档信息的资产！",
                                           nullptr,
                                           "请先选择要增加变更信息的资产！",
                                           "请先选择要增加维修记录的资产！",
                                           "请先选择要增加借用记录的资产！"};
        if (tab == 4)
            return;
        if (m_source.listEmpty()) {
            ShowMess(tr(msgs[tab]), MsgInformation);
            emit assetListFocusWanted();
            return;
        }
        if (tab == 2) {
            m_pictures->addPicture();
            return;
        }
        // Tabs other than pictures have no add action here, so notProvided tells the caller.
        emit notProvided(no);
        return;
    }
    case 902: {
        // Indexed by tab, like the add messages; an empty tab gets its message as an error.
        static const char *const msgs[] = {nullptr,
                                           "此表为空，没有配件信息记录需要修改！",
                                           "此表为空，没有配件图片需要修改！",
                                           "此表为空，没有文档信息记录需要修改！",
                                           nullptr,
                                           "此表为空，没有资产变更记录需要修改！",
                                           "此表为空，没有维修记录需要修改！",
                                           "此表为空，没有借用记录需要修改！"};
        if (tab == 4)
            return;
        if (recordsEmpty) {
            ShowMess(tr(msgs[tab]), MsgError);
            return;
        }
        // Replacing a picture needs a selected entry, not just a list that is not empty.
        if (tab == 2 && !m_pictures->currentItem()) {
            ShowMess(tr("没有图片选择，请选择需要修改的配件图片！"), MsgInformation);
            return;
        }
        if (tab == 2) {
            m_pictures->replacePicture();
            return;
        }
        emit notProvided(no);
        return;
    }
    case 903: {
        if (tab == 4) {
            ShowMess(tr("请点击一下左边的列表。"), MsgInformation);
            return;
        }
        if (tab == 2) {
            if (recordsEmpty)
                ShowMess(tr("此表为空，没有图片信息记录需要删除！"), MsgError);
            else if (!m_pictures->currentItem())
                ShowMess(tr("没有图片选择，请选择需要删除的配件图片！"), MsgInformation);
            else
                m_pictures->deletePicture();
            return;
        }
        // An empty grid ends the command silently, unlike the picture tab.
        if (recordsEmpty)
            return;
        // Gives a date field as yyyy-MM-dd. A QDate value is formatted; any other value keeps only
        // its first 10 characters, so a text date followed by a time keeps just the date.
        auto dateOf = [grid](const char *field) {
            const QVariant v = grid->currentValue(QString::fromLatin1(field));
            return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                   : v.toString().left(10);
        };
        QString question, kind;
        switch (tab) {
        case 1:
            question = tr("真的要删除名称为%1的配件记录吗？").arg(grid->currentValue(QStringLiteral("F_name")).toString());
            kind = tr("配件");
            break;
        case 3:
            question = tr("真的要删除当前%1日的文档记录吗？").arg(dateOf("F_fileDate"));
            kind = tr("文档");
            break;
        case 5:
            question = tr("真的要删除当前%1日的资产变更记录吗？").arg(dateOf("F_BGdate"));
            kind = tr("变更记录");
            break;
        case 6:
            question = tr("真的要删除当前送修日期 为%1的 维修记录吗？").arg(dateOf("F_sendDate"));
            kind = tr("维修记录");
            break;
        case 7:
            question = tr("真的要删除当前%1日借出的借用记录吗？").arg(dateOf("F_JYdate"));
            kind = tr("借用记录");
            break;
        }
        // The id is read before the question is asked, while the grid's current row is still the
        // record in question.
        const int id = grid->currentValue(QStringLiteral("F_ID")).toInt();
        // Changes, repairs and loans that are approved stay, as in their list windows.
        const bool approvable = tab == 5 || tab == 6 || tab == 7;
        // A non-blank approver column marks the record as approved, and it is refused before any
        // question is asked.
        if (approvable && !grid->currentValue(LifeRecordDef::of(RecordKind(tab)).approverColumn).toString().trimmed().isEmpty()) {
            ShowMess(RecordListWindow::notDeletableMessage(RecordKind(tab)), MsgWarning);
            return;
        }
        if (AskBeforeDeleting(question) != AnswerYes)
            return;
        if (approvable) {
            // An empty outcome or Approved ends the command with no log. Vanished only queries the
            // grid again. Any other outcome goes on to the log.
            const auto outcome = RecordListWindow::removeRecord(RecordKind(tab), id);
            if (!outcome || *outcome == LifeRecordStore::RemoveOutcome::Approved)
                return;
            if (*outcome == LifeRecordStore::RemoveOutcome::Vanished) {
                reopen(m_current);
                return;
            }
        } else {
            bool removed = false;
            // A false result from callStore ends the command. A false removed means no row matched
            // the id, so the user is told and the grid is queried again.
            if (!callStore("RecordTabs", tr("删除操作失败，请检查数据连接... "), [&](Database &db) {
                    AttachmentStore store(db);
                    removed = tab == 1 ? store.removeAccessory(id) : store.removeDocument(id);
                }))
                return;
            if (!removed) {
                ShowMess(tr("当前记录已不存在！"), MsgWarning);
                reopen(m_current);
                return;
            }
        }
        // The log entry names the asset from the asset source, not the removed record.
        logRecord(tr("删除"), kind, m_source.assetValue(QStringLiteral("F_code")).toString(),
                  m_source.assetValue(QStringLiteral("F_name")).toString());
        reopen(m_current);
        return;
    }
    case 904:
        // Renaming applies only to the picture tab.
        if (tab != 2)
            return;
        if (recordsEmpty)
            ShowMess(tr("此表为空，没有配件图片名称需要修改！"), MsgError);
        else if (!m_pictures->currentItem())
            ShowMess(tr("没有图片选择，请选择需要更名的配件图片！"), MsgInformation);
        else
            m_pictures->renamePicture();
        return;
    case 905:
        if (grid && grid->isOpen())
            grid->setSortText(TfrmRowArrangeGl::execFor(grid, this));
        return;
    case 906:
        if (grid)
            dmData->ExportGridToExcel(grid, sheetNameOf(tab), true);
        return;
    case 907:
        if (grid)
            dmData->ChooseGridColumns(grid);
        return;
    case 908:
        // The layout is saved under the grid's own key, the same one layoutKeyOf gave it.
        if (grid && ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) == AnswerYes)
            dmData->SaveGridLayout(grid, grid->layoutKey());
        return;
    case 909: {
        if (tab != 7 || recordsEmpty)
            return;
        // Only loans with F_flag 0 or 1 reach notProvided; any other flag does nothing.
        const int flag = grid->currentValue(QStringLiteral("F_flag")).toInt();
        if (flag == 0 || flag == 1)
            emit notProvided(no);
        return;
    }
    }
}


} // namespace toreval
