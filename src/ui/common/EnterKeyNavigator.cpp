#include "EnterKeyNavigator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace toreval {

EnterKeyNavigator::EnterKeyNavigator(QWidget *window) : QObject(window), m_window(window)
{
    watch(window);
}

void EnterKeyNavigator::watch(QWidget *widget)
{
    if (!widget)
        return;
    widget->installEventFilter(this);
    const auto children = widget->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

namespace {
bool insideMemo(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QPlainTextEdit *>(p) || qobject_cast<QTextEdit *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}
} // namespace

bool EnterKeyNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Only the focused control of this window; pop-up lists of combo boxes keep their Enter.
    if (!w || w->window() != m_window || w != m_window->focusWidget())
        return false;
    if (insideMemo(w))
        return false;
    if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->window() != m_window)
        return false;
    // A check box or radio button is a field like any other: Enter leaves it as it is and
    // moves on (Space ticks it). Other buttons are pressed.
    auto *button = qobject_cast<QAbstractButton *>(w);
    if (button && !qobject_cast<QCheckBox *>(w) && !qobject_cast<QRadioButton *>(w)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    // A date box would take Tab to its next part (year, month, day): the window moves the
    // focus on instead, and the box takes what was typed as it loses the focus.
    QWidget *target = w;
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QDateTimeEdit *>(p))
            target = m_window;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(target, &tab);
    return true;
}

} // namespace toreval
