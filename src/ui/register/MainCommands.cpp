/*
 * Builds the register's actions from the command table and puts them in menus and tool bars.
 * createActions makes one action per command, keyed by the command's number. iconOf gives each
 * action a standard style icon or a drawn letter tile. addEntries fills a target from a place's
 * list of numbers, using a lookup the caller passes in to turn each number into an action.
 */
#include "MainCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>

namespace toreval::MainCommands {

QIcon letterIcon(const QString &letter, const QColor &color)
{
    // The tile is 24 x 24 on a transparent ground: a rounded square inset by one pixel in the
    // colour, with the letter centred in white bold 14-pixel type.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, letter);
    return QIcon(pm);
}

QIcon iconOf(const CommandTable::Command &command)
{
    // A negative standard-icon number means there is none, so a set letter is drawn instead. With
    // neither, the command gets an empty icon.
    if (command.icon.standardIcon >= 0)
        return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(command.icon.standardIcon));
    if (command.icon.letter)
        return letterIcon(QString::fromUtf8(command.icon.letter), command.icon.color);
    return QIcon();
}

QHash<int, QAction *> createActions(QWidget *owner)
{
    QHash<int, QAction *> actions;
    for (const CommandTable::Command &c : CommandTable::commands()) {
        auto *a = new QAction(iconOf(c), QObject::tr(c.caption), owner);
        a->setObjectName(c.name());
        a->setCheckable(c.checkable);
        // setChecked has no effect on an action that is not checkable, so passing checkable here
        // only touches toggles.
        a->setChecked(c.checkable);
        actions.insert(c.no, a);
    }
    return actions;
}

void addEntries(QWidget *target, CommandTable::Place place, const std::function<QAction *(int no)> &action)
{
    for (int no : CommandTable::entries(place)) {
        // Number 0 in a place's list stands for a separator. On a target that is neither a menu
        // nor a tool bar, it is dropped.
        if (no != 0)
            target->addAction(action(no));
        else if (auto *menu = qobject_cast<QMenu *>(target))
            menu->addSeparator();
        else if (auto *bar = qobject_cast<QToolBar *>(target))
            bar->addSeparator();
    }
}

} // namespace toreval::MainCommands
