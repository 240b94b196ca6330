#pragma once
// Operators' rights and how they show or hide the commands of the main window.
//
// The main window names its objects so that the rights can find them:
//   QActions "Action101" ... "Action505" (one per right code) and "Action408";
//   QMenus "mi100" ... "mi500" (the menus 文件, 编辑, 输出, 统计, 数据);
//   the record-tab commands "Action901" ... "Action909";
//   the asset grid's pop-up item "nEditZC" (批量更改当前资产类型).
// A command placed in the menu bar, the toolbar and a pop-up menu is one QAction,
// so hiding it removes it from all of them. A hidden QAction's shortcut is
// inactive in Qt (hiding an action also disables it implicitly), but trigger()
// still runs it: code paths of the main window that run a command without the
// user picking it (double-click on the grid, keys handled in keyPressEvent)
// must go through triggerIfVisible().
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

namespace toreval {

// The forty right codes, in the order the login applies them.
const QStringList &rightCodes();

// The operator "admin", in any letter case and with blanks around it ignored,
// is the built-in administrator: he holds every right.
bool isAdministrator(const QString &operatorName);

// Visibility of the main window's objects for an operator holding the given
// right codes (object name -> visible):
//   "Action<code>" for each of the forty codes: the code is held, or the
//   operator is the administrator;
//   "Action408": always visible;
//   "mi100" .. "mi500": any command of the menu is visible (408 is not counted);
//   "Action901"/"Action902"/"Action903": as 201/202/203; "Action904": as 202;
//   "Action906": as 301; "Action907": as 212; "Action908": as 213;
//   "nEditZC": as 202.
// Action905 and Action909 are not named: the record tabs set them.
QHash<QString, bool> rightsVisibility(const QString &operatorName, const QSet<QString> &grantedCodes);

// The right codes the logged-in operator holds (HasRight of the data module).
QSet<QString> grantedRightCodes();

// Sets the visibility of every QAction and QMenu below window whose object name
// is a key of the map; names the window lacks are skipped. A menu is shown or
// hidden through its menu action.
void applyVisibility(QWidget *window, const QHash<QString, bool> &visibility);

// ApplyRights: the rights of operatorName (the name typed at login) applied to
// the main window; the administrator check uses that name, the rights lookup
// the logged-in operator of the login state.
void ApplyRights(QWidget *mainWindow, const QString &operatorName);
// The same for the logged-in operator.
void ApplyRights(QWidget *mainWindow);

// Runs a command only when it is visible and enabled (the operator holds its
// right). Returns true when the command ran.
bool triggerIfVisible(QAction *action);

} // namespace toreval
