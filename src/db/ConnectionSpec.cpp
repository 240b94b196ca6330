#include "ConnectionSpec.h"

#include <QStringList>

namespace toreval {

ConnectionSpec ConnectionSpec::sqlite(const QString &file)
{
    ConnectionSpec s;
    s.engine = Engine::SQLite;
    s.file = file;
    return s;
}

ConnectionSpec ConnectionSpec::fromConnInfo(const QString &conninfo)
{
    ConnectionSpec s;
    s.engine = Engine::PostgreSQL;
    // key=value pairs separated by blanks; a value may be quoted with single quotes.
    int i = 0;
    const int n = conninfo.size();
    while (i < n) {
        while (i < n && conninfo[i].isSpace())
            ++i;
        const int keyStart = i;
        while (i < n && conninfo[i] != QLatin1Char('=') && !conninfo[i].isSpace())
            ++i;
        const QString key = conninfo.mid(keyStart, i - keyStart).toLower();
        while (i < n && conninfo[i].isSpace())
            ++i;
        if (i >= n || conninfo[i] != QLatin1Char('='))
            break;
        ++i;
        while (i < n && conninfo[i].isSpace())
            ++i;
        QString value;
        if (i < n && conninfo[i] == QLatin1Char('\'')) {
            ++i;
            while (i < n && conninfo[i] != QLatin1Char('\'')) {
                if (conninfo[i] == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += conninfo[i++];
            }
            ++i;
        } else {
            while (i < n && !conninfo[i].isSpace())
                value += conninfo[i++];
        }
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt();
        else if (key == QLatin1String("dbname"))
            s.dbname = value;
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("password"))
            s.password = value;
    }
    return s;
}

QString ConnectionSpec::describe() const
{
    if (engine == Engine::SQLite)
        return QStringLiteral("SQLite %1").arg(file);
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(dbname);
}

} // namespace toreval
