#pragma once
// "排序对话框": builds a multi-column sort order for a data grid. One line per
// column (title, direction); a double click cycles the direction empty →
// "升序" → "降序" → empty, "上移"/"下移" or dragging set the priority. "确定"
// gives "field ASC," / "field DESC," per directed line, top to bottom (field
// names in lower case, the first column of a title standing for every column
// of that title); "取消" gives the empty text.
#include "ui/common/GridColumn.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace toreval {

class DataGrid;

class TfrmRowArrangeGl : public QDialog
{
    Q_OBJECT
public:
    // One remembered column: field name in lower case and its title.
    struct MyRecord
    {
        QString fieldName;
        QString title;
    };

    explicit TfrmRowArrangeGl(QWidget *parent = nullptr);

    void setColumns(const QList<GridColumn> &columns);
    void setGrid(const DataGrid *grid);

    int rowCount() const;
    QString rowTitle(int row) const;
    QString rowValue(int row) const; // "", "升序" or "降序"
    void setRowValue(int row, const QString &value);
    int currentRow() const;
    void setCurrentRow(int row);
    // What a double click on a row does.
    void cycleRow(int row);
    // "上移" / "下移" on the current row.
    void moveUp();
    void moveDown();
    // A drag of one line to a new place.
    void moveRow(int from, int to);

    // The sort text the lines give now.
    QString sortText() const;
    // The answer after the dialog closed: the sort text, or "" when cancelled.
    QString result() const { return m_result; }

    static QString execFor(const DataGrid *grid, QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

private:
    void swapRows(int a, int b);

    QTreeWidget *m_list;
    QLabel *m_hint;
    QPushButton *m_up;
    QPushButton *m_down;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QList<MyRecord> m_records;
    QString m_result;
};

} // namespace toreval
