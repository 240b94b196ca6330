// The record query windows and the asset detail statistics, driven through their named controls
// on the engine under test: records of scrapped or missing assets never listed, begins/contains
// rules, untrimmed memo boxes, date ranges with their own ticks, the category path, the change
// window's before-or-after filters, the loan window's applicant, location and borrowing
// department, the detail statistics' filters, its manufacture-date range and its join to the
// register, and its figures against the monthly engine on a demonstration register.
//
// Register (codes; all in service unless said):
//   1 QA-01  台式电脑   \\办公\电脑        设备科 user 张三 state 在用 address 三楼机房 built 2024-03-05
//   2 QB-02  打印机     \\办公\电脑配件    财务部 user 李四 state 闲置 address 二楼     built 1900-08-14
//   3 XQA-03 笔记本电脑 \\办公\电脑\笔记本 设备科 user 王张 state 在用 address 三楼     built NULL
//   4 QA-04  报废电脑   \\办公\电脑        设备科 scrapped
//   5 (no code) 扫描仪  \\办公\电脑配件    财务部
//   6 (no code) 扫描仪  \\办公\电脑配件    财务部   (two register rows share the empty code)
#include "KeyTyping.h"
#include "UsersTestFixture.h"

#include "core/Depreciation.h"
#include "db/DemoData.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridPrinter.h"
#include "ui/statistics/TfrmAssetBGcxtj.h"
#include "ui/statistics/TfrmAssetDetailTJ.h"
#include "ui/statistics/TfrmAssetJYcxtj.h"
#include "ui/statistics/TfrmAssetPJdetailTJ.h"
#include "ui/statistics/TfrmAssetWDdetailTJ.h"
#include "ui/statistics/TfrmAssetWXcxtj.h"
#include "ui/statistics/TickedDate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <cmath>

using namespace toreval;
using namespace toreval::test;

// Qt Test class whose slots each get a fresh register from init and lose it in cleanup, so no test
// sees records written by another.
class TestQueryWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void repairsListOnlyRecordsOfAssetsInService();
    void navigationKeysWorkFromAFilterBox();
    void repairFilters_data();
    void repairFilters();
    void changeFiltersMatchBeforeOrAfter();
    void loanBoxesSelectSomething();
    void accessoriesAndDocuments();
    void periodTextOfThePrintouts();
    void typedDatesSelectTheRecords_data();
    void typedDatesSelectTheRecords();
    void detailFilters_data();
    void detailFilters();
    void detailJoinListsEachAssetOnce();
    void detailFiguresAgreeWithTheEngine();

private:
    // Inserts one register row with a fixed start date, method and values; scrapped is stored as
    // F_delFlag 1, and an empty QVariant for built stores a NULL manufacture date, as for XQA-03.
    void addAsset(const char *code, const char *name, const char *type, const char *dept, const char *user,
                  const char *state, const char *address, const QVariant &built, bool scrapped)
    {
        m_env->db().exec("insert into t_Assets(F_code,F_name,F_type,F_useDept,F_user,F_useState,F_Address,F_buildDate,"
                         "F_begDate,F_Method,F_OriginValue,F_EndValue,F_UseYears,F_amount,F_delFlag) "
                         "values(?,?,?,?,?,?,?,?,'2023-05-10','平均年限法',12000,480,5,1,?)",
                         {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(type),
                          QString::fromUtf8(dept), QString::fromUtf8(user), QString::fromUtf8(state),
                          QString::fromUtf8(address), built, scrapped ? 1 : 0});
    }
    // Collects one field of every grid row as text; the loop checks isOpen before each row, so a
    // grid that was never opened gives an empty list instead of reading rows.
    template <class W> QStringList column(W &w, const char *field)
    {
        QStringList out;
        DataGrid *g = w.grid();
        for (int r = 0; g->isOpen() && r < g->rowCount(); ++r)
            out << g->value(r, QLatin1String(field)).toString();
        return out;
    }
    // Finds a TickedDate by object name, sets its date and then ticks it; a missing picker fails
    // the test and returns from this helper only, so the caller goes on.
    void tick(QWidget &w, const char *picker, const QDate &date)
    {
        auto *p = w.findChild<TickedDate *>(QLatin1String(picker));
        QVERIFY2(p, picker);
        p->setDate(date);
        p->setTicked(true);
    }
    // A line edit of that name wins; otherwise the control must be a combo box, whose edit text is
    // set so the typed text reaches the filter rather than a list item.
    void setText(QWidget &w, const QString &name, const QString &text)
    {
        if (auto *e = w.findChild<QLineEdit *>(name)) {
            e->setText(text);
            return;
        }
        auto *c = w.findChild<QComboBox *>(name);
        QVERIFY2(c, qPrintable(name));
        c->setEditText(text);
    }

    // Created in init and reset in cleanup, so each test starts from the six-row register below.
    std::unique_ptr<UsersEnv> m_env;
};

// Builds the shared fixture: six register rows, then repair, change, loan, accessory and document
// records that refer to assets by the ids listed in the register table above.
void TestQueryWindows::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
    addAsset("QA-01", "台式电脑", "\\\\办公\\电脑", "设备科", "张三", "在用", "三楼机房", "2024-03-05", false);
    addAsset("QB-02", "打印机", "\\\\办公\\电脑配件", "财务部", "李四", "闲置", "二楼", "1900-08-14", false);
    addAsset("XQA-03", "笔记本电脑", "\\\\办公\\电脑\\笔记本", "设备科", "王张", "在用", "三楼", QVariant(), false);
    addAsset("QA-04", "报废电脑", "\\\\办公\\电脑", "设备科", "张三", "在用", "三楼", "2024-03-05", true);
    addAsset("", "扫描仪", "\\\\办公\\电脑配件", "财务部", "李四", "在用", "二楼", "2024-01-01", false);
    addAsset("", "扫描仪", "\\\\办公\\电脑配件", "财务部", "李四", "在用", "二楼", "2024-01-01", false);
    Database &db = m_env->db();
    // The record tables and the detail grid refer to an asset through F_mainID, so each register
    // row is made to point at itself.
    db.exec("update t_Assets set F_mainID = F_ID");
    // Repairs: (asset id, sent, repaired, fault, description)
    const struct
    {
        int asset;
        const char *sent;
        const char *repaired;
        const char *fault;
        const char *desc;
    } repairs[] = {{1, "2024-05-01", "2024-05-03", "电源 坏", "更换电源"},
                   {2, "2024-05-10", "2024-05-20", "电源坏", "清洁"},
                   {3, "2024-05-31", "2024-06-02", "屏幕", "更换屏幕"},
                   {4, "2024-05-15", "2024-05-16", "报废机器", "无"},
                   {99, "2024-05-15", "2024-05-16", "已删除的资产", "无"}};
    // Every repair costs 100, so the three repairs of assets in service total 300, the footer
    // figure checked below; asset 4 is scrapped and asset 99 has no register row.
    for (const auto &r : repairs)
        db.exec("insert into t_AssetXL(F_mainID,F_SendDate,F_WXdate,F_memo1,F_memo2,F_WXprice) values(?,?,?,?,?,100)",
                {r.asset, r.sent, r.repaired, QString::fromUtf8(r.fault), QString::fromUtf8(r.desc)});
    // Changes: custodian before -> after
    db.exec("insert into t_BGrec(F_mainID,F_ZCcode,F_ZCname,F_BGdate,F_user,F_BGuser,F_useDept,F_BGuseDept) "
            "values(1,'QA-01','台式电脑','2024-05-02','张三','李四','设备科','财务部')");
    // QB-02 keeps its department and only its custodian changes, from 李四 to 王五.
    db.exec("insert into t_BGrec(F_mainID,F_ZCcode,F_ZCname,F_BGdate,F_user,F_BGuser,F_useDept,F_BGuseDept) "
            "values(2,'QB-02','打印机','2024-05-03','李四','王五','财务部','财务部')");
    // This change belongs to the scrapped QA-04 and carries no departments; it must never be
    // listed.
    db.exec("insert into t_BGrec(F_mainID,F_ZCcode,F_ZCname,F_BGdate,F_user,F_BGuser) "
            "values(4,'QA-04','报废电脑','2024-05-03','张三','李四')");
    // Loans
    db.exec("insert into t_AssetJY(F_mainID,F_ZCcode,F_ZCname,F_JYname,F_JYdept,F_JYdate,F_NHdate,F_GHdate,F_EmpName,"
            "F_EmpName1,F_Amount) values(1,'QA-01','台式电脑','赵六','销售部','2024-05-01','2024-06-01','1900-08-14',"
            "'钱经理','孙会计',1)");
    // QA-01's loan above has the return date 1900-08-14, the stored empty date; QB-02's is
    // 2024-05-19, the only real return date.
    db.exec("insert into t_AssetJY(F_mainID,F_ZCcode,F_ZCname,F_JYname,F_JYdept,F_JYdate,F_NHdate,F_GHdate,F_EmpName,"
            "F_EmpName1,F_Amount) values(2,'QB-02','打印机','周七','研发部','2024-05-05','2024-05-20','2024-05-19',"
            "'李处长','吴出纳',2)");
    // A loan of the scrapped QA-04 with no department, return date or approvers; no query may list
    // it.
    db.exec("insert into t_AssetJY(F_mainID,F_ZCcode,F_ZCname,F_JYname,F_JYdate,F_Amount) "
            "values(4,'QA-04','报废电脑','赵六','2024-05-01',1)");
    // Accessories and documents
    db.exec("insert into T_SetREC(F_mainID,F_code,F_name,F_amount,F_price,F_totalprice) values(1,'P1','内存条',2,150,300)");
    db.exec("insert into T_SetREC(F_mainID,F_code,F_name,F_amount,F_price,F_totalprice) values(3,'P2','电池',1,200,200)");
    db.exec("insert into T_SetREC(F_mainID,F_code,F_name,F_amount,F_price,F_totalprice) values(4,'P3','键盘',1,50,50)");
    db.exec("insert into T_FileREC(F_mainID,F_fileDate,F_fileType,F_fileName) values(1,'2024-05-01','合同','采购合同')");
    db.exec("insert into T_FileREC(F_mainID,F_fileDate,F_fileType,F_fileName) values(2,'2024-04-01','发票','发票一')");
    // The contract of asset 4 is dated like QA-01's, so only the scrapped filter keeps it out of
    // the May results.
    db.exec("insert into T_FileREC(F_mainID,F_fileDate,F_fileType,F_fileName) values(4,'2024-05-01','合同','旧合同')");
}

// The report and preview handlers are static and the test lambdas capture local lists by
// reference, so they are cleared before those lists go out of scope.
void TestQueryWindows::cleanup()
{
    TfrmStatFrame::setReportHandler(nullptr);
    GridPrinter::setPreviewHandler(nullptr);
    m_env.reset();
}

// With nothing filled in, the repair query lists the three assets in service.
void TestQueryWindows::repairsListOnlyRecordsOfAssetsInService()
{
    TfrmAssetWXcxtj w;
    QCOMPARE(w.windowTitle(), QStringLiteral("固定资产维修统计列表"));
    // Every picker starts unticked: no date limits the first query.
    for (const char *p : {"dtpFromDate", "dtpToDate", "dtpfromDate1", "dtptoDate1"}) {
        auto *picker = w.findChild<TickedDate *>(p);
        QVERIFY2(picker && !picker->isTicked(), p);
    }
    // The from-picker's default date is the first day of a month.
    QCOMPARE(w.findChild<TickedDate *>("dtpFromDate")->date().day(), 1);
    w.tbQueryClick();
    // QA-04 is scrapped, asset 99 does not exist.
    QCOMPARE(column(w, "F_code"), (QStringList{"QA-01", "QB-02", "XQA-03"}));
    shot(w, "wxcxtj");
    // Status panel 2 carries the record count, three here.
    QCOMPARE(w.panelText(2), QStringLiteral("记录数/3"));
    QCOMPARE(w.grid()->column(0).footerValue, QStringLiteral("合  计"));
    // The price column's footer shows the sum, 3 × 100 = 300.
    QVERIFY(w.grid()->footerText(w.grid()->columnIndex("F_wxprice")).contains(QStringLiteral("300")));
    // No message box may appear during the query.
    QVERIFY(m_env->msg->messages.isEmpty());
}

// Navigation keys pressed while a filter box has focus move the grid's current row.
void TestQueryWindows::navigationKeysWorkFromAFilterBox()
{
    TfrmAssetWXcxtj w;
    w.show();
    // Key clicks need a shown, exposed and active window, so the test waits for it before typing.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.tbQueryClick();
    QCOMPARE(w.grid()->rowCount(), 3);
    auto *code = w.findChild<QLineEdit *>("edtCode");
    w.activateWindow();
    code->setFocus();
    QTRY_VERIFY(code->hasFocus());
    // The window sees the keys first: they move through the records, not the text cursor.
    const struct
    {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_End, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, 1}};
    for (const auto &step : steps) {
        QTest::keyClick(code, step.key);
        QCOMPARE(w.grid()->currentRow(), step.row);
    }
    // The keys never take the focus away from the filter box.
    QVERIFY(code->hasFocus());
}

// Each row types dates into named pickers of one window and names the codes listed afterwards;
// every range includes its boundary days.
void TestQueryWindows::typedDatesSelectTheRecords_data()
{
    QTest::addColumn<int>("window"); // 0 repairs, 1 changes, 2 loans, 3 documents
    QTest::addColumn<QStringList>("typed"); // picker=date; a typed date ticks its picker
    QTest::addColumn<QStringList>("codes");
    // Sent from 2024-05-10 keeps QB-02, sent that very day, and XQA-03, sent on 2024-05-31.
    QTest::newRow("repairs sent from") << 0 << QStringList{"dtpFromDate=2024-05-10"} << QStringList{"QB-02", "XQA-03"};
    QTest::newRow("repairs sent until") << 0 << QStringList{"dtpToDate=2024-05-09"} << QStringList{"QA-01"};
    // XQA-03 was repaired on 2024-06-02, one day past the range, so only QB-02 (repaired
    // 2024-05-20) remains.
    QTest::newRow("repaired between") << 0 << QStringList{"dtpfromDate1=2024-05-20", "dtptoDate1=2024-06-01"}
                                      << QStringList{"QB-02"};
    // QB-02 changed on 2024-05-03; the scrapped QA-04's change of the same day is not listed.
    QTest::newRow("changed from") << 1 << QStringList{"dtpFromDate=2024-05-03"} << QStringList{"QB-02"};
    QTest::newRow("borrowed until") << 2 << QStringList{"dtpToDate=2024-05-01"} << QStringList{"QA-01"};
    // QA-01's stored empty return date 1900-08-14 lies before the range and is left out.
    QTest::newRow("returned from") << 2 << QStringList{"dtpfromDate1=2024-05-19"} << QStringList{"QB-02"};
    // Only QB-02's invoice is dated in April, on 2024-04-01.
    QTest::newRow("documents of April") << 3 << QStringList{"dtpFromDate=2024-04-01", "dtpToDate=2024-04-30"}
                                        << QStringList{"QB-02"};
}

// Builds the chosen window through the shared TfrmQueryFrame base and types each date key by key,
// checking that typing alone ticks the untouched picker.
void TestQueryWindows::typedDatesSelectTheRecords()
{
    QFETCH(int, window);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, codes);
    std::unique_ptr<TfrmQueryFrame> w;
    const char *code = "F_code";
    if (window == 0)
        w = std::make_unique<TfrmAssetWXcxtj>();
    else if (window == 1)
        w = std::make_unique<TfrmAssetBGcxtj>();
    else if (window == 2)
        w = std::make_unique<TfrmAssetJYcxtj>();
    else
        w = std::make_unique<TfrmAssetWDdetailTJ>();
    // The change and loan windows keep the asset code in F_ZCcode, not F_code.
    if (window == 1 || window == 2)
        code = "F_ZCcode";
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    for (const QString &t : typed) {
        auto *picker = w->findChild<TickedDate *>(t.section('=', 0, 0));
        // A picker that was already ticked would prove nothing about typing, so each must start
        // unticked.
        QVERIFY2(picker && !picker->isTicked(), qPrintable(t));
        QVERIFY(typeDate(picker->dateEdit(), t.section('=', 1)));
        QVERIFY2(picker->isTicked(), qPrintable(t));
    }
    w->tbQueryClick();
    QStringList listed;
    for (int r = 0; w->grid()->isOpen() && r < w->grid()->rowCount(); ++r)
        listed << w->grid()->value(r, QLatin1String(code)).toString();
    QCOMPARE(listed, codes);
}

// Code, state and typed category match at the start; name, fault, custodian and department match
// anywhere; the memo boxes keep their blanks while the code box is trimmed.
void TestQueryWindows::repairFilters_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    // QA-04 also begins with QA but is scrapped, and XQA-03 does not begin with QA.
    QTest::newRow("code begins") << "edtCode" << "QA" << QStringList{"QA-01"};
    QTest::newRow("code trimmed") << "edtCode" << "  XQ " << QStringList{"XQA-03"};
    QTest::newRow("name contains") << "edtName" << "电脑" << QStringList{"QA-01", "XQA-03"};
    // Only QA-01's fault "电源 坏" contains the blank before 坏; QB-02's "电源坏" does not.
    QTest::newRow("fault untrimmed, blank kept") << "edtMemo1" << " 坏" << QStringList{"QA-01"};
    QTest::newRow("fault contains") << "edtMemo1" << "坏" << QStringList{"QA-01", "QB-02"};
    // No description contains "电源" followed by a blank, so keeping the trailing blank lists
    // nothing.
    QTest::newRow("description untrimmed") << "edtMemo2" << "电源 " << QStringList{};
    // QB-02's category \\办公\电脑配件 shares the typed text as a prefix but is not listed, so the match
    // goes by whole path segments; the subcategory \\办公\电脑\笔记本 is included.
    QTest::newRow("typed category begins") << "edttype" << "\\\\办公\\电脑" << QStringList{"QA-01", "XQA-03"};
    // 张 is matched in 张三 (QA-01) and 王张 (XQA-03).
    QTest::newRow("custodian contains") << "cbbUser" << "张" << QStringList{"QA-01", "XQA-03"};
    QTest::newRow("state begins") << "cbbUseState" << "闲" << QStringList{"QB-02"};
    QTest::newRow("department contains") << "cbbUseDept" << "财务" << QStringList{"QB-02"};
    // A percent sign and a quote match only as literal text; neither acts as a wildcard nor breaks
    // the query.
    QTest::newRow("quote and percent are plain") << "edtName" << "%'" << QStringList{};
}

// Each data row gets a fresh repair window, so one filter never carries over into the next.
void TestQueryWindows::repairFilters()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    TfrmAssetWXcxtj w;
    setText(w, control, text);
    w.tbQueryClick();
    QCOMPARE(column(w, "F_code"), codes);
    QVERIFY(m_env->msg->messages.isEmpty());
}

// The change window filters custodians and dates, and the filters hold across repeated queries of
// one window.
void TestQueryWindows::changeFiltersMatchBeforeOrAfter()
{
    TfrmAssetBGcxtj w;
    w.tbQueryClick();
    shot(w, "bgcxtj");
    // QA-04's change is left out because the asset is scrapped.
    QCOMPARE(column(w, "F_ZCcode"), (QStringList{"QA-01", "QB-02"}));
    // 李四 was the custodian before (QB-02) or after (QA-01) the change.
    setText(w, "cbbUser", "李四");
    w.tbQueryClick();
    QCOMPARE(column(w, "F_ZCcode"), (QStringList{"QA-01", "QB-02"}));
    setText(w, "cbbUser", "王五");
    w.tbQueryClick();
    // 王五 appears only as QB-02's custodian after the change.
    QCOMPARE(column(w, "F_ZCcode"), (QStringList{"QB-02"}));
    // Clearing the custodian keeps the date checks below from being filtered by 王五.
    setText(w, "cbbUser", "");
    // A date range includes both of its days.
    tick(w, "dtpFromDate", QDate(2024, 5, 2));
    tick(w, "dtpToDate", QDate(2024, 5, 2));
    w.tbQueryClick();
    QCOMPARE(column(w, "F_ZCcode"), (QStringList{"QA-01"}));
    // The from-picker alone leaves the range open at the end.
    w.findChild<TickedDate *>("dtpToDate")->setTicked(false);
    w.tbQueryClick();
    QCOMPARE(column(w, "F_ZCcode"), (QStringList{"QA-01", "QB-02"}));
}

// Each loan filter box is checked in its own fresh window, since the filters would otherwise
// accumulate.
void TestQueryWindows::loanBoxesSelectSomething()
{
    struct Case
    {
        const char *control;
        const char *text;
        QStringList codes;
    } cases[] = {
        {"cbbSTemp", "钱", {"QA-01"}},      // approver
        {"cbbSTemp", "吴出纳", {"QB-02"}},  // handler
        {"edtAddress", "机房", {"QA-01"}},  // where the asset stands
        {"cbbJYdept", "研发", {"QB-02"}},   // borrowing department
        {"edtJYname", "赵", {"QA-01"}},
        {"", "", {"QA-01", "QB-02"}},
    };
    for (const Case &c : cases) {
        TfrmAssetJYcxtj w;
        if (*c.control)
            setText(w, QLatin1String(c.control), QString::fromUtf8(c.text));
        w.tbQueryClick();
        QCOMPARE(column(w, "F_ZCcode"), c.codes);
    }
    // Returned from 2024-05-19 on: the return-date range.
    TfrmAssetJYcxtj w;
    tick(w, "dtpfromDate1", QDate(2024, 5, 19));
    w.tbQueryClick();
    QCOMPARE(column(w, "F_ZCcode"), (QStringList{"QB-02"}));
    // The empty return date shows empty.
    TfrmAssetJYcxtj all;
    all.tbQueryClick();
    shot(all, "jycxtj");
    // Row 0 is QA-01, whose stored return date 1900-08-14 must display as an empty cell.
    QCOMPARE(all.grid()->displayText(0, all.grid()->columnIndex("F_GHdate")), QString());
}

// The accessory and document windows both leave out the records of the scrapped asset 4.
void TestQueryWindows::accessoriesAndDocuments()
{
    TfrmAssetPJdetailTJ pj;
    pj.tbQueryClick();
    shot(pj, "pjdetailtj");
    QCOMPARE(column(pj, "s_code"), (QStringList{"P1", "P2"}));
    // 电 occurs in 电池 but not in 内存条, so only P2 stays.
    setText(pj, "edtPname", "电");
    pj.tbQueryClick();
    QCOMPARE(column(pj, "s_code"), (QStringList{"P2"}));

    TfrmAssetWDdetailTJ wd;
    wd.tbQueryClick();
    shot(wd, "wddetailtj");
    QCOMPARE(column(wd, "Fl_fileName"), (QStringList{"采购合同", "发票一"}));
    tick(wd, "dtpFromDate", QDate(2024, 5, 1));
    wd.tbQueryClick();
    QCOMPARE(column(wd, "Fl_fileName"), (QStringList{"采购合同"}));
    // The ticked from-date of 2024-05-01 still applies and 发票一 is dated 2024-04-01, so the
    // combined filters list nothing.
    setText(wd, "cbbFileType", "发");
    wd.tbQueryClick();
    QCOMPARE(column(wd, "Fl_fileName"), QStringList{});
}

// Both printing paths are caught by handlers: the report request and the preview page header.
void TestQueryWindows::periodTextOfThePrintouts()
{
    QList<TfrmStatFrame::ReportRequest> requests;
    TfrmStatFrame::setReportHandler([&requests](const TfrmStatFrame::ReportRequest &r) { requests << r; });
    QStringList headers;
    // Both handlers capture the local lists by reference and stay installed until cleanup clears
    // them.
    GridPrinter::setPreviewHandler([&headers](GridPrinter &p) { headers << p.pageHeaderText(); });

    TfrmAssetWXcxtj w;
    tick(w, "dtpFromDate", QDate(2024, 5, 1));
    w.tbQueryClick();
    w.miPrint1Click();
    w.miPrint2Click();
    // Only miPrint1Click sends a report request; miPrint2Click goes through the grid preview.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).templateName, QStringLiteral("frAssetwxcxtj"));
    // With the to-picker unticked, the period closes with the words for the last booking day
    // instead of a date.
    const QString period = QStringLiteral("统计日期：自 2024年05月01日 至 记帐最后一天");
    QCOMPARE(requests.at(0).texts, (QList<QPair<QString, QString>>{{"MemoDate", period}}));
    QCOMPARE(headers, QStringList{period});

    // The accessories window prints no period; the detail statistics set no report text but
    // print the manufacture-date period, ticked or not.
    TfrmAssetPJdetailTJ pj;
    pj.tbQueryClick();
    pj.miPrint1Click();
    QVERIFY(requests.last().texts.isEmpty());
    // With CheckBox1 unchecked, the detail window still prints the default manufacture-date
    // period, from the first of the current month to today, so the expectation is built from the
    // run date.
    TfrmAssetDetailTJ d;
    d.tbQueryClick();
    d.miPrint1Click();
    QCOMPARE(requests.last().templateName, QStringLiteral("frAssetDetailTj"));
    QVERIFY(requests.last().texts.isEmpty());
    d.miPrint2Click();
    const QDate today = QDate::currentDate();
    QCOMPARE(headers.last(), QStringLiteral("统计日期：自 %1 至 %2")
                                 .arg(QDate(today.year(), today.month(), 1).toString("yyyy年MM月dd日"),
                                      today.toString("yyyy年MM月dd日")));
}

// Filters of the detail statistics over the five assets in service; the rows without a code are
// listed first.
void TestQueryWindows::detailFilters_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("nothing: all in service") << "" << "" << QStringList{"", "", "QA-01", "QB-02", "XQA-03"};
    QTest::newRow("code begins") << "edtCode" << "QA" << QStringList{"QA-01"};
    QTest::newRow("name contains") << "edtName" << "电脑" << QStringList{"QA-01", "XQA-03"};
    QTest::newRow("custodian contains") << "cbbUser" << "张" << QStringList{"QA-01", "XQA-03"};
    QTest::newRow("location contains") << "edtAddress" << "三楼" << QStringList{"QA-01", "XQA-03"};
    // QB-02 is 闲置, so it is the one asset in service that 在 does not begin.
    QTest::newRow("state begins") << "cbbUseState" << "在" << QStringList{"", "", "QA-01", "XQA-03"};
}

// Each row sets one control, or none when the control name is empty, and queries the detail window
// for 2024-05-01.
void TestQueryWindows::detailFilters()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    TfrmAssetDetailTJ w;
    if (!control.isEmpty())
        setText(w, control, text);
    w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2024, 5, 1));
    w.tbQueryClick();
    QCOMPARE(column(w, "F_code"), codes);
    QVERIFY(m_env->msg->messages.isEmpty());
}

// The manufacture-date range applies only while CheckBox1 is checked, and the register join gives
// each asset one row.
void TestQueryWindows::detailJoinListsEachAssetOnce()
{
    TfrmAssetDetailTJ w;
    auto *box = w.findChild<QCheckBox *>("CheckBox1");
    auto *from = w.findChild<TickedDate *>("dtpfromDate");
    auto *to = w.findChild<TickedDate *>("dtptoDate");
    QVERIFY(box && from && to);
    // The pickers start disabled because the box starts unchecked.
    QVERIFY(!from->isEnabled());
    box->setChecked(true);
    QVERIFY(from->isEnabled() && to->isEnabled());
    // Both pickers unticked: from 1900-08-14 to 3000-08-14, the stored empty date included,
    // a missing date not.
    from->setTicked(false);
    to->setTicked(false);
    w.tbQueryClick();
    // QB-02's 1900-08-14 lies inside the open range, XQA-03's NULL does not, and QA-04 is
    // scrapped.
    QCOMPARE(column(w, "F_code"), (QStringList{"", "", "QA-01", "QB-02"}));
    // Each row carries the manufacture date of its own register row.
    QCOMPARE(w.grid()->value(2, "F_buildDate").toDate(), QDate(2024, 3, 5));
    tick(w, "dtpfromDate", QDate(2024, 3, 5));
    tick(w, "dtptoDate", QDate(2024, 3, 5));
    w.tbQueryClick();
    QCOMPARE(column(w, "F_code"), (QStringList{"QA-01"}));
    // A single row proves QA-01 is not repeated by the join.
    QCOMPARE(w.grid()->rowCount(), 1);
    // The two assets without a code are each listed once, with their own register row.
    box->setChecked(false);
    w.tbQueryClick();
    QCOMPARE(w.grid()->rowCount(), 5);
    // A join on the empty code alone would pair each codeless asset with both rows; ids 5 and 6
    // summing to 11 show each row was kept once.
    QCOMPARE(w.grid()->value(0, "F_mainID").toInt() + w.grid()->value(1, "F_mainID").toInt(), 5 + 6);
}

// Replaces the register with generated demonstration data and checks each listed figure against
// the monthly depreciation engine.
void TestQueryWindows::detailFiguresAgreeWithTheEngine()
{
    Database &db = m_env->db();
    db.exec("delete from t_Assets");
    DemoDataOptions options;
    options.assets = 150;
    options.seed = 7;
    options.lastBookingDate = QDate(2024, 6, 30);
    // 150 assets from seed 7 give the same register on every run.
    DemoData::generate(db, options);

    // Independently: the register's rows through the depreciation rules, inclusive boundary.
    const QDate month(2024, 6, 28);
    QHash<int, MonthDepreciation> expected;
    QSqlQuery q = db.exec("select F_ID,F_begDate,F_OriginValue,F_EndValue,F_Method,F_UseYears from t_Assets "
                          "where F_delFlag = 0");
    while (q.next()) {
        DepreciationAsset a;
        a.F_begDate = q.value(1).toDate();
        // When the driver returns the start date as text, its first ten characters are parsed,
        // e.g. "2023-05-10 00:00:00" gives 2023-05-10.
        if (!a.F_begDate.isValid())
            a.F_begDate = QDate::fromString(q.value(1).toString().left(10), "yyyy-MM-dd");
        a.F_OriginValue = q.value(2).toDouble();
        a.F_endValue = q.value(3).toDouble();
        a.F_method = q.value(4).toString();
        a.F_useYears = q.value(5).toInt();
        const MonthDepreciation m = computeMonth(a, month, FullyDepreciatedBoundary::Inclusive);
        // Only assets the engine selects for the month are expected, so the window's row count
        // must equal their number.
        if (m.selected)
            expected.insert(q.value(0).toInt(), m);
    }
    // More than a third of the 150 assets must be selected for the comparison to mean something.
    QVERIFY(expected.size() > 50);

    TfrmAssetDetailTJ w;
    w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2024, 6, 3));
    w.tbQueryClick();
    DataGrid *g = w.grid();
    QCOMPARE(g->rowCount(), expected.size());
    // An absent expected figure must show as a null cell; otherwise the shown value must lie
    // within 0.005 of it.
    auto same = [](const QVariant &shown, const std::optional<double> &want) {
        if (!want)
            return shown.isNull();
        return !shown.isNull() && std::fabs(shown.toDouble() - *want) < 0.005;
    };
    int fullyDepreciated = 0;
    for (int r = 0; r < g->rowCount(); ++r) {
        const int id = g->value(r, "F_mainID").toInt();
        QVERIFY2(expected.contains(id), qPrintable(QString::number(id)));
        const MonthDepreciation &m = expected.value(id);
        QVERIFY2(same(g->value(r, "F_curZJ"), m.F_curZJ), qPrintable(g->value(r, "F_code").toString()));
        QVERIFY2(same(g->value(r, "F_leijiZJ"), m.F_leijiZJ), qPrintable(g->value(r, "F_code").toString()));
        QVERIFY2(same(g->value(r, "F_endZJ"), m.F_endZJ), qPrintable(g->value(r, "F_code").toString()));
        // Counts assets whose elapsed months have reached the useful life, where the inclusive
        // boundary decides the figures.
        if (m.F_curMonths && *m.F_curMonths >= m.F_useMonths)
            ++fullyDepreciated;
    }
    QVERIFY(fullyDepreciated > 0); // the boundary is exercised
    shot(w, "detailtj");
}

QTEST_MAIN(TestQueryWindows)
#include "tst_querywindows.moc"
