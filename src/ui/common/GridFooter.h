#pragma once
// The footer row under a data grid's rows: one cell per shown column, kept
// under its column while the grid scrolls and its columns are resized or moved.
#include <QWidget>

class QTableView;

namespace toreval {

class GridModel;

class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(QTableView *view, GridModel *model, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_view;
    GridModel *m_model;
};

} // namespace toreval
