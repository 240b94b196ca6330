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
    QList<ImportRow> rows; // one per sheet row, one value per mapping entry
    bool cancelled = false;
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

    // A cell as the value of the mapping's column: texts stay texts exactly as
    // they are (a number cell becomes its shortest text, a date cell yyyy-MM-dd,
    // with its time when it has one), numbers come from number cells and number
    // texts, whole numbers from numbers without a fraction, dates from date
    // cells, date serials and the texts "2024-03-15", "2024/3/5" or "2024.3.5"
    // (a time after them is ignored), yes/no from booleans, 0/1 and 是/否. An
    // empty cell (or a text of blanks only) is NULL. *ok is false, with the
    // reason in *reason, when the cell cannot become such a value: a text longer
    // than its column, a number that is not finite, a fraction in a whole-number
    // column, an error cell.
    static QVariant convert(const QVariant &cell, const ImportMapping &column, bool *ok, QString *reason = nullptr);

    // Converts every sheet row through the mapping entries that name a heading.
    // A row is kept when at least one entry names a heading; none at all gives
    // no rows. A value that cannot be converted stays in its row as a CellError
    // (its text and the reason), which marks the row invalid.
    // progress(rowsDone, rowsTotal) may return false to cancel.
    static ImportPreview preview(const SheetTable &sheet, const QList<ImportMapping> &mapping,
                                 const std::function<bool(int, int)> &progress = {});

    // Writes the sheet rows that were not imported to an .xlsx workbook: the
    // sheet's headings with the rows' cells as read, then "原行号" (the row's
    // number in the sheet) and "未导入原因". False with *error when the file
    // cannot be written.
    static bool saveSkippedRows(const QString &file, const SheetTable &sheet, const QList<ImportSkip> &skipped,
                                QString *error);

    // The text a value shows in the preview: numbers without trailing zeros,
    // dates as yyyy-MM-dd, yes/no as 是/否, a refused value as its text.
    static QString displayText(const QVariant &value);
};

} // namespace toreval
