#include "Placement.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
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
    // The window's natural size (not capped at two thirds of the screen, as adjustSize
    // does), or the size it chose itself when larger; then kept inside the screen, with
    // room for the window manager's title bar, which the size does not include.
    if (QLayout *layout = window->layout())
        layout->activate();
    const QSize hint = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
    QSize size = hint.isValid() ? hint : window->size();
    if (window->testAttribute(Qt::WA_Resized))
        size = size.expandedTo(window->size());
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    size = size.boundedTo(avail.size() - QSize(0, titleBar + 8));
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
