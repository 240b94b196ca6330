#pragma once
// Streams a one-sheet .xlsx workbook to a file in constant memory.
//
// The sheet's XML is formatted straight into a zip entry (see ZipWriter) as the cells come,
// with text stored in the cells themselves (inline strings). Cells must come in row order,
// and within a row in column order; a row without cells is simply not written.
//
// Usage: addFormat and setColumnWidth as needed, open, the cells, close. Nothing is
// finished until close() returns true; the caller removes the file otherwise.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace toreval {

class ZipWriter;

class XlsxStreamWriter
{
public:
    XlsxStreamWriter();
    ~XlsxStreamWriter();
    XlsxStreamWriter(const XlsxStreamWriter &) = delete;
    XlsxStreamWriter &operator=(const XlsxStreamWriter &) = delete;

    // Set before open(). The level is zlib's (1: fastest); compression on a thread of its own
    // lets the formatting of the next rows go on meanwhile.
    void setCompressionLevel(int level);
    void setBackgroundCompression(bool on);
    void setForceZip64(bool on);

    // A cell style showing values with the spreadsheet number format `code` ("@", "0.##",
    // "yyyy-mm-dd", ...); returns its index for the cell functions. Index 0 is the default style.
    int addFormat(const QString &code);
    // Width of a column (0-based) in character units, as a spreadsheet program shows it.
    void setColumnWidth(int column, double width);

    bool open(const QString &path, const QString &sheetName);

    // `row` and `column` are 0-based. `text` is UTF-8 of `size` bytes; malformed bytes are
    // written as U+FFFD, and characters XML cannot hold as _xHHHH_.
    bool writeText(quint32 row, quint32 column, const char *text, size_t size, int style);
    bool writeNumber(quint32 row, quint32 column, double value, int style);
    bool writeBoolean(quint32 row, quint32 column, bool value, int style);

    bool close();
    QString errorString() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace toreval
