// The data module's spreadsheet export of a data grid.
#include "TdmData.h"

#include "DataGrid.h"
#include "MessageService.h"
#include "core/AppPaths.h"
#include "io/Opener.h"
#include "io/XlsxExport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QProgressDialog>

namespace toreval {

namespace {
bool &openAfterExport()
{
    static bool open = true;
    return open;
}
QString &lastExport()
{
    static QString file;
    return file;
}
} // namespace

void TdmData::setOpenExportedFiles(bool open)
{
    openAfterExport() = open;
}

QString TdmData::lastExportFile()
{
    return lastExport();
}

void TdmData::ExportGridToExcel(DataGrid *grid, const QString &sheetName, bool visible)
{
    if (!grid)
        return;
    const QList<GridColumn> gridColumns = grid->columns();
    QList<ExportColumn> columns;
    for (const GridColumn &c : gridColumns) {
        ExportColumn e;
        e.caption = c.captionText();
        e.visible = c.visible;
        e.displayFormat = c.displayFormat;
        e.isText = c.displayFormat.trimmed().isEmpty();
        columns << e;
    }
    const qint64 total = grid->isOpen() ? grid->rowCount() : 0;

    const QString folder = AppPaths::programFolder() + QStringLiteral("export/");
    QDir().mkpath(folder);
    const QString base = sanitizeSheetName(sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName);
    const QString file = folder + base + QLatin1Char('_') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                         QStringLiteral(".xlsx");

    QProgressDialog *progress = nullptr;
    if (total > 2000 && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        progress = new QProgressDialog(tr("正在导出数据到电子表格..."), tr("取消"), 0, int(qMin<qint64>(total, INT_MAX)),
                                       grid->window());
        progress->setWindowTitle(tr("导出"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    qint64 row = 0;
    auto next = [&](QVariantList &values) {
        if (row >= total)
            return false;
        values.clear();
        values.reserve(gridColumns.size());
        for (const GridColumn &c : gridColumns)
            values << (c.visible ? grid->value(int(row), c.fieldName) : QVariant());
        ++row;
        return true;
    };
    auto onProgress = [&](qint64 written) {
        if (!progress)
            return true;
        progress->setValue(int(written));
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    XlsxExportOptions options;
    options.expectedRows = total;
    const XlsxExportResult result = exportXlsx(file, base, columns, next, onProgress, options);
    delete progress;
    if (result.cancelled)
        return;
    if (!result.ok) {
        ShowMess(tr("导出电子表格失败：%1").arg(result.error), MsgError);
        return;
    }
    lastExport() = file;
    const QString opener = visible && openAfterExport() ? findSpreadsheetOpener() : QString();
    if (!opener.isEmpty() && QProcess::startDetached(opener, {file}))
        return;
    ShowMess(tr("数据已导出到电子表格文件：\n%1").arg(QDir::toNativeSeparators(file)), MsgInformation);
}

} // namespace toreval
