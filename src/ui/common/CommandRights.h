#pragma once
// The one rights check of the program. Every command, wherever it is reached (a menu item, a
// tool-bar button, a key, a pop-up item, a button of another window), asks here before it runs,
// by its command number. The right of each command is stated in the command table
// (CommandTable): the numbers of the rights catalogue (101 ... 505) are their own right, the
// record pane's commands (901 ... 909) follow the asset's commands.
#include <QString>

namespace toreval::CommandRights {

// The right code that gates a command number; empty when the command needs no right.
QString rightOf(int commandNo);

// True when the logged-in operator may run the command (the administrator may run everything).
bool allowed(int commandNo);

// allowed(); when not, tells the user "您没有此项操作的权限！" and returns false.
bool require(int commandNo);

} // namespace toreval::CommandRights
