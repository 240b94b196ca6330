// toreval-cli: headless commands on the database.
#include "core/AppPaths.h"
#include "core/IniSettings.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

using namespace toreval;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usage()
{
    err() << "usage: toreval-cli [--home DIR | --db FILE | --pg CONNINFO] COMMAND\n"
             "\n"
             "  --home DIR     program folder holding config.ini and data/ (default: $TOREVAL_HOME or the\n"
             "                 program's own folder)\n"
             "  --db FILE      an SQLite database file\n"
             "  --pg CONNINFO  a PostgreSQL server, e.g. \"host=127.0.0.1 port=5432 dbname=toreval user=me\"\n"
             "\n"
             "commands:\n"
             "  init           create the database (or open and migrate it) and say what was done\n"
             "  info           print the schema version and the row count of every table\n";
    err().flush();
    return 2;
}

struct Target
{
    ConnectionSpec spec;
    bool ok = true;
};

// The database the options name; --home follows the settings file like the program does.
Target resolveTarget(const QString &home, const QString &dbFile, const QString &pg)
{
    Target t;
    if (!pg.isEmpty()) {
        t.spec = ConnectionSpec::fromConnInfo(pg);
        return t;
    }
    if (!dbFile.isEmpty()) {
        t.spec = ConnectionSpec::sqlite(QFileInfo(dbFile).absoluteFilePath());
        return t;
    }
    if (!home.isEmpty())
        AppPaths::setProgramFolderOverride(home);
    IniSettings settings(AppPaths::settingsFile());
    const QString driver = settings.readString(QStringLiteral("database"), QStringLiteral("driver")).toLower();
    if (driver == QLatin1String("qpsql") || driver == QLatin1String("postgresql") || driver == QLatin1String("pg")) {
        t.spec.engine = Engine::PostgreSQL;
        t.spec.host = settings.readString(QStringLiteral("database"), QStringLiteral("host"), QStringLiteral("localhost"));
        t.spec.port = settings.readInteger(QStringLiteral("database"), QStringLiteral("port"), 5432);
        t.spec.dbname = settings.readString(QStringLiteral("database"), QStringLiteral("dbname"), QStringLiteral("toreval"));
        t.spec.user = settings.readString(QStringLiteral("database"), QStringLiteral("user"));
        return t;
    }
    QString ds = settings.readString(QStringLiteral("config"), QStringLiteral("ds")).trimmed();
    const QString folder = ds.isEmpty() ? AppPaths::defaultDataFolder() : AppPaths::withTrailingSlash(ds);
    t.spec = ConnectionSpec::sqlite(folder + Schema::databaseFileName());
    return t;
}

std::unique_ptr<Database> openExisting(const ConnectionSpec &spec)
{
    QString error;
    std::unique_ptr<Database> db = Schema::openPrepared(spec, &error);
    if (!db)
        err() << "cannot open " << spec.describe() << ": " << error << "\n";
    return db;
}

int cmdInit(const ConnectionSpec &spec)
{
    QString error;
    if (spec.engine == Engine::SQLite && !QFileInfo::exists(spec.file)) {
        std::unique_ptr<Database> db = Schema::createSqlitePrepared(spec.file, &error);
        if (!db) {
            err() << "cannot create " << spec.describe() << ": " << error << "\n";
            return 1;
        }
        out() << "created " << spec.describe() << " at schema version " << Schema::latestVersion() << "\n";
        return 0;
    }
    QStringList steps;
    std::unique_ptr<Database> db = Schema::openPrepared(spec, &error, &steps);
    if (!db) {
        err() << "cannot open " << spec.describe() << ": " << error << "\n";
        return 1;
    }
    if (steps.isEmpty()) {
        out() << spec.describe() << " is current at schema version " << Schema::latestVersion() << "\n";
    } else {
        out() << "migrated " << spec.describe() << ":\n";
        for (const QString &s : steps)
            out() << "  " << s << "\n";
    }
    return 0;
}

int cmdInfo(const ConnectionSpec &spec)
{
    std::unique_ptr<Database> db = openExisting(spec);
    if (!db)
        return 1;
    out() << "database: " << spec.describe() << "\n";
    out() << "schema version: " << Schema::version(*db) << "\n";
    for (const TableDef &t : Schema::tables()) {
        if (t.temporary)
            continue;
        const int n = db->scalar(QStringLiteral("select count(*) from %1").arg(t.name)).toInt();
        out() << QStringLiteral("%1 %2\n").arg(t.name, -12).arg(n);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString home, dbFile, pg;
    int targets = 0;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (args.isEmpty())
            return usage();
        if (opt == QLatin1String("--home"))
            home = args.takeFirst();
        else if (opt == QLatin1String("--db"))
            dbFile = args.takeFirst();
        else if (opt == QLatin1String("--pg"))
            pg = args.takeFirst();
        else
            return usage();
        ++targets;
    }
    if (targets > 1 || args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    const Target target = resolveTarget(home, dbFile, pg);
    int rc;
    if (command == QLatin1String("init") && args.isEmpty())
        rc = cmdInit(target.spec);
    else if (command == QLatin1String("info") && args.isEmpty())
        rc = cmdInfo(target.spec);
    else
        return usage();
    out().flush();
    err().flush();
    return rc;
}
