#include "Rights.h"

#include "ui/common/CommandRights.h"
#include "ui/common/LoginState.h"
#include "ui/common/TdmData.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace toreval {

const QStringList &rightCodes()
{
    static const QStringList codes = {
        QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("104"),
        QStringLiteral("105"), QStringLiteral("106"), QStringLiteral("107"), QStringLiteral("201"),
        QStringLiteral("202"), QStringLiteral("203"), QStringLiteral("204"), QStringLiteral("205"),
        QStringLiteral("206"), QStringLiteral("207"), QStringLiteral("208"), QStringLiteral("209"),
        QStringLiteral("210"), QStringLiteral("211"), QStringLiteral("212"), QStringLiteral("213"),
        QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("303"), QStringLiteral("304"),
        QStringLiteral("305"), QStringLiteral("306"), QStringLiteral("307"), QStringLiteral("308"),
        QStringLiteral("401"), QStringLiteral("402"), QStringLiteral("403"), QStringLiteral("404"),
        QStringLiteral("405"), QStringLiteral("406"), QStringLiteral("407"), QStringLiteral("501"),
        QStringLiteral("502"), QStringLiteral("503"), QStringLiteral("504"), QStringLiteral("505"),
    };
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

    auto shown = [&v](const QString &code) { return v.value(QStringLiteral("Action") + code); };
    auto anyOf = [&](const QString &menuDigit) {
        for (const QString &code : rightCodes())
            if (code.startsWith(menuDigit) && shown(code))
                return true;
        return false;
    };
    v.insert(QStringLiteral("mi100"), anyOf(QStringLiteral("1")));
    v.insert(QStringLiteral("mi200"), anyOf(QStringLiteral("2")));
    v.insert(QStringLiteral("mi300"), anyOf(QStringLiteral("3")));
    v.insert(QStringLiteral("mi400"), anyOf(QStringLiteral("4")));
    v.insert(QStringLiteral("mi500"), anyOf(QStringLiteral("5")));
    // The record pane's commands follow the right that gates them.
    for (int no : {901, 902, 903, 904, 906, 907, 908})
        v.insert(QStringLiteral("Action%1").arg(no), shown(CommandRights::rightOf(no)));
    v.insert(QStringLiteral("nEditZC"), shown(QStringLiteral("202")));
    return v;
}

QSet<QString> grantedRightCodes()
{
    QSet<QString> granted;
    TdmData *dm = TdmData::instance();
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
    if (!action || !action->isVisible() || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

} // namespace toreval
