/*
 * Runs the command-line backup, restore and import commands. Each returns 0 on success, or 1 after
 * writing its message to the error stream. Every command opens the database through openDatabase,
 * which creates a new SQLite file only when asked to, and restore is the only caller that asks. A
 * command that succeeds records itself with ImportStore::writeLog under kOperator. The import
 * reads the sheet before opening the database, then loads the stored mapping, reports and drops
 * headings the sheet lacks, builds the preview and hands its rows to ImportStore::write.
 */
#include "MaintenanceCommands.h"

#include "db/Backup.h"
#include "db/EngineDriver.h"
#include "db/ImportStore.h"
#include "db/RestoreService.h"
#include "db/Schema.h"
#include "io/AssetImport.h"
#include "io/SheetReader.h"

#include <QDir>
#include <QFileInfo>

namespace toreval {

namespace {

// The operator name written with every log entry from these commands.
const QString kOperator = QStringLiteral("toreval-cli");

std::unique_ptr<Database> openDatabase(const ConnectionSpec &spec, bool create, CommandStreams io)
{
    QString error;
    std::unique_ptr<Database> db;
    // The spec's own driver decides whether the database exists; a missing database with create
    // false fails without creating anything.
    if (!spec.driver().databaseExists(spec)) {
        if (!create) {
            io.err << "cannot open " << spec.describe() << ": 数据库文件不存在\n";
            return nullptr;
        }
        // A new database is always created as SQLite at spec.file, whichever driver the spec
        // names.
        db = Schema::createSqlitePrepared(spec.file, &error);
    } else {
        db = Schema::openPrepared(spec, &error);
    }
    if (!db)
        io.err << "cannot open " << spec.describe() << ": " << error << "\n";
    return db;
}

// Names the rows with their reasons, the first few dozen of them.
void listRows(const QList<ImportSkip> &rows, const QString &prefix, CommandStreams io)
{
    // At most 50 rows are named: for 120 rows, 50 lines are printed, then "……另有 70 行".
    constexpr int kListed = 50;
    for (int i = 0; i < rows.size() && i < kListed; ++i)
        io.err << "第 " << rows.at(i).sheetRow << " 行：" << prefix << rows.at(i).reason << "\n";
    if (rows.size() > kListed)
        io.err << "……另有 " << rows.size() - kListed << " 行\n";
}

} // namespace

int runBackupCommand(const ConnectionSpec &spec, const QString &file, CommandStreams io)
{
    std::unique_ptr<Database> db = openDatabase(spec, false, io);
    if (!db)
        return 1;
    // A relative path resolves against the working directory; mkpath also succeeds when the folder
    // already exists.
    const QString target = QFileInfo(file).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        io.err << "数据备份失败！ cannot create the folder of " << target << "\n";
        return 1;
    }
    QString error;
    if (!Backup::backupTo(*db, target, &error)) {
        io.err << "数据备份失败！ " << error << "\n";
        return 1;
    }
    // The log entry is written only after the backup succeeded, and its own outcome does not
    // change the exit code.
    ImportStore::writeLog(*db, kOperator, QStringLiteral("备份数据：%1").arg(QDir::toNativeSeparators(target)));
    io.out << "backup of " << spec.describe() << " written to " << target << "\n";
    return 0;
}

int runRestoreCommand(const ConnectionSpec &spec, const QString &file, CommandStreams io)
{
    // The backup file is checked before opening, so a missing file does not lead openDatabase to
    // create an empty database.
    if (!QFileInfo(file).isFile()) {
        io.err << "恢复失败！ 备份文件不存在：" << file << "\n";
        return 1;
    }
    std::unique_ptr<Database> db = openDatabase(spec, true, io);
    if (!db)
        return 1;
    const RestoreService::Result r = RestoreService::restore(*db, QFileInfo(file).absoluteFilePath());
    if (!r.ok()) {
        // InUse adds an extra hint line before the general failure message.
        if (r.outcome == RestoreService::Outcome::InUse)
            io.err << "数据库正在被使用！请确定已关闭其它使用该数据库程序！\n";
        io.err << "恢复失败！ " << r.error << "\n";
        return 1;
    }
    // The log records the backup path as typed, while the restore itself was given the absolute
    // path.
    ImportStore::writeLog(*db, kOperator, QStringLiteral("恢复数据：%1").arg(QDir::toNativeSeparators(file)));
    io.out << spec.describe() << " restored from " << file << "\n";
    for (const QString &step : r.migrated)
        io.out << "  migrated " << step << "\n";
    return 0;
}

QString importLogText(const ImportOutcome &outcome, const QString &file)
{
    // The four arguments fill %1 to %4 in order; only the file name is logged, without its folder.
    return QStringLiteral("导入资产：新增 %1 条，更新 %2 条，跳过 %3 行，来自 %4")
        .arg(outcome.added)
        .arg(outcome.updated)
        .arg(outcome.skipped.size())
        .arg(QFileInfo(file).fileName());
}

int runImportCommand(const ConnectionSpec &spec, const QString &file, const QString &sheetName,
                     const ImportChoices &choices, CommandStreams io)
{
    SheetTable sheet;
    QString error;
    // The sheet is read first, so an unreadable file fails before any database is opened.
    if (!SheetReader::readSheet(file, sheetName, &sheet, &error)) {
        io.err << "请选择要导入的excel源文件！ " << error << "\n";
        return 1;
    }
    std::unique_ptr<Database> db = openDatabase(spec, false, io);
    if (!db)
        return 1;
    QList<ImportMapping> mapping;
    try {
        mapping = ImportStore::mapping(*db);
    } catch (const DbError &e) {
        io.err << "导入失败，请联系管理人员..... " << e.text() << "\n";
        return 1;
    }
    const QStringList missing = AssetImport::missingHeadings(sheet, mapping);
    if (!missing.isEmpty())
        io.err << "工作表“" << sheet.name << "”没有这些列，已跳过：" << missing.join(QStringLiteral("、")) << "\n";
    // Missing headings are reported above and then cleared, so preview does not mark every row
    // with a missing-column error.
    mapping = AssetImport::withoutMissing(sheet, mapping);
    // No progress callback is passed, so this preview is never cancelled.
    const ImportPreview preview = AssetImport::preview(sheet, mapping);
    ImportOutcome outcome;
    try {
        outcome = ImportStore::write(*db, mapping, preview.rows, choices);
    } catch (const DbError &e) {
        io.err << "导入失败，请联系管理人员..... " << e.text() << "\n";
        return 1;
    }
    io.out << "new " << outcome.count(ImportRowKind::New) << ", code in the register "
           << outcome.count(ImportRowKind::Existing) << ", code repeated in the file "
           << outcome.count(ImportRowKind::Repeated) << ", invalid " << outcome.count(ImportRowKind::Invalid)
           << ", empty " << outcome.count(ImportRowKind::Empty) << "\n";
    // Any refused row fails the whole command; the hints name only the options that would change
    // the outcome for the kinds of rows actually present.
    if (!outcome.refused.isEmpty()) {
        listRows(outcome.refused, QString(), io);
        io.err << "导入失败：有 " << outcome.refused.size() << " 行不能导入，未写入任何资产";
        QStringList hints;
        if (!choices.skipInvalid && outcome.count(ImportRowKind::Invalid) > 0)
            hints << QStringLiteral("--skip-invalid 跳过无效的行");
        if (choices.existing == ImportChoices::Existing::Stop &&
            (outcome.count(ImportRowKind::Existing) > 0 || outcome.count(ImportRowKind::Repeated) > 0))
            hints << QStringLiteral("--on-duplicate skip 或 update 处理编码重复的行");
        if (!hints.isEmpty())
            io.err << "（可用 " << hints.join(QStringLiteral("，")) << "）";
        io.err << "\n";
        return 1;
    }
    // Skipped rows are named on the error stream with the prefix 跳过, before the log entry and the
    // summary.
    listRows(outcome.skipped, QStringLiteral("跳过，"), io);
    ImportStore::writeLog(*db, kOperator, importLogText(outcome, file));
    io.out << "imported " << outcome.added << " assets, updated " << outcome.updated << ", skipped "
           << outcome.skipped.size() << "\n";
    return 0;
}

} // namespace toreval
