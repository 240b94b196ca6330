// The data services of the data module: the operation log, rights, the daily backup and the
// category tree.
#include "TdmData.h"
#include "DbErrorMessage.h"

#include "CategoryNode.h"
#include "LoginState.h"
#include "LongWorkProgress.h"
#include "MessageService.h"
#include "core/AppPaths.h"
#include "core/CategoryCode.h"
#include "core/Depreciation.h"
#include "core/DisplayFormat.h"
#include "core/PeriodText.h"
#include "db/Backup.h"
#include "LongWorkProgress.h"
#include "db/CategoryTreeStore.h"
#include "db/LogStore.h"
#include "db/OperatorStore.h"
#include "db/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace toreval {

namespace {

// The number of ancestors an item has: a top-level item gives 0, its children give 1, and a null
// item gives 0.
int depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

} // namespace

// Without an open connection nothing is written and nothing is reported. Only std::exception is
// caught here.
void TdmData::WriteLog(const QString &operation)
{
    try {
        if (!m_db || !m_db->isOpen())
            return;
        LogStore(*m_db).write(LoginState::instance().CurrentOperator, operation, QDateTime::currentDateTime());
    } catch (const std::exception &e) {
        // Logging never interrupts the operation that logs.
        qWarning("WriteLog: %s", e.what());
    }
}

// An operator named "admin", compared after trimming and ignoring case, is never checked against
// the store. A database failure is reported and the right is denied.
bool TdmData::HasRight(const QString &code)
{
    const QString op = LoginState::instance().CurrentOperator.trimmed();
    // The built-in administrator holds every right.
    if (op.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0)
        return true;
    try {
        if (!m_db || !m_db->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        return OperatorStore(*m_db).hasRight(LoginState::instance().CurrentOperator, code);
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return false;
    }
}

// A failure to read the setting is reported and skips the backup; a blank folder means the default
// backup folder.
void TdmData::AutoBackup()
{
    QString folder;
    try {
        if (!m_db || !m_db->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        folder = SettingsStore(*m_db).backupFolder();
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return;
    }
    folder = folder.trimmed();
    if (folder.isEmpty())
        folder = AppPaths::defaultBackupFolder();

    if (!QFileInfo(folder).isDir()) {
        // Answering No leaves the folder missing and makes no backup. If creation fails, the path
        // is reported and nothing is backed up.
        if (ShowMess(tr("当前目录") + folder + tr(" 不存在，是否创建！"), MsgQuestion) == AnswerNo)
            return;
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            ShowMess(tr("目录") + folder + tr(" 创建失败,请检测路径是否合法!"), MsgError);
            return;
        }
    }

    const QString target =
        QDir(folder).filePath(QStringLiteral("dp") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                              QStringLiteral(".back"));
    // At most one automatic backup per calendar day.
    if (QFileInfo::exists(target))
        return;
    QString error;
    bool ok = false;
    // The progress object lives only for the backup call, so it is gone before any message
    // appears.
    if (m_db) {
        LongWorkProgress progress(nullptr, tr("自动备份"), tr("正在备份数据，请稍候..."));
        ok = Backup::backupTo(*m_db, target, &error, progress.progress());
    }
    // The driver's error text goes only to the warning log; the user sees a generic failure, and
    // only a success is written to the operation log.
    if (!ok) {
        qWarning("AutoBackup: %s", qPrintable(error));
        ShowMess(tr("数据备份失败！"), MsgError);
        return;
    }
    WriteLog(tr("自动备份数据：%1").arg(QDir::toNativeSeparators(target)));
}

void TdmData::LoadCategoryTree(QTreeWidget *tree, const QString &rootCaption, const QString &kind)
{
    if (!tree)
        return;
    // The tree is rebuilt from scratch. The root item has level 0, so every stored code, being
    // longer than 0, can hang below it.
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList{rootCaption});
    setNodeData(root, tNodeData{0, rootCode(), rootCaption, QStringLiteral("\\\\")});

    QList<CategoryTreeStore::Node> rows;
    try {
        if (!m_db || !m_db->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        rows = CategoryTreeStore(*m_db).nodes(kind);
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return;
    }

    // Rows are taken in the store's order, and an item's level is its code length. With lengths
    // 3,6,6,3 for codes 001, 001001, 001002, 002: 001001 goes under 001 because 6 > 3. 001002 is
    // not longer than 6, so it takes current's parent, 001. 002 climbs to 001, where the level is
    // 3, stops, and takes 001's parent, the root.
    QTreeWidgetItem *current = root;
    int previous = 0;
    for (const CategoryTreeStore::Node &row : std::as_const(rows)) {
        const int length = int(row.code.size());
        QTreeWidgetItem *parent = nullptr;
        if (length > previous) {
            parent = current;
        } else {
            // Climb to the ancestor whose code is as long as this one. A row
            // whose parent row is missing stops the climb at the nearest
            // shorter ancestor and becomes its child.
            while (length < previous && current->parent()) {
                current = current->parent();
                previous = nodeData(current).level;
            }
            // parent is null only when the climb ends at a top-level item whose level is not below
            // the row's length; the row then becomes a top-level item of the tree.
            parent = length > previous ? current : current->parent();
        }
        auto *item = parent ? new QTreeWidgetItem(parent, QStringList{row.name})
                            : new QTreeWidgetItem(tree, QStringList{row.name});
        setNodeData(item, tNodeData{length, row.code, row.name, row.path});
        // Only the root's direct children are expanded.
        if (depthOf(item) == 1)
            item->setExpanded(true);
        current = item;
        previous = length;
    }
}

QString TdmData::GetCategoryPath(QTreeWidgetItem *node, int mode)
{
    // Mode 1 starts at the node itself, and any other mode starts at its parent; a null start
    // gives an empty string.
    QTreeWidgetItem *n = mode == 1 ? node : (node ? node->parent() : nullptr);
    if (!n)
        return QString();
    QStringList names;
    // Names are gathered upward and prepended, stopping before the top-level root, so the list
    // runs from the root's child down to the start item.
    for (; n && depthOf(n) >= 1; n = n->parent())
        names.prepend(n->text(0));
    return categoryPath(names);
}

QString TdmData::NextCategoryCode(const QString &code, const QString &kind, int mode)
{
    // The store returns the highest code of the given kind that begins with the prefix and is
    // exactly one group longer than it.
    const QString prefix = prefixForNext(code, mode);
    QString maxCode;
    try {
        if (!m_db || !m_db->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        maxCode = CategoryTreeStore(*m_db).highestCode(kind, prefix, int(prefix.size()) + kCategoryGroupLength);
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return QString();
    }
    if (const std::optional<QString> next = nextCodeFromMax(code, maxCode, mode))
        return *next;
    // The highest code of the level, as the increment saw it.
    const QString given = (mode != NextSiblingCode && code == rootCode()) ? QString() : code;
    const QString highest = mode == NextSiblingCode ? maxCode.left(given.size()) : maxCode;
    if (highest.right(kCategoryGroupLength) == QLatin1String("999"))
        ShowMess(tr("当前分类级别已满（最多999个），不能再增加分类！"), MsgWarning);
    else
        ShowMess(tr("分类编码“%1”不是有效的编码，不能生成新的分类编码！").arg(highest), MsgWarning);
    return QString();
}

double TdmData::PowerOf(int j, double x)
{
    return powerOf(j, x);
}

QString TdmData::MakeDisplayFormat(int decimals, int kind)
{
    return makeDisplayFormat(decimals, kind);
}

QString TdmData::MakePeriodText(const QDate &from, bool fromChecked, const QDate &to, bool toChecked)
{
    // An unchecked box passes no date at all, whatever its QDate holds.
    return makePeriodText(fromChecked ? std::optional<QDate>(from) : std::nullopt,
                          toChecked ? std::optional<QDate>(to) : std::nullopt);
}

} // namespace toreval
