// The grid that paints first and counts later, on the engine under test: open() returns with
// the first page, the row count and footer sums arrive from another connection off the GUI
// thread, a result that fits in the first page is complete at once, and the count of an older
// statement (cancelled or slower) never replaces the count of the statement shown now.
// The page after the one shown is read ahead off the GUI thread. Also: a pass over the whole
// result reads one ordered stream.
#include "TestSupport.h"

#include "ui/common/DataGrid.h"
#include "ui/common/GridColumn.h"
#include "ui/common/GridModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QThreadPool>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

// Rows 1..n with F_amount = 2 * F_ID, made by the statement itself.
QString numbers(int n)
{
    return QStringLiteral("with recursive n(F_ID) as (select 1 union all select F_ID + 1 from n where F_ID < %1) "
                          "select F_ID, F_ID * 2 as F_amount from n")
        .arg(n);
}

GridColumn sumColumn()
{
    GridColumn c(QStringLiteral("F_amount"), QStringLiteral("金额"));
    c.footerType = GridColumn::FooterSum;
    return c;
}

} // namespace

class TstGridTotals : public QObject
{
    Q_OBJECT

private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }

    void firstPageNowCountLater()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        GridModel m;
        QAbstractItemModelTester tester(&m);
        m.setColumns({GridColumn(QStringLiteral("F_ID"), QStringLiteral("序号")), sumColumn()});
        m.setTotalsInBackground(true);
        QSignalSpy arrived(&m, &GridModel::totalsChanged);
        QVERIFY(m.open(t.db(), RowSource(numbers(1000))));
        QCOMPARE(m.rowCount(), GridModel::kPageSize);
        QCOMPARE(m.value(0, QStringLiteral("F_ID")).toInt(), 1);
        QVERIFY(m.waitForTotals());
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(m.rowCount(), 1000);
        QCOMPARE(m.footerSum(1).toDouble(), 1000.0 * 1001.0); // 2 * (1 + ... + 1000)
        // The page after the first was read ahead off the GUI thread: showing it reads nothing.
        QCOMPARE(m.pagesFetched(), 1);
        QTRY_VERIFY(m.cachedPages() >= 2);
        QCOMPARE(m.value(300, QStringLiteral("F_ID")).toInt(), 301);
        QCOMPARE(m.pagesFetched(), 1);
        QCOMPARE(m.value(999, QStringLiteral("F_ID")).toInt(), 1000);
        QCOMPARE(m.pagesFetched(), 2); // a jump is read at once (pages 2 and 1 ahead of it)

        // A result that fits in the first page is counted and summed at once.
        QVERIFY(m.open(t.db(), RowSource(numbers(10))));
        QVERIFY(!m.totalsPending());
        QCOMPARE(m.rowCount(), 10);
        QCOMPARE(m.footerSum(1).toDouble(), 110.0);

        // A refresh counts again.
        QVERIFY(m.open(t.db(), RowSource(numbers(300))));
        QVERIFY(m.refresh());
        QVERIFY(m.waitForTotals());
        QCOMPARE(m.rowCount(), 300);
        QCOMPARE(m.footerSum(1).toDouble(), 300.0 * 301.0);
    }

    void anOlderCountNeverReplacesANewerOne()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        GridModel m;
        m.setColumns({sumColumn()});
        m.setTotalsInBackground(true);
        // A slow count (millions of rows) is overtaken by the next statement's quick one,
        // and a quick count arriving after the next statement has opened is dropped.
        for (int slowFirst = 0; slowFirst < 2; ++slowFirst) {
            QVERIFY(m.open(t.db(), RowSource(numbers(slowFirst ? 3000000 : 700))));
            QVERIFY(m.open(t.db(), RowSource(numbers(500))));
            QVERIFY(m.waitForTotals());
            QCOMPARE(m.rowCount(), 500);
            QTest::qWait(slowFirst ? 2500 : 300); // the older count, if it still came, must change nothing
            QCOMPARE(m.rowCount(), 500);
            QCOMPARE(m.footerSum(0).toDouble(), 500.0 * 501.0);
        }
        // Closing drops a count under way.
        QVERIFY(m.open(t.db(), RowSource(numbers(900))));
        m.close();
        QTest::qWait(300);
        QCOMPARE(m.rowCount(), 0);
    }

    // The counts of a grid, and its pages read ahead, run on connections the grid keeps: a new
    // list opens no connection.
    void eachCountReusesTheGridsConnection()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        GridModel m;
        m.setColumns({sumColumn()});
        m.setTotalsInBackground(true);
        QVERIFY(m.open(t.db(), RowSource(numbers(1000))));
        QVERIFY(m.waitForTotals());
        QTRY_VERIFY(m.cachedPages() >= 2); // the page after the first, read ahead
        const int made = Database::connectionsMade();
        for (const int n : {600, 700, 800}) {
            QVERIFY(m.open(t.db(), RowSource(numbers(n))));
            QVERIFY(m.waitForTotals());
            QCOMPARE(m.rowCount(), n);
            QCOMPARE(m.footerSum(0).toDouble(), double(n) * (n + 1));
            QTRY_VERIFY(m.cachedPages() >= 2);
        }
        QCOMPARE(Database::connectionsMade(), made);
    }

    // A jump far down (End, or the scroll bar dragged to the bottom) is read off the GUI thread
    // as well: the rows show empty until the page arrives, and the grid tells its new current
    // row only once that row is there. No page is read on the GUI thread for it.
    void aFarJumpIsReadOffTheGuiThread()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        DataGrid grid;
        grid.setColumns({GridColumn(QStringLiteral("F_ID"), QStringLiteral("序号")), sumColumn()});
        GridModel &m = *grid.model();
        m.setTotalsInBackground(true);
        QAbstractItemModelTester tester(&m);
        QVERIFY(grid.open(t.db(), RowSource(numbers(100000))));
        QVERIFY(m.waitForTotals());
        QCOMPARE(m.rowCount(), 100000);
        QTRY_VERIFY(m.rowReady(GridModel::kPageSize)); // the page after the first, read ahead
        const int pagesBefore = m.pagesFetched();

        QSignalSpy current(&grid, &DataGrid::currentRowChanged);
        const int last = 99999;
        grid.view()->setCurrentIndex(m.index(last, 0)); // what End does
        QVERIFY(!m.rowReady(last));
        QCOMPARE(current.count(), 0);
        QCOMPARE(m.index(last, 0).data().toString(), QString()); // an empty row for now
        QCOMPARE(m.index(last, 1).data().toString(), QString());
        QTRY_COMPARE(m.index(last, 0).data().toString(), QStringLiteral("100000"));
        QCOMPARE(m.index(last, 1).data().toString(), QStringLiteral("200000"));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toInt(), last);
        QCOMPARE(grid.currentRow(), last);
        // The page before it follows off the GUI thread too.
        QTRY_VERIFY(m.rowReady(last - GridModel::kPageSize));
        QCOMPARE(m.index(last - GridModel::kPageSize, 0).data().toString(), QString::number(last + 1 - GridModel::kPageSize));
        QCOMPARE(m.pagesFetched(), pagesBefore);

        // The scroll bar dragged to the middle: painting asks for rows there, and gets them
        // from the reader thread.
        const int middle = 50000;
        QCOMPARE(m.index(middle, 0).data().toString(), QString());
        QTRY_COMPARE(m.index(middle, 0).data().toString(), QString::number(middle + 1));
        QCOMPARE(m.pagesFetched(), pagesBefore);
        // A program that asks for a value still gets it at once.
        QCOMPARE(m.value(70000, QStringLiteral("F_ID")).toInt(), 70001);
        QCOMPARE(m.pagesFetched(), pagesBefore + 1);
    }

    // Painting hands parts of its work to the application's global thread pool and waits for
    // them: a count must not sit there. On PostgreSQL a count overtaken by the next statement
    // is cancelled on the server instead of running to its end.
    void aCountLeavesTheGlobalPoolFreeAndIsCancelledOnTheServer()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        GridModel m;
        m.setColumns({sumColumn()});
        m.setTotalsInBackground(true);
        // Tens of millions of rows to count, far longer than this test waits; without an F_ID
        // the pages keep the statement's order and read only their own rows.
        const QString slow = QStringLiteral("with recursive n(k) as (select 1 union all select k + 1 from n where "
                                            "k < 50000000) select k as F_no, k * 2 as F_amount from n");
        QVERIFY(m.open(t.db(), RowSource(slow)));
        QVERIFY(m.totalsPending());
        QTest::qWait(300); // the count is under way
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        if (t.db().engine() == Engine::SQLite) {
            QVERIFY(m.open(t.db(), RowSource(numbers(500))));
            QVERIFY(m.waitForTotals());
            QCOMPARE(m.rowCount(), 500);
            return;
        }
        auto running = [&] {
            return t.db()
                .scalar(QStringLiteral("select count(*) from pg_stat_activity where state = 'active' and "
                                       "pid <> pg_backend_pid() and query like ?"),
                        {QStringLiteral("%k < 50000000%")})
                .toInt();
        };
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 5000);
        QVERIFY(m.open(t.db(), RowSource(numbers(500))));
        QVERIFY(m.waitForTotals());
        QCOMPARE(m.rowCount(), 500);
        QCOMPARE(m.footerSum(0).toDouble(), 500.0 * 501.0);
        QTRY_COMPARE_WITH_TIMEOUT(running(), 0, 5000);
    }

    // A statement that orders its own rows gets its fields from its first page: the grid
    // knows them, can sort by them, and its pages follow the statement's order.
    void anOrderedStatementGetsItsFieldsFromItsFirstPage()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        for (const int rows : {0, 1000}) {
            GridModel m;
            QAbstractItemModelTester tester(&m);
            m.setColumns({GridColumn(QStringLiteral("F_ID"), QStringLiteral("序号")), sumColumn()});
            m.setTotalsInBackground(true);
            QVERIFY(m.open(t.db(), RowSource(numbers(rows) + QStringLiteral(" where F_ID <= %1").arg(rows))
                                      .orderBy(QStringLiteral("F_ID"), true)
                                      .keyedBy({QStringLiteral("F_ID")})));
            QCOMPARE(m.fieldNames().size(), 2);
            QCOMPARE(m.fieldIndex(QStringLiteral("f_amount")), 1);
            QVERIFY(m.waitForTotals());
            QCOMPARE(m.rowCount(), rows);
            QCOMPARE(m.footerSum(1).toDouble(), double(rows) * (rows + 1));
            if (rows == 0)
                continue;
            QCOMPARE(m.cellText(0, 0), QStringLiteral("1000"));
            QCOMPARE(m.value(999, QStringLiteral("F_amount")).toInt(), 2);
            QVERIFY(m.setSort({{QStringLiteral("F_amount"), false}}));
            QCOMPARE(m.value(0, QStringLiteral("F_ID")).toInt(), 1);
        }
    }

    // A page asked for under one order and overtaken by another order before it arrives is
    // dropped: the rows shown are always those of the order shown.
    void aPageOfAnOlderOrderIsDropped()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        GridModel m;
        QAbstractItemModelTester tester(&m);
        m.setColumns({GridColumn(QStringLiteral("F_ID"), QStringLiteral("序号")), sumColumn()});
        m.setTotalsInBackground(true);
        QVERIFY(m.open(t.db(), RowSource(numbers(2000))));
        QVERIFY(m.waitForTotals());
        QVERIFY(!m.rowReady(1500));
        m.requestRow(1500); // in the statement's order: 1501 there
        QVERIFY(m.setSort({{QStringLiteral("F_ID"), true}}));
        QVERIFY(!m.rowReady(1500));
        m.requestRow(1500); // descending: 2000 - 1500
        QTRY_VERIFY_WITH_TIMEOUT(m.rowReady(1500), 20000);
        QTest::qWait(200); // time for the older page to arrive as well
        QCOMPARE(m.value(1500, QStringLiteral("F_ID")).toInt(), 500);
        QCOMPARE(m.index(1499, 0).data().toString(), QStringLiteral("501"));
    }

    void wholeResultIsOneOrderedStream()
    {
        TestDatabase t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        GridModel m;
        m.setColumns({sumColumn()});
        QVERIFY(m.open(t.db(), RowSource(numbers(12000))));
        QVERIFY(m.setSort({{QStringLiteral("F_amount"), true}}));
        const int pagesBefore = m.pagesFetched();
        qint64 n = 0, previous = -1;
        bool ordered = true;
        QVERIFY(m.forEachRow([&](const QSqlRecord &r) {
            const qint64 amount = r.value(QStringLiteral("F_amount")).toLongLong();
            ordered = ordered && (previous < 0 || amount < previous);
            previous = amount;
            ++n;
            return true;
        }));
        QCOMPARE(n, qint64(12000));
        QVERIFY(ordered);
        QCOMPARE(m.pagesFetched(), pagesBefore); // no page of the grid was read for it

        QSqlQuery stream;
        QVERIFY(m.openRowStream(&stream));
        QVERIFY(stream.next());
        QCOMPARE(stream.value(m.fieldIndex(QStringLiteral("F_amount"))).toLongLong(), qint64(24000));
    }
};

QTEST_MAIN(TstGridTotals)
#include "tst_gridtotals.moc"
