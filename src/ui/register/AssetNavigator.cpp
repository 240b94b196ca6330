/*
 * Holds two pages: the list page at tab index 0 and the category tree at index 1, with the tree
 * shown first. Clicks and activations on either tree are re-emitted as selectionMade, and changes
 * of the list-type combo as listTypeChanged. The owner then calls fillItemList or reloadTree to
 * refill from the database, and applyTo to copy the current selection into an AssetFilter. Only
 * the visible page contributes to the filter.
 */
#include "AssetNavigator.h"
#include "ui/common/DbErrorMessage.h"

#include "core/AssetFilter.h"
#include "db/AssetStore.h"
#include "db/DbError.h"
#include "ui/common/CategoryNode.h"
#include "ui/common/TdmData.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace toreval {

namespace {

struct ListType
{
    const char *caption;
    const char *codeType; // t_code.F_type; null: the methods in use
    const char *column;   // the t_Assets column filtered
};
// Entries are in combo-box order, so the combo's index selects the row of this table. The last
// entry has no code type and lists the depreciation methods in use.
const ListType kListTypes[] = {
    {"使用部门", "usedept", "F_useDept"}, {"使用情况", "usestate", "F_useState"}, {"保管人员", "user", "F_user"},
    {"增加方式", "addtype", "F_addType"}, {"折旧方法", nullptr, "F_Method"},
};
constexpr int kListTypeCount = int(std::size(kListTypes));

} // namespace

AssetNavigator::AssetNavigator(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("rpcZClist"));
    setTabPosition(QTabWidget::South);
    setMinimumWidth(140);

    auto *itemsPage = new QWidget;
    itemsPage->setObjectName(QStringLiteral("RzTabSheet2"));
    auto *iv = new QVBoxLayout(itemsPage);
    iv->setContentsMargins(2, 2, 2, 2);
    m_items = new QTreeWidget(itemsPage);
    m_items->setObjectName(QStringLiteral("vleList"));
    m_items->setColumnCount(2);
    m_items->setRootIsDecorated(false);
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->setHeaderLabels({QString(), tr("使用部门")});
    m_items->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_items->header()->setStretchLastSection(true);
    m_items->setAlternatingRowColors(true);
    iv->addWidget(m_items, 1);
    m_listType = new QComboBox(itemsPage);
    m_listType->setObjectName(QStringLiteral("cbbListType"));
    for (const ListType &t : kListTypes)
        m_listType->addItem(tr(t.caption));
    iv->addWidget(m_listType);

    auto *treePage = new QWidget;
    treePage->setObjectName(QStringLiteral("RzTabSheet1"));
    auto *tv = new QVBoxLayout(treePage);
    tv->setContentsMargins(2, 2, 2, 2);
    m_tree = new QTreeWidget(treePage);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->addWidget(m_tree);

    addTab(itemsPage, tr(" 项    目 "));
    addTab(treePage, tr(" 资产分类  "));
    setCurrentWidget(treePage);

    for (QTreeWidget *w : {m_tree, m_items}) {
        connect(w, &QTreeWidget::itemClicked, this, &AssetNavigator::selectionMade);
        connect(w, &QTreeWidget::itemActivated, this, &AssetNavigator::selectionMade);
    }
    connect(m_listType, &QComboBox::currentIndexChanged, this, &AssetNavigator::listTypeChanged);
}

void AssetNavigator::applyTo(AssetFilter &filter) const
{
    // Index 1 is the tree page, the second tab added in the constructor.
    if (currentIndex() == 1) {
        QTreeWidgetItem *node = m_tree->currentItem();
        const tNodeData data = nodeData(node);
        // The root is level 0; like having no current node, it leaves the category unfiltered.
        if (node && data.level > 0)
            filter.categoryPath = data.likecode;
        return;
    }
    QTreeWidgetItem *row = m_items->currentItem();
    const int index = row ? m_items->indexOfTopLevelItem(row) : 0;
    // The combo index is clamped into the table, so an index of -1 still names a valid entry.
    const int type = qBound(0, m_listType->currentIndex(), kListTypeCount - 1);
    if (row && index > 0) {
        filter.listColumn = QString::fromLatin1(kListTypes[type].column);
        filter.listValue = row->text(1);
    }
}

bool AssetNavigator::fillItemList()
{
    const ListType &lt = kListTypes[qBound(0, m_listType->currentIndex(), kListTypeCount - 1)];
    // The entry chosen before (none when it is "全部") is chosen again when the list still has it.
    QTreeWidgetItem *before = m_items->currentItem();
    const bool sameType = m_filledType == m_listType->currentIndex();
    // The old entry is read before clear() deletes the items. It is kept only when the list type
    // has not changed since the last fill and 全部 (key "0") was not the chosen line.
    const QString chosen =
        sameType && before && before->text(0) != QLatin1String("0") ? before->text(1) : QString();
    // The type is recorded before the database is read, so after a failed read the next fill still
    // counts as the same type.
    m_filledType = m_listType->currentIndex();
    m_items->clear();
    auto *all = new QTreeWidgetItem(m_items, {QStringLiteral("0"), tr("全部")});
    {
        // Signals of the item list are blocked while the code sets its current line.
        const QSignalBlocker block(m_items);
        m_items->setCurrentItem(all);
    }
    m_items->setHeaderLabels({QString(), tr(lt.caption)});
    TdmData *dm = dmData;
    // Without a database only 全部 remains; the result is true only when nothing had to be kept.
    if (!dm || !dm->database())
        return chosen.isEmpty();
    QStringList names;
    try {
        AssetStore store(*dm->database());
        names = lt.codeType ? store.codeNames(QString::fromLatin1(lt.codeType)) : store.methodsInUse();
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
        return chosen.isEmpty();
    }
    int n = 0;
    bool kept = chosen.isEmpty();
    for (const QString &name : names) {
        // Entries are numbered from 1 in the first column, 全部 being 0. With duplicate names, the
        // first match is chosen.
        auto *item = new QTreeWidgetItem(m_items, {QString::number(++n), name});
        if (!kept && name == chosen) {
            const QSignalBlocker block(m_items);
            m_items->setCurrentItem(item);
            kept = true;
        }
    }
    // Example: if 财务部 was chosen before and is missing from the new names, kept stays false and 全部
    // remains current.
    return kept;
}

void AssetNavigator::reloadTree()
{
    TdmData *dm = dmData;
    // Without a database the tree keeps its previous contents.
    if (!dm || !dm->database())
        return;
    dm->LoadCategoryTree(m_tree, tr("资产类型"), QStringLiteral("type"));
    if (QTreeWidgetItem *root = m_tree->topLevelItem(0)) {
        root->setExpanded(true);
        m_tree->setCurrentItem(root);
    }
}

void AssetNavigator::resetListType()
{
    // The combo's signal is blocked, so listTypeChanged is not emitted. m_filledType is left
    // unchanged, so the next fillItemList drops the old entry when the type differs.
    const QSignalBlocker block(m_listType);
    m_listType->setCurrentIndex(0);
}

} // namespace toreval
