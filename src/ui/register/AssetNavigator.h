#pragma once
// The register's navigation pane (rpcZClist): the page "项    目" with the entries of a list
// type (使用部门, 使用情况, 保管人员, 增加方式, 折旧方法) headed by "全部", and the page
// "资产分类" with the category tree. It turns the selection into the part of the asset filter
// it stands for, and says when the selection changed.
#include <QTabWidget>

class QComboBox;
class QTreeWidget;

namespace toreval {

struct AssetFilter;

class AssetNavigator : public QTabWidget
{
    Q_OBJECT
public:
    explicit AssetNavigator(QWidget *parent = nullptr);

    // The category of the tree page (when it is shown) or the list entry of the list page.
    void applyTo(AssetFilter &filter) const;
    // Refills the entries of the current list type, "全部" selected (without a signal).
    // Fills the item list of the current list type; the entry chosen before stays chosen when
    // the list still has it. False when it is gone (the list then stands on "全部").
    bool fillItemList();
    // Reloads the category tree, its root expanded and selected.
    void reloadTree();
    // Back to the first list type without refilling.
    void resetListType();

signals:
    void selectionMade();    // an entry or a category was clicked or activated
    void listTypeChanged();  // another list type was chosen

private:
    QTreeWidget *m_tree = nullptr;     // tvTree
    QTreeWidget *m_items = nullptr;    // vleList
    QComboBox *m_listType = nullptr;   // cbbListType
    int m_filledType = -1; // the list type the item list was filled for
};

} // namespace toreval
