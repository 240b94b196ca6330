/*
 * Streams a one-sheet .xlsx workbook through ZipWriter, with every text cell stored inline so
 * memory stays constant however many rows are written. Number formats and column widths are
 * collected first; the first cell write (or close) calls start(), which writes the fixed package
 * parts, styles.xml and the sheet's head once, so formats and widths set after that are not
 * written. Cells are formatted straight into a buffer of about 1 MiB, which is handed to the zip
 * whenever a finished cell leaves it at least kBufferSize full. A zip failure sets a flag that
 * every later call reports, and close() ends the sheet and finishes the archive.
 */
#include "XlsxStreamWriter.h"

#include "ZipWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace toreval {

namespace {

constexpr size_t kBufferSize = size_t(1) << 20; // formatted XML handed to the zip at a time

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Text for an XML attribute value or element; control characters, which neither XML nor a
// sheet name or number format can hold, are left out.
QByteArray xmlEscaped(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The spreadsheet's letters for a 0-based column: A, B, ..., Z, AA, ...
std::string columnLetters(quint32 column)
{
    std::string letters;
    quint32 n = column + 1;
    while (n > 0) {
        const quint32 rest = (n - 1) % 26;
        letters.insert(letters.begin(), char('A' + rest));
        n = (n - 1) / 26;
    }
    return letters;
}

// A column width as written in the sheet: the character count plus the cell's padding, in
// whole pixels of a 7-pixel digit, as spreadsheet programs store it.
double storedWidth(double width)
{
    const int pixels = width < 1 ? int(width * 12 + 0.5) : int(width * 7 + 0.5) + 5;
    return double(quint32(double(pixels) / 7 * 256)) / 256;
}

// Shortest text that reads back as the same double, always with '.' as the decimal sign, so the
// output does not depend on the locale.
QByteArray number(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, qsizetype(r.ptr - buf));
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the well-formed UTF-8 sequence at `s` (at most `n` bytes) of a character XML
// can hold, or 0.
int validSequence(const unsigned char *s, size_t n)
{
    const unsigned char c = s[0];
    const auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < n && s[i] >= lo && s[i] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF; // no surrogates
        if (!cont(1, lo, hi) || !cont(2))
            return 0;
        if (c == 0xEF && s[1] == 0xBF && (s[2] == 0xBE || s[2] == 0xBF))
            return 0; // U+FFFE, U+FFFF
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

} // namespace

struct XlsxStreamWriter::Impl
{
    ZipWriter zip;
    // The style index a cell carries is 1-based because style 0 is the default format written
    // first in cellXfs.
    QList<QString> formats; // style i + 1 shows formats[i]
    // Kept in a map so that <cols> lists its columns in ascending order.
    std::map<int, double> widths;
    QString sheetName;
    bool opened = false;
    bool started = false; // the fixed parts and the sheet's head are written
    // Sticky: once set by a zip failure, every later write and close reports false.
    bool failed = false;

    // The 64 bytes of slack above kBufferSize let a cell's opening tag be reserved without a flush
    // when afterCell has left the buffer just under kBufferSize.
    std::vector<char> buffer = std::vector<char>(kBufferSize + 64);
    size_t used = 0;

    std::vector<std::string> letters; // column letters, filled as columns are met
    qint64 openRow = -1;              // the row whose <row> is open
    // The 1-based digits of openRow, formatted once per row and copied into every cell reference
    // of that row.
    char rowDigits[16];
    size_t rowDigitsSize = 0;

    // Clears the buffer even when the write fails, so a failed writer does not grow the buffer.
    bool flush()
    {
        if (used > 0 && !zip.write(buffer.data(), used))
            failed = true;
        used = 0;
        return !failed;
    }
    // Room for `n` more bytes.
    char *reserve(size_t n)
    {
        if (used + n > buffer.size()) {
            flush();
            if (n > buffer.size())
                buffer.resize(n);
        }
        return buffer.data() + used;
    }
    void append(const char *s, size_t n)
    {
        std::memcpy(reserve(n), s, n);
        used += n;
    }
    template<size_t N>
    void literal(const char (&s)[N])
    {
        append(s, N - 1);
    }
    void append(const QByteArray &b) { append(b.constData(), size_t(b.size())); }

    // Custom number formats are numbered from 164, where SpreadsheetML's custom number format ids
    // begin, and cell format i + 1 refers to numFmt 164 + i, so the index returned by addFormat is
    // the value of a cell's s attribute.
    QByteArray stylesXml() const
    {
        QByteArray x = kXmlHead;
        x += "<styleSheet xmlns=\"" + QByteArray(kMainNs) + "\">";
        if (!formats.isEmpty()) {
            x += "<numFmts count=\"" + QByteArray::number(formats.size()) + "\">";
            for (qsizetype i = 0; i < formats.size(); ++i)
                x += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"" + xmlEscaped(formats.at(i))
                     + "\"/>";
            x += "</numFmts>";
        }
        x += "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
        x += "<cellXfs count=\"" + QByteArray::number(formats.size() + 1) + "\">";
        x += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        for (qsizetype i = 0; i < formats.size(); ++i)
            x += "<xf numFmtId=\"" + QByteArray::number(164 + i)
                 + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
        x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "<dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
        return x;
    }

    // The workbook's fixed parts, then the sheet up to its first row.
    bool start()
    {
        // Runs only once; later calls only report whether the writer has failed.
        if (started)
            return !failed;
        started = true;
        const QByteArray head = kXmlHead;
        const QByteArray mainNs = kMainNs;
        const QByteArray relNs = kRelNs;
        const QByteArray types =
            head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "</Types>";
        const QByteArray rootRels =
            head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + relNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>";
        const QByteArray workbook =
            head + "<workbook xmlns=\"" + mainNs + "\" xmlns:r=\"" + relNs + "\"><workbookPr/>"
            "<bookViews><workbookView/></bookViews><sheets><sheet name=\"" + xmlEscaped(sheetName)
            + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        const QByteArray workbookRels =
            head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + relNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" + relNs + "/styles\" Target=\"styles.xml\"/>"
            "</Relationships>";
        // The finished parts go in whole. The sheet entry is then left open so that rows can be
        // streamed into it until close().
        if (!zip.addEntry("[Content_Types].xml", types) || !zip.addEntry("_rels/.rels", rootRels)
            || !zip.addEntry("xl/workbook.xml", workbook) || !zip.addEntry("xl/_rels/workbook.xml.rels", workbookRels)
            || !zip.addEntry("xl/styles.xml", stylesXml()) || !zip.beginEntry("xl/worksheets/sheet1.xml")) {
            failed = true;
            return false;
        }
        QByteArray sheet = head + "<worksheet xmlns=\"" + mainNs + "\" xmlns:r=\"" + relNs + "\">"
                           "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                           "<sheetFormatPr defaultRowHeight=\"15\"/>";
        if (!widths.empty()) {
            sheet += "<cols>";
            for (const auto &[column, width] : widths)
                sheet += "<col min=\"" + QByteArray::number(column + 1) + "\" max=\"" + QByteArray::number(column + 1)
                         + "\" width=\"" + number(storedWidth(width)) + "\" customWidth=\"1\"/>";
            sheet += "</cols>";
        }
        sheet += "<sheetData>";
        append(sheet);
        return !failed;
    }

    // Opens the cell: <c r="B7" s="2", leaving the tag open for the type and the value.
    bool beginCell(quint32 row, quint32 column, int style)
    {
        if (!started && !start())
            return false;
        if (failed)
            return false;
        if (qint64(row) != openRow) {
            if (openRow >= 0)
                literal("</row>");
            openRow = row;
            const auto r = std::to_chars(rowDigits, rowDigits + sizeof rowDigits, quint64(row) + 1);
            rowDigitsSize = size_t(r.ptr - rowDigits);
            literal("<row r=\"");
            append(rowDigits, rowDigitsSize);
            literal("\">");
        }
        // The letters are cached on demand for every column up to `column`, so each column's name
        // is computed once.
        while (letters.size() <= column)
            letters.push_back(columnLetters(quint32(letters.size())));
        const std::string &l = letters[column];
        char *p = reserve(64);
        std::memcpy(p, "<c r=\"", 6);
        p += 6;
        std::memcpy(p, l.data(), l.size());
        p += l.size();
        std::memcpy(p, rowDigits, rowDigitsSize);
        p += rowDigitsSize;
        *p++ = '"';
        // Style 0 is the default format, so no s attribute is written for it.
        if (style > 0) {
            std::memcpy(p, " s=\"", 4);
            p += 4;
            p = std::to_chars(p, p + 12, style).ptr;
            *p++ = '"';
        }
        // The cursor is set directly because the bytes were written through the pointer returned
        // by reserve.
        used = size_t(p - buffer.data());
        return true;
    }

    // The text of a cell as element content (see writeText).
    void appendText(const char *text, size_t size)
    {
        // Each input byte gives at most 7 output bytes ("_x001F_").
        char *p = reserve(size * 7 + 16);
        const auto *s = reinterpret_cast<const unsigned char *>(text);
        size_t i = 0;
        while (i < size) {
            const unsigned char c = s[i];
            if (c >= 0x20 && c < 0x80) {
                switch (c) {
                case '&':
                    std::memcpy(p, "&amp;", 5);
                    p += 5;
                    break;
                case '<':
                    std::memcpy(p, "&lt;", 4);
                    p += 4;
                    break;
                case '>':
                    std::memcpy(p, "&gt;", 4);
                    p += 4;
                    break;
                case '_':
                    // Text that reads as an escape (_x0041_) has its underscore escaped, so
                    // that a spreadsheet shows it as it stands.
                    if (i + 6 < size && s[i + 1] == 'x' && isHex(char(s[i + 2])) && isHex(char(s[i + 3]))
                        && isHex(char(s[i + 4])) && isHex(char(s[i + 5])) && s[i + 6] == '_') {
                        std::memcpy(p, "_x005F_", 7);
                        p += 7;
                    } else {
                        *p++ = '_';
                    }
                    break;
                default:
                    *p++ = char(c);
                }
                ++i;
            } else if (c < 0x20) {
                if (c == '\t' || c == '\n') {
                    *p++ = char(c);
                } else {
                    static const char hex[] = "0123456789ABCDEF";
                    const char e[7] = {'_', 'x', '0', '0', hex[c >> 4], hex[c & 15], '_'};
                    std::memcpy(p, e, 7);
                    p += 7;
                }
                ++i;
            } else {
                const int n = validSequence(s + i, size - i);
                if (n > 0) {
                    std::memcpy(p, s + i, size_t(n));
                    p += n;
                    i += size_t(n);
                } else {
                    std::memcpy(p, "\xEF\xBF\xBD", 3); // U+FFFD
                    p += 3;
                    ++i;
                }
            }
        }
        used = size_t(p - buffer.data());
    }

    // Called after each complete cell, so a flush never splits a cell's XML across two writes
    // unless one cell alone fills the buffer.
    void afterCell()
    {
        if (used >= kBufferSize)
            flush();
    }
};

XlsxStreamWriter::XlsxStreamWriter() : d(std::make_unique<Impl>())
{
    // Level 1 by default: fast compression, which matters more than file size when streaming large
    // sheets.
    d->zip.setLevel(1);
}

XlsxStreamWriter::~XlsxStreamWriter() = default;

void XlsxStreamWriter::setCompressionLevel(int level)
{
    d->zip.setLevel(level);
}

void XlsxStreamWriter::setBackgroundCompression(bool on)
{
    d->zip.setBackgroundCompression(on);
}

void XlsxStreamWriter::setForceZip64(bool on)
{
    d->zip.setForceZip64(on);
}

// Identical codes share one style. For example, "0.00" gives 1, "0.00" again gives 1, and "#,##0"
// then gives 2.
int XlsxStreamWriter::addFormat(const QString &code)
{
    const qsizetype at = d->formats.indexOf(code);
    if (at >= 0)
        return int(at) + 1;
    d->formats.append(code);
    return int(d->formats.size());
}

void XlsxStreamWriter::setColumnWidth(int column, double width)
{
    d->widths[column] = width;
}

// Also resets the failure flag from the result of opening the zip.
bool XlsxStreamWriter::open(const QString &path, const QString &sheetName)
{
    d->sheetName = sheetName;
    d->opened = d->zip.open(path);
    d->failed = !d->opened;
    return d->opened;
}

bool XlsxStreamWriter::writeText(quint32 row, quint32 column, const char *text, size_t size, int style)
{
    // A blank cell with a style is still written, so its number format applies when a value is
    // typed into it later. With style 0 nothing is written, and the row is not opened either.
    if (size == 0) {
        // No text: a blank cell keeping its style, or nothing at all.
        if (style == 0)
            return !d->failed;
        if (!d->beginCell(row, column, style))
            return false;
        d->literal("/>");
        d->afterCell();
        return !d->failed;
    }
    if (!d->beginCell(row, column, style))
        return false;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const auto isBlank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // Without xml:space="preserve" a reader may strip leading or trailing blanks from the text.
    if (size > 0 && (isBlank(s[0]) || isBlank(s[size - 1])))
        d->literal(" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
    else
        d->literal(" t=\"inlineStr\"><is><t>");
    d->appendText(text, size);
    d->literal("</t></is></c>");
    d->afterCell();
    return !d->failed;
}

bool XlsxStreamWriter::writeNumber(quint32 row, quint32 column, double value, int style)
{
    if (!d->beginCell(row, column, style))
        return false;
    // 48 bytes cover "><v>" (4), the up to 32 bytes given to to_chars and "</v></c>" (8).
    char *p = d->reserve(48);
    std::memcpy(p, "><v>", 4);
    p += 4;
    p = std::to_chars(p, p + 32, value).ptr;
    std::memcpy(p, "</v></c>", 8);
    p += 8;
    d->used = size_t(p - d->buffer.data());
    d->afterCell();
    return !d->failed;
}

bool XlsxStreamWriter::writeBoolean(quint32 row, quint32 column, bool value, int style)
{
    if (!d->beginCell(row, column, style))
        return false;
    if (value)
        d->literal(" t=\"b\"><v>1</v></c>");
    else
        d->literal(" t=\"b\"><v>0</v></c>");
    d->afterCell();
    return !d->failed;
}

// A writer that never wrote a cell still gets a complete workbook with an empty sheet, through
// start(). The zip is finished even after a failure, and `opened` is cleared, so a second call
// returns false.
bool XlsxStreamWriter::close()
{
    if (!d->opened)
        return false;
    if (!d->started)
        d->start();
    if (!d->failed) {
        if (d->openRow >= 0)
            d->literal("</row>");
        d->literal("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                   "header=\"0.3\" footer=\"0.3\"/></worksheet>");
        // The last part of the buffer must reach the zip before the sheet entry is ended.
        if (!d->flush() || !d->zip.endEntry())
            d->failed = true;
    }
    if (!d->zip.finish())
        d->failed = true;
    d->opened = false;
    return !d->failed;
}

QString XlsxStreamWriter::errorString() const
{
    return d->zip.errorString();
}

} // namespace toreval
