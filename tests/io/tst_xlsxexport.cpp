// The spreadsheet export: files are read back with orcus's xlsx importer.
#include "ZipEntry.h"
#include "io/Opener.h"
#include "io/XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <orcus/orcus_xlsx.hpp>
#include <orcus/stream.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace toreval;
namespace ss = orcus::spreadsheet;

namespace {

// ---- A small reader: the cells of every sheet, with their number format codes ----------

struct Cell
{
    // Type records how the importer delivered the value: String for set_auto, shared and inline
    // text, Number for numeric cells, Boolean with 0 or 1 in number, DateTime with an ISO text. A
    // cell created only by a format call keeps the String default with empty text.
    enum Type { String, Number, Boolean, DateTime };
    Type type = String;
    QString text;
    // Only Number and Boolean cells set number; text cells leave it 0, so comparing number across
    // two text cells still matches.
    double number = 0;
    // Index into Book::cellXfNumberFormat, set by Sheet::set_format; it stays 0 for a cell that
    // never received a format.
    size_t xf = 0;
};

// sheets and sheetNames grow together in Factory::append_sheet, so one index picks both a sheet's
// cells and its name.
struct Book
{
    QStringList sheetNames;
    // Cells are keyed by zero-based (row, column), and row 0 is the title row. QMap orders the
    // keys row by row, then by column, so positions() gives a stable row-major list that two books
    // can be compared by.
    QList<QMap<QPair<int, int>, Cell>> sheets;
    QHash<size_t, QString> formatById;   // numFmtId → code
    std::vector<size_t> cellXfNumberFormat; // cell xf → numFmtId

    // A position with no cell gives null, which the tests read as a blank; the sheet index must
    // exist.
    const Cell *cell(int row, int col, int sheet = 0) const
    {
        auto it = sheets.at(sheet).constFind({row, col});
        return it == sheets.at(sheet).constEnd() ? nullptr : &it.value();
    }
    // Number format code of a cell ("General" when it has none).
    QString formatOf(const Cell &c) const
    {
        // An xf index the styles part never defined counts as General instead of failing.
        if (c.xf >= cellXfNumberFormat.size())
            return QStringLiteral("General");
        const size_t id = cellXfNumberFormat[c.xf];
        if (formatById.contains(id))
            return formatById.value(id);
        // Ids the styles part did not declare fall back to the few built-in ids the tests expect.
        // Any other id comes back as "builtin:N" (id 22 gives "builtin:22"), so a failed
        // comparison shows which id was used.
        static const QHash<size_t, QString> builtIn{{0, "General"}, {49, "@"}, {14, "mm-dd-yy"}};
        return builtIn.value(id, QStringLiteral("builtin:%1").arg(id));
    }
    QList<QPair<int, int>> positions(int sheet = 0) const { return sheets.at(sheet).keys(); }
};

// A string_view is not NUL-terminated, so its length is passed explicitly.
QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Shared string table as orcus fills it. Every method returns the entry's position in values, and
// that is the id orcus later hands to Sheet::set_string.
class Strings : public ss::iface::import_shared_strings
{
public:
    std::vector<QString> values;
    QHash<QString, size_t> ids;
    QString segments;
    // append adds a new entry even for text seen before, and it does not record the text in ids.
    size_t append(std::string_view s) override
    {
        values.push_back(qs(s));
        return values.size() - 1;
    }
    // add reuses the id of equal text added earlier through add. Adding "x" twice returns 0 both
    // times and stores one entry.
    size_t add(std::string_view s) override
    {
        const QString v = qs(s);
        auto it = ids.constFind(v);
        if (it != ids.constEnd())
            return it.value();
        ids.insert(v, values.size());
        return append(s);
    }
    // Rich text formatting is dropped; only the characters of the runs reach the book.
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    // The runs of one rich string accumulate here until commit_segments.
    void append_segment(std::string_view s) override { segments += qs(s); }
    // Stores the joined runs as one entry, then clears the buffer so the next rich string starts
    // empty.
    size_t commit_segments() override
    {
        values.push_back(segments);
        segments.clear();
        return values.size() - 1;
    }
};

// Keeps the number formats and which one each cell xf uses; everything else is ignored.
class Styles : public ss::iface::import_styles
{
public:
    explicit Styles(Book &book) : m_book(book) {}
    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    // These counters give each committed font, fill, border, protection, style xf, dxf and cell
    // style a sequential index to return; nothing else reads them.
    size_t commit_font() override { return m_fonts++; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return m_fills++; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override
    {
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return m_borders++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return m_protections++; }
    void set_number_format_count(size_t) override {}
    // The identifier and code arrive separately, and commit_number_format pairs them.
    void set_number_format_identifier(size_t id) override { m_formatId = id; }
    void set_number_format_code(std::string_view s) override { m_formatCode = qs(s); }
    // Records numFmtId → code in the book; formatOf never uses the returned count.
    size_t commit_number_format() override
    {
        m_book.formatById.insert(m_formatId, m_formatCode);
        return m_book.formatById.size() - 1;
    }
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    // The value is stored as a numFmtId, which is the key formatOf looks up in formatById.
    void set_xf_number_format(size_t index) override { m_xfFormat = index; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    // Each committed cell xf appends one entry, so a vector position equals the xf index that
    // cells refer to. Resetting to 0 makes the next xf without a number format read as General.
    size_t commit_cell_xf() override
    {
        m_book.cellXfNumberFormat.push_back(m_xfFormat);
        m_xfFormat = 0;
        return m_book.cellXfNumberFormat.size() - 1;
    }
    // Style xfs and dxfs also receive set_xf_number_format. Clearing the value here keeps their
    // format from leaking into the next cell xf.
    size_t commit_cell_style_xf() override { m_xfFormat = 0; return m_styleXfs++; }
    size_t commit_dxf() override { m_xfFormat = 0; return m_dxfs++; }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return m_cellStyles++; }

private:
    Book &m_book;
    size_t m_formatId = 0;
    QString m_formatCode;
    size_t m_xfFormat = 0;
    size_t m_fonts = 0, m_fills = 0, m_borders = 0, m_protections = 0, m_styleXfs = 0, m_dxfs = 0,
           m_cellStyles = 0;
};

// Writes every cell event into the book's map for its own sheet index. Later events for the same
// position, such as a value after a format, update the same Cell.
class Sheet : public ss::iface::import_sheet
{
public:
    Sheet(Book &book, int index, Strings &strings) : m_book(book), m_index(index), m_strings(strings) {}
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        put(row, col).text = qs(s);
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override
    {
        // at() throws for an id the shared strings never returned, so an unknown id fails the read
        // instead of yielding text.
        put(row, col).text = m_strings.values.at(id);
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        Cell &c = put(row, col);
        c.type = Cell::Number;
        c.number = value;
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        Cell &c = put(row, col);
        c.type = Cell::Boolean;
        c.number = value;
    }
    // Seconds are cut to whole seconds, and the text is an ISO date-time such as
    // 2024-05-01T12:00:00.
    void set_date_time(ss::row_t row, ss::col_t col, int y, int m, int d, int h, int mi, double s) override
    {
        Cell &c = put(row, col);
        c.type = Cell::DateTime;
        c.text = QDateTime(QDate(y, m, d), QTime(h, mi, int(s))).toString(Qt::ISODate);
    }
    // Keeps the xf of a single cell. readInlineStrings later reuses the same Cell, which is how
    // inline text can still report the "@" format.
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override { put(row, col).xf = xf; }
    // Range formats and fill-down are ignored, so only per-cell formats reach formatOf.
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // Reports the full xlsx grid: 1048576 rows by 16384 columns.
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    // operator[] creates a default Cell for a new position, so any event makes the cell exist,
    // even a format alone.
    Cell &put(int row, int col) { return m_book.sheets[m_index][{row, col}]; }
    Book &m_book;
    int m_index;
    Strings &m_strings;
};

// Resolves A1 references ("B12", "A1:H5") of the sheet files.
class Resolver : public ss::iface::import_reference_resolver
{
public:
    // Accepts only upper-case letters followed by digits. "B12" gives column 2 and row 12,
    // returned zero-based as row 11, column 1; "AA1" gives column 26·1+1 = 27, returned as 26.
    // Lower-case letters, "$" signs, a sheet prefix or trailing text all throw.
    ss::src_address_t resolve_address(std::string_view address) override
    {
        ss::src_address_t a{0, 0, 0};
        size_t i = 0;
        int col = 0;
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i)
            col = col * 26 + (address[i] - 'A' + 1);
        int row = 0;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
            row = row * 10 + (address[i] - '0');
        // A missing letter part or digit part leaves col or row at 0, and any leftover character
        // leaves i short of the end.
        if (col == 0 || row == 0 || i != address.size())
            throw std::invalid_argument("bad cell reference");
        a.row = row - 1;
        a.column = col - 1;
        return a;
    }
    // A range without a colon is a single cell, returned as a range from that cell to itself.
    // "A1:H5" resolves each end on its own.
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto a = resolve_address(range);
            return {a, a};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

// The object orcus_xlsx calls into. It owns the shared strings, styles, resolver and one Sheet per
// appended sheet, all writing into one Book, so it must live for the whole read.
class Factory : public ss::iface::import_factory
{
public:
    explicit Factory(Book &book) : m_book(book), m_styles(book) {}
    ss::iface::import_shared_strings *get_shared_strings() override { return &m_strings; }
    ss::iface::import_styles *get_styles() override { return &m_styles; }
    ss::iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &m_resolver;
    }
    // The name, an empty cell map and the Sheet are appended together, so position i of
    // sheetNames, sheets and m_sheets describes one sheet. The Sheet keeps orcus's index, which
    // matches that position when sheets arrive in order from 0.
    ss::iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        m_book.sheetNames << qs(name);
        m_book.sheets.append(QMap<QPair<int, int>, Cell>());
        m_sheets.push_back(std::make_unique<Sheet>(m_book, int(index), m_strings));
        return m_sheets.back().get();
    }
    // Names are looked up in sheetNames, whose positions match m_sheets; an unknown name gives
    // null.
    ss::iface::import_sheet *get_sheet(std::string_view name) override
    {
        const qsizetype i = m_book.sheetNames.indexOf(qs(name));
        return i < 0 ? nullptr : m_sheets.at(size_t(i)).get();
    }
    ss::iface::import_sheet *get_sheet(ss::sheet_t index) override
    {
        // A negative or too-large index gives null instead of throwing.
        return index >= 0 && size_t(index) < m_sheets.size() ? m_sheets.at(size_t(index)).get() : nullptr;
    }
    void finalize() override {}

private:
    Book &m_book;
    Strings m_strings;
    Styles m_styles;
    Resolver m_resolver;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

// orcus 0.17 skips inline strings (<c t="inlineStr"><is><t>..</t></is></c>), which the
// constant-memory mode writes; this pass reads them from the sheet files themselves.
void readInlineStrings(const QString &path, Book &book)
{
    // The whole file is loaded into memory, and the archive reads its entries from that blob.
    orcus::file_content content(QFile::encodeName(path).toStdString());
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t *>(content.data()), content.size());
    orcus::zip_archive archive(&stream);
    archive.load();
    // Sheet parts are taken to be named sheetN.xml, with N one past the book's sheet index. A
    // sheet without such an entry is skipped.
    for (qsizetype sheet = 0; sheet < book.sheets.size(); ++sheet) {
        std::vector<unsigned char> xml;
        if (!archive.read_file_entry(QString("xl/worksheets/sheet%1.xml").arg(sheet + 1).toStdString(), xml))
            continue;
        // Trailing NUL bytes would count as content after the root element, and QXmlStreamReader
        // reports that as an error.
        while (!xml.empty() && xml.back() == 0) // orcus ends the buffer with a NUL
            xml.pop_back();
        QXmlStreamReader reader(QByteArray(reinterpret_cast<const char *>(xml.data()), qsizetype(xml.size())));
        // ref and inlineCell describe the current <c> and text collects its inline text. inText is
        // true only inside a <t> of an inline cell, so shared-string and formula cells add
        // nothing.
        QString ref;
        QString text;
        bool inlineCell = false;
        bool inText = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"c") {
                ref = reader.attributes().value("r").toString();
                inlineCell = reader.attributes().value("t") == u"inlineStr";
                text.clear();
            } else if (reader.isStartElement() && reader.name() == u"t") {
                // A <t> inside any other kind of cell is not collected.
                inText = inlineCell;
            } else if (reader.isEndElement() && reader.name() == u"t") {
                inText = false;
            } else if (reader.isCharacters() && inText) {
                // Several <t> elements in one cell, as rich runs produce, are joined in order.
                text += reader.text();
            } else if (reader.isEndElement() && reader.name() == u"c" && inlineCell) {
                static const QRegularExpression a1("^([A-Z]+)(\\d+)$");
                const auto m = a1.match(ref);
                int col = 0;
                for (const QChar ch : m.captured(1))
                    col = col * 26 + (ch.unicode() - 'A' + 1);
                Cell &cell = book.sheets[sheet][{m.captured(2).toInt() - 1, col - 1}];
                cell.type = Cell::String;
                cell.text = text;
                inlineCell = false;
            }
        }
        // A parse error ends the read with an exception rather than returning a partial book.
        if (reader.hasError())
            throw std::runtime_error("sheet xml: " + reader.errorString().toStdString());
    }
}

// Reads a workbook with orcus; `withInlineStrings` adds the text orcus skips.
Book readBook(const QString &path, bool withInlineStrings = true)
{
    // orcus runs first, then the inline pass adds text to cells whose formats orcus has stored.
    // With withInlineStrings false, the book holds only what orcus itself reads, which is what the
    // shared-string checks need.
    Book book;
    Factory factory(book);
    orcus::orcus_xlsx reader(&factory);
    reader.read_file(QFile::encodeName(path).toStdString());
    if (withInlineStrings)
        readInlineStrings(path, book);
    return book;
}

// ---- Table sources ----------------------------------------------------------------------

ExportRowSource rowsOf(const QList<QVariantList> &rows)
{
    // The lambda is not mutable, so its captures are const; the position sits behind a shared
    // pointer so each call can advance it. Each call hands out the next row and returns false
    // after the last: with two rows, the third call returns false and leaves row untouched.
    auto index = std::make_shared<qsizetype>(0);
    return [rows, index](QVariantList &row) {
        if (*index >= rows.size())
            return false;
        row = rows.at((*index)++);
        return true;
    };
}

// Days since the spreadsheet epoch (1899-12-30) for dates after February 1900.
double serial(const QDate &date)
{
    // Counting from 1899-12-30 matches spreadsheet day numbers only after 1900-02-28. For example,
    // 2024-05-01 gives 45413.
    return double(QDate(1899, 12, 30).daysTo(date));
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed so a dot-named temporary file left behind by an export would show
    // up; folders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Each slot is one test. A slot ending in _data supplies the row table for the slot of the same
// name.
class TestXlsxExport : public QObject
{
    Q_OBJECT
private slots:
    void writesGridLayoutAndCellKinds_data();
    void writesGridLayoutAndCellKinds();
    void typedBlocksWriteWhatTheirValuesWould();
    void datesAsSpreadsheetsCountThem();
    void textThatIsNotUtf8StillGivesAReadableSheet();
    void sharedStringsUnlessTheSheetIsLarge();
    void emptyDatasetGivesTitleRowOnly();
    void progressIsReportedAndCancelKeepsTheOldFile();
    void unwritableTargetIsReported();
    void tooManyRowsIsAnError();
    void numberFormatTranslation_data();
    void numberFormatTranslation();
    void sheetNames_data();
    void sheetNames();
    void openerFromDefaultApplication();
    void openingAFileSaysWhyNothingOpens();
    void openerExecParsing_data();
    void openerExecParsing();
};

void TestXlsxExport::writesGridLayoutAndCellKinds_data()
{
    // Each row runs the whole test once, with shared or inline strings.
    QTest::addColumn<bool>("inlineStrings");
    QTest::newRow("shared strings") << false;
    QTest::newRow("inline strings") << true;
}

void TestXlsxExport::writesGridLayoutAndCellKinds()
{
    QFETCH(bool, inlineStrings);
    QTemporaryDir dir;
    const QString path = dir.filePath("assets.xlsx");
    // As used here, an ExportColumn is caption, visible, pattern, then a flag forcing text. The
    // trailing notes give the cell kind each column should produce.
    const QList<ExportColumn> columns{
        {"编    码", true, "", false},          // A text
        {"内部编号", false, "0.##", false},      // B hidden
        {"名    称", true, "  ", false},         // C text (blank format)
        {"单价", true, "￥,0.00", false},        // D money
        {"数    量", true, "0.##", false},       // E quantity
        {"启用日期", true, "", false},           // F date
        {"国标编码", true, "0.##", true},        // G text by flag despite its format
        {"备注", true, "", false},               // H text
    };
    // Quotes, angle brackets, the ampersand and apostrophes must survive XML escaping in both
    // string modes.
    const QString quoted = QString::fromUtf8("联想 \"ThinkPad\" 笔记本 <&> '单引号'");
    // rows[n] lands in sheet row n+1, since row 0 is the title.
    const QList<QVariantList> rows{
        {"A001", 7, quoted, 1234.5, 3, QDate(2024, 5, 1), "007", "0012"},
        {"A002", 8, "打印机", "2500", 2.5, QDate(1900, 8, 14), 12, QVariant()},
        {"A003", 9, "", QVariant(), QString(), " 1900-08-14 ", "x", "1900-08-14"},
        {"A004", 10, "tab\there", -0.5, "2024-06-30", QDateTime(QDate(2023, 1, 2), QTime(8, 30)), "", "备注"},
    };
    XlsxExportOptions options;
    options.strings = inlineStrings ? XlsxExportOptions::Strings::Inline : XlsxExportOptions::Strings::Shared;
    // The brackets, colon and slash are not allowed in sheet names; each becomes an underscore,
    // giving the name checked below.
    const XlsxExportResult r = exportXlsx(path, "资产[清单]:2024/05", columns, rowsOf(rows), {}, options);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, 4);
    QCOMPARE(r.inlineStrings, inlineStrings);
    QVERIFY(r.error.isEmpty());
    // Only the finished workbook may remain in the folder.
    QCOMPARE(filesIn(dir.path()), QStringList{"assets.xlsx"}); // no temporary file left

    // A shared-string file must be readable by orcus alone (as the import reads workbooks).
    const Book book = readBook(path, inlineStrings);
    QCOMPARE(book.sheetNames, QStringList{"资产_清单__2024_05"});

    // Title row: captions in their own columns, column B empty.
    const QStringList captions{"编    码", "", "名    称", "单价", "数    量", "启用日期", "国标编码", "备注"};
    for (int c = 0; c < captions.size(); ++c) {
        const Cell *cell = book.cell(0, c);
        if (captions.at(c).isEmpty()) {
            QVERIFY2(!cell, "a hidden column's caption was written");
        } else {
            QVERIFY2(cell, qPrintable(captions.at(c)));
            QCOMPARE(cell->type, Cell::String);
            QCOMPARE(cell->text, captions.at(c));
        }
    }
    // The hidden column stays empty in every row, and nothing lies beyond the last column.
    for (const auto &pos : book.positions()) {
        QVERIFY2(pos.second != 1, "hidden column holds a cell");
        // Eight columns, A to H, and five rows (the title plus four data rows) must bound every
        // cell.
        QVERIFY(pos.second < 8 && pos.first < 5);
    }

    // A text cell must carry the "@" text format as well as the String type.
    const auto expectText = [&](int row, int col, const QString &text) {
        const Cell *cell = book.cell(row, col);
        QVERIFY2(cell, qPrintable(QString("no cell at %1,%2").arg(row).arg(col)));
        QCOMPARE(cell->type, Cell::String);
        QCOMPARE(cell->text, text);
        QCOMPARE(book.formatOf(*cell), QString("@"));
    };
    const auto expectNumber = [&](int row, int col, double value, const QString &format) {
        const Cell *cell = book.cell(row, col);
        QVERIFY2(cell, qPrintable(QString("no cell at %1,%2").arg(row).arg(col)));
        QCOMPARE(cell->type, Cell::Number);
        QCOMPARE(cell->number, value);
        QCOMPARE(book.formatOf(*cell), format);
    };
    const auto expectBlank = [&](int row, int col) {
        QVERIFY2(!book.cell(row, col), qPrintable(QString("cell %1,%2 is not blank").arg(row).arg(col)));
    };

    // Text columns keep text, even when it looks like a number.
    expectText(1, 0, "A001");
    expectText(1, 2, quoted);
    expectText(1, 6, "007");
    expectText(1, 7, "0012");
    // The integer 12 in text column G is written as the text "12".
    expectText(2, 6, "12");
    expectText(4, 2, "tab\there");
    expectText(4, 7, "备注");
    // Money and quantities are numbers with the translated formats; numeric text becomes a number.
    expectNumber(1, 3, 1234.5, "\"￥\"#,##0.00");
    // The money value given as the string "2500" is stored as the number 2500.
    expectNumber(2, 3, 2500, "\"￥\"#,##0.00");
    expectNumber(4, 3, -0.5, "\"￥\"#,##0.00");
    expectNumber(1, 4, 3, "0.##");
    expectNumber(2, 4, 2.5, "0.##");
    // Dates are date cells; in a number column date text becomes a date as well.
    expectNumber(1, 5, serial(QDate(2024, 5, 1)), "yyyy-mm-dd");
    // In quantity column E, the text "2024-06-30" becomes a date with the date format rather than
    // a number with "0.##".
    expectNumber(4, 4, serial(QDate(2024, 6, 30)), "yyyy-mm-dd");
    // 08:30 is 8.5 hours, so 8.5/24 of a day is added to the day number.
    expectNumber(4, 5, serial(QDate(2023, 1, 2)) + 8.5 / 24, "yyyy-mm-dd hh:mm:ss");
    // The stored empty date is blank wherever it appears, as a date or as text; so are nulls
    // and empty texts.
    expectBlank(2, 5);
    // Cell (3,5) holds " 1900-08-14 " with surrounding spaces and (3,7) holds the bare text; both
    // are blank, like the QDate at (2,5).
    expectBlank(3, 5);
    expectBlank(3, 7);
    expectBlank(2, 7);
    expectBlank(3, 2);
    expectBlank(3, 3);
    expectBlank(3, 4);
    expectBlank(4, 6);
    // "x" in column G is ordinary text and is written as such.
    expectText(3, 6, "x");
}

// Rows handed over typed (a database's integers, doubles and UTF-8 texts, as the grid export
// reads SQLite) give the very cells the same values give as QVariants: every value in a text
// column and in two number columns, in both string modes.
void TestXlsxExport::typedBlocksWriteWhatTheirValuesWould()
{
    // One database value. variant() gives the QVariant that the other export receives for the same
    // value.
    struct Typed
    {
        enum Kind { Null, Integer, Real, Text } kind;
        qint64 i = 0;
        double d = 0;
        QByteArray utf8;
        QVariant variant() const
        {
            switch (kind) {
            case Integer:
                return qlonglong(i);
            case Real:
                return d;
            case Text:
                return QString::fromUtf8(utf8);
            default:
                return QVariant();
            }
        }
    };
    // Builds a Text value holding the UTF-8 bytes of t.
    const auto text = [](const QString &t) { return Typed{Typed::Text, 0, 0, t.toUtf8()}; };
    QString longText = "abc"; // the cut at 32767 would split a surrogate pair
    // Each piece is six UTF-16 units: three CJK characters, a surrogate pair and x. After "abc"
    // and 5460 pieces the length is 32763, so units 32763–32765 are CJK and 32766–32767 form a
    // pair; a cut at 32767 units would keep only the high surrogate.
    while (longText.size() < 33000)
        longText += QString::fromUtf8("长文本😀x");
    // The value at index n lands in sheet row n+1. "  padded  " is index 9, "2024-06-30" index 19,
    // "1900-08-14" index 16 and the long text index 26, which the closing checks rely on.
    const QList<Typed> values{
        {Typed::Null},
        {Typed::Integer, 7},
        {Typed::Integer, -123456789012},
        {Typed::Real, 0, 2.5},
        {Typed::Real, 0, 1.0 / 3.0},
        {Typed::Real, 0, -0.0},
        {Typed::Real, 0, std::numeric_limits<double>::infinity()},
        text(""),
        text("A001"),
        text("  padded  "),
        text(QString::fromUtf8("\u3000全角空格")),
        text(QString::fromUtf8("尾随\u3000")),
        text(QString::fromUtf8("\u00a0nbsp")),
        text("tab\there"),
        text("<&> \"quoted\" 'single'"),
        text(QString::fromUtf8("é😀")),
        text("1900-08-14"),
        text("1900-08-14 00:00:00"),
        text("1900-08-14x"),
        text("2024-06-30"),
        text("2024-02-30"),
        text("2024-06-30 08:30"),
        text("0024-06-30"),
        text("12.5"),
        text(" 12.5"),
        text("1e3"),
        text(longText),
    };
    // Four columns, the third hidden. Every value goes into all four, so each column's rules run
    // on every value.
    const QList<ExportColumn> columns{
        {"文本", true, "", false}, {"数量", true, "0.##", false}, {"隐藏", false, "0.##", false},
        {"金额", true, "￥,0.00", false}};

    // Each mode gets a fresh folder, and the two files of a mode are compared only with each
    // other.
    for (const auto mode : {XlsxExportOptions::Strings::Inline, XlsxExportOptions::Strings::Shared}) {
        QTemporaryDir dir;
        XlsxExportOptions options;
        options.strings = mode;
        QList<QVariantList> variantRows;
        for (const Typed &v : values)
            variantRows.append({v.variant(), v.variant(), v.variant(), v.variant()});
        const XlsxExportResult byVariant =
            exportXlsx(dir.filePath("variants.xlsx"), "s", columns, rowsOf(variantRows), {}, options);
        QVERIFY2(byVariant.ok, qPrintable(byVariant.error));

        // source captures next by reference, so each call resumes where the last one stopped.
        qsizetype next = 0;
        // Fills at most maxRows rows, with one add call per column including the hidden one, and
        // endRow closing each row. It returns true while values remain.
        const auto source = [&](ExportRowBlock &block, int maxRows) {
            for (int r = 0; r < maxRows && next < values.size(); ++r, ++next) {
                const Typed &v = values.at(next);
                for (int c = 0; c < 4; ++c) {
                    switch (v.kind) {
                    case Typed::Null:
                        block.addNull();
                        break;
                    case Typed::Integer:
                        block.addInteger(v.i);
                        break;
                    case Typed::Real:
                        block.addReal(v.d);
                        break;
                    case Typed::Text:
                        block.addUtf8(v.utf8.constData(), v.utf8.size());
                        break;
                    }
                }
                block.endRow();
            }
            return next < values.size();
        };
        const XlsxExportResult byBlock =
            exportXlsxBlocks(dir.filePath("typed.xlsx"), "s", columns, source, {}, options);
        QVERIFY2(byBlock.ok, qPrintable(byBlock.error));
        QCOMPARE(byBlock.rows, qint64(values.size()));

        const bool inlineStrings = mode == XlsxExportOptions::Strings::Inline;
        const Book expected = readBook(dir.filePath("variants.xlsx"), inlineStrings);
        const Book actual = readBook(dir.filePath("typed.xlsx"), inlineStrings);
        // Positions are compared first, in the same order, so the per-cell loop cannot miss a cell
        // that only the typed file has.
        QCOMPARE(actual.positions(), expected.positions());
        for (const auto &pos : expected.positions()) {
            const Cell &e = *expected.cell(pos.first, pos.second);
            const Cell &a = *actual.cell(pos.first, pos.second);
            const QString where = QStringLiteral("row %1 column %2").arg(pos.first).arg(pos.second);
            QVERIFY2(a.type == e.type, qPrintable(where));
            QVERIFY2(a.text == e.text, qPrintable(where + ": " + a.text.left(40) + " / " + e.text.left(40)));
            // NaN never equals itself, so two NaN numbers are counted as equal explicitly.
            QVERIFY2(a.number == e.number || (std::isnan(a.number) && std::isnan(e.number)), qPrintable(where));
            QVERIFY2(actual.formatOf(a) == expected.formatOf(e), qPrintable(where));
        }
        // Not vacuous: padded text kept, date text a date in a number column, the empty date blank.
        QCOMPARE(actual.cell(10, 0)->text, QString("  padded  "));
        QCOMPARE(actual.cell(20, 1)->number, serial(QDate(2024, 6, 30)));
        QVERIFY(!actual.cell(17, 0) && !actual.cell(17, 1));
        // From the layout traced above, the cut keeps 32766 units and drops the unpaired high
        // surrogate.
        QCOMPARE(actual.cell(27, 0)->text.size(), 32767 - 1); // cut before a pair it would split
    }
}

// Day numbers as spreadsheets count them: day 1 is 1900-01-01 and, since they take 1900 for
// a leap year, 1900-03-01 is day 61; the time of day is the fraction. Both writers.
void TestXlsxExport::datesAsSpreadsheetsCountThem()
{
    const QList<ExportColumn> columns{{"日期", true, "", false}};
    const QList<QVariantList> rows{{QDate(1900, 1, 1)},
                                   {QDate(1900, 2, 28)},
                                   {QDate(1900, 3, 1)},
                                   {QDateTime(QDate(2024, 5, 1), QTime(12, 0))},
                                   {QDateTime(QDate(1900, 1, 2), QTime(6, 0, 0, 500))},
                                   {QDate(1899, 12, 31)}};
    for (const auto mode : {XlsxExportOptions::Strings::Inline, XlsxExportOptions::Strings::Shared}) {
        QTemporaryDir dir;
        XlsxExportOptions options;
        options.strings = mode;
        const XlsxExportResult r = exportXlsx(dir.filePath("d.xlsx"), "s", columns, rowsOf(rows), {}, options);
        QVERIFY2(r.ok, qPrintable(r.error));
        const Book book = readBook(dir.filePath("d.xlsx"), mode == XlsxExportOptions::Strings::Inline);
        // 1900-02-28 is day 59 and 1900-03-01 is day 61, because day 60 is the 1900-02-29 that
        // spreadsheets count. 2024-05-01 12:00 is 45413 plus half a day. 06:00:00.500 adds
        // 21600.5/86400, so milliseconds are kept.
        const double expected[] = {1, 59, 61, 45413.5, 2 + (6 * 3600 + 0.5) / 86400};
        for (int i = 0; i < 5; ++i) {
            const Cell *cell = book.cell(i + 1, 0);
            QVERIFY(cell);
            QCOMPARE(cell->type, Cell::Number);
            QCOMPARE(cell->number, expected[i]);
        }
        QCOMPARE(book.formatOf(*book.cell(1, 0)), QString("yyyy-mm-dd"));
        QCOMPARE(book.formatOf(*book.cell(4, 0)), QString("yyyy-mm-dd hh:mm:ss"));
        QCOMPARE(book.cell(6, 0)->text, QString("1899-12-31")); // before day 1: text
    }
}

// A database text with bytes that are not UTF-8 (in the middle, where the ends look fine)
// gives U+FFFD for them; the sheet stays XML a reader can parse. Both writers.
void TestXlsxExport::textThatIsNotUtf8StillGivesAReadableSheet()
{
    const QList<ExportColumn> columns{{"备注", true, "", false}, {"数量", true, "0.##", false}};
    // The invalid bytes sit in the middle, so the start and end of the text are valid UTF-8.
    const QByteArray bad("bad\xff utf8 \xe8\xb5 end");
    for (const auto mode : {XlsxExportOptions::Strings::Inline, XlsxExportOptions::Strings::Shared}) {
        QTemporaryDir dir;
        XlsxExportOptions options;
        options.strings = mode;
        bool done = false;
        // Called until it returns false. It writes one row, with the same bytes in both columns,
        // on its first call only.
        const auto source = [&](ExportRowBlock &block, int) {
            if (!done) {
                block.addUtf8(bad.constData(), bad.size());
                block.addUtf8(bad.constData(), bad.size());
                block.endRow();
                done = true;
            }
            return false;
        };
        const XlsxExportResult r = exportXlsxBlocks(dir.filePath("u.xlsx"), "s", columns, source, {}, options);
        QVERIFY2(r.ok, qPrintable(r.error));
        Book book;
        // readBook throws on XML it cannot parse; catching the exception turns it into a test
        // failure that shows the message.
        try {
            book = readBook(dir.filePath("u.xlsx"), mode == XlsxExportOptions::Strings::Inline);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // Well-formed XML, as a strict parser (a spreadsheet program) demands.
        for (const char *part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
            const QByteArray data = test::zipEntry(dir.filePath("u.xlsx"), part);
            // In inline mode an empty sharedStrings entry is skipped; in shared mode an empty
            // entry still goes to the parser.
            if (data.isEmpty() && mode == XlsxExportOptions::Strings::Inline)
                continue; // no shared strings
            QXmlStreamReader xml(data);
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(QString(part) + ": " + xml.errorString()));
        }
        // Qt's own decoding of the bytes is what each cell's text must equal.
        const QString shown = QString::fromUtf8(bad); // each bad piece as U+FFFD
        // Confirms the expected text really contains replacement characters, so the comparisons
        // below are not vacuous.
        QVERIFY(shown.startsWith(QString::fromUtf8("bad\xef\xbf\xbd utf8 \xef\xbf\xbd")) && shown.endsWith(" end"));
        QCOMPARE(book.cell(1, 0)->text, shown);
        QCOMPARE(book.cell(1, 1)->text, shown); // not a number: text in the number column
    }
}

void TestXlsxExport::sharedStringsUnlessTheSheetIsLarge()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("auto.xlsx");
    const QList<ExportColumn> columns{{"a", true, "", false}, {"b", false, "", false}, {"c", true, "", false}};
    const QList<QVariantList> rows{{"x", "y", "z"}};
    // Returns 0 for shared strings, 1 for inline strings and -1 if the export failed.
    const auto run = [&](qint64 expectedRows) {
        XlsxExportOptions options;
        options.expectedRows = expectedRows;
        const XlsxExportResult r = exportXlsx(path, "s", columns, rowsOf(rows), {}, options);
        return r.ok ? int(r.inlineStrings) : -1;
    };
    // Two visible columns: 500,000 rows are 1,000,000 cells, the largest sheet kept in memory.
    QCOMPARE(run(1), 0);
    QCOMPARE(run(500000), 0);
    QCOMPARE(run(500001), 1);
    // An unknown row count, -1, chooses inline strings.
    QCOMPARE(run(-1), 1);
    // The last run wrote inline strings. The hidden column b stays empty, so "z" sits at column
    // index 2.
    QCOMPARE(readBook(path).cell(1, 2)->text, QString("z"));
}

void TestXlsxExport::emptyDatasetGivesTitleRowOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.xlsx");
    const QList<ExportColumn> columns{{"编码", true, "", false}, {"x", false, "", false}, {"原值", true, "￥,0.00", false}};
    // No progress callback and default options. The empty sheet name falls back to Sheet1.
    const XlsxExportResult r = exportXlsx(path, "", columns, rowsOf({}));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, 0);
    const Book book = readBook(path);
    QCOMPARE(book.sheetNames, QStringList{"Sheet1"});
    // Only the two visible captions exist: the hidden column's caption is absent and there are no
    // data rows.
    const QList<QPair<int, int>> expected{{0, 0}, {0, 2}};
    QCOMPARE(book.positions(), expected);
    QCOMPARE(book.cell(0, 2)->text, QString("原值"));
}

void TestXlsxExport::progressIsReportedAndCancelKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xlsx");
    const QList<ExportColumn> columns{{"n", true, "0", false}};
    QList<QVariantList> rows;
    for (int i = 0; i < 5; ++i)
        rows.append(QVariantList{i});

    QList<qint64> seen;
    XlsxExportOptions options;
    // Progress is reported every two rows.
    options.progressInterval = 2;
    XlsxExportResult r = exportXlsx(path, "s", columns, rowsOf(rows), [&](qint64 n) { seen << n; return true; }, options);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Reports come at 2 and 4, then a final report at the total of 5, although 5 is not a multiple
    // of 2.
    QCOMPARE(seen, (QList<qint64>{2, 4, 5}));
    const Book book = readBook(path);
    // Value 4 is the fifth data row, so it sits in sheet row 5.
    QCOMPARE(book.cell(5, 0)->number, 4.0);

    // An existing file survives a cancelled export, and no partial file is left.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    seen.clear();
    // The callback returns false when given 4, which cancels after the fourth row.
    r = exportXlsx(path, "s", columns, rowsOf(rows), [&](qint64 n) { seen << n; return n < 4; }, options);
    // A cancelled export is not ok, sets cancelled and carries no error text.
    QVERIFY(!r.ok);
    QVERIFY(r.cancelled);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(seen, (QList<qint64>{2, 4}));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content"));
    QCOMPARE(filesIn(dir.path()), QStringList{"out.xlsx"});
}

void TestXlsxExport::unwritableTargetIsReported()
{
    QTemporaryDir dir;
    const QList<ExportColumn> columns{{"a", true, "", false}};
    // The parent folder does not exist.
    XlsxExportResult r = exportXlsx(dir.filePath("missing/out.xlsx"), "s", columns, rowsOf({{"x"}}));
    QVERIFY(!r.ok);
    QVERIFY(!r.cancelled);
    // The error text must name the file.
    QVERIFY2(r.error.contains("out.xlsx"), qPrintable(r.error));

    // The target is a folder: the workbook cannot take its place.
    QVERIFY(QDir(dir.path()).mkdir("taken.xlsx"));
    r = exportXlsx(dir.filePath("taken.xlsx"), "s", columns, rowsOf({{"x"}}));
    QVERIFY(!r.ok);
    QVERIFY2(!r.error.isEmpty(), "failure reported without a reason");
    QVERIFY(QFileInfo(dir.filePath("taken.xlsx")).isDir());
    // filesIn lists only files, so an empty list means no stray file was left beside the folder.
    QCOMPARE(filesIn(dir.path()), QStringList{});
}

void TestXlsxExport::tooManyRowsIsAnError()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xlsx");
    const QList<ExportColumn> columns{{"a", true, "", false}};
    qint64 produced = 0;
    // The source has no end of its own; each row holds one null, and it stops only after 1048576
    // rows.
    const XlsxExportResult r = exportXlsx(path, "s", columns, [&](QVariantList &row) {
        row.append(QVariant());
        return ++produced <= 1048576; // one more data row than a sheet holds below its title
    });
    QVERIFY(!r.ok);
    // A sheet has 1048576 rows and one is the title, which leaves 1048575 for data; the error must
    // name that number.
    QVERIFY2(r.error.contains("1048575"), qPrintable(r.error));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(filesIn(dir.path()), QStringList{});
}

void TestXlsxExport::numberFormatTranslation_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // Formats the program builds itself.
    QTest::newRow("quantity 2") << "0.##" << "0.##";
    QTest::newRow("quantity 0") << "0." << "0";
    QTest::newRow("price 4") << "￥,0.00##" << "\"￥\"#,##0.00##";
    QTest::newRow("amount 0") << "￥,0." << "\"￥\"#,##0";
    QTest::newRow("amount 2") << "￥,0.00" << "\"￥\"#,##0.00";
    // Formats found in grid layouts.
    QTest::newRow("two sections") << ",0.##;-,0.##" << "#,##0.##;-#,##0.##";
    QTest::newRow("money sections") << "￥,0.00;-￥,0.00" << "\"￥\"#,##0.00;-\"￥\"#,##0.00";
    // Sections that are empty fall back to the positive one.
    QTest::newRow("empty negative") << "0.00;;'零'" << "0.00;-0.00;\"零\"";
    QTest::newRow("empty zero") << "0.0;(0.0);" << "0.0;(0.0)";
    QTest::newRow("empty positive") << ";(0)" << "General;(0)";
    // Thousands separators wherever the comma stands; minimum integer digits.
    QTest::newRow("comma at end") << "0,." << "#,##0";
    QTest::newRow("no zero") << ",#" << "#,###";
    // Six required digits grouped by thousands give 000,000.
    QTest::newRow("six zeros") << ",000000" << "000,000";
    // Hashes before a 0 in the integer part are dropped, so "##0.0" becomes "0.0".
    QTest::newRow("leading hashes") << "##0.0" << "0.0";
    QTest::newRow("hash only") << "#.##" << "#.##";
    QTest::newRow("optional then required") << "0.#0" << "0.#0";
    // Literals: letters and signs are quoted, plain ones are not.
    QTest::newRow("percent") << "0%" << "0\"%\"";
    QTest::newRow("unit") << "0.00元" << "0.00\"元\"";
    // Inside a literal, letters are quoted while the colon and blank are left unquoted. A double
    // quote inside a literal closes the quotes, is written backslash-escaped, and the quotes
    // reopen.
    QTest::newRow("quoted with signs") << "'合计: '0" << "\"合计\": 0";
    QTest::newRow("double quote inside") << "'a\"b'0" << "\"a\"\\\"\"b\"0";
    // E+ followed by digits is kept as an exponent, while a lone e is a quoted letter.
    QTest::newRow("exponent") << "0.00E+00" << "0.00E+00";
    QTest::newRow("letter e") << "0e" << "0\"e\"";
    // Empty patterns are text.
    QTest::newRow("empty") << "" << "@";
    // A pattern of blanks only counts as empty and gives the text format.
    QTest::newRow("blank") << "   " << "@";
}

void TestXlsxExport::numberFormatTranslation()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(excelNumberFormat(pattern), expected);
}

void TestXlsxExport::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "资产清单" << "资产清单";
    QTest::newRow("forbidden") << "a[b]c:d*e?f/g\\h" << "a_b_c_d_e_f_g_h";
    QTest::newRow("apostrophes") << "'x'" << "x";
    // Names are cut to 31 characters.
    QTest::newRow("long") << QString(40, QChar(0x8d44)) << QString(31, QChar(0x8d44));
    QTest::newRow("long ascii") << QString("1234567890123456789012345678901234") << "1234567890123456789012345678901";
    // Thirty letters plus one supplementary character make 31 characters in 32 UTF-16 units. The
    // second supplementary character is dropped whole, so the cut never splits a pair.
    QTest::newRow("surrogates") << QString(30, 'a') + QString::fromUcs4(U"\U00020000\U00020001")
                                << QString(30, 'a') + QString::fromUcs4(U"\U00020000");
    // The reserved name "history" gets an underscore appended.
    QTest::newRow("reserved") << "history" << "history_";
    QTest::newRow("empty") << "" << "Sheet1";
    // A name that is empty once apostrophes are removed falls back to Sheet1.
    QTest::newRow("only apostrophe") << "''" << "Sheet1";
}

void TestXlsxExport::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(sanitizeSheetName(name), expected);
}

void TestXlsxExport::openerFromDefaultApplication()
{
    QTemporaryDir dir;
    // The blank in the folder name, and later in the program name, checks that the quoted Exec
    // path is kept whole.
    const QString bin = dir.filePath("bin dir");
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(dir.filePath("config")));
    QVERIFY(QDir().mkpath(dir.filePath("data/applications")));
    const QString program = bin + "/my calc";
    QFile exe(program);
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    // Owner-executable, so the file can stand as a program.
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QFile list(dir.filePath("config/mimeapps.list"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Added Associations name other.desktop, which does not exist. The xlsx default list names
    // missing.desktop, then mycalc.desktop; the text/plain entry belongs to another type. The test
    // expects the program of mycalc.desktop.
    list.write("[Added Associations]\napplication/vnd.openxmlformats-officedocument.spreadsheetml.sheet=other.desktop\n"
               "[Default Applications]\ntext/plain=editor.desktop\n"
               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet=missing.desktop;mycalc.desktop;\n");
    list.close();
    QFile entry(dir.filePath("data/applications/mycalc.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // Exec quotes the path, which contains blanks, and ends with arguments and a field code that
    // the expected result leaves out.
    entry.write(("[Desktop Entry]\nName=My calc\nExec=\"" + program + "\" --calc %U\n").toUtf8());
    entry.close();

    // The XDG variables are saved so they can be restored after the lookup.
    const QByteArray saved[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_DIRS"),
                                qgetenv("XDG_DATA_DIRS")};
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    // Folders that do not exist keep the system's applications and settings out of the lookup.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("none")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("none")));
    const QString found = findSpreadsheetOpener();
    // The variables are restored before QCOMPARE, since a failing QCOMPARE returns from the test
    // and would skip the restore.
    qputenv("XDG_CONFIG_HOME", saved[0]);
    qputenv("XDG_DATA_HOME", saved[1]);
    qputenv("XDG_CONFIG_DIRS", saved[2]);
    qputenv("XDG_DATA_DIRS", saved[3]);
    QCOMPARE(found, program);
}

void TestXlsxExport::openingAFileSaysWhyNothingOpens()
{
    // text/plain opens with a program of ours that writes down what it was given; a type
    // no program opens, and a file that is not there, give a reason instead of silence.
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("config")));
    QVERIFY(QDir().mkpath(dir.filePath("data/applications")));
    const QString marker = dir.filePath("opened.txt");
    const QString program = dir.filePath("viewer");
    QFile exe(program);
    QVERIFY(exe.open(QIODevice::WriteOnly));
    // The script writes its first argument to the marker file, so the test can see which path the
    // program was given.
    exe.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n").toUtf8());
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile list(dir.filePath("config/mimeapps.list"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Only text/plain has a default program.
    list.write("[Default Applications]\ntext/plain=viewer.desktop\n");
    list.close();
    QFile entry(dir.filePath("data/applications/viewer.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // Exec is unquoted here and passes the file through %f.
    entry.write(("[Desktop Entry]\nName=Viewer\nExec=" + program + " %f\n").toUtf8());
    entry.close();
    const QString text = dir.filePath("说明 1.txt");
    const QString odd = dir.filePath("blob.qqzz");
    // Both files first get binary bytes; the text file is then overwritten with plain words, while
    // blob.qqzz keeps binary content under an unknown extension.
    for (const QString &f : {text, odd}) {
        QFile w(f);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write(QByteArray("\x00\x01\x02\xff", 4));
    }
    {
        QFile w(text);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write("plain words\n");
    }

    const QByteArray saved[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_DIRS"),
                                qgetenv("XDG_DATA_DIRS"), qgetenv("PATH")};
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("none")));
    // The system's folder stays for its MIME database; the program comes from mimeapps.list above.
    qputenv("XDG_DATA_DIRS", "/usr/share");
    // PATH is reduced to the system folders.
    qputenv("PATH", "/usr/bin:/bin");
    QString errorText, errorOdd, errorMissing;
    // Three cases: a text file, a file of a type no program opens, and a path that does not exist.
    const bool openedText = openWithDesktopProgram(text, &errorText);
    const bool openedOdd = openWithDesktopProgram(odd, &errorOdd);
    const bool openedMissing = openWithDesktopProgram(dir.filePath("nowhere.txt"), &errorMissing);
    const char *names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "PATH"};
    // Restored before any check, for the same reason as in the previous test.
    for (int i = 0; i < 5; ++i)
        qputenv(names[i], saved[i]);

    QVERIFY2(openedText, qPrintable(errorText));
    const auto given = [&marker] {
        QFile got(marker);
        return got.open(QIODevice::ReadOnly) ? QString::fromUtf8(got.readAll()) : QString();
    };
    // QTRY_COMPARE polls until the marker holds the path or its timeout passes, since the program
    // may write the marker after openWithDesktopProgram returns.
    QTRY_COMPARE(given(), text);
    QVERIFY(!openedOdd);
    // Each failure must come with its reason text rather than an empty error.
    QVERIFY2(errorOdd.contains(QStringLiteral("没有可以打开此类文件")), qPrintable(errorOdd));
    QVERIFY(!openedMissing);
    QVERIFY2(errorMissing.contains(QStringLiteral("不存在")), qPrintable(errorMissing));
}

void TestXlsxExport::openerExecParsing_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("program");
    // Field codes such as %U and %f, and any arguments after the program, are dropped. Quotes and
    // a backslash-escaped blank keep blanks inside the program, and surrounding blanks are
    // trimmed.
    QTest::newRow("field code") << "libreoffice --calc %U" << "libreoffice";
    QTest::newRow("quoted") << "\"/opt/my calc/bin\" %f" << "/opt/my calc/bin";
    QTest::newRow("escaped blank") << "/opt/my\\ calc -x" << "/opt/my calc";
    QTest::newRow("alone") << "  gnumeric  " << "gnumeric";
}

void TestXlsxExport::openerExecParsing()
{
    QFETCH(QString, exec);
    QFETCH(QString, program);
    QCOMPARE(programFromDesktopExec(exec), program);
}

// Runs the tests under a QCoreApplication without a GUI. The moc include supplies the Q_OBJECT
// code for the class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
