/*
 * Lets chosen keys reach the window's shortcuts while a line edit, spin box or combo box has
 * focus. PassKeysToWindow walks the root and every descendant widget, and passTo attaches to each
 * box at most one KeyPassFilter. It finds that filter again by its object name and merges the new
 * keys into it, so repeated calls only add keys. The filter is a child of its widget, so it lives
 * and dies with it.
 */
#include "WindowKeys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace toreval {

namespace {

class KeyPassFilter : public QObject
{
public:
    // passTo relies on this object name to find an existing filter.
    explicit KeyPassFilter(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("keyPassFilter")); }

    void add(const QList<QKeySequence> &keys)
    {
        for (const QKeySequence &k : keys)
            if (!m_keys.contains(k))
                m_keys << k;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto *ke = static_cast<QKeyEvent *>(event);
            const QKeySequence pressed(ke->keyCombination());
            for (const QKeySequence &k : m_keys) {
                // An exact match is required, so a combination with extra modifiers, such as
                // Ctrl+Home against Home, is not passed on.
                if (k.matches(pressed) == QKeySequence::ExactMatch) {
                    // Not accepted: the shortcut map goes on to the window's shortcut.
                    event->ignore();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QKeySequence> m_keys;
};

void passTo(QWidget *w, const QList<QKeySequence> &keys)
{
    auto *filter = w->findChild<KeyPassFilter *>(QStringLiteral("keyPassFilter"), Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new KeyPassFilter(w);
        w->installEventFilter(filter);
    }
    filter->add(keys);
}

bool takesKeys(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w);
}

} // namespace

void PassKeysToWindow(QWidget *root, const QList<QKeySequence> &keys)
{
    if (!root)
        return;
    if (takesKeys(root))
        passTo(root, keys);
    // findChildren searches recursively, so boxes nested at any depth are covered.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // The line edit inside an editable combo box or a spin box gets the keys first.
        if (takesKeys(w))
            passTo(w, keys);
    }
}

QList<QKeySequence> ListNavigationKeys()
{
    return {QKeySequence(Qt::Key_Home), QKeySequence(Qt::Key_End), QKeySequence(Qt::Key_PageUp),
            QKeySequence(Qt::Key_PageDown)};
}

} // namespace toreval
