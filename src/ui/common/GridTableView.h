#pragma once
// The table view inside a data grid: whole-row keys (Home/End go to the first
// and last row, as Ctrl+Home/End do) and typing searches the current column
// through the database instead of walking every row.
#include <QTableView>

#include <functional>

namespace toreval {

class GridTableView : public QTableView
{
    Q_OBJECT
public:
    explicit GridTableView(QWidget *parent = nullptr);

    // Called by keyboardSearch with the current column and the typed text;
    // returns the row found or -1.
    std::function<int(int column, const QString &text)> searchHandler;

    void keyboardSearch(const QString &search) override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    QString m_typed;
    qint64 m_lastKeyMs = 0;
};

} // namespace toreval
