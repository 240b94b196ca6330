// Scrapping and deletion from the scrap window, and the history of scrapped
// assets: filters, scope, the administrator's deletion, navigation, keys,
// print hook and export. Deleting an asset from any window takes its records along.
#include "RecordsTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/records/AssetReportHook.h"
#include "ui/records/CheckedDateEdit.h"
#include "ui/records/TfrmAssetDel.h"
#include "ui/records/TfrmAssetDelTj.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace toreval;
using namespace toreval::test;

// init gives each case a fresh RecordsEnv and cleanup deletes it, so assets, recorded messages and
// log texts never carry over between cases.
class TestAssetDel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scrapHidesAssetAndItsRecords();
    void scrapAnsweredNoOrWithoutKindAndReason();
    void deletionNeverScrapsAnotherAsset();
    void emptyRegisterCreatesOrRemovesNothing();
    void scrapAndDeleteStayInsideTheScope();
    void printAndDesignGoThroughTheHook();

    void historyQuery_data();
    void historyQuery();
    void historyScope();
    void historyDeleteIsForAdminOnly();
    void historyNavigationKeysAndExport();
    void deletionTakesTheRecordsAlong_data();
    void deletionTakesTheRecordsAlong();
    void screenshots();

private:
    // The scrap window on the register's current asset, wired to the register.
    std::unique_ptr<TfrmAssetDel> scrapWindow()
    {
        TFrmMain *main = m_env->main.get();
        // The window keeps the ID that is current in the register when it is created. Later moves
        // of the register's current row do not change it, and the deletion and scope cases rely on
        // this.
        auto w = std::make_unique<TfrmAssetDel>(CurrentAssetId(main));
        WireScrapWindow(*w, main);
        return w;
    }
    void addHistory();
    QStringList historyCodes(TfrmAssetDelTj &w) const;
    // Owned by the test; created in init and deleted in cleanup.
    RecordsEnv *m_env = nullptr;
};

void TestAssetDel::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    // A fixed today makes the defaults predictable: the scrap date defaults to 2024-05-17 and the
    // history window's from-date to 2024-05-01.
    TFrmMain::setToday(QDate(2024, 5, 17));
    // Exports are still written, so the export case can check the file exists.
    TdmData::setOpenExportedFiles(false);
}

void TestAssetDel::cleanup()
{
    // The hook is static. Clearing it keeps a lambda that captured a finished case's locals from
    // being called in a later case.
    AssetReportHook::install(nullptr);
    delete m_env;
    m_env = nullptr;
}

void TestAssetDel::scrapHidesAssetAndItsRecords()
{
    const int a = m_env->addAsset("ZC-1", "联想电脑");
    const int b = m_env->addAsset("ZC-2", "打印机");
    m_env->db().exec("insert into t_BGrec(F_mainID, F_ZCcode, F_BGmem) values(?, 'ZC-1', '调拨')", {a});
    TFrmMain *main = m_env->makeMain();
    // The grid on tab 5 lists the one t_BGrec row inserted above for ZC-1. After the scrap it must
    // drop to zero.
    main->showTab(5);
    QCOMPARE(main->recordGrid(5)->rowCount(), 1);

    auto wp = scrapWindow();

    TfrmAssetDel &w = *wp;
    QCOMPARE(w.windowTitle(), QStringLiteral("固定资产清理"));
    QCOMPARE(w.findChild<QLineEdit *>("edtcode")->text(), QStringLiteral("ZC-1"));
    QCOMPARE(w.findChild<QLineEdit *>("edtName")->text(), QStringLiteral("联想电脑"));
    QCOMPARE(w.findChild<QLineEdit *>("dtpBuildDate")->text(), QString()); // the empty date
    QCOMPARE(w.findChild<QDateEdit *>("dtpDelDate")->date(), QDate(2024, 5, 17));
    w.findChild<QDateEdit *>("dtpDelDate")->setDate(QDate(2024, 4, 30));
    auto *kind = w.findChild<QComboBox *>("cbbDelType");
    // The kind and reason are padded with spaces: the stored kind comes back trimmed to 报废, while
    // the reason keeps its spaces, as the checks below show.
    kind->setEditText("  报废 ");
    w.findChild<QPlainTextEdit *>("Memo1")->setPlainText(" 主板损坏 ");
    w.findChild<QPushButton *>("Button2")->click();
    // Each message is recorded as its kind number, a bar and its text. No answer was queued, and
    // the question still counts as confirmed, as the accepted result shows.
    QCOMPARE(m_env->messages(), QStringList{"1|真的要清理当前资产“联想电脑”吗？"});
    QCOMPARE(w.result(), int(QDialog::Accepted));

    const QSqlRecord r = m_env->row(a);
    QCOMPARE(r.value("F_delFlag").toInt(), 1);
    QCOMPARE(RecordsEnv::dateText(r.value("F_delDate")), QStringLiteral("2024-04-30"));
    QCOMPARE(r.value("F_delType").toString(), QStringLiteral("报废"));
    QCOMPARE(r.value("F_delReason").toString(), QStringLiteral(" 主板损坏 "));
    QCOMPARE(m_env->row(b).value("F_delFlag").toInt(), 0);
    // Gone from the register at once, and its records with it.
    QCOMPARE(m_env->listedCodes(), QStringList{"ZC-2"});
    QCOMPARE(main->recordGrid(5)->rowCount(), 0);
    QCOMPARE(m_env->logTexts(), QStringList{"报废资产：编码 ZC-1，名称 联想电脑"});
}

// An answer of No leaves the flag at 0 and the dialog unresolved. A second click with an empty
// kind and reason then scraps with empty fields and today's date.
void TestAssetDel::scrapAnsweredNoOrWithoutKindAndReason()
{
    const int a = m_env->addAsset("ZC-1", "联想电脑");
    m_env->makeMain();
    auto wp = scrapWindow();
    TfrmAssetDel &w = *wp;
    m_env->msg->answers = {AnswerNo};
    w.findChild<QPushButton *>("Button2")->click();
    QCOMPARE(m_env->row(a).value("F_delFlag").toInt(), 0);
    QCOMPARE(w.result(), 0);
    // The kind list comes from the code list when the box is entered.
    auto *kind = w.findChild<QComboBox *>("cbbDelType");
    w.show();
    w.activateWindow();
    // Focus with a tab reason runs the enter handling that fills the list. processEvents delivers
    // the focus event before the count is read.
    kind->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QCOMPARE(kind->count(), 2);
    kind->setEditText(QString());
    w.findChild<QPushButton *>("Button2")->click();
    const QSqlRecord r = m_env->row(a);
    QCOMPARE(r.value("F_delFlag").toInt(), 1);
    QCOMPARE(r.value("F_delType").toString(), QString());
    QCOMPARE(r.value("F_delReason").toString(), QString());
    QCOMPARE(RecordsEnv::dateText(r.value("F_delDate")), QStringLiteral("2024-05-17"));
}

void TestAssetDel::deletionNeverScrapsAnotherAsset()
{
    const int a = m_env->addAsset("ZC-1", "一号");
    const int b = m_env->addAsset("ZC-2", "二号");
    const int c = m_env->addAsset("ZC-3", "三号");
    TFrmMain *main = m_env->makeMain();
    auto wp = scrapWindow();
    TfrmAssetDel &w = *wp;
    QCOMPARE(w.assetId(), a);
    w.findChild<QPushButton *>("Button1")->click();
    QCOMPARE(m_env->messages(), QStringList{"1|真的要删除当前资产“一号“吗？"});
    QVERIFY(m_env->row(a).isEmpty());
    QCOMPARE(m_env->listedCodes(), (QStringList{"ZC-2", "ZC-3"}));
    // After the deletion the register moves its current row to the next asset, b, but the window
    // must stay on a and must not follow.
    QCOMPARE(main->assetGrid()->currentValue("F_ID").toInt(), b);
    // The window stays open on the deleted asset and scraps nothing else.
    QVERIFY(w.result() == 0);
    QCOMPARE(w.findChild<QLineEdit *>("edtName")->text(), QStringLiteral("一号"));
    QVERIFY(!w.findChild<QPushButton *>("Button2")->isEnabled());
    QVERIFY(!w.findChild<QPushButton *>("Button1")->isEnabled());
    // The slots are called directly, going past the disabled buttons. They must still act on
    // nothing and show no message.
    m_env->msg->clear();
    w.Button2Click();
    w.Button1Click();
    QVERIFY(m_env->msg->messages.isEmpty());
    QCOMPARE(m_env->row(b).value("F_delFlag").toInt(), 0);
    QCOMPARE(m_env->row(c).value("F_delFlag").toInt(), 0);
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 2);
    QCOMPARE(m_env->logTexts(), QStringList{"删除资产：编码 ZC-1，名称 一号"});

    // An asset deleted by another workstation meanwhile is not scrapped either.
    auto w2p = scrapWindow();
    TfrmAssetDel &w2 = *w2p;
    // A window created now takes b, which is the register's current asset after a was removed.
    QCOMPARE(w2.assetId(), b);
    // b is removed behind the window's back. The scrap must report the missing asset and must not
    // fall back to another row such as c.
    m_env->db().exec("delete from t_Assets where F_ID = ?", {b});
    w2.Button2Click();
    QCOMPARE(m_env->messages().last(), QStringLiteral("2|当前资产已不存在，无法清理！"));
    QCOMPARE(m_env->row(c).value("F_delFlag").toInt(), 0);
}

void TestAssetDel::emptyRegisterCreatesOrRemovesNothing()
{
    m_env->makeMain();
    auto wp = scrapWindow();
    TfrmAssetDel &w = *wp;
    // With no assets there is no current row, so the window holds ID 0 and both action buttons
    // start disabled.
    QCOMPARE(w.assetId(), 0);
    QVERIFY(!w.findChild<QPushButton *>("Button1")->isEnabled());
    QVERIFY(!w.findChild<QPushButton *>("Button2")->isEnabled());
    w.Button1Click();
    w.Button2Click();
    w.Button4Click();
    QVERIFY(m_env->msg->messages.isEmpty());
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 0);
    // A register filtered to nothing while assets exist touches none of them.
    const int a = m_env->addAsset("ZC-1", "一号");
    m_env->main->RunAssetQuery();
    m_env->db().exec("update t_Assets set F_delFlag = 1 where F_ID = ?", {a});
    m_env->main->RunAssetQuery();
    m_env->db().exec("update t_Assets set F_delFlag = 0, F_delType = '' where F_ID = ?", {a});
    auto w2p = scrapWindow();
    TfrmAssetDel &w2 = *w2p;
    w2.Button2Click();
    w2.Button1Click();
    QCOMPARE(m_env->row(a).value("F_delFlag").toInt(), 0);
}

void TestAssetDel::scrapAndDeleteStayInsideTheScope()
{
    const int a = m_env->addAsset("ZC-1", "财务电脑", "财务科");
    m_env->makeMain();
    auto wp = scrapWindow();
    TfrmAssetDel &w = *wp;
    QSignalSpy removed(&w, &TfrmAssetDel::assetRemoved);
    // The operator's scope narrows to 设备科 while the window is open.
    LoginState &ls = LoginState::instance();
    // The scope changes after the window was opened, so the check must happen at click time, not
    // when the window was built.
    ls.DeptScope = 1;
    ls.OperatorDept = "设备科";
    w.findChild<QPushButton *>("Button2")->click();
    w.findChild<QPushButton *>("Button1")->click();
    // Each action still asks first and only then refuses with the scope message; the asset's
    // department 财务科 lies outside 设备科.
    QCOMPARE(m_env->messages(), (QStringList{"1|真的要清理当前资产“财务电脑”吗？", "2|当前资产不在您的部门权限范围内！",
                                            "1|真的要删除当前资产“财务电脑“吗？", "2|当前资产不在您的部门权限范围内！"}));
    // Both questions default to No.
    QVERIFY(m_env->msg->messages.at(0).destructive);
    QVERIFY(m_env->msg->messages.at(2).destructive);
    QCOMPARE(m_env->row(a).value("F_delFlag").toInt(), 0);
    // A refused action emits no assetRemoved and writes no log entry.
    QCOMPARE(removed.count(), 0);
    QVERIFY(m_env->logTexts().isEmpty());
    // Inside the scope again, the window works on the asset it was opened on.
    ls.OperatorDept = "财务科";
    w.findChild<QPushButton *>("Button2")->click();
    QCOMPARE(m_env->row(a).value("F_delFlag").toInt(), 1);
    QCOMPARE(removed.count(), 1);
}

void TestAssetDel::printAndDesignGoThroughTheHook()
{
    m_env->addAsset("ZC-1", "一号");
    m_env->makeMain();
    auto wp = scrapWindow();
    TfrmAssetDel &w = *wp;
    // Without a hook, Button4 shows the not-provided notice. With a hook, each call is recorded as
    // template name, mode and whether data was passed.
    w.findChild<QPushButton *>("Button4")->click();
    QCOMPARE(m_env->messages(), QStringList{"0|该功能在当前版本中尚未提供。"});
    QStringList calls;
    AssetReportHook::install([&calls](QWidget *, const AssetReportRequest &r) {
        calls << r.templateName + (r.design ? "|design" : "|preview") + (r.data ? "|data" : "");
    });
    w.findChild<QPushButton *>("Button4")->click();
    w.findChild<QPushButton *>("Button5")->click();
    QCOMPARE(calls, (QStringList{"frAssetDel.xml|preview", "frAssetDel.xml|design"}));

    // The history window passes data for both preview and design; the scrap window passes none.
    addHistory();
    TfrmAssetDelTj h;
    h.tbQueryClick();
    calls.clear();
    h.findChild<QAction *>("tbPrint")->trigger();
    h.findChild<QAction *>("tbSet")->trigger();
    QCOMPARE(calls, (QStringList{"frAssetDeltj.xml|preview|data", "frAssetDeltj.xml|design|data"}));
}

// ---------------------------------------------------------------- history

void TestAssetDel::addHistory()
{
    // Four scrapped assets dated from 2023-12-31 to 2024-03-10, plus K-05 in use, which no history
    // query may list. The backslash paths put 笔记本 under 计算机, and 财务科二组 lets the department filter
    // be tested as a prefix.
    const struct
    {
        const char *code, *name, *type, *dept, *delDate;
        bool scrapped;
    } rows[] = {
        {"J-03", "旧电脑", "\\\\办公设备\\计算机", "财务科", "2024-03-10", true},
        {"g-01", "O'Neil 打印机", "\\\\办公设备\\打印机", "设备科", "2024-01-05", true},
        {"H_02", "旧笔记本", "\\\\办公设备\\计算机\\笔记本", "财务科二组", "2024-02-20", true},
        {"X-04", "旧轿车", "\\\\运输设备", "办公室", "2023-12-31", true},
        {"K-05", "在用电脑", "\\\\办公设备\\计算机", "财务科", "1900-08-14", false},
    };
    for (const auto &r : rows) {
        RecordsEnv::Asset a;
        a.code = QString::fromUtf8(r.code);
        a.name = QString::fromUtf8(r.name);
        a.type = QString::fromUtf8(r.type);
        a.dept = QString::fromUtf8(r.dept);
        a.delDate = QString::fromUtf8(r.delDate);
        a.scrapped = r.scrapped;
        // Each row has an original value of 1000, which the footer sums in historyQuery multiply
        // by the row count.
        a.origin = 1000;
        m_env->addAsset(a);
    }
}

QStringList TestAssetDel::historyCodes(TfrmAssetDelTj &w) const
{
    QStringList out;
    DataGrid *g = w.grid();
    // Reads F_code in grid order. The result is empty when no query has opened the grid yet.
    for (int r = 0; g->isOpen() && r < g->rowCount(); ++r)
        out << g->value(r, "F_code").toString();
    return out;
}

void TestAssetDel::historyQuery_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");
    const QString none;
    // The expected order g-01, H_02, J-03, X-04 is by code ignoring case. A case-sensitive order
    // would put g-01 last.
    QTest::newRow("no filter, by code") << none << none << none << none << none << none
                                        << QStringList{"g-01", "H_02", "J-03", "X-04"};
    // "-0" may appear anywhere in the code, so it matches g-01, J-03 and X-04 but not H_02.
    QTest::newRow("code anywhere") << none << none << "-0" << none << none << none
                                   << QStringList{"g-01", "J-03", "X-04"};
    QTest::newRow("code in other case") << none << none << "G-0" << none << none << none << QStringList{"g-01"};
    // "_" is matched literally, not as SQL LIKE's single-character wildcard, so only H_02
    // qualifies.
    QTest::newRow("underscore literal") << none << none << "_" << none << none << none << QStringList{"H_02"};
    // The name match ignores case and carries the apostrophe through: o'neil finds "O'Neil 打印机".
    QTest::newRow("name with quote") << none << none << none << "o'neil" << none << none << QStringList{"g-01"};
    // 财务科 also matches 财务科二组 (H_02). K-05 in 财务科 is left out because it is not scrapped.
    QTest::newRow("department prefix") << none << "财务科" << none << none << none << none
                                       << QStringList{"H_02", "J-03"};
    // A category matches its whole subtree, so 计算机 also takes the 笔记本 asset H_02.
    QTest::newRow("category subtree") << "\\\\办公设备\\计算机" << none << none << none << none << none
                                      << QStringList{"H_02", "J-03"};
    // The bounds are inclusive: from 2024-02-20 keeps H_02, dated that very day, and to 2024-01-05
    // keeps g-01. Between 2024-01-06 and 2024-03-09 only H_02 (2024-02-20) remains.
    QTest::newRow("from date") << none << none << none << none << "2024-02-20" << none
                               << QStringList{"H_02", "J-03"};
    QTest::newRow("to date") << none << none << none << none << none << "2024-01-05"
                             << QStringList{"g-01", "X-04"};
    QTest::newRow("both dates") << none << none << none << none << "2024-01-06" << "2024-03-09"
                                << QStringList{"H_02"};
}

void TestAssetDel::historyQuery()
{
    QFETCH(QString, type);
    QFETCH(QString, dept);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    addHistory();
    TfrmAssetDelTj w;
    QCOMPARE(w.windowTitle(), QStringLiteral("固定资产清理统计"));
    QVERIFY(!w.grid()->isOpen()); // empty until the first query
    auto *fromDate = w.findChild<CheckedDateEdit *>("dtpFromDate");
    auto *toDate = w.findChild<CheckedDateEdit *>("dtpToDate");
    // Both bounds start unchecked, so no date filter applies by default, although their dates show
    // the start of the month and today.
    QVERIFY(!fromDate->isChecked() && !toDate->isChecked());
    QCOMPARE(fromDate->date(), QDate(2024, 5, 1));
    QCOMPARE(toDate->date(), QDate(2024, 5, 17));
    w.findChild<QLineEdit *>("edttype")->setText(type);
    w.findChild<QComboBox *>("cbbUseDept")->setEditText(dept);
    w.findChild<QLineEdit *>("edtcode")->setText(code);
    w.findChild<QLineEdit *>("edtName")->setText(name);
    if (!from.isEmpty()) {
        fromDate->setDate(QDate::fromString(from, "yyyy-MM-dd"));
        fromDate->setChecked(true);
    }
    if (!to.isEmpty()) {
        toDate->setDate(QDate::fromString(to, "yyyy-MM-dd"));
        toDate->setChecked(true);
    }
    w.tbQueryClick();
    QCOMPARE(historyCodes(w), expected);
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
    QCOMPARE(w.findChild<QLabel *>("StatusBar1Panel2")->text(), QStringLiteral("记录数/%1").arg(expected.size()));
    // Footer sums: original value 1000 and service life 5 per row.
    if (!expected.isEmpty()) {
        const int originPos = w.grid()->columnIndex("F_OriginValue");
        const int yearsPos = w.grid()->columnIndex("F_UseYears");
        // For four rows, for example, this expects "￥4,000.00" and a life total of 20.
        QCOMPARE(w.grid()->footerText(originPos), QStringLiteral("￥%1,000.00").arg(expected.size()));
        QCOMPARE(w.grid()->footerText(yearsPos).toInt(), 5 * int(expected.size()));
        QCOMPARE(w.grid()->footerText(w.grid()->columnIndex("F_type")), QStringLiteral("合  计"));
    }
}

void TestAssetDel::historyScope()
{
    addHistory();
    LoginState &ls = LoginState::instance();
    ls.CurrentOperator = "zhang";
    // A non-admin operator with scope 1 gets a disabled department box fixed on 设备科, so only g-01
    // is listed.
    ls.DeptScope = 1;
    ls.OperatorDept = "设备科";
    {
        TfrmAssetDelTj w;
        auto *dept = w.findChild<QComboBox *>("cbbUseDept");
        QVERIFY(!dept->isEnabled());
        QCOMPARE(dept->currentText(), QStringLiteral("设备科"));
        w.tbQueryClick();
        QCOMPARE(historyCodes(w), QStringList{"g-01"});
    }
    // With scope 2 the query follows the quoted PermittedDepts list. The box offers only code-list
    // departments, while the query still matches both 办公室 and 财务科二组.
    ls.DeptScope = 2;
    ls.PermittedDepts = "'办公室','财务科二组'";
    {
        TfrmAssetDelTj w;
        auto *dept = w.findChild<QComboBox *>("cbbUseDept");
        QVERIFY(dept->isEnabled());
        QCOMPARE(dept->count(), 1); // 财务科二组 is no code-list department
        w.tbQueryClick();
        QCOMPARE(historyCodes(w), (QStringList{"H_02", "X-04"}));
    }
    // An empty permitted list yields no rows and no message.
    ls.PermittedDepts.clear();
    {
        TfrmAssetDelTj w;
        w.tbQueryClick();
        QCOMPARE(historyCodes(w), QStringList{});
        QVERIFY(m_env->msg->messages.isEmpty());
    }
}

void TestAssetDel::historyDeleteIsForAdminOnly()
{
    addHistory();
    // The scalar helper reads back J-03's F_ID here.
    const int j3 = m_env->count("select F_ID from t_Assets where F_code = 'J-03'");
    LoginState::instance().CurrentOperator = "zhang";
    {
        TfrmAssetDelTj w;
        QAction *del = w.findChild<QAction *>("tbDel");
        // For a non-admin the action is hidden, and even calling the slot directly deletes nothing
        // and shows nothing.
        QVERIFY(!del->isVisible());
        w.tbQueryClick();
        w.grid()->locate("F_ID", j3);
        w.tbDelClick();
        QVERIFY(m_env->msg->messages.isEmpty());
        QVERIFY(!m_env->row(j3).isEmpty());
    }
    LoginState::instance().CurrentOperator = "admin";
    TfrmAssetDelTj w;
    QAction *del = w.findChild<QAction *>("tbDel");
    QVERIFY(del->isVisible());
    // For admin the action is visible but stays disabled until a query opens the grid.
    QVERIFY(!del->isEnabled());
    w.tbQueryClick();
    QVERIFY(del->isEnabled());
    w.grid()->locate("F_ID", j3);
    m_env->msg->answers = {AnswerNo};
    // The first trigger is answered No and keeps the row. The second, with no answer queued,
    // deletes it. The list is refreshed to three codes while K-05 stays in the table, leaving four
    // assets.
    del->trigger();
    QCOMPARE(m_env->messages(), QStringList{"1|真的要删除当前历史资产“旧电脑“的记录吗？"});
    QVERIFY(!m_env->row(j3).isEmpty());
    del->trigger();
    QVERIFY(m_env->row(j3).isEmpty());
    QCOMPARE(historyCodes(w), (QStringList{"g-01", "H_02", "X-04"}));
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 4);
    QCOMPARE(m_env->logTexts(), QStringList{"删除资产：编码 J-03，名称 旧电脑"});
}

void TestAssetDel::historyNavigationKeysAndExport()
{
    addHistory();
    TfrmAssetDelTj w;
    // Navigation, print, design and export are all disabled before the first query; Ctrl+Q then
    // runs it and enables them.
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert"})
        QVERIFY2(!w.findChild<QAction *>(name)->isEnabled(), name);
    w.show();
    w.activateWindow();
    // The window must be active before the shortcut can reach it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.grid()->view()->setFocus();
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(historyCodes(w).size(), 4);
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert"})
        QVERIFY2(w.findChild<QAction *>(name)->isEnabled(), name);
    QCOMPARE(w.grid()->currentRow(), 0);
    // Here PageDown and PageUp move one row. End reaches row 3 and disables tbNext; Home returns
    // to row 0 and disables tbPrior.
    QTest::keyClick(w.grid()->view(), Qt::Key_PageDown);
    QCOMPARE(w.grid()->currentRow(), 1);
    QTest::keyClick(w.grid()->view(), Qt::Key_End);
    QCOMPARE(w.grid()->currentRow(), 3);
    QVERIFY(!w.findChild<QAction *>("tbNext")->isEnabled());
    QTest::keyClick(w.grid()->view(), Qt::Key_PageUp);
    QCOMPARE(w.grid()->currentRow(), 2);
    QTest::keyClick(w.grid()->view(), Qt::Key_Home);
    QCOMPARE(w.grid()->currentRow(), 0);
    QVERIFY(!w.findChild<QAction *>("tbPrior")->isEnabled());

    w.findChild<QAction *>("tbExpert")->trigger();
    // The export is written as .xlsx and its path is kept as lastExportFile.
    QVERIFY(QFileInfo::exists(TdmData::lastExportFile()));
    QVERIFY(TdmData::lastExportFile().endsWith(".xlsx"));

    // Escape rejects the dialog and hides it.
    QTest::keyClick(w.grid()->view(), Qt::Key_Escape);
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(!w.isVisible());
}

void TestAssetDel::deletionTakesTheRecordsAlong_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("question");
    // The same deletion runs through three windows. Their questions differ, but all three get the
    // same record summary appended.
    QTest::newRow("register") << "register" << "真的要删除固定资产 \"一号\" 的资料吗？";
    QTest::newRow("scrap window") << "scrap" << "真的要删除当前资产“一号“吗？";
    QTest::newRow("history list") << "history" << "真的要删除当前历史资产“一号“的记录吗？";
}

void TestAssetDel::deletionTakesTheRecordsAlong()
{
    QFETCH(QString, window);
    QFETCH(QString, question);
    RecordsEnv::Asset one;
    one.code = "ZC-1";
    one.name = "一号";
    // The asset is scrapped only for the history window, which lists nothing else.
    one.scrapped = window == "history";
    one.delDate = "2024-05-01";
    const int a = m_env->addAsset(one);
    const int b = m_env->addAsset("ZC-2", "二号");
    Database &db = m_env->db();
    // 一号 has two pictures and one record of each other kind; 二号 one of each.
    for (int id : {a, b}) {
        db.exec("insert into T_SetREC(F_mainID, F_name) values(?, '配件')", {id});
        for (int i = 0; i < (id == a ? 2 : 1); ++i)
            db.exec("insert into T_ImageREC(F_mainID, F_FileName, F_SETimage) values(?, '图', ?)", {id, QByteArray(64, 'x')});
        db.exec("insert into T_FileREC(F_mainID, F_fileName) values(?, '说明书')", {id});
        db.exec("insert into t_BGrec(F_mainID, F_ZCcode) values(?, '')", {id});
        db.exec("insert into t_AssetXL(F_mainID, F_ZCcode) values(?, '')", {id});
        db.exec("insert into t_AssetJY(F_mainID, F_ZCcode) values(?, '')", {id});
    }
    // One scalar sums the six record tables for one ID; every placeholder takes the same ID.
    const QString records = "select (select count(*) from T_SetREC where F_mainID = ?) + (select count(*) from "
                            "T_ImageREC where F_mainID = ?) + (select count(*) from T_FileREC where F_mainID = ?) + "
                            "(select count(*) from t_BGrec where F_mainID = ?) + (select count(*) from t_AssetXL where "
                            "F_mainID = ?) + (select count(*) from t_AssetJY where F_mainID = ?)";
    auto recordsOf = [&](int id) { return db.scalar(records, {id, id, id, id, id, id}).toInt(); };

    TFrmMain *main = m_env->makeMain();
    std::unique_ptr<TfrmAssetDel> scrap;
    std::unique_ptr<TfrmAssetDelTj> history;
    // Each branch sets remove so that the same No-then-Yes sequence runs against the chosen
    // window. The windows live outside the branches so that the lambdas' references stay valid.
    std::function<void()> remove;
    if (window == "register") {
        remove = [main] { main->DeleteCurrentAsset(); };
    } else if (window == "scrap") {
        scrap = scrapWindow();
        remove = [&scrap] { scrap->Button1Click(); };
    } else {
        history = std::make_unique<TfrmAssetDelTj>();
        history->tbQueryClick();
        // locate gives a negative row when the ID is not in the grid.
        QVERIFY(history->grid()->locate("F_ID", a) >= 0);
        remove = [&history] { history->tbDelClick(); };
    }
    // The register and the scrap window act on the register's current asset, which must be a.
    if (window != "history")
        QCOMPARE(main->assetGrid()->currentValue("F_ID").toInt(), a);
    // Answered No, the call shows only the question with its 7-record summary, and every record
    // remains.
    m_env->msg->answers = {AnswerNo};
    remove();
    QCOMPARE(m_env->messages(), QStringList{"1|" + question + "\n该资产的 7 条记录（配件 1 条、图片 2 张、文档 1 条、"
                                                         "变更记录 1 条、维修记录 1 条、借用记录 1 条）将一并删除。"});
    QCOMPARE(recordsOf(a), 7);
    m_env->msg->answers = {AnswerYes};
    remove();
    QVERIFY(m_env->row(a).isEmpty());
    QCOMPARE(recordsOf(a), 0);
    QCOMPARE(recordsOf(b), 6);
    // Only the confirmed deletion is logged; the first call, answered No, left no entry.
    QCOMPARE(m_env->logTexts(), QStringList{"删除资产：编码 ZC-1，名称 一号"});
}

void TestAssetDel::screenshots()
{
    const QString dir = shotFolder();
    if (dir.isEmpty())
        QSKIP("TOREVAL_SHOT_DIR not set");
    addHistory();
    m_env->addAsset("ZC-2024-0001", "联想 ThinkPad T480 笔记本电脑");
    m_env->makeMain();
    // Making the long-named asset current means the scrap window opens on it.
    m_env->main->assetGrid()->locate("F_code", "ZC-2024-0001");
    auto wp = scrapWindow();
    TfrmAssetDel &w = *wp;
    w.show();
    QApplication::processEvents();
    QVERIFY(w.grab().save(dir + "/scrap.png"));
    TfrmAssetDelTj h;
    h.show();
    h.tbQueryClick();
    QApplication::processEvents();
    QVERIFY(h.grab().save(dir + "/history.png"));

    // The real question of deleting an asset that has records, answered No with Esc.
    const int id = w.assetId();
    // One row in each record table makes the question carry a record summary.
    for (const char *table : {"T_SetREC", "T_ImageREC", "T_FileREC", "t_BGrec", "t_AssetXL", "t_AssetJY"})
        m_env->db().exec(QStringLiteral("insert into %1(F_mainID) values(?)").arg(QLatin1String(table)), {id});
    // Without the recording fake the question appears as a real modal box, which the className
    // check confirms. The fake is reinstalled straight after the call.
    MessageService::install(nullptr);
    QString grabbed;
    // The timer saves a picture of the modal box and presses Escape, which answers No, so the
    // asset must still exist afterwards.
    QTimer::singleShot(200, [&grabbed, dir] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->grab().save(dir + "/delete-question.png");
            grabbed = box->metaObject()->className();
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    w.Button1Click();
    MessageService::install(m_env->msg);
    QCOMPARE(grabbed, QStringLiteral("QMessageBox"));
    QVERIFY(!m_env->row(id).isEmpty());
}

QTEST_MAIN(TestAssetDel)
#include "tst_assetdel.moc"
