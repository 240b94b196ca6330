/*
 * Turns an operator's rights into a map from object name to visible and applies it to a main
 * window's actions and menus. rightCodes() builds the catalogue once from the command table, and
 * grantedRightCodes() asks the data module which of those codes the logged-in operator holds.
 * rightsVisibility() derives a flag for each object name, and applyVisibility() pushes the flags
 * onto the window. ApplyRights() chains these steps, and triggerIfVisible() guards commands run
 * without the user choosing them.
 */
#include "Rights.h"

#include "ui/common/CommandRights.h"
#include "ui/common/CommandTable.h"
#include "ui/common/LoginState.h"
#include "ui/common/TdmData.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace toreval {

const QStringList &rightCodes()
{
    // The commands of the rights catalogue: those of the command table gated by their own number.
    static const QStringList codes = [] {
        QStringList list;
        for (const CommandTable::Command &c : CommandTable::commands())
            if (c.no >= 101 && c.no <= 505 && c.right && QString::fromLatin1(c.right) == QString::number(c.no))
                list << QString::number(c.no);
        // All codes are three digits, so this string sort gives the same order as a numeric sort.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return codes;
}

bool isAdministrator(const QString &operatorName)
{
    return operatorName.trimmed().toLower() == QLatin1String("admin");
}

QHash<QString, bool> rightsVisibility(const QString &operatorName, const QSet<QString> &grantedCodes)
{
    const bool admin = isAdministrator(operatorName);
    QHash<QString, bool> v;
    for (const QString &code : rightCodes())
        v.insert(QStringLiteral("Action") + code, admin || grantedCodes.contains(code));
    v.insert(QStringLiteral("Action408"), true);

    // QHash::value() yields false for a missing key, so a right code the map lacks counts as
    // hidden.
    auto shown = [&v](const QString &code) { return v.value(QStringLiteral("Action") + code); };
    auto anyOf = [&](const QString &menuDigit) {
        for (const QString &code : rightCodes())
            if (code.startsWith(menuDigit) && shown(code))
                return true;
        return false;
    };
    // A menu stays visible while any catalogue command whose code starts with its digit is shown.
    // For example, holding only 203 makes mi200 visible.
    v.insert(QStringLiteral("mi100"), anyOf(QStringLiteral("1")));
    v.insert(QStringLiteral("mi200"), anyOf(QStringLiteral("2")));
    v.insert(QStringLiteral("mi300"), anyOf(QStringLiteral("3")));
    v.insert(QStringLiteral("mi400"), anyOf(QStringLiteral("4")));
    v.insert(QStringLiteral("mi500"), anyOf(QStringLiteral("5")));
    // The record pane's commands follow the right that gates them.
    for (int no : {901, 902, 903, 904, 906, 907, 908})
        v.insert(QStringLiteral("Action%1").arg(no), shown(CommandRights::rightOf(no)));
    v.insert(QStringLiteral("nEditZC"), shown(QStringLiteral("202")));
    // A named command of the register gated by a right of the catalogue follows that right.
    for (const CommandTable::Command &c : CommandTable::commands())
        if (c.objectName && c.right && !v.contains(c.name()))
            v.insert(c.name(), shown(QString::fromLatin1(c.right)));
    return v;
}

QSet<QString> grantedRightCodes()
{
    QSet<QString> granted;
    TdmData *dm = TdmData::instance();
    // With no data module the set is empty, so a non-administrator sees only what needs no right,
    // such as Action408.
    if (!dm)
        return granted;
    for (const QString &code : rightCodes())
        if (dm->HasRight(code))
            granted.insert(code);
    return granted;
}

void applyVisibility(QWidget *window, const QHash<QString, bool> &visibility)
{
    if (!window)
        return;
    // findChildren() searches recursively, so actions nested in menus and toolbars are reached.
    // Objects whose names are not in the map keep their current visibility.
    const auto actions = window->findChildren<QAction *>();
    for (QAction *a : actions) {
        const auto it = visibility.constFind(a->objectName());
        if (it != visibility.constEnd())
            a->setVisible(it.value());
    }
    const auto menus = window->findChildren<QMenu *>();
    for (QMenu *m : menus) {
        const auto it = visibility.constFind(m->objectName());
        if (it != visibility.constEnd())
            m->menuAction()->setVisible(it.value());
    }
}

void ApplyRights(QWidget *mainWindow, const QString &operatorName)
{
    // The administrator needs no lookup: he holds every right.
    const QSet<QString> granted = isAdministrator(operatorName) ? QSet<QString>() : grantedRightCodes();
    applyVisibility(mainWindow, rightsVisibility(operatorName, granted));
}

void ApplyRights(QWidget *mainWindow)
{
    ApplyRights(mainWindow, LoginState::instance().CurrentOperator);
}

bool triggerIfVisible(QAction *action)
{
    // A null, hidden or disabled action is not run, and the caller gets false.
    if (!action || !action->isVisible() || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

} // namespace toreval
