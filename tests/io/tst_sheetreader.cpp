// Reading workbooks for the import: the fixtures saved by LibreOffice in .xls,
// .xlsx and .ods and the CSV files (UTF-8, UTF-8 with BOM, GBK) give the same
// table; cells convert to the target columns' types as users expect.
//
// Fixture tests/fixtures/import/assets.*: headings 编码 名称 资产分类 规格 使用部门
// 数量 单价 原值 购入日期 启用日期 预计使用年限 净残值率(%) 备注 and four rows; the
// third holds only 备注 "空行". In the workbooks 编码 is a text column ("00123"
// stays text) and the two date columns are date cells.
#include "TestSupport.h"

#include "io/AssetImport.h"
#include "io/SheetReader.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

using namespace toreval;
using namespace toreval::test;

class TestSheetReader : public QObject
{
    Q_OBJECT
private slots:
    void fixturesReadAlike_data();
    void fixturesReadAlike();
    void csvEncodingsAreToldApart();
    void csvQuotesAndSeparators();
    void chosenSheetAndDateFormatsOfXlsx();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void cellsConvert_data();
    void cellsConvert();
    void previewStopsAtTheFailingRow();
    void emptyMappingGivesNoRows();
    void missingHeadingsAreNamedAndCleared();

private:
    static QString fixture(const QString &name)
    {
        return sourceDir() + QStringLiteral("/tests/fixtures/import/") + name;
    }
};

namespace {

ImportMapping column(const QString &heading, ColumnType type, int size = 0)
{
    ImportMapping m;
    m.field = heading;
    m.heading = heading;
    m.type = type;
    m.size = size;
    return m;
}

const QStringList kHeadings = {"编码", "名称", "资产分类", "规格", "使用部门", "数量", "单价", "原值",
                               "购入日期", "启用日期", "预计使用年限", "净残值率(%)", "备注"};

} // namespace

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
    QVERIFY2(SheetReader::readSheet(fixture(file), QString(), &t, &error, &namesWhileReading), qPrintable(error));
    QCOMPARE(namesWhileReading, names);
    QCOMPARE(t.name, sheet);
    QCOMPARE(t.headings, kHeadings);
    QCOMPARE(t.rows.size(), 4);
    // Through the columns' types every format gives the same values.
    const QList<ImportMapping> m = {column("编码", ColumnType::Text, 50), column("名称", ColumnType::Text, 255),
                                    column("资产分类", ColumnType::Text, 100), column("数量", ColumnType::Double),
                                    column("单价", ColumnType::Double), column("购入日期", ColumnType::Date),
                                    column("启用日期", ColumnType::Date), column("预计使用年限", ColumnType::Long),
                                    column("备注", ColumnType::Text, 255)};
    const ImportPreview p = AssetImport::preview(t, m);
    QVERIFY2(p.ok(), qPrintable(p.failedHeading));
    QCOMPARE(p.rows.size(), 4);
    const QVector<QVariant> &r = p.rows.at(0);
    QCOMPARE(r.at(0), QVariant(QStringLiteral("00123")));
    QCOMPARE(r.at(1), QVariant(QStringLiteral("联想电脑")));
    QCOMPARE(r.at(2), QVariant(QStringLiteral("\\\\电子设备\\电脑")));
    QCOMPARE(r.at(3).toDouble(), 2.0);
    QCOMPARE(r.at(4).toDouble(), 3500.5);
    QCOMPARE(r.at(5).toDate(), QDate(2024, 3, 15));
    QCOMPARE(r.at(6).toDate(), QDate(2024, 3, 5));
    QCOMPARE(r.at(7).toInt(), 5);
    QCOMPARE(r.at(8), QVariant(QStringLiteral("首批")));
    // The row with only a remark: its other cells are empty (NULL).
    QVERIFY(p.rows.at(2).at(0).isNull());
    QVERIFY(p.rows.at(2).at(5).isNull());
    QCOMPARE(p.rows.at(2).at(8), QVariant(QStringLiteral("空行")));
}

void TestSheetReader::csvEncodingsAreToldApart()
{
    QFile utf8(fixture("assets.csv")), gbk(fixture("assets-gbk.csv"));
    QVERIFY(utf8.open(QIODevice::ReadOnly) && gbk.open(QIODevice::ReadOnly));
    const QByteArray gbkBytes = gbk.readAll();
    QVERIFY(gbkBytes != utf8.peek(1 << 20)); // really another encoding
    QCOMPARE(SheetReader::decodeCsv(gbkBytes), QString::fromUtf8(utf8.readAll()));
    // Plain ASCII and a lone BOM are UTF-8.
    QCOMPARE(SheetReader::decodeCsv("a,b\n"), QStringLiteral("a,b\n"));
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
    QCOMPARE(SheetReader::parseCsv("a;b\n1;2").at(1), QStringList({"1", "2"}));
    QCOMPARE(SheetReader::parseCsv("a\tb\n1\t2").at(1), QStringList({"1", "2"}));
}

void TestSheetReader::chosenSheetAndDateFormatsOfXlsx()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("two.xlsx"));
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *first = workbook_add_worksheet(wb, "说明");
    worksheet_write_string(first, 0, 0, "这不是资产表", nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "资产");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format *builtin = workbook_add_format(wb);
    format_set_num_format_index(builtin, 14);
    worksheet_write_string(ws, 0, 0, "编码", nullptr);
    worksheet_write_string(ws, 0, 1, "购入日期", nullptr);
    worksheet_write_string(ws, 0, 2, "启用日期", nullptr);
    worksheet_write_string(ws, 0, 3, "原值", nullptr);
    worksheet_write_string(ws, 1, 0, "00123", nullptr);
    worksheet_write_number(ws, 1, 1, 45366, date);    // 2024-03-15
    worksheet_write_number(ws, 1, 2, 45356, builtin); // 2024-03-05
    worksheet_write_number(ws, 1, 3, 45366, nullptr); // a plain number
    worksheet_write_formula_num(ws, 2, 3, "=D2*2", nullptr, 90732);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

    QStringList names;
    QString error;
    QVERIFY2(SheetReader::sheetNames(dir.filePath("two.xlsx"), &names, &error), qPrintable(error));
    QCOMPARE(names, QStringList({"说明", "资产"}));
    SheetTable t;
    QVERIFY2(SheetReader::readSheet(dir.filePath("two.xlsx"), "资产", &t, &error), qPrintable(error));
    QCOMPARE(t.headings, QStringList({"编码", "购入日期", "启用日期", "原值"}));
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.rows.at(0).at(0), QVariant(QStringLiteral("00123")));
    QCOMPARE(t.rows.at(0).at(1), QVariant(QDate(2024, 3, 15)));
    QCOMPARE(t.rows.at(0).at(2), QVariant(QDate(2024, 3, 5)));
    QCOMPARE(t.rows.at(0).at(3), QVariant(45366.0));
    QCOMPARE(t.rows.at(1).at(3), QVariant(90732.0));
    QVERIFY(!SheetReader::readSheet(dir.filePath("two.xlsx"), "没有", &t, &error));
    QVERIFY(error.contains("没有"));
}

void TestSheetReader::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("random bytes as xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1garbage", 16) << "xls";
    QTest::newRow("broken zip as xlsx") << QByteArray("PK\x03\x04not a zip at all") << "xlsx";
    QTest::newRow("unknown kind") << QByteArray("hello") << "doc";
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
    const int text = int(ColumnType::Text), dbl = int(ColumnType::Double), lng = int(ColumnType::Long),
              date = int(ColumnType::Date), yes = int(ColumnType::YesNo);
    QTest::newRow("text stays text") << QVariant("00123") << text << true << QVariant("00123");
    QTest::newRow("number cell into text") << QVariant(123.0) << text << true << QVariant("123");
    QTest::newRow("fraction into text") << QVariant(0.5) << text << true << QVariant("0.5");
    QTest::newRow("date cell into text") << QVariant(QDate(2024, 3, 15)) << text << true << QVariant("2024-03-15");
    QTest::newRow("text too long") << QVariant(QString(11, 'x')) << text << false << QVariant();
    QTest::newRow("number text") << QVariant(" 1,234.5 ") << dbl << true << QVariant(1234.5);
    QTest::newRow("number cell") << QVariant(7.25) << dbl << true << QVariant(7.25);
    QTest::newRow("not a number") << QVariant("一千") << dbl << false << QVariant();
    QTest::newRow("date is no number") << QVariant(QDate(2024, 1, 1)) << dbl << false << QVariant();
    QTest::newRow("whole number") << QVariant("5") << lng << true << QVariant(5);
    QTest::newRow("fraction is no whole number") << QVariant(5.5) << lng << false << QVariant();
    QTest::newRow("date text with dashes") << QVariant("2024-03-15") << date << true << QVariant(QDate(2024, 3, 15));
    QTest::newRow("date text with slashes") << QVariant("2024/3/5") << date << true << QVariant(QDate(2024, 3, 5));
    QTest::newRow("date text with a time") << QVariant("2024-03-15 08:30:00") << date << true
                                           << QVariant(QDate(2024, 3, 15));
    QTest::newRow("date serial") << QVariant(45366.0) << date << true << QVariant(QDate(2024, 3, 15));
    QTest::newRow("impossible date") << QVariant("2024-02-30") << date << false << QVariant();
    QTest::newRow("not a date") << QVariant("三月") << date << false << QVariant();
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
    ImportMapping m = column("x", ColumnType(type), type == int(ColumnType::Text) ? 10 : 0);
    bool converted = false;
    const QVariant v = AssetImport::convert(cell, m, &converted);
    QCOMPARE(converted, ok);
    if (ok) {
        QCOMPARE(v.isNull() || !v.isValid(), expected.isNull() || !expected.isValid());
        if (expected.isValid())
            QCOMPARE(v, expected);
    }
}

void TestSheetReader::previewStopsAtTheFailingRow()
{
    SheetTable t;
    QString error;
    QVERIFY(SheetReader::readSheet(fixture("assets-badnumber.csv"), QString(), &t, &error));
    int calls = 0;
    const ImportPreview p = AssetImport::preview(t, {column("编码", ColumnType::Text, 50), column("原值", ColumnType::Double)},
                                                 [&](int, int) { return ++calls > 0; });
    QVERIFY(!p.ok());
    QCOMPARE(p.failedRow, 3); // the spreadsheet's row 3: headings, 00123, then ZC002
    QCOMPARE(p.failedHeading, QStringLiteral("原值"));
    QCOMPARE(p.failedValue, QStringLiteral("一千二"));
    QCOMPARE(p.rows.size(), 1); // the rows before it stay
    QCOMPARE(AssetImport::errorText(p.failedHeading), QStringLiteral("字段“原值”出错，导入失败！"));
}

void TestSheetReader::emptyMappingGivesNoRows()
{
    SheetTable t;
    QString error;
    QVERIFY(SheetReader::readSheet(fixture("assets.csv"), QString(), &t, &error));
    ImportMapping cleared = column("编码", ColumnType::Text, 50);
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
    QCOMPARE(AssetImport::missingHeadings(t, m), QStringList({"净值", "日期项1"}));
    const QList<ImportMapping> kept = AssetImport::withoutMissing(t, m);
    QCOMPARE(kept.at(0).heading, QStringLiteral("编码"));
    QVERIFY(kept.at(1).heading.isEmpty() && kept.at(2).heading.isEmpty());
    QCOMPARE(AssetImport::preview(t, kept).rows.size(), 4);
}

QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
