/*
 * Converts spreadsheet cells into values typed for the import's target columns, and builds the
 * preview rows that an import writes. preview looks up each mapped heading's sheet column once,
 * then passes every row's cells through convert. convert weighs the cell's Qt type against the
 * column's ColumnType and returns a typed value, NULL for a blank, or a refusal with a reason;
 * preview keeps each refusal as a CellError carrying the displayText of the cell. missingHeadings
 * and withoutMissing let a caller report absent headings and drop them before preview.
 * saveSkippedRows writes rows that were not imported back out through exportXlsx.
 */
#include "AssetImport.h"

#include "io/XlsxExport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace toreval {

namespace {

// Uses the "AssetImport" translation context, so these strings are translated apart from the other
// files' tr helpers.
QString tr(const char *text)
{
    return QCoreApplication::translate("AssetImport", text);
}

bool isBlank(const QVariant &cell)
{
    // A cell is blank when it has no value, holds null, or is a string of whitespace only; a
    // number, even zero, is never blank.
    return !cell.isValid() || cell.isNull() ||
           (cell.typeId() == QMetaType::QString && cell.toString().trimmed().isEmpty());
}

QString numberText(double value)
{
    // Whole values below 1e15 in magnitude print without a decimal part (1200.0 gives "1200"); any
    // other value uses up to 15 significant digits.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString dateTimeText(const QDateTime &dt)
{
    // Seconds are shown only when they are non-zero: 09:05:00 prints as "09:05" and 09:05:07 as
    // "09:05:07".
    return dt.toString(dt.time().second() ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd hh:mm"));
}

// A number written as text: blanks and thousands separators are allowed.
bool numberFromText(QString text, double *value)
{
    // Trim first, then strip ASCII commas, full-width commas and inner spaces, so " 1, 234.5 "
    // becomes "1234.5" before parsing.
    text = text.trimmed();
    text.remove(QLatin1Char(','));
    text.remove(QChar(0xFF0C)); // full-width comma
    text.remove(QLatin1Char(' '));
    if (text.isEmpty())
        return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    // A text that parses to infinity or NaN is refused, just like one that does not parse.
    return ok && std::isfinite(*value);
}

QDate dateFromText(const QString &text)
{
    // Matches a four-digit year, then month and day separated by -, /, . or 年/月, an optional 日 and
    // an optional time; the time is matched only so that it can be ignored, and only the three
    // date groups are captured.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return QDate();
    // Impossible combinations such as month 13 produce an invalid QDate, which convert then
    // refuses.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

QString AssetImport::errorText(const QString &heading)
{
    return QStringLiteral("字段“") + heading + QStringLiteral("”出错，导入失败！");
}

QString AssetImport::displayText(const QVariant &value)
{
    // Null or invalid values show as empty text, so an empty cell shows nothing in the preview.
    if (!value.isValid() || value.isNull())
        return QString();
    // An error cell shows the text that was stored when it was made, not a formatted value.
    if (CellError::holds(value))
        return value.value<CellError>().shown;
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double v = value.toDouble();
        // Same whole-number rule as numberText, but a fractional value uses the shortest digits
        // that read back exactly, not 15 digits.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    case QMetaType::Bool:
        // Booleans show as 是/否, which are also words that convert accepts for a yes/no column.
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return value.toString();
    }
}

QStringList AssetImport::missingHeadings(const SheetTable &sheet, const QList<ImportMapping> &mapping)
{
    QStringList missing;
    // Entries with an empty heading are unmapped and are never reported; a heading mapped twice is
    // listed twice.
    for (const ImportMapping &m : mapping)
        if (!m.heading.isEmpty() && sheet.columnOf(m.heading) < 0)
            missing << m.heading;
    return missing;
}

// Takes the mapping by value and clears each missing heading, so preview skips those entries and
// leaves their values empty.
QList<ImportMapping> AssetImport::withoutMissing(const SheetTable &sheet, QList<ImportMapping> mapping)
{
    for (ImportMapping &m : mapping)
        if (!m.heading.isEmpty() && sheet.columnOf(m.heading) < 0)
            m.heading.clear();
    return mapping;
}

QVariant AssetImport::convert(const QVariant &cell, const ImportMapping &column, bool *ok, QString *reason)
{
    *ok = true;
    // Every refusal sets *ok to false, stores the reason only when a reason pointer was given, and
    // returns an invalid QVariant.
    const auto refuse = [&](const QString &why) {
        *ok = false;
        if (reason)
            *reason = why;
        return QVariant();
    };
    // Error cells are refused before the blank test, so an error cell whose shown text is empty is
    // still refused.
    if (CellError::holds(cell))
        return refuse(cell.value<CellError>().reason);
    // A blank becomes NULL with *ok true for every column type, including those that refuse all
    // other values.
    if (isBlank(cell))
        return QVariant();
    const int type = cell.typeId();
    const QString shown = displayText(cell);
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        QString text;
        // A number cell becomes its whole-number text, so 12.0 imports as "12"; date and boolean
        // cells use their display text.
        if (type == QMetaType::Double)
            text = numberText(cell.toDouble());
        else if (type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::Bool)
            text = shown;
        else
            text = cell.toString();
        // The length limit applies only to Text, not Memo; a size of 0 or less means no limit, and
        // the count is in UTF-16 units.
        if (column.type == ColumnType::Text && column.size > 0 && text.size() > column.size)
            return refuse(tr("超过 %1 个字符").arg(column.size));
        return text;
    }
    case ColumnType::Double:
    case ColumnType::Long: {
        double value = 0;
        if (type == QMetaType::Double)
            value = cell.toDouble();
        else if (type == QMetaType::Bool)
            value = cell.toBool() ? 1 : 0;
        else if (type != QMetaType::QString || !numberFromText(cell.toString(), &value))
            return refuse(tr("“%1”不是数值").arg(shown));
        if (!std::isfinite(value))
            return refuse(tr("“%1”不是有限的数值").arg(shown));
        if (column.type == ColumnType::Double)
            return value;
        // A whole number; a difference below what a spreadsheet shows is no fraction.
        const double whole = std::round(value);
        // The tolerance scales with the value: 1000000.0000001 differs from 1000000 by 1e-7, below
        // 1e-9×1e6 = 1e-3, so it is accepted, while 2.5 is refused.
        if (std::fabs(value - whole) > 1e-9 * std::max(1.0, std::fabs(value)))
            return refuse(tr("“%1”不是整数").arg(shown));
        // The check is on the rounded value, and any magnitude above 2147483647 is refused before
        // the int cast.
        if (std::fabs(whole) > 2147483647.0)
            return refuse(tr("“%1”超出了整数的范围").arg(shown));
        return int(whole);
    }
    case ColumnType::Date: {
        QDate d;
        if (type == QMetaType::QDate)
            d = cell.toDate();
        else if (type == QMetaType::QDateTime)
            d = cell.toDateTime().date();
        else if (type == QMetaType::Double) {
            const double serial = cell.toDouble();
            // A serial inside the accepted range is floored to whole days and added to the base
            // date, so a fractional time part is dropped; a serial outside the range leaves d
            // invalid and is refused.
            if (serial >= 1 && serial < 2958466)
                d = QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
        } else if (type == QMetaType::QString)
            d = dateFromText(cell.toString());
        if (!d.isValid())
            return refuse(tr("“%1”不是日期").arg(shown));
        return d;
    }
    case ColumnType::YesNo: {
        if (type == QMetaType::Bool)
            return cell.toBool() ? 1 : 0;
        // Only exact 0 and 1 are accepted as numbers; any other number falls through to its text,
        // such as "2", and is refused.
        if (type == QMetaType::Double && (cell.toDouble() == 0 || cell.toDouble() == 1))
            return int(cell.toDouble());
        const QString t = cell.toString().trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == QStringLiteral("是") || t == QLatin1String("y") ||
            t == QLatin1String("yes"))
            return 1;
        if (t == QLatin1String("0") || t == QLatin1String("false") || t == QStringLiteral("否") || t == QLatin1String("n") ||
            t == QLatin1String("no"))
            return 0;
        return refuse(tr("“%1”不是“是”或“否”").arg(shown));
    }
    // These types fall out of the switch to the final refusal, though blank cells have already
    // returned NULL above.
    case ColumnType::AutoId:
    case ColumnType::Binary:
        break;
    }
    return refuse(tr("此列不能导入"));
}

bool AssetImport::saveSkippedRows(const QString &file, const SheetTable &sheet, const QList<ImportSkip> &skipped,
                                  QString *error)
{
    QList<ExportColumn> columns;
    // The output starts with one column per sheet heading, in sheet order, followed by the
    // original row number and the reason.
    for (const QString &heading : sheet.headings)
        columns.append({heading, true, QString(), true});
    columns.append({tr("原行号"), true, QStringLiteral("0"), false});
    columns.append({tr("未导入原因"), true, QString(), true});
    qsizetype next = 0;
    // exportXlsx calls this once per output row until it returns false; next walks the skipped
    // list in its given order.
    const auto row = [&](QVariantList &values) {
        if (next >= skipped.size())
            return false;
        const ImportSkip &skip = skipped.at(next++);
        // Binary search by row number, which needs sheet.rows sorted by number; when no row
        // matches, its cells are written empty but the row number and reason are still written.
        const auto found = std::lower_bound(sheet.rows.cbegin(), sheet.rows.cend(), skip.sheetRow,
                                            [](const SheetRow &r, int number) { return r.number < number; });
        const bool hasRow = found != sheet.rows.cend() && found->number == skip.sheetRow;
        for (int c = 0; c < sheet.headings.size(); ++c) {
            const QVariant v = hasRow ? found->value(c) : QVariant();
            // Dates stay typed so that the workbook receives date cells; every other value is
            // written as its display text.
            values << (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ? v : QVariant(displayText(v)));
        }
        values << skip.sheetRow << skip.reason;
        return true;
    };
    const XlsxExportResult result = exportXlsx(file, sheet.name, columns, row);
    // *error is set only on failure and only when a pointer was given.
    if (!result.ok && error)
        *error = result.error;
    return result.ok;
}

ImportPreview AssetImport::preview(const SheetTable &sheet, const QList<ImportMapping> &mapping,
                                   const std::function<bool(int, int)> &progress)
{
    ImportPreview result;
    // Pairs each mapped entry's index with its sheet column, looked up once rather than once per
    // row.
    struct Used
    {
        int entry;
        int column;
    };
    QList<Used> used;
    for (int i = 0; i < mapping.size(); ++i) {
        const ImportMapping &m = mapping.at(i);
        if (!m.heading.isEmpty())
            used.append({i, sheet.columnOf(m.heading)});
    }
    // With no mapped entries or no sheet rows, the result is empty and is not marked cancelled.
    if (used.isEmpty() || sheet.rows.isEmpty())
        return result;
    const int total = int(sheet.rows.size());
    result.rows.reserve(total);
    for (int r = 0; r < total; ++r) {
        const SheetRow &cells = sheet.rows.at(r);
        // Each row has one slot per mapping entry, so slot indexes match entry indexes; unmapped
        // entries keep an invalid QVariant.
        ImportRow row{cells.number, QVector<QVariant>(mapping.size())};
        for (const Used &u : used) {
            const ImportMapping &m = mapping.at(u.entry);
            if (u.column < 0) {
                // A heading the sheet lacks becomes an error with empty text in every row, which
                // marks every row invalid.
                row.values[u.entry] = CellError::make(QString(), tr("工作表中没有“%1”列").arg(m.heading));
                continue;
            }
            const QVariant cell = cells.value(u.column);
            bool ok = false;
            QString reason;
            const QVariant value = convert(cell, m, &ok, &reason);
            // On refusal, the error keeps the original cell's display text alongside the reason.
            row.values[u.entry] = ok ? value : CellError::make(displayText(cell), reason);
        }
        result.rows.append(std::move(row));
        // Progress is reported every 500 rows and at the last row: 1200 rows report 500, 1000 and
        // 1200. A false return stops at once and keeps the rows converted so far.
        if (progress && (r % 500 == 499 || r == total - 1) && !progress(r + 1, total)) {
            result.cancelled = true;
            return result;
        }
    }
    return result;
}

} // namespace toreval
