/*
 * Shows a window for maintaining the code lists, one kind per tab button. Selecting a tab derives
 * the kind from the button's name and loads that kind into a CodeListModel shown in a
 * CodeListView. "新增" or "修改" switches on edit mode, which locks the tabs and browsing actions.
 * While in edit mode, edits, additions and removals stay cached in the model until "保存" submits
 * them in one transaction or "取消" reloads the list. "删除" is used outside edit mode and submits at
 * once. Both printing and every reload go back to the database.
 */
#include "TFrmCodeMan.h"
#include "ui/common/DbErrorMessage.h"

#include "db/CodeListStore.h"

#include "CodeListModel.h"
#include "core/Product.h"
#include "ui/common/OperationLog.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace toreval {

// The grid of the window: a table view that can post the entry being edited.
class CodeListView : public QTableView
{
public:
    using QTableView::QTableView;
    // Writes the text of an open editor into the model and closes the editor.
    void postEdit()
    {
        const QModelIndex current = currentIndex();
        // indexWidget returns the editor open on the current cell, if there is one. Without an
        // open editor, nothing happens.
        if (QWidget *editor = current.isValid() ? indexWidget(current) : nullptr) {
            // commitData must come before closeEditor so that the typed text reaches the model
            // through setData. Closing first would lose it.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    // Closes an open editor without keeping its text.
    void dropEdit()
    {
        const QModelIndex current = currentIndex();
        if (QWidget *editor = current.isValid() ? indexWidget(current) : nullptr)
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

    // In edit mode, Insert and Down on the last entry append a new entry.
    std::function<bool()> canAppend;
    std::function<void()> appendRequested;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // All three conditions must hold: both callbacks are set and the window is in edit mode.
        // Otherwise the keys behave as in a plain table.
        if (canAppend && canAppend() && appendRequested) {
            // For 5 rows with row 4 current, atLast is true. With an empty list, both sides are
            // -1, so Down also appends.
            const bool atLast = currentIndex().row() == model()->rowCount() - 1;
            // Insert appends from any row. Down appends only on the last row and only with no
            // modifier held.
            if (event->key() == Qt::Key_Insert ||
                (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && atLast)) {
                appendRequested();
                // The key is consumed, so Down does not also move the current index.
                return;
            }
        }
        QTableView::keyPressEvent(event);
    }
};

// Each name is the tab button's object name. selectTab drops its first character to get the kind,
// so "tusedept" gives the kind "usedept". The spaced caption is shown on the button and reused as
// the column title.
QList<TFrmCodeMan::TabDef> TFrmCodeMan::tabDefs()
{
    return {
        {QStringLiteral("tusedept"), tr(" 部    门 ")},  {QStringLiteral("tusestate"), tr(" 使用情况 ")},
        {QStringLiteral("tuser"), tr(" 员    工 ")},     {QStringLiteral("taddtype"), tr(" 增加方式 ")},
        {QStringLiteral("tunit"), tr(" 单    位 ")},     {QStringLiteral("tdeltype"), tr(" 减少方式 ")},
        {QStringLiteral("tfiletype"), tr(" 文档类型 ")}, {QStringLiteral("TabSheet1"), tr(" 特殊符号 ")},
    };
}

TFrmCodeMan::TFrmCodeMan(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCodeMan"));
    setWindowTitle(tr("选项设置"));
    resize(560, 520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(24, 24));
    QStyle *st = style();
    m_tbNew = makeAction(QStringLiteral("tbNew"), tr("新增"), QKeySequence(Qt::CTRL | Qt::Key_A));
    m_tbNew->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    m_tbEdit = makeAction(QStringLiteral("tbEdit"), tr("修改"), QKeySequence(Qt::CTRL | Qt::Key_E));
    m_tbEdit->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_tbDel = makeAction(QStringLiteral("tbDel"), tr("删除"), QKeySequence(Qt::Key_Delete));
    m_tbDel->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    m_tbSave = makeAction(QStringLiteral("tbSave"), tr("保存"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_tbSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    m_tbCancel = makeAction(QStringLiteral("tbCancel"), tr("取消"), QKeySequence());
    m_tbCancel->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
    m_tbPrint = makeAction(QStringLiteral("tbPrint"), tr("打印"), QKeySequence());
    m_tbPrint->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    m_tbRefresh = makeAction(QStringLiteral("tbRefresh"), tr("刷新"), QKeySequence());
    m_tbRefresh->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    m_tbExit = makeAction(QStringLiteral("tbExit"), tr("退出"), QKeySequence());
    m_tbExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    toolbar->addAction(m_tbNew);
    toolbar->addAction(m_tbEdit);
    toolbar->addAction(m_tbDel);
    toolbar->addSeparator();
    toolbar->addAction(m_tbSave);
    toolbar->addAction(m_tbCancel);
    toolbar->addSeparator();
    toolbar->addAction(m_tbPrint);
    toolbar->addAction(m_tbRefresh);
    toolbar->addSeparator();
    toolbar->addAction(m_tbExit);
    layout->addWidget(toolbar);

    connect(m_tbNew, &QAction::triggered, this, &TFrmCodeMan::tbNewClick);
    connect(m_tbEdit, &QAction::triggered, this, &TFrmCodeMan::tbEditClick);
    connect(m_tbDel, &QAction::triggered, this, &TFrmCodeMan::tbDelClick);
    connect(m_tbSave, &QAction::triggered, this, &TFrmCodeMan::tbSaveClick);
    connect(m_tbCancel, &QAction::triggered, this, &TFrmCodeMan::tbCancelClick);
    connect(m_tbPrint, &QAction::triggered, this, &TFrmCodeMan::tbPrintClick);
    connect(m_tbRefresh, &QAction::triggered, this, &TFrmCodeMan::tbRefreshClick);
    connect(m_tbExit, &QAction::triggered, this, &QDialog::close);

    // The tabs, drawn as buttons in two rows.
    auto *tabBox = new QWidget(this);
    tabBox->setObjectName(QStringLiteral("PageControl1"));
    auto *tabGrid = new QGridLayout(tabBox);
    tabGrid->setContentsMargins(6, 6, 6, 4);
    tabGrid->setSpacing(3);
    tabBox->setStyleSheet(QStringLiteral("QToolButton:checked { font-weight: bold; background: #cfe3f7; "
                                         "border: 1px solid #5b8fc7; border-radius: 2px; }"));
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    const QList<TabDef> defs = tabDefs();
    // The index i is both the button's id in the group and its position in defs, which is what
    // lets selectTab look up the definition.
    for (int i = 0; i < defs.size(); ++i) {
        auto *b = new QToolButton(tabBox);
        b->setObjectName(defs[i].name);
        b->setText(defs[i].caption);
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(26);
        b->setFocusPolicy(Qt::TabFocus);
        // Four buttons go in each row: index 5 lands in row 1, column 1.
        tabGrid->addWidget(b, i / 4, i % 4);
        m_tabs->addButton(b, i);
        m_tabButtons << b;
    }
    connect(m_tabs, &QButtonGroup::idClicked, this, &TFrmCodeMan::selectTab);
    layout->addWidget(tabBox);

    m_model = new CodeListModel(this);
    m_grid = new CodeListView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->verticalHeader()->setDefaultSectionSize(24);
    m_grid->verticalHeader()->setMinimumWidth(32);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->canAppend = [this] { return m_editing; };
    m_grid->appendRequested = [this] { appendEntry(); };
    // Double-clicking enters edit mode only while "修改" is enabled, that is while not editing
    // already.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_tbEdit->isEnabled())
            tbEditClick();
    });
    auto *gridBox = new QVBoxLayout;
    gridBox->setContentsMargins(6, 0, 6, 6);
    gridBox->addWidget(m_grid);
    layout->addLayout(gridBox, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(status);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        status->addWidget(panel, i == 0 ? 1 : 0);
    }
    auto *publisher = new QLabel(PublisherName() + QStringLiteral("  "), status);
    publisher->setObjectName(QStringLiteral("StatusPanel4"));
    status->addPermanentWidget(publisher);
    layout->addWidget(status);

    // Edit mode is switched off before selectTab(0), which does nothing while m_editing is true.
    setEditMode(false);
    // Opening: the first tab and its list.
    selectTab(0);
}

TFrmCodeMan::~TFrmCodeMan() = default;

// The window lives on the stack and is modal, so any pending edits end with it.
void TFrmCodeMan::Execute(QWidget *parent)
{
    TFrmCodeMan frm(parent);
    DispFormPos(&frm, 1);
    frm.exec();
}

QTableView *TFrmCodeMan::grid() const
{
    return m_grid;
}

QAction *TFrmCodeMan::makeAction(const QString &name, const QString &text, const QKeySequence &key)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    // An empty key sequence leaves the action without a shortcut.
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // Adding the action to the dialog as well lets its shortcut fire anywhere in the window, not
    // only through the toolbar.
    addAction(a);
    return a;
}

void TFrmCodeMan::setEditMode(bool editing)
{
    m_editing = editing;
    // Edit mode disables browsing, deleting, printing and exit, and enables only Save and Cancel.
    // The tab buttons are locked too, so the kind cannot change while changes are cached.
    for (QAction *a : {m_tbNew, m_tbEdit, m_tbDel, m_tbExit, m_tbRefresh, m_tbPrint})
        a->setEnabled(!editing);
    for (QAbstractButton *b : std::as_const(m_tabButtons))
        b->setEnabled(!editing);
    m_tbSave->setEnabled(editing);
    m_tbCancel->setEnabled(editing);
    m_model->setEditable(editing);
}

void TFrmCodeMan::selectTab(int index)
{
    const QList<TabDef> defs = tabDefs();
    // Indices out of range are ignored, as are tab clicks during edit mode.
    if (index < 0 || index >= defs.size() || m_editing)
        return;
    // Checking the button here keeps the group in step when the tab is chosen from code, as in the
    // constructor.
    m_tabButtons.at(index)->setChecked(true);
    m_kind = defs[index].name.mid(1);
    m_caption = defs[index].caption;
    // trimmed removes only the outer spaces: " 部    门 " becomes "部    门".
    m_model->setTitle(m_caption.trimmed());
    readList();
}

void TFrmCodeMan::readList()
{
    // The current row is kept across the reload and clamped to the new size. Row 7 in a list that
    // now has 5 rows becomes row 4, and no current row (-1) becomes row 0.
    const int row = m_grid->currentIndex().row();
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        // A missing database is thrown as a DbError, so it is reported through the same message as
        // a failed load.
        if (!db)
            throw DbError(tr("数据库未连接"));
        m_model->load(*db, m_kind);
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
    }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qBound(0, row, m_model->rowCount() - 1), 0));
}

void TFrmCodeMan::postEdit()
{
    m_grid->postEdit();
}

void TFrmCodeMan::tbNewClick()
{
    if (!m_tbNew->isEnabled())
        return;
    setEditMode(true);
    appendEntry();
}

void TFrmCodeMan::appendEntry()
{
    if (!m_editing)
        return;
    // Posting first puts the open editor's text into the model, so the emptiness test sees what
    // was typed.
    postEdit();
    // An appended entry still empty is reused rather than followed by another.
    const QList<CodeListModel::Entry> &entries = m_model->entries();
    int row = int(entries.size()) - 1;
    // A new row is added when the list is empty, when the last entry is stored (even if its name
    // is empty), or when it has a name. Pressing Insert twice on a fresh blank row therefore
    // leaves one blank row.
    if (row < 0 || entries.last().id >= 0 || !entries.last().name.isEmpty())
        row = m_model->appendEntry();
    const QModelIndex index = m_model->index(row, 0);
    m_grid->setCurrentIndex(index);
    m_grid->setFocus();
    m_grid->edit(index);
}

void TFrmCodeMan::tbEditClick()
{
    if (!m_tbEdit->isEnabled())
        return;
    // There is nothing to edit, so edit mode is not entered.
    if (m_model->rowCount() == 0) {
        ShowMess(tr("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    setEditMode(true);
    QModelIndex index = m_grid->currentIndex();
    // Without a current row, editing starts on the first one.
    if (!index.isValid())
        index = m_model->index(0, 0);
    m_grid->setCurrentIndex(index);
    m_grid->setFocus();
    m_grid->edit(index);
}

void TFrmCodeMan::tbSaveClick()
{
    if (!m_tbSave->isEnabled())
        return;
    // The open editor's text is posted so it is included in both the summary and the submit.
    postEdit();
    Database *db = dmData ? dmData->database() : nullptr;
    // This text is only what is reported when no database is connected. On a failed submit, the
    // reason is overwritten with the real one.
    QString reason = tr("数据库未连接");
    // The summary is taken before submit, because a successful submit empties the model's cache.
    const QString summary = m_model->pendingSummary();
    if (!db || !m_model->submit(*db, m_kind, &reason)) {
        // Nothing was written; the window stays in edit mode with every
        // change, to be corrected or discarded with "取消".
        reportFailedWrite(reason);
        return;
    }
    if (!summary.isEmpty())
        logNamed(tr("修改"), tr("代码表"), m_caption.simplified().remove(QLatin1Char(' ')), summary);
    setEditMode(false);
    // The list is reloaded so that new entries get their stored ids and the view matches the
    // database.
    readList();
}

void TFrmCodeMan::tbCancelClick()
{
    if (!m_tbCancel->isEnabled())
        return;
    // The editor's text is discarded first. The reload then empties the model's cache, which drops
    // every cached change.
    m_grid->dropEdit();
    setEditMode(false);
    readList();
}

void TFrmCodeMan::tbDelClick()
{
    if (!m_tbDel->isEnabled())
        return;
    if (m_model->rowCount() == 0) {
        ShowMess(tr("此表是空表，不需要删除！"), MsgInformation);
        return;
    }
    int row = m_grid->currentIndex().row();
    if (row < 0)
        row = 0;
    // The question uses the untrimmed caption inside quotes, followed directly by the entry's
    // name.
    const QString question = tr("真的要删除") + QLatin1Char(' ') + QLatin1Char('"') + m_caption + QLatin1Char('"') +
                             m_model->nameAt(row) + tr("吗？");
    if (AskBeforeDeleting(question) != AnswerYes)
        return;
    // The name is read before removal, because afterwards the row holds another entry or none.
    const QString name = m_model->nameAt(row);
    m_model->removeEntry(row);
    Database *db = dmData ? dmData->database() : nullptr;
    QString reason = tr("数据库未连接");
    // The deletion is written immediately through the same submit used by Save, without entering
    // edit mode.
    if (!db || !m_model->submit(*db, m_kind, &reason))
        reportFailedWrite(reason);
    else
        logNamed(tr("删除"), m_caption.simplified().remove(QLatin1Char(' ')), name);
    // Show the list as it now stands in the database (after a failure the
    // entry comes back).
    readList();
}

void TFrmCodeMan::reportFailedWrite(const QString &reason)
{
    showDbError(tr("保存失败，没有写入任何修改："), reason);
}

void TFrmCodeMan::tbPrintClick()
{
    // Printing needs the shared data module, because it both runs the query and prints.
    if (!m_tbPrint->isEnabled() || !dmData)
        return;
    // The list as stored (print is offered only outside edit mode, when
    // nothing is pending).
    DataGrid printGrid;
    // A separate grid is filled from the database, so the printout shows the stored list rather
    // than the view.
    printGrid.setColumns({GridColumn(QStringLiteral("F_name"), m_model->title(), 300)});
    // If the query cannot be opened, nothing is printed.
    if (!dmData->OpenQuery(CodeListStore::listStatement(m_kind), &printGrid))
        return;
    dmData->PrintGrid(&printGrid, m_model->title() + tr("设置"), 0, QStringLiteral("date"), QString());
}

void TFrmCodeMan::tbRefreshClick()
{
    if (!m_tbRefresh->isEnabled())
        return;
    readList();
}

void TFrmCodeMan::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Escape cancels while editing and closes the window otherwise. The key is consumed either
    // way.
    case Qt::Key_Escape:
        if (m_tbCancel->isEnabled())
            tbCancelClick();
        else if (m_tbExit->isEnabled())
            close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter only moves the focus, so it never reaches QDialog's handling, which would press a
        // default button.
        focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFrmCodeMan::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus goes to the grid after every show, so Insert, Down and the edit keys reach it
    // without a click.
    m_grid->setFocus();
}

} // namespace toreval
