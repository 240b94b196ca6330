/*
 * Category matching and filter-building helpers for asset searches, working on the plain
 * AssetFilter data.
 */
#include "AssetFilter.h"

#include <QRegularExpression>

namespace toreval {

bool categoryContains(const QString &chosenPath, const QString &assetPath)
{
    const QString chosen = chosenPath.trimmed();
    // A blank chosen path matches every asset.
    if (chosen.isEmpty())
        return true;
    if (assetPath.compare(chosen, Qt::CaseInsensitive) == 0)
        return true;
    // Appending the separator makes only real sub-categories match, because a sibling name that
    // merely shares the prefix lacks the backslash at that position.
    const QString below = chosen.endsWith(QLatin1Char('\\')) ? chosen : chosen + QLatin1Char('\\');
    return assetPath.startsWith(below, Qt::CaseInsensitive);
}

void AssetFilter::setCategoryText(const QString &text, AssetCriterion::Op typedOp)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    // A tree path replaces any earlier categoryPath. Typed text is appended instead, so repeated
    // calls add further F_type criteria.
    if (t.startsWith(QLatin1String("\\\\")))
        categoryPath = t;
    else
        criteria << AssetCriterion{QStringLiteral("F_type"), typedOp, t};
}

bool isPlainColumnName(const QString &name)
{
    // The static pattern is compiled once and reused on every call.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

} // namespace toreval
