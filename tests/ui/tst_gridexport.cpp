// Spreadsheet export of a grid: titles without screen padding, years and rates as numbers,
// and a save dialog that starts in the folder used last time.
#include "RecordsTestFixture.h"
#include "ZipEntry.h"

#include "ui/common/DataGrid.h"
#include "ui/common/GridColumn.h"

#include <QXmlStreamReader>

using namespace toreval;
using namespace toreval::test;

namespace {

// Every cell of the first sheet: reference -> "n:<value>" for a number, "s:<text>" for text.
QMap<QString, QString> cells(const QString &xlsx)
{
    // First pass: each si element collects the text of all its t elements and is appended when the
    // si ends. The list index therefore matches the shared-string number a cell stores.
    QStringList shared;
    {
        QXmlStreamReader r(zipEntry(xlsx, "xl/sharedStrings.xml"));
        QString text;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"si")
                text.clear();
            else if (r.isStartElement() && r.name() == u"t")
                text += r.readElementText();
            else if (r.isEndElement() && r.name() == u"si")
                shared << text;
        }
    }
    // Second pass: a cell's reference and t attribute are kept from its start tag, and its text is
    // gathered from v or an inline t. At the cell's end, t="s" looks up the shared string by
    // index, and inlineStr or str is taken as text. Any other type, including none, is reported as
    // a number. For example, r="A2" t="s" with v 3 gives "s:" plus shared[3]. An index past the
    // list's end yields "s:" with no text.
    QMap<QString, QString> out;
    QXmlStreamReader r(zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref, type, value;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"c") {
            ref = r.attributes().value("r").toString();
            type = r.attributes().value("t").toString();
            value.clear();
        } else if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t")) {
            value += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"c") {
            if (type == u"s")
                out[ref] = QStringLiteral("s:") + shared.value(value.toInt());
            else if (type == u"inlineStr" || type == u"str")
                out[ref] = QStringLiteral("s:") + value;
            else
                out[ref] = QStringLiteral("n:") + value;
        }
    }
    return out;
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void captionsLoseScreenPadding_data();
    void captionsLoseScreenPadding();
    void exportAsksWhereAndWritesNumbers();

private:
    // Created in init() and deleted in cleanup().
    RecordsEnv *m_env = nullptr;
};

void TestGridExport::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    TdmData::setOpenExportedFiles(false);
}

void TestGridExport::cleanup()
{
    // A null service is installed so the scripted one from the export test is not left in place
    // for the next test.
    FileDialogService::install(nullptr);
    delete m_env;
    m_env = nullptr;
}

// Each row shows one padding rule. Runs of ASCII spaces and U+3000 between CJK characters are
// removed, as are spaces around the slash. Spaces between Latin words collapse to one, and outer
// blanks are trimmed.
void TestGridExport::captionsLoseScreenPadding_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << "编    码" << "编码";
    QTest::newRow("ideographic space") << QStringLiteral("名\u3000\u3000称") << "名称";
    QTest::newRow("group") << "折旧 / 本月" << "折旧/本月";
    QTest::newRow("latin words") << "Memo  1" << "Memo 1";
    QTest::newRow("outer blanks") << "  原值  " << "原值";
}

void TestGridExport::captionsLoseScreenPadding()
{
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(TdmData::exportCaption(caption), expected);
}

void TestGridExport::exportAsksWhereAndWritesNumbers()
{
    // The code '0012' is stored as text, which lets the export show that the leading zeros
    // survive.
    m_env->db().exec(QStringLiteral("insert into t_Assets(F_mainID, F_code, F_name, F_UseYears, F_Rate, F_OriginValue) "
                                    "values(1, '0012', '台式机', 5, 4, 4800.5)"));
    m_env->db().exec(QStringLiteral("insert into t_Assets(F_mainID, F_code, F_name, F_UseYears, F_Rate, F_OriginValue) "
                                    "values(2, 'A-7', '打印机', 8, 3, 1200)"));
    DataGrid grid;
    // The origin column has a "0.00" display format, yet its cell is still written as the number
    // 4800.5, not the text "4800.50".
    GridColumn origin(QStringLiteral("F_OriginValue"), QStringLiteral("原    值"));
    origin.displayFormat = QStringLiteral("0.00");
    grid.setColumns({GridColumn(QStringLiteral("F_code"), QStringLiteral("编    码")),
                     GridColumn(QStringLiteral("F_name"), QStringLiteral("名    称")),
                     GridColumn(QStringLiteral("F_UseYears"), QStringLiteral("使用年限")),
                     GridColumn(QStringLiteral("F_Rate"), QStringLiteral("残值率")), origin});
    // Ordering by F_mainID puts asset 0012 in sheet row 2 and A-7 in row 3. Columns A..E follow
    // the order given to setColumns.
    QVERIFY(m_env->dm->OpenQuery(
        RowSource(QStringLiteral("select F_code, F_name, F_UseYears, F_Rate, F_OriginValue, F_mainID from t_Assets"))
            .orderBy(QStringLiteral("F_mainID")),
        &grid));
    QCOMPARE(grid.rowCount(), 2);

    // The scripted service records each dialog call and answers from its queued list in order.
    auto files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(files);
    QTemporaryDir target;
    // The answer has no suffix, and the file written is 资产清单.xlsx in the same folder.
    files->answers << target.filePath(QStringLiteral("资产清单")); // the suffix is added
    m_env->dm->ExportGridToExcel(&grid, QStringLiteral("固定资产"), true);
    QCOMPARE(files->calls.size(), 1);
    QCOMPARE(files->calls[0].kind, QStringLiteral("save"));
    // The first export suggests the program's export folder.
    QVERIFY2(files->calls[0].folder.startsWith(AppPaths::programFolder() + QStringLiteral("export/")),
             qPrintable(files->calls[0].folder));
    const QString file = target.filePath(QStringLiteral("资产清单.xlsx"));
    QCOMPARE(TdmData::lastExportFile(), file);
    QVERIFY(QFileInfo::exists(file));

    const QMap<QString, QString> c = cells(file);
    QCOMPARE(c.value("A1"), QStringLiteral("s:编码"));
    QCOMPARE(c.value("B1"), QStringLiteral("s:名称"));
    QCOMPARE(c.value("E1"), QStringLiteral("s:原值"));
    QCOMPARE(c.value("A2"), QStringLiteral("s:0012")); // a code stays text, leading zeros and all
    QCOMPARE(c.value("C2"), QStringLiteral("n:5"));
    QCOMPARE(c.value("D2"), QStringLiteral("n:4"));
    QCOMPARE(c.value("E2"), QStringLiteral("n:4800.5"));
    QCOMPARE(c.value("C3"), QStringLiteral("n:8"));

    // The next export starts in the folder chosen last time; a cancel writes nothing.
    files->answers << QString();
    m_env->dm->ExportGridToExcel(&grid, QStringLiteral("固定资产"), true);
    QCOMPARE(files->calls.size(), 2);
    QVERIFY2(files->calls[1].folder.startsWith(target.path() + QLatin1Char('/')), qPrintable(files->calls[1].folder));
    QCOMPARE(TdmData::lastExportFile(), file);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), 1);
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
