#pragma once
// Writes a table to a real .xlsx workbook (one worksheet): with libxlsxwriter when
// text goes into a shared string table, with our own streaming writer
// (XlsxStreamWriter) when it is stored inline.
//
// The table is abstract: a list of columns and a callback that yields one row
// at a time, so a grid of any size can be streamed to the file without being
// held in memory (inline text, see XlsxExportOptions).
//
// Layout of the worksheet:
//  - row 1: the caption of every visible column, in the column's own position;
//    a hidden column leaves its spreadsheet column empty (columns are not packed);
//  - from row 2: one row per source row, visible columns only.
//
// Cell rules, per visible column:
//  - A value whose text form, trimmed, is the stored empty date "1900-08-14"
//    (also a QDate 1900-08-14, or that date at midnight as QDateTime or as text
//    "1900-08-14 00:00:00") leaves the cell blank, in every column.
//  - A null or invalid QVariant, an empty text and a number that is not finite
//    leave the cell blank.
//  - A date value (QDate, or QDateTime) becomes a real date cell with the format
//    "yyyy-mm-dd" ("yyyy-mm-dd hh:mm:ss" when it has a time of day), in every
//    column; a date before 1900-01-01, which a spreadsheet cannot hold as a date,
//    is written as text.
//  - A text column (display format empty after trimming, or isText set): every
//    other value is written as a text cell with the number format "@".
//  - A number column (any other display format): numbers and booleans are
//    written as numeric (boolean) cells with the number format translated from
//    the display format (excelNumberFormat below). A text value that reads as a
//    plain number ("1234.5") becomes a number, one that reads as a date
//    (yyyy-MM-dd, optionally with a time) a date cell, as a spreadsheet does with
//    typed text; any other text stays text.
//  - Text longer than a cell can hold (32767 characters) is cut to that length.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace toreval {

struct ExportColumn
{
    QString caption;
    bool visible = true;
    QString displayFormat; // grid display pattern: "0.##", "￥,0.00", ... or empty
    bool isText = false;   // write every value of the column as text
};

// Fills `row` with the next row's values in column order (hidden columns
// included) and returns true, or returns false when there are no more rows.
// Missing trailing values are blank cells; extra values are ignored.
using ExportRowSource = std::function<bool(QVariantList &row)>;

// Rows handed to the writer in one piece, for a source that reads its values typed (a
// database's own integers, doubles and UTF-8 texts) instead of as QVariants. A row holds one
// cell per column in column order (hidden columns included); endRow() leaves the cells not
// added blank and drops those beyond the last column. Each kind of cell follows the rules
// above exactly as the QVariant of that value would: an integer as a qint64, a real as a
// double, UTF-8 text as its QString.
class ExportRowBlock
{
public:
    explicit ExportRowBlock(int columns = 0) { reset(columns); }
    void reset(int columns);
    void clear();

    void addNull() { add(Cell{}); }
    void addInteger(qint64 v) { add(Cell{Cell::Integer, v, 0, 0, 0}); }
    void addReal(double v) { add(Cell{Cell::Real, 0, v, 0, 0}); }
    void addUtf8(const char *text, qsizetype size);
    void addValue(const QVariant &v);
    void endRow();

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    struct Cell
    {
        enum Kind : quint8 { Null, Integer, Real, Text, Value };
        Kind kind = Null;
        qint64 integer = 0;
        double real = 0;
        qsizetype offset = 0; // Text: bytes in texts() (NUL-terminated); Value: index in values()
        qsizetype size = 0;
    };
    const Cell &cell(int row, int column) const { return m_cells[size_t(row) * size_t(m_columns) + size_t(column)]; }
    const char *text(const Cell &c) const { return m_texts.constData() + c.offset; }
    const QVariant &value(const Cell &c) const { return m_values.at(c.offset); }

private:
    void add(const Cell &c);

    int m_columns = 0;
    int m_rows = 0;
    int m_inRow = 0; // cells added to the row being built
    std::vector<Cell> m_cells;
    QByteArray m_texts;
    QVariantList m_values;
};

// Fills `block` (empty when called) with up to `maxRows` further rows and returns false when
// there are no more rows (the rows added before returning false are written).
using ExportBlockSource = std::function<bool(ExportRowBlock &block, int maxRows)>;

// Told the number of data rows written so far, every `progressInterval` rows
// and once at the end. Returning false cancels the export.
using ExportProgress = std::function<bool(qint64 rowsWritten)>;

struct XlsxExportOptions
{
    // How text cells are stored. Shared: in the workbook's shared string table, as
    // spreadsheet programs save them; every reader understands it, but the whole
    // sheet is held in memory until the file is written (about 150 bytes a cell).
    // Inline: in the cells themselves, formatted and compressed row by row as they
    // come, in constant memory; some readers (orcus 0.17 among them) skip inline text. Auto: Shared when the row
    // count is known and rows x visible columns stays within kSharedStringsCellLimit,
    // otherwise Inline.
    // LibraryInline: inline text written by libxlsxwriter's constant-memory mode, kept to
    // measure the streaming writer against (bench_xlsx).
    enum class Strings { Auto, Shared, Inline, LibraryInline };
    Strings strings = Strings::Auto;
    qint64 expectedRows = -1; // number of rows the source will yield, -1 when unknown
    int progressInterval = 1000;
    // Called every few dozen milliseconds while the caller waits for the writer (which runs on
    // a thread of its own and compresses the file at the end), e.g. to keep a window painting.
    std::function<void()> whileWaiting;
};

inline constexpr qint64 kSharedStringsCellLimit = 1000000;

struct XlsxExportResult
{
    bool ok = false;        // the file was written
    bool cancelled = false; // the progress callback cancelled; no file was written
    qint64 rows = 0;        // data rows written (without the title row)
    bool inlineStrings = false; // text was stored inline (constant-memory mode)
    QString error;          // why the file could not be written ("" on success and on cancel)
};

// Writes the workbook to `filePath`. The file is first written under a
// temporary name in the same folder and only then moved onto `filePath`, so a
// failed or cancelled export never leaves a partial file nor destroys an
// existing one. The rows are read on the calling thread (the source and the
// progress callback are only ever called there) while the workbook is written
// on a thread of its own.
XlsxExportResult exportXlsx(const QString &filePath, const QString &sheetName,
                            const QList<ExportColumn> &columns, const ExportRowSource &nextRow,
                            const ExportProgress &progress = {}, const XlsxExportOptions &options = {});
// The same with rows read a block at a time.
XlsxExportResult exportXlsxBlocks(const QString &filePath, const QString &sheetName,
                                  const QList<ExportColumn> &columns, const ExportBlockSource &source,
                                  const ExportProgress &progress = {}, const XlsxExportOptions &options = {});

// A worksheet name a spreadsheet accepts: each of [ ] : * ? / \ becomes "_",
// apostrophes at either end are dropped, the name is cut to 31 characters, the
// reserved name "History" (any letter case) gets a trailing "_", and an empty
// result becomes "Sheet1".
QString sanitizeSheetName(const QString &name);

// Translates a grid display pattern (FormatFloat style, see core/DisplayFormat.h)
// into a spreadsheet number format that shows the value the same way:
//  - sections separated by ";" (positive;negative;zero) are translated one by one.
//    An empty negative section becomes "-" + the positive one and an empty zero
//    section is dropped (both fall back to the positive section in the grid,
//    whereas an empty section hides the value in a spreadsheet); an empty
//    positive section becomes "General";
//  - integer part: "," anywhere before the decimal point turns on thousands
//    separators; the "0" placeholders give the minimum number of digits. It is
//    written as "0" * n without separators ("#" when n is 0), and with them as
//    the canonical grouped form: "#,##0" (n = 1), "#,#00", "#,000", "0,000",
//    "00,000", ... ("#,###" when n is 0). It stands where the first integer
//    placeholder stood; a literal between integer placeholders follows it;
//  - the decimal point is kept only when fraction placeholders follow it
//    ("0." → "0"), and the fraction placeholders are copied as they stand
//    ("0.00##" keeps "0.00##");
//  - "E+" / "E-" (either case) followed by "0"s is a scientific exponent, kept;
//  - every other character is literal text: "$ - + / ( ) :" and blanks are
//    copied as they are, all other literal text (quoted '...' or "..." in the
//    pattern, or unquoted such as "￥" or "%") is written in double quotes, so
//    that no letter or sign takes a spreadsheet meaning ("%" would scale by 100).
// Examples: "0.##" → 0.##; "0." → 0; "￥,0.00##" → "￥"#,##0.00##;
// "￥,0." → "￥"#,##0; ",0.##;-,0.##" → #,##0.##;-#,##0.##.
// An empty (after trimming) pattern gives "@" (text).
// As in any spreadsheet, a whole number shown with "0.##" keeps its decimal
// point ("2."), where the grid shows "2".
QString excelNumberFormat(const QString &displayFormat);

} // namespace toreval
