#pragma once
// What the user can have typed into a window: the values of its editors, in one
// text, so that a window can tell whether anything was changed since it was loaded.
#include <QString>

class QWidget;

namespace toreval {

QString FormSnapshot(const QWidget *root);

} // namespace toreval
