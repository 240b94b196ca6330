#pragma once
// "字段列表": the column chooser of a data grid. One ticked line per shown
// column; "确定" returns one "1" or "0" per column in order, "取消" (Esc) an
// empty list. The dialog changes nothing itself.
#include "ui/common/GridColumn.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace toreval {

class DataGrid;

class TFrmDispFieldXZ : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDispFieldXZ(QWidget *parent = nullptr);

    // Fills the list from columns (titles, ticked when visible).
    void setColumns(const QList<GridColumn> &columns);
    void setGrid(const DataGrid *grid);

    int itemCount() const;
    QString itemText(int i) const;
    bool isChecked(int i) const;
    void setChecked(int i, bool checked);

    // The answer after the dialog closed: "1"/"0" per column, or empty when
    // it was cancelled (or is still open).
    QStringList result() const { return m_result; }

    // Shows the chooser modally for a grid; the answer as result().
    static QStringList execFor(const DataGrid *grid, QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

private:
    QListWidget *m_list;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QStringList m_result;
};

} // namespace toreval
