#pragma once
// The program's commands in one table. Each entry states its number, caption, object name and
// icon, where it appears (the menus, the tool bar, the asset pop-up, the record pane) and in
// which order, its keys, the right that gates it, what runs it, and what it does on an empty
// asset list. The register builds its menus, tool bars, pop-ups and keys from this table, and
// CommandRights reads the rights from it.
//
// The numbers 101 ... 505 are the commands of the rights catalogue, 901 ... 909 the record
// pane's; the register's other commands (重新登录, 退出系统, 刷新, the 视图, 工具 and 帮助 menus, ...)
// have negative numbers.
#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>

namespace toreval::CommandTable {

enum Extra : int {
    ReloginMenu = -1,
    ReloginTool = -2,
    Exit = -3,
    Refresh = -4,
    Sort = -5,
    Close = -6,
    ClearEmptyRows = -7,
    BatchType = -8,
    Find = -9,
    ViewToolBar = -10,
    ViewTree = -11,
    ViewStatusBar = -12,
    Calculator = -13,
    TextEditor = -14,
    HelpFile = -15,
    Faq = -16,
    Readme = -17,
    WhatsNew = -18,
    About = -19,
};

// Where a command appears.
enum class Place : quint8 {
    FileMenu,
    EditMenu,
    OutputMenu,
    StatsMenu,
    DataMenu,
    ViewMenu,
    ToolsMenu,
    HelpMenu,
    ToolBar,     // the register's tool bar
    AssetPopup,  // the asset grid's pop-up menu
    RecordBar,   // the record pane's tool bar
    RecordPopup, // the record grids' pop-up menu
};

// What runs a command.
enum class Handler : quint8 {
    None,       // nothing (a command of the rights catalogue that no menu or key reaches)
    Window,     // a window of another part of the program, bound to the number at start
    RecordPane, // the current record tab (or a window bound to number * 10 + tab)
    DeleteAsset,
    BatchCategory,
    ClearEmptyRows,
    ChooseColumns,
    SaveLayout,
    ExportList,
    CompactDatabase,
    Reconnect,
    Relogin,
    CloseWindow,
    Refresh,
    SortList,
    RunQuery,
    ShowToolBar, // the three toggles of 视图
    ShowTree,
    ShowStatusBar,
    Calculator,
    TextEditor,
    HelpFile,
    Faq, // the section of common questions of the help page
    Readme,
    WhatsNew,
    About,
};

// What a command does while the asset list is empty.
enum class OnEmptyList : quint8 {
    Runs,
    Ignored, // nothing happens
    Refused, // the command's emptyMessage is shown
};

// A place and the position in it: the tens are the group, the units the order in the group;
// a separator stands between two groups.
struct Slot
{
    Place place;
    int position;
};

enum class KeyScope : quint8 {
    Window,    // anywhere in the register
    AssetGrid, // only while the asset grid (or a child of it) has the focus
    Action,    // the action's own shortcut, shown beside it in its menu
};

struct Key
{
    QKeySequence sequence;
    KeyScope scope;
    const char *objectName; // the shortcut object's name (not for KeyScope::Action)
};

struct Icon
{
    const char *letter = nullptr; // a letter drawn on a rounded square of color
    QColor color;
    int standardIcon = -1; // a QStyle::StandardPixmap, or -1
};

struct Command
{
    int no = 0;
    const char *caption = nullptr;
    const char *objectName = nullptr; // null: "Action<no>"
    Icon icon;
    const char *right = nullptr; // the right code that gates it; null: every operator
    Handler handler = Handler::None;
    QList<Slot> places;
    QList<Key> keys;
    bool checkable = false; // a toggle, checked at start
    OnEmptyList onEmptyList = OnEmptyList::Runs;
    const char *emptyMessage = nullptr;

    QString name() const;
};

struct Menu
{
    Place place;
    const char *objectName;
    const char *caption;
};

// Every command, numbered commands first.
const QList<Command> &commands();
// The command with that number, or null.
const Command *find(int no);
// The menu bar's menus, in order.
const QList<Menu> &menus();
// The commands of a place in their order, 0 for a separator between groups.
QList<int> entries(Place place);

} // namespace toreval::CommandTable
