// The data module's spreadsheet export of a data grid.
#include "TdmData.h"
#include "DbErrorMessage.h"

#include <QSqlQuery>

#include "DataGrid.h"
#include "GridModel.h"
#include "MessageService.h"
#include "core/AppPaths.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "io/Opener.h"
#include "io/ListExport.h"
#include "io/XlsxExport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>


#include <cmath>

namespace toreval {

namespace {
// Process-wide switch kept in a function-local static, starting as true; setOpenExportedFiles
// writes it, and ExportGridToExcel reads it only after a successful export, together with its own
// `visible` argument.
bool &openAfterExport()
{
    static bool open = true;
    return open;
}
// Path of the last export that succeeded; it stays empty until one does, and a cancelled or failed
// export leaves the previous path in place.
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

// A column title as a spreadsheet shows it: without the blanks that pad short Chinese
// captions for the screen ("编    码" -> "编码"); blanks between Latin words stay.
QString TdmData::exportCaption(const QString &caption)
{
    // Leading and trailing blanks go first through trimmed(), so every blank run that remains has
    // a character on both sides.
    QString out;
    const QString t = caption.trimmed();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < t.size() && t.at(j).isSpace())
                ++j;
            const QChar before = out.isEmpty() ? QChar() : out.back();
            const QChar after = j < t.size() ? t.at(j) : QChar();
            // A run becomes one blank only when both neighbours are ASCII, so "Net   Value" gives
            // "Net Value", while "编    码" and "A 编" lose the run entirely.
            if (before.unicode() < 0x80 && after.unicode() < 0x80)
                out += QLatin1Char(' ');
            // Setting i to j - 1 lets the loop's ++i land on the first character after the run.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

namespace {
// Only the numeric metatypes listed count; a number held as a QString is not a number, so such a
// value keeps its column as text.
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}
} // namespace

void TdmData::ExportGridToExcel(DataGrid *grid, const QString &sheetName, bool visible)
{
    if (!grid)
        return;
    const QList<GridColumn> gridColumns = grid->columns();
    // The count may still be under way off the GUI thread.
    if (grid->isOpen())
        grid->model()->waitForTotals();
    // A closed grid gives a total of 0, so no values are sampled and every column without a
    // display format stays text.
    const qint64 total = grid->isOpen() ? grid->rowCount() : 0;
    QList<ExportColumn> columns;
    for (const GridColumn &c : gridColumns) {
        ExportColumn e;
        e.caption = exportCaption(c.captionText());
        e.visible = c.visible;
        e.displayFormat = c.displayFormat;
        e.isText = c.displayFormat.trimmed().isEmpty();
        if (e.isText && c.visible) {
            // A column without a display format holds numbers (years, rates) when its values
            // are numbers: they are written as numbers, whole ones without decimals.
            bool numbers = false, whole = true;
            // At most the first 500 rows are sampled, and nulls and blank strings are skipped. The
            // first value that is not a number ends the scan and keeps the column as text. Values
            // 2019 and 2020 give format "0", and a 3.5 among them gives "0.00########". A column
            // with only blanks stays text.
            for (qint64 r = 0; r < qMin<qint64>(total, 500); ++r) {
                const QVariant v = grid->value(int(r), c.fieldName);
                if (v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty()))
                    continue;
                if (!isNumber(v)) {
                    numbers = false;
                    break;
                }
                numbers = true;
                whole = whole && v.toDouble() == std::floor(v.toDouble());
            }
            if (numbers) {
                e.isText = false;
                e.displayFormat = whole ? QStringLiteral("0") : QStringLiteral("0.00########");
            }
        }
        columns << e;
    }

    // Where to save: asked, starting in the folder used last time.
    const QString base = sanitizeSheetName(sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName);
    QString folder = m_settings.readString(QStringLiteral("Export"), QStringLiteral("Folder")).trimmed();
    // An unset or vanished folder falls back to the program's "export/" folder, which is created
    // if needed.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = AppPaths::programFolder() + QStringLiteral("export/");
        QDir().mkpath(folder);
    }
    // The suggested name is <base>_yyyyMMdd_hhmmss.xlsx inside that folder, so exports made in
    // different seconds do not collide.
    const QString suggested = QDir(folder).filePath(
        base + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
        QStringLiteral(".xlsx"));
    QString file = FileDialogService::instance().saveFile(grid->window(), tr("导出到电子表格"), suggested,
                                                          tr("Excel 工作簿 (*.xlsx)"));
    // An empty name means the dialog was cancelled: nothing is written and the remembered folder
    // is left unchanged.
    if (file.isEmpty())
        return;
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    // The folder is remembered before the export runs, so it is kept even if the export fails or
    // is cancelled.
    m_settings.writeString(QStringLiteral("Export"), QStringLiteral("Folder"), QFileInfo(file).absolutePath());

    QProgressDialog *progress = nullptr;
    // The dialog is shown only for more than 2000 rows and only when the application object is a
    // QApplication; without one, progress reporting is a no-op.
    if (total > 2000 && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        progress = new QProgressDialog(tr("正在导出数据到电子表格..."), tr("取消"), 0, int(qMin<qint64>(total, INT_MAX)),
                                       grid->window());
        progress->setWindowTitle(tr("导出"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    // The rows as one ordered stream, never page by page.
    QList<int> fieldOfColumn;
    // There is one entry per grid column, in grid order; a hidden column gets -1 instead of a
    // field index.
    for (const GridColumn &c : gridColumns)
        fieldOfColumn << (c.visible ? grid->model()->fieldIndex(c.fieldName) : -1);
    // Returning false asks the export to stop. processEvents lets the dialog repaint and lets a
    // click on Cancel register; without a dialog the export always goes on.
    auto onProgress = [&](qint64 written) {
        if (!progress)
            return true;
        progress->setValue(int(written));
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    XlsxExportOptions options;
    options.expectedRows = total;
    if (progress)
        options.whileWaiting = [] { QCoreApplication::processEvents(); };
    XlsxExportResult result;
    try {
        Database *db = grid->model()->database();
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        result = exportListXlsx(*db, grid->model()->orderedSource(), fieldOfColumn, total, file, base, columns,
                                onProgress, options);
    } catch (const DbError &e) {
        // The dialog is deleted on both paths before any message box appears.
        delete progress;
        showDbError(tr("导出电子表格失败，请检查数据连接... "), e);
        return;
    }
    delete progress;
    // A cancelled export ends silently and does not update lastExport.
    if (result.cancelled)
        return;
    if (!result.ok) {
        ShowMess(tr("导出电子表格失败：%1").arg(result.error), MsgError);
        return;
    }
    lastExport() = file;
    // If no opener is found or starting it fails, the user instead gets a message with the file's
    // native path.
    const QString opener = visible && openAfterExport() ? findSpreadsheetOpener() : QString();
    if (!opener.isEmpty() && QProcess::startDetached(opener, {file}))
        return;
    ShowMess(tr("数据已导出到电子表格文件：\n%1").arg(QDir::toNativeSeparators(file)), MsgInformation);
}

} // namespace toreval
