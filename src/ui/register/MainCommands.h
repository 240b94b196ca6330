#pragma once
// The register's side of the command table (ui/common/CommandTable): the actions it creates,
// their icons, and the menus and tool bars filled from the table's places.
#include "ui/common/CommandTable.h"

#include <QHash>
#include <QIcon>

#include <functional>

class QAction;
class QWidget;

namespace toreval::MainCommands {

// The icon of a command: its standard icon, or its letter drawn on its colour.
QIcon iconOf(const CommandTable::Command &command);
QIcon letterIcon(const QString &letter, const QColor &color);

// One action per command of the table, owned by owner and named as the table names it;
// a toggle starts checked.
QHash<int, QAction *> createActions(QWidget *owner);

// Adds the commands of a place to a menu or tool bar, with a separator between groups.
void addEntries(QWidget *target, CommandTable::Place place, const std::function<QAction *(int no)> &action);

} // namespace toreval::MainCommands
