#pragma once
// The register's command table: every numbered command with its caption and icon, and the
// menus, tool bar and asset pop-up built from those numbers. The number of a command is also
// the right that gates it. Entries that are not numbered commands of the rights catalogue
// (重新登录, 退出系统, 刷新, ...) have negative numbers; 0 in a list is a separator.
#include <QColor>
#include <QIcon>
#include <QList>

class QMenuBar;
class QWidget;

namespace toreval {

namespace MainCommands {

enum Extra : int {
    ReloginMenu = -1,
    ReloginTool = -2,
    Exit = -3,
    Refresh = -4,
    Sort = -5,
    Close = -6,
    ClearEmptyRows = -7,
    BatchType = -8,
};

struct Command
{
    int no;
    const char *caption;
    const char *objectName; // null: "Action<no>"
    const char *letter;     // a drawn letter icon, or null
    QColor color;           // its colour
    int standardIcon = -1;  // a QStyle::StandardPixmap, or -1
};

struct Menu
{
    const char *objectName;
    const char *caption;
    QList<int> entries;
};

const QList<Command> &commands();
// The menus with numbered entries, in menu-bar order (视图, 工具 and 帮助 follow them).
const QList<Menu> &menus();
QList<int> toolBarEntries();
QList<int> assetPopupEntries();
QList<int> recordEntries(); // the record pane's tool bar

// The icon of a command: its standard icon, or its letter drawn on its colour.
QIcon iconOf(const Command &command);

// The menus 工具 (calculator, text editor) and 帮助 (help pages, about), at the end of the bar.
void addToolAndHelpMenus(QMenuBar *bar, QWidget *window);
QIcon letterIcon(const QString &letter, const QColor &color);

} // namespace MainCommands

} // namespace toreval
