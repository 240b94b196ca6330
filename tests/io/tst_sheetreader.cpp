// Reading workbooks for the import: the fixtures saved by LibreOffice in .xls,
// .xlsx and .ods and the CSV files (UTF-8, UTF-8 with BOM, GBK) give the same
// table; every cell reads as a spreadsheet program shows it (small workbooks
// made here hold the cases a spreadsheet program rarely writes); reading stays
// within its bounds; cells convert to the target columns' types as users
// expect, a value that cannot be converted marking its row only.
//
// Fixture tests/fixtures/import/assets.*: headings 编码 名称 资产分类 规格 使用部门
// 数量 单价 原值 购入日期 启用日期 预计使用年限 净残值率(%) 备注 and four rows; the
// third holds only 备注 "空行". In the workbooks 编码 is a text column ("00123"
// stays text) and the two date columns are date cells.
#include "TestSupport.h"

#include "io/AssetImport.h"
#include "io/SheetReader.h"
#include "io/ZipWriter.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

using namespace toreval;
using namespace toreval::test;

// The sheet limits are static, so cleanup resets them after every test function to keep one test's
// lower limits from reaching the next. m_dir holds the workbooks made here and is removed with the
// test object, which is why repeated data rows can reuse one file name.
class TestSheetReader : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void fixturesReadAlike_data();
    void fixturesReadAlike();
    void csvEncodingsAreToldApart();
    void csvQuotesAndSeparators();
    void csvQuoteThatNeverEndsIsRefused();
    void chosenSheetAndDateFormatsOfXlsx();
    void xlsxCellsAsShown_data();
    void xlsxCellsAsShown();
    void odsCellsAsShown_data();
    void odsCellsAsShown();
    void firstSheetHoldingRowsIsOpened();
    void cellsBeyondTheSheetAreRefused_data();
    void cellsBeyondTheSheetAreRefused();
    void memoryFollowsTheCellsPresent();
    void inflatedSizeIsBounded();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void cellsConvert_data();
    void cellsConvert();
    void previewMarksEachRefusedValue();
    void emptyMappingGivesNoRows();
    void missingHeadingsAreNamedAndCleared();

private:
    // Fixtures are read from the source tree, not the build tree, through sourceDir from
    // TestSupport.
    static QString fixture(const QString &name)
    {
        return sourceDir() + QStringLiteral("/tests/fixtures/import/") + name;
    }
    QTemporaryDir m_dir;
};

namespace {

// Field and heading get the same text, so a mapping finds the sheet column of that name. For
// example, column("编码", ColumnType::Text, 50) maps heading 编码 to a text field of 50 characters.
// size stays 0 for the other types.
ImportMapping column(const QString &heading, ColumnType type, int size = 0)
{
    ImportMapping m;
    m.field = heading;
    m.heading = heading;
    m.type = type;
    m.size = size;
    return m;
}

// The fixtures' headings are compared as one list, so their order matters too.
const QStringList kHeadings = {"编码", "名称", "资产分类", "规格", "使用部门", "数量", "单价", "原值",
                               "购入日期", "启用日期", "预计使用年限", "净残值率(%)", "备注"};

// A workbook made part by part.
bool writeZip(const QString &file, const QList<std::pair<QByteArray, QByteArray>> &entries, int level = 6)
{
    // Stops at the first entry that cannot be added and returns false without calling finish. The
    // result is true only when finish succeeds.
    ZipWriter zip;
    zip.setLevel(level);
    if (!zip.open(file))
        return false;
    for (const auto &[name, data] : entries)
        if (!zip.addEntry(name, data))
            return false;
    return zip.finish();
}

// An .xlsx of one sheet "S" with the given sheetData rows, shared strings and cell formats.
QString xlsx(const QString &file, const QByteArray &rows, const QByteArray &sharedStrings = {},
             const QByteArray &cellFormats = {}, bool date1904 = false)
{
    // cellXfs indices 0 to 4 are general, the custom 年月日 date format 164, built-in format 14, the
    // percent format 165 and the date-time format 166. The cell tests refer to these as s="1" to
    // s="4", and any cellFormats passed in follow from index 5. The styles target is an absolute
    // path while the other targets are relative to xl/, so date cells depend on resolving both
    // forms.
    QList<std::pair<QByteArray, QByteArray>> parts{
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         QByteArray(R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)") +
             (date1904 ? R"(<workbookPr date1904="1"/>)" : "") +
             R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
         R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/styles.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
             rows + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
             sharedStrings + "</sst>"},
        {"xl/styles.xml",
         R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<numFmts><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>)"
         R"(<numFmt numFmtId="165" formatCode="0.00%"/><numFmt numFmtId="166" formatCode="yyyy-mm-dd hh:mm"/></numFmts>)"
         R"(<cellStyleXfs><xf numFmtId="14"/></cellStyleXfs>)"
         R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/><xf numFmtId="165"/><xf numFmtId="166"/>)" +
             cellFormats + "</cellXfs></styleSheet>"}};
    // Returns an empty string when the archive cannot be written. Callers test isEmpty before
    // reading.
    return writeZip(file, parts) ? file : QString();
}

// The archive has only a mimetype entry and content.xml, holding the given table elements. The
// whole archive is written at level 0, so the mimetype entry is stored uncompressed as its first
// entry.
QString ods(const QString &file, const QByteArray &tables)
{
    const QList<std::pair<QByteArray, QByteArray>> parts{
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"content.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )"
         R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
         R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
         R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
         R"(xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" )"
         R"(office:version="1.2"><office:body><office:spreadsheet>)" +
             tables + "</office:spreadsheet></office:body></office:document-content>"}};
    return writeZip(file, parts, 0) ? file : QString();
}

// Wraps a CellError in a QVariant so that data rows can give an error cell as their expected
// value.
QVariant errorCell(const QString &shown, const QString &reason)
{
    return CellError::make(shown, reason);
}

// Expected error cells are compared by their shown text and reason. Every other value is compared
// as a QVariant, so its type must match as well, for example 2.0 and not 2.
void compareCell(const QVariant &v, const QVariant &expected)
{
    if (CellError::holds(expected)) {
        QVERIFY2(CellError::holds(v), qPrintable(v.toString()));
        QCOMPARE(v.value<CellError>().shown, expected.value<CellError>().shown);
        QCOMPARE(v.value<CellError>().reason, expected.value<CellError>().reason);
    } else {
        QCOMPARE(v, expected);
    }
}

} // namespace

void TestSheetReader::cleanup()
{
    // Default SheetLimits restore the limits that memoryFollowsTheCellsPresent and
    // inflatedSizeIsBounded lower.
    SheetReader::setLimits(SheetLimits());
}

void TestSheetReader::fixturesReadAlike_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    for (const char *f : {"assets.xls", "assets.xlsx", "assets.ods", "assets.csv", "assets-bom.csv", "assets-gbk.csv"})
        QTest::newRow(f) << QString::fromLatin1(f) << QFileInfo(QString::fromLatin1(f)).completeBaseName();
}

void TestSheetReader::fixturesReadAlike()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QStringList names;
    QString error;
    QVERIFY2(SheetReader::sheetNames(fixture(file), &names, &error), qPrintable(error));
    QCOMPARE(names, QStringList{sheet});
    SheetTable t;
    QStringList namesWhileReading;
    // An empty sheet name lets the reader choose the sheet. The last argument receives the sheet
    // names read along the way, which must equal those from sheetNames.
    QVERIFY2(SheetReader::readSheet(fixture(file), QString(), &t, &error, &namesWhileReading), qPrintable(error));
    QCOMPARE(namesWhileReading, names);
    QCOMPARE(t.name, sheet);
    QCOMPARE(t.headings, kHeadings);
    QCOMPARE(t.rows.size(), 4);
    // Row numbers are those of the sheet: the heading is row 1, so the fourth data row is row 5.
    // The third row, which holds only a remark, is kept and leaves no gap.
    QCOMPARE(t.rows.at(3).number, 5); // the sheet's own row numbers
    // Through the columns' types every format gives the same values.
    const QList<ImportMapping> m = {column("编码", ColumnType::Text, 50), column("名称", ColumnType::Text, 255),
                                    column("资产分类", ColumnType::Text, 100), column("数量", ColumnType::Double),
                                    column("单价", ColumnType::Double), column("购入日期", ColumnType::Date),
                                    column("启用日期", ColumnType::Date), column("预计使用年限", ColumnType::Long),
                                    column("备注", ColumnType::Text, 255)};
    // Preview values follow the order of the mappings, not of the sheet. r.at(3) is therefore 数量,
    // the fourth mapping, although 数量 is the sheet's sixth column.
    const ImportPreview p = AssetImport::preview(t, m);
    QCOMPARE(p.rows.size(), 4);
    const QVector<QVariant> &r = p.rows.at(0).values;
    QCOMPARE(p.rows.at(0).sheetRow, 2);
    QCOMPARE(r.at(0), QVariant(QStringLiteral("00123")));
    QCOMPARE(r.at(1), QVariant(QStringLiteral("联想电脑")));
    // The literal is two backslashes, 电子设备, one backslash and 电脑. Every format must give the
    // backslashes back as plain text.
    QCOMPARE(r.at(2), QVariant(QStringLiteral("\\\\电子设备\\电脑")));
    QCOMPARE(r.at(3).toDouble(), 2.0);
    QCOMPARE(r.at(4).toDouble(), 3500.5);
    // The date columns are date cells in the workbooks and text in the CSV files. Through
    // ColumnType::Date both end up as the same QDate.
    QCOMPARE(r.at(5).toDate(), QDate(2024, 3, 15));
    QCOMPARE(r.at(6).toDate(), QDate(2024, 3, 5));
    QCOMPARE(r.at(7).toInt(), 5);
    QCOMPARE(r.at(8), QVariant(QStringLiteral("首批")));
    // The row with only a remark: its other cells are empty (NULL).
    QVERIFY(p.rows.at(2).values.at(0).isNull());
    QVERIFY(p.rows.at(2).values.at(5).isNull());
    QCOMPARE(p.rows.at(2).values.at(8), QVariant(QStringLiteral("空行")));
}

void TestSheetReader::csvEncodingsAreToldApart()
{
    QFile utf8(fixture("assets.csv")), gbk(fixture("assets-gbk.csv"));
    QVERIFY(utf8.open(QIODevice::ReadOnly) && gbk.open(QIODevice::ReadOnly));
    const QByteArray gbkBytes = gbk.readAll();
    // peek reads up to 1 MiB without consuming it, so readAll on the next line still reads the
    // whole UTF-8 file.
    QVERIFY(gbkBytes != utf8.peek(1 << 20)); // really another encoding
    // decodeCsv must recognise GBK bytes and give exactly the text of the UTF-8 fixture.
    QCOMPARE(SheetReader::decodeCsv(gbkBytes), QString::fromUtf8(utf8.readAll()));
    // Plain ASCII and a lone BOM are UTF-8.
    QCOMPARE(SheetReader::decodeCsv("a,b\n"), QStringLiteral("a,b\n"));
    // A leading UTF-8 byte order mark is dropped and not read as part of the first heading.
    QCOMPARE(SheetReader::decodeCsv("\xEF\xBB\xBF编码"), QStringLiteral("编码"));
}

void TestSheetReader::csvQuotesAndSeparators()
{
    const QList<QStringList> rows =
        SheetReader::parseCsv(QStringLiteral("a,\"b,1\",\"say \"\"hi\"\"\"\r\n\r\n\"two\nlines\",,x\n"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), QStringList({"a", "b,1", "say \"hi\""}));
    QCOMPARE(rows.at(1), QStringList());
    QCOMPARE(rows.at(2), QStringList({"two\nlines", "", "x"}));
    // The separator is found from the text. Semicolons and tabs split fields just as commas do.
    QCOMPARE(SheetReader::parseCsv("a;b\n1;2").at(1), QStringList({"1", "2"}));
    QCOMPARE(SheetReader::parseCsv("a\tb\n1\t2").at(1), QStringList({"1", "2"}));
}

// A quote that is never closed would take every following line into one field: the file is
// refused, naming the line where the quote opens.
void TestSheetReader::csvQuoteThatNeverEndsIsRefused()
{
    QString error;
    const QString text = QStringLiteral("编码,名称\nA1,\"打印机\nA2,扫描仪\nA3,碎纸机\n");
    QVERIFY(SheetReader::parseCsv(text, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("CSV 文件第 2 行的引号没有结束，文件无法读取"));

    const QString file = m_dir.filePath("quote.csv");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    SheetTable t;
    error.clear();
    // readSheet passes the same message on, possibly inside a longer text, so only its core is
    // looked for.
    QVERIFY(!SheetReader::readSheet(file, QString(), &t, &error));
    QVERIFY2(error.contains(QStringLiteral("第 2 行的引号没有结束")), qPrintable(error));
    // Blanks around a text stay as they are.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("编码,名称\n A1 ,\"  打印机 \"\n");
    f.close();
    QVERIFY2(SheetReader::readSheet(file, QString(), &t, &error), qPrintable(error));
    // Blanks are kept on an unquoted field as well as inside quotes.
    QCOMPARE(t.rows.at(0).value(0), QVariant(" A1 "));
    QCOMPARE(t.rows.at(0).value(1), QVariant("  打印机 "));
}

void TestSheetReader::chosenSheetAndDateFormatsOfXlsx()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("two.xlsx"));
    // libxlsxwriter writes a real .xlsx. Its dates are serial numbers whose date formats the
    // reader must recognise.
    lxw_workbook *wb = workbook_new(path.constData());
    // The first sheet is not the asset table, so the read below has to name "资产" to get it.
    lxw_worksheet *first = workbook_add_worksheet(wb, "说明");
    worksheet_write_string(first, 0, 0, "这不是资产表", nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "资产");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format *builtin = workbook_add_format(wb);
    // Index 14 is a built-in date format, so no format code is written for this cell.
    format_set_num_format_index(builtin, 14);
    worksheet_write_string(ws, 0, 0, "编码", nullptr);
    worksheet_write_string(ws, 0, 1, "购入日期", nullptr);
    worksheet_write_string(ws, 0, 2, "启用日期", nullptr);
    worksheet_write_string(ws, 0, 3, "原值", nullptr);
    worksheet_write_string(ws, 1, 0, "00123", nullptr);
    worksheet_write_number(ws, 1, 1, 45366, date);    // 2024-03-15
    worksheet_write_number(ws, 1, 2, 45356, builtin); // 2024-03-05
    // The same serial number without a date format must stay a number (45366.0 below).
    worksheet_write_number(ws, 1, 3, 45366, nullptr); // a plain number
    // The formula is stored with its result 90732. The reader takes the stored result and does not
    // compute D2*2.
    worksheet_write_formula_num(ws, 2, 3, "=D2*2", nullptr, 90732);
    // A formula result with a date format reads as a date: 45367 gives 2024-03-16.
    worksheet_write_formula_num(ws, 2, 1, "=B2+1", date, 45367); // a date computed by a formula
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

    QStringList names;
    QString error;
    QVERIFY2(SheetReader::sheetNames(dir.filePath("two.xlsx"), &names, &error), qPrintable(error));
    QCOMPARE(names, QStringList({"说明", "资产"}));
    SheetTable t;
    QVERIFY2(SheetReader::readSheet(dir.filePath("two.xlsx"), "资产", &t, &error), qPrintable(error));
    QCOMPARE(t.headings, QStringList({"编码", "购入日期", "启用日期", "原值"}));
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.rows.at(0).value(0), QVariant(QStringLiteral("00123")));
    QCOMPARE(t.rows.at(0).value(1), QVariant(QDate(2024, 3, 15)));
    QCOMPARE(t.rows.at(0).value(2), QVariant(QDate(2024, 3, 5)));
    QCOMPARE(t.rows.at(0).value(3), QVariant(45366.0));
    QCOMPARE(t.rows.at(1).value(3), QVariant(90732.0));
    QCOMPARE(t.rows.at(1).value(1), QVariant(QDate(2024, 3, 16)));
    // A sheet that does not exist refuses the read, and the error names it.
    QVERIFY(!SheetReader::readSheet(dir.filePath("two.xlsx"), "没有", &t, &error));
    QVERIFY(error.contains("没有"));
}

// One cell of row 2 under the heading "X" of A1, as sheetData XML, and what it reads as.
void TestSheetReader::xlsxCellsAsShown_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("inline string") << QByteArray(R"(<c r="A2" t="inlineStr"><is><t>A-1</t></is></c>)")
                                   << QVariant("A-1");
    // Rich-text runs are joined, xml:space="preserve" keeps the blanks, &#10; becomes a line
    // break, and the rPh phonetic guide is left out.
    QTest::newRow("inline runs, blanks kept, no phonetic guide")
        << QByteArray(R"(<c r="A2" t="inlineStr"><is><r><t xml:space="preserve"> 联想 </t></r><r><t>电脑)"
                      R"(&#10;第二行</t></r><rPh><t>れ</t></rPh></is></c>)")
        << QVariant(" 联想 电脑\n第二行");
    QTest::newRow("shared string") << QByteArray(R"(<c r="A2" t="s"><v>0</v></c>)") << QVariant("共享");
    // Shared string 1 joins "多" and "段 " and drops the ふりがな guide, giving "多段 " with its blank.
    QTest::newRow("shared runs without phonetic guide") << QByteArray(R"(<c r="A2" t="s"><v>1</v></c>)")
                                                        << QVariant("多段 ");
    // The table holds two entries (0 and 1), so index 7 gives an error cell shown as "#7".
    QTest::newRow("shared index beyond the table")
        << QByteArray(R"(<c r="A2" t="s"><v>7</v></c>)") << errorCell("#7", "工作簿中没有这条共享文本");
    QTest::newRow("formula with its stored number") << QByteArray(R"(<c r="A2"><f>1+1</f><v>2</v></c>)")
                                                    << QVariant(2.0);
    QTest::newRow("formula with its stored text") << QByteArray(R"(<c r="A2" t="str"><f>"x"&amp;"y"</f><v>xy</v></c>)")
                                                  << QVariant("xy");
    // Without a <v>, the error cell shows the formula with "=" put in front.
    QTest::newRow("formula without a stored result")
        << QByteArray(R"(<c r="A2"><f>B2*2</f></c>)") << errorCell("=B2*2", "公式没有保存计算结果");
    QTest::newRow("error value") << QByteArray(R"(<c r="A2" t="e"><f>1/0</f><v>#DIV/0!</v></c>)")
                                 << errorCell("#DIV/0!", "单元格是错误值 #DIV/0!");
    // NaN and 1e999 parse as numbers but are not finite, so both become error cells. "12a" does
    // not parse at all.
    QTest::newRow("not a number") << QByteArray(R"(<c r="A2"><v>NaN</v></c>)") << errorCell("NaN", "数值不是有限数");
    QTest::newRow("no number") << QByteArray(R"(<c r="A2"><v>12a</v></c>)") << errorCell("12a", "不是数值");
    QTest::newRow("beyond any number") << QByteArray(R"(<c r="A2"><v>1e999</v></c>)")
                                       << errorCell("1e999", "数值不是有限数");
    QTest::newRow("boolean") << QByteArray(R"(<c r="A2" t="b"><v>1</v></c>)") << QVariant(true);
    QTest::newRow("custom date format") << QByteArray(R"(<c r="A2" s="1"><v>45366</v></c>)")
                                        << QVariant(QDate(2024, 3, 15));
    // Built-in format 14 is a date without a time, so the .75 fraction of the day is dropped.
    QTest::newRow("built-in date format") << QByteArray(R"(<c r="A2" s="2"><v>45366.75</v></c>)")
                                          << QVariant(QDate(2024, 3, 15));
    // Format 166 holds a time. The fraction 0.75 of a day is 18:00, so the value is a QDateTime.
    QTest::newRow("date and time") << QByteArray(R"(<c r="A2" s="4"><v>45366.75</v></c>)")
                                   << QVariant(QDateTime(QDate(2024, 3, 15), QTime(18, 0)));
    // A percent format leaves the stored fraction 0.05 as it is, not 5.
    QTest::newRow("percent is a number") << QByteArray(R"(<c r="A2" s="3"><v>0.05</v></c>)") << QVariant(0.05);
    QTest::newRow("ISO date cell") << QByteArray(R"(<c r="A2" t="d"><v>2024-03-15T00:00:00</v></c>)")
                                   << QVariant(QDate(2024, 3, 15));
    // A cell with no r attribute takes the column after the previous cell. Here it is the first
    // cell of the row, so it lands in column A under "X".
    QTest::newRow("cell without a reference follows the last")
        << QByteArray(R"(<c t="inlineStr"><is><t>first</t></is></c>)") << QVariant("first");
}

void TestSheetReader::xlsxCellsAsShown()
{
    QFETCH(QByteArray, cell);
    QFETCH(QVariant, expected);
    // Two shared strings, indices 0 and 1; the second is made of runs with a phonetic guide.
    const QByteArray shared = "<si><t>共享</t></si><si><r><t>多</t></r><r><t xml:space=\"preserve\">段 </t></r>"
                              "<rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh></si>";
    // A1 holds the heading "X" and row 2 the cell of the data row, so every case reads as one row
    // numbered 2.
    const QString file = xlsx(m_dir.filePath("cell.xlsx"),
                              R"(<row r="1"><c r="A1" t="inlineStr"><is><t>X</t></is></c></row><row r="2">)" + cell +
                                  "</row>",
                              shared);
    QVERIFY(!file.isEmpty());
    SheetTable t;
    QString error;
    QVERIFY2(SheetReader::readSheet(file, QString(), &t, &error), qPrintable(error));
    QCOMPARE(t.headings, QStringList{"X"});
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows.at(0).number, 2);
    compareCell(t.rows.at(0).value(0), expected);
}

// One cell under the heading "X", as table-cell XML, and what it reads as.
void TestSheetReader::odsCellsAsShown_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("paragraphs and line breaks")
        << QByteArray(R"(<table:table-cell office:value-type="string"><text:p>第一行</text:p>)"
                      R"(<text:p>第二<text:line-break/>第三</text:p></table:table-cell>)")
        << QVariant("第一行\n第二\n第三");
    // <text:s/> is one space and text:c="3" three. The tab becomes \t and the span's text
    // continues the line, giving " a   b\tc d".
    QTest::newRow("spaces, tabs and spans")
        << QByteArray(R"(<table:table-cell office:value-type="string"><text:p><text:s/>a<text:s text:c="3"/>b)"
                      R"(<text:tab/>c <text:span>d</text:span></text:p></table:table-cell>)")
        << QVariant(" a   b\tc d");
    QTest::newRow("a comment is no part of the text")
        << QByteArray(R"(<table:table-cell office:value-type="string"><office:annotation><text:p>批注</text:p>)"
                      R"(</office:annotation><text:p>正文</text:p></table:table-cell>)")
        << QVariant("正文");
    // The value comes from office:value; the displayed text "3,500.50" is not parsed.
    QTest::newRow("number") << QByteArray(R"(<table:table-cell office:value-type="float" office:value="3500.5">)"
                                          R"(<text:p>3,500.50</text:p></table:table-cell>)")
                            << QVariant(3500.5);
    QTest::newRow("date") << QByteArray(R"(<table:table-cell office:value-type="date" office:date-value="2024-03-15">)"
                                        R"(<text:p>2024年3月15日</text:p></table:table-cell>)")
                          << QVariant(QDate(2024, 3, 15));
    QTest::newRow("formula with its stored result")
        << QByteArray(R"(<table:table-cell table:formula="of:=1+2" office:value-type="float" office:value="3">)"
                      R"(<text:p>3</text:p></table:table-cell>)")
        << QVariant(3.0);
    // The "of:" namespace prefix is removed, and the shown formula keeps its "=".
    QTest::newRow("formula without a stored result")
        << QByteArray(R"(<table:table-cell table:formula="of:=[.B2]*2"/>)")
        << errorCell("=[.B2]*2", "公式没有保存计算结果");
    // calcext:value-type="error" takes precedence over office:value="0". The error cell shows the
    // displayed text "#DIV/0!".
    QTest::newRow("error value")
        << QByteArray(R"(<table:table-cell table:formula="of:=1/0" office:value-type="float" office:value="0" )"
                      R"(calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell>)")
        << errorCell("#DIV/0!", "单元格是错误值 #DIV/0!");
    QTest::newRow("boolean") << QByteArray(R"(<table:table-cell office:value-type="boolean" office:boolean-value="true">)"
                                           R"(<text:p>TRUE</text:p></table:table-cell>)")
                             << QVariant(true);
}

void TestSheetReader::odsCellsAsShown()
{
    QFETCH(QByteArray, cell);
    QFETCH(QVariant, expected);
    // One table "S" holding the heading "X" in its first row and the cell under test in its
    // second.
    const QString file =
        ods(m_dir.filePath("cell.ods"),
            R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="string">)"
            R"(<text:p>X</text:p></table:table-cell></table:table-row><table:table-row>)" +
                cell + "</table:table-row></table:table>");
    QVERIFY(!file.isEmpty());
    SheetTable t;
    QString error;
    QVERIFY2(SheetReader::readSheet(file, QString(), &t, &error), qPrintable(error));
    QCOMPARE(t.headings, QStringList{"X"});
    QCOMPARE(t.rows.size(), 1);
    compareCell(t.rows.at(0).value(0), expected);
}

// A workbook whose first sheet is empty and whose second holds only a note opens on the sheet
// with rows; every sheet is still named.
void TestSheetReader::firstSheetHoldingRowsIsOpened()
{
    // The first table repeats one row 1,048,576 times, each with 1,024 empty cells. It holds no
    // value, so it is passed over. The second has only a heading row and no data rows, so it is
    // passed over too. The third is the first sheet with a row under its headings.
    const QByteArray sheets =
        R"(<table:table table:name="空"><table:table-row table:number-rows-repeated="1048576">)"
        R"(<table:table-cell table:number-columns-repeated="1024"/></table:table-row></table:table>)"
        R"(<table:table table:name="说明"><table:table-row><table:table-cell office:value-type="string">)"
        R"(<text:p>请填写下一张表</text:p></table:table-cell></table:table-row></table:table>)"
        R"(<table:table table:name="资产"><table:table-row><table:table-cell office:value-type="string">)"
        R"(<text:p>编码</text:p></table:table-cell></table:table-row><table:table-row>)"
        R"(<table:table-cell office:value-type="string"><text:p>A1</text:p></table:table-cell></table:table-row>)"
        R"(</table:table>)";
    const QString file = ods(m_dir.filePath("three.ods"), sheets);
    SheetTable t;
    QStringList names;
    QString error;
    QVERIFY2(SheetReader::readSheet(file, QString(), &t, &error, &names), qPrintable(error));
    QCOMPARE(names, QStringList({"空", "说明", "资产"}));
    QCOMPARE(t.name, QStringLiteral("资产"));
    QCOMPARE(t.rows.size(), 1);
    // A named sheet is read as asked.
    QVERIFY2(SheetReader::readSheet(file, QStringLiteral("说明"), &t, &error), qPrintable(error));
    QCOMPARE(t.headings, QStringList{"请填写下一张表"});
    QVERIFY(t.rows.isEmpty());

    // The same in .xlsx (through libxlsxwriter) and a CSV has its one sheet.
    const QByteArray path = QFile::encodeName(m_dir.filePath("three.xlsx"));
    lxw_workbook *wb = workbook_new(path.constData());
    // An empty worksheet in .xlsx plays the part of the first, empty ODS table.
    workbook_add_worksheet(wb, "空");
    worksheet_write_string(workbook_add_worksheet(wb, "说明"), 0, 0, "请填写下一张表", nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "资产");
    worksheet_write_string(ws, 0, 0, "编码", nullptr);
    worksheet_write_string(ws, 1, 0, "A1", nullptr);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    QVERIFY2(SheetReader::readSheet(m_dir.filePath("three.xlsx"), QString(), &t, &error, &names), qPrintable(error));
    QCOMPARE(names, QStringList({"空", "说明", "资产"}));
    QCOMPARE(t.name, QStringLiteral("资产"));
}

// A cell named beyond the last row or column of a sheet refuses the workbook at once, naming
// the cell, whatever its format.
void TestSheetReader::cellsBeyondTheSheetAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("named");
    // 2147483647 is the largest 32-bit signed value, far past the 1,048,576 rows. The message
    // names the cell and both limits.
    QTest::newRow("xlsx row 2147483647") << "xlsx"
                                         << QByteArray(R"(<row r="2147483647"><c r="A2147483647"><v>1</v></c></row>)")
                                         << "单元格 A2147483647 超出了工作表的范围（最多 1048576 行、16384 列）";
    // A row element with no cells is still refused. The reference is given in column A of that
    // row.
    QTest::newRow("xlsx row without cells") << "xlsx" << QByteArray(R"(<row r="1048577"/>)")
                                            << "单元格 A1048577 超出了工作表的范围";
    QTest::newRow("xlsx column beyond XFD") << "xlsx" << QByteArray(R"(<row r="2"><c r="XFE2"><v>1</v></c></row>)")
                                            << "单元格 XFE2 超出了工作表的范围";
    // 16,384 repeated empty cells fill A to XFD, so the following cell would be XFE in row 2.
    QTest::newRow("ods repeated cells beyond XFD")
        << "ods"
        << QByteArray(R"(<table:table-row><table:table-cell table:number-columns-repeated="16384"/>)"
                      R"(<table:table-cell office:value-type="float" office:value="1"/></table:table-row>)")
        << "单元格 XFE2 超出了工作表的范围";
    // Repeating a row that holds a value 2,000,000 times passes the last row; the first row past
    // it, 1,048,577, is named.
    QTest::newRow("ods rows beyond the last")
        << "ods"
        << QByteArray(R"(<table:table-row table:number-rows-repeated="2000000"><table:table-cell )"
                      R"(office:value-type="float" office:value="1"/></table:table-row>)")
        << "单元格 A1048577 超出了工作表的范围";
    // 16,385 commas make 16,386 fields in row 2. The 16,385th field, though empty, is already
    // column XFE and is the one named.
    QTest::newRow("csv columns beyond XFD") << "csv" << QByteArray(16385, ',') + "x" << "单元格 XFE2 超出了工作表的范围";
}

void TestSheetReader::cellsBeyondTheSheetAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    // The suffix tells the reader which format to expect.
    QString file = m_dir.filePath("far." + kind);
    if (kind == "xlsx") {
        file = xlsx(file, R"(<row r="1"><c r="A1" t="inlineStr"><is><t>编码</t></is></c></row>)" + content);
    } else if (kind == "ods") {
        file = ods(file, R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="string">)"
                         R"(<text:p>编码</text:p></table:table-cell></table:table-row>)" +
                             content + "</table:table>");
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("编码\n" + content + "\n");
    }
    // The file stays below 32 KiB, so the refusal comes from the cell reference and not from the
    // file's size.
    QVERIFY(QFileInfo(file).size() < 32 * 1024); // a small file
    SheetTable t;
    QString error;
    QElapsedTimer timer;
    timer.start();
    // The error must begin with the cell's name. The 20-second bound catches a reader that fills
    // every row or column up to the far reference before refusing.
    QVERIFY(!SheetReader::readSheet(file, QString(), &t, &error));
    QVERIFY2(error.startsWith(named), qPrintable(error));
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

// Cells far apart cost what they hold, not the rows and columns between them; more cells than
// the limit refuse the sheet.
void TestSheetReader::memoryFollowsTheCellsPresent()
{
    // Four cells at the corners of the sheet: A1, XFD1, A1048576 and XFD1048576.
    const QString file = xlsx(m_dir.filePath("sparse.xlsx"),
                              R"(<row r="1"><c r="A1" t="inlineStr"><is><t>编码</t></is></c>)"
                              R"(<c r="XFD1" t="inlineStr"><is><t>末列</t></is></c></row>)"
                              R"(<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>最后一行</t></is></c>)"
                              R"(<c r="XFD1048576"><v>7</v></c></row>)");
    SheetTable t;
    QString error;
    QVERIFY2(SheetReader::readSheet(file, QString(), &t, &error), qPrintable(error));
    // The headings run from A to XFD. A heading cell with no value is named "F" with its column
    // number, so column B, index 1, becomes "F2".
    QCOMPARE(t.headings.size(), 16384);
    QCOMPARE(t.headings.last(), QStringLiteral("末列"));
    QCOMPARE(t.headings.at(1), QStringLiteral("F2"));
    // The empty rows between 2 and 1,048,575 do not appear. Only the last row is returned, with
    // its sheet number.
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows.at(0).number, 1048576);
    // The row stores only its two cells, yet value(16383) finds the one at XFD.
    QCOMPARE(t.rows.at(0).cells.size(), 2);
    QCOMPARE(t.rows.at(0).value(16383), QVariant(7.0));

    SheetLimits few;
    few.maxCells = 1000;
    SheetReader::setLimits(few);
    // 100,000 rows of 3 cells make 300,000 cells, far above the limit of 1,000. The refusal names
    // the limit.
    const QString many =
        ods(m_dir.filePath("many.ods"),
            R"(<table:table table:name="S"><table:table-row table:number-rows-repeated="100000">)"
            R"(<table:table-cell office:value-type="float" office:value="1" table:number-columns-repeated="3"/>)"
            R"(</table:table-row></table:table>)");
    QVERIFY(!SheetReader::readSheet(many, QString(), &t, &error));
    QCOMPARE(error, QStringLiteral("工作表的单元格超过 1000 个，无法读取"));
}

// A small archive that inflates beyond the limit is refused, before reading when its directory
// says so, and as soon as the limit is passed when its directory understates the size.
void TestSheetReader::inflatedSizeIsBounded()
{
    SheetLimits small;
    // The limit is 1 MiB, against the sheet's 4 MiB of blanks.
    small.maxUncompressed = 1024 * 1024;
    SheetReader::setLimits(small);
    QByteArray rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>编码</t></is></c></row>)";
    rows += QByteArray(4 * 1024 * 1024, ' '); // blanks between the rows compress to almost nothing
    const QString file = xlsx(m_dir.filePath("bomb.xlsx"), rows);
    // The blanks compress to less than 64 KiB, so the size of the file alone gives nothing away.
    QVERIFY(QFileInfo(file).size() < 64 * 1024);
    SheetTable t;
    QString error;
    QVERIFY(!SheetReader::readSheet(file, QString(), &t, &error));
    // The central directory states the true size, more than 4 MiB, so the workbook is refused
    // before the sheet is inflated.
    QCOMPARE(error, QStringLiteral("工作簿解压后超过 1 MB，无法读取"));

    // The directory says the sheet inflates to 100 bytes.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // "PK\x01\x02" marks a central directory entry. The search starts at the first one, so the
    // sheet's local header is not matched.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02"));
    // An entry's 46-byte fixed part comes just before its file name, so this is where the sheet's
    // directory entry begins.
    const qsizetype record = bytes.indexOf("xl/worksheets/sheet1.xml", central) - 46;
    QVERIFY(central > 0 && record >= central && bytes.mid(record, 4) == QByteArray("PK\x01\x02"));
    // 100 as a 32-bit little-endian value, as ZIP stores its sizes.
    const char hundred[4] = {100, 0, 0, 0};
    // Bytes 24 to 27 of a central directory entry hold the uncompressed size. Only this field is
    // overwritten.
    bytes.replace(record + 24, 4, hundred, 4);
    QVERIFY(f.seek(0));
    f.write(bytes);
    f.close();
    // The directory now understates the size, so the refusal has to come while inflating, once 1
    // MiB is passed. The message is the same.
    QVERIFY(!SheetReader::readSheet(file, QString(), &t, &error));
    QCOMPARE(error, QStringLiteral("工作簿解压后超过 1 MB，无法读取"));

    // Within the limit the same content reads.
    SheetReader::setLimits(SheetLimits());
    // With the default limits the same rows read, and the blanks between the rows are ignored.
    QVERIFY2(SheetReader::readSheet(xlsx(m_dir.filePath("spaced.xlsx"), rows), QString(), &t, &error),
             qPrintable(error));
    QCOMPARE(t.headings, QStringList{"编码"});
}

void TestSheetReader::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("random bytes as xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1garbage", 16) << "xls";
    // The bytes start like a ZIP entry but hold no archive.
    QTest::newRow("broken zip as xlsx") << QByteArray("PK\x03\x04not a zip at all") << "xlsx";
    // A suffix the reader does not handle is refused by its suffix, whatever the content.
    QTest::newRow("unknown kind") << QByteArray("hello") << "doc";
    // An empty .xls holds no workbook at all.
    QTest::newRow("empty xls") << QByteArray() << "xls";
}

void TestSheetReader::unreadableFilesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString file = dir.filePath("bad." + suffix);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QStringList names;
    QString error;
    SheetTable t;
    // Both sheetNames and readSheet must refuse the file, and sheetNames must say why.
    QVERIFY(!SheetReader::sheetNames(file, &names, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!SheetReader::readSheet(file, QString(), &t, &error));
}

void TestSheetReader::cellsConvert_data()
{
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("expected");
    // The text type is mapped with a size of 20 in cellsConvert, which is what "text too long"
    // exceeds by one.
    const int text = int(ColumnType::Text), dbl = int(ColumnType::Double), lng = int(ColumnType::Long),
              date = int(ColumnType::Date), yes = int(ColumnType::YesNo);
    QTest::newRow("text stays text") << QVariant("00123") << text << true << QVariant("00123");
    QTest::newRow("blanks around a text stay") << QVariant(" A-1 ") << text << true << QVariant(" A-1 ");
    QTest::newRow("lines of a text stay") << QVariant("一\n二") << text << true << QVariant("一\n二");
    // A whole number cell becomes "123" without decimals, and a fraction keeps its digits.
    QTest::newRow("number cell into text") << QVariant(123.0) << text << true << QVariant("123");
    QTest::newRow("fraction into text") << QVariant(0.5) << text << true << QVariant("0.5");
    // Date cells become ISO text. A date and time loses its seconds: "2024-03-15 08:30".
    QTest::newRow("date cell into text") << QVariant(QDate(2024, 3, 15)) << text << true << QVariant("2024-03-15");
    QTest::newRow("date and time into text") << QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30))) << text << true
                                             << QVariant("2024-03-15 08:30");
    QTest::newRow("text too long") << QVariant(QString(21, 'x')) << text << false << QVariant("超过 20 个字符");
    // Number text is trimmed and its thousands separator removed, so " 1,234.5 " gives 1234.5.
    QTest::newRow("number text") << QVariant(" 1,234.5 ") << dbl << true << QVariant(1234.5);
    QTest::newRow("number cell") << QVariant(7.25) << dbl << true << QVariant(7.25);
    QTest::newRow("not a number") << QVariant("一千") << dbl << false << QVariant("“一千”不是数值");
    QTest::newRow("infinite text") << QVariant("1e999") << dbl << false << QVariant("“1e999”不是数值");
    // A date cell is refused as a number instead of being turned into its serial number.
    QTest::newRow("date is no number") << QVariant(QDate(2024, 1, 1)) << dbl << false
                                       << QVariant("“2024-01-01”不是数值");
    QTest::newRow("whole number") << QVariant("5") << lng << true << QVariant(5);
    QTest::newRow("fraction is no whole number") << QVariant(5.5) << lng << false << QVariant("“5.5”不是整数");
    // 0.1 * 3 * 10 is 3.0000000000000004 in double arithmetic, and it is still accepted as the
    // whole number 3.
    QTest::newRow("computed whole number") << QVariant(0.1 * 3 * 10) << lng << true << QVariant(3);
    // 3e9 is whole but above 2,147,483,647, the largest 32-bit value, so it is out of the integer
    // range.
    QTest::newRow("whole number beyond its column") << QVariant(3e9) << lng << false
                                                    << QVariant("“3000000000”超出了整数的范围");
    // An error cell is refused with its own reason.
    QTest::newRow("error cell") << errorCell("=B2*2", "公式没有保存计算结果") << dbl << false
                                << QVariant("公式没有保存计算结果");
    QTest::newRow("date text with dashes") << QVariant("2024-03-15") << date << true << QVariant(QDate(2024, 3, 15));
    QTest::newRow("date text with slashes") << QVariant("2024/3/5") << date << true << QVariant(QDate(2024, 3, 5));
    QTest::newRow("date text with a time") << QVariant("2024-03-15 08:30:00") << date << true
                                           << QVariant(QDate(2024, 3, 15));
    // The serial 45366 gives 2024-03-15, the same date as in the .xlsx cases.
    QTest::newRow("date serial") << QVariant(45366.0) << date << true << QVariant(QDate(2024, 3, 15));
    QTest::newRow("impossible date") << QVariant("2024-02-30") << date << false << QVariant("“2024-02-30”不是日期");
    QTest::newRow("not a date") << QVariant("三月") << date << false << QVariant("“三月”不是日期");
    // Blank text converts to an empty value, and that counts as a success.
    QTest::newRow("empty is null") << QVariant("  ") << date << true << QVariant();
    QTest::newRow("yes") << QVariant("是") << yes << true << QVariant(1);
    QTest::newRow("no as 0") << QVariant(0.0) << yes << true << QVariant(0);
}

void TestSheetReader::cellsConvert()
{
    QFETCH(QVariant, cell);
    QFETCH(int, type);
    QFETCH(bool, ok);
    QFETCH(QVariant, expected);
    // Only text mappings get a size (20). The other types ignore it and get 0.
    ImportMapping m = column("x", ColumnType(type), type == int(ColumnType::Text) ? 20 : 0);
    bool converted = false;
    QString reason;
    // convert reports success in converted. On failure it fills reason, and the returned value is
    // not checked.
    const QVariant v = AssetImport::convert(cell, m, &converted, &reason);
    QCOMPARE(converted, ok);
    if (!ok) {
        QCOMPARE(reason, expected.toString());
        return;
    }
    // An empty result may be a null or an invalid QVariant. Both count as the same empty value,
    // and only a valid expectation is compared directly.
    QCOMPARE(v.isNull() || !v.isValid(), expected.isNull() || !expected.isValid());
    if (expected.isValid())
        QCOMPARE(v, expected);
}

// A value that cannot be converted marks its own row; the rows after it are read all the same.
void TestSheetReader::previewMarksEachRefusedValue()
{
    SheetTable t;
    QString error;
    QVERIFY(SheetReader::readSheet(fixture("assets-badnumber.csv"), QString(), &t, &error));
    int calls = 0;
    const QList<ImportMapping> m = {column("编码", ColumnType::Text, 50), column("原值", ColumnType::Double),
                                    column("预计使用年限", ColumnType::Long)};
    // The callback returns true to let the preview go on. It was called once for the four rows.
    const ImportPreview p = AssetImport::preview(t, m, [&](int, int) { return ++calls > 0; });
    QVERIFY(!p.cancelled);
    QCOMPARE(calls, 1);
    QCOMPARE(p.rows.size(), 4);
    // Row 1, column 1 (原值) holds text that is not a number. It becomes an error cell that keeps
    // the text shown and the reason.
    const QVariant bad = p.rows.at(1).values.at(1);
    QVERIFY(CellError::holds(bad));
    QCOMPARE(bad.value<CellError>().shown, QStringLiteral("一千二"));
    QCOMPARE(bad.value<CellError>().reason, QStringLiteral("“一千二”不是数值"));
    // The same row's 预计使用年限 still converts, and row 3, after the bad row, is read normally.
    QCOMPARE(p.rows.at(1).values.at(2), QVariant(3)); // the rest of the row is converted
    QCOMPARE(p.rows.at(3).values.at(1).toDouble(), 5000.0);
    // displayText shows an error cell by its original text, so the preview can display what the
    // sheet held.
    QCOMPARE(AssetImport::displayText(bad), QStringLiteral("一千二"));
    QCOMPARE(AssetImport::errorText("原值"), QStringLiteral("字段“原值”出错，导入失败！"));
}

void TestSheetReader::emptyMappingGivesNoRows()
{
    SheetTable t;
    QString error;
    QVERIFY(SheetReader::readSheet(fixture("assets.csv"), QString(), &t, &error));
    ImportMapping cleared = column("编码", ColumnType::Text, 50);
    // A mapping with a cleared heading takes no column. With no column mapped, the preview gives
    // no rows, as it does for an empty mapping list.
    cleared.heading.clear();
    QVERIFY(AssetImport::preview(t, {cleared}).rows.isEmpty());
    QVERIFY(AssetImport::preview(t, {}).rows.isEmpty());
    // A cancelled preview says so.
    const ImportPreview c = AssetImport::preview(t, {column("编码", ColumnType::Text, 50)}, [](int, int) { return false; });
    QVERIFY(c.cancelled);
}

void TestSheetReader::missingHeadingsAreNamedAndCleared()
{
    SheetTable t;
    QString error;
    QVERIFY(SheetReader::readSheet(fixture("assets.xlsx"), QString(), &t, &error));
    const QList<ImportMapping> m = {column("编码", ColumnType::Text, 50), column("净值", ColumnType::Double),
                                    column("日期项1", ColumnType::Date)};
    // missingHeadings lists the mapped headings that the sheet lacks, in the order of the
    // mappings.
    QCOMPARE(AssetImport::missingHeadings(t, m), QStringList({"净值", "日期项1"}));
    // withoutMissing keeps every mapping in its place but clears the missing headings. The preview
    // then reads all four rows through 编码 alone.
    const QList<ImportMapping> kept = AssetImport::withoutMissing(t, m);
    QCOMPARE(kept.at(0).heading, QStringLiteral("编码"));
    QVERIFY(kept.at(1).heading.isEmpty() && kept.at(2).heading.isEmpty());
    QCOMPARE(AssetImport::preview(t, kept).rows.size(), 4);
}

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
