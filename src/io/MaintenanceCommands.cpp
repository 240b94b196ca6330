#include "MaintenanceCommands.h"

#include "db/Backup.h"
#include "db/ImportStore.h"
#include "db/RestoreService.h"
#include "db/Schema.h"
#include "io/AssetImport.h"
#include "io/SheetReader.h"

#include <QDir>
#include <QFileInfo>

namespace toreval {

namespace {

const QString kOperator = QStringLiteral("toreval-cli");

std::unique_ptr<Database> openDatabase(const ConnectionSpec &spec, bool create, CommandStreams io)
{
    QString error;
    std::unique_ptr<Database> db;
    if (spec.engine == Engine::SQLite && !QFileInfo::exists(spec.file)) {
        if (!create) {
            io.err << "cannot open " << spec.describe() << ": 数据库文件不存在\n";
            return nullptr;
        }
        db = Schema::createSqlitePrepared(spec.file, &error);
    } else {
        db = Schema::openPrepared(spec, &error);
    }
    if (!db)
        io.err << "cannot open " << spec.describe() << ": " << error << "\n";
    return db;
}

} // namespace

int runBackupCommand(const ConnectionSpec &spec, const QString &file, CommandStreams io)
{
    std::unique_ptr<Database> db = openDatabase(spec, false, io);
    if (!db)
        return 1;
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
    ImportStore::writeLog(*db, kOperator, QStringLiteral("备份数据：%1").arg(QDir::toNativeSeparators(target)));
    io.out << "backup of " << spec.describe() << " written to " << target << "\n";
    return 0;
}

int runRestoreCommand(const ConnectionSpec &spec, const QString &file, CommandStreams io)
{
    if (!QFileInfo(file).isFile()) {
        io.err << "恢复失败！ 备份文件不存在：" << file << "\n";
        return 1;
    }
    std::unique_ptr<Database> db = openDatabase(spec, true, io);
    if (!db)
        return 1;
    const RestoreService::Result r = RestoreService::restore(*db, QFileInfo(file).absoluteFilePath());
    if (!r.ok()) {
        if (r.outcome == RestoreService::Outcome::InUse)
            io.err << "数据库正在被使用！请确定已关闭其它使用该数据库程序！\n";
        io.err << "恢复失败！ " << r.error << "\n";
        return 1;
    }
    ImportStore::writeLog(*db, kOperator, QStringLiteral("恢复数据：%1").arg(QDir::toNativeSeparators(file)));
    io.out << spec.describe() << " restored from " << file << "\n";
    for (const QString &step : r.migrated)
        io.out << "  migrated " << step << "\n";
    return 0;
}

int runImportCommand(const ConnectionSpec &spec, const QString &file, const QString &sheetName, CommandStreams io)
{
    SheetTable sheet;
    QString error;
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
    mapping = AssetImport::withoutMissing(sheet, mapping);
    const ImportPreview preview = AssetImport::preview(sheet, mapping);
    if (!preview.ok()) {
        io.err << "第 " << preview.failedRow << " 行：" << AssetImport::errorText(preview.failedHeading);
        if (!preview.failedValue.isEmpty())
            io.err << "（“" << preview.failedValue << "”）";
        io.err << "\n";
        return 1;
    }
    qint64 added = 0;
    try {
        added = ImportStore::write(*db, mapping, preview.rows);
    } catch (const DbError &e) {
        io.err << "导入失败，请联系管理人员..... " << e.text() << "\n";
        return 1;
    }
    ImportStore::writeLog(*db, kOperator,
                          QStringLiteral("导入资产：%1 条，来自 %2").arg(added).arg(QFileInfo(file).fileName()));
    io.out << "imported " << added << " assets\n";
    return 0;
}

} // namespace toreval
