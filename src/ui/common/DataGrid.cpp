/*
 * A framed table widget that shows a GridModel through a GridTableView and a GridHeaderView. A
 * GridFooter holds per-column footer texts, and a separate horizontal scroll bar sits below the
 * footer. The model keeps columns in logical order, while the public position-based methods take
 * display positions (the header's visual order) and translate them through logicalOf. The model
 * reads rows in pages: when the current row is not loaded yet it is held in m_waitingRow, and
 * currentRowChanged goes out once dataChanged covers it. Sorting goes through the model's setSort,
 * with the header's markers as the visible arrows. The pop-up menu offers column choice and layout
 * saving, handed to TdmData when it exists.
 */
#include "DataGrid.h"
#include "DbErrorMessage.h"

#include "GridFooter.h"
#include "GridHeaderView.h"
#include "GridModel.h"
#include "GridTableView.h"
#include "TdmData.h"
#include "ui/common/TFrmDispFieldXZ.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <set>

namespace toreval {

namespace {

// Whole rows are selected: no focus frame around the single current cell.
class GridItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs for every cell. It drops the focus frame, and for a selected cell it turns the row's
    // own text colour into the highlight colour.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
        // A row drawn in its own text colour (a scrapped asset, an overdue loan) keeps that
        // colour when selected: the selection bar takes it, with white text.
        if (option->state & QStyle::State_Selected) {
            const QVariant fg = index.data(Qt::ForegroundRole);
            // ForegroundRole may hold a QBrush or a QColor; both forms are read into one colour.
            const QColor c = fg.typeId() == QMetaType::QBrush ? fg.value<QBrush>().color() : fg.value<QColor>();
            if (fg.isValid() && c.isValid()) {
                // Both the Active and the Inactive groups are set, so the coloured bar stays the
                // same when the window loses focus.
                for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
                    option->palette.setColor(g, QPalette::Highlight, c);
                    option->palette.setColor(g, QPalette::HighlightedText, Qt::white);
                }
            }
        }
    }
};

// Reads a database flag. Text counts as true for "1", "true", "-1" or "t", trimmed and in any
// case: " T " is true, while "yes" and "0" are false. Other types go through QVariant::toBool, so
// a numeric -1 is true as well. An invalid or null value is false.
bool isTrue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("-1") ||
               t == QLatin1String("t");
    }
    return v.toBool();
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The model is a child of the grid and lives as long as it.
    m_model = new GridModel(this);

    m_view = new GridTableView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setFrameStyle(QFrame::NoFrame);
    // The header takes the view as its parent and replaces the view's default horizontal header
    // before the model is set.
    m_header = new GridHeaderView(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridItemDelegate(m_view));
    // Rows are selected whole, several at a time, and never edited in place: the grid only
    // displays.
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The view's own horizontal bar is off. m_hbar, placed below the footer, stands in for it so
    // that the footer sits between the rows and the bar.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *vh = m_view->verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font: text height plus 8 pixels. changeEvent recomputes it on a font
    // change.
    vh->setDefaultSectionSize(fontMetrics().height() + 8);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    // Type-to-find. The view passes a logical column, and the model's locatePrefix searches that
    // column's field for the typed text. A column out of range gives -1.
    m_view->searchHandler = [this](int column, const QString &text) {
        if (column < 0 || column >= m_model->columns().size())
            return -1;
        return m_model->locatePrefix(m_model->columns().at(column).fieldName, text);
    };

    // The footer reads the view's column geometry and the model's footer texts.
    m_footer = new GridFooter(m_view, m_model, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 0, 0);
    layout->addWidget(m_footer, 1, 0);
    layout->addWidget(m_hbar, 2, 0);
    // Focusing the grid focuses the table view, so key handling and type-to-find work.
    setFocusProxy(m_view);

    QScrollBar *inner = m_view->horizontalScrollBar();
    // A range change copies range, steps, value and visibility to m_hbar. Values are mirrored in
    // both directions; QScrollBar::setValue emits only when the value changes, so the two bars do
    // not loop.
    connect(inner, &QScrollBar::rangeChanged, this, [this] { syncScrollBar(); });
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
    // A hand resize writes the new width into the model's column so that later reads and a
    // re-shown column use it. Width 0 comes from hiding a section and is skipped, so the last
    // visible width is kept.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical >= 0 && logical < m_model->columns().size()) {
            // Keep the width so that a hidden column comes back at its size.
            GridColumn c = m_model->columns().at(logical);
            if (c.width != size) {
                c.width = size;
                // Blocked so that a width-only change does not make the model signal the view.
                QSignalBlocker block(m_model);
                m_model->setColumn(logical, c);
            }
        }
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // A move to another cell of the same row is not a row change.
                if (current.row() == previous.row())
                    return;
                const int row = current.isValid() ? current.row() : -1;
                // Example: a jump from row 10 to row 50000 whose page is not read yet records
                // 50000, asks the model for it and stays silent until dataChanged reports it.
                if (row >= 0 && !m_model->rowReady(row)) {
                    // A jump far down: the row's page is read off the GUI thread, and the
                    // row is told once it is here.
                    m_waitingRow = row;
                    m_model->requestRow(row);
                    return;
                }
                // A loaded row ends any earlier wait, so a late page for a row the user already
                // left is ignored.
                m_waitingRow = -1;
                emit currentRowChanged(row);
            });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // Only a dataChanged range that contains the waited-for row ends the wait. -1
                // never falls in a range, so with no wait pending this returns at once.
                if (m_waitingRow < topLeft.row() || m_waitingRow > bottomRight.row())
                    return;
                const int row = m_waitingRow;
                m_waitingRow = -1;
                // The signal is sent only if that row is still current when its data arrives.
                if (currentRow() == row)
                    emit currentRowChanged(row);
            });
    // After a reset the waited-for row may not exist any more.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_waitingRow = -1; });
    // A page that cannot be read shows as empty rows: the user is told, once per reading.
    // Queued: the read happens while the grid paints.
    connect(m_model, &GridModel::fetchFailed, this,
            [](const QString &error) {
                showDbError(tr("读取数据失败，请检查数据连接... "), error);
            },
            Qt::QueuedConnection);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
    // The rows and the column titles open the same menu, each mapping its own local point to the
    // screen.
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { onContextMenu(m_view->viewport()->mapToGlobal(pos)); });
    connect(m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { onContextMenu(m_header->mapToGlobal(pos)); });

    m_menu = new QMenu(this);
    // The grid owns its own actions, so a window that replaces the menu's entries
    // (QMenu::clear) never deletes what the grid still uses.
    m_actChoose = new QAction(tr("显示字段列表"), this);
    m_actChoose->setObjectName(QStringLiteral("actChooseColumns"));
    m_actSave = new QAction(tr("保存当前设置"), this);
    m_actSave->setObjectName(QStringLiteral("actSaveLayout"));
    m_menu->addAction(m_actChoose);
    m_menu->addAction(m_actSave);
    connect(m_actChoose, &QAction::triggered, this, &DataGrid::chooseColumns);
    connect(m_actSave, &QAction::triggered, this, &DataGrid::saveLayout);

    // Decides the footer's visibility from the start-up state, before any columns exist.
    updateFooterVisibility();
}

DataGrid::~DataGrid() = default;

QTableView *DataGrid::view() const
{
    return m_view;
}

// ---------------------------------------------------------------- columns

int DataGrid::logicalOf(int position) const
{
    // Turns a display position into a model column. Every position-based method treats -1 as
    // nothing to do, or returns an empty result.
    if (position < 0 || position >= m_header->count())
        return -1;
    return m_header->logicalIndex(position);
}

int DataGrid::positionOf(int logical) const
{
    // Takes a logical column and gives its display position, or -1 if the header has no such
    // section.
    return m_header->visualIndex(logical);
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // The current row is read before the columns change and set again afterwards, if it still
    // exists.
    const int row = currentRow();
    m_model->setColumns(columns);
    applyColumnsToView();
    if (row >= 0 && row < rowCount())
        setCurrentRow(row);
}

// Rebuilds the header from the model's list: first the order, then each column's hidden state and
// stored width. A width of 0 or less keeps the header's current size. Sort arrows are cleared, and
// header height and footer visibility are recomputed for the new columns.
void DataGrid::applyColumnsToView()
{
    const QList<GridColumn> &cols = m_model->columns();
    // Display order = list order.
    for (int v = 0; v < cols.size(); ++v) {
        // After step v, display slot v holds logical v. Example: visual order 2,0,1. At v=0
        // logical 0 moves from slot 1 to slot 0, giving 0,2,1; at v=1 logical 1 moves from slot 2
        // to slot 1, giving 0,1,2.
        const int at = m_header->visualIndex(v);
        if (at != v && at >= 0)
            m_header->moveSection(at, v);
    }
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn &c = cols.at(i);
        m_header->setSectionHidden(i, !c.visible);
        if (c.width > 0)
            m_header->resizeSection(i, c.width);
    }
    m_header->clearMarkers();
    updateHeaderHeight();
    updateFooterVisibility();
}

void DataGrid::updateHeaderHeight()
{
    // The header is one row high, or two when hasTwoRows reports so. The fixed height is set only
    // when it differs, which avoids a needless relayout.
    const int h = m_header->rowHeight() * (m_header->hasTwoRows() ? 2 : 1);
    if (m_header->height() != h || m_header->minimumHeight() != h)
        m_header->setFixedHeight(h);
}

// Lists the columns in display order, with visibility and width read back from the header, so the
// list reflects what the user dragged and resized. A hidden column keeps its stored width.
// setColumns accepts this list back and reproduces the same order.
QList<GridColumn> DataGrid::columns() const
{
    QList<GridColumn> out;
    const QList<GridColumn> &cols = m_model->columns();
    for (int v = 0; v < cols.size(); ++v) {
        const int l = logicalOf(v);
        if (l < 0)
            continue;
        GridColumn c = cols.at(l);
        c.visible = !m_header->isSectionHidden(l);
        if (c.visible)
            c.width = m_header->sectionSize(l);
        out << c;
    }
    return out;
}

// Counts every column, hidden ones included.
int DataGrid::columnCount() const
{
    return int(m_model->columns().size());
}

GridColumn DataGrid::column(int position) const
{
    // Like columns(), the model's column is completed with the header's current state.
    const int l = logicalOf(position);
    if (l < 0)
        return GridColumn();
    GridColumn c = m_model->columns().at(l);
    c.visible = !m_header->isSectionHidden(l);
    if (c.visible)
        c.width = m_header->sectionSize(l);
    return c;
}

void DataGrid::setColumn(int position, const GridColumn &column)
{
    // The header state is updated here by hand as well, so hidden state and width take effect at
    // once. Header height and footer visibility are then recomputed, since a caption or footer
    // type may have changed.
    const int l = logicalOf(position);
    if (l < 0)
        return;
    m_model->setColumn(l, column);
    m_header->setSectionHidden(l, !column.visible);
    if (column.width > 0)
        m_header->resizeSection(l, column.width);
    updateHeaderHeight();
    updateFooterVisibility();
}

// Rebuilt from the display-ordered list, so the user's moves and widths survive and the new column
// comes last.
void DataGrid::addColumn(const GridColumn &column)
{
    QList<GridColumn> cols = columns();
    cols << column;
    setColumns(cols);
}

// Matches the trimmed name without regard to case and returns the first match's display position,
// or -1.
int DataGrid::columnIndex(const QString &fieldName) const
{
    const QList<GridColumn> &cols = m_model->columns();
    for (int v = 0; v < cols.size(); ++v) {
        const int l = logicalOf(v);
        if (l >= 0 && cols.at(l).fieldName.compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0)
            return v;
    }
    return -1;
}

// Before a visible column is hidden, its current width is saved into the model so that showing it
// again restores that size. The model's signals are blocked, so only the header changes. Unlike
// setColumn, this repaints the footer without re-deciding whether the footer is shown.
void DataGrid::setColumnVisible(int position, bool visible)
{
    const int l = logicalOf(position);
    if (l < 0)
        return;
    GridColumn c = m_model->columns().at(l);
    if (!m_header->isSectionHidden(l))
        c.width = m_header->sectionSize(l);
    c.visible = visible;
    {
        QSignalBlocker block(m_model);
        m_model->setColumn(l, c);
    }
    m_header->setSectionHidden(l, !visible);
    if (visible && c.width > 0)
        m_header->resizeSection(l, c.width);
    updateHeaderHeight();
    m_footer->update();
}

bool DataGrid::isColumnVisible(int position) const
{
    const int l = logicalOf(position);
    return l >= 0 && !m_header->isSectionHidden(l);
}

// A width of 0 or less is ignored. The width is stored even for a hidden column and is applied
// when the column is shown.
void DataGrid::setColumnWidth(int position, int width)
{
    const int l = logicalOf(position);
    if (l < 0 || width <= 0)
        return;
    GridColumn c = m_model->columns().at(l);
    c.width = width;
    {
        QSignalBlocker block(m_model);
        m_model->setColumn(l, c);
    }
    if (!m_header->isSectionHidden(l))
        m_header->resizeSection(l, width);
}

// Both indices are display positions. The model's list order stays as it is; columns() reports the
// new order.
void DataGrid::moveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_header->count() || to >= m_header->count())
        return;
    m_header->moveSection(from, to);
}

// One flag per display position, and anything other than "0" shows the column. Example: "1","0",""
// hides position 1 and shows 0 and 2. Positions beyond the list keep their state, and an empty
// list changes nothing.
void DataGrid::applyVisibilityList(const QStringList &flags)
{
    if (flags.isEmpty())
        return;
    for (int i = 0; i < columnCount() && i < flags.size(); ++i)
        setColumnVisible(i, flags.at(i) != QLatin1String("0"));
}

void DataGrid::setColumnCaption(const QString &fieldName, const QString &caption)
{
    const int pos = columnIndex(fieldName);
    if (pos < 0)
        return;
    // column() carries the header's width and visibility, so setColumn does not undo a resize.
    GridColumn c = column(pos);
    c.caption = caption;
    setColumn(pos, c);
}

void DataGrid::setColumnDisplayFormat(const QString &fieldName, const QString &format)
{
    const int pos = columnIndex(fieldName);
    if (pos < 0)
        return;
    GridColumn c = column(pos);
    c.displayFormat = format;
    setColumn(pos, c);
}

// ---------------------------------------------------------------- rows

bool DataGrid::open(Database &db, const RowSource &source, QString *error)
{
    // Sort arrows from the previous source are dropped before the new rows come in.
    m_header->clearMarkers();
    const bool ok = m_model->open(db, source, error);
    m_view->verticalScrollBar()->setValue(0);
    // With rows, making row 0 current lets the selection model trigger currentRowChanged.
    // Otherwise -1 is announced directly. opened is emitted whether or not open succeeded.
    if (ok && rowCount() > 0)
        setCurrentRow(0);
    else
        emit currentRowChanged(-1);
    emit opened();
    return ok;
}

void DataGrid::close()
{
    m_header->clearMarkers();
    m_model->close();
    emit currentRowChanged(-1);
}

bool DataGrid::isOpen() const
{
    return m_model->isOpen();
}

// Keeps the user's place. It remembers the current row's m_keyField value and the scroll position,
// refreshes, clamps the old index to the new count, and, if the row there has another key, uses
// locate to find the key's new row. Example: row 7 of 10 with key "A12"; afterwards there are 5
// rows with "A12" at row 2, so the clamp gives 4, the keys differ and locate gives 2.
bool DataGrid::refresh(QString *error)
{
    if (!isOpen())
        return false;
    const int row = currentRow();
    const QVariant key = row >= 0 ? currentValue(m_keyField) : QVariant();
    const int scroll = m_view->verticalScrollBar()->value();
    const bool ok = m_model->refresh(error);
    const int n = rowCount();
    if (!ok || n == 0) {
        emit currentRowChanged(-1);
        return ok;
    }
    int target = std::clamp(row, 0, n - 1);
    if (key.isValid() && !key.isNull()) {
        const QVariant here = m_model->value(target, m_keyField);
        // Keys are compared as text, so an integer key and the same value read back as a string
        // still match.
        if (!(here.isValid() && here.toString() == key.toString())) {
            const int found = m_model->locate(m_keyField, key);
            // Not found, for instance because the row was deleted: the clamped index is kept.
            if (found >= 0)
                target = found;
        }
    }
    // The old scroll position is restored first. EnsureVisible then scrolls only if the target row
    // is off screen.
    m_view->verticalScrollBar()->setValue(scroll);
    setCurrentRow(target);
    return true;
}

RowSource DataGrid::source() const
{
    return m_model->source();
}

Database *DataGrid::database() const
{
    return m_model->database();
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

QStringList DataGrid::fieldNames() const
{
    return m_model->fieldNames();
}

QVariant DataGrid::value(int row, const QString &fieldName) const
{
    return m_model->value(row, fieldName);
}

QSqlRecord DataGrid::record(int row) const
{
    return m_model->record(row);
}

bool DataGrid::forEachRow(const std::function<bool(const QSqlRecord &)> &fn, QString *error) const
{
    return m_model->forEachRow(fn, error);
}

QString DataGrid::displayText(int row, int position) const
{
    return m_model->cellText(row, logicalOf(position));
}

QString DataGrid::footerText(int position) const
{
    return m_model->footerText(logicalOf(position));
}

// ---------------------------------------------------------------- current row

int DataGrid::firstVisibleLogical() const
{
    // Gives the first logical column, in display order, that is not hidden, or 0 when every column
    // is hidden or there are none.
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(l))
            return l;
    }
    return 0;
}

int DataGrid::currentRow() const
{
    const QModelIndex idx = m_view->currentIndex();
    return idx.isValid() ? idx.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // Needs at least one column to build an index. The current column is kept, so moving rows does
    // not jump the view sideways.
    if (row < 0 || row >= rowCount() || m_model->columns().isEmpty())
        return;
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : firstVisibleLogical();
    if (column < 0 || column >= m_model->columnCount())
        column = firstVisibleLogical();
    const QModelIndex idx = m_model->index(row, column);
    // The row becomes the only selection, replacing any multi-row selection.
    m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(idx, QAbstractItemView::EnsureVisible);
}

QVariant DataGrid::currentValue(const QString &fieldName) const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : m_model->value(row, fieldName);
}

QSqlRecord DataGrid::currentRecord() const
{
    const int row = currentRow();
    return row < 0 ? QSqlRecord() : m_model->record(row);
}

QList<int> DataGrid::selectedRows() const
{
    // A sorted set merges rows that several selection ranges cover.
    std::set<int> rows;
    const QItemSelection sel = m_view->selectionModel()->selection();
    for (const QItemSelectionRange &r : sel) {
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows.insert(row);
    }
    // Row numbers come out ascending, each once.
    return QList<int>(rows.begin(), rows.end());
}

QVariantList DataGrid::selectedRowValues(const QString &fieldName) const
{
    QVariantList out;
    for (int row : selectedRows())
        out << m_model->value(row, fieldName);
    return out;
}

void DataGrid::selectRows(const QList<int> &rows)
{
    // Does not move the current row. Rows out of range are skipped, and the new selection replaces
    // the old one.
    if (m_model->columns().isEmpty())
        return;
    QItemSelection sel;
    for (int row : rows) {
        if (row >= 0 && row < rowCount())
            sel.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    }
    m_view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::selectAll()
{
    m_view->selectAll();
}

int DataGrid::locate(const QString &fieldName, const QVariant &value)
{
    QString error;
    // The model reports not found as a negative row with no error text. Only a read failure fills
    // the error.
    const int row = m_model->locate(fieldName, value, &error);
    if (row >= 0)
        setCurrentRow(row);
    else if (!error.isEmpty())
        showDbError(tr("读取数据失败，请检查数据连接... "), error); // not taken for "not listed"
    return row;
}

// ---------------------------------------------------------------- sorting

void DataGrid::applySort(const QList<std::pair<QString, bool>> &keys)
{
    QList<GridModel::SortKey> list;
    for (const auto &k : keys)
        list << GridModel::SortKey{k.first, k.second};
    QString error;
    // On failure neither the scroll position nor the current row is touched.
    if (!m_model->setSort(list, &error)) {
        // The order stays as it was.
        if (!error.isEmpty())
            showDbError(tr("打开操作失败，请检查数据连接... "), error);
        return;
    }
    // The rows are now in a new order, so the view goes back to the top and row 0 becomes current.
    // sortChanged carries the model's keys as text.
    m_view->verticalScrollBar()->setValue(0);
    if (rowCount() > 0)
        setCurrentRow(0);
    emit sortChanged(sortText());
}

bool DataGrid::setSortText(const QString &text)
{
    QList<std::pair<QString, bool>> keys;
    // Parses "FIELD [ASC|DESC], ...". Example: "F_code desc, F_name" gives F_code descending and
    // F_name ascending. A part with more than two words, or with a direction other than asc or
    // desc, is dropped. While the grid is open, a name the model's uniqueFieldIndex rejects is
    // dropped too.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            continue;
        bool desc = false;
        if (words.size() == 2) {
            const QString dir = words.at(1).toLower();
            if (dir == QLatin1String("desc"))
                desc = true;
            else if (dir != QLatin1String("asc"))
                continue;
        }
        // Only names of the statement's fields reach the ORDER BY.
        if (isOpen() && m_model->uniqueFieldIndex(words.at(0)) < 0)
            continue;
        keys.append({words.at(0), desc});
    }
    m_header->clearMarkers();
    // Only the first key naming a column sets its arrow, so a field listed twice shows its first
    // direction. Fields with no visible column get no arrow but still sort.
    for (const auto &k : keys) {
        const int pos = columnIndex(k.first);
        if (pos >= 0 && m_header->marker(logicalOf(pos)) == GridHeaderView::NoMarker)
            m_header->setMarker(logicalOf(pos), k.second ? GridHeaderView::Descending : GridHeaderView::Ascending);
    }
    QList<GridModel::SortKey> list;
    for (const auto &k : keys)
        list << GridModel::SortKey{k.first, k.second};
    QString error;
    if (!m_model->setSort(list, &error)) {
        if (!error.isEmpty())
            showDbError(tr("打开操作失败，请检查数据连接... "), error);
        return false;
    }
    m_view->verticalScrollBar()->setValue(0);
    if (rowCount() > 0)
        setCurrentRow(0);
    emit sortChanged(sortText());
    return true;
}

QString DataGrid::sortText() const
{
    QStringList parts;
    // Joined with "," and no space, for example "F_code DESC,F_name ASC", and empty when unsorted.
    // setSortText reads this form back.
    for (const GridModel::SortKey &k : m_model->sortKeys())
        parts << k.field + (k.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return parts.join(QLatin1Char(','));
}

void DataGrid::clearSort()
{
    // Empty text gives no keys: the arrows are cleared and the model is given an empty sort.
    setSortText(QString());
}

DataGrid::SortMarker DataGrid::sortMarker(int position) const
{
    const int l = logicalOf(position);
    // Gives NoMarker for a position out of range.
    return l < 0 ? NoMarker : SortMarker(m_header->marker(l));
}

void DataGrid::clickTitle(int position)
{
    const int l = logicalOf(position);
    if (l >= 0)
        onSectionClicked(l);
}

void DataGrid::onSectionClicked(int logical)
{
    // titleClicked goes out for every click, even when title sorting is off or the grid is closed.
    emit titleClicked(positionOf(logical));
    if (!m_titleSort || !isOpen() || logical < 0 || logical >= m_model->columns().size())
        return;
    const QString field = m_model->columns().at(logical).fieldName;
    // Any field whose name contains "mem" in any case counts as a memo. m_memoRule decides whether
    // a click on it does nothing, only shows the arrow, or sorts.
    const bool memo = field.toLower().contains(QLatin1String("mem"));
    if (memo && m_memoRule == MemoNoReaction)
        return;
    // None or descending becomes ascending; ascending becomes descending.
    const auto next = m_header->marker(logical) == GridHeaderView::Ascending ? GridHeaderView::Descending
                                                                               : GridHeaderView::Ascending;
    // Only one column shows an arrow after a title click; earlier keys are replaced by this single
    // one.
    m_header->clearMarkers();
    m_header->setMarker(logical, next);
    if (memo && m_memoRule == MemoMarkerOnly)
        return;
    applySort({{field, next == GridHeaderView::Descending}});
}

// ---------------------------------------------------------------- looks

void DataGrid::setRowColorHook(GridRowColorHook hook)
{
    // The model's colours change, so the current row is set again to keep it current and in view.
    const int row = currentRow();
    m_model->setRowColorHook(std::move(hook));
    if (row >= 0)
        setCurrentRow(row);
}

void DataGrid::setHighlightWhenTrue(const QString &fieldName, const QColor &text, const QColor &background)
{
    // An invalid background falls back to the palette's button colour. The hook gives empty
    // colours to a row whose flag is false.
    const QColor bg = background.isValid() ? background : palette().color(QPalette::Button);
    setRowColorHook([fieldName, text, bg](const QSqlRecord &rec) {
        GridRowColors colors;
        if (isTrue(rec.value(fieldName))) {
            colors.foreground = text;
            colors.background = bg;
        }
        return colors;
    });
}

void DataGrid::setFooterVisible(bool visible)
{
    // 1 forces the footer on and 0 forces it off. A negative mode lets footerVisible decide from
    // the columns' footer types.
    m_footerMode = visible ? 1 : 0;
    updateFooterVisibility();
}

bool DataGrid::footerVisible() const
{
    // Automatic mode shows the footer only when some column has a FooterText or FooterSum footer.
    if (m_footerMode >= 0)
        return m_footerMode == 1;
    for (const GridColumn &c : m_model->columns()) {
        if (c.footerType == GridColumn::FooterText || c.footerType == GridColumn::FooterSum)
            return true;
    }
    return false;
}

void DataGrid::updateFooterVisibility()
{
    m_footer->setVisible(footerVisible());
    m_footer->update();
}

void DataGrid::syncScrollBar()
{
    QScrollBar *inner = m_view->horizontalScrollBar();
    // Copies range, steps and value from the view's hidden bar. The bar is shown only when there
    // is something to scroll.
    m_hbar->setRange(inner->minimum(), inner->maximum());
    m_hbar->setPageStep(inner->pageStep());
    m_hbar->setSingleStep(inner->singleStep());
    m_hbar->setValue(inner->value());
    m_hbar->setVisible(inner->maximum() > inner->minimum());
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Queued to the next pass of the event loop, after the view has handled its own resize, so the
    // copied range is current.
    QTimer::singleShot(0, this, [this] { syncScrollBar(); });
}

void DataGrid::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Row height and header height are tied to the font, as in the constructor.
        m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        updateHeaderHeight();
        m_footer->updateGeometry();
    }
}

// ---------------------------------------------------------------- pop-up

void DataGrid::onContextMenu(const QPoint &globalPos)
{
    // Saving needs a layout key, so without one the entry is greyed out rather than hidden.
    m_actSave->setEnabled(!m_layoutKey.isEmpty());
    m_menu->popup(globalPos);
}

void DataGrid::chooseColumns()
{
    // With a data module the column choice goes through it. Otherwise the dialog returns one flag
    // per position for applyVisibilityList.
    if (TdmData *dm = TdmData::instance()) {
        dm->ChooseGridColumns(this);
        return;
    }
    applyVisibilityList(TFrmDispFieldXZ::execFor(this, this));
}

void DataGrid::saveLayout()
{
    if (m_layoutKey.isEmpty())
        return;
    if (TdmData *dm = TdmData::instance())
        dm->SaveGridLayout(this, m_layoutKey);
}

// A column too narrow for its sum or for the texts of the first rows is widened (never narrowed),
// so that no sum is cut off; a text column grows at most to kMaxTextWidth.
void DataGrid::widenColumnsToContents(bool footersOnly)
{
    // The widest display text of up to 200 leading rows is measured, and sums in the bold footer
    // font. Example: a text column whose widest cell measures 400 is capped at min(414, 320) - 14
    // = 306, so it needs 320. A FooterSum column with cells of 400 and a sum of 80 needs 414. With
    // footersOnly, only FooterSum columns are checked and they need the sum's width + 14. A column
    // is resized only when it needs more than its current width.
    constexpr int kSampleRows = 200;
    constexpr int kMaxTextWidth = 320;
    constexpr int kPadding = 14;
    const QFontMetrics cellMetrics(m_view->font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics footerMetrics(bold);
    const int sample = qMin(rowCount(), kSampleRows);
    for (int pos = 0; pos < columnCount(); ++pos) {
        if (!isColumnVisible(pos))
            continue;
        const GridColumn c = column(pos);
        if (footersOnly && c.footerType != GridColumn::FooterSum)
            continue;
        int cells = 0;
        for (int row = 0; row < (footersOnly ? 0 : sample); ++row)
            cells = qMax(cells, cellMetrics.horizontalAdvance(displayText(row, pos)));
        if (c.footerType != GridColumn::FooterSum)
            cells = qMin(cells + kPadding, kMaxTextWidth) - kPadding;
        const int footer = footerMetrics.horizontalAdvance(footerText(pos));
        const int needed = qMax(cells, footer) + kPadding;
        if (needed > c.width)
            setColumnWidth(pos, needed);
    }
}

} // namespace toreval
