// The streaming workbook writer: its sheet is compared with the one libxlsxwriter writes in
// its constant-memory mode for the same cells, and text that XML cannot hold as it stands is
// checked to come back from the file.
#include "ZipEntry.h"
#include "io/XlsxStreamWriter.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <xlsxwriter.h>

#include <cmath>

using namespace toreval;

namespace {

// One cell as both writers receive it: row and col are zero-based, text is raw bytes handed over
// with their length, and for Boolean cells a nonzero number means true.
struct CellInput
{
    // Selects the writer call in the switch of writeWithLibrary and of writeWithStream.
    enum Kind { Text, Number, Boolean } kind;
    quint32 row;
    quint32 col;
    QByteArray text;
    double number = 0;
    int format = -1; // index in kFormats, -1: the default style
};

// Both writers register these codes in this order, so CellInput::format i means formats[i] on the
// library side and styles[i] on the streaming side.
const QStringList kFormats{"@", "yyyy-mm-dd", "0.##", "\"￥\"#,##0.00", "yyyy-mm-dd hh:mm:ss"};

// A cell as readSheet reads it back from the file. The test compares the fields one by one so that
// a failure names the field.
struct ReadCell
{
    QString type;   // the t attribute
    QString format; // the number format of its style
    QString value;  // <v> or the inline text, as the XML parser gives it
    bool operator==(const ReadCell &o) const = default;
};

struct ReadSheet
{
    QMap<QString, ReadCell> cells; // by reference (A1, ...)
    // A width is printed with 17 significant digits, so two entries match only when the two
    // doubles are identical.
    QStringList columns;           // min:max:width of each <col>
    QString sheetName;
};

// Reads the sheet, the styles and the workbook of a file with Qt's XML parser.
ReadSheet readSheet(const QString &path)
{
    ReadSheet sheet;
    // A numFmtId with no numFmt element in the file, as for a built-in format, reads as "General",
    // so a built-in format cannot be told apart from the default here.
    QHash<QString, QString> codes; // numFmtId -> format code
    QStringList xfFormats;         // cell style -> format code
    {
        QXmlStreamReader x(test::zipEntry(path, "xl/styles.xml"));
        // xf elements also appear outside cellXfs. Only those inside it are counted, so a position
        // in xfFormats equals the value of a cell's s attribute.
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"numFmt")
                codes.insert(x.attributes().value("numFmtId").toString(), x.attributes().value("formatCode").toString());
            else if (x.isStartElement() && x.name() == u"cellXfs")
                inCellXfs = true;
            else if (x.isEndElement() && x.name() == u"cellXfs")
                inCellXfs = false;
            else if (x.isStartElement() && x.name() == u"xf" && inCellXfs)
                xfFormats << codes.value(x.attributes().value("numFmtId").toString(), QStringLiteral("General"));
        }
        // It throws rather than using QVERIFY, which cannot return a ReadSheet; the exception
        // makes the calling test fail.
        if (x.hasError())
            throw std::runtime_error("styles: " + x.errorString().toStdString());
    }
    {
        QXmlStreamReader x(test::zipEntry(path, "xl/workbook.xml"));
        while (!x.atEnd()) {
            x.readNext();
            // If there were several sheets, the last name would win; both writers here write a
            // single sheet.
            if (x.isStartElement() && x.name() == u"sheet")
                sheet.sheetName = x.attributes().value("name").toString();
        }
        if (x.hasError())
            throw std::runtime_error("workbook: " + x.errorString().toStdString());
    }
    QXmlStreamReader x(test::zipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref;
    ReadCell cell;
    bool inValue = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"col") {
            const auto a = x.attributes();
            sheet.columns << a.value("min").toString() + ":" + a.value("max").toString() + ":"
                                 + QString::number(a.value("width").toDouble(), 'g', 17);
        } else if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            cell = ReadCell{x.attributes().value("t").toString(),
                            xfFormats.value(x.attributes().value("s").toInt(), QStringLiteral("General")), QString()};
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            inValue = true;
        } else if (x.isEndElement() && (x.name() == u"v" || x.name() == u"t")) {
            inValue = false;
        } else if (x.isCharacters() && inValue) {
            cell.value += x.text();
        } else if (x.isEndElement() && x.name() == u"c") {
            // A cell with neither <v> nor <t> is still stored, with an empty value, so the key
            // comparison in the test also covers such cells.
            sheet.cells.insert(ref, cell);
        }
    }
    if (x.hasError())
        throw std::runtime_error("sheet: " + x.errorString().toStdString());
    return sheet;
}

// Writes the reference file. In constant-memory mode the library flushes each row once it moves
// past it, so cells must come in ascending row order, as the list in sameSheetAsLibxlsxwriter
// does.
void writeWithLibrary(const QString &path, const QString &sheetName, const QList<CellInput> &cells,
                      const QMap<int, double> &widths)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
    QList<lxw_format *> formats;
    for (const QString &code : kFormats) {
        formats << workbook_add_format(workbook);
        format_set_num_format(formats.back(), code.toUtf8().constData());
    }
    // The column widths are set before any cell is written.
    for (auto it = widths.begin(); it != widths.end(); ++it)
        worksheet_set_column(ws, lxw_col_t(it.key()), lxw_col_t(it.key()), it.value(), nullptr);
    for (const CellInput &c : cells) {
        // Format -1 passes no format, which is the library's default style.
        lxw_format *f = c.format < 0 ? nullptr : formats[c.format];
        switch (c.kind) {
        case CellInput::Text:
            worksheet_write_string(ws, c.row, lxw_col_t(c.col), c.text.constData(), f);
            break;
        case CellInput::Number:
            worksheet_write_number(ws, c.row, lxw_col_t(c.col), c.number, f);
            break;
        case CellInput::Boolean:
            worksheet_write_boolean(ws, c.row, lxw_col_t(c.col), c.number != 0, f);
            break;
        }
    }
    // The file is written out only when the workbook is closed, so this is where a write error
    // from the library appears.
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
}

// Builds the same sheet with the streaming writer. Formats and widths are registered before open,
// in the same order as on the library side. It returns false at the first call that fails;
// otherwise the result of close decides.
bool writeWithStream(const QString &path, const QString &sheetName, const QList<CellInput> &cells,
                     const QMap<int, double> &widths)
{
    XlsxStreamWriter w;
    QList<int> styles;
    for (const QString &code : kFormats)
        styles << w.addFormat(code);
    for (auto it = widths.begin(); it != widths.end(); ++it)
        w.setColumnWidth(it.key(), it.value());
    if (!w.open(path, sheetName))
        return false;
    for (const CellInput &c : cells) {
        // Format -1 maps to style 0, the default. Any other format uses the id that addFormat
        // returned for that code.
        const int s = c.format < 0 ? 0 : styles[c.format];
        bool ok = false;
        switch (c.kind) {
        case CellInput::Text:
            // The text goes in with its byte count, so the writer does not depend on a terminator.
            ok = w.writeText(c.row, c.col, c.text.constData(), size_t(c.text.size()), s);
            break;
        case CellInput::Number:
            ok = w.writeNumber(c.row, c.col, c.number, s);
            break;
        case CellInput::Boolean:
            ok = w.writeBoolean(c.row, c.col, c.number != 0, s);
            break;
        }
        if (!ok)
            return false;
    }
    // Success means close also succeeded, since that is where the file is completed.
    return w.close();
}

// Decodes the _xHHHH_ escapes of spreadsheet text as a spreadsheet program does.
QString decodeEscapes(const QString &text)
{
    // The pattern needs exactly four hex digits between _x and the next underscore, so "_x12_" and
    // "_x00G9_" stay as they are.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Matches do not overlap and each one resumes after the end of the last, so
        // "_x005F_x0041_" decodes to "_x0041_", not to "A".
        out += text.mid(at, m.capturedStart() - at);
        // The four digits form a single UTF-16 code unit. For example, "id_x0041_z" becomes
        // "idAz".
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        at = m.capturedEnd();
    }
    // Text after the last escape, or all of the text when there is none, is kept as it stands.
    return out + text.mid(at);
}

} // namespace

class TestXlsxStreamWriter : public QObject
{
    Q_OBJECT
private slots:
    void sameSheetAsLibxlsxwriter();
    void textXmlCannotHoldAsItStands_data();
    void textXmlCannotHoldAsItStands();
    void anUnwritableFileIsReported();
};

void TestXlsxStreamWriter::sameSheetAsLibxlsxwriter()
{
    // The trailing "0, 0" on text cells sets format 0, the text format "@", while the first three
    // use the default. The cases cover XML special characters, blanks at either end, line breaks,
    // control characters, a four-byte character, empty text, numbers from 1e20 down to -0.0, date
    // and time serials, booleans and the last cell of the grid, row 1048575 and column 16383.
    const QList<CellInput> cells{
        {CellInput::Text, 0, 0, "编码"},
        {CellInput::Text, 0, 2, "单价"},
        {CellInput::Text, 0, 27, "far column"},
        {CellInput::Text, 1, 0, " leading blank", 0, 0},
        {CellInput::Text, 1, 1, "trailing tab\t", 0, 0},
        {CellInput::Text, 1, 2, "<&> \"quoted\" 'single'", 0, 0},
        {CellInput::Text, 1, 3, "line\nbreak and cr\rhere", 0, 0},
        {CellInput::Text, 1, 4, "ctl\x01\x1f", 0, 0},
        {CellInput::Text, 1, 5, "é😀 联想笔记本", 0, 0},
        {CellInput::Text, 1, 6, "", 0, 0},
        {CellInput::Number, 2, 0, {}, 1234.5, 3},
        {CellInput::Number, 2, 1, {}, 0.1 + 0.2, 2},
        {CellInput::Number, 2, 2, {}, 1e20, 2},
        {CellInput::Number, 2, 3, {}, -1.5e-7, 2},
        {CellInput::Number, 2, 4, {}, 123456789012.0, 2},
        {CellInput::Number, 2, 5, {}, -0.0, 2},
        {CellInput::Number, 2, 6, {}, 45413, 1},
        {CellInput::Number, 2, 7, {}, 59.354172453703704, 4},
        {CellInput::Number, 2, 8, {}, 7, -1},
        {CellInput::Boolean, 4, 2, {}, 1, 3},
        {CellInput::Boolean, 4, 3, {}, 0, 3},
        {CellInput::Text, 1048575, 16383, "last cell", 0, 0},
    };
    // The keys are zero-based columns. Column 1 is left out, so a gap between <col> entries is
    // compared too.
    const QMap<int, double> widths{{0, 10}, {2, 14}, {3, 22.5}, {5, 60}};
    // The sheet name contains characters that XML must escape, and it has to come back unchanged.
    const QString name = QString::fromUtf8("资产&<清单>");
    QTemporaryDir dir;
    const QString lib = dir.filePath("lib.xlsx"), own = dir.filePath("own.xlsx");
    writeWithLibrary(lib, name, cells, widths);
    QVERIFY(writeWithStream(own, name, cells, widths));

    const ReadSheet expected = readSheet(lib);
    const ReadSheet actual = readSheet(own);
    QCOMPARE(actual.sheetName, name);
    QCOMPARE(actual.sheetName, expected.sheetName);
    QCOMPARE(actual.columns, expected.columns);
    // The same set of references on both sides means neither writer dropped or added a cell, the
    // empty text included.
    QCOMPARE(actual.cells.keys(), expected.cells.keys());
    for (auto it = expected.cells.begin(); it != expected.cells.end(); ++it) {
        const ReadCell &e = it.value();
        const ReadCell &a = actual.cells.value(it.key());
        const QString where = it.key();
        QVERIFY2(a.type == e.type, qPrintable(where + ": " + a.type + " / " + e.type));
        QVERIFY2(a.format == e.format, qPrintable(where + ": " + a.format + " / " + e.format));
        if (e.type.isEmpty()) {
            // Numbers: the library writes 16 significant digits, this writer the shortest text
            // that reads back as the very same double.
            const double ev = e.value.toDouble(), av = a.value.toDouble();
            // The bound is relative. For 1e20 it allows a difference of 1e5, while for 0 and -0.0
            // it allows none, although -0.0 still equals 0 as a double.
            QVERIFY2(std::abs(av - ev) <= 1e-15 * std::abs(ev), qPrintable(where + ": " + a.value + " / " + e.value));
        } else {
            QVERIFY2(a.value == e.value, qPrintable(where + ": " + a.value + " / " + e.value));
        }
    }
    // The shortest text is exact where 16 digits are not.
    QCOMPARE(actual.cells.value("B3").value.toDouble(), 0.1 + 0.2);
}

// Each row gives the bytes handed to the writer and the text a spreadsheet should show once the
// escapes are decoded. In the first four rows that text equals the input.
void TestXlsxStreamWriter::textXmlCannotHoldAsItStands_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("shown");
    QTest::newRow("control characters") << QByteArray("a\x01" "b\x0b" "c\x7f") << QString::fromUtf8("a\x01" "b\x0b" "c\x7f");
    QTest::newRow("carriage return") << QByteArray("x\r\ny") << QString("x\r\ny");
    QTest::newRow("text like an escape") << QByteArray("id_x0041_z") << QString("id_x0041_z");
    QTest::newRow("lower-case escape") << QByteArray("_x00e9_") << QString("_x00e9_");
    QTest::newRow("not an escape") << QByteArray("_x00G9_ _x12_") << QString("_x00G9_ _x12_");
    QTest::newRow("cut multi-byte character") << QByteArray("ab\xe8\xb5") << QString::fromUtf8("ab\xef\xbf\xbd\xef\xbf\xbd");
    QTest::newRow("stray continuation byte") << QByteArray("\x80z") << QString::fromUtf8("\xef\xbf\xbdz");
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80!") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!");
    QTest::newRow("non-character U+FFFF") << QByteArray("\xef\xbf\xbf") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("😀");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

// Such text still gives a file an XML parser reads, and a spreadsheet (which decodes the
// _xHHHH_ escapes) shows the text, with U+FFFD for each byte that is not UTF-8.
void TestXlsxStreamWriter::textXmlCannotHoldAsItStands()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xlsx");
    // The sheet name holds a control character. The one-cell list uses format 0, so the text is
    // written with the "@" style.
    QVERIFY(writeWithStream(path, "s\x01t", {{CellInput::Text, 0, 0, utf8, 0, 0}}, {}));
    const ReadSheet sheet = readSheet(path); // throws on malformed XML
    // The value is decoded as a spreadsheet would decode it before the comparison. Text that
    // merely looks like an escape must therefore survive the decoding unchanged.
    QCOMPARE(decodeEscapes(sheet.cells.value("A1").value), shown);
    QCOMPARE(sheet.sheetName, QString("st")); // a sheet name cannot hold a control character
}

// A file in a directory that does not exist cannot be opened. The error must carry a reason, and a
// close after the failed open must also report failure.
void TestXlsxStreamWriter::anUnwritableFileIsReported()
{
    QTemporaryDir dir;
    XlsxStreamWriter w;
    QVERIFY(!w.open(dir.filePath("missing/t.xlsx"), "s"));
    QVERIFY(!w.errorString().isEmpty());
    QVERIFY(!w.close());

    // A full disk: the rows are taken until the failure shows, and the workbook is not
    // reported as written.
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full on this system");
    // Background compression at level 0 turns each row into output of about the same size, so the
    // roughly 20 MB of text reaches the device. The loop stops at the first failed write.
    XlsxStreamWriter full;
    full.setBackgroundCompression(true);
    full.setCompressionLevel(0);
    QVERIFY(full.open("/dev/full", "s"));
    bool ok = true;
    const QByteArray text(1000, 'x');
    for (quint32 r = 0; r < 20000 && ok; ++r)
        ok = full.writeText(r, 0, text.constData(), size_t(text.size()), 0);
    // close is evaluated before ok, so it runs even after a failed write, and either failure makes
    // the result false.
    ok = full.close() && ok;
    QVERIFY(!ok);
    QVERIFY(!full.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestXlsxStreamWriter)
#include "tst_xlsxstreamwriter.moc"
