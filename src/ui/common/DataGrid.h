#pragma once
// The data grid every list, query and statistics window stands on: a
// read-only table over one SELECT statement with a footer row (fixed text or
// column sum), column titles with sort markers and two-row group titles,
// per-column display formats, empty-date display, whole-row multi-selection,
// a row colour hook and a pop-up menu with the column chooser and the layout
// saving. Rows are read lazily in pages, so a grid over a million rows opens
// at once.
//
// Column positions in this interface are display positions: the order the
// user sees, hidden columns counted at their places.
#include "GridColumn.h"
#include "db/RowSource.h"

#include <QFrame>
#include <QSqlRecord>
#include <QVariantList>

#include <functional>

class QAction;
class QMenu;
class QScrollBar;
class QTableView;

namespace toreval {

class Database;
class GridFooter;
class GridHeaderView;
class GridModel;
class GridTableView;

class DataGrid : public QFrame
{
    Q_OBJECT
public:
    enum SortMarker { NoMarker = 0, Ascending = 1, Descending = 2 };
    // What a click on the title of a memo column (field name containing "mem")
    // does: move the marker only, nothing at all, or sort like any column.
    enum MemoClickRule { MemoMarkerOnly, MemoNoReaction, MemoSorted };

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // ---- columns
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const; // display order, widths as shown now
    int columnCount() const;
    GridColumn column(int position) const;
    void setColumn(int position, const GridColumn &column);
    void addColumn(const GridColumn &column);
    // Display position of the first column showing the field (any case), or -1.
    int columnIndex(const QString &fieldName) const;
    void setColumnVisible(int position, bool visible);
    bool isColumnVisible(int position) const;
    void setColumnWidth(int position, int width);
    // Widens (never narrows) every visible column too narrow for its footer sum or for the
    // texts of the first rows, so that no sum is cut off; text columns grow to a bound.
    // footersOnly: only the columns with a footer sum, for their sums.
    void widenColumnsToContents(bool footersOnly = false);
    void moveColumn(int from, int to);
    // Applies a chooser result: one "1"/"0" per column in display order; a
    // column is shown unless its entry is "0". An empty list changes nothing.
    void applyVisibilityList(const QStringList &flags);
    // Conveniences for windows that adjust a loaded layout by field name.
    void setColumnCaption(const QString &fieldName, const QString &caption);
    void setColumnDisplayFormat(const QString &fieldName, const QString &format);

    // ---- rows
    // Opens a list of a store. Drops any sort order and moves to the first row. False (and
    // closed) on failure.
    bool open(Database &db, const RowSource &source, QString *error = nullptr);
    void close();
    bool isOpen() const;
    // Reads the list again, keeping the sort order and, when it can be
    // found again (by the key field), the current row.
    bool refresh(QString *error = nullptr);
    RowSource source() const;
    Database *database() const;
    int rowCount() const;
    QStringList fieldNames() const;
    QVariant value(int row, const QString &fieldName) const; // any letter case
    QSqlRecord record(int row) const;
    // Every row of the statement in the grid's order, read in pages (the
    // export and the printer use it); stop by returning false.
    bool forEachRow(const std::function<bool(const QSqlRecord &)> &fn, QString *error = nullptr) const;
    // The texts the grid shows.
    QString displayText(int row, int position) const;
    QString footerText(int position) const;

    // Field that identifies a row when the rows are read again ("F_ID").
    void setKeyField(const QString &fieldName) { m_keyField = fieldName; }
    QString keyField() const { return m_keyField; }

    // ---- current row and selection
    int currentRow() const; // -1 when none
    void setCurrentRow(int row);
    QVariant currentValue(const QString &fieldName) const;
    QSqlRecord currentRecord() const;
    QList<int> selectedRows() const; // ascending; empty when no row is selected
    QVariantList selectedRowValues(const QString &fieldName) const;
    void selectRows(const QList<int> &rows);
    void selectAll();
    // Moves to the first row whose field equals the value; the row or -1.
    int locate(const QString &fieldName, const QVariant &value);

    // ---- sorting
    // The sort dialog's text: "f_code ASC,f_name DESC," (the trailing comma is
    // ignored, keys apply in order, unknown fields are dropped). An empty text
    // removes the sort order. Reads the rows again and moves to the first row.
    bool setSortText(const QString &text);
    QString sortText() const; // "F_code ASC,F_name DESC"
    void clearSort();
    SortMarker sortMarker(int position) const;
    void setTitleClickSorting(bool on) { m_titleSort = on; }
    bool titleClickSorting() const { return m_titleSort; }
    void setMemoClickRule(MemoClickRule rule) { m_memoRule = rule; }
    MemoClickRule memoClickRule() const { return m_memoRule; }
    // Same as a click on the column's title.
    void clickTitle(int position);

    // ---- looks
    void setRowColorHook(GridRowColorHook hook);
    // Rows whose field is true are drawn with the text colour on the
    // background colour (default: red on the button face).
    void setHighlightWhenTrue(const QString &fieldName, const QColor &text = QColor(Qt::red),
                              const QColor &background = QColor());
    // The footer row is shown when some column has a footer, unless set here.
    void setFooterVisible(bool visible);
    bool footerVisible() const;

    // ---- pop-up menu: "显示字段列表" and "保存当前设置"; windows add their own.
    void setLayoutKey(const QString &key) { m_layoutKey = key; }
    QString layoutKey() const { return m_layoutKey; }
    QMenu *popupMenu() const { return m_menu; }
    QAction *chooseColumnsAction() const { return m_actChoose; }
    QAction *saveLayoutAction() const { return m_actSave; }

    QTableView *view() const;
    GridModel *model() const { return m_model; }
    GridHeaderView *header() const { return m_header; }

signals:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    void titleClicked(int position);
    void sortChanged(const QString &sortText);
    void opened();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int logicalOf(int position) const;
    int positionOf(int logical) const;
    void applyColumnsToView();
    void updateHeaderHeight();
    void updateFooterVisibility();
    void syncScrollBar();
    void onSectionClicked(int logical);
    void onContextMenu(const QPoint &globalPos);
    void applySort(const QList<std::pair<QString, bool>> &keys);
    void chooseColumns();
    void saveLayout();
    int firstVisibleLogical() const;

    GridModel *m_model;
    int m_waitingRow = -1; // the current row, told once its page has been read
    GridTableView *m_view;
    GridHeaderView *m_header;
    GridFooter *m_footer;
    QScrollBar *m_hbar;
    QMenu *m_menu;
    QAction *m_actChoose;
    QAction *m_actSave;
    QString m_layoutKey;
    QString m_keyField = QStringLiteral("F_ID");
    bool m_titleSort = true;
    MemoClickRule m_memoRule = MemoMarkerOnly;
    int m_footerMode = -1; // -1 automatic, 0 hidden, 1 shown
};

} // namespace toreval
