/*
 * Builds the list windows of change, repair and loan records. A tool bar, a filter panel and a
 * side list together make one LifeRecordFilter. RunQuery turns that filter into a LifeRecordStore
 * statement and opens it into DBGridEh1. Commands act on the grid's current row: 新增 and 修改 open a
 * RecordEditor through the subclass's openEditor, and the editor calls reopen back with the saved
 * id. 批准 and 删除 go through LifeRecordStore and then refresh the grid. m_filling holds off queries
 * while widgets are filled by code. The three subclasses supply texts, grid columns and the editor
 * type, and only the loan list adds 归还, a returned-records box and red overdue rows.
 */
#include "RecordListWindow.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/CommandRights.h"
#include "CheckedDateEdit.h"
#include "RecordEditor.h"
#include "core/Product.h"
#include "db/DbError.h"
#include "ui/common/DataGrid.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/common/WindowKeys.h"
#include "ui/records/AssetReportHook.h"
#include "core/Clock.h"
#include "ui/common/EnterKeyNavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

// The department scope from the login state, applied both to the list statement and to the side
// list, so both show the same departments.
DeptScope operatorScope()
{
    const LoginState &ls = LoginState::instance();
    return DeptScope(ls.DeptScope, ls.OperatorDept, ls.PermittedDepts);
}

// Turns a table of column-name/caption pairs into grid columns, each 90 wide; n must not exceed
// the table's rows, e.g. 22 for the change table.
QList<GridColumn> columnsOf(const char *const fields[][2], int n)
{
    QList<GridColumn> cols;
    for (int i = 0; i < n; ++i)
        cols << GridColumn(QString::fromUtf8(fields[i][0]), QString::fromUtf8(fields[i][1]), 90);
    return cols;
}

} // namespace

// The constructor builds widgets first, then connections, then the opening state. Dates are set
// under m_filling, so the only opening query is the one FillSideList runs at the end.
RecordListWindow::RecordListWindow(RecordKind kind, const Texts &texts, const QList<GridColumn> &columns,
                                   QWidget *parent)
    : ListWindow(Setup{QString(), texts.caption, texts.layoutKey, tr("删除"), {150, 150, 120, 160}}, parent),
      m_def(LifeRecordDef::of(kind)), m_texts(texts)
{
    // Tool bar: 新增 修改 (归还) 批准 删除 | navigation | 打印 设置 导出 | 退出.
    ListToolBar *bar = m_toolBar;
    bar->tbQuery->setVisible(false);
    // Each command is inserted before tbDel, so the bar reads 新增 修改 (归还) 批准 and then 删除.
    auto add = [this, bar](const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        auto *a = new QAction(style()->standardIcon(icon), caption, bar);
        a->setObjectName(QLatin1String(name));
        bar->insertAction(bar->tbDel, a);
        return a;
    };
    tbNew = add("tbNew", tr("新增"), QStyle::SP_FileDialogNewFolder);
    tbEdit = add("tbEdit", tr("修改"), QStyle::SP_FileDialogDetailedView);
    // tbGuiHuan exists only for loans; its connection below is guarded by the same test.
    if (kind == RecordKind::Loans)
        tbGuiHuan = add("tbGuiHuan", tr("归还"), QStyle::SP_ArrowBack);
    tbPZ = add("tbPZ", tr("批准"), QStyle::SP_DialogApplyButton);
    tbNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    tbEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    bar->tbDel->setShortcut(QKeySequence(Qt::Key_Delete));
    auto *printMenu = new QMenu(this);
    QAction *nPrint1 = printMenu->addAction(texts.listReport);
    nPrint1->setObjectName(QStringLiteral("nPrint1"));
    QAction *nPrint2 = printMenu->addAction(texts.formReport);
    nPrint2->setObjectName(QStringLiteral("nPrint2"));
    auto *setMenu = new QMenu(this);
    QAction *nSet1 = setMenu->addAction(texts.listReport);
    nSet1->setObjectName(QStringLiteral("nSet1"));
    QAction *nSet2 = setMenu->addAction(texts.formReport);
    nSet2->setObjectName(QStringLiteral("nSet2"));
    bar->tbPrint->setMenu(printMenu);
    bar->tbSet->setMenu(setMenu);
    bar->tbSet->setObjectName(QStringLiteral("tbset"));
    bar->tbExpert->setObjectName(QStringLiteral("ToolButton1"));
    // With MenuButtonPopup, the main part of the button fires the action (list report or list
    // design) and the arrow opens the menu with both reports.
    for (QAction *a : {bar->tbPrint, bar->tbSet})
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            b->setPopupMode(QToolButton::MenuButtonPopup);

    // Filter panel.
    auto *fl = new QHBoxLayout(filterPanel());
    fl->setContentsMargins(8, 6, 8, 6);
    fl->setSpacing(6);
    SpeedButton2 = new QToolButton(filterPanel());
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    SpeedButton2->setToolTip(tr("显示或隐藏侧栏"));
    SpeedButton2->setCheckable(true);
    SpeedButton2->setChecked(true);
    ComboBox1 = new QComboBox(filterPanel());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(m_def.queryCaptions);
    // Starts with no query type selected, so currentFilter passes -1 as queryType until the user
    // picks one.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setMinimumWidth(110);
    Edit1 = new QLineEdit(filterPanel());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setProperty("imeChinese", true);
    dtpFromDate = new CheckedDateEdit(filterPanel());
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    dtpToDate = new CheckedDateEdit(filterPanel());
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    SpeedButton1 = new QToolButton(filterPanel());
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(tr("查询"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    fl->addWidget(SpeedButton2);
    fl->addWidget(new QLabel(tr("查询类型："), filterPanel()));
    fl->addWidget(ComboBox1);
    fl->addWidget(new QLabel(tr("查询内容："), filterPanel()));
    fl->addWidget(Edit1, 1);
    fl->addWidget(new QLabel(texts.dateLabel, filterPanel()));
    fl->addWidget(dtpFromDate);
    fl->addWidget(new QLabel(tr("至"), filterPanel()));
    fl->addWidget(dtpToDate);
    fl->addWidget(SpeedButton1);
    // Only loans get 包含已归还; currentFilter treats the missing box as unchecked.
    if (kind == RecordKind::Loans) {
        CheckBox1 = new QCheckBox(tr("包含已归还"), filterPanel());
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        fl->addWidget(CheckBox1);
    }

    // Side list.
    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("pnlSide"));
    auto *sl = new QVBoxLayout(m_side);
    sl->setContentsMargins(4, 4, 4, 4);
    cbbListType = new QComboBox(m_side);
    cbbListType->setObjectName(QStringLiteral("cbbListType"));
    cbbListType->addItems(m_def.listCaptions);
    // Column 0 holds a row number and column 1 the name; row 0 is always 全部, added by
    // FillSideList.
    vleList = new QTableWidget(0, 2, m_side);
    vleList->setObjectName(QStringLiteral("vleList"));
    vleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vleList->setSelectionMode(QAbstractItemView::SingleSelection);
    vleList->verticalHeader()->hide();
    vleList->horizontalHeader()->setStretchLastSection(true);
    vleList->setColumnWidth(0, 40);
    Button1 = new QPushButton(tr("刷新列表"), m_side);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    sl->addWidget(cbbListType);
    sl->addWidget(vleList, 1);
    sl->addWidget(Button1);
    m_side->setMinimumWidth(170);
    m_side->setMaximumWidth(320);
    setSideWidget(m_side);

    DBGridEh1->setColumns(columns);
    // The hook is evaluated per row against today's date, so a loan turns red on the day after its
    // planned return without any data change.
    if (kind == RecordKind::Loans) {
        // An overdue loan (planned return passed, not returned) is drawn red.
        DBGridEh1->setRowColorHook([](const QSqlRecord &row) {
            GridRowColors c;
            if (loanOverdue(row, Clock::today())) {
                c.foreground = QColor(Qt::red);
                c.background = QColor(255, 235, 235);
            }
            return c;
        });
    }

    connect(tbNew, &QAction::triggered, this, &RecordListWindow::tbNewClick);
    connect(tbEdit, &QAction::triggered, this, &RecordListWindow::tbEditClick);
    connect(tbPZ, &QAction::triggered, this, &RecordListWindow::tbPZClick);
    connect(bar->tbDel, &QAction::triggered, this, &RecordListWindow::tbDelClick);
    if (tbGuiHuan)
        connect(tbGuiHuan, &QAction::triggered, this, &RecordListWindow::tbGuiHuanClick);
    connect(bar->tbPrint, &QAction::triggered, this, [this] { printList(false); });
    connect(nPrint1, &QAction::triggered, this, [this] { printList(false); });
    connect(nPrint2, &QAction::triggered, this, [this] { printForm(false); });
    connect(bar->tbSet, &QAction::triggered, this, [this] { printList(true); });
    connect(nSet1, &QAction::triggered, this, [this] { printList(true); });
    connect(nSet2, &QAction::triggered, this, [this] { printForm(true); });
    connect(bar->tbExpert, &QAction::triggered, this, &RecordListWindow::tbExpertClick);
    // Every filter edit reruns the query at once; there is no separate apply step besides 查询.
    connect(Edit1, &QLineEdit::textChanged, this, &RecordListWindow::RunQuery);
    connect(dtpFromDate, &CheckedDateEdit::changed, this, &RecordListWindow::RunQuery);
    connect(dtpToDate, &CheckedDateEdit::changed, this, &RecordListWindow::RunQuery);
    connect(SpeedButton1, &QToolButton::clicked, this, &RecordListWindow::RunQuery);
    connect(SpeedButton2, &QToolButton::toggled, m_side, &QWidget::setVisible);
    // Clearing non-empty text fires textChanged, which runs the query, so each type change queries
    // exactly once rather than twice.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (Edit1->text().isEmpty())
            RunQuery();
        else
            Edit1->clear(); // runs the query
    });
    connect(cbbListType, &QComboBox::currentIndexChanged, this, &RecordListWindow::FillSideList);
    connect(Button1, &QPushButton::clicked, this, &RecordListWindow::FillSideList);
    // Selection changes caused by FillSideList rebuilding the table are ignored; FillSideList runs
    // the query itself when done.
    connect(vleList, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            RunQuery();
    });
    if (CheckBox1)
        connect(CheckBox1, &QCheckBox::toggled, this, &RecordListWindow::RunQuery);
    // The 批准/撤消 caption follows the current row and is reset whenever the grid is reopened.
    connect(DBGridEh1, &DataGrid::currentRowChanged, this, &RecordListWindow::updateApprovalButton);
    connect(DBGridEh1, &DataGrid::opened, this, &RecordListWindow::updateApprovalButton);
    // A double click edits only when 修改 is enabled, so it is subject to the same rights and
    // approval checks as the button.
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this] {
        if (tbEdit->isEnabled())
            tbEditClick();
    });
    new EnterKeyNavigator(this);
    // Ctrl+A (新增) and Ctrl+E (修改) stay the window's commands while a filter box has focus, as
    // in the register.
    PassKeysToWindow(filterPanel(), {tbNew->shortcut(), tbEdit->shortcut()});

    // Opening.
    const QDate today = Clock::today();
    // setDate and setChecked may emit changed, which would query before the side list exists. For
    // example, opened on 15 March, the range is 1 March to 15 March.
    m_filling = true;
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    dtpFromDate->setChecked(true);
    dtpToDate->setChecked(true);
    m_filling = false;
    setPanelText(3, PublisherName() + QStringLiteral("  "));
    loadGridLayout();
    ApplyImeName(this);
    // Fills the side list and, through it, runs the opening query.
    FillSideList();
    resize(1100, 640);
}

// The rights code is stored as text and converted, e.g. "205" becomes 205; text that is not a
// number converts to 0.
bool RecordListWindow::allowed() const
{
    return CommandRights::require(m_texts.rightCode.toInt());
}

// An unchecked date leaves that bound unset. A side-list row of 0 (全部) or -1 (no selection) leaves
// sideName empty, so only rows 1 and up narrow the list.
LifeRecordFilter RecordListWindow::currentFilter() const
{
    LifeRecordFilter f;
    f.kind = m_def.kind;
    f.scope = operatorScope();
    if (dtpFromDate->isChecked())
        f.from = dtpFromDate->date();
    if (dtpToDate->isChecked())
        f.to = dtpToDate->date();
    f.queryType = ComboBox1->currentIndex();
    f.queryText = Edit1->text().trimmed();
    f.listType = cbbListType->currentIndex();
    const int row = vleList->currentRow();
    if (row > 0 && vleList->item(row, 1))
        f.sideName = vleList->item(row, 1)->text();
    f.includeReturned = CheckBox1 && CheckBox1->isChecked();
    return f;
}

// Without a database the grid stays as it was and the count is not updated.
void RecordListWindow::RunQuery()
{
    if (m_filling)
        return;
    TdmData *dm = TdmData::instance();
    if (!dm || !dm->database())
        return;
    // updateCount and updateApprovalButton run after each query so the status bar and approval
    // caption match the new rows.
    dm->OpenQuery(LifeRecordStore::listStatement(currentFilter()), DBGridEh1);
    updateCount();
    updateApprovalButton();
}

void RecordListWindow::updateCount()
{
    showRowCount(2, tr("记录数："));
}

// A closed grid gets the full query; an open one is refreshed with its current statement. When id
// is 0 or no longer listed, the last row becomes current, e.g. row 4 of 5 rows.
void RecordListWindow::reopen(int id)
{
    QString error;
    if (!DBGridEh1->isOpen())
        RunQuery();
    else if (!DBGridEh1->refresh(&error))
        showDbError(tr("打开操作失败，请检查数据连接... "), error);
    if (id <= 0 || DBGridEh1->locate(QStringLiteral("F_ID"), id) < 0) {
        if (DBGridEh1->rowCount() > 0)
            DBGridEh1->setCurrentRow(DBGridEh1->rowCount() - 1);
    }
    updateCount();
    updateApprovalButton();
}

// The header title comes from listTitles at the combo index; value() yields an empty title for an
// index it lacks. A DbError leaves only the 全部 row, and the query still runs unfiltered by name.
void RecordListWindow::FillSideList()
{
    m_filling = true;
    vleList->setRowCount(0);
    vleList->setHorizontalHeaderLabels({QString(), m_def.listTitles.value(cbbListType->currentIndex())});
    vleList->insertRow(0);
    vleList->setItem(0, 0, new QTableWidgetItem(QStringLiteral("0")));
    vleList->setItem(0, 1, new QTableWidgetItem(tr("全部")));
    TdmData *dm = TdmData::instance();
    if (dm && dm->database()) {
        try {
            const QStringList names =
                LifeRecordStore(*dm->database()).sideList(m_def.kind, cbbListType->currentIndex(), operatorScope());
            // n counts from 1, so the number shown equals the table row, with row 0 taken by 全部.
            int n = 0;
            for (const QString &name : names) {
                ++n;
                vleList->insertRow(n);
                vleList->setItem(n, 0, new QTableWidgetItem(QString::number(n)));
                vleList->setItem(n, 1, new QTableWidgetItem(name));
            }
        } catch (const DbError &e) {
            showDbError(tr("打开操作失败，请检查数据连接... "), e);
        }
    }
    // Selecting 全部 under m_filling keeps this selection from triggering its own query.
    vleList->setCurrentCell(0, 1);
    m_filling = false;
    RunQuery();
}

// A record counts as approved when its approver column holds non-blank text; blanks alone count as
// not approved.
bool RecordListWindow::currentApproved() const
{
    return !listEmpty() && !DBGridEh1->currentValue(m_def.approverColumn).toString().trimmed().isEmpty();
}

void RecordListWindow::updateApprovalButton()
{
    const bool approved = currentApproved();
    tbPZ->setText(approved ? tr("撤消") : tr("批准"));
    tbPZ->setIcon(style()->standardIcon(approved ? QStyle::SP_DialogCancelButton : QStyle::SP_DialogApplyButton));
}

void RecordListWindow::tbNewClick()
{
    if (!allowed())
        return;
    openEditor(0);
}

// Approved records are refused before any editor opens, with the kind's own message from m_texts.
void RecordListWindow::tbEditClick()
{
    if (!allowed())
        return;
    if (listEmpty() || DBGridEh1->currentRow() < 0) {
        ShowMess(tr("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    if (currentApproved()) {
        ShowMess(m_texts.notModifiable, MsgError);
        return;
    }
    openEditor(1);
}

// Toggles approval: an approved record gets an empty approver (撤消), otherwise the current
// operator. setApprover returning false means the record is gone, and reopen(0) then makes the
// last row current.
void RecordListWindow::tbPZClick()
{
    // Approving on an empty list creates nothing.
    if (listEmpty() || DBGridEh1->currentRow() < 0 || !allowed())
        return;
    const bool approved = currentApproved();
    const int id = DBGridEh1->currentValue(QStringLiteral("F_ID")).toInt();
    const QString code = DBGridEh1->currentValue(QStringLiteral("F_ZCcode")).toString();
    const QString name = DBGridEh1->currentValue(QStringLiteral("F_ZCname")).toString();
    TdmData *dm = TdmData::instance();
    try {
        const QString approver = approved ? QString() : LoginState::instance().CurrentOperator;
        if (!LifeRecordStore(*dm->database()).setApprover(m_def.kind, id, approver)) {
            ShowMess(tr("当前记录已不存在！"), MsgWarning);
            reopen(0);
            return;
        }
    } catch (const DbError &e) {
        showDbError(tr("保存失败，请检测数据库连接！"), e);
        return;
    }
    // Logged only after the store call succeeded; reopen(id) keeps the same record current and
    // refreshes the button caption.
    logRecord(approved ? tr("撤消批准") : tr("批准"), m_texts.logKind, code, name);
    reopen(id);
}

// The checks run in this order: empty list, rights, approval, then the question, so a user without
// rights is never asked.
void RecordListWindow::tbDelClick()
{
    if (listEmpty() || DBGridEh1->currentRow() < 0)
        return;
    if (!allowed())
        return;
    if (currentApproved()) {
        ShowMess(notDeletableMessage(m_def.kind), MsgWarning);
        return;
    }
    const QString name = DBGridEh1->currentValue(QStringLiteral("F_ZCname")).toString();
    const QString code = DBGridEh1->currentValue(QStringLiteral("F_ZCcode")).toString();
    // The question defaults to No: Enter never deletes.
    if (AskBeforeDeleting(m_texts.deleteQuestion.arg(name)) != AnswerYes)
        return;
    const int id = DBGridEh1->currentValue(QStringLiteral("F_ID")).toInt();
    // The row is captured before removal so the cursor stays in place, e.g. deleting row 7 of 8
    // leaves 7 rows and row qMin(7, 6) = 6 current.
    const int row = DBGridEh1->currentRow();
    const std::optional<LifeRecordStore::RemoveOutcome> outcome = removeRecord(m_def.kind, id);
    // A database error (nullopt) or an approved record leaves the grid untouched; a vanished
    // record still refreshes but is not logged.
    if (!outcome || *outcome == LifeRecordStore::RemoveOutcome::Approved)
        return;
    if (*outcome == LifeRecordStore::RemoveOutcome::Removed)
        logRecord(tr("删除"), m_texts.logKind, code, name);
    QString error;
    if (!DBGridEh1->refresh(&error))
        showDbError(tr("打开操作失败，请检查数据连接... "), error);
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->setCurrentRow(qMin(row, DBGridEh1->rowCount() - 1));
    updateCount();
    updateApprovalButton();
}

// Changes, and any kind not listed, get the change message.
QString RecordListWindow::notDeletableMessage(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Repairs:
        return tr("此维修记录已经经过审批，不能删除！");
    case RecordKind::Loans:
        return tr("此借用已经经过批准，不能删除！");
    default:
        return tr("此变更已经经过批准，不能删除！");
    }
}

// A missing or closed database is turned into a DbError so it reaches the same message as a failed
// delete. The Approved and Vanished messages are shown here; the caller decides on logging and
// refreshing.
std::optional<LifeRecordStore::RemoveOutcome> RecordListWindow::removeRecord(RecordKind kind, int id)
{
    TdmData *dm = TdmData::instance();
    try {
        if (!dm || !dm->database() || !dm->database()->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        const LifeRecordStore::RemoveOutcome outcome = LifeRecordStore(*dm->database()).remove(kind, id);
        if (outcome == LifeRecordStore::RemoveOutcome::Approved)
            ShowMess(notDeletableMessage(kind), MsgWarning);
        else if (outcome == LifeRecordStore::RemoveOutcome::Vanished)
            ShowMess(tr("当前记录已不存在！"), MsgWarning);
        return outcome;
    } catch (const DbError &e) {
        showDbError(tr("删除操作失败，请检查数据连接... "), e);
        return std::nullopt;
    }
}

void RecordListWindow::tbGuiHuanClick()
{
    if (!allowed())
        return;
    // The loan's state decides: lent out opens a new return, returned opens the return to modify.
    const int flag = listEmpty() ? 0 : DBGridEh1->currentValue(QStringLiteral("F_flag")).toInt();
    // An empty list counts as flag 0 and opens a new return. The flag is passed on as the editor
    // mode, so 0 adds and 1 modifies; any other flag does nothing.
    if (flag == 0 || flag == 1)
        openReturn(flag);
}

// Printing needs rows; designing needs right 302 but works on an empty list. Only printing passes
// MemoDate, the period text built from both dates and their checked states.
void RecordListWindow::printList(bool design)
{
    if (!design && listEmpty())
        return;
    if (design && !CommandRights::require(302))
        return;
    AssetReportRequest request;
    request.templateName = m_texts.listTemplate;
    request.design = design;
    request.data = DBGridEh1;
    if (!design)
        request.texts << qMakePair(QStringLiteral("MemoDate"),
                                   TdmData::MakePeriodText(dtpFromDate->date(), dtpFromDate->isChecked(),
                                                           dtpToDate->date(), dtpToDate->isChecked()));
    AssetReportHook::run(this, request);
}

// Unlike printList, designing the form report has no rights check here.
void RecordListWindow::printForm(bool design)
{
    if (!design && listEmpty())
        return;
    AssetReportRequest request;
    request.templateName = m_texts.formTemplate;
    request.design = design;
    request.data = DBGridEh1;
    AssetReportHook::run(this, request);
}

// Export needs an opened grid and right 301; an unset TdmData skips the export silently.
void RecordListWindow::tbExpertClick()
{
    if (!DBGridEh1->isOpen() || !CommandRights::require(301))
        return;
    if (TdmData *dm = TdmData::instance())
        dm->ExportGridToExcel(DBGridEh1, m_texts.sheetName, true);
}

// ---------------------------------------------------------------- the three lists

TfrmAssetBGman::TfrmAssetBGman(QWidget *parent)
    : RecordListWindow(RecordKind::Changes,
                       Texts{tr("资产变更记录管理"), QStringLiteral("AssetBGman"), tr("变更日期：自"), tr("资产变更记录列表"),
                             tr("资产变更记录列表"), tr("资产变更申请表格"), QStringLiteral("frAssetBGman.xml"),
                             QStringLiteral("frAssetBGman1.xml"), tr("此变更已经经过批准，不能修改！"),
                             tr("真的要删除当前资产名称 为 %1 变更记录吗？"),
                             tr("变更记录"), QStringLiteral("205")},
                       [] {
                           // Pairs of grid column name and caption; the count passed to columnsOf
                           // must match the 22 rows.
                           static const char *const f[][2] = {
                               {"F_ZCcode", "资产编号"},         {"F_ZCname", "资产名称"},
                               {"F_spec", "规格型号"},           {"F_GBcode", "国标编码"},
                               {"F_BGmem", "变更原因"},          {"F_BGdate", "变更日期"},
                               {"F_user", "原保管员"},           {"F_BGuser", "变更后保管员"},
                               {"F_useDept", "原使用部门"},      {"F_BGuseDept", "变更后使用部门"},
                               {"F_useState", "原使用情况"},     {"F_Address", "原存放地点"},
                               {"F_BGaddress", "变更后存放地点"}, {"F_BGuseState", "变更后使用情况"},
                               {"F_OriginValue", "原值"},        {"F_BGoriginValue", "变更后原值"},
                               {"F_amount", "原数量"},           {"F_BGamount", "变更后数量"},
                               {"F_QTmem", "其他变更信息"},       {"F_STemp", "申请人"},
                               {"F_PZemp", "批准人"},            {"F_Memo1", "备注"}};
                           return columnsOf(f, 22);
                       }(),
                       parent)
{
    setObjectName(QStringLiteral("frmAssetBGman"));
}

// The window lives on the stack and runs modally, so it is destroyed when the user closes it.
void TfrmAssetBGman::Execute(QWidget *parent)
{
    TfrmAssetBGman frm(parent);
    DispFormPos(&frm, 0);
    frm.exec();
}

void TfrmAssetBGman::openEditor(int mode)
{
    // The editor shares this window's grid for navigation. Its reopen callback captures this,
    // which stays valid because the editor is destroyed before openEditor returns.
    TfrmAssetBGedit edit(DBGridEh1, [this](int id) { reopen(id); }, this);
    DispFormPos(&edit, 1);
    edit.ShowEditor(mode);
}

TfrmAssetWXman::TfrmAssetWXman(QWidget *parent)
    : RecordListWindow(RecordKind::Repairs,
                       Texts{tr("资产维修记录管理"), QStringLiteral("AssetWXman"), tr("送修日期：自"), tr("资产维修记录列表"),
                             tr("资产维修记录列表"), tr("资产维修申请表格"), QStringLiteral("frAssetWXman.xml"),
                             QStringLiteral("frAssetWXman1.xml"), tr("此维修记录经过审批，不能修改！"),
                             tr("真的要删除当前资产名称 为 %1 维修记录吗？"),
                             tr("维修记录"), QStringLiteral("206")},
                       [] {
                           // Pairs of grid column name and caption; the count passed to columnsOf
                           // must match the 16 rows.
                           static const char *const f[][2] = {
                               {"F_ZCcode", "资产编号"},  {"F_ZCname", "资产名称"}, {"F_spec", "规格型号"},
                               {"F_GBcode", "国标编码"},  {"F_useState", "使用情况"}, {"F_PZmem", "详细配置"},
                               {"F_user", "保管员"},      {"F_useDept", "使用部门"}, {"F_sendDate", "送修日期"},
                               {"F_memo1", "故障描述"},   {"F_wxDate", "维修日期"},  {"F_wxPrice", "维修费用"},
                               {"F_memo2", "修理描述"},   {"F_memo3", "备注"},       {"F_PZemp", "批准人"},
                               {"F_STemp", "申请人"}};
                           return columnsOf(f, 16);
                       }(),
                       parent)
{
    setObjectName(QStringLiteral("frmAssetWXman"));
}

void TfrmAssetWXman::Execute(QWidget *parent)
{
    TfrmAssetWXman frm(parent);
    DispFormPos(&frm, 0);
    frm.exec();
}

void TfrmAssetWXman::openEditor(int mode)
{
    TfrmAssetWXedit edit(DBGridEh1, [this](int id) { reopen(id); }, this);
    DispFormPos(&edit, 1);
    edit.ShowEditor(mode);
}

TfrmAssetJYman::TfrmAssetJYman(QWidget *parent)
    : RecordListWindow(RecordKind::Loans,
                       Texts{tr("资产借用记录管理"), QStringLiteral("AssetJYman"), tr("借用日期：自"), tr("资产借用记录列表"),
                             tr("资产借用记录列表"), tr("资产借用申请表格"), QStringLiteral("frAssetJYman.xml"),
                             QStringLiteral("frAssetJYman1.xml"), tr("此借用已经经过批准，不能修改！"),
                             tr("真的要删除当前资产名称 为 %1 借用记录吗？"),
                             tr("借用记录"), QStringLiteral("207")},
                       [] {
                           // Pairs of grid column name and caption; the count passed to columnsOf
                           // must match the 17 rows.
                           static const char *const f[][2] = {
                               {"F_ZCcode", "资产编号"},  {"F_ZCname", "资产名称"},  {"F_spec", "规格型号"},
                               {"F_useState", "使用情况"}, {"F_PZmem", "详细配置"},  {"F_user", "保管员"},
                               {"F_useDept", "使用部门"}, {"F_JYname", "借用人"},    {"F_JYdept", "借用部门"},
                               {"F_JYdate", "借用日期"},  {"F_NHdate", "拟还日期"},  {"F_amount", "数量"},
                               {"F_empName", "批准人"},   {"F_memo1", "备注"},       {"F_GHdate", "归还日期"},
                               {"F_EmpName1", "经手人"},  {"F_memo2", "归还备注"}};
                           return columnsOf(f, 17);
                       }(),
                       parent)
{
    setObjectName(QStringLiteral("frmAssetJYman"));
}

void TfrmAssetJYman::Execute(QWidget *parent)
{
    TfrmAssetJYman frm(parent);
    DispFormPos(&frm, 0);
    frm.exec();
}

void TfrmAssetJYman::openEditor(int mode)
{
    TfrmAssetJYedit edit(DBGridEh1, [this](int id) { reopen(id); }, this);
    DispFormPos(&edit, 1);
    edit.ShowEditor(mode);
}

// The return editor works on the same loan grid; after a save its callback reopens the list on the
// saved id.
void TfrmAssetJYman::openReturn(int mode)
{
    TfrmAssetGHedit edit(DBGridEh1, [this](int id) { reopen(id); }, this);
    DispFormPos(&edit, 1);
    edit.ShowEditor(mode);
}

} // namespace toreval
