#pragma once
// Keys the window sees first. A line edit, spin box or combo box takes keys such as Ctrl+A
// (select all), Home and End for itself, so a window shortcut on the same key never fires
// while such a box has focus. The windows of this program answer these keys themselves
// (Ctrl+A adds an asset in the register; Home/End/PgUp/PgDn move through a list window's
// records even while a filter box has focus), so the boxes hand them on.
#include <QKeySequence>
#include <QList>

class QWidget;

namespace toreval {

// Every line edit, spin box (date boxes included) and combo box inside `root` — `root`
// itself included — lets the window's shortcuts have `keys`. Calling it again for the same
// widgets adds the keys given.
void PassKeysToWindow(QWidget *root, const QList<QKeySequence> &keys);

// The record navigation keys of the list windows: Home, End, PgUp, PgDn.
QList<QKeySequence> ListNavigationKeys();

} // namespace toreval
