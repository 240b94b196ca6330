// Lists read page by page (the grids, the history list, the query windows, the operation log)
// over rows whose sort keys tie, as codes left empty by an import do: every row comes exactly
// once, however the engine breaks the ties of one read.
#include "TestSupport.h"

#include "db/AssetStore.h"
#include "db/GridReader.h"
#include "db/LogStore.h"
#include "db/QueryStore.h"

#include <QSet>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

constexpr int kRows = 1500;
constexpr int kPage = 256;

// The rows of the list read in pages of kPage in its own order (as a grid reads it), each
// given by its key field.
QStringList pagedKeys(Database &db, const RowSource &st, const QString &keyField)
{
    QStringList keys;
    GridReader reader(db, st);
    const QString order = GridReader::orderClause(st.pagingOrder());
    QSqlRecord fields;
    for (qint64 offset = 0;; offset += kPage) {
        const QVector<QVector<QVariant>> rows = reader.page(order, offset, kPage, &fields);
        const int key = fields.indexOf(keyField);
        if (key < 0)
            return {QStringLiteral("no field %1").arg(keyField)};
        for (const QVector<QVariant> &row : rows)
            keys << row.at(key).toString();
        if (rows.size() < kPage)
            return keys;
    }
}

} // namespace

class TestPaging : public QObject
{
    Q_OBJECT
private slots:
    void init() { TOREVAL_REQUIRE_ENGINE(); }
    void initTestCase();
    void cleanupTestCase();
    void pagesNeitherRepeatNorSkipTiedRows_data();
    void pagesNeitherRepeatNorSkipTiedRows();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestPaging::initTestCase()
{
    if (engineIsPostgres() && !postgresAvailable())
        return;
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    Database &db = m_db->db();
    Transaction tx(db);
    // kRows scrapped assets of one department and category, all without a code; the first of
    // them carries kRows of each kind of record, all of the same code and day.
    for (int i = 0; i < kRows; ++i)
        db.exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_delFlag) values('', ?, '\\\\设备', '财务科', 1)",
                {QStringLiteral("资产%1").arg(i)});
    const int first = db.scalar("select min(F_ID) from t_Assets").toInt();
    db.exec("update t_Assets set F_mainID = F_ID, F_delFlag = 0 where F_ID = ?", {first});
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i);
        db.exec("insert into t_BGrec(F_mainID, F_ZCcode, F_BGdate) values(?, '', '2024-05-01')", {first});
        db.exec("insert into t_AssetJY(F_mainID, F_ZCcode, F_JYdate) values(?, '', '2024-05-01')", {first});
        db.exec("insert into t_AssetXL(F_mainID, F_ZCcode, F_memo1) values(?, '', ?)", {first, n});
        db.exec("insert into T_SetREC(F_mainID, F_name) values(?, ?)", {first, n});
        db.exec("insert into T_FileREC(F_mainID, F_fileName) values(?, ?)", {first, n});
        db.exec("insert into LogRec(F_EmpName, F_OperType, F_OperDate, F_OperTime) values('admin', '登录', "
                "'2024-05-01', '09:00:00')");
    }
    tx.commit();
    if (engineIsPostgres())
        db.exec("analyze");
}

void TestPaging::cleanupTestCase()
{
    m_db.reset();
}

void TestPaging::pagesNeitherRepeatNorSkipTiedRows_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("rows");
    QTest::newRow("history list, ordered by code") << 0 << "F_ID" << kRows - 1;
    QTest::newRow("asset picker, ordered by code and category") << 1 << "F_ID" << kRows;
    QTest::newRow("change query, ordered by code") << 2 << "F_ID" << kRows;
    QTest::newRow("loan query, ordered by code") << 3 << "F_ID" << kRows;
    QTest::newRow("repair query, ordered by code") << 4 << "F_memo1" << kRows;
    QTest::newRow("accessory query, ordered by code") << 5 << "s_name" << kRows;
    QTest::newRow("document query, ordered by code") << 6 << "fl_fileName" << kRows;
    QTest::newRow("operation log, ordered by day and time") << 7 << "F_ID" << kRows;
}

void TestPaging::pagesNeitherRepeatNorSkipTiedRows()
{
    QFETCH(int, list);
    QFETCH(QString, key);
    QFETCH(int, rows);
    QVERIFY(m_db);
    RowSource st;
    AssetFilter assets;
    assets.scrapped = AssetFilter::Scrapped::Include;
    switch (list) {
    case 0:
        assets.scrapped = AssetFilter::Scrapped::Only;
        assets.orderBy = {QStringLiteral("F_Code")};
        st = AssetStore::listStatement(assets);
        break;
    case 1:
        assets.orderBy = {QStringLiteral("F_code"), QStringLiteral("F_type")};
        st = AssetStore::listStatement(assets);
        break;
    case 7: {
        st = LogStore::listStatement({QDate(2024, 1, 1), QDate(2024, 12, 31), {}, {}});
        break;
    }
    default: {
        const QueryStore::Records kinds[] = {QueryStore::Records::Changes, QueryStore::Records::Loans,
                                             QueryStore::Records::Repairs, QueryStore::Records::Accessories,
                                             QueryStore::Records::Documents};
        st = QueryStore::recordStatement(kinds[list - 2], DeptScope(), {});
        break;
    }
    }
    const QStringList keys = pagedKeys(m_db->db(), st, key);
    QCOMPARE(keys.size(), rows);
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), rows);
}

QTEST_GUILESS_MAIN(TestPaging)
#include "tst_paging.moc"
