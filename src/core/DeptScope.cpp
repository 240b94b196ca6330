/*
 * Builds the department part of an asset query and tests single departments against the operator's
 * scope. It also converts department lists between the stored quoted form and the form people
 * read. The constructor normalises the scope and parses the list once, so clause(), values() and
 * permits() all work from the same names in the same order. Callers must bind values() to the
 * placeholders of clause() taken from the same object, because both walk the list in one order.
 */
#include "DeptScope.h"

namespace toreval {

// Any scope other than 1 or 2 becomes AllDepts, so no later method ever sees an unknown scope.
DeptScope::DeptScope(int scope, const QString &ownDept, const QString &permittedList)
    : m_scope(scope == OwnDept || scope == ListedDepts ? scope : AllDepts), m_ownDept(ownDept),
      m_permittedDepts(parseDeptList(permittedList))
{
}

QString DeptScope::clause(const QString &column) const
{
    switch (m_scope) {
    case OwnDept:
        return QStringLiteral("and (%1 = ?) ").arg(column);
    case ListedDepts: {
        // An empty list gives a condition that is always false, so the query returns no rows
        // instead of every row; values() then gives no values, matching the zero placeholders.
        if (m_permittedDepts.isEmpty())
            return QStringLiteral("and (1=0) ");
        // One "?" per listed name: three names give "and (F_useDept in (?,?,?)) ", bound in list
        // order by values().
        QStringList marks;
        for (qsizetype i = 0; i < m_permittedDepts.size(); ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("and (%1 in (%2)) ").arg(column, marks.join(QLatin1Char(',')));
    }
    default:
        return {};
    }
}

bool DeptScope::permits(const QString &dept) const
{
    const QString d = dept.trimmed();
    if (m_scope == OwnDept)
        return d.compare(m_ownDept.trimmed(), Qt::CaseInsensitive) == 0;
    if (m_scope == ListedDepts)
        return m_permittedDepts.contains(d, Qt::CaseInsensitive);
    return true;
}

QVariantList DeptScope::values() const
{
    QVariantList result;
    if (m_scope == OwnDept) {
        result << m_ownDept;
    } else if (m_scope == ListedDepts) {
        for (const QString &name : m_permittedDepts)
            result << name;
    }
    return result;
}

QStringList DeptScope::parseDeptList(const QString &text)
{
    QStringList names;
    const QChar quote = QLatin1Char('\'');
    const QChar comma = QLatin1Char(',');
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Example: "'A''B', C" gives the quoted name A'B; the scan then skips to the comma, skips the
    // comma and the blank, and reads the unquoted C, giving ["A'B","C"].
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == comma) {
            ++i;
            continue;
        }
        QString name;
        if (c == quote) {
            ++i;
            while (i < n) {
                if (text.at(i) == quote) {
                    // A doubled quote inside quoted text stands for one quote character and does
                    // not end the name.
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        name += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text.at(i++);
            }
            // Anything up to the next comma after the closing quote is not part of a name.
            while (i < n && text.at(i) != comma)
                ++i;
        } else {
            while (i < n && text.at(i) != comma)
                name += text.at(i++);
            name = name.trimmed();
        }
        // A quoted empty name ('') is kept as an empty entry. An unquoted name is never empty,
        // because leading blanks and commas were skipped.
        names << name;
    }
    return names;
}

QString DeptScope::formatDeptList(const QStringList &names)
{
    QStringList quoted;
    // The name is taken by value, so replace() changes a copy and not the caller's list.
    for (QString name : names)
        quoted << QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

QString DeptScope::readableDeptList(const QString &stored)
{
    return parseDeptList(stored).join(QStringLiteral("、"));
}

QString DeptScope::deptListFromReadable(const QString &text)
{
    // Text with any quote counts as the stored form; it is parsed and re-formatted so that spacing
    // between names is normalised.
    if (text.contains(QLatin1Char('\'')))
        return formatDeptList(parseDeptList(text));
    QString plain = text;
    // Both full-width separators become plain commas, so parseDeptList splits on them as well.
    plain.replace(QStringLiteral("、"), QStringLiteral(",")).replace(QStringLiteral("，"), QStringLiteral(","));
    QStringList names = parseDeptList(plain);
    names.removeAll(QString());
    return formatDeptList(names);
}

} // namespace toreval
