#pragma once
// A store's list written to a workbook as one ordered stream, never page by page: on SQLite the
// statement is stepped here and its values handed over as the database holds them (integers,
// doubles, UTF-8 texts), without a QVariant for each cell; on any other engine it is read as a
// forward-only query, and a failure while stepping is reported, not taken for the end of the
// rows.
#include "io/XlsxExport.h"
#include "db/RowSource.h"

#include <QList>
#include <QString>

namespace toreval {

class Database;

// Writes at most `total` rows of the list, in its own order; fieldOfColumn gives, for each
// column, the field of the list it shows (-1: an empty cell). Throws DbError when the list
// cannot be read.
XlsxExportResult exportListXlsx(Database &db, const RowSource &list, const QList<int> &fieldOfColumn, qint64 total,
                                const QString &file, const QString &sheet, const QList<ExportColumn> &columns,
                                const ExportProgress &progress, const XlsxExportOptions &options);

} // namespace toreval
