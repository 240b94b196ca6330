/*
 * Writes a table of rows into a one-sheet .xlsx workbook. It turns each column's display format
 * into a spreadsheet number format and each value into a typed cell (date, number, boolean or
 * text). Cells go through a CellTarget, which is either libxlsxwriter's workbook or the streaming
 * XlsxStreamWriter. exportXlsx turns a row-at-a-time source into blocks for exportXlsxBlocks. That
 * function fills ExportRowBlocks on the calling thread and passes them through a BlockQueue to a
 * writer thread, which writes them with SheetWriter. The workbook is built under a temporary name
 * in the target folder and renamed onto the target only when it is complete; otherwise the
 * temporary file is removed.
 */
#include "XlsxExport.h"

#include "core/DisplayFormat.h"
#include "core/EmptyDate.h"
#include "io/XlsxStreamWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace toreval {

namespace {

// Every message below is looked up in the "XlsxExport" translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("XlsxExport", text);
}

// ---- Number format translation -------------------------------------------------------


// Characters a spreadsheet number format shows as they are, without quotes.
bool isPlainLiteral(QChar c)
{
    return c == QLatin1Char(' ') || QStringLiteral("$-+/():").contains(c);
}

// Appends literal text to a spreadsheet number format, quoting what needs it.
void appendLiteral(QString &out, const QString &text)
{
    // Characters that need quoting are gathered into a run, and each run is wrapped in one pair of
    // double quotes. A plain character or a double quote flushes the run first, so the order of
    // the text is kept. For example, "kg/m" becomes "kg"/"m", and a double quote in the text
    // becomes a backslash followed by the quote.
    QString quoted;
    const auto flush = [&] {
        if (!quoted.isEmpty()) {
            out += QLatin1Char('"') + quoted + QLatin1Char('"');
            quoted.clear();
        }
    };
    for (const QChar c : text) {
        if (isPlainLiteral(c)) {
            flush();
            out += c;
        } else if (c == QLatin1Char('"')) {
            flush();
            out += QStringLiteral("\\\"");
        } else {
            quoted += c;
        }
    }
    flush();
}

// Builds the integer digits as one run. Without grouping it is minDigits zeros, or a single '#'
// when no digit is required. With grouping the run is padded to at least four places with '#' in
// front of the zeros, and a comma goes before every third place from the right. For example,
// minDigits 1 gives "###0" and then "#,##0", and minDigits 5 gives "00,000".
QString integerRun(int minDigits, bool thousands)
{
    if (!thousands)
        return minDigits == 0 ? QStringLiteral("#") : QString(minDigits, QLatin1Char('0'));
    const int length = qMax(minDigits, 4);
    const QString digits = QString(length - minDigits, QLatin1Char('#')) + QString(minDigits, QLatin1Char('0'));
    QString grouped;
    for (int i = 0; i < length; ++i) {
        const int fromRight = length - i;
        grouped += digits.at(i);
        if (fromRight > 1 && (fromRight - 1) % 3 == 0)
            grouped += QLatin1Char(',');
    }
    return grouped;
}

// Tokenizes one section of a display format and rebuilds it. Text in single or double quotes, and
// any unhandled character, becomes literal text. The digit placeholders before the point collapse
// into one integer run from integerRun. Digits after the point are kept as written. Commas before
// the point only switch grouping on, and commas after it are dropped.
QString translateSection(const QString &section)
{
    struct Token
    {
        enum Kind { Literal, IntDigit, Point, FracDigit, Exponent } kind;
        QString text;
    };
    QList<Token> tokens;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            tokens.append({Token::Literal, literal});
            literal.clear();
        }
    };

    bool seenPoint = false;
    bool thousands = false;
    int intPlaces = 0;
    // Index, among the integer places, of the first '0'; -1 when every integer place is '#'.
    int firstZeroInt = -1;
    int fracPlaces = 0;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        // Inside a quote every character up to the matching quote is literal. A quote that never
        // closes makes the rest of the section literal.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"':
            quote = c;
            break;
        case '0':
        case '#':
            flush();
            if (seenPoint) {
                ++fracPlaces;
                tokens.append({Token::FracDigit, QString(c)});
            } else {
                // Only zeros from the first '0' up to the point count as required digits; '#'
                // placeholders before it are optional.
                if (c == QLatin1Char('0') && firstZeroInt < 0)
                    firstZeroInt = intPlaces;
                ++intPlaces;
                tokens.append({Token::IntDigit, QString()});
            }
            break;
        case '.':
            // Only the first point is the decimal point; any later one is kept as literal text.
            if (seenPoint) {
                literal += c;
            } else {
                flush();
                seenPoint = true;
                tokens.append({Token::Point, QString()});
            }
            break;
        case ',':
            if (!seenPoint)
                thousands = true;
            break;
        case 'E':
        case 'e':
            // E or e counts as an exponent only when a sign follows it; otherwise it is literal
            // text.
            if (i + 1 < section.size()
                && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
                flush();
                QString exponent = QString(c) + section.at(i + 1);
                i += 2;
                while (i < section.size() && section.at(i) == QLatin1Char('0'))
                    exponent += section.at(i++);
                // Steps back one because the for loop's ++i would otherwise skip the character
                // after the exponent's zeros. For example, "0.0E+00" yields the exponent token
                // "E+00".
                --i;
                // An exponent written without zeros, such as "E+", gets one zero so it always
                // shows a digit.
                if (exponent.size() == 2)
                    exponent += QLatin1Char('0');
                tokens.append({Token::Exponent, exponent});
            } else {
                literal += c;
            }
            break;
        default:
            literal += c;
        }
    }
    flush();

    // Worked example: "#,##0.00" gives intPlaces 4 (the comma is not a place), firstZeroInt 3 and
    // so minInt 1, with grouping on. The output is "#,##0" + "." + "00" = "#,##0.00".
    const int minInt = firstZeroInt < 0 ? 0 : intPlaces - firstZeroInt;
    QString out;
    bool intWritten = false;
    for (const Token &t : std::as_const(tokens)) {
        switch (t.kind) {
        case Token::Literal:
            appendLiteral(out, t.text);
            break;
        case Token::IntDigit:
            // Only the first integer digit emits the run and later ones add nothing, so a literal
            // written between integer digits comes out after the whole run.
            if (!intWritten) {
                out += integerRun(minInt, thousands);
                intWritten = true;
            }
            break;
        case Token::Point:
            // The point is written only when fractional digits follow, so "0." becomes "0".
            if (fracPlaces > 0)
                out += QLatin1Char('.');
            break;
        case Token::FracDigit:
        case Token::Exponent:
            out += t.text;
            break;
        }
    }
    return out;
}

// ---- Cell values -----------------------------------------------------------------------

constexpr int kMaxCellText = 32767;

const QRegularExpression &plainNumberPattern()
{
    // Accepts an optional sign, then digits with an optional point and fraction, or a point and
    // digits, then an optional exponent. It matches "12", "-3." and ".5e-2", but not "1,000" or
    // text with spaces around it.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re;
}

const QRegularExpression &dateTextPattern()
{
    // Group 1 is the date. Groups 2 to 5 are hours, minutes, optional seconds and one to three
    // digits of milliseconds, after a space or a 'T'.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    return re;
}

// A date with its time of day, kept apart: a QDateTime would consult the time zone for
// every cell, which costs more than writing the cell.
struct DateValue
{
    QDate date;
    // Defaults to midnight, so DateValue{date} stands for a plain date.
    QTime time{0, 0};
    bool isValid() const { return date.isValid() && time.isValid(); }
    // The value of emptyDate() at midnight stands for no date; writeDate and writeCell leave such
    // a cell empty.
    bool isEmptyDate() const { return date == emptyDate() && time == QTime(0, 0); }
};

// Reads yyyy-MM-dd[ hh:mm[:ss[.zzz]]] text; an invalid value when the text is not a date.
DateValue parseDateText(const QString &trimmed)
{
    const auto m = dateTextPattern().match(trimmed);
    if (!m.hasMatch())
        return {};
    DateValue value;
    // Text that matches the pattern but names no real day, such as 2023-02-30, gives an invalid
    // date and is not taken as a date.
    value.date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    if (m.capturedLength(2) > 0) {
        // Pads the fraction on the right, so ".5" is 500 ms and ".05" is 50 ms. Missing seconds or
        // milliseconds read as 0, and an out-of-range hour makes the time invalid.
        const QString ms = m.captured(5).leftJustified(3, QLatin1Char('0'));
        value.time = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), ms.toInt());
    }
    return value;
}

// Where the cells go: libxlsxwriter's workbook (text in a shared string table) or the
// streaming writer (text inline). Rows come in order, and columns in order within a row.
// Styles are indices from format(); 0 is the default style.
class CellTarget
{
public:
    virtual ~CellTarget() = default;
    // Returns the style index for a number format code; the two targets number their styles
    // themselves.
    virtual int format(const QString &code) = 0;
    virtual void setColumnWidth(int column, double width) = 0;
    // `text` is NUL-terminated UTF-8 of `size` bytes.
    virtual bool text(quint32 row, quint32 col, const char *text, qsizetype size, int style) = 0;
    virtual bool number(quint32 row, quint32 col, double value, int style) = 0;
    virtual bool boolean(quint32 row, quint32 col, bool value, int style) = 0;
    // Writes the rest of the file; false with error() when it cannot.
    virtual bool close() = 0;
    // Leaves the file unfinished (the caller removes it).
    virtual void abandon() = 0;
    virtual QString error() const = 0;
};

class LibraryTarget : public CellTarget
{
public:
    // Owns the workbook until close(); the destructor frees it only when close() never ran.
    LibraryTarget(lxw_workbook *workbook, lxw_worksheet *sheet) : m_workbook(workbook), m_sheet(sheet) {}
    ~LibraryTarget() override
    {
        if (m_workbook)
            lxw_workbook_free(m_workbook);
    }
    int format(const QString &code) override
    {
        lxw_format *f = workbook_add_format(m_workbook);
        format_set_num_format(f, code.toUtf8().constData());
        m_formats.push_back(f);
        // Returns the count after the push, so the first format added is style 1. formatOf maps
        // style n back to m_formats[n-1] and style 0 to the default format (nullptr).
        return int(m_formats.size());
    }
    void setColumnWidth(int column, double width) override
    {
        worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    }
    // The size is not used: libxlsxwriter takes the NUL-terminated string.
    bool text(quint32 row, quint32 col, const char *text, qsizetype, int style) override
    {
        return check(worksheet_write_string(m_sheet, row, lxw_col_t(col), text, formatOf(style)));
    }
    bool number(quint32 row, quint32 col, double value, int style) override
    {
        return check(worksheet_write_number(m_sheet, row, lxw_col_t(col), value, formatOf(style)));
    }
    bool boolean(quint32 row, quint32 col, bool value, int style) override
    {
        return check(worksheet_write_boolean(m_sheet, row, lxw_col_t(col), value, formatOf(style)));
    }
    bool close() override
    {
        // workbook_close also frees the workbook, so the pointer is cleared first and the
        // destructor does not free it a second time.
        lxw_workbook *workbook = std::exchange(m_workbook, nullptr);
        return check(workbook_close(workbook));
    }
    // Nothing to do here; the destructor frees the workbook without closing it.
    void abandon() override {}
    QString error() const override { return QString::fromUtf8(lxw_strerror(m_error)); }

private:
    lxw_format *formatOf(int style) const { return style > 0 ? m_formats[size_t(style - 1)] : nullptr; }
    // Keeps the last failing code for error(); a later success does not clear it.
    bool check(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            m_error = e;
        return e == LXW_NO_ERROR;
    }

    lxw_workbook *m_workbook;
    lxw_worksheet *m_sheet;
    std::vector<lxw_format *> m_formats;
    lxw_error m_error = LXW_NO_ERROR;
};

class StreamTarget : public CellTarget
{
public:
    explicit StreamTarget(std::unique_ptr<XlsxStreamWriter> writer) : m_writer(std::move(writer)) {}
    int format(const QString &code) override { return m_writer->addFormat(code); }
    void setColumnWidth(int column, double width) override { m_writer->setColumnWidth(column, width); }
    bool text(quint32 row, quint32 col, const char *text, qsizetype size, int style) override
    {
        return m_writer->writeText(row, col, text, size_t(size), style);
    }
    bool number(quint32 row, quint32 col, double value, int style) override
    {
        return m_writer->writeNumber(row, col, value, style);
    }
    bool boolean(quint32 row, quint32 col, bool value, int style) override
    {
        return m_writer->writeBoolean(row, col, value, style);
    }
    bool close() override { return m_writer->close(); }
    // Destroys the writer without closing it. After that, error() returns an empty string.
    void abandon() override { m_writer.reset(); }
    QString error() const override { return m_writer ? m_writer->errorString() : QString(); }

private:
    std::unique_ptr<XlsxStreamWriter> m_writer;
};

// Days since the spreadsheet epoch as a spreadsheet counts them (it takes 1900 for a leap
// year, so 1900-01-01 is day 1 and 1900-03-01 day 61), the time of day as the fraction.
double spreadsheetSerial(const QDate &date, const QTime &time)
{
    // Counting from 1899-12-30 gives the right serials from March 1900 on. Earlier days are one
    // less, because the spreadsheet counts a 29 February 1900. For example, 1900-03-01 is 2 + 31 +
    // 28 = 61, and 1900-01-01 is 2 - 1 = 1. A time of 18:00 adds 0.75.
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    static const qint64 march1900 = QDate(1900, 3, 1).toJulianDay();
    qint64 days = date.toJulianDay() - epoch;
    if (date.toJulianDay() < march1900)
        --days;
    const double seconds = time.hour() * 3600 + time.minute() * 60 + time.second() + time.msec() / 1000.0;
    return double(days) + seconds / 86400.0;
}

class SheetWriter
{
public:
    explicit SheetWriter(CellTarget &target) : m_target(target)
    {
        // The three styles are created once for every cell. The text style goes on text cells and
        // on dates written as text; headings use the default style 0.
        m_textFormat = target.format(QStringLiteral("@"));
        m_dateFormat = target.format(QStringLiteral("yyyy-mm-dd"));
        m_dateTimeFormat = target.format(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    }

    // Caches the style for each format code, so columns with the same code share one style.
    int numberFormat(const QString &excelFormat)
    {
        auto it = m_numberFormats.constFind(excelFormat);
        if (it != m_numberFormats.constEnd())
            return it.value();
        const int format = m_target.format(excelFormat);
        m_numberFormats.insert(excelFormat, format);
        return format;
    }
    bool writeText(quint32 row, quint32 col, QString text, int format)
    {
        // Empty text writes no cell at all.
        if (text.isEmpty())
            return true;
        // Cuts to kMaxCellText UTF-16 units. If the cut ends on a high surrogate, that unit is
        // dropped too, so no half of a surrogate pair is left.
        if (text.size() > kMaxCellText) {
            text.truncate(kMaxCellText);
            if (text.back().isHighSurrogate())
                text.chop(1);
        }
        const QByteArray utf8 = text.toUtf8();
        return m_target.text(row, col, utf8.constData(), utf8.size(), format);
    }

    // Writes a date cell; a date a spreadsheet cannot hold goes in as text.
    bool writeDate(quint32 row, quint32 col, const DateValue &value)
    {
        // Invalid dates and the empty date leave the cell empty.
        if (!value.isValid() || value.isEmptyDate())
            return true;
        const QDate &d = value.date;
        const QTime &t = value.time;
        // Any time other than midnight selects the date-time style. Milliseconds stay in the
        // serial, but the style shows only whole seconds.
        const bool hasTime = t != QTime(0, 0);
        // Serials are written only for years 1900 to 9999. Other years are written as "yyyy-MM-dd[
        // hh:mm:ss]" text with the text style.
        if (d.year() < 1900 || d.year() > 9999) {
            QString text = d.toString(QStringLiteral("yyyy-MM-dd"));
            if (hasTime)
                text += t.toString(QStringLiteral(" hh:mm:ss"));
            return writeText(row, col, text, m_textFormat);
        }
        return m_target.number(row, col, spreadsheetSerial(d, t), hasTime ? m_dateTimeFormat : m_dateFormat);
    }

    bool writeNumber(quint32 row, quint32 col, double value, int format)
    {
        // NaN and infinities leave the cell empty.
        if (!std::isfinite(value))
            return true;
        return m_target.number(row, col, value, format);
    }

    // One cell of a visible column; `numberFormat` is null for a text column.
    bool writeCell(quint32 row, quint32 col, const QVariant &value, int numberFormat)
    {
        // An invalid or null QVariant leaves the cell empty.
        if (!value.isValid() || value.isNull())
            return true;
        switch (value.metaType().id()) {
        // Dates become date cells in any column, text columns included.
        case QMetaType::QDate:
            return writeDate(row, col, DateValue{value.toDate()});
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            return writeDate(row, col, DateValue{dt.date(), dt.time()});
        }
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
            // Numbers and booleans are typed only in number columns; in a text column they fall
            // through to their text form.
            if (numberFormat)
                return writeNumber(row, col, value.toDouble(), numberFormat);
            break;
        case QMetaType::Bool:
            if (numberFormat)
                return m_target.boolean(row, col, value.toBool(), numberFormat);
            break;
        default:
            break;
        }

        const QString text = value.toString();
        const QString trimmed = text.trimmed();
        // Text of only whitespace writes no cell.
        if (trimmed.isEmpty())
            return true;
        // Text that starts like the empty date and parses as exactly the empty date also leaves
        // the cell empty.
        if (trimmed.startsWith(QLatin1String(kEmptyDateText))) {
            const DateValue date = parseDateText(trimmed);
            if (date.isValid() && date.isEmptyDate())
                return true;
        }
        // A text column keeps the text as given, untrimmed, with the text style.
        if (!numberFormat)
            return writeText(row, col, text, m_textFormat);
        // In a number column the trimmed text is tried first as a plain number with the column's
        // style, then as a date. Anything else stays text but carries the column's number style.
        if (plainNumberPattern().match(trimmed).hasMatch()) {
            bool ok = false;
            const double number = trimmed.toDouble(&ok);
            if (ok && std::isfinite(number))
                return m_target.number(row, col, number, numberFormat);
        }
        const DateValue date = parseDateText(trimmed);
        if (date.isValid())
            return writeDate(row, col, date);
        return writeText(row, col, text, numberFormat);
    }

    // One cell of a block. Integers and reals in number columns and plain UTF-8 text are
    // written straight away; every other case goes through writeCell with the QVariant of the
    // value, so both paths follow the same rules.
    bool writeBlockCell(quint32 row, quint32 col, const ExportRowBlock &block,
                             const ExportRowBlock::Cell &cell, int numberFormat)
    {
        // A number in a text column goes through writeCell with no format, so 42 is written as the
        // text "42". Text cells go through writeUtf8, and other values through writeCell.
        switch (cell.kind) {
        case ExportRowBlock::Cell::Null:
            return true;
        case ExportRowBlock::Cell::Integer:
            if (numberFormat)
                return writeNumber(row, col, double(cell.integer), numberFormat);
            return writeCell(row, col, QVariant(qlonglong(cell.integer)), 0);
        case ExportRowBlock::Cell::Real:
            if (numberFormat)
                return writeNumber(row, col, cell.real, numberFormat);
            return writeCell(row, col, QVariant(cell.real), 0);
        case ExportRowBlock::Cell::Text:
            return writeUtf8(row, col, block.text(cell), cell.size, numberFormat);
        case ExportRowBlock::Cell::Value:
            return writeCell(row, col, block.value(cell), numberFormat);
        }
        return true;
    }

private:
    // NUL-terminated UTF-8 text. Well-formed text that trimming would not change, that does not
    // begin with the empty date and that fits in a cell is written as it stands in a text column;
    // in a number column only a plain yyyy-MM-dd date is taken here. The rest is converted.
    bool writeUtf8(quint32 row, quint32 col, const char *text, qsizetype size, int numberFormat)
    {
        // An empty text writes no cell.
        if (size == 0)
            return true;
        // Compares only the first strlen(kEmptyDateText) bytes, as startsWith does in writeCell.
        // Text that begins with the empty date therefore always takes the QString path, where
        // writeCell decides whether it is exactly the empty date.
        const qsizetype emptyDateSize = qsizetype(std::strlen(kEmptyDateText));
        // Text that is not well-formed UTF-8 (a database may hold such bytes) is converted, so
        // that each bad byte becomes U+FFFD instead of making the sheet unreadable XML.
        const bool plain = size <= kMaxCellText && !edgeIsSpace(text, size)
                           && !(size >= emptyDateSize && std::memcmp(text, kEmptyDateText, size_t(emptyDateSize)) == 0)
                           && QByteArrayView(text, size).isValidUtf8();
        if (plain) {
            // The fast path for a text column: the bytes go to the target unchanged, with the text
            // style.
            if (!numberFormat)
                return m_target.text(row, col, text, size, m_textFormat);
            // In a number column only exactly ten bytes are tried as a date, since plainDate reads
            // t[0] to t[9]. Other plain text goes through writeCell, which tries a number, then a
            // date, then text.
            if (size == 10) {
                const QDate date = plainDate(text);
                if (date.isValid())
                    return writeDate(row, col, DateValue{date});
            }
        }
        // Converting with QString::fromUtf8 replaces each bad byte with U+FFFD before writeCell
        // applies its rules.
        return writeCell(row, col, QVariant(QString::fromUtf8(text, size)), numberFormat);
    }

    // yyyy-MM-dd in exactly ten ASCII characters; an invalid date otherwise.
    static QDate plainDate(const char *t)
    {
        // Reads a fixed run of ASCII digits as a number; -1 if any byte is not a digit.
        const auto digits = [t](int from, int count) {
            int v = 0;
            for (int i = from; i < from + count; ++i) {
                if (t[i] < '0' || t[i] > '9')
                    return -1;
                v = v * 10 + (t[i] - '0');
            }
            return v;
        };
        if (t[4] != '-' || t[7] != '-')
            return QDate();
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y < 0 || m < 0 || d < 0)
            return QDate();
        // QDate rejects impossible values such as month 13 or 2023-02-30. Such a date is invalid
        // and falls back to writeCell.
        return QDate(y, m, d);
    }

    // True when the first or the last character is one that QString::trimmed() removes, or
    // when the ends are not well-formed UTF-8 (left to the conversion).
    static bool edgeIsSpace(const char *text, qsizetype size)
    {
        // Decodes only the first and last code points; the check for whole-text validity is done
        // separately by the caller.
        const auto *u = reinterpret_cast<const unsigned char *>(text);
        // The code point starting at `at`, which must end at `end`; false when malformed.
        const auto decode = [u](qsizetype at, qsizetype end, char32_t *out) {
            const unsigned char b = u[at];
            // Works out how many continuation bytes a lead byte announces; -1 means a byte that
            // cannot start a sequence.
            const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
            if (extra < 0 || at + extra != end)
                return false;
            char32_t c = extra == 0 ? b : char32_t(b & (0x3F >> extra));
            for (int i = 1; i <= extra; ++i) {
                if ((u[at + i] & 0xC0) != 0x80)
                    return false;
                c = (c << 6) | (u[at + i] & 0x3F);
            }
            *out = c;
            return true;
        };
        const auto firstLength = [](unsigned char b) {
            return b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        };
        qsizetype lastStart = size - 1;
        // Walks back over at most three continuation bytes to find where the last code point
        // starts. For "é" (C3 A9, size 2), it moves from 1 to 0.
        while (lastStart > 0 && size - lastStart < 4 && (u[lastStart] & 0xC0) == 0x80)
            --lastStart;
        char32_t first = 0, last = 0;
        // For "é", firstLength(0xC3) is 2, so firstEnd is 1. Both ends decode to U+00E9, which is
        // not a space, so the result is false. A lone lead byte makes firstEnd reach or pass size
        // and returns true.
        const qsizetype firstEnd = firstLength(u[0]) - 1;
        if (firstEnd >= size || !decode(0, firstEnd, &first) || !decode(lastStart, size - 1, &last))
            return true;
        return QChar::isSpace(first) || QChar::isSpace(last);
    }

    CellTarget &m_target;
    int m_textFormat;
    int m_dateFormat;
    int m_dateTimeFormat;
    QHash<QString, int> m_numberFormats;
};

// Width in spreadsheet character units of a caption (wide characters count twice).
double captionWidth(const QString &caption)
{
    // Counts UTF-16 units; units from U+1100 up count 2. For example, "金额" measures 4.
    double width = 0;
    for (const QChar c : caption)
        width += c.unicode() >= 0x1100 ? 2.0 : 1.0;
    return width;
}

} // namespace

QString excelNumberFormat(const QString &displayFormat)
{
    // A blank display format makes a text column ("@").
    if (displayFormat.trimmed().isEmpty())
        return QStringLiteral("@");
    const QStringList sections = splitFormatSections(displayFormat);
    // An empty first section becomes "General". Only the first three sections are used.
    const QString positive = sections.at(0).isEmpty() ? QStringLiteral("General") : translateSection(sections.at(0));
    if (sections.size() == 1)
        return positive;
    QString result = positive + QLatin1Char(';');
    // An empty second section repeats the positive format after a minus sign. For example, "0.00;"
    // becomes "0.00;-0.00". The third section is added only when it holds something.
    result += sections.at(1).isEmpty() ? QLatin1Char('-') + positive : translateSection(sections.at(1));
    if (sections.size() > 2 && !sections.at(2).isEmpty())
        result += QLatin1Char(';') + translateSection(sections.at(2));
    return result;
}

QString sanitizeSheetName(const QString &name)
{
    QString result;
    for (const QChar c : name)
        result += QStringLiteral("[]:*?/\\").contains(c) ? QChar(QLatin1Char('_')) : c;
    while (result.startsWith(QLatin1Char('\'')))
        result.remove(0, 1);
    // Cut to 31 characters (code points), never inside a surrogate pair.
    qsizetype chars = 0;
    qsizetype i = 0;
    while (i < result.size() && chars < 31) {
        // A high surrogate followed by another unit counts, with that unit, as one character, so
        // the cut never splits a pair.
        i += (result.at(i).isHighSurrogate() && i + 1 < result.size()) ? 2 : 1;
        ++chars;
    }
    result.truncate(i);
    // Trailing apostrophes are stripped after the cut, so the cut cannot leave one at the end.
    while (result.endsWith(QLatin1Char('\'')))
        result.chop(1);
    // The name "History", in any case, gets a '_' appended.
    if (result.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        result += QLatin1Char('_');
    if (result.isEmpty())
        result = QStringLiteral("Sheet1");
    return result;
}

// ---- Row blocks ------------------------------------------------------------------------

void ExportRowBlock::reset(int columns)
{
    // A negative column count is taken as 0.
    m_columns = qMax(0, columns);
    clear();
}

void ExportRowBlock::clear()
{
    m_rows = 0;
    m_inRow = 0;
    m_cells.clear();
    m_texts.clear();
    m_values.clear();
}

void ExportRowBlock::add(const Cell &c)
{
    // Cells past the column count are dropped, so a row never holds more than m_columns cells.
    if (m_inRow >= m_columns)
        return; // beyond the last column
    m_cells.push_back(c);
    ++m_inRow;
}

void ExportRowBlock::addUtf8(const char *text, qsizetype size)
{
    // Checked before anything is stored, so a dropped cell leaves nothing in m_texts.
    if (m_inRow >= m_columns)
        return;
    Cell c;
    c.kind = Cell::Text;
    // Texts are stored back to back in m_texts, each followed by a NUL. The cell keeps its offset
    // and its size without the NUL, which is why the targets receive NUL-terminated text.
    c.offset = m_texts.size();
    c.size = size;
    m_texts.append(text, size);
    m_texts.append('\0');
    add(c);
}

void ExportRowBlock::addValue(const QVariant &v)
{
    if (m_inRow >= m_columns)
        return;
    Cell c;
    c.kind = Cell::Value;
    // The offset indexes m_values, where the QVariant is kept for the writer thread.
    c.offset = m_values.size();
    m_values.append(v);
    add(c);
}

void ExportRowBlock::endRow()
{
    // Pads the row with Null cells, so every row holds exactly m_columns cells.
    while (m_inRow < m_columns)
        add(Cell{});
    m_inRow = 0;
    ++m_rows;
}

namespace {

// The writing side of an export: blocks of rows go from the reading thread to the thread that
// writes the workbook through a short queue, and come back empty to be filled again.
class BlockQueue
{
public:
    // Four blocks circulate: the reader fills free ones while the writer thread drains full ones.
    static constexpr int kBlocks = 4;

    explicit BlockQueue(int columns)
    {
        for (int i = 0; i < kBlocks; ++i)
            m_free.push_back(std::make_unique<ExportRowBlock>(columns));
    }

    // An empty block to fill; waits while every block is in the writer's hands.
    std::unique_ptr<ExportRowBlock> takeFree(const std::function<void()> &whileWaiting)
    {
        // With whileWaiting, the lock is released while the callback runs, so the writer thread
        // can give blocks back meanwhile. Either way the wait runs in slices of up to 30 ms, and
        // m_free is checked again after each one.
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_free.empty()) {
            if (whileWaiting) {
                lock.unlock();
                whileWaiting();
                lock.lock();
                if (!m_free.empty())
                    break;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(30));
        }
        auto block = std::move(m_free.front());
        m_free.pop_front();
        return block;
    }
    // A filled block for the writer; an empty pointer ends the rows.
    void put(std::unique_ptr<ExportRowBlock> block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // An empty pointer sets m_ended instead of being queued.
            if (!block)
                m_ended = true;
            else
                m_full.push_back(std::move(block));
        }
        // Wakes the writer waiting in takeFull, and the reader if it is waiting for a free block.
        m_changed.notify_all();
    }
    // The next filled block, or an empty pointer when the rows have ended.
    std::unique_ptr<ExportRowBlock> takeFull()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns every full block before reporting the end, because m_full is checked before
        // m_ended.
        m_changed.wait(lock, [this] { return !m_full.empty() || m_ended; });
        if (m_full.empty())
            return nullptr;
        auto block = std::move(m_full.front());
        m_full.pop_front();
        return block;
    }
    void giveBack(std::unique_ptr<ExportRowBlock> block)
    {
        // Cleared here so the reader always refills an empty block.
        block->clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(std::move(block));
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<ExportRowBlock>> m_free;
    std::deque<std::unique_ptr<ExportRowBlock>> m_full;
    bool m_ended = false;
};

// Rows per block; with four blocks, at most 2048 rows are in flight.
constexpr int kBlockRows = 512;

} // namespace

XlsxExportResult exportXlsx(const QString &filePath, const QString &sheetName,
                            const QList<ExportColumn> &columns, const ExportRowSource &nextRow,
                            const ExportProgress &progress, const XlsxExportOptions &options)
{
    // The row buffer is reused for every row and cleared before each call to nextRow.
    QVariantList row;
    const auto source = [&](ExportRowBlock &block, int maxRows) {
        for (int i = 0; i < maxRows; ++i) {
            row.clear();
            // A missing nextRow, or one that returns false, ends the rows. The rows already in the
            // block are kept, and the false tells the caller that no more will come.
            if (!nextRow || !nextRow(row))
                return false;
            // Values past the last column are ignored. Short rows are padded with nulls by endRow.
            const qsizetype n = qMin(row.size(), columns.size());
            for (qsizetype c = 0; c < n; ++c) {
                // Hidden columns get a null cell, so block columns keep the indexes of columns.
                if (columns.at(c).visible)
                    block.addValue(row.at(c));
                else
                    block.addNull();
            }
            block.endRow();
        }
        return true;
    };
    return exportXlsxBlocks(filePath, sheetName, columns, source, progress, options);
}

XlsxExportResult exportXlsxBlocks(const QString &filePath, const QString &sheetName,
                                  const QList<ExportColumn> &columns, const ExportBlockSource &source,
                                  const ExportProgress &progress, const XlsxExportOptions &options)
{
    XlsxExportResult result;
    // Too many columns are refused before any file is touched.
    if (columns.size() > LXW_COL_MAX) {
        result.error = tr("列数超过电子表格的上限（%1 列）。").arg(LXW_COL_MAX);
        return result;
    }

    // Check that the folder takes a new file, and pick the temporary name there.
    const QFileInfo target(filePath);
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) {
        result.error = tr("无法写入文件 %1：文件夹不存在。").arg(QDir::toNativeSeparators(filePath));
        return result;
    }
    QString tempPath;
    {
        QTemporaryFile probe(folder.filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
        if (!probe.open()) {
            result.error =
                tr("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(filePath), probe.errorString());
            return result;
        }
        tempPath = probe.fileName();
    } // the probe is removed here; the workbook creates the file anew with ordinary permissions

    const QByteArray tempName = QFile::encodeName(tempPath);
    bool inlineStrings = options.strings == XlsxExportOptions::Strings::Inline
                         || options.strings == XlsxExportOptions::Strings::LibraryInline;
    if (options.strings == XlsxExportOptions::Strings::Auto) {
        const qint64 visibleColumns = std::count_if(columns.begin(), columns.end(),
                                                    [](const ExportColumn &c) { return c.visible; });
        // Auto picks inline strings when the expected row count is unknown (negative), or when
        // rows times visible columns exceeds kSharedStringsCellLimit.
        inlineStrings = options.expectedRows < 0 || options.expectedRows * visibleColumns > kSharedStringsCellLimit;
    }
    result.inlineStrings = inlineStrings;
    std::unique_ptr<CellTarget> cells;
    // LibraryInline keeps libxlsxwriter but uses its constant_memory mode, with its temporary
    // files in the target's folder.
    if (options.strings == XlsxExportOptions::Strings::LibraryInline) {
        const QByteArray tmpdir = QFile::encodeName(folder.absolutePath());
        lxw_workbook_options libraryOptions{};
        libraryOptions.constant_memory = LXW_TRUE;
        libraryOptions.tmpdir = const_cast<char *>(tmpdir.constData());
        lxw_workbook *workbook = workbook_new_opt(tempName.constData(), &libraryOptions);
        lxw_worksheet *sheet = workbook ? workbook_add_worksheet(
                                              workbook, sanitizeSheetName(sheetName).toUtf8().constData())
                                        : nullptr;
        if (!sheet) {
            if (workbook)
                lxw_workbook_free(workbook);
            // Removes any file of the temporary name left behind by workbook_new_opt.
            QFile::remove(tempPath);
            result.error = tr("无法创建电子表格 %1。").arg(QDir::toNativeSeparators(filePath));
            return result;
        }
        cells = std::make_unique<LibraryTarget>(workbook, sheet);
    } else if (inlineStrings) {
        // Streamed: the sheet is formatted and compressed as the rows come, at zlib's fastest
        // level, the compression on a thread of its own.
        auto stream = std::make_unique<XlsxStreamWriter>();
        stream->setCompressionLevel(1);
        stream->setBackgroundCompression(true);
        if (!stream->open(tempPath, sanitizeSheetName(sheetName))) {
            result.error = tr("无法创建电子表格 %1。").arg(QDir::toNativeSeparators(filePath));
            return result;
        }
        cells = std::make_unique<StreamTarget>(std::move(stream));
    } else {
        lxw_workbook *workbook = workbook_new(tempName.constData());
        if (!workbook) {
            result.error = tr("无法创建电子表格 %1。").arg(QDir::toNativeSeparators(filePath));
            return result;
        }
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, sanitizeSheetName(sheetName).toUtf8().constData());
        if (!sheet) {
            lxw_workbook_free(workbook);
            QFile::remove(tempPath);
            result.error = tr("无法创建工作表。");
            return result;
        }
        cells = std::make_unique<LibraryTarget>(workbook, sheet);
    }
    // The file is removed unless it is finished and moved onto the target.
    const auto dropFile = [&] {
        cells->abandon();
        cells.reset();
        QFile::remove(tempPath);
    };

    SheetWriter writer(*cells);
    // Style 0 marks a text column, and also every hidden column. formats and visible are plain
    // vectors indexed by both threads.
    std::vector<int> formats(size_t(columns.size()), 0); // 0: text column
    std::vector<bool> visible(size_t(columns.size()), false);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const ExportColumn &column = columns.at(c);
        visible[size_t(c)] = column.visible;
        if (!column.visible)
            continue;
        // A column is treated as text when it is marked so or has a blank display format.
        const bool text = column.isText || column.displayFormat.trimmed().isEmpty();
        if (!text)
            formats[size_t(c)] = writer.numberFormat(excelNumberFormat(column.displayFormat));
        // The width is the caption width plus 2, kept between 10 and 60, and at least 14 in a
        // number column. For example, "数量" gives 4 + 2 = 6, so 10, or 14 in a number column.
        const double width = qBound(10.0, captionWidth(column.caption.trimmed()) + 2, 60.0);
        cells->setColumnWidth(int(c), text ? width : qMax(width, 14.0));
    }

    bool written = true;
    // Headings go in row 0 with the default style, for visible columns only. writeText writes no
    // cell for an empty caption, and the loop stops at the first failure.
    for (qsizetype c = 0; c < columns.size() && written; ++c) {
        if (visible[size_t(c)])
            written = writer.writeText(0, quint32(c), columns.at(c).caption, 0);
    }

    if (!written) {
        result.error = tr("写入电子表格失败：%1").arg(cells->error());
        dropFile();
        return result;
    }

    // The workbook is written on a thread of its own from here on, the rows read here.
    BlockQueue queue(int(columns.size()));
    std::atomic_bool writeFailed{false};
    std::atomic_bool finished{false};
    std::atomic_bool keep{true}; // false: the rows are abandoned, the workbook is left unwritten
    bool closed = false;
    std::thread writerThread([&] {
        // Data rows start at row 1, under the headings.
        quint32 r = 1;
        while (auto block = queue.takeFull()) {
            // After a failure the thread stops writing, but it still gives each block back and
            // drains the queue to the end. Without this, the reader waiting in takeFree would
            // never get a block.
            for (int i = 0; i < block->rows() && !writeFailed; ++i, ++r) {
                for (int c = 0; c < block->columns(); ++c) {
                    if (!visible[size_t(c)])
                        continue;
                    if (!writer.writeBlockCell(r, quint32(c), *block, block->cell(i, c), formats[size_t(c)])) {
                        writeFailed = true;
                        break;
                    }
                }
            }
            queue.giveBack(std::move(block));
        }
        // The workbook is closed only when every cell was written and keep is still true. closed
        // is read only after join().
        if (!writeFailed && keep)
            closed = cells->close();
        // Set last; the calling thread polls it while it waits for the close to finish.
        finished = true;
    });

    const int interval = qMax(1, options.progressInterval);
    qint64 produced = 0;
    qint64 lastReported = -1;
    bool tooMany = false;
    bool more = true;
    try {
        while (more && !writeFailed && !result.cancelled) {
            std::unique_ptr<ExportRowBlock> block = queue.takeFree(options.whileWaiting);
            // One row more than a sheet holds is read only to tell that there is one.
            const int maxRows = int(qMin<qint64>(kBlockRows, qint64(LXW_ROW_MAX) - produced));
            // A missing source, or one that reports the end, stops the loop, but the block it
            // filled is still queued below.
            more = source && source(*block, maxRows);
            const qint64 before = produced;
            produced += block->rows();
            if (produced > qint64(LXW_ROW_MAX) - 1) {
                tooMany = true;
                // The overflowing block goes back unwritten and reading stops.
                queue.giveBack(std::move(block));
                break;
            }
            queue.put(std::move(block));
            if (progress) {
                // Reports each multiple of the interval that this block passed. With an interval
                // of 1000, going from 900 to 2412 rows reports 1000 and 2000; a false return
                // cancels.
                for (qint64 at = (before / interval + 1) * interval; at <= produced; at += interval) {
                    lastReported = at;
                    if (!progress(at)) {
                        result.cancelled = true;
                        break;
                    }
                }
            }
        }
    } catch (...) {
        // The source failed: the workbook is dropped before the failure goes on.
        keep = false;
        queue.put(nullptr);
        writerThread.join();
        dropFile();
        throw;
    }
    // After an overflow the count is reported as the largest number of rows a sheet holds.
    result.rows = tooMany ? qint64(LXW_ROW_MAX) - 1 : produced;
    // A last progress call gives the exact total, unless that number was just reported; a false
    // here still cancels and drops the file.
    if (!tooMany && !writeFailed && !result.cancelled && progress && lastReported != produced
        && !progress(produced))
        result.cancelled = true;
    // Set before the end marker is queued, so the writer thread knows whether to close the
    // workbook when it takes the end.
    keep = !tooMany && !result.cancelled;
    queue.put(nullptr);
    // Polls instead of calling join() right away, so whileWaiting keeps being called while the
    // writer thread closes the workbook.
    while (!finished) {
        if (options.whileWaiting)
            options.whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(options.whileWaiting ? 20 : 2));
    }
    writerThread.join();

    // Errors are checked in this order: too many rows, then a write failure or a cancellation
    // (which sets no message), then a failed close.
    if (tooMany) {
        dropFile();
        result.error = tr("数据行数超过电子表格的上限（%1 行）。").arg(LXW_ROW_MAX - 1);
        return result;
    }
    if (writeFailed || result.cancelled) {
        if (writeFailed)
            result.error = tr("写入电子表格失败：%1").arg(cells->error());
        dropFile();
        return result;
    }
    if (!closed) {
        result.error = tr("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(filePath), cells->error());
        dropFile();
        return result;
    }
    // The target is destroyed before the temporary file is renamed.
    cells.reset();
    // rename() replaces an existing file in one step.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        // errno is read right after the failed rename, before any other call can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tempPath);
        result.error = tr("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(filePath), reason);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace toreval
