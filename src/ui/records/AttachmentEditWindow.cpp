/*
 * Frames the accessory and document editors. A subclass lays its fields out in formLayout(), then
 * calls finishLayout with its summary box, and overrides loading, checking and storing. ShowEditor
 * runs PrepareEditor (mode, LoadRecord, input method) and then the modal loop. The register's tab
 * grid is the shared state: navigate moves its current row, loadCurrent reads its F_ID into
 * m_currentId for the subclass's reader, and after a save Button1Click reopens the tab and makes
 * the saved row current. A save passes the right and scope checks and validate, then write hands
 * it to addRecord or updateRecord according to m_modify.
 */
#include "AttachmentEditWindow.h"
#include "ui/common/DbErrorMessage.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "ui/common/CommandRights.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/records/EditBottomBar.h"
#include "ui/common/AssetRegisterView.h"
#include "ui/common/EnterKeyNavigator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

AttachmentEditWindow::AttachmentEditWindow(int tab, const char *newCaption, const char *modifyCaption,
                                           QWidget *parent)
    : QDialog(parent), m_tab(tab), m_newCaption(newCaption), m_modifyCaption(modifyCaption)
{
    // The subclass's form goes into this layout first and finishLayout appends the bottom bar
    // after it, so the form must be laid out before that call.
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(10, 10, 10, 8);
    m_root->setSpacing(8);
}

void AttachmentEditWindow::finishLayout(QPlainTextEdit *summary)
{
    m_summary = summary;
    m_summary->setReadOnly(true);
    m_summary->setFocusPolicy(Qt::NoFocus);
    // The navigator's four buttons call navigate with their step, 0 to 3.
    const EditBottomBar bottom = buildEditBottomBar(this, [this](int step) { navigate(step); });
    CheckBox1 = bottom.continuousAdd;
    DBNavigator1 = bottom.navigator;
    Button1 = bottom.ok;
    Button2 = bottom.cancel;
    m_root->addLayout(bottom.layout);
    connect(Button1, &QPushButton::clicked, this, &AttachmentEditWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    m_enter = new EnterKeyNavigator(this);
    // Ctrl+S and Esc click the buttons rather than calling the slots, so they take exactly the
    // path of a mouse click.
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, Button1, &QPushButton::click);
    auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, Button2, &QPushButton::click);
    // The window starts in new mode until PrepareEditor sets the mode actually shown.
    SetEditMode(false);
}

int AttachmentEditWindow::ShowEditor(int mode)
{
    PrepareEditor(mode);
    return exec();
}

void AttachmentEditWindow::PrepareEditor(int mode)
{
    SetEditMode(mode == ModifyMode);
    LoadRecord(mode == ModifyMode);
    ApplyImeName(this);
}

void AttachmentEditWindow::SetEditMode(bool modify)
{
    m_modify = modify;
    CheckBox1->setVisible(!modify);
    DBNavigator1->setVisible(modify);
    // The captions are kept untranslated and translated here, each time the mode changes.
    setWindowTitle(tr(modify ? m_modifyCaption : m_newCaption));
}

DataGrid *AttachmentEditWindow::tabGrid() const
{
    AssetRegisterView *main = AssetRegisterView::current();
    // Without a register window there is no tab grid, and callers treat null as "no record".
    return main ? main->recordGrid(m_tab) : nullptr;
}

int AttachmentEditWindow::tabCurrentId() const
{
    DataGrid *grid = tabGrid();
    // 0 stands for "no current record": a null, closed or empty grid, or one with no current row.
    if (!grid || !grid->isOpen() || grid->rowCount() == 0 || grid->currentRow() < 0)
        return 0;
    return grid->currentValue(QStringLiteral("F_ID")).toInt();
}

void AttachmentEditWindow::fillSummary()
{
    if (AssetRegisterView *main = AssetRegisterView::current())
        main->FillAssetSummary(m_summary);
}

void AttachmentEditWindow::loadCurrent(bool fromCurrent, const std::function<void(AttachmentStore &store)> &read)
{
    // Reset first, so a skipped or failed load leaves no stale id for updateRecord.
    m_currentId = 0;
    if (!fromCurrent || !dmData || !dmData->database())
        return;
    // Set before read runs, so the subclass's reader can load the record by m_currentId.
    m_currentId = tabCurrentId();
    try {
        AttachmentStore store(*dmData->database());
        read(store);
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
    }
}

int AttachmentEditWindow::write(int mainId)
{
    Database *db = dmData ? dmData->database() : nullptr;
    // A missing or closed database is reported as a failed save and the store is never opened.
    if (!db || !db->isOpen()) {
        saveFailed();
        return 0;
    }
    try {
        AttachmentStore store(*db);
        if (!m_modify)
            return addRecord(store, mainId);
        switch (updateRecord(store)) {
        case AttachmentStore::Outcome::Saved:
            // The changed record keeps its id, and Button1Click uses it to find the record again
            // after reopening the tab.
            return m_currentId;
        case AttachmentStore::Outcome::ChangedElsewhere:
            ShowMess(tr("该%1记录已被其他操作员修改，请关闭窗口后重新打开再修改！").arg(logKind()), MsgWarning);
            return 0;
        case AttachmentStore::Outcome::Vanished:
            ShowMess(tr("该%1记录已被其他操作员删除！").arg(logKind()), MsgWarning);
            return 0;
        }
    } catch (const DbError &e) {
        showDbError(tr("保存失败，请检测数据库连接！"), e);
        return 0;
    }
    // Reached only for an outcome the switch does not list.
    saveFailed();
    return 0;
}

void AttachmentEditWindow::saveFailed()
{
    ShowMess(tr("保存失败，请检测数据库连接！"), MsgError);
}

void AttachmentEditWindow::navigate(int step)
{
    DataGrid *grid = tabGrid();
    // Records are stepped through only while modifying; in new mode, or with no rows, nothing
    // moves.
    if (!m_modify || !grid || !grid->isOpen() || grid->rowCount() == 0)
        return;
    const int row = grid->currentRow();
    const int last = grid->rowCount() - 1;
    // Example with ten rows and row 5 current: step 0 goes to 0, 1 to 4, 2 to 6 and 3 to 9. At row
    // 0, step 1 stays at 0; at row 9, step 2 stays at 9. Any other step goes to the last row.
    const int target = step == 0 ? 0 : step == 1 ? qMax(0, row - 1) : step == 2 ? qMin(last, row + 1) : last;
    grid->setCurrentRow(target);
    // The fields are reloaded from the row just made current.
    LoadRecord(true);
}

// The asset the record belongs to lies in the operator's department scope.
bool AttachmentEditWindow::assetInScope()
{
    AssetRegisterView *main = AssetRegisterView::current();
    // With no register window there is no asset to check, so the save is not refused here.
    if (!main)
        return true;
    const ScopeCriteria scope = LoginState::instance().scopeCriteria();
    // The department checked is the F_useDept of the register's current asset, read at the moment
    // of saving.
    const QString dept = main->assetGrid()->currentValue(QStringLiteral("F_useDept")).toString();
    if (scope.scope() == DeptScope::OwnDept)
        return dept == scope.ownDept();
    if (scope.scope() == DeptScope::ListedDepts)
        return scope.permittedDepts().contains(dept);
    // Any other scope places no department limit.
    return true;
}

void AttachmentEditWindow::Button1Click()
{
    TdmData *dm = dmData;
    AssetRegisterView *main = AssetRegisterView::current();
    // Without the data module or a register window nothing happens; the save needs both.
    if (!dm || !main)
        return;
    // The right of the command that opened the window, checked again when saving.
    if (!CommandRights::allowed(m_modify ? 202 : 201) || !assetInScope()) {
        // Modifying needs right 202 and adding needs right 201, and in both cases the asset must
        // lie in the operator's department scope.
        ShowMess(tr("您没有权限保存当前资产的记录！"), MsgInformation);
        return;
    }
    if (!validate())
        return;
    const QVariant mainId = main->assetGrid()->currentValue(QStringLiteral("F_mainID"));
    // A new record needs a current asset in the register with a positive F_mainID; a modified
    // record keeps its own asset.
    if (!m_modify && (!mainId.isValid() || mainId.toInt() <= 0)) {
        saveFailed();
        return;
    }
    // When write returns 0 it has already said why, so nothing more is shown.
    const int id = write(mainId.toInt());
    if (id <= 0)
        return;
    m_savedId = id;
    // The log names the register's current asset by its F_code and names the record by the
    // subclass's logName.
    logRecord(m_modify ? tr("修改") : tr("新增"), logKind(), main->assetGrid()->currentValue(QStringLiteral("F_code")).toString(),
              logName());
    // Reopening the tab's query replaces its rows, so the saved record is made current again:
    // found by F_ID when modified, or taken as the last row when added.
    main->ReopenRecordQuery(m_tab);
    if (DataGrid *grid = tabGrid(); grid && grid->isOpen() && grid->rowCount() > 0) {
        if (m_modify)
            grid->locate(QStringLiteral("F_ID"), id);
        else
            grid->setCurrentRow(grid->rowCount() - 1);
    }
    // The mode is set back to new after closing, so the window's state is the same whichever way
    // it closed.
    if (m_modify || !CheckBox1->isChecked()) {
        accept();
        SetEditMode(false);
        return;
    }
    // Continuous add: an empty window for the next record.
    m_currentId = 0;
    // LoadRecord(false) empties the fields. The mode stays new and the focus returns to the first
    // control for the next record.
    LoadRecord(false);
    SetEditMode(false);
    firstControl()->setFocus();
}

} // namespace toreval
