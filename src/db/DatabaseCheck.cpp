/*
 * Runs the checks declared in DatabaseCheck.h and explains why an SQLite file cannot be used.
 * integrityProblems and schemaProblems each turn a DbError into one more listed problem, which is
 * why run() never throws; run() merges the two lists and drops the lone note that a schema is
 * merely older. diagnoseSqliteFile tests the causes in a fixed order: the folder, the file, the
 * 16-byte header, then a plain open with an integrity and version check. Only after those does it
 * sort the engine's open error into read-only or other.
 */
#include "DatabaseCheck.h"

#include "EngineDriver.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace toreval {

QStringList DatabaseCheck::integrityProblems(Database &db, bool quick)
{
    QStringList problems;
    try {
        // A DbError thrown by the engine's own check is kept as one more problem rather than
        // escaping, so callers always get a list.
        problems = db.driver().integrityProblems(db, quick);
    } catch (const DbError &e) {
        problems << e.text();
    }
    return problems;
}

QStringList DatabaseCheck::schemaProblems(Database &db, int *version)
{
    QStringList problems;
    try {
        const int v = Schema::version(db);
        // The version is handed out before any early return, so a caller sees -1, 0 or a newer
        // number even when no tables are walked.
        if (version)
            *version = v;
        // Foreign, empty and newer databases end the check here with one problem each; no table is
        // looked at for them.
        if (v < 0)
            return {QStringLiteral("the database holds other tables and no schema version: not a database of this program")};
        if (v == 0)
            return {QStringLiteral("the database is empty")};
        if (v > Schema::latestVersion())
            return {QStringLiteral("schema version %1 is newer than this program's version %2").arg(v).arg(Schema::latestVersion())};
        if (v < Schema::latestVersion())
            problems << QStringLiteral("schema version %1 is older than %2: it is brought up to date when opened")
                            .arg(v)
                            .arg(Schema::latestVersion());
        for (const TableDef &t : Schema::tables()) {
            // Temporary tables belong to a connection, not to the stored database, so they are
            // never expected in it.
            if (t.temporary)
                continue;
            if (!db.tableExists(t.name)) {
                problems << QStringLiteral("table %1 is missing").arg(t.name);
                continue;
            }
            // For an older version only the presence of each table is checked, since its columns
            // may rightly differ.
            if (v < Schema::latestVersion())
                continue; // columns of an older version differ
            QSet<QString> present;
            // Both sides are lowercased, so a column reported by the engine in another case still
            // counts as present.
            for (const QString &c : db.columnNames(t.name))
                present.insert(c.toLower());
            for (const ColumnDef &c : t.columns)
                if (!present.contains(c.name.toLower()))
                    problems << QStringLiteral("column %1.%2 is missing").arg(t.name, c.name);
        }
    } catch (const DbError &e) {
        problems << e.text();
    }
    return problems;
}

DatabaseCheckResult DatabaseCheck::run(Database &db, bool quick)
{
    DatabaseCheckResult r;
    r.integrityProblems = integrityProblems(db, quick);
    r.schemaProblems = schemaProblems(db, &r.version);
    // An older version is not a fault: opening it migrates it.
    if (r.version > 0 && r.version < Schema::latestVersion() && r.schemaProblems.size() == 1)
        r.schemaProblems.clear();
    return r;
}

DatabaseCheck::Diagnosis DatabaseCheck::diagnoseSqliteFile(const QString &file, const QString &openError)
{
    Diagnosis d;
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists()) {
        d.fault = FolderMissing;
        return d;
    }
    if (!info.exists()) {
        d.fault = FileMissing;
        return d;
    }
    // A file open here is read through SQLite only (Database::sqliteFileOpenHere).
    if (!Database::sqliteFileOpenHere(file)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            d.fault = OtherFault;
            d.detail = f.errorString();
            return d;
        }
        const QByteArray head = f.read(16);
        // An empty file is an empty database to SQLite; anything else must carry its header.
        if (!head.isEmpty() && head != QByteArray("SQLite format 3\0", 16)) {
            d.fault = NotADatabase;
            return d;
        }
    }
    // Open without the program's preparation (no migration, nothing written).
    QString error;
    std::unique_ptr<Database> db = Database::open(ConnectionSpec::sqlite(file), &error);
    // The error of this open is preferred; the caller's openError is used only when this open gave
    // none.
    const QString reason = !error.isEmpty() ? error : openError;
    if (db) {
        // The quick integrity check is used, and only its first problem becomes the detail.
        const QStringList damage = integrityProblems(*db, true);
        if (!damage.isEmpty()) {
            d.fault = Damaged;
            d.detail = damage.first();
            return d;
        }
        try {
            const int v = Schema::version(*db);
            if (v > Schema::latestVersion()) {
                d.fault = NewerVersion;
                d.version = v;
                return d;
            }
            // Version 0 (an empty database) is not a fault and falls through to the permission
            // checks.
            if (v < 0) {
                d.fault = ForeignDatabase;
                return d;
            }
        } catch (const DbError &e) {
            d.fault = Damaged;
            d.detail = e.text();
            return d;
        }
    } else {
        // When even this plain open fails, the engine's text is searched for words that point to a
        // damaged file.
        const QString low = reason.toLower();
        if (low.contains(QLatin1String("malformed")) || low.contains(QLatin1String("corrupt"))
            || low.contains(QLatin1String("not a database"))) {
            d.fault = Damaged;
            d.detail = reason;
            return d;
        }
    }
    // Permissions are tested only after damage and version, so a damaged read-only file reports
    // Damaged rather than ReadOnly.
    if (!folder.isWritable() || !info.isWritable()) {
        d.fault = ReadOnly;
        d.detail = reason;
        return d;
    }
    // An open that worked with no error text leaves NoFault; otherwise a remaining text is classed
    // as read-only or, failing that, as OtherFault.
    if (!reason.isEmpty()) {
        const QString low = reason.toLower();
        if (low.contains(QLatin1String("readonly")) || low.contains(QLatin1String("read-only"))) {
            d.fault = ReadOnly;
            d.detail = reason;
            return d;
        }
        d.fault = OtherFault;
        d.detail = reason;
    }
    return d;
}

} // namespace toreval
