/*
 * Stores a tNodeData in column 0 of a tree item under kNodeDataRole and reads it back. A null
 * item, or data that doesn't convert, reads as a default tNodeData, and setNodeData ignores a null
 * item.
 */
#include "CategoryNode.h"

#include <QTreeWidgetItem>
#include <QVariant>

namespace toreval {

tNodeData nodeData(const QTreeWidgetItem *item)
{
    if (!item)
        return {};
    const QVariant v = item->data(0, kNodeDataRole);
    return v.canConvert<tNodeData>() ? v.value<tNodeData>() : tNodeData();
}

void setNodeData(QTreeWidgetItem *item, const tNodeData &data)
{
    if (item)
        item->setData(0, kNodeDataRole, QVariant::fromValue(data));
}

} // namespace toreval
