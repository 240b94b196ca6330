#pragma once
// Reads a sheet of a workbook as a table: the headings of its first row and
// the rows below them. Workbooks: .xls (Excel 97-2003), .xlsx, .ods and .csv
// (UTF-8 with or without byte-order mark, or GBK, told apart by the content).
//
// Every cell is read as a spreadsheet program shows it: all the lines of a
// text (paragraphs and line breaks), texts stored in the cell itself or in the
// workbook's shared table, the stored result of a formula, numbers shown as
// dates as dates. A cell that cannot be shown so (a formula without a stored
// result, an error value such as #DIV/0!, a number that is not finite) reads as
// a CellError, for the import to refuse in its row.
//
// Reading is bounded: the bytes a workbook inflates to, the rows and columns a
// cell may name and the number of cells held (see SheetLimits); memory grows
// with the cells that hold something, never with the cell references.
#include "core/CellError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace toreval {

// The cells of a row that hold something, by column (0 = A).
struct SheetCell
{
    int column = 0;
    QVariant value;
};

struct SheetRow
{
    int number = 0;         // the row's number in the sheet (the first row is 1)
    QVector<SheetCell> cells; // in column order; empty cells are not held
    // The cell of a column: an invalid QVariant when empty, else a QString
    // (text), a double (number), a QDate or QDateTime (a cell shown as a date),
    // a bool or a CellError.
    QVariant value(int column) const;
};

// One sheet.
struct SheetTable
{
    QString name;
    QStringList headings; // the first row holding anything, trimmed; an empty heading reads "F" + column number
    QList<SheetRow> rows; // the rows below the headings that hold something within the headings' columns
    int columnOf(const QString &heading) const;
};

struct SheetLimits
{
    qint64 maxUncompressed = qint64(512) * 1024 * 1024; // bytes an .xlsx or .ods may inflate to
    qint64 maxFileSize = qint64(256) * 1024 * 1024;     // bytes of a .csv or .xls file
    int maxRows = 1048576;                              // a cell may lie in rows 1..maxRows
    int maxColumns = 16384;                             // and in columns A..XFD
    qint64 maxCells = 10000000;                         // cells holding something, and shared texts
    int maxTextLength = 32767;                          // characters of one cell
};

class SheetReader
{
public:
    enum class Format { Unknown, Xls, Xlsx, Ods, Csv };
    // The kind of workbook, from the file's content (its extension for CSV).
    static Format formatOf(const QString &file);

    // The names of the workbook's sheets in their order; a CSV file has one
    // sheet named after the file. Returns false with *error set when the file
    // cannot be read.
    static bool sheetNames(const QString &file, QStringList *names, QString *error);

    // Reads the sheet of that name, or, when name is empty, the first sheet
    // holding rows below its headings (the first sheet holding anything when
    // none does), and gives the names of all sheets in *names when asked.
    // Returns false with *error set when the file or the sheet cannot be read,
    // or passes the limits.
    static bool readSheet(const QString &file, const QString &name, SheetTable *out, QString *error,
                          QStringList *names = nullptr);

    // The limits every read observes (tests lower them).
    static SheetLimits limits();
    static void setLimits(const SheetLimits &limits);

    // Decodes CSV bytes: UTF-8 after a byte-order mark or when the bytes are
    // valid UTF-8, GBK otherwise.
    static QString decodeCsv(const QByteArray &bytes);
    // Splits CSV text into rows of fields (quotes as in RFC 4180; the field
    // separator is the first of ',', ';' and tab found in the first line).
    // A quoted field that never ends is an error: *error names the line where
    // it begins, and no rows are returned.
    static QList<QStringList> parseCsv(const QString &text, QString *error = nullptr);

    // "A1" style name of a cell (row and column from 0).
    static QString cellName(int row, int column);
};

} // namespace toreval
