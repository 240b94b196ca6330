/*
 * Finds the access key in captions of the form "text(&A)" and adds Alt+key shortcuts to the
 * actions behind a window's tool buttons. A tool button shows the underline but does not answer
 * Alt+key on its own.
 */
#include "AccessKeys.h"

#include <QAction>
#include <QKeySequence>
#include <QToolButton>
#include <QWidget>

namespace toreval {

QChar AccessKeyOf(const QString &caption)
{
    // Each "&&" is an escaped ampersand, skipped by searching again from i + 2. In "A&&B(&C)" the
    // ampersand at index 1 is followed by another one, so the search restarts at 3, finds index 5
    // and returns 'C'. A trailing ampersand ends the loop with no key.
    for (qsizetype i = caption.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < caption.size();
         i = caption.indexOf(QLatin1Char('&'), i + 2)) {
        const QChar key = caption.at(i + 1);
        if (key != QLatin1Char('&'))
            return key.toUpper();
    }
    return QChar();
}

void BindToolButtonAccessKeys(QWidget *window)
{
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        QAction *action = button->defaultAction();
        if (!action)
            continue;
        const QChar key = AccessKeyOf(action->text());
        if (key.isNull())
            continue;
        const QKeySequence alt(QStringLiteral("Alt+") + key);
        QList<QKeySequence> keys = action->shortcuts();
        // If Alt+key is already among the action's shortcuts, the action is left unchanged.
        if (keys.contains(alt))
            continue;
        keys << alt;
        action->setShortcuts(keys);
        // A widget-context shortcut fires only while the button has focus, so it is widened to the
        // whole window. Other contexts are kept as they are.
        if (action->shortcutContext() == Qt::WidgetShortcut)
            action->setShortcutContext(Qt::WindowShortcut);
        // The action must belong to a widget in the window for its window shortcut to fire; adding
        // it once avoids a duplicate entry.
        if (!window->actions().contains(action))
            window->addAction(action);
    }
}

} // namespace toreval
