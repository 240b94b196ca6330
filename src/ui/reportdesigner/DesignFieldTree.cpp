/*
 * Builds a two-column tree with one bold top row per data source name and one child row per field,
 * followed by a system-values branch holding print-time values and the report's variables. Each
 * leaf that can be inserted stores its insertion text in ExpressionRole and, for fields, its
 * source name in SourceRole. Activating a leaf emits fieldActivated with those two values, and
 * dragging it packs the same values into mime data. reload rebuilds the whole tree from the
 * registry, so callers run it again whenever bindings or report variables change.
 */
#include "ui/reportdesigner/DesignFieldTree.h"

#include "reports/DataSource.h"
#include "ui/reportdesigner/DesignTexts.h"

#include <QHeaderView>
#include <QMimeData>

namespace toreval {

DesignFieldTree::DesignFieldTree(DataSourceRegistry *registry, QWidget *parent)
    : QTreeWidget(parent)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("tvFields"));
    setColumnCount(2);
    setHeaderLabels({tr("字段"), tr("标题")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    // The tree only offers drags and never accepts drops, so rows cannot be moved by dragging them
    // inside the tree.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    // Group rows have no ExpressionRole, so their empty expression is filtered out and only field
    // and system-value leaves emit the signal.
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const QString expression = item->data(0, ExpressionRole).toString();
        if (!expression.isEmpty())
            emit fieldActivated(expression, item->data(0, SourceRole).toString());
    });
    // The first fill lists no report variables; they appear only once the owner calls reload with
    // them.
    reload();
}

void DesignFieldTree::reload(const QStringList &reportVariables)
{
    // clear deletes every item, so any pointer obtained earlier from fieldItem is invalid after a
    // reload.
    clear();
    // The bound sources first, then the program's other names, which print nothing until a
    // window binds them.
    QStringList names = m_registry->boundNames();
    // The sort ignores case, so "beta", "Alpha" becomes "Alpha", "beta".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Standard names missing from the bound names (compared without case) are appended after the
    // sorted part, in standardNames order and unsorted.
    for (const QString &standard : DataSourceRegistry::standardNames()) {
        bool present = false;
        for (const QString &n : std::as_const(names))
            present = present || n.compare(standard, Qt::CaseInsensitive) == 0;
        if (!present)
            names.append(standard);
    }
    for (const QString &name : std::as_const(names)) {
        const std::shared_ptr<DataSource> source = m_registry->source(name);
        auto *top = new QTreeWidgetItem(this, {name});
        // Top rows are enabled but neither selectable nor draggable, so neither a drag nor an
        // activation can start from a source row.
        top->setFlags(Qt::ItemIsEnabled);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        // An unbound name gets a greyed row with no children, so fieldItem finds nothing under it.
        if (!source) {
            top->setText(1, tr("（未绑定）"));
            top->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            top->setForeground(1, palette().brush(QPalette::Disabled, QPalette::Text));
            continue;
        }
        top->setText(1, tr("%1 行").arg(source->rowCount()));
        const QStringList fields = source->fieldNames();
        for (int i = 0; i < fields.size(); ++i) {
            auto *item = new QTreeWidgetItem(top, {fields.at(i)});
            const QString caption = source->fieldCaption(i);
            // The caption column stays blank when the caption equals the field name, e.g. a field
            // whose caption is its own name.
            if (caption != fields.at(i))
                item->setText(1, caption);
            const QString expression = design::fieldExpression(name, fields.at(i));
            item->setData(0, ExpressionRole, expression);
            item->setData(0, SourceRole, name);
            item->setToolTip(0, expression);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(true);
    }

    auto *system = new QTreeWidgetItem(this, {tr("系统变量")});
    system->setFlags(Qt::ItemIsEnabled);
    QFont bold = system->font(0);
    bold.setBold(true);
    system->setFont(0, bold);
    const QList<QPair<QString, QString>> values{
        {QStringLiteral("[DATE]"), tr("打印日期")}, {QStringLiteral("[TIME]"), tr("打印时间")},
        {QStringLiteral("[PAGE#]"), tr("页码")},    {QStringLiteral("[TOTALPAGES#]"), tr("总页数")},
        {QStringLiteral("[LINE#]"), tr("行号")},
    };
    // System values get no SourceRole, so activation emits an empty source and a drag carries
    // empty source bytes.
    for (const auto &[expression, caption] : values) {
        auto *item = new QTreeWidgetItem(system, {expression, caption});
        item->setData(0, ExpressionRole, expression);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    for (const QString &variable : reportVariables) {
        // A variable is wrapped in brackets exactly as given, e.g. "Total" becomes "[Total]".
        const QString expression = QLatin1Char('[') + variable + QLatin1Char(']');
        auto *item = new QTreeWidgetItem(system, {expression, tr("报表变量")});
        item->setData(0, ExpressionRole, expression);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    system->setExpanded(true);
}

QTreeWidgetItem *DesignFieldTree::fieldItem(const QString &source, const QString &field) const
{
    // The lookup rebuilds the same expression reload stored and compares it without case against
    // every direct child of every top row, returning the first match.
    const QString expression = design::fieldExpression(source, field);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->data(0, ExpressionRole).toString().compare(expression, Qt::CaseInsensitive) == 0)
                return top->child(j);
        }
    }
    // Reached when the source is unbound, absent or has no such field.
    return nullptr;
}

QStringList DesignFieldTree::mimeTypes() const
{
    // The designer's own type comes first; plain text lets other widgets accept the drop as
    // ordinary text.
    return {QLatin1String(design::kFieldMimeType), QStringLiteral("text/plain")};
}

QMimeData *DesignFieldTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the first item is used; single selection means a drag carries at most one item.
    if (items.isEmpty())
        return nullptr;
    const QString expression = items.first()->data(0, ExpressionRole).toString();
    // A group row yields no mime data, so no drag starts from it.
    if (expression.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(design::kFieldMimeType), expression.toUtf8());
    mime->setData(QLatin1String(design::kSourceMimeType), items.first()->data(0, SourceRole).toString().toUtf8());
    mime->setText(expression);
    return mime;
}

} // namespace toreval
