/*
 * Changes two keyboard behaviours of the table: Home and End jump to the first or last row in the
 * current column, and typed keys gather into a string that searchHandler resolves to a row.
 */
#include "GridTableView.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>

namespace toreval {

GridTableView::GridTableView(QWidget *parent) : QTableView(parent) {}

QModelIndex GridTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (model() && model()->rowCount() > 0 && (cursorAction == MoveHome || cursorAction == MoveEnd)) {
        // Rows are selected whole, so Home and End move between rows.
        const int column = currentIndex().isValid() ? currentIndex().column()
                                                    : horizontalHeader()->logicalIndex(0);
        // Without a current cell, the first visual column is used.
        const int row = cursorAction == MoveHome ? 0 : model()->rowCount() - 1;
        return model()->index(row, std::max(0, column));
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void GridTableView::keyboardSearch(const QString &search)
{
    if (!searchHandler || search.isEmpty() || !model() || model()->rowCount() == 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A pause longer than the platform's key interval starts a new string, while quicker keys
    // extend it, e.g. a then b typed quickly searches "ab".
    if (now - m_lastKeyMs > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_lastKeyMs = now;
    m_typed += search;
    const int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    const int row = searchHandler(column, m_typed);
    // A -1 from the handler leaves the current cell where it was.
    if (row >= 0) {
        const QModelIndex idx = model()->index(row, column);
        setCurrentIndex(idx);
        scrollTo(idx);
    }
}

} // namespace toreval
