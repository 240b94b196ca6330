#pragma once
// Reads a sheet of a workbook as a table: the headings of its first row and
// the rows below them. Workbooks: .xls (Excel 97-2003), .xlsx, .ods and .csv
// (UTF-8 with or without byte-order mark, or GBK, told apart by the content).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace toreval {

// One sheet. A cell is an invalid QVariant when empty, else a QString (text),
// a double (number), a QDate (a cell formatted as a date) or a bool.
struct SheetTable
{
    QString name;
    QStringList headings;          // first row, trimmed; an empty heading reads "F" + column number
    QList<QVector<QVariant>> rows; // the rows below the headings, each as wide as the headings
    int columnOf(const QString &heading) const;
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

    // Reads the sheet of that name (the first sheet when name is empty), and
    // gives the names of all sheets in *names when asked (the first sheet is
    // read in one pass over the file). Returns false with *error set when the
    // file or the sheet cannot be read.
    static bool readSheet(const QString &file, const QString &name, SheetTable *out, QString *error,
                          QStringList *names = nullptr);

    // Decodes CSV bytes: UTF-8 after a byte-order mark or when the bytes are
    // valid UTF-8, GBK otherwise.
    static QString decodeCsv(const QByteArray &bytes);
    // Splits CSV text into rows of fields (quotes as in RFC 4180; the field
    // separator is the first of ',', ';' and tab found in the first line).
    static QList<QStringList> parseCsv(const QString &text);
};

} // namespace toreval
