/*
 * Computes category codes and category paths. Codes grow by one three-digit group per level:
 * prefixForNext gives the prefix to search, the caller finds the highest code among that prefix
 * and its direct children, and nextCodeFromMax turns it into the next free code. Paths start at a
 * two-backslash root with one backslash between names.
 */
#include "CategoryCode.h"

namespace toreval {

namespace {
const QString kRootPath = QStringLiteral("\\\\");
}

QString rootCode()
{
    return QStringLiteral("000");
}

QString prefixForNext(const QString &code, int mode)
{
    if (mode == NextSiblingCode)
        return code.size() > kCategoryGroupLength ? code.left(code.size() - kCategoryGroupLength) : QString();
    return code == rootCode() ? QString() : code;
}

std::optional<QString> nextCodeFromMax(const QString &code, const QString &maxCode, int mode)
{
    // In child mode the root code stands for the empty parent, so its children become first-level
    // codes.
    const QString given = (mode != NextSiblingCode && code == rootCode()) ? QString() : code;
    QString m = maxCode;
    if (mode == NextSiblingCode) {
        if (m.size() != given.size())
            m = m.left(given.size());
    } else if (m.size() == given.size()) {
        m += rootCode();
    }
    // Sibling mode with an empty maxCode cuts m to "", so the result is "001".
    if (m.size() < kCategoryGroupLength)
        return QStringLiteral("001");

    const QString head = m.left(m.size() - kCategoryGroupLength);
    const QString group = m.right(kCategoryGroupLength);
    for (const QChar c : group) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int next = group.toInt() + 1;
    if (next > 999)
        return std::nullopt;
    // The number is zero-padded to three digits, so 6 becomes "006".
    return head + QStringLiteral("%1").arg(next, kCategoryGroupLength, 10, QLatin1Char('0'));
}

QString collapseCategoryPath(const QString &path)
{
    QString result = path;
    // A single left-to-right pass, in which replaced text is not scanned again.
    result.replace(QStringLiteral("\\\\\\"), kRootPath);
    return result;
}

QString categoryPath(const QStringList &namesFromTop)
{
    // The path starts with one backslash and each name adds its own, so ["A","B"] gives "\\A\B".
    QString path = QStringLiteral("\\");
    for (const QString &name : namesFromTop)
        path += QLatin1Char('\\') + name;
    // Without this, an empty list would leave a single backslash.
    if (namesFromTop.isEmpty())
        path = kRootPath;
    return collapseCategoryPath(path);
}

QString childCategoryPath(const QString &parentPath, const QString &name)
{
    // The trim is used only in the comparison. Under the root the name follows the two backslashes
    // directly, so "A" gives "\\A".
    const QString path =
        parentPath.trimmed() == kRootPath ? kRootPath + name : parentPath + QLatin1Char('\\') + name;
    return collapseCategoryPath(path);
}

} // namespace toreval
