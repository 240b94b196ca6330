// toreval-cli: headless commands on the database.
#include "core/AppPaths.h"
#include "core/IniSettings.h"
#include "db/DatabaseCheck.h"
#include "db/EngineDriver.h"
#include "db/DemoData.h"
#include "db/DepreciationRun.h"
#include "db/Schema.h"
#include "io/MaintenanceCommands.h"
#include "reports/ReportCommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace toreval;

namespace {

// The shared text stream on the standard output. It is created on first use and kept for the whole
// run, so every command writes through one buffer. It must be flushed before anything writes to
// stdout by another route (writeWholeCsv) and before main returns.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
// The standard-error counterpart of out(). The catch handlers in main flush it themselves before
// returning 1.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// The usage text: asked for (--help), on the standard output with exit code 0; after a wrong
// command line, on the standard error with exit code 2.
int usage(bool asked = false)
{
    // When the user asked for help, the text goes to stdout with exit code 0. After a wrong
    // command line it goes to stderr with exit code 2.
    QTextStream &to = asked ? out() : err();
    to << "usage: toreval-cli [--home DIR | --db FILE | --pg CONNINFO] COMMAND\n"
             "\n"
             "  --home DIR     program folder holding config.ini and data/ (default: $TOREVAL_HOME or the\n"
             "                 program's own folder)\n"
             "  --db FILE      an SQLite database file\n"
             "  --pg CONNINFO  a PostgreSQL server, e.g. \"host=127.0.0.1 port=5432 dbname=toreval user=me\"\n"
             "\n"
             "commands:\n"
             "  init           create the database (or open and migrate it) and say what was done\n"
             "  info           print the schema version and the row count of every table\n"
             "  check          check the database: integrity of its pages and indexes, and every table\n"
             "                 and column of this version; exit code 0 when sound, 1 otherwise\n"
             "  demo --assets N [--seed S]\n"
             "                 fill an empty database with N generated assets, their categories, code\n"
             "                 lists and records (the same seed gives the same data on the same day)\n"
             "  depreciation --month YYYY-MM [--boundary strict|inclusive] [--output FILE]\n"
             "                 depreciation of every asset for the month, as CSV:\n"
             "                 F_code,F_name,F_method,F_curMonths,F_curYears,F_ytMonths,F_curZJ,F_leijiZJ,F_endZJ\n"
             "  annual --year YYYY [--output FILE]\n"
             "                 depreciation of every asset in each month of the year, as CSV:\n"
             "                 F_code,F_name,F_method,F_1,...,F_12,F_NDzj\n"
             "                 The CSV goes to FILE (replaced only when the whole run succeeded) or to\n"
             "                 the standard output (written only once the whole run succeeded); a run\n"
             "                 that fails writes no CSV at all and says why on the standard error.\n"
             "  backup --to FILE\n"
             "                 write a consistent backup of the database in use to FILE (a regular\n"
             "                 file; a database whose check finds damage is not backed up)\n"
             "  restore --from FILE\n"
             "                 replace the database in use with the backup in FILE (only a backup of\n"
             "                 this program is accepted; an older one is migrated; on a server it is\n"
             "                 refused, naming them, while other workstations are connected)\n"
             "  import --file PATH [--sheet NAME] [--on-duplicate refuse|skip|update] [--skip-invalid]\n"
             "                 add the rows of a sheet (.xls, .xlsx, .ods or .csv; by default the first\n"
             "                 sheet holding rows) to the register through the import mapping, in one\n"
             "                 transaction. A row whose code the register holds, or an earlier row of\n"
             "                 the file holds, refuses the import (refuse, the default), is skipped\n"
             "                 (skip), or updates that asset's mapped columns (update; a code repeated\n"
             "                 in the file is skipped). An invalid row refuses the import unless\n"
             "                 --skip-invalid skips it. Prints the rows of each kind and the counts\n"
             "                 written; the refused and skipped rows are named on the standard error.\n"
             "  report NAME --output FILE [--dept DEPT] [--category CATEGORY] [--scrapped]\n"
             "                 print the report template NAME (the program folder's Qr/NAME.xml, else the\n"
             "                 built-in one) through the program's report engine into FILE, a .pdf (the\n"
             "                 pages as the window prints them), .xlsx or .csv (the report's rows). The\n"
             "                 rows are the register's asset list: --dept keeps the assets of that\n"
             "                 department (an entry of the code list 使用部门), --category those of a\n"
             "                 category and its sub-categories (its name, or its path such as\n"
             "                 \"电子设备\\计算机\"), --scrapped lists scrapped assets too (包含已报废).\n"
             "                 The templates of the asset list print: frAssetBq, frAssetList,\n"
             "                 frAssetDeptList, frAssetTypeList, frAssetXD, and a template of the user's\n"
             "                 that reads nothing but frxDM. Templates whose rows come from another\n"
             "                 window (statistics, records, the asset card) are refused. FILE is written\n"
             "                 only when the whole report was; an unknown or damaged template, an\n"
             "                 unknown department or category, no assets, or a file that cannot be\n"
             "                 written says why on the standard error and exits with 1.\n"
             "  --help         print this text\n";
    // main often returns usage() directly, which skips the flushes at its end, so the text is
    // flushed here.
    to.flush();
    return asked ? 0 : 2;
}

// The database one run works on. main resolves it once into g_target before any command runs.
struct Target
{
    ConnectionSpec spec;
    bool ok = true;
    // Folder recorded as the backup folder of a database created here: beside a file named
    // with --db, otherwise the program folder's backup folder.
    QString backupFolder;
};

// createSqlite reads backupFolder from here, so main must assign it from resolveTarget before any
// command can create a database.
Target g_target;

// The database the options name; --home follows the settings file like the program does.
Target resolveTarget(const QString &home, const QString &dbFile, const QString &pg)
{
    // Precedence is --pg, then --db, then the settings file. main refuses more than one of --home,
    // --db and --pg, so at most one of the three strings is non-empty.
    Target t;
    if (!pg.isEmpty()) {
        // A server target leaves backupFolder empty, so createSqlite does not touch
        // SysInfo.F_BakPath for it.
        t.spec = ConnectionSpec::fromConnInfo(pg);
        return t;
    }
    if (!dbFile.isEmpty()) {
        const QFileInfo file(dbFile);
        t.spec = ConnectionSpec::sqlite(file.absoluteFilePath());
        // Example: --db /data/a.db gives the file /data/a.db and the backup folder
        // "/data/backup/", with the trailing slash added by withTrailingSlash.
        t.backupFolder = AppPaths::withTrailingSlash(file.absolutePath() + QStringLiteral("/backup"));
        return t;
    }
    // The override must come before AppPaths::settingsFile(), which locates the settings file from
    // the program folder.
    if (!home.isEmpty())
        AppPaths::setProgramFolderOverride(home);
    IniSettings settings(AppPaths::settingsFile());
    // The driver name is compared in lower case, so "QPSQL", "PostgreSQL", "Postgres" and "pg" in
    // any case all select the server.
    const QString driver = settings.readString(QStringLiteral("database"), QStringLiteral("driver")).toLower();
    if (driver == QLatin1String("qpsql") || driver == QLatin1String("postgresql") || driver == QLatin1String("postgres")
        || driver == QLatin1String("pg")) {
        t.spec = ConnectionSpec::fromSettings(settings);
        return t;
    }
    // An empty or blank config/ds value falls back to the default data folder. Otherwise the
    // trailing slash lets the file name be appended directly: "D:/x" becomes "D:/x/" followed by
    // the database file name.
    QString ds = settings.readString(QStringLiteral("config"), QStringLiteral("ds")).trimmed();
    const QString folder = ds.isEmpty() ? AppPaths::defaultDataFolder() : AppPaths::withTrailingSlash(ds);
    t.spec = ConnectionSpec::sqlite(folder + Schema::databaseFileName());
    t.backupFolder = AppPaths::defaultBackupFolder();
    return t;
}

// A new SQLite database with its backup folder set for where it lives.
std::unique_ptr<Database> createSqlite(const ConnectionSpec &spec, QString *error)
{
    // Only spec.file is used here; the rest of the spec plays no part in creating the file.
    std::unique_ptr<Database> db = Schema::createSqlitePrepared(spec.file, error);
    // The backup folder is recorded only when resolveTarget found one.
    if (db && !g_target.backupFolder.isEmpty())
        db->exec(QStringLiteral("update SysInfo set F_BakPath = ?"), {g_target.backupFolder});
    return db;
}

// An SQLite file must be whole before it is migrated or reported current.
bool refuseDamaged(const ConnectionSpec &spec)
{
    // The driver's diagnosis is read before anything opens the file. Only the two faults below
    // refuse; any other result lets the caller go on to open the database.
    const DatabaseCheck::Diagnosis d = spec.driver().diagnose(spec);
    if (d.fault == DatabaseCheck::Damaged) {
        err() << spec.describe() << " is damaged: " << d.detail << "\n"
              << "restore it from a backup; `toreval-cli check` lists what is damaged\n";
        return true;
    }
    if (d.fault == DatabaseCheck::NotADatabase) {
        // A file that is not a database is named by its path rather than by spec.describe().
        err() << spec.file << " is not a database file\n";
        return true;
    }
    return false;
}

std::unique_ptr<Database> openExisting(const ConnectionSpec &spec)
{
    // Read commands (info, depreciation, annual) open through here. Unlike openOrCreate it never
    // calls createSqlite; any opening error is printed with the target's description.
    if (refuseDamaged(spec))
        return nullptr;
    QString error;
    std::unique_ptr<Database> db = Schema::openPrepared(spec, &error);
    if (!db)
        err() << "cannot open " << spec.describe() << ": " << error << "\n";
    return db;
}

// There are three outcomes on stdout: created, already current, or migrated with one line per step
// that openPrepared reported. Each failure prints to stderr and returns 1.
int cmdInit(const ConnectionSpec &spec)
{
    QString error;
    // An absent database is created and reported at the latest version. The damage check below
    // applies only to a database that already exists.
    if (!spec.driver().databaseExists(spec)) {
        std::unique_ptr<Database> db = createSqlite(spec, &error);
        if (!db) {
            err() << "cannot create " << spec.describe() << ": " << error << "\n";
            return 1;
        }
        out() << "created " << spec.describe() << " at schema version " << Schema::latestVersion() << "\n";
        return 0;
    }
    if (refuseDamaged(spec))
        return 1;
    QStringList steps;
    std::unique_ptr<Database> db = Schema::openPrepared(spec, &error, &steps);
    if (!db) {
        err() << "cannot open " << spec.describe() << ": " << error << "\n";
        return 1;
    }
    // An empty step list means openPrepared changed nothing, so the database is reported as
    // current.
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
    // The version is read from the database after openPrepared has prepared it.
    out() << "schema version: " << Schema::version(*db) << "\n";
    for (const TableDef &t : Schema::tables()) {
        // Temporary tables are left out, so only the stored tables get a row count.
        if (t.temporary)
            continue;
        // The table names come from Schema::tables(), not from the command line. Each count is
        // printed as an int.
        const int n = db->scalar(QStringLiteral("select count(*) from %1").arg(t.name)).toInt();
        // A negative field width left-aligns the name in 12 characters, for example "SysInfo
        // 5".
        out() << QStringLiteral("%1 %2\n").arg(t.name, -12).arg(n);
    }
    return 0;
}

// A "verdict:" line always reaches stdout, even when the database is missing or cannot be opened,
// so a script can read it. The exit code is 0 only when r.ok().
int cmdCheck(const ConnectionSpec &spec)
{
    if (!spec.driver().databaseExists(spec)) {
        err() << "no database at " << spec.file << "\n";
        out() << "verdict: FAULTY (no database)\n";
        return 1;
    }
    // Opened as it is: a check neither migrates nor writes.
    QString error;
    std::unique_ptr<Database> db = Database::open(spec, &error);
    if (!db) {
        out() << "database: " << spec.describe() << "\n"
              << "cannot open: " << error << "\n"
              << "verdict: FAULTY (the database cannot be opened)\n";
        return 1;
    }
    // DatabaseCheck::run supplies the stored version and two problem lists. r.ok() decides both
    // the verdict and the exit code.
    const DatabaseCheckResult r = DatabaseCheck::run(*db);
    out() << "database: " << spec.describe() << "\n";
    out() << "schema version: " << r.version << " (this program: " << Schema::latestVersion() << ")\n";
    // "ok" is printed only for an empty list; otherwise each problem gets its own line.
    if (r.integrityProblems.isEmpty())
        out() << "integrity: ok\n";
    for (const QString &p : r.integrityProblems)
        out() << "integrity: " << p << "\n";
    if (r.schemaProblems.isEmpty())
        out() << "schema: ok\n";
    for (const QString &p : r.schemaProblems)
        out() << "schema: " << p << "\n";
    out() << (r.ok() ? "verdict: SOUND\n" : "verdict: FAULTY\n");
    return r.ok() ? 0 : 1;
}

// Options of a command: "--name value" pairs, each name at most once and from the allowed set.
bool parseCommandOptions(QStringList args, const QStringList &allowed, QHash<QString, QString> *values)
{
    // args is taken by value, so the caller's list is untouched. Example: "--assets 5 --assets 6"
    // fails on the repeat; a lone "--output" fails because no value follows; an empty list
    // succeeds with nothing inserted.
    while (!args.isEmpty()) {
        const QString name = args.takeFirst();
        if (!allowed.contains(name) || values->contains(name) || args.isEmpty())
            return false;
        // The value is taken verbatim, even if it starts with "--": "--output --month" stores
        // "--month" as the output file.
        values->insert(name, args.takeFirst());
    }
    return true;
}

// The database for a command that writes: an SQLite file that does not exist yet is created.
std::unique_ptr<Database> openOrCreate(const ConnectionSpec &spec)
{
    QString error;
    std::unique_ptr<Database> db;
    // An absent database is created; an existing one is opened (and prepared) only if
    // refuseDamaged passes. A damaged one yields nullptr, with its reason already printed by
    // refuseDamaged.
    if (!spec.driver().databaseExists(spec))
        db = createSqlite(spec, &error);
    else if (!refuseDamaged(spec))
        db = Schema::openPrepared(spec, &error);
    else
        return nullptr;
    if (!db)
        err() << "cannot open " << spec.describe() << ": " << error << "\n";
    return db;
}

int cmdDemo(const ConnectionSpec &spec, const QHash<QString, QString> &options)
{
    // --assets must parse as an integer of at least 0, and zero is accepted. Non-numeric or
    // negative input prints the usage and exits with 2.
    bool ok = false;
    const qlonglong assets = options.value(QStringLiteral("--assets")).toLongLong(&ok);
    if (!ok || assets < 0)
        return usage();
    // Without --seed the seed is 1. A given seed must parse as unsigned 64-bit, so "-1" is
    // refused.
    quint64 seed = 1;
    if (options.contains(QStringLiteral("--seed"))) {
        seed = options.value(QStringLiteral("--seed")).toULongLong(&ok);
        if (!ok)
            return usage();
    }
    // The database is opened, or created, only after both options are valid, so a bad command line
    // never creates a file.
    std::unique_ptr<Database> db = openOrCreate(spec);
    if (!db)
        return 1;
    DemoDataOptions o;
    o.assets = assets;
    o.seed = seed;
    // Only generation is timed, not opening or creating the database.
    QElapsedTimer timer;
    timer.start();
    // A DbError from generation ends the command with 1 here. Other exception types reach the
    // handlers around main.
    try {
        const DemoDataSummary s = DemoData::generate(*db, o);
        out() << "generated in " << spec.describe() << " (" << timer.elapsed() << " ms):\n"
              << "  categories  " << s.categories << "\n"
              << "  codes       " << s.codes << "\n"
              << "  assets      " << s.assets << " (" << s.scrapped << " scrapped)\n"
              << "  changes     " << s.changes << "\n"
              << "  repairs     " << s.repairs << "\n"
              << "  loans       " << s.loans << "\n"
              << "  accessories " << s.accessories << "\n"
              << "  documents   " << s.documents << "\n";
    } catch (const DbError &e) {
        err() << "demo data not written: " << e.text() << "\n";
        return 1;
    }
    return 0;
}

// Runs `write` and hands its CSV on only when it has succeeded: into `outputFile` through a
// file that replaces it at the end (QSaveFile), or, without a file, through a temporary file
// copied to the standard output afterwards. A failure (the database, or writing) leaves the
// target as it was, prints `failure` and the reason on the standard error and returns 1.
int writeWholeCsv(const QString &outputFile, const char *failure, const std::function<void(QIODevice &)> &write)
{
    // Every failure below throws DbError, so one catch prints all of them the same way.
    try {
        if (!outputFile.isEmpty()) {
            // QSaveFile writes to a temporary file and replaces outputFile only on commit(). If
            // write throws, the QSaveFile is destroyed without a commit and the old file stays as
            // it was.
            QSaveFile file(outputFile);
            if (!file.open(QIODevice::WriteOnly))
                throw DbError(QStringLiteral("cannot write %1: %2").arg(outputFile, file.errorString()));
            // A DbError thrown by the database while writing leaves this block, discarding the
            // uncommitted file.
            write(file);
            if (!file.commit())
                throw DbError(QStringLiteral("cannot write %1: %2").arg(outputFile, file.errorString()));
            return 0;
        }
        // The buffer is a QTemporaryFile, which by default removes itself when it goes out of
        // scope on either path.
        QTemporaryFile buffer;
        if (!buffer.open())
            throw DbError(QStringLiteral("cannot create a temporary file: %1").arg(buffer.errorString()));
        write(buffer);
        // Flushed and rewound so the reads below start at the first byte that was written.
        if (!buffer.flush() || !buffer.seek(0))
            throw DbError(QStringLiteral("cannot write a temporary file: %1").arg(buffer.errorString()));
        // Opening a QFile on the stdout FILE* by default leaves the handle open when stdOut is
        // destroyed.
        QFile stdOut;
        if (!stdOut.open(stdout, QIODevice::WriteOnly))
            throw DbError(QStringLiteral("cannot write to the standard output"));
        // Text already buffered in the shared stream goes out before the CSV, so the two are not
        // interleaved.
        out().flush();
        QByteArray chunk;
        // The CSV is copied in chunks of 1 << 20 = 1,048,576 bytes. An empty read ends the loop,
        // whether it means end of file or a read error.
        while (!(chunk = buffer.read(1 << 20)).isEmpty()) {
            // A short write is reported as a write failure.
            if (stdOut.write(chunk) != chunk.size())
                throw DbError(QStringLiteral("cannot write to the standard output: %1").arg(stdOut.errorString()));
        }
        // An empty read does not tell the end of the file from a read error, so the device's error
        // state is checked here.
        if (buffer.error() != QFileDevice::NoError)
            throw DbError(QStringLiteral("cannot read a temporary file: %1").arg(buffer.errorString()));
        if (!stdOut.flush())
            throw DbError(QStringLiteral("cannot write to the standard output: %1").arg(stdOut.errorString()));
        return 0;
    } catch (const DbError &e) {
        // failure is the caller's prefix, for example "depreciation failed: " followed by the
        // reason.
        err() << failure << e.text() << "\n";
        return 1;
    }
}

int cmdDepreciation(const ConnectionSpec &spec, const QHash<QString, QString> &options)
{
    // The static pattern is compiled once. It requires exactly four digits, a dash and two digits.
    static const QRegularExpression monthPattern(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QRegularExpressionMatch m = monthPattern.match(options.value(QStringLiteral("--month")));
    if (!m.hasMatch())
        return usage();
    // Day 28 exists in every month, so any month 01 to 12 gives a valid date; day 30 or 31 would
    // fail for February. Month "00" or "13" gives an invalid date and the usage is printed.
    const QDate month(m.captured(1).toInt(), m.captured(2).toInt(), 28);
    if (!month.isValid() || month.year() < 1)
        return usage();
    // The run starts from the statistics preset, and only the boundary can be changed. For
    // "strict" the preset's boundary is kept; any other word than strict or inclusive prints the
    // usage.
    DepreciationRunOptions o = DepreciationRunOptions::forStatistics();
    const QString boundary = options.value(QStringLiteral("--boundary"), QStringLiteral("strict"));
    if (boundary == QLatin1String("inclusive"))
        o.boundary = FullyDepreciatedBoundary::Inclusive;
    else if (boundary != QLatin1String("strict"))
        return usage();

    // The database is opened only after the month and boundary are valid. The lambda captures db
    // by reference and runs inside writeWholeCsv while db is still alive.
    std::unique_ptr<Database> db = openExisting(spec);
    if (!db)
        return 1;
    return writeWholeCsv(options.value(QStringLiteral("--output")), "depreciation failed: ",
                         [&](QIODevice &device) { WriteMonthDepreciationCsv(*db, month, o, device); });
}

int cmdAnnual(const ConnectionSpec &spec, const QHash<QString, QString> &options)
{
    static const QRegularExpression yearPattern(QStringLiteral("^\\d{4}$"));
    const QString yearText = options.value(QStringLiteral("--year"));
    // The pattern needs four digits, and toInt() < 1 also refuses "0000".
    if (!yearPattern.match(yearText).hasMatch() || yearText.toInt() < 1)
        return usage();
    std::unique_ptr<Database> db = openExisting(spec);
    if (!db)
        return 1;
    return writeWholeCsv(options.value(QStringLiteral("--output")), "annual depreciation failed: ",
                         [&](QIODevice &device) {
                             // The annual CSV always uses the annual preset; this command has no
                             // --boundary option.
                             WriteYearDepreciationCsv(*db, yearText.toInt(), DepreciationRunOptions::forAnnual(), device);
                         });
}

// The command word of the command line: the first argument after the target options.
QString commandWord(int argc, char *argv[])
{
    // This runs before the application object exists, so it reads argv directly. Each "--name
    // value" pair is skipped, stopping at "--help". Example: "--db a.db report X" skips to index 3
    // and returns "report".
    int i = 1;
    while (i < argc && qstrncmp(argv[i], "--", 2) == 0 && qstrcmp(argv[i], "--help") != 0)
        i += 2;
    return i < argc ? QString::fromLocal8Bit(argv[i]) : QString();
}

} // namespace

int main(int argc, char *argv[])
try {
    // A report paints its pages with fonts: it needs the GUI library, yet no display.
    const bool painting = commandWord(argc, argv) == QLatin1String("report");
    // A platform set by the user is kept; offscreen is only the default for report.
    if (painting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only report builds a QGuiApplication, so every other command runs without any GUI platform
    // plugin.
    std::unique_ptr<QCoreApplication> application =
        painting ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    // The arguments without the program name.
    QStringList args = app.arguments().mid(1);
    // --help or -h anywhere, even after a command, prints the usage to stdout with exit code 0.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        return usage(true);
    QString home, dbFile, pg;
    int targets = 0;
    // Target options come before the command word. Each needs a value, and an unknown "--" option
    // here prints the usage.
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
        // --home counts as a target too, so --home together with --db or --pg is refused.
        ++targets;
    }
    // More than one target option, or no command word, gives exit code 2.
    if (targets > 1 || args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    // Assigned before any command runs, since createSqlite reads g_target.
    g_target = resolveTarget(home, dbFile, pg);
    const Target &target = g_target;
    int rc;
    // init, info and check take no further arguments. With extra words they match no branch and
    // reach the final usage().
    if (command == QLatin1String("init") && args.isEmpty())
        rc = cmdInit(target.spec);
    else if (command == QLatin1String("info") && args.isEmpty())
        rc = cmdInfo(target.spec);
    else if (command == QLatin1String("backup") || command == QLatin1String("restore")
             || command == QLatin1String("import")) {
        QHash<QString, QString> options;
        // The one required option of each command: --to for backup, --from for restore, --file for
        // import.
        const QString main = command == QLatin1String("backup")    ? QStringLiteral("--to")
                             : command == QLatin1String("restore") ? QStringLiteral("--from")
                                                                   : QStringLiteral("--file");
        QStringList allowed{main};
        ImportChoices choices;
        if (command == QLatin1String("import")) {
            allowed << QStringLiteral("--sheet") << QStringLiteral("--on-duplicate");
            // --skip-invalid takes no value, so every occurrence is removed before the list is
            // parsed as name and value pairs.
            choices.skipInvalid = args.removeAll(QStringLiteral("--skip-invalid")) > 0;
        }
        if (!parseCommandOptions(args, allowed, &options) || !options.contains(main))
            return usage();
        if (options.contains(QStringLiteral("--on-duplicate"))) {
            const QString onDuplicate = options.value(QStringLiteral("--on-duplicate"));
            if (onDuplicate == QLatin1String("skip"))
                choices.existing = ImportChoices::Existing::Skip;
            else if (onDuplicate == QLatin1String("update"))
                choices.existing = ImportChoices::Existing::Update;
            else if (onDuplicate != QLatin1String("refuse"))
                return usage();
            // Whenever the choice is skip or update, a code repeated within the file is skipped.
            // With refuse, the choice remains whatever ImportChoices sets by default.
            choices.skipRepeated = choices.existing != ImportChoices::Existing::Stop;
        }
        // The command modules write through the same buffered streams, so their output keeps its
        // order with this file's.
        const CommandStreams io{out(), err()};
        if (command == QLatin1String("backup"))
            rc = runBackupCommand(target.spec, options.value(main), io);
        else if (command == QLatin1String("restore"))
            rc = runRestoreCommand(target.spec, options.value(main), io);
        else
            rc = runImportCommand(target.spec, options.value(main), options.value(QStringLiteral("--sheet")), choices,
                                  io);
    } else if (command == QLatin1String("check") && args.isEmpty())
        rc = cmdCheck(target.spec);
    else if (command == QLatin1String("demo") || command == QLatin1String("depreciation")
             || command == QLatin1String("annual")) {
        QHash<QString, QString> options;
        QStringList allowed, required;
        if (command == QLatin1String("demo")) {
            allowed = {QStringLiteral("--assets"), QStringLiteral("--seed")};
            required = {QStringLiteral("--assets")};
        } else if (command == QLatin1String("depreciation")) {
            allowed = {QStringLiteral("--month"), QStringLiteral("--boundary"), QStringLiteral("--output")};
            required = {QStringLiteral("--month")};
        } else {
            allowed = {QStringLiteral("--year"), QStringLiteral("--output")};
            required = {QStringLiteral("--year")};
        }
        // Pairs are parsed first; the required options are then checked one by one.
        if (!parseCommandOptions(args, allowed, &options))
            return usage();
        for (const QString &r : required)
            if (!options.contains(r))
                return usage();
        if (command == QLatin1String("demo"))
            rc = cmdDemo(target.spec, options);
        else if (command == QLatin1String("depreciation"))
            rc = cmdDepreciation(target.spec, options);
        else
            rc = cmdAnnual(target.spec, options);
    } else if (command == QLatin1String("report")) {
        ReportCommandOptions report;
        // The template name is positional and must come before the options; a first argument
        // starting with "--" prints the usage.
        if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
            return usage();
        report.templateName = args.takeFirst();
        // --scrapped is a flag without a value, so it is removed before pair parsing.
        report.scrapped = args.removeAll(QStringLiteral("--scrapped")) > 0;
        QHash<QString, QString> options;
        if (!parseCommandOptions(args,
                                 {QStringLiteral("--output"), QStringLiteral("--dept"), QStringLiteral("--category")},
                                 &options)
            || !options.contains(QStringLiteral("--output")))
            return usage();
        report.output = options.value(QStringLiteral("--output"));
        report.department = options.value(QStringLiteral("--dept"));
        report.category = options.value(QStringLiteral("--category"));
        rc = runReportCommand(target.spec, report, CommandStreams{out(), err()});
    } else
        return usage();
    // Both static streams are flushed before the exit code is returned.
    out().flush();
    err().flush();
    return rc;
}
// No command ends the program abnormally: whatever fails is reported with its reason.
catch (const DbError &e) {
    // Anything buffered for stdout is flushed before the reason is written, so output printed
    // before the failure is not lost.
    out().flush();
    err() << "toreval-cli: " << e.text() << "\n";
    err().flush();
    return 1;
} catch (const std::exception &e) {
    out().flush();
    err() << "toreval-cli: " << e.what() << "\n";
    err().flush();
    return 1;
} catch (...) {
    out().flush();
    err() << "toreval-cli: unexpected error\n";
    err().flush();
    return 1;
}
