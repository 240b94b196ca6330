/*
 * Writes a list's rows into an .xlsx workbook in one pass over a single ordered statement.
 * exportListXlsx builds that statement through GridReader using the list's paging order. When rows
 * are expected and sqliteHandle gives a handle, exportSqliteRows steps the statement directly and
 * feeds row blocks to exportXlsxBlocks; otherwise exportQueryRows reads a QSqlQuery row by row for
 * exportXlsx. Both stop after total rows, and both map each export column to a field through
 * fieldOfColumn.
 */
#include "ListExport.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/GridReader.h"
#include "db/SqliteNative.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace toreval {

namespace {

XlsxExportResult exportSqliteRows(sqlite3 *handle, const QString &statementText, const QVariantList &values,
                                  const QList<int> &fieldOfColumn, qint64 total, const QString &file,
                                  const QString &sheet, const QList<ExportColumn> &columns,
                                  const ExportProgress &progress, const XlsxExportOptions &options)
{
    SqliteStatement statement(handle, statementText);
    // SQLite parameters are numbered from 1, so the list's value i binds to parameter i + 1.
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values.at(i));
    qint64 row = 0;
    // Each call fills at most maxRows rows; returning false ends the export, which happens once
    // total rows are written or step reports no further row.
    const auto source = [&](ExportRowBlock &block, int maxRows) {
        sqlite3_stmt *s = statement.get();
        for (int i = 0; i < maxRows; ++i) {
            if (row >= total || !statement.step())
                return false;
            for (const int f : fieldOfColumn) {
                // A field of -1 writes NULL without reading the statement; every other field uses
                // the accessor for the type SQLite stored, so no conversion is made.
                switch (f < 0 ? SQLITE_NULL : sqlite3_column_type(s, f)) {
                case SQLITE_INTEGER:
                    block.addInteger(sqlite3_column_int64(s, f));
                    break;
                case SQLITE_FLOAT:
                    block.addReal(sqlite3_column_double(s, f));
                    break;
                case SQLITE_TEXT:
                    // The byte count is read after the text pointer, which is the order SQLite
                    // documents for getting the length of the UTF-8 text just fetched.
                    block.addUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, f)), sqlite3_column_bytes(s, f));
                    break;
                case SQLITE_BLOB:
                    // A blob is copied into a QByteArray because SQLite's pointer stays valid only
                    // until the next step.
                    block.addValue(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, f)),
                                              sqlite3_column_bytes(s, f)));
                    break;
                default:
                    block.addNull();
                }
            }
            block.endRow();
            ++row;
        }
        return true;
    };
    return exportXlsxBlocks(file, sheet, columns, source, progress, options);
}

XlsxExportResult exportQueryRows(QSqlQuery &stream, const QList<int> &fieldOfColumn, qint64 total,
                                 const QString &file, const QString &sheet, const QList<ExportColumn> &columns,
                                 const ExportProgress &progress, const XlsxExportOptions &options)
{
    qint64 row = 0;
    auto next = [&](QVariantList &values) {
        // exportXlsx pulls rows through this callback; row counts them so that at most total rows
        // are written.
        if (row >= total)
            return false;
        if (!stream.next()) {
            // A step that failed throws DbError, so the export stops with an error rather than a
            // shortened sheet.
            if (stream.lastError().isValid())
                throw DbError(stream.lastError().text());
            return false;
        }
        values.reserve(fieldOfColumn.size());
        for (const int f : fieldOfColumn)
            values << (f >= 0 ? stream.value(f) : QVariant());
        ++row;
        return true;
    };
    return exportXlsx(file, sheet, columns, next, progress, options);
}

} // namespace

XlsxExportResult exportListXlsx(Database &db, const RowSource &list, const QList<int> &fieldOfColumn, qint64 total,
                                const QString &file, const QString &sheet, const QList<ExportColumn> &columns,
                                const ExportProgress &progress, const XlsxExportOptions &options)
{
    GridReader reader(db, list);
    const QString order = GridReader::orderClause(list.pagingOrder());
    // The native handle is sought only when rows are expected; with total 0 or less, neither the
    // SQLite path nor the stream is opened.
    if (sqlite3 *handle = total > 0 ? sqliteHandle(db) : nullptr)
        return exportSqliteRows(handle, reader.streamStatement(order), list.values, fieldOfColumn, total, file, sheet,
                                columns, progress, options);
    QSqlQuery stream;
    // With total 0 or less the query stays unopened, and exportQueryRows returns no rows because
    // its row limit is already reached.
    if (total > 0)
        stream = reader.openStream(order);
    return exportQueryRows(stream, fieldOfColumn, total, file, sheet, columns, progress, options);
}

} // namespace toreval
