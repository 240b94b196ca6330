/*
 * Carries out the register's asset commands apart from the main window: deleting one asset with
 * its records, changing the category of the selected rows, and clearing imported rows with empty
 * code and name. Each opens an AssetStore on the data module's database, asks before writing, and
 * turns a store outcome or a DbError into a message. Only writes that went through are logged.
 * deleteCurrent wraps deleteAsset for the grid's current row and picks the row to show once the
 * list is reopened.
 */
#include "AssetCommands.h"
#include "ui/common/DbErrorMessage.h"

#include "db/AssetStore.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "ui/common/CommandRights.h"
#include "ui/common/CommandTable.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TDLGenterCaption.h"
#include "ui/reference/TFrmTreeCodeMan.h"

#include <QCoreApplication>

namespace toreval::AssetCommands {

namespace {
// Translates in the toreval::TFrmMain context, so the QT_TRANSLATE_NOOP strings below are looked
// up in the same context.
QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::TFrmMain", text);
}
} // namespace

QString deleteQuestion(const QString &question, const AssetStore::Records &records)
{
    // With no records the question is returned as is, with no added line.
    if (records.total() == 0)
        return question;
    // Only kinds with a count above zero are named; with 2 accessories and 1 repair, parts joins
    // "配件 2 条" and "维修记录 1 条" with "、".
    const std::pair<int, const char *> kinds[] = {
        {records.accessories, QT_TRANSLATE_NOOP("toreval::TFrmMain", "配件 %1 条")},
        {records.pictures, QT_TRANSLATE_NOOP("toreval::TFrmMain", "图片 %1 张")},
        {records.documents, QT_TRANSLATE_NOOP("toreval::TFrmMain", "文档 %1 条")},
        {records.changes, QT_TRANSLATE_NOOP("toreval::TFrmMain", "变更记录 %1 条")},
        {records.repairs, QT_TRANSLATE_NOOP("toreval::TFrmMain", "维修记录 %1 条")},
        {records.loans, QT_TRANSLATE_NOOP("toreval::TFrmMain", "借用记录 %1 条")},
    };
    QStringList parts;
    for (const auto &[count, text] : kinds) {
        if (count > 0)
            parts << tr(text).arg(count);
    }
    return question + QLatin1Char('\n') +
           tr("该资产的 %1 条记录（%2）将一并删除。").arg(records.total()).arg(parts.join(tr("、")));
}

Deleted deleteAsset(int id, const QString &question, const QString &code, const QString &name,
                    const QString &vanished)
{
    // A missing data module or closed database throws, so it ends in the same failure message as a
    // database error.
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db || !db->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        AssetStore store(*db);
        // Records are counted before asking so the question can state them, then passed to remove,
        // whose RecordsChanged outcome is reported as another operator's change.
        const AssetStore::Records records = store.recordsOf(id);
        // No is the default answer: Enter deletes nothing.
        if (AskBeforeDeleting(deleteQuestion(question, records)) != AnswerYes)
            return Deleted::No;
        switch (store.remove(id, LoginState::instance().scopeCriteria(), records)) {
        case AssetStore::WriteOutcome::Done:
            break;
        case AssetStore::WriteOutcome::Vanished:
            // Vanished has its own result so the caller can reopen the list even though nothing
            // was deleted here.
            if (!vanished.isEmpty())
                ShowMess(vanished, MsgWarning);
            return Deleted::Vanished;
        case AssetStore::WriteOutcome::OutOfScope:
            ShowMess(tr("当前资产不在您的部门权限范围内！"), MsgWarning);
            return Deleted::No;
        case AssetStore::WriteOutcome::RecordsChanged:
            ShowMess(tr("其他操作员刚刚更改了当前资产的记录，资产未删除，请重新操作！"), MsgWarning);
            return Deleted::No;
        }
    } catch (const DbError &e) {
        showDbError(tr("删除操作失败，请检查数据连接... "), e);
        return Deleted::No;
    }
    // Reached only after Done; every other outcome has already returned.
    logAsset(tr("删除"), code, name);
    return Deleted::Yes;
}

std::optional<int> deleteCurrent(DataGrid *grid)
{
    if (!grid->isOpen() || grid->rowCount() == 0 || grid->currentRow() < 0)
        return std::nullopt;
    const QString name = grid->currentValue(QStringLiteral("F_Name")).toString();
    const QString code = grid->currentValue(QStringLiteral("F_code")).toString();
    const int row = grid->currentRow();
    const int id = grid->value(row, QStringLiteral("F_ID")).toInt();
    // On the last row nextRow is the row itself. With 5 rows and row 2 current, nextId comes from
    // row 3; with row 4 current, it comes from row 4.
    const int nextRow = row + 1 < grid->rowCount() ? row + 1 : row;
    const int nextId = grid->value(nextRow, QStringLiteral("F_ID")).toInt();
    // Ctrl+S (删除) followed by Enter deletes nothing. An asset another workstation deleted
    // meanwhile leaves the list too.
    if (deleteAsset(id, tr("真的要删除固定资产 \"%1\" 的资料吗？").arg(name), code, name) == Deleted::No)
        return std::nullopt;
    return nextId;
}

bool changeCategoryOfSelection(QWidget *parent, DataGrid *grid)
{
    if (ShowMess(tr("真的要改变当前所选资产的类型吗？"), MsgQuestion) == AnswerNo)
        return false;
    TDLGenterCaption prompt(parent);
    installCategoryPicker(prompt);
    prompt.setPickerVisible(true);
    const QString category = prompt.AskText(tr("资产类型名称")).trimmed();
    if (category.isEmpty())
        return false;
    // The selection is checked only after a category is entered, so the question and prompt come
    // first.
    const QList<int> rows = grid->isOpen() ? grid->selectedRows() : QList<int>();
    if (rows.isEmpty() || grid->rowCount() == 0) {
        ShowMess(tr("请选择需要更改资产类型的资产资料！"), MsgInformation);
        return false;
    }
    QList<int> ids;
    for (int row : rows)
        ids << grid->value(row, QStringLiteral("F_ID")).toInt();
    std::optional<int> changed;
    try {
        changed = AssetStore(*dmData->database()).changeCategory(ids, category, LoginState::instance().scopeCriteria());
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return false;
    }
    // An empty result means some selected asset is outside the scope; otherwise it holds the
    // number of assets changed, which is logged.
    if (!changed) {
        ShowMess(tr("所选资产中有不在您的部门权限范围内的资产，未作更改！"), MsgWarning);
        return false;
    }
    logOperation(tr("批量更改资产类型：%1 项资产改为 %2").arg(*changed).arg(category));
    return true;
}

bool clearEmptyImportedRows()
{
    TdmData *dm = dmData;
    // Rights are checked before any counting or question.
    if (!dm || !dm->database() || !CommandRights::require(CommandTable::ClearEmptyRows))
        return false;
    const DeptScope scope = LoginState::instance().scopeCriteria();
    int removed = 0;
    try {
        AssetStore store(*dm->database());
        // The rows go for good: say how many, and No is the default answer.
        if (const int empty = store.countEmptyImportedRows(scope); empty > 0) {
            const int records = store.countRecordsOfEmptyImportedRows(scope);
            const QString withRecords = records > 0 ? tr("（连同其 %1 条记录）").arg(records) : QString();
            if (AskBeforeDeleting(tr("共有 %1 行资产资料的编号和名称都为空%2，清空后将不能恢复，真的要清空这些导入空行吗？")
                                      .arg(empty)
                                      .arg(withRecords))
                != AnswerYes)
                return false;
        }
        removed = store.clearEmptyImportedRows(scope);
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return false;
    }
    logOperation(tr("清空导入空行：%1 行").arg(removed));
    return true;
}

} // namespace toreval::AssetCommands
