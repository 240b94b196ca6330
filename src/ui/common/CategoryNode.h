#pragma once
// The record every node of a category tree carries (LoadCategoryTree).
#include <QMetaType>
#include <QString>
#include <Qt>

class QTreeWidgetItem;

namespace toreval {

struct tNodeData
{
    int level = 0;    // length of the node's code (3, 6, 9, ...); 0 for the root
    QString code;     // t_treecode.F_code; "000" for the root
    QString name;     // t_treecode.F_name; the root caption for the root
    QString likecode; // t_treecode.F_likecode, the category path; "\\" for the root
};

// Item data role that holds a node's tNodeData (column 0).
inline constexpr int kNodeDataRole = Qt::UserRole;

// The record of a node; a default record (level 0, empty texts) for a null
// node or a node without one.
tNodeData nodeData(const QTreeWidgetItem *item);
void setNodeData(QTreeWidgetItem *item, const tNodeData &data);

} // namespace toreval

Q_DECLARE_METATYPE(toreval::tNodeData)
