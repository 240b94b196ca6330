// The data grid: lazy rows, footer sums, cell texts, sorting, layouts in
// cfg_Grid, the column chooser, the sort dialog and printing.
#include "TestSupport.h"

#include "core/DisplayFormat.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridHeaderView.h"
#include "ui/common/GridModel.h"
#include "ui/common/GridPrinter.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/common/TFrmDispFieldXZ.h"
#include "ui/reference/TfrmRowArrangeGl.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>

using namespace toreval;
using namespace toreval::test;

namespace {

// Builds a column from field, caption and width, then sets the alignment, display format and
// footer. With the defaults it gives an auto-aligned column with no format and footer type 0.
GridColumn col(const QString &field, const QString &caption, int width = 90, int align = GridColumn::AlignAuto,
               const QString &format = QString(), int footerType = 0, const QString &footerValue = QString())
{
    GridColumn c(field, caption, width);
    c.alignment = align;
    c.displayFormat = format;
    c.footerType = footerType;
    c.footerValue = footerValue;
    return c;
}

// Six columns shared by most tests. F_code at index 0 has a text footer, and F_amount (4) and
// F_OriginValue (5) have sum footers. Tests reach these by position through footerText(4),
// footerText(5) and sortMarker(4), so reordering this list breaks them.
QList<GridColumn> assetColumns()
{
    return {col("F_code", "编    码", 90, 0, QString(), GridColumn::FooterText, "合  计"),
            col("F_name", "名    称", 120),
            col("F_memo1", "详细配置", 120),
            col("F_buildDate", "出厂日期", 90, 1),
            col("F_amount", "数    量", 70, 2, "0.##", GridColumn::FooterSum),
            col("F_OriginValue", "原值", 100, 2, "￥,0.00", GridColumn::FooterSum)};
}

// The code that fillAssets writes for row n, zero-padded to six digits. For example, code(777) is
// "A000777".
QString code(int n)
{
    return QStringLiteral("A%1").arg(n, 6, 10, QLatin1Char('0'));
}

// n rows numbered 1..n in F_ID order: code A000001..., name "name<n>",
// amount n % 7, original value n * 1.5, build date empty when n % 5 == 0,
// scrapped when n % 10 == 0.
void fillAssets(Database &db, int n)
{
    // Both branches write the same rows. SQLite pads by appending n to "000000" and keeping the
    // last six characters; PostgreSQL uses lpad. The build day also agrees: for n = 3, SQLite
    // gives '2020-01-' plus (3 % 28 + 1) padded to '04', and PostgreSQL gives 2020-01-01 + 3 days,
    // both 2020-01-04. F_mainID is n, which later tests sum and delete by.
    if (db.engine() == Engine::SQLite) {
        db.exec(QStringLiteral(
                    "with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) "
                    "insert into t_Assets(F_mainID,F_code,F_name,F_amount,F_OriginValue,F_buildDate,F_delFlag,F_memo1) "
                    "select n, 'A' || substr('000000' || n, -6, 6), 'name' || n, n % 7, n * 1.5, "
                    "case when n % 5 = 0 then '1900-08-14' else '2020-01-' || substr('0' || (n % 28 + 1), -2, 2) end, "
                    "case when n % 10 = 0 then 1 else 0 end, 'memo' || (n % 3) from s"),
                {n});
    } else {
        db.exec(QStringLiteral(
                    "insert into t_Assets(F_mainID,F_code,F_name,F_amount,F_OriginValue,F_buildDate,F_delFlag,F_memo1) "
                    "select n, 'A' || lpad(n::text, 6, '0'), 'name' || n, n % 7, n * 1.5, "
                    "case when n % 5 = 0 then date '1900-08-14' else date '2020-01-01' + (n % 28) end, "
                    "case when n % 10 = 0 then 1 else 0 end, 'memo' || (n % 3) from generate_series(1, ?) as s(n)"),
                {n});
    }
}

// Reads each row's value through grid.value, so it walks the grid's whole row count. Callers get
// every row, in the order the grid currently shows.
QStringList columnValues(const DataGrid &grid, const QString &field)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.value(r, field).toString();
    return out;
}

// Runs pdftotext with UTF-8 output written to stdout ("-"). If the tool cannot start or takes
// longer than 30 seconds, the result is an empty string, so the callers' contains checks fail
// instead of hanging.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test gets a fresh test database in init, and cleanup drops it. The message service and the
// home directory last for the whole run.
class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void modelPassesTheModelTester();
    void millionStyleOpenReadsOnlyAFewPages();
    void ownOrderOfTheStatementHoldsAcrossPages();
    void tiedRowsWithoutKeyComeOnceAcrossPages();
    void pageThatCannotBeReadIsShown();
    void footerSumsCoverOnlyTheStatementRows();
    void cellTexts_data();
    void cellTexts();
    void titleClickSortsAndCyclesMarkers();
    void memoColumnRules();
    void sortTextAppliesKeysInOrder();
    void sortTextOnlyTakesFieldsOfTheStatement();
    void locateRefreshAndSelection();
    void typingSearchesTheCurrentColumn();
    void scrappedRowsAreRed();
    void groupedCaptionsGetTwoTitleRows();
    void openQueryFailureReportsAndCloses();
    void layoutRoundTripUnderMixedCaseKey();
    void layoutKeyWithoutRowsKeepsColumns();
    void chooserReturnsFlagsAndCancelNothing();
    void chooseGridColumnsAppliesTheChoice();
    void sortDialogBuildsText();
    void sortDialogSameTitleAndEmptyText();
    void printerRendersAllRowsToPdf();
    void printGridHandsSettingsToThePreview();
    void screenshots();

private:
    // Valid only between init and cleanup, while m_dm holds the database handed over in init.
    Database &db() { return *m_dm->database(); }

    // Serves as TOREVAL_HOME for the whole run and is removed when the test object goes.
    QTemporaryDir m_home;
    std::unique_ptr<TestDatabase> m_testDb;
    std::unique_ptr<TdmData> m_dm;
    // Installed as the global message service, so messages raised by the grid and TdmData are
    // recorded here and can be checked by text and kind.
    std::shared_ptr<ScriptedMessageService> m_msg;
};

// The environment variable and the message service are set once, before any test builds a grid or
// a TdmData.
void TestDataGrid::initTestCase()
{
    qputenv("TOREVAL_HOME", m_home.path().toLocal8Bit());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
}

// The test database is created and checked before TdmData takes ownership of its connection.
// Messages are cleared so each test counts only its own.
void TestDataGrid::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_testDb = std::make_unique<TestDatabase>();
    QVERIFY2(m_testDb->ok(), qPrintable(m_testDb->error()));
    m_dm = std::make_unique<TdmData>();
    m_dm->setDatabase(m_testDb->take());
    m_msg->clear();
}

void TestDataGrid::cleanup()
{
    m_dm.reset(); // closes the connection before the test database goes
    m_testDb.reset();
}

void TestDataGrid::cleanupTestCase()
{
    // Uninstalls the scripted service so nothing still points at it after the test object is gone.
    MessageService::install(nullptr);
}

// ---------------------------------------------------------------- model

void TestDataGrid::modelPassesTheModelTester()
{
    // 600 rows include 60 scrapped ones (multiples of 10), leaving 540 with F_delFlag 0. The
    // tester is attached before setColumns and open, so it checks the signals of every change that
    // follows.
    fillAssets(db(), 600);
    DataGrid grid;
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets where F_delFlag = ?", {0})));
    QCOMPARE(grid.rowCount(), 540);
    // A sort text ending in a comma is accepted.
    QVERIFY(grid.setSortText("F_name DESC,"));
    QVERIFY(grid.refresh());
    // Hiding a column, replacing the columns, setting the highlight field and closing all run
    // under the tester. After close the model reports no rows.
    grid.setColumnVisible(2, false);
    grid.setColumns(assetColumns().mid(0, 3));
    grid.setHighlightWhenTrue("F_delFlag");
    grid.close();
    QCOMPARE(grid.rowCount(), 0);
}

void TestDataGrid::millionStyleOpenReadsOnlyAFewPages()
{
    // rowCount is 100000 straight after open, yet at most two pages are read by the first paint.
    // The row count is therefore known without reading the rows.
    fillAssets(db(), 100000);
    DataGrid grid;
    grid.setColumns(assetColumns());
    grid.resize(900, 500);
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    QCOMPARE(grid.rowCount(), 100000);
    grid.show();
    grid.grab(); // the first paint
    QVERIFY2(grid.model()->pagesFetched() <= 2, qPrintable(QString::number(grid.model()->pagesFetched())));

    // Rows are zero-based, so row 50000 holds n = 50001.
    grid.setCurrentRow(50000);
    grid.grab();
    QCOMPARE(grid.currentValue("F_code").toString(), code(50001));
    QCOMPARE(grid.displayText(50000, 0), code(50001));

    // Ctrl+End goes to the last row. The lower-case "f_code" shows that field lookup ignores
    // letter case.
    QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.currentRow(), 99999);
    QCOMPARE(grid.currentValue("f_code").toString(), code(100000));
    QTest::keyClick(grid.view(), Qt::Key_Home);
    QCOMPARE(grid.currentRow(), 0);
    // How far PageDown moves depends on the view's height, so the test only checks that it moved
    // more than one row, and that Down then adds exactly one.
    QTest::keyClick(grid.view(), Qt::Key_PageDown);
    const int afterPageDown = grid.currentRow();
    QVERIFY(afterPageDown > 1);
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QCOMPARE(grid.currentRow(), afterPageDown + 1);
    QTest::keyClick(grid.view(), Qt::Key_End);
    QCOMPARE(grid.currentRow(), 99999);
    grid.grab();

    // Only the pages around the places visited were read, and few are kept.
    QVERIFY2(grid.model()->pagesFetched() <= 8, qPrintable(QString::number(grid.model()->pagesFetched())));
    // Reading is capped by the pages fetched, and memory by kMaxCachedPages. Jumping around must
    // not keep every visited page.
    QVERIFY(grid.model()->cachedPages() <= GridModel::kMaxCachedPages);
}

// A statement without F_ID (a grouped or joined result) sorted by columns whose values tie:
// the rest of its fields keep the ties apart, so pages neither repeat nor skip a row.
void TestDataGrid::tiedRowsWithoutKeyComeOnceAcrossPages()
{
    // Blanking F_code and F_memo1 makes both sort keys tie on all 1500 rows. On PostgreSQL,
    // analyze refreshes the planner's statistics after the mass update.
    fillAssets(db(), 1500);
    db().exec("update t_Assets set F_code = '', F_memo1 = ''");
    if (db().engine() == Engine::PostgreSQL)
        db().exec("analyze t_Assets");
    // Each sort is read in full. The size is still 1500 after removeDuplicates, so no name came
    // twice and, with the count also 1500, none was skipped.
    for (const QString &sort : {QStringLiteral("F_code ASC,"), QStringLiteral("F_memo1 DESC,F_code ASC,")}) {
        DataGrid grid;
        QVERIFY(grid.open(db(), RowSource("select F_code, F_memo1, F_name from t_Assets")));
        QVERIFY(grid.setSortText(sort));
        QStringList names = columnValues(grid, "F_name");
        QCOMPARE(names.size(), 1500);
        names.removeDuplicates();
        QCOMPARE(names.size(), 1500);
    }
    // A list whose own order ties everywhere comes in the order of its key, read in the
    // background as the windows read it: every row once, by ascending F_ID.
    const QList<int> ids = [this] {
        QList<int> out;
        QSqlQuery q = db().exec("select F_ID from t_Assets");
        while (q.next())
            out << q.value(0).toInt();
        std::sort(out.begin(), out.end());
        return out;
    }();
    DataGrid keyed;
    // Totals are worked out in the background. waitForTotals blocks until they are ready, so
    // rowCount is not checked before the count has arrived.
    keyed.model()->setTotalsInBackground(true);
    // orderBy("F_code", true) is all ties here, so keyedBy F_ID alone decides the order of the
    // rows.
    QVERIFY(keyed.open(db(), RowSource("select F_ID, F_code, F_name from t_Assets").orderBy("F_code", true).keyedBy({"F_ID"})));
    QVERIFY(keyed.model()->waitForTotals());
    QCOMPARE(keyed.rowCount(), 1500);
    QList<int> read;
    for (int row = 0; row < keyed.rowCount(); ++row)
        read << keyed.value(row, "F_ID").toInt();
    QCOMPARE(read, ids);
}

// A page that cannot be read shows empty rows; the user is told why, once.
void TestDataGrid::pageThatCannotBeReadIsShown()
{
    fillAssets(db(), 600);
    // A temporary copy is made so it can be dropped while the grid is open, without touching
    // t_Assets.
    db().exec(db().dialect().createTempTable("gone") + " as select * from t_Assets");
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from " + db().dialect().tempTableName("gone"))));
    QCOMPARE(grid.rowCount(), 600);
    // Reading row 0 fetches the first page before the table is dropped. Rows 598 and 599 lie in a
    // page that is read afterwards.
    QCOMPARE(grid.value(0, "F_code").toString(), code(1));
    db().exec("drop table " + db().dialect().tempTableName("gone"));
    // A row in a page that cannot be read returns an invalid QVariant rather than stale or made-up
    // data.
    QVERIFY(!grid.value(599, "F_code").isValid());
    QVERIFY(!grid.value(598, "F_code").isValid());
    QVERIFY(!grid.model()->fetchError().isEmpty());
    // Events are processed before counting, so a report delivered through the event loop is
    // counted. Two failed reads still give exactly one message.
    QCoreApplication::processEvents();
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY2(m_msg->texts().first().startsWith("读取数据失败，请检查数据连接"), qPrintable(m_msg->texts().first()));
    // Looking a row up in rows that cannot be read says so, rather than "not listed".
    m_msg->clear();
    // locate returns -1 and reports the read failure again after the messages were cleared,
    // instead of treating the row as absent.
    QCOMPARE(grid.locate("F_code", code(3)), -1);
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY2(m_msg->texts().first().startsWith("读取数据失败，请检查数据连接"), qPrintable(m_msg->texts().first()));
}

void TestDataGrid::ownOrderOfTheStatementHoldsAcrossPages()
{
    // 1000 rows minus 100 scrapped gives 900. orderBy("F_code", true) gives descending codes, as
    // the expected list below runs from 1000 down to 1.
    fillAssets(db(), 1000);
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets where F_delFlag = 0").orderBy("F_code", true)));
    QCOMPARE(grid.rowCount(), 900);
    // Codes of the non-scrapped rows from 1000 down, worked out here.
    QStringList expected;
    for (int n = 1000; n >= 1; --n) {
        if (n % 10 != 0)
            expected << code(n);
    }
    QCOMPARE(columnValues(grid, "F_code"), expected);
}

void TestDataGrid::footerSumsCoverOnlyTheStatementRows()
{
    // Every row is unscrapped except n = 10, 20, … 1000.
    fillAssets(db(), 1000);
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets where F_delFlag = ?", {0})));
    // Hand sums over n = 1..1000 without the multiples of 10:
    // original value 1.5 * (500500 - 50500) = 675000; amount sum of n % 7.
    int amount = 0;
    for (int n = 1; n <= 1000; ++n) {
        if (n % 10 != 0)
            amount += n % 7;
    }
    // The sum of n over 1..1000 is 500500, and the multiples of 10 add up to 10 × 5050 = 50500.
    // That leaves 450000, and 1.5 × 450000 = 675000, formatted with "￥,0.00".
    QCOMPARE(grid.footerText(5), QString("￥675,000.00"));
    QCOMPARE(grid.footerText(4), QString::number(amount));
    QCOMPARE(grid.footerText(0), QString("合  计"));
    // Column 1 has no footer type, so its footer text is empty.
    QCOMPARE(grid.footerText(1), QString());
    // The same as the database's own sum of the statement's rows.
    QCOMPARE(db().scalar("select sum(F_OriginValue) from t_Assets where F_delFlag = 0").toDouble(), 675000.0);
    // The sums come from the database for the whole statement, not from rows already read. No page
    // has been fetched at this point.
    QVERIFY(grid.model()->pagesFetched() == 0); // no row was read for the sums

    // Parameter 7 matches no rows. The sum footer still shows a formatted zero rather than an
    // empty text.
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets where F_delFlag = ?", {7})));
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.footerText(5), QString("￥0.00"));

    // A sum column added to an open grid gets its sum.
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets where F_delFlag = ?", {1})));
    GridColumn c = grid.column(1);
    c.fieldName = "F_mainID";
    c.footerType = GridColumn::FooterSum;
    // Switching column 1 to F_mainID with a sum footer makes the open grid work out the new sum:
    // 10 × (1 + … + 100) = 50500.
    grid.setColumn(1, c);
    QCOMPARE(grid.footerText(1), QString::number(10 * 5050)); // 10 + 20 + ... + 1000
    QVERIFY(grid.footerVisible());
}

// Each row stores one value in one field and gives the text the grid must show. The date rows show
// that dates before 1901-08-14 are shown empty. The formats cover thousands separators, a negative
// section after ';', and "0.##", which drops trailing zeros, so 3.0 shows as "3".
void TestDataGrid::cellTexts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("stored empty date") << "F_buildDate" << "" << QVariant("1900-08-14") << "";
    QTest::newRow("date before 1901-08-14") << "F_buildDate" << "" << QVariant("1901-01-01") << "";
    QTest::newRow("first shown date") << "F_buildDate" << "" << QVariant("1901-08-14") << "1901-08-14";
    QTest::newRow("ordinary date") << "F_begDate" << "" << QVariant("2024-05-01") << "2024-05-01";
    QTest::newRow("null date") << "F_begDate" << "" << QVariant() << "";
    QTest::newRow("amount format") << "F_OriginValue" << "￥,0.00" << QVariant(1234.5) << "￥1,234.50";
    QTest::newRow("negative section") << "F_OriginValue" << "￥,0.00;-￥,0.00" << QVariant(-1234.5) << "-￥1,234.50";
    QTest::newRow("quantity with fraction") << "F_amount" << "0.##" << QVariant(2.5) << "2.5";
    QTest::newRow("quantity whole") << "F_amount" << "0.##" << QVariant(3.0) << "3";
    QTest::newRow("no format") << "F_price" << "" << QVariant(0.1) << "0.1";
    QTest::newRow("integer") << "F_UseYears" << "" << QVariant(10) << "10";
    QTest::newRow("text with quote") << "F_spec" << "" << QVariant("a'b 100%") << "a'b 100%";
}

void TestDataGrid::cellTexts()
{
    QFETCH(QString, field);
    QFETCH(QString, format);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // The field name is spliced in from the test data and the value is bound. A missing value is
    // bound as a typed null string, so the column gets NULL.
    db().exec(QString("insert into t_Assets(F_name,%1) values('x',?)").arg(field),
              {stored.isValid() ? stored : QVariant(QMetaType::fromType<QString>())});
    DataGrid grid;
    grid.setColumns({col(field, "c", 90, GridColumn::AlignAuto, format)});
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    QCOMPARE(grid.rowCount(), 1);
    // The grid's displayText and the model's display role must give the same text.
    QCOMPARE(grid.displayText(0, 0), shown);
    QCOMPARE(grid.model()->data(grid.model()->index(0, 0)).toString(), shown);
}

// ---------------------------------------------------------------- sorting

void TestDataGrid::titleClickSortsAndCyclesMarkers()
{
    // Insertion order delta, Alpha, charlie, Bravo is the statement's own order. The codes are
    // upper-cased copies of the names.
    for (const char *name : {"delta", "Alpha", "charlie", "Bravo"})
        db().exec("insert into t_Assets(F_name,F_code) values(?,?)", {QString(name), QString(name).toUpper()});
    DataGrid grid;
    grid.setColumns({col("F_name", "名称"), col("F_code", "编码")});
    // Not open: a click does nothing.
    grid.clickTitle(0);
    QCOMPARE(grid.sortMarker(0), DataGrid::NoMarker);

    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"delta", "Alpha", "charlie", "Bravo"}));
    QSignalSpy sorted(&grid, &DataGrid::sortChanged);
    // A real click on the title.
    QHeaderView *h = grid.view()->horizontalHeader();
    grid.resize(400, 300);
    grid.show();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, 5));
    QCOMPARE(grid.sortMarker(0), DataGrid::Ascending);
    // Ascending gives Alpha, Bravo, charlie, delta, so the comparison ignores letter case. The
    // click emits sortChanged once.
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"Alpha", "Bravo", "charlie", "delta"}));
    QCOMPARE(sorted.count(), 1);
    grid.clickTitle(0);
    QCOMPARE(grid.sortMarker(0), DataGrid::Descending);
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"delta", "charlie", "Bravo", "Alpha"}));
    // Another column takes the marker; descending comes back to ascending.
    grid.clickTitle(1);
    QCOMPARE(grid.sortMarker(0), DataGrid::NoMarker);
    QCOMPARE(grid.sortMarker(1), DataGrid::Ascending);
    QCOMPARE(columnValues(grid, "F_code"), QStringList({"ALPHA", "BRAVO", "CHARLIE", "DELTA"}));
    QCOMPARE(grid.currentRow(), 0);

    // A new statement drops the order and the markers.
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    QCOMPARE(grid.sortMarker(1), DataGrid::NoMarker);
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"delta", "Alpha", "charlie", "Bravo"}));

    // With title-click sorting off, a click sets no marker and leaves the sort text empty.
    grid.setTitleClickSorting(false);
    grid.clickTitle(0);
    QCOMPARE(grid.sortMarker(0), DataGrid::NoMarker);
    QCOMPARE(grid.sortText(), QString());
}

void TestDataGrid::memoColumnRules()
{
    // F_memo2 holds "z" plus the name, so sorting by it gives the same order as sorting by the
    // name.
    for (const char *name : {"b", "a", "c"})
        db().exec("insert into t_Assets(F_name,F_memo2) values(?,?)", {QString(name), QString("z") + name});
    DataGrid grid;
    // The column is given as F_Memo2 while the table column is F_memo2, so lookup of memo columns
    // also ignores case.
    grid.setColumns({col("F_name", "名称"), col("F_Memo2", "备注")});
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    // The names are first sorted ascending, so any later reorder by the memo column would show.
    grid.clickTitle(0);
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"a", "b", "c"}));

    // Default: the memo column takes the marker but the order stays.
    grid.clickTitle(1);
    QCOMPARE(grid.sortMarker(1), DataGrid::Ascending);
    QCOMPARE(grid.sortMarker(0), DataGrid::NoMarker);
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"a", "b", "c"}));

    // No reaction at all.
    grid.setMemoClickRule(DataGrid::MemoNoReaction);
    grid.clickTitle(1);
    QCOMPARE(grid.sortMarker(1), DataGrid::Ascending);

    // MemoSorted makes the memo column act like the others. The click cycles its marker to
    // descending and reorders the rows as c, b, a.
    grid.setMemoClickRule(DataGrid::MemoSorted);
    grid.clickTitle(1); // ascending -> descending, and sorted
    QCOMPARE(grid.sortMarker(1), DataGrid::Descending);
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"c", "b", "a"}));
}

void TestDataGrid::sortTextAppliesKeysInOrder()
{
    // Thirty rows have amounts n % 7 from 0 to 6.
    fillAssets(db(), 30);
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    // The keys are applied in the order given, and field names in lower case are accepted.
    QVERIFY(grid.setSortText("f_amount DESC,f_code ASC,"));
    // Expected: amount n % 7 from 6 down, codes rising within one amount.
    QStringList expected;
    // For example, amount 6 gives n = 6, 13, 20, 27, so A000006, A000013, A000020 and A000027 come
    // first.
    for (int a = 6; a >= 0; --a) {
        for (int n = 1; n <= 30; ++n) {
            if (n % 7 == a)
                expected << code(n);
        }
    }
    QCOMPARE(columnValues(grid, "F_code"), expected);
    // Column 4 (F_amount) shows descending and column 0 (F_code) shows ascending. Columns not
    // named in the text show no marker.
    QCOMPARE(grid.sortMarker(4), DataGrid::Descending);
    QCOMPARE(grid.sortMarker(0), DataGrid::Ascending);
    QCOMPARE(grid.sortMarker(1), DataGrid::NoMarker);
    // sortText returns the keys as given, without the trailing comma.
    QCOMPARE(grid.sortText(), QString("f_amount DESC,f_code ASC"));

    // The empty text removes the order: the statement's order comes back.
    QVERIFY(grid.setSortText(QString()));
    QStringList natural;
    for (int n = 1; n <= 30; ++n)
        natural << code(n);
    QCOMPARE(columnValues(grid, "F_code"), natural);
    QCOMPARE(grid.sortMarker(4), DataGrid::NoMarker);
}

void TestDataGrid::sortTextOnlyTakesFieldsOfTheStatement()
{
    fillAssets(db(), 5);
    DataGrid grid;
    grid.setColumns(assetColumns());
    // The statement has only F_ID, F_code and F_name. F_amount is one of the grid's columns but
    // not a field of this statement.
    QVERIFY(grid.open(db(), RowSource("select F_ID, F_code, F_name from t_Assets")));
    QVERIFY(grid.setSortText("F_code DESC,"));
    QCOMPARE(grid.value(0, "F_code").toString(), code(5));
    // Text that is not a field name never reaches the statement.
    QVERIFY(grid.setSortText("F_code; delete from t_Assets -- ASC,F_amount DESC,F_nope ASC,"));
    QCOMPARE(grid.sortText(), QString());
    // The table still holds 5 rows, so nothing after the semicolon ran.
    QCOMPARE(db().scalar("select count(*) from t_Assets").toInt(), 5);
    QCOMPARE(grid.value(0, "F_code").toString(), code(1));
}

void TestDataGrid::locateRefreshAndSelection()
{
    fillAssets(db(), 1000);
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    QSignalSpy current(&grid, &DataGrid::currentRowChanged);
    // locate matches the field name in any case. code(777) sits at zero-based row 776, becomes the
    // current row, and emits currentRowChanged once with 776.
    QCOMPARE(grid.locate("f_CODE", code(777)), 776);
    QCOMPARE(grid.currentRow(), 776);
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.takeFirst().at(0).toInt(), 776);
    QCOMPARE(grid.currentValue("F_NAME").toString(), QString("name777"));
    QCOMPARE(grid.currentRecord().value("f_mainid").toInt(), 777);
    // A value that is not found returns -1 and leaves the current row where it was.
    QCOMPARE(grid.locate("F_code", "nothing"), -1);
    QCOMPARE(grid.currentRow(), 776);

    // New rows after it: the same row stays current.
    db().exec("insert into t_Assets(F_code,F_name) values('Z1','new')");
    QVERIFY(grid.refresh());
    QCOMPARE(grid.rowCount(), 1001);
    QCOMPARE(grid.currentRow(), 776);
    QCOMPARE(grid.currentValue("F_code").toString(), code(777));
    // Rows before it are gone: the current row follows its asset.
    db().exec("delete from t_Assets where F_mainID <= 500");
    QVERIFY(grid.refresh());
    QCOMPARE(grid.rowCount(), 501);
    QCOMPARE(grid.currentRow(), 276);
    QCOMPARE(grid.currentValue("F_code").toString(), code(777));
    // Its own row gone: the same position, kept inside the rows.
    db().exec("delete from t_Assets where F_mainID >= 700 or F_mainID is null");
    QVERIFY(grid.refresh());
    QCOMPARE(grid.rowCount(), 199);
    QCOMPARE(grid.currentRow(), 198);

    // Sorted rows are located in the sorted order.
    QVERIFY(grid.setSortText("F_code DESC,"));
    QCOMPARE(grid.locate("F_code", code(690)), 9);

    grid.selectRows({3, 5, 7});
    QCOMPARE(grid.selectedRows(), QList<int>({3, 5, 7}));
    // Rows 3, 5 and 7 of the descending order hold A000696, A000694 and A000692. Values are
    // returned in row order.
    QCOMPARE(grid.selectedRowValues("f_code"), QVariantList({code(696), code(694), code(692)}));
    // Shift+Down extends the selection from the current row.
    grid.setCurrentRow(10);
    QTest::keyClick(grid.view(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid.selectedRows(), QList<int>({10, 11}));
}

void TestDataGrid::typingSearchesTheCurrentColumn()
{
    fillAssets(db(), 2000);
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    // "a0015" matches codes A001500 to A001599 regardless of case. The first of them, A001500,
    // becomes current.
    grid.view()->keyboardSearch("a0015");
    QCOMPARE(grid.currentValue("F_code").toString(), code(1500));
    // A '_' typed is matched as itself, not as any character.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    // No code starts with "_0", so the current row stays at A001500.
    grid.view()->keyboardSearch("_0");
    QCOMPARE(grid.currentValue("F_code").toString(), code(1500));
}

void TestDataGrid::scrappedRowsAreRed()
{
    fillAssets(db(), 30);
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    // The highlight field is given in lower case. Row r holds n = r + 1, so rows 9, 19 and 29 are
    // scrapped.
    grid.setHighlightWhenTrue("f_delflag");
    GridModel *m = grid.model();
    const QColor button = grid.palette().color(QPalette::Button);
    for (int r = 0; r < 30; ++r) {
        const bool scrapped = (r + 1) % 10 == 0;
        // Only scrapped rows get a foreground role, in red, with the button colour as background.
        // Other rows leave both roles to the view.
        const QVariant fg = m->data(m->index(r, 1), Qt::ForegroundRole);
        const QVariant bg = m->data(m->index(r, 1), Qt::BackgroundRole);
        QCOMPARE(fg.isValid(), scrapped);
        if (scrapped) {
            QCOMPARE(fg.value<QBrush>().color(), QColor(Qt::red));
            QCOMPARE(bg.value<QBrush>().color(), button);
        }
    }
    // Selected, a red row stays red: the selection bar is drawn red, another row in the
    // style's selection colour.
    grid.resize(800, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Makes the row current and samples the viewport 2 px inside the left edge of its first cell,
    // at mid-height, where the selection bar is drawn.
    auto barColour = [&grid](int row) {
        grid.setCurrentRow(row);
        const QRect cell = grid.view()->visualRect(grid.model()->index(row, 0));
        const QImage shot = grid.view()->viewport()->grab().toImage();
        return shot.pixelColor(cell.left() + 2, cell.center().y());
    };
    const QColor scrappedBar = barColour(9);
    // The thresholds accept a strong red without requiring the exact colour the style draws.
    QVERIFY2(scrappedBar.red() > 200 && scrappedBar.green() < 60 && scrappedBar.blue() < 60,
             qPrintable(scrappedBar.name()));
    QCOMPARE(barColour(3), grid.view()->palette().color(QPalette::Active, QPalette::Highlight));
}

void TestDataGrid::groupedCaptionsGetTwoTitleRows()
{
    DataGrid grid;
    // A '|' in a caption splits it into a group title and a column title.
    grid.setColumns({col("F_name", "名称"), col("F_1", "资产折旧|一月"), col("F_2", "资产折旧|二月")});
    // One group in the header is enough to make it two title rows high.
    const int one = grid.header()->rowHeight();
    QCOMPARE(grid.header()->height(), 2 * one);
    // captionText joins the two parts with " / ".
    QCOMPARE(grid.column(1).captionText(), QString("资产折旧 / 一月"));
    // Hiding the grouped columns leaves one title row.
    grid.setColumnVisible(1, false);
    grid.setColumnVisible(2, false);
    QCOMPARE(grid.header()->height(), one);
}

void TestDataGrid::openQueryFailureReportsAndCloses()
{
    // The name contains a quote. It is bound as a parameter both when inserted and when searched.
    db().exec("insert into t_Assets(F_name) values(?)", {QString("a'b")});
    DataGrid grid;
    grid.setColumns(assetColumns());
    // OpenQuery opens the statement into the grid and reports nothing on success.
    QVERIFY(m_dm->OpenQuery(RowSource("select * from t_Assets where F_name = ?", {QString("a'b")}), &grid));
    QCOMPARE(grid.rowCount(), 1);
    QVERIFY(m_msg->messages.isEmpty());

    // A failing statement makes OpenQuery return false and raise exactly one error message.
    QVERIFY(!m_dm->OpenQuery(RowSource("select * from no_such_table"), &grid));
    QCOMPARE(m_msg->messages.size(), 1);
    // The message, then the engine's reason, which names the table.
    QVERIFY2(m_msg->messages.at(0).text.startsWith(QString("打开操作失败，请检查数据连接... \n")),
             qPrintable(m_msg->messages.at(0).text));
    QVERIFY2(m_msg->messages.at(0).text.contains("no_such_table"), qPrintable(m_msg->messages.at(0).text));
    QCOMPARE(m_msg->messages.at(0).kind, int(MsgError));
    // The grid is left closed with no rows, but its six columns are kept.
    QVERIFY(!grid.isOpen());
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.columnCount(), 6); // the columns stay
}

// ---------------------------------------------------------------- layouts

void TestDataGrid::layoutRoundTripUnderMixedCaseKey()
{
    // The stored layout, read independently.
    QStringList storedFields;
    // The expected layout is read straight from cfg_Grid under the lower-case key, leaving out
    // blank field names, in F_Order. The row count taken next lets the test check that saving only
    // updates rows.
    QSqlQuery q = db().exec("select F_FieldName from cfg_Grid where F_name = 'assetmain' and F_FieldName <> '' "
                            "order by F_Order");
    while (q.next())
        storedFields << q.value(0).toString();
    QVERIFY(storedFields.size() > 10);
    const int rowsBefore = db().scalar("select count(*) from cfg_Grid").toInt();

    DataGrid grid;
    // Loading with the mixed-case key "AssetMain" finds the rows stored under "assetmain" and
    // gives the same fields in the same order.
    m_dm->LoadGridLayout(&grid, "AssetMain");
    QStringList loaded;
    for (const GridColumn &c : grid.columns())
        loaded << c.fieldName;
    QCOMPARE(loaded, storedFields);
    // columnIndex ignores letter case.
    const int codePos = grid.columnIndex("f_code");
    QVERIFY(codePos >= 0);
    QCOMPARE(grid.column(grid.columnIndex("F_OriginValue")).displayFormat, QString("￥,0.00"));
    QCOMPARE(grid.column(grid.columnIndex("F_OriginValue")).footerType, int(GridColumn::FooterSum));

    // Change it: a caption with a quote, a width, a hidden column, a move,
    // an alignment, a footer; one column named in another letter case.
    GridColumn c = grid.column(codePos);
    c.caption = "编码'号";
    c.width = 123;
    c.alignment = GridColumn::AlignCenter;
    c.footerType = GridColumn::FooterText;
    c.footerValue = "共'计";
    c.fieldName = "F_CODE";
    grid.setColumn(codePos, c);
    const int namePos = grid.columnIndex("F_name");
    grid.setColumnVisible(namePos, false);
    const int specPos = grid.columnIndex("F_spec");
    grid.moveColumn(specPos, 0);
    const QList<GridColumn> before = grid.columns();

    m_dm->SaveGridLayout(&grid, "AssetMain");
    QVERIFY2(m_msg->messages.isEmpty(), qPrintable(m_msg->texts().join('\n')));
    // The number of cfg_Grid rows is unchanged, so the save updated existing rows rather than
    // inserting new ones.
    QCOMPARE(db().scalar("select count(*) from cfg_Grid").toInt(), rowsBefore); // updates only
    QCOMPARE(db().scalar("select F_Caption from cfg_Grid where F_name = 'assetmain' and F_FieldName = 'F_code'")
                 .toString(),
             QString("编码'号"));
    QCOMPARE(db().scalar("select F_Width from cfg_Grid where F_name = 'assetmain' and F_FieldName = 'F_code'")
                 .toInt(),
             123);
    // Moving F_spec to position 0 is stored as F_Order 0, and the hidden F_name is stored as
    // F_Visible 0.
    QCOMPARE(db().scalar("select F_Order from cfg_Grid where F_name = 'assetmain' and F_FieldName = 'F_spec'")
                 .toInt(),
             0);
    QCOMPARE(db().scalar("select F_Visible from cfg_Grid where F_name = 'assetmain' and F_FieldName = 'F_name'")
                 .toInt(),
             0);

    DataGrid again;
    // Reloading with the lower-case key must give back every column as it was before the save.
    m_dm->LoadGridLayout(&again, "assetmain");
    const QList<GridColumn> after = again.columns();
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        // Field names are compared ignoring case, because F_CODE was saved against the stored
        // F_code.
        QCOMPARE(after.at(i).fieldName.toLower(), before.at(i).fieldName.toLower());
        QCOMPARE(after.at(i).caption, before.at(i).caption);
        QCOMPARE(after.at(i).width, before.at(i).width);
        QCOMPARE(after.at(i).visible, before.at(i).visible);
        QCOMPARE(after.at(i).displayFormat, before.at(i).displayFormat);
        QCOMPARE(after.at(i).footerType, before.at(i).footerType);
        QCOMPARE(after.at(i).footerValue, before.at(i).footerValue);
    }
    // The moved column comes back first, under its stored spelling.
    QCOMPARE(after.at(0).fieldName, QString("F_spec"));
    QCOMPARE(after.at(again.columnIndex("F_code")).alignment, int(GridColumn::AlignCenter));
}

void TestDataGrid::layoutKeyWithoutRowsKeepsColumns()
{
    DataGrid grid;
    grid.setColumns(assetColumns());
    // A key with no rows leaves the grid's own six columns untouched.
    m_dm->LoadGridLayout(&grid, "no_such_layout");
    QCOMPARE(grid.columnCount(), 6);
    QCOMPARE(grid.column(0).fieldName, QString("F_code"));

    // Rows with an empty field name are skipped.
    db().exec("insert into cfg_Grid(F_name,F_FieldName,F_Caption,F_Width,F_Visible,F_ReadOnly,F_Order,F_Alignment,"
              "F_DisplayFormat,F_FooterValue,F_FooterType) values "
              "('testkey','','空',50,1,1,0,0,'','',0),"
              "('testkey','F_name','名称',77,1,1,1,9,'','',5)");
    // Loading "TestKey" replaces all six columns with the single usable row.
    m_dm->LoadGridLayout(&grid, "TestKey");
    QCOMPARE(grid.columnCount(), 1);
    QCOMPARE(grid.column(0).caption, QString("名称"));
    QCOMPARE(grid.column(0).width, 77);
    // The out-of-range alignment 9 and footer type 5 fall back to AlignAuto and FooterNone, and no
    // message is raised.
    QCOMPARE(grid.column(0).alignment, int(GridColumn::AlignAuto)); // 9: the default
    QCOMPARE(grid.column(0).footerType, int(GridColumn::FooterNone)); // 5: none
    QVERIFY(m_msg->messages.isEmpty());
}

// ---------------------------------------------------------------- dialogs

void TestDataGrid::chooserReturnsFlagsAndCancelNothing()
{
    DataGrid grid;
    grid.setColumns({col("F_code", "编码"), col("F_name", "名称"), col("F_1", "资产折旧|一月")});
    grid.setColumnVisible(1, false);

    TFrmDispFieldXZ dlg;
    QCOMPARE(dlg.windowTitle(), QString("字段列表"));
    // Without a close button or system menu, the dialog ends only through its buttons or Escape.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowSystemMenuHint));
    // setGrid lists every column, hidden ones included, in grid order. Each item is ticked when
    // its column is visible, and grouped captions are shown joined.
    dlg.setGrid(&grid);
    auto *list = dlg.findChild<QListWidget *>("CheckListBox1");
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QCOMPARE(dlg.itemText(2), QString("资产折旧 / 一月"));
    QVERIFY(dlg.isChecked(0) && !dlg.isChecked(1) && dlg.isChecked(2));
    dlg.show();
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    // OK gives one "0" or "1" per column, in column order, and hides the dialog.
    dlg.findChild<QPushButton *>("btnOK")->click();
    QCOMPARE(dlg.result(), QStringList({"0", "1", "1"}));
    QVERIFY(!dlg.isVisible());

    TFrmDispFieldXZ esc;
    esc.setGrid(&grid);
    esc.show();
    // Escape leaves the result empty, the same as cancelling.
    QTest::keyClick(&esc, Qt::Key_Escape);
    QVERIFY(esc.result().isEmpty());
    QCOMPARE(esc.findChild<QPushButton *>("btnCancel")->text(), QString("取消"));
}

void TestDataGrid::chooseGridColumnsAppliesTheChoice()
{
    DataGrid grid;
    grid.setColumns({col("F_code", "编码"), col("F_name", "名称"), col("F_spec", "规格")});
    // Confirm with the first column unticked.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFrmDispFieldXZ *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->setChecked(0, false);
        dlg->findChild<QPushButton *>("btnOK")->click();
    });
    // Confirming with column 0 unticked hides it and leaves the others visible.
    m_dm->ChooseGridColumns(&grid);
    QVERIFY(!grid.isColumnVisible(0));
    QVERIFY(grid.isColumnVisible(1) && grid.isColumnVisible(2));

    // Cancelled: nothing changes, even with ticks changed.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFrmDispFieldXZ *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->setChecked(0, true);
        dlg->setChecked(2, false);
        dlg->findChild<QPushButton *>("btnCancel")->click();
    });
    // Cancelled, the changed ticks are discarded and the visibility stays as it was.
    m_dm->ChooseGridColumns(&grid);
    QVERIFY(!grid.isColumnVisible(0));
    QVERIFY(grid.isColumnVisible(2));

    // Everything hidden stays hidden until chosen again.
    grid.applyVisibilityList({"0", "0", "0"});
    QVERIFY(!grid.isColumnVisible(0) && !grid.isColumnVisible(1) && !grid.isColumnVisible(2));
    // The grid's pop-up item goes the same way.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFrmDispFieldXZ *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->setChecked(1, true);
        dlg->findChild<QPushButton *>("btnOK")->click();
    });
    // The grid's own action opens the same chooser, and its OK applies the ticks in the same way.
    grid.chooseColumnsAction()->trigger();
    QVERIFY(grid.isColumnVisible(1));
    QCOMPARE(grid.chooseColumnsAction()->text(), QString("显示字段列表"));
    QCOMPARE(grid.saveLayoutAction()->text(), QString("保存当前设置"));
}

void TestDataGrid::sortDialogBuildsText()
{
    DataGrid grid;
    grid.setColumns({col("F_Code", "编码"), col("F_name", "名称"), col("F_spec", "规格"), col("F_amount", "数量")});
    TfrmRowArrangeGl dlg;
    QCOMPARE(dlg.windowTitle(), QString("排序对话框"));
    // One row per grid column, titled with its caption. Every row starts with no direction.
    dlg.setGrid(&grid);
    QCOMPARE(dlg.findChild<QLabel *>("Label1")->text(),
             QString("提示：双击空白处切换排序方式（升降无），单击上下移动键调整优先顺序"));
    auto *list = dlg.findChild<QTreeWidget *>("ValueListEditor1");
    QVERIFY(list);
    QCOMPARE(dlg.rowCount(), 4);
    QCOMPARE(dlg.rowTitle(1), QString("名称"));
    QCOMPARE(dlg.rowValue(1), QString());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    // A real double click cycles empty -> 升序 -> 降序 -> empty.
    const QRect r = list->visualItemRect(list->topLevelItem(1));
    // A user's double click: press, release, press, double click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(dlg.rowValue(1), QString("升序"));
    dlg.cycleRow(1);
    QCOMPARE(dlg.rowValue(1), QString("降序"));
    dlg.cycleRow(1);
    QCOMPARE(dlg.rowValue(1), QString());

    dlg.cycleRow(0); // 编码 ascending
    dlg.cycleRow(3);
    dlg.cycleRow(3); // 数量 descending
    // Field names come out in lower case (F_Code becomes f_code), in row order. Only rows with a
    // direction are included, each followed by a comma.
    QCOMPARE(dlg.sortText(), QString("f_code ASC,f_amount DESC,"));

    // "上移" three times brings 数量 from the last line to the top.
    dlg.setCurrentRow(3);
    dlg.findChild<QPushButton *>("btnUp")->click();
    QCOMPARE(dlg.currentRow(), 2);
    dlg.findChild<QPushButton *>("btnUp")->click();
    dlg.findChild<QPushButton *>("btnUp")->click();
    QCOMPARE(dlg.currentRow(), 0);
    QCOMPARE(dlg.rowTitle(0), QString("数量"));
    QCOMPARE(dlg.rowValue(0), QString("降序"));
    // Up on the first row and Down on the last row change nothing.
    dlg.findChild<QPushButton *>("btnUp")->click(); // first line: nothing
    QCOMPARE(dlg.rowTitle(0), QString("数量"));
    QCOMPARE(dlg.sortText(), QString("f_amount DESC,f_code ASC,"));
    dlg.setCurrentRow(3);
    dlg.findChild<QPushButton *>("btnDown")->click(); // last line: nothing
    QCOMPARE(dlg.rowTitle(3), QString("规格"));
    // A drag to a new place.
    dlg.moveRow(1, 3);
    QCOMPARE(dlg.rowTitle(3), QString("编码"));
    QCOMPARE(dlg.sortText(), QString("f_amount DESC,f_code ASC,"));
    // Moving 编码 back to the top puts its key first in the text.
    dlg.moveRow(3, 0);
    QCOMPARE(dlg.sortText(), QString("f_code ASC,f_amount DESC,"));

    dlg.findChild<QPushButton *>("btnOK")->click();
    QCOMPARE(dlg.result(), QString("f_code ASC,f_amount DESC,"));

    TfrmRowArrangeGl cancelled;
    cancelled.setGrid(&grid);
    cancelled.cycleRow(0);
    cancelled.show();
    cancelled.findChild<QPushButton *>("btnCancel")->click();
    // Cancel gives an empty result even though row 0 was given a direction.
    QCOMPARE(cancelled.result(), QString());
}

void TestDataGrid::sortDialogSameTitleAndEmptyText()
{
    // The statement's own order is b, c, a.
    for (const char *n : {"b", "c", "a"})
        db().exec("insert into t_Assets(F_name,F_spec) values(?,?)", {QString(n), QString("s") + n});
    DataGrid grid;
    // Both columns carry the same caption.
    grid.setColumns({col("F_name", "名称"), col("F_spec", "名称")});
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));

    TfrmRowArrangeGl dlg;
    dlg.setGrid(&grid);
    dlg.setRowValue(1, "降序"); // the second column of the same title
    QCOMPARE(dlg.sortText(), QString("f_name DESC,"));
    QVERIFY(grid.setSortText(dlg.sortText()));
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"c", "b", "a"}));

    // Nothing directed: the empty text, which clears the order.
    TfrmRowArrangeGl none;
    none.setGrid(&grid);
    none.show();
    none.findChild<QPushButton *>("btnOK")->click();
    QCOMPARE(none.result(), QString());
    QVERIFY(grid.setSortText(none.result()));
    QCOMPARE(grid.sortText(), QString());
    QCOMPARE(grid.sortMarker(0), DataGrid::NoMarker);
    QCOMPARE(columnValues(grid, "F_name"), QStringList({"b", "c", "a"}));
}

// ---------------------------------------------------------------- printing

void TestDataGrid::printerRendersAllRowsToPdf()
{
    fillAssets(db(), 300);
    DataGrid grid;
    QList<GridColumn> cols = assetColumns();
    // Two grouped columns are added so the printed header has a group title.
    cols << col("F_mainID", "资产折旧|一月", 80, 2, "0.00") << col("F_UseYears", "资产折旧|二月", 80, 2);
    grid.setColumns(cols);
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    grid.setHighlightWhenTrue("F_delFlag");

    QTemporaryDir dir;
    // Each print option is rendered to its own PDF, and the PDF text is checked.
    for (int option : {0, 1}) {
        GridPrinter printer(&grid);
        printer.setTitle("资产明细表");
        printer.setOption(option);
        printer.setHeaderText("单位：测试公司");
        // The footer text "date" is turned into the print-date line, using the date set with
        // setPrintDate.
        printer.setFooterText("date");
        printer.setPrintDate(QDate(2024, 5, 1));
        QCOMPARE(printer.pageFooterText(), QString("打印日期：2024年05月01日"));
        const QString file = dir.filePath(QString("grid%1.pdf").arg(option));
        QString error;
        QVERIFY2(printer.renderToPdf(file, &error), qPrintable(error));
        const QString text = pdfText(file);
        QVERIFY2(text.contains("资产明细表"), qPrintable(text.left(400)));
        QVERIFY(text.contains("打印日期：2024年05月01日"));
        QVERIFY(text.contains("单位：测试公司"));
        QVERIFY(text.contains("资产折旧"));
        // Every row, first and last, and the footer sum: 1.5 * 45150 = 67725.
        QVERIFY(text.contains(code(1)));
        QVERIFY(text.contains(code(300)));
        QVERIFY(text.contains("￥67,725.00"));
        // 300 rows do not fit on one page; every page repeats the header.
        QVERIFY(text.count("单位：测试公司") >= 2);
    }

    // Blank header and footer texts print nothing.
    QCOMPARE(GridPrinter::footerTextFor("  ", QDate(2024, 5, 1)), QString());
    QCOMPARE(GridPrinter::footerTextFor("制表人：张三", QDate(2024, 5, 1)), QString("制表人：张三"));
}

void TestDataGrid::printGridHandsSettingsToThePreview()
{
    fillAssets(db(), 3);
    DataGrid grid;
    grid.setColumns(assetColumns());
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets")));
    QString title, header, footer;
    int option = -1;
    int pages = 0;
    QTemporaryDir dir;
    // With a preview handler set, PrintGrid hands the configured printer to it instead of showing
    // a preview. The handler captures the settings and renders one PDF.
    GridPrinter::setPreviewHandler([&](GridPrinter &p) {
        title = p.title();
        option = p.option();
        header = p.pageHeaderText();
        footer = p.pageFooterText();
        pages = p.renderToPdf(dir.filePath("preview.pdf")) ? 1 : 0;
    });
    // The footer "date" and the blank header "   " check that PrintGrid uses the same text rules
    // as footerTextFor.
    m_dm->PrintGrid(&grid, "资产列表", 0, "date", "   ");
    // The handler is removed at once so no later print reaches this lambda, whose captured locals
    // are about to go.
    GridPrinter::setPreviewHandler(nullptr);
    QCOMPARE(title, QString("资产列表"));
    QCOMPARE(option, 0);
    QCOMPARE(header, QString());
    // No print date was set, so the footer uses the current date.
    QCOMPARE(footer, "打印日期：" + QDate::currentDate().toString("yyyy年MM月dd日"));
    QCOMPARE(pages, 1);
}

// ---------------------------------------------------------------- looks

void TestDataGrid::screenshots()
{
    // Screenshots are written only when TOREVAL_SHOT_DIR is set, and only in the SQLite run.
    const QString out = qEnvironmentVariable("TOREVAL_SHOT_DIR");
    if (out.isEmpty())
        QSKIP("set TOREVAL_SHOT_DIR to write screenshots");
    if (engineIsPostgres())
        QSKIP("screenshots come from the SQLite run");
    QDir().mkpath(out);
    fillAssets(db(), 5000);
    DataGrid grid;
    grid.setObjectName("DBGridEh1");
    QList<GridColumn> cols = assetColumns();
    // Inserting the grouped columns at 4 and 5 pushes F_amount and F_OriginValue to positions 6
    // and 7.
    cols.insert(4, col("F_mainID", "资产折旧|一月", 80, 2, "￥,0.00", GridColumn::FooterSum));
    cols.insert(5, col("F_UseYears", "资产折旧|二月", 80, 2, QString(), GridColumn::FooterSum));
    grid.setColumns(cols);
    grid.setHighlightWhenTrue("F_delFlag");
    // 5000 rows are filled, but the statement shows only F_mainID up to 1000.
    QVERIFY(grid.open(db(), RowSource("select * from t_Assets where F_mainID <= ?", {1000})));
    grid.resize(760, 380);
    grid.show();
    // Two clicks on column 1 leave F_name sorted descending with its marker shown.
    grid.clickTitle(1);
    grid.clickTitle(1);
    grid.setCurrentRow(3);
    QVERIFY(grid.grab().save(out + "/grid.png"));
    // The second shot is scrolled 120 px to the right.
    grid.view()->horizontalScrollBar()->setValue(120);
    QVERIFY(grid.grab().save(out + "/grid_scrolled.png"));

    TFrmDispFieldXZ chooser;
    chooser.setGrid(&grid);
    chooser.show();
    QVERIFY(chooser.grab().save(out + "/chooser.png"));

    TfrmRowArrangeGl sorter;
    sorter.setGrid(&grid);
    // Row 0 is set ascending, and two cycles set row 2 descending.
    sorter.cycleRow(0);
    sorter.cycleRow(2);
    sorter.cycleRow(2);
    sorter.setCurrentRow(2);
    sorter.show();
    QVERIFY(sorter.grab().save(out + "/sortdialog.png"));

    GridPrinter printer(&grid);
    printer.setTitle("资产明细表");
    printer.setFooterText("date");
    printer.setHeaderText("单位：测试公司");
    QVERIFY(printer.renderToPdf(out + "/grid.pdf"));
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
