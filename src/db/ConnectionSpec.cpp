/*
 * Builds, parses and renders descriptions of a database connection. fromConnInfo and fromSettings
 * fill the named fields and pass every other keyword to setOption, which keeps only keywords in
 * passThroughOptions, in the order they were first given. driverOptions and conninfo render the
 * same data in two formats: ';'-joined for the Qt PostgreSQL driver, and a blank-joined conninfo
 * without the password for the server's client programs. driver(), describe() and
 * openableElsewhere() hand the work to the EngineDriver of the engine.
 */
#include "ConnectionSpec.h"

#include "EngineDriver.h"
#include "core/IniSettings.h"

#include <QStringList>

namespace toreval {

ConnectionSpec ConnectionSpec::sqlite(const QString &file)
{
    // Only the engine and the file are set; the server fields keep their defaults.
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
        // A key with no '=' after it ends the parse, and the rest of the string is ignored.
        // Example: in "host=db port 5432" the host is set, then parsing stops at "port".
        if (i >= n || conninfo[i] != QLatin1Char('='))
            break;
        ++i;
        while (i < n && conninfo[i].isSpace())
            ++i;
        QString value;
        // Inside quotes a backslash takes the next character literally: 'a\'b' gives a'b. An
        // unterminated quote takes everything up to the end of the string.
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
        // host and hostaddr fill the same field, so whichever comes later wins. A non-numeric port
        // becomes 0, and conninfo() then leaves the port out.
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
        else
            s.setOption(key, value);
    }
    return s;
}

ConnectionSpec ConnectionSpec::fromSettings(const IniSettings &settings)
{
    const QString sec = QStringLiteral("database");
    ConnectionSpec s;
    s.engine = Engine::PostgreSQL;
    // The defaults are localhost, 5432 and toreval. No password is read from the settings.
    s.host = settings.readString(sec, QStringLiteral("host"), QStringLiteral("localhost")).trimmed();
    s.port = settings.readInteger(sec, QStringLiteral("port"), 5432);
    s.dbname = settings.readString(sec, QStringLiteral("dbname"), QStringLiteral("toreval")).trimmed();
    s.user = settings.readString(sec, QStringLiteral("user")).trimmed();
    for (const QString &key : passThroughOptions())
        s.setOption(key, settings.readString(sec, key).trimmed());
    return s;
}

const QStringList &ConnectionSpec::passThroughOptions()
{
    // A function-local static, built on the first call and shared after that.
    static const QStringList keys = {
        QStringLiteral("sslmode"),          QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),          QStringLiteral("sslkey"),
        QStringLiteral("sslcrl"),           QStringLiteral("sslcrldir"),
        QStringLiteral("sslsni"),           QStringLiteral("sslcompression"),
        QStringLiteral("ssl_min_protocol_version"), QStringLiteral("ssl_max_protocol_version"),
        QStringLiteral("requirepeer"),      QStringLiteral("channel_binding"),
        QStringLiteral("gssencmode"),       QStringLiteral("krbsrvname"),
        QStringLiteral("connect_timeout"),  QStringLiteral("application_name"),
        QStringLiteral("options"),          QStringLiteral("target_session_attrs"),
        QStringLiteral("keepalives"),       QStringLiteral("keepalives_idle"),
        QStringLiteral("keepalives_interval"), QStringLiteral("keepalives_count"),
        QStringLiteral("tcp_user_timeout"), QStringLiteral("service"),
        QStringLiteral("passfile"),         QStringLiteral("client_encoding"),
    };
    return keys;
}

void ConnectionSpec::setOption(const QString &key, const QString &value)
{
    // Keys are trimmed and lowered before the check, so "SSLMode" is stored as "sslmode".
    const QString k = key.trimmed().toLower();
    if (!passThroughOptions().contains(k))
        return;
    // A repeated key replaces its value in place and keeps its first position; an empty value
    // removes it.
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].first == k) {
            if (value.isEmpty())
                options.removeAt(i);
            else
                options[i].second = value;
            return;
        }
    }
    if (!value.isEmpty())
        options.append({k, value});
}

QString ConnectionSpec::option(const QString &key) const
{
    // The comparison is exact, and stored keys are lowercase, so a caller must pass the key in
    // lowercase.
    for (const auto &o : options)
        if (o.first == key)
            return o.second;
    return QString();
}

namespace {
// A conninfo value: quoted when it holds a blank, a quote or a backslash (or is empty).
QString conninfoValue(QString v)
{
    // Examples: "db1" stays db1, "my db" becomes 'my db', "O'Neil" becomes 'O\'Neil', and an empty
    // value becomes ''.
    if (!v.isEmpty() && !v.contains(QLatin1Char(' ')) && !v.contains(QLatin1Char('\'')) && !v.contains(QLatin1Char('\\')))
        return v;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
} // namespace

QString ConnectionSpec::driverOptions() const
{
    // The driver joins the options with blanks into one conninfo: a value with a blank, a
    // quote or a backslash is quoted the conninfo way. A ';' would split the option and is
    // not allowed in a value.
    QStringList parts;
    // The default is put first only when no timeout was given. Example: a spec with only
    // sslmode=require gives "connect_timeout=5;sslmode=require".
    if (option(QStringLiteral("connect_timeout")).isEmpty())
        parts << QStringLiteral("connect_timeout=5");
    for (const auto &o : options) {
        QString v = o.second;
        v.remove(QLatin1Char(';'));
        parts << o.first + QLatin1Char('=') + conninfoValue(v);
    }
    return parts.join(QLatin1Char(';'));
}

QString ConnectionSpec::conninfo() const
{
    QStringList parts;
    // host and user are left out when blank, and port is left out unless it is positive. dbname is
    // always written, as '' when it is empty.
    if (!host.trimmed().isEmpty())
        parts << QStringLiteral("host=") + conninfoValue(host.trimmed());
    if (port > 0)
        parts << QStringLiteral("port=%1").arg(port);
    parts << QStringLiteral("dbname=") + conninfoValue(dbname);
    if (!user.trimmed().isEmpty())
        parts << QStringLiteral("user=") + conninfoValue(user.trimmed());
    for (const auto &o : options)
        parts << o.first + QLatin1Char('=') + conninfoValue(o.second);
    return parts.join(QLatin1Char(' '));
}

const EngineDriver &ConnectionSpec::driver() const
{
    return EngineDriver::of(engine);
}

bool ConnectionSpec::openableElsewhere() const
{
    return driver().openableElsewhere(*this);
}

QString ConnectionSpec::describe() const
{
    return driver().describe(*this);
}

} // namespace toreval
