#include "Placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace toreval {

void DispFormPos(QWidget *window, int mode)
{
    if (!window)
        return;
    QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    if (mode == 0) {
        const QSize size(qMax(window->minimumWidth(), avail.width() * 9 / 10),
                         qMax(window->minimumHeight(), avail.height() * 9 / 10));
        window->resize(size.boundedTo(avail.size()));
        QRect r(QPoint(0, 0), window->size());
        r.moveCenter(avail.center());
        window->move(r.topLeft());
        return;
    }
    window->adjustSize();
    QSize size = window->size().boundedTo(avail.size());
    window->resize(size);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(parent && parent->isVisible() ? parent->frameGeometry().center() : avail.center());
    if (r.right() > avail.right())
        r.moveRight(avail.right());
    if (r.bottom() > avail.bottom())
        r.moveBottom(avail.bottom());
    if (r.left() < avail.left())
        r.moveLeft(avail.left());
    if (r.top() < avail.top())
        r.moveTop(avail.top());
    window->move(r.topLeft());
}

} // namespace toreval
