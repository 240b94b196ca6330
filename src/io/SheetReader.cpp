/*
 * Reads one sheet of a .xls, .xlsx, .ods or .csv file into a SheetTable. The format comes from the
 * file's first bytes, and the suffix decides only for CSV. Each reader fills a SheetCells, checked
 * against limits copied once per call from process-wide settings behind a mutex, and toTable turns
 * it into headings and rows. With no sheet name given, a sheet with rows below its headings is
 * preferred. CSV bytes are decoded as UTF-8 or GB18030 and split by one field scanner shared with
 * parseCsv.
 */
#include "SheetReader.h"

#include "io/OdsWorkbook.h"
#include "io/SheetCells.h"
#include "io/XlsxWorkbook.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>

#include <freexl.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SheetReader", text);
}

// setLimits and limits() lock the mutex; each read works on its own copy, so a change takes effect
// from the next read.
QMutex g_limitsMutex;
SheetLimits g_limits;

QString noSuchSheet(const QString &name)
{
    return tr("工作簿中没有工作表“%1”").arg(name);
}

// Returns true when the file is refused, with the limit given in whole megabytes in *error.
bool refuseLargeFile(const QString &file, const SheetLimits &limits, QString *error)
{
    if (QFileInfo(file).size() <= limits.maxFileSize)
        return false;
    if (error)
        *error = tr("文件超过 %1 MB，无法读取").arg(limits.maxFileSize / (1024 * 1024));
    return true;
}

// ---- .xls through FreeXL

class XlsFile
{
public:
    // The FreeXL handle is closed on destruction; a failed open leaves it null, so nothing is
    // closed then.
    ~XlsFile()
    {
        if (handle)
            freexl_close(handle);
    }
    bool open(const QString &file, QString *error)
    {
        if (freexl_open(QFile::encodeName(file).constData(), &handle) != FREEXL_OK) {
            handle = nullptr;
            if (error)
                *error = tr("不是可以读取的 Excel 97-2003 工作簿");
            return false;
        }
        return true;
    }
    // A sheet whose name cannot be read gets an empty name, so list positions still match sheet
    // indexes.
    QStringList names() const
    {
        QStringList out;
        unsigned int count = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return out;
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
            out << QString::fromUtf8(name ? name : "");
        }
        return out;
    }
    bool read(int index, SheetCells *cells, QString *error)
    {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
            if (error)
                *error = tr("工作表无法读取");
            return false;
        }
        // Every position inside the sheet's dimensions is asked for, empty ones included; a
        // position FreeXL cannot read is skipped.
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    continue;
                QVariant v;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    // Integers become doubles, so numbers reach the table as one type.
                    v = double(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    v = cell.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    v = cells->boundedText(QString::fromUtf8(cell.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    // Dates and date-times keep only the date, parsed as "yyyy-MM-dd" from the
                    // first ten characters of FreeXL's text.
                    v = QDate::fromString(QString::fromLatin1(cell.value.text_value).left(10),
                                          QStringLiteral("yyyy-MM-dd"));
                    break;
                case FREEXL_CELL_TIME:
                    v = QString::fromLatin1(cell.value.text_value);
                    break;
                // Other cell types leave v empty, which set() checks for position only.
                default:
                    break;
                }
                if (!cells->set(r, c, v)) {
                    if (error)
                        *error = cells->error();
                    return false;
                }
            }
        }
        return true;
    }

private:
    const void *handle = nullptr;
};

// ---- CSV

// Calls field(record, column, text) for every field of every record (from 0); an empty line is a
// record without fields. False with *error when a quoted field never ends or field() refuses.
bool forEachCsvField(const QString &text, const std::function<bool(qint64, qint64, QString &&)> &field,
                     QString *error)
{
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = QStringView(text).left(firstLineEnd < 0 ? text.size() : firstLineEnd);
    // The separator is guessed from the first line alone: a comma if present, else a semicolon,
    // else a tab, else a comma; "a;b\tc" uses semicolons.
    QChar separator = QLatin1Char(',');
    if (!firstLine.contains(QLatin1Char(','))) {
        if (firstLine.contains(QLatin1Char(';')))
            separator = QLatin1Char(';');
        else if (firstLine.contains(QLatin1Char('\t')))
            separator = QLatin1Char('\t');
    }
    // line also counts newlines inside quoted fields, so quoteLine names the line where an
    // unclosed quote began.
    qint64 record = 0, column = 0, line = 1, quoteLine = 0;
    QString value;
    bool quoted = false;
    bool rowHasContent = false;
    // Hands the field's text on by moving it out, then moves to the next column.
    const auto endField = [&] {
        const bool ok = field(record, column, std::move(value));
        value = QString();
        ++column;
        return ok;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\n'))
            ++line;
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // Inside quotes a doubled quote gives one quote; a single one closes the quoting,
                // and characters after it up to the separator are added to the same field.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    value += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                value += ch;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field; elsewhere it is plain text.
        if (ch == QLatin1Char('"') && value.isEmpty()) {
            quoted = true;
            quoteLine = line;
            // A quoted field counts as content even when empty, so a line holding only `""` still
            // gives a field.
            rowHasContent = true;
        } else if (ch == separator) {
            if (!endField())
                return false;
            rowHasContent = true;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // CR LF is one line end; the skipped "\n" is counted here because the top of the loop
            // will not see it. A lone "\r" also ends a record.
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
                ++line;
            }
            // A line with text or separators ends its last field, so "a," gives "a" and "". An
            // empty line gives no field but still takes a record number: "a\n\nb" gives records 0
            // and 2.
            if ((rowHasContent || !value.isEmpty()) && !endField())
                return false;
            ++record;
            column = 0;
            rowHasContent = false;
        } else {
            value += ch;
            rowHasContent = true;
        }
    }
    if (quoted) {
        if (error)
            *error = tr("CSV 文件第 %1 行的引号没有结束，文件无法读取").arg(quoteLine);
        return false;
    }
    // The last record needs no line end.
    if ((rowHasContent || !value.isEmpty()) && !endField())
        return false;
    return true;
}

QString csvSheetName(const QString &file)
{
    return QFileInfo(file).completeBaseName();
}

bool readCsv(const QString &file, SheetCells *cells, QString *error)
{
    // The size is checked first because the whole file is read into memory.
    if (refuseLargeFile(file, cells->limits(), error))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = tr("文件无法打开：%1").arg(f.errorString());
        return false;
    }
    const QString text = SheetReader::decodeCsv(f.readAll());
    f.close();
    const bool ok = forEachCsvField(
        text,
        [&](qint64 record, qint64 column, QString &&value) {
            // Empty fields are not stored but still checked, so a record with too many columns
            // fails even when those fields are blank.
            if (value.isEmpty())
                return cells->checkPosition(record, column);
            return cells->set(record, column, cells->boundedText(value));
        },
        error);
    // When field() refuses, the scanner sets no message, so the one from cells is given.
    if (!ok && cells->failed() && error)
        *error = cells->error();
    return ok;
}

// Reads the sheet of that name, or the first sheet with rows below its headings, else the first
// holding anything, through read(index, cells, error) of a workbook whose sheets are read one by one.
bool readChosenSheet(const QStringList &names, const QString &name, const SheetLimits &limits, SheetCells *cells,
                     int *chosen, QString *error, const std::function<bool(int, SheetCells *, QString *)> &read)
{
    // A given name must match a sheet name exactly; without one the sheets are tried in order.
    if (!name.isEmpty()) {
        *chosen = int(names.indexOf(name));
        if (*chosen < 0) {
            if (error)
                *error = noSuchSheet(name);
            return false;
        }
        return read(*chosen, cells, error);
    }
    int fallback = -1;
    for (int i = 0; i < names.size(); ++i) {
        // Each candidate is read into its own SheetCells; a read error on any sheet ends the whole
        // search.
        SheetCells sheet(limits);
        if (!read(i, &sheet, error))
            return false;
        if (sheet.hasRowsBelowHeadings()) {
            *chosen = i;
            *cells = std::move(sheet);
            return true;
        }
        // Remembers the first sheet holding anything, for when no sheet has rows below its
        // headings.
        if (fallback < 0 && sheet.count() > 0)
            fallback = i;
    }
    // With no sheets nothing is read and *chosen is left as it was; the caller then reports that
    // there is no sheet.
    if (names.isEmpty())
        return true;
    *chosen = std::max(fallback, 0);
    return read(*chosen, cells, error);
}

} // namespace

QVariant SheetRow::value(int column) const
{
    // Binary search on cells sorted by column, as toTable leaves them; a column with no cell gives
    // an empty QVariant.
    const auto it = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const SheetCell &c, int col) { return c.column < col; });
    return it != cells.cend() && it->column == column ? it->value : QVariant();
}

int SheetTable::columnOf(const QString &heading) const
{
    // Only the wanted text is trimmed; the first heading equal to it ignoring case wins, else -1.
    const QString wanted = heading.trimmed();
    for (int i = 0; i < headings.size(); ++i)
        if (headings.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

SheetLimits SheetReader::limits()
{
    QMutexLocker lock(&g_limitsMutex);
    return g_limits;
}

void SheetReader::setLimits(const SheetLimits &limits)
{
    QMutexLocker lock(&g_limitsMutex);
    g_limits = limits;
}

QString SheetReader::cellName(int row, int column)
{
    QString letters;
    // Bijective base 26: column 0 gives "A", 25 "Z", 26 "AA" (c=27 gives 'A', then c=1 gives 'A');
    // the row is widened so that row INT_MAX plus one does not overflow.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(qint64(row) + 1);
}

SheetReader::Format SheetReader::formatOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Format::Unknown;
    // Only the first 4096 bytes are examined.
    const QByteArray head = f.read(4096);
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return Format::Xls;
    // For a zip archive, the OpenDocument spreadsheet type found in those bytes means .ods; any
    // other zip is taken as .xlsx.
    if (head.startsWith("PK\x03\x04")) {
        // An OpenDocument file names its type in the first entry, "mimetype".
        if (head.contains("application/vnd.oasis.opendocument.spreadsheet"))
            return Format::Ods;
        return Format::Xlsx;
    }
    // The suffix matters only when the content matched nothing; "csv" or "txt", in any case, means
    // CSV.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return Format::Csv;
    return Format::Unknown;
}

bool SheetReader::sheetNames(const QString &file, QStringList *names, QString *error)
{
    names->clear();
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = tr("文件不存在：%1").arg(file);
        return false;
    }
    const SheetLimits limits = SheetReader::limits();
    switch (formatOf(file)) {
    case Format::Xls: {
        // Here only .xls checks the file size; the zip readers receive the limits instead.
        if (refuseLargeFile(file, limits, error))
            return false;
        XlsFile xls;
        if (!xls.open(file, error))
            return false;
        *names = xls.names();
        break;
    }
    case Format::Xlsx: {
        XlsxWorkbook book(limits);
        if (!book.open(file, error))
            return false;
        *names = book.sheetNames();
        break;
    }
    case Format::Ods: {
        OdsWorkbook book(limits);
        if (!book.open(file, error) || !book.sheetNames(names, error))
            return false;
        break;
    }
    case Format::Csv:
        *names = QStringList{csvSheetName(file)};
        break;
    case Format::Unknown:
        if (error)
            *error = tr("不是可以读取的工作簿（.xls、.xlsx、.ods 或 .csv）");
        return false;
    }
    // A workbook giving no sheet names is an error in every format.
    if (names->isEmpty()) {
        if (error)
            *error = tr("工作簿中没有工作表");
        return false;
    }
    return true;
}

bool SheetReader::readSheet(const QString &file, const QString &name, SheetTable *out, QString *error,
                            QStringList *sheetNamesOut)
{
    const SheetLimits limits = SheetReader::limits();
    const Format format = formatOf(file);
    // For a missing file or unknown format, sheetNames is called only for its message; it returns
    // false in both cases.
    if (!QFileInfo(file).isFile() || format == Format::Unknown) {
        QStringList none;
        return sheetNames(file, &none, error);
    }
    SheetCells cells(limits);
    QStringList names;
    int chosen = -1;
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    switch (format) {
    case Format::Csv:
        names = QStringList{csvSheetName(file)};
        // A CSV file has one sheet named after its base name; any other name is refused.
        if (!name.isEmpty() && name != names.first())
            return fail(noSuchSheet(name));
        if (!readCsv(file, &cells, error))
            return false;
        chosen = 0;
        break;
    case Format::Xls: {
        if (refuseLargeFile(file, limits, error))
            return false;
        XlsFile xls;
        if (!xls.open(file, error))
            return false;
        names = xls.names();
        if (!readChosenSheet(names, name, limits, &cells, &chosen, error,
                             [&](int i, SheetCells *into, QString *e) { return xls.read(i, into, e); }))
            return false;
        break;
    }
    case Format::Xlsx: {
        XlsxWorkbook book(limits);
        if (!book.open(file, error))
            return false;
        names = book.sheetNames();
        if (!readChosenSheet(names, name, limits, &cells, &chosen, error,
                             [&](int i, SheetCells *into, QString *e) { return book.readSheet(i, into, e); }))
            return false;
        break;
    }
    case Format::Ods: {
        OdsWorkbook book(limits);
        if (!book.open(file, error))
            return false;
        int wanted = -1;
        // With a name, one pass over the content finds its index; without one, -1 lets OdsWorkbook
        // choose the sheet and report the names in the same read.
        if (!name.isEmpty()) {
            if (!book.sheetNames(&names, error))
                return false;
            wanted = int(names.indexOf(name));
            if (wanted < 0)
                return fail(noSuchSheet(name));
        }
        if (!book.readSheet(wanted, &cells, &chosen, &names, error))
            return false;
        break;
    }
    case Format::Unknown:
        break;
    }
    // Catches a workbook with no sheets and an index that was never set.
    if (names.isEmpty() || chosen < 0 || chosen >= names.size())
        return fail(tr("工作簿中没有工作表"));
    if (sheetNamesOut)
        *sheetNamesOut = names;
    cells.toTable(names.at(chosen), out);
    return true;
}

QString SheetReader::decodeCsv(const QByteArray &bytes)
{
    // These three leading bytes are dropped and the rest is read as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // The whole buffer is decoded in one call, so any invalid sequence sets hasError.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // GB18030 is tried only when this Qt build supports it, and its text is used only if it
    // decodes without error.
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) {
        const QString decoded = gbk.decode(bytes);
        if (!gbk.hasError())
            return decoded;
    }
    // Otherwise the UTF-8 text is returned, with replacement characters for the bad bytes.
    return text;
}

QList<QStringList> SheetReader::parseCsv(const QString &text, QString *error)
{
    QList<QStringList> rows;
    const bool ok = forEachCsvField(
        text,
        [&](qint64 record, qint64 column, QString &&value) {
            // Records and columns that got no call are filled with empties so indexes line up:
            // "a\n\nb" gives [["a"], [], ["b"]].
            while (rows.size() <= record)
                rows.append(QStringList());
            QStringList &row = rows[record];
            while (row.size() < column)
                row.append(QString());
            row.append(std::move(value));
            return true;
        },
        error);
    // On error the rows read so far are discarded.
    if (!ok)
        return {};
    return rows;
}

} // namespace toreval
