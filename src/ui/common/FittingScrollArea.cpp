#include "FittingScrollArea.h"

#include <QScrollBar>

namespace toreval {

FittingScrollArea::FittingScrollArea(QWidget *body, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(body);
}

QSize FittingScrollArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    const QSize body = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
    // Room for the vertical scroll bar, so that showing it never hides the fields' sides.
    return QSize(body.width() + verticalScrollBar()->sizeHint().width(), body.height());
}

QSize FittingScrollArea::minimumSizeHint() const
{
    if (!widget())
        return QScrollArea::minimumSizeHint();
    // As narrow as the body allows, and a few rows high.
    return QSize(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                 fontMetrics().height() * 8);
}

} // namespace toreval
