/*
 * Builds the list windows' tool bar as named actions with icons, captions and keys. It keeps the
 * four navigation buttons' enabled states in step with moves of a DataGrid's current row. first()
 * and last() set all four states at once; prior() and next() move one row and switch buttons off
 * only when the move cannot be made.
 */
#include "ListToolBar.h"

#include "DataGrid.h"

#include <QAction>
#include <QStyle>

namespace toreval {

ListToolBar::ListToolBar(QWidget *parent, const QString &deleteCaption) : QToolBar(parent)
{
    setObjectName(QStringLiteral("ToolBar1"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(20, 20));
    // Every action gets an object name so callers can find it by name.
    auto add = [this](const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        QAction *a = addAction(style()->standardIcon(icon), caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    tbQuery = add("tbQuery", tr("查询"), QStyle::SP_FileDialogContentsView);
    // With an empty caption no delete action is made and tbDel stays null.
    if (!deleteCaption.isEmpty())
        tbDel = add("tbDel", deleteCaption, QStyle::SP_TrashIcon);
    addSeparator();
    tbFirst = add("tbFirst", tr("首项"), QStyle::SP_MediaSkipBackward);
    tbPrior = add("tbPrior", tr("前项"), QStyle::SP_MediaSeekBackward);
    tbNext = add("tbNext", tr("后项"), QStyle::SP_MediaSeekForward);
    tbLast = add("tbLast", tr("末项"), QStyle::SP_MediaSkipForward);
    addSeparator();
    tbPrint = add("tbPrint", tr("打印"), QStyle::SP_FileIcon);
    tbSet = add("tbSet", tr("设置"), QStyle::SP_FileDialogDetailedView);
    tbExpert = add("tbExpert", tr("导出"), QStyle::SP_DialogSaveButton);
    addSeparator();
    tbExit = add("tbExit", tr("退出"), QStyle::SP_DialogCloseButton);
    tbQuery->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    tbExit->setShortcut(QKeySequence(Qt::Key_Escape));
    tbPrior->setShortcut(QKeySequence(Qt::Key_PageUp));
    tbNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    tbLast->setShortcut(QKeySequence(Qt::Key_End));
    tbFirst->setShortcut(QKeySequence(Qt::Key_Home));
}

void ListToolBar::setNavigation(bool first, bool prior, bool next, bool last)
{
    tbFirst->setEnabled(first);
    tbPrior->setEnabled(prior);
    tbNext->setEnabled(next);
    tbLast->setEnabled(last);
}

void ListToolBar::first(DataGrid *grid)
{
    // On an empty grid the row is not moved, but the buttons are still set as at the first row.
    if (grid->rowCount() > 0)
        grid->setCurrentRow(0);
    setNavigation(false, false, true, true);
}

void ListToolBar::last(DataGrid *grid)
{
    if (grid->rowCount() > 0)
        grid->setCurrentRow(grid->rowCount() - 1);
    setNavigation(true, true, false, false);
}

void ListToolBar::prior(DataGrid *grid)
{
    const int row = grid->currentRow();
    // A row of -1 (no current row) also counts as the start. Stepping onto row 0 leaves first and
    // prior enabled; the next press there turns them off.
    if (row <= 0) {
        tbFirst->setEnabled(false);
        tbPrior->setEnabled(false);
    } else {
        grid->setCurrentRow(row - 1);
    }
    tbNext->setEnabled(true);
    tbLast->setEnabled(true);
}

void ListToolBar::next(DataGrid *grid)
{
    const int row = grid->currentRow();
    // With 5 rows, row 4 meets 4 and the buttons turn off; with no rows, -1 ≥ -1 turns them off as
    // well.
    if (row >= grid->rowCount() - 1) {
        tbNext->setEnabled(false);
        tbLast->setEnabled(false);
    } else {
        grid->setCurrentRow(row + 1);
    }
    tbFirst->setEnabled(true);
    tbPrior->setEnabled(true);
}

} // namespace toreval
