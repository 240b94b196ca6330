#pragma once
// The tool bar of the list windows (history, operation log, statistics and
// queries): "查询", an optional delete button, "首项" "前项" "后项" "末项",
// "打印" "设置" "导出", "退出", with their object names and keys (Ctrl+Q, Home,
// PgUp, PgDn, End, Esc; the key of a disabled button does nothing), and the
// record navigation those four buttons do over the window's grid.
#include <QToolBar>

class QAction;

namespace toreval {

class DataGrid;

class ListToolBar : public QToolBar
{
public:
    // deleteCaption: the delete button's caption ("删除", "清除"), or empty for none.
    ListToolBar(QWidget *parent, const QString &deleteCaption);

    QAction *tbQuery;
    QAction *tbDel = nullptr;
    QAction *tbFirst;
    QAction *tbPrior;
    QAction *tbNext;
    QAction *tbLast;
    QAction *tbPrint;
    QAction *tbSet;
    QAction *tbExpert;
    QAction *tbExit;

    // Move the grid's current row and leave the four buttons enabled as the
    // move leaves them (at the first row "首项" and "前项" go off, and so on).
    void first(DataGrid *grid);
    void prior(DataGrid *grid);
    void next(DataGrid *grid);
    void last(DataGrid *grid);

private:
    void setNavigation(bool first, bool prior, bool next, bool last);
};

} // namespace toreval
