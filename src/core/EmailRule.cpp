/*
 * Checks e-mail addresses against a fixed character set and shape, and builds the texts and URL
 * that a double click opens. mailtoText and homepageText trim the typed text first, and
 * homepageUrl builds on homepageText.
 */
#include "EmailRule.h"

namespace toreval {

bool isValidEmail(const QString &address)
{
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                             u == '-' || u == '.' || u == '_' || u == '@';
        if (!allowed)
            return false;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0 || address.contains(QLatin1String("..")))
        return false;
    if (at == 0)
        return false;
    const QString domain = address.mid(at + 1);
    if (domain.size() <= 3)
        return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot >= 0 && domain.size() - 1 - dot >= 3;
}

QString mailtoText(const QString &typed)
{
    const QString address = typed.trimmed();
    if (!isValidEmail(address))
        return {};
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject");
}

QString homepageText(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    if (text.contains(QLatin1String("http:"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("https:"), Qt::CaseInsensitive))
        return text;
    return QStringLiteral("http:\\\\") + text;
}

QUrl homepageUrl(const QString &typed)
{
    QString text = homepageText(typed);
    if (text.isEmpty())
        return {};
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace toreval
