/*
 * Builds a sort clause from a two-column list of grid column titles and directions. setColumns (or
 * setGrid) fills the list and remembers each column's lower-case field name with its title in
 * m_records. The user then sets directions by double click (cycleRow) or with the drop-down
 * delegate. Lines are reordered with the buttons, which swap texts, or by dragging, which moves
 * items. Because only texts move, sortText maps each directed line back to a field by its title
 * rather than by position. accept stores that text in m_result and reject empties it, so execFor
 * returns the clause or empty text.
 */
#include "TfrmRowArrangeGl.h"

#include "ui/common/DataGrid.h"
#include "ui/common/Placement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace toreval {

namespace {

QString ascText()
{
    // The direction texts are translated at each call. The delegate, cycleRow and sortText all
    // compare against these same calls, so a line's value counts as a direction only when it
    // matches them exactly.
    return TfrmRowArrangeGl::tr("升序");
}
QString descText()
{
    return TfrmRowArrangeGl::tr("降序");
}

// The direction column offers its three choices in a drop-down list.
class DirectionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Only the direction column gets an editor; returning null here keeps the title column
        // read-only even though every item carries Qt::ItemIsEditable.
        if (index.column() != 1)
            return nullptr;
        auto *combo = new QComboBox(parent);
        // The empty first entry lets the editor clear a direction as well as choose one.
        combo->addItems({QString(), ascText(), descText()});
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // A value that matches none of the three entries, such as other text set through
        // setRowValue, opens the editor on the empty entry.
        const int i = combo->findText(index.data().toString());
        combo->setCurrentIndex(i < 0 ? 0 : i);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Stores the chosen entry's text itself, so picking the empty entry leaves the line
        // undirected and sortText skips it.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

} // namespace

TfrmRowArrangeGl::TfrmRowArrangeGl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRowArrangeGl"));
    setWindowTitle(tr("排序对话框"));
    setModal(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ValueListEditor1"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("字段"), tr("排序方式")});
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(true);
    // Editing starts on a click of an already selected cell or on the edit key; a double click
    // does not start editing and stays free for cycleRow.
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_list->setItemDelegate(new DirectionDelegate(m_list));
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    // The direction column keeps a fixed 90-pixel width while the title column takes the remaining
    // space.
    m_list->header()->resizeSection(1, 90);
    // A double click anywhere on a line cycles its direction, whichever column was hit.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { cycleRow(m_list->indexOfTopLevelItem(item)); });

    m_hint = new QLabel(tr("提示：双击空白处切换排序方式（升降无），单击上下移动键调整优先顺序"), this);
    m_hint->setObjectName(QStringLiteral("Label1"));
    m_hint->setWordWrap(true);

    m_up = new QPushButton(tr("上移"), this);
    m_up->setObjectName(QStringLiteral("btnUp"));
    m_down = new QPushButton(tr("下移"), this);
    m_down->setObjectName(QStringLiteral("btnDown"));
    m_ok = new QPushButton(tr("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_up, &QPushButton::clicked, this, &TfrmRowArrangeGl::moveUp);
    connect(m_down, &QPushButton::clicked, this, &TfrmRowArrangeGl::moveDown);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(m_up);
    side->addWidget(m_down);
    side->addStretch();
    side->addWidget(m_ok);
    side->addWidget(m_cancel);

    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_hint);
    resize(400, 420);
}

void TfrmRowArrangeGl::setColumns(const QList<GridColumn> &columns)
{
    // Both the list and the remembered records are rebuilt, so calling this again replaces the
    // previous columns entirely.
    m_list->clear();
    m_records.clear();
    for (const GridColumn &c : columns) {
        auto *item = new QTreeWidgetItem(m_list, {c.captionText(), QString()});
        // Lines can be dragged and their direction picked, but nothing can be
        // dropped onto a line (the list stays flat).
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEditable);
        item->setTextAlignment(1, Qt::AlignCenter);
        // Records are kept in column order; when two columns share a title, sortText uses the
        // first of them because its lookup stops at the first match.
        m_records << MyRecord{c.fieldName.toLower(), c.captionText()};
    }
    // With no columns no line is made current, and currentRow then reports -1.
    if (m_list->topLevelItemCount() > 0)
        setCurrentRow(0);
}

void TfrmRowArrangeGl::setGrid(const DataGrid *grid)
{
    // A null grid gives an empty list.
    setColumns(grid ? grid->columns() : QList<GridColumn>());
}

int TfrmRowArrangeGl::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString TfrmRowArrangeGl::rowTitle(int row) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    // An out-of-range row yields empty text instead of failing; rowValue and setRowValue treat
    // such rows the same way.
    return item ? item->text(0) : QString();
}

QString TfrmRowArrangeGl::rowValue(int row) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->text(1) : QString();
}

void TfrmRowArrangeGl::setRowValue(int row, const QString &value)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        item->setText(1, value);
}

int TfrmRowArrangeGl::currentRow() const
{
    return m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
}

void TfrmRowArrangeGl::setCurrentRow(int row)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
}

void TfrmRowArrangeGl::cycleRow(int row)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    if (!item)
        return;
    const QString v = item->text(1);
    // Cycles empty → ascending → descending → empty; any other text also falls back to empty.
    item->setText(1, v.isEmpty() ? ascText() : (v == ascText() ? descText() : QString()));
}

void TfrmRowArrangeGl::swapRows(int a, int b)
{
    QTreeWidgetItem *x = m_list->topLevelItem(a);
    QTreeWidgetItem *y = m_list->topLevelItem(b);
    if (!x || !y)
        return;
    // Only the two texts of each line are exchanged, not the items, so item flags stay in place
    // and m_records, matched by title, needs no reordering.
    for (int c = 0; c < 2; ++c) {
        const QString t = x->text(c);
        x->setText(c, y->text(c));
        y->setText(c, t);
    }
}

void TfrmRowArrangeGl::moveUp()
{
    const int row = currentRow();
    // Row 0 and the -1 of no current line both leave the list unchanged.
    if (row <= 0)
        return;
    swapRows(row, row - 1);
    // The current line follows the moved text, so repeated clicks keep moving the same column.
    setCurrentRow(row - 1);
}

void TfrmRowArrangeGl::moveDown()
{
    const int row = currentRow();
    // With three lines, row 2 is the last (rowCount() - 1 = 2) and stays put.
    if (row < 0 || row >= rowCount() - 1)
        return;
    swapRows(row, row + 1);
    setCurrentRow(row + 1);
}

void TfrmRowArrangeGl::moveRow(int from, int to)
{
    // Any index outside 0..rowCount()-1, or a move onto itself, does nothing.
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to)
        return;
    // Unlike the buttons, this moves the item itself by taking it out and inserting it at the
    // target index, then makes it current.
    QTreeWidgetItem *item = m_list->takeTopLevelItem(from);
    m_list->insertTopLevelItem(to, item);
    m_list->setCurrentItem(item);
}

QString TfrmRowArrangeGl::sortText() const
{
    QString text;
    for (int row = 0; row < rowCount(); ++row) {
        const QString v = rowValue(row);
        QString dir;
        // Undirected lines, and any text other than the two directions, add nothing.
        if (v == ascText())
            dir = QStringLiteral(" ASC");
        else if (v == descText())
            dir = QStringLiteral(" DESC");
        else
            continue;
        const QString title = rowTitle(row);
        // Example: lines 编号 ascending, 名称 empty and 日期 descending, with fields F_Code and F_Date,
        // give "f_code ASC,f_date DESC," with the trailing comma. A title with no record adds
        // nothing.
        for (const MyRecord &r : m_records) {
            if (r.title == title) {
                text += r.fieldName + dir + QLatin1Char(',');
                break;
            }
        }
    }
    return text;
}

void TfrmRowArrangeGl::accept()
{
    // The text is taken before the base class closes the dialog, so result() holds it when exec
    // returns.
    m_result = sortText();
    QDialog::accept();
}

void TfrmRowArrangeGl::reject()
{
    // Cancel, Escape and closing the window all end here, leaving result() empty.
    m_result.clear();
    QDialog::reject();
}

QString TfrmRowArrangeGl::execFor(const DataGrid *grid, QWidget *parent)
{
    TfrmRowArrangeGl dlg(parent);
    dlg.setGrid(grid);
    DispFormPos(&dlg, 1);
    dlg.exec();
    // Returns this class's text result, not QDialog's int result; a cancelled dialog gives empty
    // text.
    return dlg.result();
}

} // namespace toreval
