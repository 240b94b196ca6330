#pragma once
// The rows an import would write: each sheet row converted through the
// column mapping to the target columns' types. Shared by the import wizard
// and the command-line tool.
#include "db/ImportStore.h"
#include "io/SheetReader.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace toreval {

struct ImportPreview
{
    QList<QVector<QVariant>> rows; // one value per mapping entry
    int failedRow = 0;             // the spreadsheet row (1 = headings) of a failed value; 0 when none failed
    QString failedHeading;         // the heading of the failed value's column
    QString failedValue;
    bool cancelled = false;
    bool ok() const { return failedRow == 0 && !cancelled; }
};

class AssetImport
{
public:
    // "字段“" + heading + "”出错，导入失败！"
    static QString errorText(const QString &heading);

    // The headings of the mapping that the sheet does not have (in mapping order).
    static QStringList missingHeadings(const SheetTable &sheet, const QList<ImportMapping> &mapping);
    // The mapping with those headings cleared.
    static QList<ImportMapping> withoutMissing(const SheetTable &sheet, QList<ImportMapping> mapping);

    // A cell as the value of the mapping's column: texts stay texts (a number
    // cell becomes its shortest text, a date cell yyyy-MM-dd), numbers come from
    // number cells and number texts, dates from date cells, date serials and the
    // texts "2024-03-15", "2024/3/5" or "2024.3.5" (a time after them is
    // ignored), yes/no from booleans, 0/1 and 是/否. An empty cell is NULL.
    // *ok is false when the cell cannot become such a value (or a text is longer
    // than its column).
    static QVariant convert(const QVariant &cell, const ImportMapping &column, bool *ok);

    // Converts every sheet row through the mapping entries that name a heading.
    // A row is kept when at least one entry names a heading; none at all gives
    // no rows. Stops at the first value that cannot be converted (the rows before
    // it stay). progress(rowsDone, rowsTotal) may return false to cancel.
    static ImportPreview preview(const SheetTable &sheet, const QList<ImportMapping> &mapping,
                                 const std::function<bool(int, int)> &progress = {});
};

} // namespace toreval
