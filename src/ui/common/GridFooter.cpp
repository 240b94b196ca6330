/*
 * Paints a bold footer cell under each shown column of a QTableView, taking each cell's text and
 * alignment from the GridModel. It keeps no layout of its own: each paint reads the header's
 * section positions and the viewport's place. That is why the constructor only schedules a repaint
 * whenever columns are resized, moved or recounted, the view scrolls sideways, or the model's
 * footer, captions or rows change.
 */
#include "GridFooter.h"

#include "GridModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace toreval {

GridFooter::GridFooter(QTableView *view, GridModel *model, QWidget *parent)
    : QWidget(parent), m_view(view), m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto repaint = [this] { update(); };
    QHeaderView *h = view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, repaint);
    connect(h, &QHeaderView::sectionMoved, this, repaint);
    connect(h, &QHeaderView::geometriesChanged, this, repaint);
    connect(h, &QHeaderView::sectionCountChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(model, &GridModel::footerChanged, this, repaint);
    connect(model, &QAbstractItemModel::headerDataChanged, this, repaint);
    connect(model, &QAbstractItemModel::modelReset, this, repaint);
}

QSize GridFooter::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 10);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    const QRect all = rect();
    p.fillRect(all, pal.color(QPalette::Button));

    // The columns start where the view's viewport starts.
    const QWidget *vp = m_view->viewport();
    // The viewport origin is mapped into the footer's parent, then shifted by the footer's own x.
    // This needs the footer's parent to be an ancestor of the view.
    const int originX = vp->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    const int clipRight = originX + vp->width();
    const QHeaderView *h = m_view->horizontalHeader();

    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QColor line = pal.color(QPalette::Mid);
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical < 0 || h->isSectionHidden(logical))
            continue;
        const int left = originX + h->sectionViewportPosition(logical);
        const int width = h->sectionSize(logical);
        // Sections lying wholly left or right of the viewport are skipped; partly shown ones are
        // clipped to the viewport just below.
        if (left + width < originX || left > clipRight)
            continue;
        QRect cell(left, 0, width, all.height());
        p.save();
        p.setClipRect(QRect(originX, 0, vp->width(), all.height()));
        p.setPen(line);
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = m_model->footerText(logical);
        if (!text.isEmpty()) {
            p.setPen(pal.color(QPalette::ButtonText));
            // The text is inset 4 px on the left and 5 px on the right, and elided to fit that
            // width.
            const QRect textRect = cell.adjusted(4, 0, -5, 0);
            p.drawText(textRect, int(m_model->footerAlignment(logical)),
                       p.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        }
        p.restore();
    }
    p.setPen(line);
    p.drawLine(all.topLeft(), all.topRight());
    p.drawLine(all.bottomLeft(), all.bottomRight());
}

} // namespace toreval
