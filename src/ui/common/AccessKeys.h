#pragma once
// Access keys of buttons that show their key in the caption, as "添加同类(&A)": a tool
// button shows such a caption as "添加同类(A)" but does not answer Alt+A by itself.
#include <QChar>
#include <QString>

class QAction;
class QWidget;

namespace toreval {

// The access key of a caption ("添加同类(&A)" -> 'A'), or a null character.
QChar AccessKeyOf(const QString &caption);

// Gives every tool button of the window whose action caption names an access key the
// shortcut Alt+key (kept beside any shortcut the action has), active in the whole window.
void BindToolButtonAccessKeys(QWidget *window);

} // namespace toreval
