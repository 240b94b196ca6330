#include "XlsxExport.h"

#include "core/EmptyDate.h"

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
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("XlsxExport", text);
}

// ---- Number format translation -------------------------------------------------------

// Splits a pattern at ";" outside quoted text (quotes are kept in the sections).
QStringList splitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// Characters a spreadsheet number format shows as they are, without quotes.
bool isPlainLiteral(QChar c)
{
    return c == QLatin1Char(' ') || QStringLiteral("$-+/():").contains(c);
}

// Appends literal text to a spreadsheet number format, quoting what needs it.
void appendLiteral(QString &out, const QString &text)
{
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
    int firstZeroInt = -1;
    int fracPlaces = 0;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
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
                if (c == QLatin1Char('0') && firstZeroInt < 0)
                    firstZeroInt = intPlaces;
                ++intPlaces;
                tokens.append({Token::IntDigit, QString()});
            }
            break;
        case '.':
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
            if (i + 1 < section.size()
                && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
                flush();
                QString exponent = QString(c) + section.at(i + 1);
                i += 2;
                while (i < section.size() && section.at(i) == QLatin1Char('0'))
                    exponent += section.at(i++);
                --i;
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

    const int minInt = firstZeroInt < 0 ? 0 : intPlaces - firstZeroInt;
    QString out;
    bool intWritten = false;
    for (const Token &t : std::as_const(tokens)) {
        switch (t.kind) {
        case Token::Literal:
            appendLiteral(out, t.text);
            break;
        case Token::IntDigit:
            if (!intWritten) {
                out += integerRun(minInt, thousands);
                intWritten = true;
            }
            break;
        case Token::Point:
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
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re;
}

const QRegularExpression &dateTextPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    return re;
}

// A date with its time of day, kept apart: a QDateTime would consult the time zone for
// every cell, which costs more than writing the cell.
struct DateValue
{
    QDate date;
    QTime time{0, 0};
    bool isValid() const { return date.isValid() && time.isValid(); }
    bool isEmptyDate() const { return date == emptyDate() && time == QTime(0, 0); }
};

// Reads yyyy-MM-dd[ hh:mm[:ss[.zzz]]] text; an invalid value when the text is not a date.
DateValue parseDateText(const QString &trimmed)
{
    const auto m = dateTextPattern().match(trimmed);
    if (!m.hasMatch())
        return {};
    DateValue value;
    value.date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    if (m.capturedLength(2) > 0) {
        const QString ms = m.captured(5).leftJustified(3, QLatin1Char('0'));
        value.time = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), ms.toInt());
    }
    return value;
}

class SheetWriter
{
public:
    SheetWriter(lxw_workbook *workbook, lxw_worksheet *sheet)
        : m_workbook(workbook), m_sheet(sheet)
    {
        m_textFormat = workbook_add_format(workbook);
        format_set_num_format(m_textFormat, "@");
        m_dateFormat = workbook_add_format(workbook);
        format_set_num_format(m_dateFormat, "yyyy-mm-dd");
        m_dateTimeFormat = workbook_add_format(workbook);
        format_set_num_format(m_dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    }

    lxw_format *numberFormat(const QString &excelFormat)
    {
        auto it = m_numberFormats.constFind(excelFormat);
        if (it != m_numberFormats.constEnd())
            return it.value();
        lxw_format *format = workbook_add_format(m_workbook);
        format_set_num_format(format, excelFormat.toUtf8().constData());
        m_numberFormats.insert(excelFormat, format);
        return format;
    }

    lxw_error writeText(lxw_row_t row, lxw_col_t col, QString text, lxw_format *format)
    {
        if (text.isEmpty())
            return LXW_NO_ERROR;
        if (text.size() > kMaxCellText) {
            text.truncate(kMaxCellText);
            if (text.back().isHighSurrogate())
                text.chop(1);
        }
        return worksheet_write_string(m_sheet, row, col, text.toUtf8().constData(), format);
    }

    // Writes a date cell; a date a spreadsheet cannot hold goes in as text.
    lxw_error writeDate(lxw_row_t row, lxw_col_t col, const DateValue &value)
    {
        if (!value.isValid() || value.isEmptyDate())
            return LXW_NO_ERROR;
        const QDate &d = value.date;
        const QTime &t = value.time;
        const bool hasTime = t != QTime(0, 0);
        if (d.year() < 1900 || d.year() > 9999) {
            QString text = d.toString(QStringLiteral("yyyy-MM-dd"));
            if (hasTime)
                text += t.toString(QStringLiteral(" hh:mm:ss"));
            return writeText(row, col, text, m_textFormat);
        }
        lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        return worksheet_write_datetime(m_sheet, row, col, &dt, hasTime ? m_dateTimeFormat : m_dateFormat);
    }

    lxw_error writeNumber(lxw_row_t row, lxw_col_t col, double value, lxw_format *format)
    {
        if (!std::isfinite(value))
            return LXW_NO_ERROR;
        return worksheet_write_number(m_sheet, row, col, value, format);
    }

    // One cell of a visible column; `numberFormat` is null for a text column.
    lxw_error writeCell(lxw_row_t row, lxw_col_t col, const QVariant &value, lxw_format *numberFormat)
    {
        if (!value.isValid() || value.isNull())
            return LXW_NO_ERROR;
        switch (value.metaType().id()) {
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
            if (numberFormat)
                return writeNumber(row, col, value.toDouble(), numberFormat);
            break;
        case QMetaType::Bool:
            if (numberFormat)
                return worksheet_write_boolean(m_sheet, row, col, value.toBool(), numberFormat);
            break;
        default:
            break;
        }

        const QString text = value.toString();
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return LXW_NO_ERROR;
        if (trimmed.startsWith(QLatin1String(kEmptyDateText))) {
            const DateValue date = parseDateText(trimmed);
            if (date.isValid() && date.isEmptyDate())
                return LXW_NO_ERROR;
        }
        if (!numberFormat)
            return writeText(row, col, text, m_textFormat);
        if (plainNumberPattern().match(trimmed).hasMatch()) {
            bool ok = false;
            const double number = trimmed.toDouble(&ok);
            if (ok && std::isfinite(number))
                return worksheet_write_number(m_sheet, row, col, number, numberFormat);
        }
        const DateValue date = parseDateText(trimmed);
        if (date.isValid())
            return writeDate(row, col, date);
        return writeText(row, col, text, numberFormat);
    }

private:
    lxw_workbook *m_workbook;
    lxw_worksheet *m_sheet;
    lxw_format *m_textFormat;
    lxw_format *m_dateFormat;
    lxw_format *m_dateTimeFormat;
    QHash<QString, lxw_format *> m_numberFormats;
};

// Width in spreadsheet character units of a caption (wide characters count twice).
double captionWidth(const QString &caption)
{
    double width = 0;
    for (const QChar c : caption)
        width += c.unicode() >= 0x1100 ? 2.0 : 1.0;
    return width;
}

QString libraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

QString excelNumberFormat(const QString &displayFormat)
{
    if (displayFormat.trimmed().isEmpty())
        return QStringLiteral("@");
    const QStringList sections = splitSections(displayFormat);
    const QString positive = sections.at(0).isEmpty() ? QStringLiteral("General") : translateSection(sections.at(0));
    if (sections.size() == 1)
        return positive;
    QString result = positive + QLatin1Char(';');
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
        i += (result.at(i).isHighSurrogate() && i + 1 < result.size()) ? 2 : 1;
        ++chars;
    }
    result.truncate(i);
    while (result.endsWith(QLatin1Char('\'')))
        result.chop(1);
    if (result.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        result += QLatin1Char('_');
    if (result.isEmpty())
        result = QStringLiteral("Sheet1");
    return result;
}

XlsxExportResult exportXlsx(const QString &filePath, const QString &sheetName,
                            const QList<ExportColumn> &columns, const ExportRowSource &nextRow,
                            const ExportProgress &progress, const XlsxExportOptions &options)
{
    XlsxExportResult result;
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
    bool inlineStrings = options.strings == XlsxExportOptions::Strings::Inline;
    if (options.strings == XlsxExportOptions::Strings::Auto) {
        const qint64 visibleColumns = std::count_if(columns.begin(), columns.end(),
                                                    [](const ExportColumn &c) { return c.visible; });
        inlineStrings = options.expectedRows < 0 || options.expectedRows * visibleColumns > kSharedStringsCellLimit;
    }
    result.inlineStrings = inlineStrings;
    lxw_workbook_options workbookOptions{};
    workbookOptions.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(tempName.constData(), &workbookOptions);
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

    SheetWriter writer(workbook, sheet);
    std::vector<lxw_format *> formats(size_t(columns.size()), nullptr); // null: text column
    std::vector<bool> visible(size_t(columns.size()), false);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const ExportColumn &column = columns.at(c);
        visible[size_t(c)] = column.visible;
        if (!column.visible)
            continue;
        const bool text = column.isText || column.displayFormat.trimmed().isEmpty();
        if (!text)
            formats[size_t(c)] = writer.numberFormat(excelNumberFormat(column.displayFormat));
        const double width = qBound(10.0, captionWidth(column.caption.trimmed()) + 2, 60.0);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), text ? width : qMax(width, 14.0), nullptr);
    }

    lxw_error error = LXW_NO_ERROR;
    for (qsizetype c = 0; c < columns.size() && !error; ++c) {
        if (visible[size_t(c)])
            error = writer.writeText(0, lxw_col_t(c), columns.at(c).caption, nullptr);
    }

    QVariantList row;
    lxw_row_t r = 1;
    const int interval = qMax(1, options.progressInterval);
    qint64 lastReported = -1;
    while (!error) {
        row.clear();
        if (!nextRow || !nextRow(row))
            break;
        if (r >= LXW_ROW_MAX) {
            lxw_workbook_free(workbook);
            QFile::remove(tempPath);
            result.rows = r - 1;
            result.error = tr("数据行数超过电子表格的上限（%1 行）。").arg(LXW_ROW_MAX - 1);
            return result;
        }
        const qsizetype n = qMin(row.size(), columns.size());
        for (qsizetype c = 0; c < n && !error; ++c) {
            if (visible[size_t(c)])
                error = writer.writeCell(r, lxw_col_t(c), row.at(c), formats[size_t(c)]);
        }
        ++r;
        const qint64 written = qint64(r) - 1;
        if (progress && written % interval == 0) {
            lastReported = written;
            if (!progress(written)) {
                result.cancelled = true;
                break;
            }
        }
    }
    result.rows = qint64(r) - 1;
    if (!error && !result.cancelled && progress && lastReported != result.rows && !progress(result.rows))
        result.cancelled = true;

    if (error || result.cancelled) {
        lxw_workbook_free(workbook);
        QFile::remove(tempPath);
        if (error)
            result.error = tr("写入电子表格失败：%1").arg(libraryError(error));
        return result;
    }

    error = workbook_close(workbook);
    if (error) {
        QFile::remove(tempPath);
        result.error =
            tr("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(filePath), libraryError(error));
        return result;
    }
    // rename() replaces an existing file in one step.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tempPath);
        result.error = tr("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(filePath), reason);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace toreval
