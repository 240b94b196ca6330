// Change, repair and loan records: the list statements, the list windows (approval, deletion,
// return, included returned loans, overdue loans), the edit windows (continuous add, the asset
// a record needs, applying a change, the asset's national code from the tab, quantities), the
// return windows, a record changed meanwhile, the department scope, rights, the operation log
// and the order of a voucher's text objects; dates and numbers typed into the editors stored as
// typed, stored numbers and before-values kept on a modification, implausible values questioned,
// the asset taken from a code typed into the code box. Approved records stay, whether deleted
// from a list window or from the register's record tabs, and also when approved meanwhile.
#include "KeyTyping.h"
#include "RecordsTestFixture.h"

#include "db/LifeRecordStore.h"
#include "ui/app/CommandSetup.h"
#include "ui/common/ListToolBar.h"
#include "ui/records/AssetReportHook.h"
#include "ui/records/CheckedDateEdit.h"
#include "ui/records/NumberEdit.h"
#include "ui/records/RecordEditor.h"
#include "ui/records/RecordListWindow.h"
#include "ui/register/RecordTabs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlField>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace toreval;
using namespace toreval::test;

// Qt Test runs the private slots below in declaration order, calling init before and cleanup after
// each slot and each of its data rows. Every test therefore starts on an empty record database
// with the three assets from init, today fixed at 2024-05-17, and the environment's message
// service recording each shown message as "kind|text".
class TestLifeRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listStatement_data();
    void listStatement();
    void sideListsAndWindowFilters();
    void approvalToggleAndItsRefusals();
    void emptyListApprovalCreatesNothing();
    void deletionQuestion();
    void approvedRecordsStay_data();
    void approvedRecordsStay();
    void destructiveQuestionDefaultsToNo();
    void continuousAddNeedsAnAsset();
    void applyingAChange_data();
    void applyingAChange();
    void repairFromTabTakesNationalCode();
    void loanQuantityZero();
    void returnWindowsAndReturnedLoans();
    void recordChangedMeanwhileIsNotOverwritten();
    void departmentScope();
    void rightsAreChecked();
    void overdueLoansAreMarked();
    void voucherTextsKeepTheirOrder();
    void commandsOpenTheWindows();
    void rightClickOnTheListGrids();
    void typedDatesAreStored_data();
    void typedDatesAreStored();
    void typedNumbersAreStored_data();
    void typedNumbersAreStored();
    void modifyingKeepsStoredNumbers_data();
    void modifyingKeepsStoredNumbers();
    void modifyingFromTheTabKeepsTheBeforeValues_data();
    void modifyingFromTheTabKeepsTheBeforeValues();
    void implausibleValuesAreQuestioned_data();
    void implausibleValuesAreQuestioned();
    void assetTypedIntoTheCodeBox_data();
    void assetTypedIntoTheCodeBox();
    void partOfACodeIsChosenInThePicker();
    void screenshots();

private:
    // An editor of the variant over its source: a new list window of the record's kind, or the
    // record tab of the asset ZC-1 in a new register. The source lives until the next call.
    std::unique_ptr<RecordEditor> editorFor(int variant);
    // Compares the variant with ChangeTab and RepairTab only. The RecordEditor variants must
    // therefore be ordered with changes first, then repairs, then loans and returns. Both return
    // variants fall to RecordKind::Loans, since a return is written onto a loan row.
    static RecordKind kindOf(int variant);
    // A record of the asset ZC-1 dated 2024-05-02 with further columns; returns its F_ID.
    int addRecord(RecordKind kind, const QVariantMap &extra);
    // Takes the largest F_ID as the newest record. It relies on ids growing with each insert, and
    // it is used to read back what an editor just saved.
    int lastId(RecordKind kind) { return m_env->count("select max(F_ID) from " + LifeRecordDef::of(kind).table); }
    // Sets a control by name ("box" or "holder/box"): numbers, dates (a dated box is ticked),
    // texts and memos.
    void setControl(QWidget *w, const QString &name, const QString &value);
    // Owns the list window behind editorFor's list variants. It is reset at the next editorFor
    // call and in cleanup, so an editor built on its grid must not be used after either.
    std::unique_ptr<RecordListWindow> m_list;
    // Inserts a change record straight into t_BGrec and returns its F_ID; defined below.
    int addChange(int mainId, const QString &date, const QVariantMap &extra = {});
    // Inserts a loan straight into t_AssetJY; flag 0 leaves it lent out, and planned is the
    // planned return date.
    int addLoan(int mainId, const QString &date, int flag = 0, const QString &planned = QStringLiteral("1900-08-14"));
    // F_ID of each row of g, in grid order.
    QStringList ids(DataGrid *g) const;
    // F_IDs that LifeRecordStore's list statement for f returns, read without any window.
    QStringList listed(const LifeRecordFilter &f);
    RecordsEnv *m_env = nullptr;
    // F_IDs of the assets ZC-1 (财务科), ZC-2 (设备科) and the scrapped ZC-9, set again in every init.
    int m_a = 0, m_b = 0, m_scrapped = 0;
};

void TestLifeRecords::init()
{
    TOREVAL_REQUIRE_ENGINE();
    // A fresh environment for each slot and data row; cleanup deletes it, so no rows carry over
    // between tests.
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    // Fixes today. The return editor's default date (2024-05-17), the change list's first-of-month
    // start (2024-05-01) and the red marking of overdue loans in the list are all checked against
    // this day.
    TFrmMain::setToday(QDate(2024, 5, 17));
    TdmData::setOpenExportedFiles(false);
    m_a = m_env->addAsset("ZC-1", "联想电脑", "财务科");
    m_b = m_env->addAsset("ZC-2", "打印机", "设备科");
    RecordsEnv::Asset s;
    s.code = "ZC-9";
    s.name = "旧电脑";
    s.dept = "财务科";
    s.scrapped = true;
    // The scrapped asset lets the list tests show that records of a scrapped asset are left out of
    // lists and side lists.
    m_scrapped = m_env->addAsset(s);
    // Only ZC-1 gets a national code, use state, user, location and memo. Tests that expect GB-77,
    // 三楼 or i5 8G to be copied into a record or an editor depend on this update.
    m_env->db().exec("update t_Assets set F_GBcode = 'GB-77', F_useState = '在用', F_user = '张三', F_Address = '三楼', "
                     "F_memo1 = 'i5 8G' where F_ID = ?",
                     {m_a});
}

void TestLifeRecords::cleanup()
{
    // The list window goes first so that no window built on the environment outlives it.
    m_list.reset();
    // Clears hooks a slot may have installed, such as the report hook in
    // voucherTextsKeepTheirOrder, so they do not reach the next slot.
    AssetReportHook::install(nullptr);
    RecordTabs::setCommandHandler(nullptr);
    delete m_env;
    m_env = nullptr;
}

// Writes a change record of mainId dated date and returns the newest F_ID. Any id other than m_a
// gets ZC-2's code and name, including the scrapped asset and -1. Columns from extra follow in the
// map's key order.
int TestLifeRecords::addChange(int mainId, const QString &date, const QVariantMap &extra)
{
    QStringList cols{"F_mainID", "F_BGdate", "F_ZCcode", "F_ZCname"};
    // Values are appended in the same order as cols, so each value lines up with its column name.
    QVariantList values{mainId, date, mainId == m_a ? "ZC-1" : "ZC-2", mainId == m_a ? "联想电脑" : "打印机"};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        cols << it.key();
        values << it.value();
    }
    // One placeholder per column, so every value is bound by position rather than pasted into the
    // SQL text.
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << "?";
    m_env->db().exec("insert into t_BGrec(" + cols.join(',') + ") values(" + marks.join(',') + ")", values);
    return m_env->db().scalar("select max(F_ID) from t_BGrec").toInt();
}

// Writes a loan of quantity 1 by 王五 with F_OperFlag 1. With the default flag of 0 the loan counts
// as lent out, and with 1 as returned, as returnWindowsAndReturnedLoans shows. The default planned
// date 1900-08-14 is what loanOverdue and the grid treat as no planned return date.
int TestLifeRecords::addLoan(int mainId, const QString &date, int flag, const QString &planned)
{
    m_env->db().exec("insert into t_AssetJY(F_mainID, F_ZCcode, F_ZCname, F_JYdate, F_NHdate, F_amount, F_flag, "
                     "F_OperFlag, F_JYname) values(?,?,?,?,?,1,?,1,'王五')",
                     {mainId, mainId == m_a ? "ZC-1" : "ZC-2", mainId == m_a ? "联想电脑" : "打印机", date, planned, flag});
    return m_env->db().scalar("select max(F_ID) from t_AssetJY").toInt();
}

QStringList TestLifeRecords::ids(DataGrid *g) const
{
    QStringList out;
    // The isOpen check runs before each row, so a closed grid yields an empty list instead of
    // reading rows.
    for (int r = 0; g->isOpen() && r < g->rowCount(); ++r)
        out << g->value(r, "F_ID").toString();
    return out;
}

QStringList TestLifeRecords::listed(const LifeRecordFilter &f)
{
    // Checks the SQL alone. Window defaults such as the first-of-month start date do not apply
    // here, so an empty filter lists every record.
    QSqlQuery q = openRows(m_env->db(), LifeRecordStore::listStatement(f));
    QStringList out;
    while (q.next())
        out << q.value("F_ID").toString();
    return out;
}

// Each row is one filter: a date range, a query type with its text (-1 means no text filter) and a
// side-list type with the chosen side name (0 means none). "expected" holds record numbers 1..4,
// which listStatement maps to F_IDs; order matters, so the statement must sort by date.
void TestLifeRecords::listStatement_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("queryType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("listType");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("expected"); // record numbers 1..4 in order of date
    // Records: 1 (A, 2024-05-02, 三楼→四楼, reason 调拨, other '备用', dept 财务科→设备科),
    // 2 (B, 2024-05-10, 仓库, reason 维修后, other '调拨'), 3 (A, 2024-04-30, no location, note 50%),
    // 4 (B, 2024-05-20). A record of the scrapped asset and one of no asset never show.
    QTest::newRow("all") << "" << "" << -1 << "" << 0 << "" << "3,1,2,4";
    // Record 3 (2024-04-30) falls before the start date.
    QTest::newRow("from") << "2024-05-01" << "" << -1 << "" << 0 << "" << "1,2,4";
    // Record 2 is dated exactly 2024-05-10 and is kept, so the end date is inclusive.
    QTest::newRow("to inclusive") << "" << "2024-05-10" << -1 << "" << 0 << "" << "3,1,2";
    // Record 4 (2024-05-20) is after the end date; 3 is before the start.
    QTest::newRow("range") << "2024-05-01" << "2024-05-17" << -1 << "" << 0 << "" << "1,2";
    // "C-2" matches the inside of "ZC-2", so the code filter searches for a part of the code, not
    // a prefix.
    QTest::newRow("code") << "" << "" << 0 << "C-2" << 0 << "" << "2,4";
    // Query type 4 matches the location before the change (F_Address) as well as after it
    // (F_BGaddress), as the next row shows.
    QTest::newRow("location before") << "" << "" << 4 << "三楼" << 0 << "" << "1";
    QTest::newRow("location after") << "" << "" << 4 << "四楼" << 0 << "" << "1";
    // With an empty text, query type 4 still keeps only records that have a location: 1 and 2 have
    // F_Address, while 3 and 4 have none.
    QTest::newRow("location empty text drops nulls") << "" << "" << 4 << "" << 0 << "" << "1,2";
    // Record 2 holds 调拨 only in F_QTmem, so query type 5 searches the reason column F_BGmem alone.
    QTest::newRow("reason column, not other") << "" << "" << 5 << "调拨" << 0 << "" << "1";
    // "50%" matches "折旧50%" of record 3 but not "折旧500" of record 4, so the percent sign is taken
    // literally and does not act as a wildcard.
    QTest::newRow("percent literal") << "" << "" << 6 << "50%" << 0 << "" << "3";
    // Record 3 belongs to ZC-1, which is in 财务科, yet it is not found. The department side list
    // therefore reads the record's own department columns, not the asset's.
    QTest::newRow("dept before") << "" << "" << -1 << "" << 2 << "财务科" << "1";
    // 设备科 matches the department after the change of records 1 and 4. It does not match record 2,
    // whose asset ZC-2 is in 设备科 but which has no department columns.
    QTest::newRow("dept after") << "" << "" << -1 << "" << 2 << "设备科" << "1,4";
    // Side type 3 finds the name held in F_STemp of record 2.
    QTest::newRow("applicant") << "" << "" << -1 << "" << 3 << "李四" << "2";
}

void TestLifeRecords::listStatement()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, queryType);
    QFETCH(QString, text);
    QFETCH(int, listType);
    QFETCH(QString, side);
    QFETCH(QString, expected);
    const int r1 = addChange(m_a, "2024-05-02",
                             {{"F_Address", "三楼"}, {"F_BGaddress", "四楼"}, {"F_BGmem", "调拨"}, {"F_QTmem", "备用"},
                              {"F_useDept", "财务科"}, {"F_BGuseDept", "设备科"}});
    const int r2 = addChange(m_b, "2024-05-10",
                             {{"F_Address", "仓库"}, {"F_BGmem", "维修后"}, {"F_QTmem", "调拨"}, {"F_STemp", "李四"}});
    const int r3 = addChange(m_a, "2024-04-30", {{"F_memo1", "折旧50%"}});
    const int r4 = addChange(m_b, "2024-05-20", {{"F_BGuseDept", "设备科"}, {"F_memo1", "折旧500"}});
    // Both stray records carry location 三楼, so the location rows would list them too if scrapped
    // assets or records of no asset were let through.
    addChange(m_scrapped, "2024-05-03", {{"F_Address", "三楼"}});
    addChange(-1, "2024-05-04", {{"F_Address", "三楼"}});
    // Maps record number n of the data to its real F_ID at index n - 1.
    const QStringList names{QString::number(r1), QString::number(r2), QString::number(r3), QString::number(r4)};

    LifeRecordFilter f;
    f.kind = RecordKind::Changes;
    if (!from.isEmpty())
        f.from = QDate::fromString(from, "yyyy-MM-dd");
    if (!to.isEmpty())
        f.to = QDate::fromString(to, "yyyy-MM-dd");
    f.queryType = queryType;
    f.queryText = text;
    f.listType = listType;
    f.sideName = side;
    QStringList want;
    // For example, "3,1,2,4" becomes {r3, r1, r2, r4}, so the comparison checks the order as well
    // as the members.
    for (const QString &n : expected.split(','))
        want << names[n.toInt() - 1];
    QCOMPARE(listed(f), want);
}

void TestLifeRecords::sideListsAndWindowFilters()
{
    // Repairs: the side list holds names of repair records of assets in use only.
    m_env->db().exec("insert into t_AssetXL(F_mainID, F_ZCcode, F_ZCname, F_user, F_SendDate) values(?, 'ZC-1', '联想电脑', '赵六', '2024-05-03')",
                     {m_a});
    m_env->db().exec("insert into t_AssetXL(F_mainID, F_ZCcode, F_ZCname, F_user, F_SendDate) values(?, 'ZC-9', '旧电脑', '孙七', '2024-05-03')",
                     {m_scrapped});
    TfrmAssetWXman w;
    QCOMPARE(w.windowTitle(), QStringLiteral("资产维修记录管理"));
    auto *type = w.findChild<QComboBox *>("cbbListType");
    auto *side = w.findChild<QTableWidget *>("vleList");
    // The side list starts on the 使用情况 type, with 全部 in row 0.
    QCOMPARE(type->currentText(), QStringLiteral("使用情况"));
    QCOMPARE(side->item(0, 1)->text(), QStringLiteral("全部"));
    // Index 1 lists the record's users under the 保管员 header. There are two rows, 全部 and 赵六,
    // because 孙七's repair is of the scrapped asset.
    type->setCurrentIndex(1);
    QCOMPARE(side->rowCount(), 2);
    QCOMPARE(side->item(1, 1)->text(), QStringLiteral("赵六"));
    QCOMPARE(side->horizontalHeaderItem(1)->text(), QStringLiteral("保管员"));
    // Only the repair of the asset in use is listed, and the status panel's third part shows the
    // count.
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.panelText(2), QStringLiteral("记录数：1"));

    // Changes: the dates start on the first of the month and today, both checked; a date
    // outside, then the side row and 全部.
    addChange(m_a, "2024-05-02", {{"F_useDept", "财务科"}, {"F_BGuseDept", "办公室"}});
    // Dated in March, so outside the default range that starts on 2024-05-01.
    addChange(m_b, "2024-03-02", {{"F_useDept", "设备科"}});
    TfrmAssetBGman c;
    QCOMPARE(c.grid()->rowCount(), 1);
    auto *from = c.findChild<CheckedDateEdit *>("dtpFromDate");
    QCOMPARE(from->date(), QDate(2024, 5, 1));
    // Unticking the start date drops the lower bound and the grid reloads at once.
    from->setChecked(false);
    QCOMPARE(c.grid()->rowCount(), 2);
    auto *ctype = c.findChild<QComboBox *>("cbbListType");
    auto *cside = c.findChild<QTableWidget *>("vleList");
    ctype->setCurrentIndex(2); // 使用部门: from the code list
    // 办公室 comes from the code list of departments; row 0 is always 全部, so a found row must be
    // greater than 0.
    int row = -1;
    for (int r = 0; r < cside->rowCount(); ++r)
        if (cside->item(r, 1)->text() == "办公室")
            row = r;
    QVERIFY(row > 0);
    cside->setCurrentCell(row, 1);
    QCOMPARE(c.grid()->rowCount(), 1); // found by the department after the change
    // Choosing 全部 again removes the department filter.
    cside->setCurrentCell(0, 1);
    QCOMPARE(c.grid()->rowCount(), 2);
    // Choosing a query type empties the text.
    auto *edit = c.findChild<QLineEdit *>("Edit1");
    auto *qtype = c.findChild<QComboBox *>("ComboBox1");
    // No query type is chosen at first, so typed text filters nothing until one is picked.
    QCOMPARE(qtype->currentIndex(), -1);
    qtype->setCurrentIndex(0);
    // Type 0 is the code, as in listStatement's "code" row; the grid filters as the text changes.
    edit->setText("ZC-2");
    QCOMPARE(c.grid()->rowCount(), 1);
    // Switching the query type clears the text typed for the previous type.
    qtype->setCurrentIndex(1);
    QCOMPARE(edit->text(), QString());
}

void TestLifeRecords::approvalToggleAndItsRefusals()
{
    const int r1 = addChange(m_a, "2024-05-02");
    // The second record already has an approver, so it counts as approved from the start.
    addChange(m_b, "2024-05-03", {{"F_PZemp", "老王"}});
    TfrmAssetBGman w;
    DataGrid *g = w.grid();
    QAction *pz = w.findChild<QAction *>("tbPZ");
    QCOMPARE(g->rowCount(), 2);
    // The approval action's text follows the current row: 批准 on an open record, 撤消 on an approved
    // one.
    g->setCurrentRow(0);
    QCOMPARE(pz->text(), QStringLiteral("批准"));
    g->setCurrentRow(1);
    QCOMPARE(pz->text(), QStringLiteral("撤消"));
    // An approved record is neither modified nor deleted.
    w.tbEditClick();
    w.tbDelClick();
    // The edit is refused first and the delete second, each with one message and no question.
    QCOMPARE(m_env->messages(), QStringList({"3|此变更已经经过批准，不能修改！", "2|此变更已经经过批准，不能删除！"}));
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 2);
    // Approving the first writes the operator and is logged.
    g->setCurrentRow(0);
    // Approving writes admin into F_PZemp, rereads the list and keeps the current row on r1, so
    // the action turns to 撤消.
    w.tbPZClick();
    QCOMPARE(m_env->db().scalar("select F_PZemp from t_BGrec where F_ID = ?", {r1}).toString(), QStringLiteral("admin"));
    QCOMPARE(g->currentValue("F_ID").toInt(), r1);
    QCOMPARE(pz->text(), QStringLiteral("撤消"));
    QVERIFY(m_env->logTexts().last().startsWith("批准变更记录"));
    // Withdrawn, it can be modified again.
    w.tbPZClick();
    QVERIFY(m_env->db().scalar("select F_PZemp from t_BGrec where F_ID = ?", {r1}).toString().isEmpty());
    QCOMPARE(pz->text(), QStringLiteral("批准"));
    QVERIFY(m_env->logTexts().last().startsWith("撤消批准变更记录"));
    QCOMPARE(w.currentApproved(), false);

    // A loan approver typed in the loan's edit window counts as approved.
    m_env->db().exec("insert into t_AssetJY(F_mainID, F_ZCcode, F_ZCname, F_JYdate, F_amount, F_flag, F_empName) "
                     "values(?, 'ZC-1', '联想电脑', '2024-05-05', 1, 0, '老李')",
                     {m_a});
    TfrmAssetJYman loans;
    // Clears the change window's messages so that only the loan window's refusal is compared.
    m_env->msg->clear();
    loans.tbDelClick();
    QCOMPARE(m_env->messages(), QStringList({"2|此借用已经经过批准，不能删除！"}));
}

// With nothing listed, approving and deleting in each of the three list windows must neither
// insert a row nor show any message, not even a question.
void TestLifeRecords::emptyListApprovalCreatesNothing()
{
    for (int k = 0; k < 3; ++k) {
        std::unique_ptr<RecordListWindow> w;
        if (k == 0)
            w = std::make_unique<TfrmAssetBGman>();
        else if (k == 1)
            w = std::make_unique<TfrmAssetWXman>();
        else
            w = std::make_unique<TfrmAssetJYman>();
        w->tbPZClick();
        w->tbDelClick();
    }
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 0);
    QCOMPARE(m_env->count("select count(*) from t_AssetXL"), 0);
    QCOMPARE(m_env->count("select count(*) from t_AssetJY"), 0);
    QVERIFY(m_env->messages().isEmpty());
}

void TestLifeRecords::deletionQuestion()
{
    const int r1 = addChange(m_a, "2024-05-02");
    const int r2 = addChange(m_b, "2024-05-03");
    TfrmAssetBGman w;
    w.grid()->setCurrentRow(0);
    // Queues the answer the recorded message service gives to the next question.
    m_env->msg->answers = {AnswerNo};
    w.tbDelClick();
    // The question names the asset of the current row; answered No, both records remain.
    QCOMPARE(m_env->messages(), QStringList({"1|真的要删除当前资产名称 为 联想电脑 变更记录吗？"}));
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 2);
    m_env->msg->answers = {AnswerYes};
    w.tbDelClick();
    QCOMPARE(m_env->count("select count(*) from t_BGrec where F_ID = ?", {r1}), 0);
    // After deleting, the list is read again: only r2 is left, and the panel count follows.
    QCOMPARE(ids(w.grid()), QStringList({QString::number(r2)}));
    QCOMPARE(w.panelText(2), QStringLiteral("记录数：1"));
    QVERIFY(m_env->logTexts().last().startsWith("删除变更记录：编码 ZC-1"));
}

void TestLifeRecords::approvedRecordsStay_data()
{
    // tab is the register's record tab of the kind. approver is the column whose non-empty value
    // marks a record as approved; it is F_empName for loans, not F_PZemp.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("approver");
    QTest::addColumn<QString>("day"); // the column of the list window's dates
    QTest::addColumn<QString>("refusal");
    QTest::newRow("changes") << 5 << "t_BGrec" << "F_PZemp" << "F_BGdate" << "2|此变更已经经过批准，不能删除！";
    QTest::newRow("repairs") << 6 << "t_AssetXL" << "F_PZemp" << "F_SendDate" << "2|此维修记录已经经过审批，不能删除！";
    QTest::newRow("loans") << 7 << "t_AssetJY" << "F_empName" << "F_JYdate" << "2|此借用已经经过批准，不能删除！";
}

void TestLifeRecords::approvedRecordsStay()
{
    QFETCH(int, tab);
    QFETCH(QString, table);
    QFETCH(QString, approver);
    QFETCH(QString, day);
    QFETCH(QString, refusal);
    Database &db = m_env->db();
    // Inserts a ZC-1 record dated 2024-05-10 with the approver set to by, where an empty string
    // leaves it open, and returns its F_ID.
    auto add = [&](const QString &by) {
        db.exec(QStringLiteral("insert into %1(F_mainID, F_ZCcode, F_ZCname, %2, %3) values(?, 'ZC-1', '联想电脑', ?, "
                               "'2024-05-10')")
                    .arg(table, approver, day),
                {m_a, by});
        return db.scalar(QStringLiteral("select max(F_ID) from %1").arg(table)).toInt();
    };
    const int approved = add(QStringLiteral("老王"));
    const int open = add(QString());
    // Both loans are marked lent out because the loan list and tab hide returned loans and would
    // not find them otherwise.
    if (tab == 7)
        db.exec("update t_AssetJY set F_flag = 0"); // lent out
    auto stays = [&](int id) {
        return db.scalar(QStringLiteral("select count(*) from %1 where F_ID = ?").arg(table), {id}).toInt() == 1;
    };

    // The register's tab: an approved record is refused before the question.
    TFrmMain *main = m_env->makeMain();
    QCOMPARE(main->assetGrid()->currentValue("F_ID").toInt(), m_a);
    main->showTab(tab);
    DataGrid *grid = main->recordGrid(tab);
    QVERIFY(grid->locate("F_ID", approved) >= 0);
    // Action 903 deletes the current record of the shown tab, here the approved one found just
    // above.
    main->action(903)->trigger();
    // Exactly one message: the approved record is refused before any delete question is asked.
    QCOMPARE(m_env->messages(), QStringList{refusal});
    QVERIFY(stays(approved));
    // A record another operator approves after the tab showed it is refused after the question.
    QVERIFY(grid->locate("F_ID", open) >= 0);
    // The record is approved directly in the database, so the tab's grid still shows it as open.
    db.exec(QStringLiteral("update %1 set %2 = '老李' where F_ID = ?").arg(table, approver), {open});
    m_env->msg->clear();
    main->action(903)->trigger();
    // First the question, then the refusal. The approval is read again from the database after the
    // question, not only from the grid's row.
    QCOMPARE(m_env->messages().size(), 2);
    QVERIFY(m_env->messages().first().startsWith("1|真的要删除当前"));
    QCOMPARE(m_env->messages().last(), refusal);
    QVERIFY(stays(open));

    // The list window likewise, for a record approved after the list was read.
    db.exec(QStringLiteral("update %1 set %2 = '' where F_ID = ?").arg(table, approver), {open});
    std::unique_ptr<RecordListWindow> list;
    if (tab == 5)
        list = std::make_unique<TfrmAssetBGman>();
    else if (tab == 6)
        list = std::make_unique<TfrmAssetWXman>();
    else
        list = std::make_unique<TfrmAssetJYman>();
    QVERIFY(list->grid()->locate("F_ID", open) >= 0);
    QVERIFY(!list->currentApproved());
    // Approved only after the list has read it; the list window must check again just as the tab
    // does.
    db.exec(QStringLiteral("update %1 set %2 = '老李' where F_ID = ?").arg(table, approver), {open});
    m_env->msg->clear();
    list->tbDelClick();
    QCOMPARE(m_env->messages().size(), 2);
    QCOMPARE(m_env->messages().last(), refusal);
    QVERIFY(stays(open));
    // Not approved: deleted from the tab.
    db.exec(QStringLiteral("update %1 set %2 = '' where F_ID = ?").arg(table, approver), {open});
    main->ReopenRecordQuery(tab);
    QVERIFY(grid->locate("F_ID", open) >= 0);
    // No answer is queued here, and the open record is still deleted while the approved one stays.
    main->action(903)->trigger();
    QVERIFY(!stays(open));
    QVERIFY(stays(approved));
}

void TestLifeRecords::destructiveQuestionDefaultsToNo()
{
    // The real box: Enter answers with the default button, which is No.
    MessageService::install(nullptr);
    QString seen;
    // A zero timer fires once the box's own event loop runs, so the box is then the active modal
    // widget. Pressing Return chooses its default button.
    QTimer::singleShot(0, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Blocks until the timer presses Return; the answer must be No, so a stray Enter never deletes
    // anything.
    const int answer = AskBeforeDeleting("真的要删除吗？");
    MessageService::install(m_env->msg);
    QCOMPARE(seen, QStringLiteral("真的要删除吗？"));
    QCOMPARE(answer, int(AnswerNo));
}

void TestLifeRecords::continuousAddNeedsAnAsset()
{
    TfrmAssetBGman list;
    // A new-mode editor over the list's grid; its callback rereads the list and positions it on
    // the saved id.
    TfrmAssetBGedit e(list.grid(), [&list](int id) { list.reopen(id); });
    e.prepare(0);
    QCOMPARE(e.windowTitle(), QStringLiteral("资产变更记录 - 新增"));
    // In new mode, continuous add (CheckBox1) starts ticked and applying the change to the asset
    // (CheckBox2) starts unticked.
    QVERIFY(e.findChild<QCheckBox *>("CheckBox1")->isChecked());
    QVERIFY(!e.findChild<QCheckBox *>("CheckBox2")->isChecked());
    // -1 means no asset has been chosen yet; an unknown code later gives 0 instead.
    QCOMPARE(e.mainId(), -1);
    // A name typed without an asset is refused.
    e.findChild<QLineEdit *>("edtZCname")->setText("手写名称");
    // A name typed by hand is not an asset: the save is refused and nothing is inserted.
    e.Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"0|请先选择记录所属的资产！"}));
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 0);
    // An unknown code empties the asset's fields and sets the main ID to 0.
    e.pickAsset("NO-SUCH");
    QCOMPARE(e.mainId(), 0);
    QCOMPARE(e.findChild<QLineEdit *>("edtZCname")->text(), QString());
    // Fields the clerk typed are not overwritten by a later pick; only the asset's own fields fill
    // in.
    e.findChild<QLineEdit *>("edtGBcode")->setText("typed");
    e.pickAsset("ZC-1");
    QCOMPARE(e.mainId(), m_a);
    QCOMPARE(e.findChild<QLineEdit *>("edtZCname")->text(), QStringLiteral("联想电脑"));
    QCOMPARE(e.findChild<QLineEdit *>("edtAddress")->text(), QStringLiteral("三楼"));
    QCOMPARE(e.findChild<QLineEdit *>("edtGBcode")->text(), QStringLiteral("typed")); // stays as typed
    // Surrounding blanks are trimmed on save, as the query for '调拨' below shows.
    e.findChild<QPlainTextEdit *>("BGmem")->setPlainText("  调拨  ");
    m_env->msg->clear();
    e.Button1Click();
    QVERIFY(m_env->messages().isEmpty());
    QCOMPARE(m_env->count("select count(*) from t_BGrec where F_mainID = ? and F_BGmem = '调拨' and F_ZCcode = 'ZC-1'", {m_a}), 1);
    // Still open, cleared, in new mode; the list shows the new record.
    QCOMPARE(e.result(), 0);
    QCOMPARE(e.mainId(), -1);
    QCOMPARE(e.findChild<QLineEdit *>("edtZCcode")->text(), QString());
    QCOMPARE(list.grid()->rowCount(), 1);
    QVERIFY(m_env->logTexts().last().startsWith("新增变更记录：编码 ZC-1"));
    // Without continuous add the window closes.
    e.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    e.pickAsset("ZC-2");
    e.Button1Click();
    QCOMPARE(e.result(), int(QDialog::Accepted));
    QCOMPARE(list.grid()->rowCount(), 2);
    QCOMPARE(list.grid()->currentValue("F_ZCcode").toString(), QStringLiteral("ZC-2"));

    // Modify mode: caption, navigator, the loaded values, the saved row.
    list.grid()->setCurrentRow(0);
    TfrmAssetBGedit m(list.grid(), [&list](int id) { list.reopen(id); });
    m.prepare(1);
    QCOMPARE(m.windowTitle(), QStringLiteral("资产变更记录 - 修改"));
    // Modify mode hides continuous add and shows the navigator.
    QVERIFY(m.findChild<QCheckBox *>("CheckBox1")->isHidden());
    QVERIFY(!m.findChild<QWidget *>("DBNavigator1")->isHidden());
    QCOMPARE(m.findChild<QPlainTextEdit *>("BGmem")->toPlainText(), QStringLiteral("调拨"));
    // navigate(3) moves the editor to the record holding ZC-2, and the save then writes to that
    // row rather than the one it opened on.
    m.navigate(3);
    QCOMPARE(m.findChild<QLineEdit *>("edtZCcode")->text(), QStringLiteral("ZC-2"));
    m.findChild<QLineEdit *>("edtBGaddress")->setText("五楼");
    m.Button1Click();
    QCOMPARE(m.result(), int(QDialog::Accepted));
    QCOMPARE(m_env->count("select count(*) from t_BGrec where F_BGaddress = '五楼' and F_ZCcode = 'ZC-2'"), 1);
    // Still two rows, so saving in modify mode updates and does not insert.
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 2);
}

void TestLifeRecords::applyingAChange_data()
{
    // The first four columns are what the clerk enters for the change; the want columns are the
    // asset afterwards.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<double>("origin");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("wantState");
    QTest::addColumn<QString>("wantDept");
    QTest::addColumn<double>("wantOrigin");
    QTest::addColumn<double>("wantAmount");
    // The asset: 在用, 财务科, original value 1000, quantity 2.
    QTest::newRow("nothing set") << "" << "" << 0.0 << 0.0 << "在用" << "财务科" << 1000.0 << 2.0;
    // Texts of blanks only are trimmed to nothing and leave the asset unchanged.
    QTest::newRow("blank texts") << "  " << " " << 0.0 << 0.0 << "在用" << "财务科" << 1000.0 << 2.0;
    // The new state is applied, but a value or quantity of 0 is never written to the asset.
    QTest::newRow("zero never applied") << "闲置" << "" << 0.0 << 0.0 << "闲置" << "财务科" << 1000.0 << 2.0;
    QTest::newRow("values") << "" << "设备科" << 1234.5 << 3.0 << "在用" << "设备科" << 1234.5 << 3.0;
}

void TestLifeRecords::applyingAChange()
{
    QFETCH(QString, state);
    QFETCH(QString, dept);
    QFETCH(double, origin);
    QFETCH(double, amount);
    // The tab editor takes its asset from the register's current asset, here ZC-1 on tab 5.
    TFrmMain *main = m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_a);
    main->showTab(5);
    // The reopen callback ignores the id and rereads the whole tab.
    TfrmAssetBGedit1 e(main->recordGrid(5), [main](int) { main->ReopenRecordQuery(5); });
    e.prepare(0);
    QCOMPARE(e.windowTitle(), QStringLiteral("资产变更记录 - 新增"));
    // Memo2 shows the current asset's description, which includes its code.
    QVERIFY(e.findChild<QPlainTextEdit *>("Memo2")->toPlainText().contains("ZC-1"));
    e.findChild<QComboBox *>("cbbBGuseState")->setEditText(state);
    e.findChild<QComboBox *>("cbbBGuseDept")->setEditText(dept);
    e.findChild<NumberEdit *>("ceBGoriginValue")->setValue(origin);
    e.findChild<NumberEdit *>("rceBGamount")->setValue(amount);
    // CheckBox2 applies the entered values to the asset when saving.
    e.findChild<QCheckBox *>("CheckBox2")->setChecked(true);
    // Counted before the save so that mid(logs) holds only this save's log entries.
    const int logs = m_env->logTexts().size();
    e.Button1Click();
    QVERIFY2(m_env->messages().isEmpty(), qPrintable(m_env->messages().join(';')));
    const QSqlRecord asset = m_env->row(m_a);
    QTEST(asset.value("F_useState").toString(), "wantState");
    QTEST(asset.value("F_useDept").toString(), "wantDept");
    QTEST(asset.value("F_OriginValue").toDouble(), "wantOrigin");
    QTEST(asset.value("F_amount").toDouble(), "wantAmount");
    // The record keeps the values before, read from the asset at saving.
    QCOMPARE(m_env->count("select count(*) from t_BGrec where F_mainID = ? and F_useDept = '财务科' and F_OriginValue = 1000 "
                          "and F_GBcode = 'GB-77'",
                          {m_a}),
             1);
    // Mirrors the rule in the data rows. "nothing set" and "blank texts" give only the record's
    // log entry; the other rows add a 变更资产 entry for changing the asset.
    const bool applied = !(state.trimmed().isEmpty() && dept.trimmed().isEmpty() && origin <= 0 && amount <= 0);
    const QStringList log = m_env->logTexts().mid(logs);
    QCOMPARE(log.size(), applied ? 2 : 1);
    if (applied)
        QVERIFY(log.last().startsWith("变更资产：编码 ZC-1"));
    QCOMPARE(main->recordGrid(5)->rowCount(), 1);
    // After the tab is reread, the register's asset grid stays on ZC-1.
    QCOMPARE(main->assetGrid()->currentValue("F_ID").toInt(), m_a);
}

void TestLifeRecords::repairFromTabTakesNationalCode()
{
    TFrmMain *main = m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_a);
    main->showTab(6);
    TfrmAssetWXedit1 tab(main->recordGrid(6), [main](int) { main->ReopenRecordQuery(6); });
    tab.prepare(0);
    QCOMPARE(tab.windowTitle(), QStringLiteral("固定资产维修记录 - 新增"));
    // Memo1 holds the fault and Memo2 the repair. Unlike the change reason, Memo2 is stored with
    // its blanks.
    tab.findChild<QPlainTextEdit *>("Memo1")->setPlainText("不开机");
    tab.findChild<QPlainTextEdit *>("Memo2")->setPlainText("  换电源 ");
    tab.Button1Click();
    QVERIFY2(m_env->messages().isEmpty(), qPrintable(m_env->messages().join(';')));
    QSqlQuery q = m_env->db().exec("select * from t_AssetXL");
    QVERIFY(q.next());
    // The tab editor copies the asset's national code into the record and its F_memo1 into
    // F_PZmem.
    QCOMPARE(q.value("F_GBcode").toString(), QStringLiteral("GB-77"));
    QCOMPARE(q.value("F_PZmem").toString(), QStringLiteral("i5 8G"));
    QCOMPARE(q.value("F_mainID").toInt(), m_a);
    QCOMPARE(q.value("F_memo2").toString(), QStringLiteral("  换电源 ")); // untrimmed
    QCOMPARE(main->recordGrid(6)->rowCount(), 1);

    // From the list the national code stays empty.
    TfrmAssetWXman list;
    TfrmAssetWXedit e(list.grid(), [&list](int id) { list.reopen(id); });
    e.prepare(0);
    e.pickAsset("ZC-1");
    QCOMPARE(e.findChild<QLineEdit *>("edtPZmem")->text(), QStringLiteral("i5 8G"));
    e.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    e.Button1Click();
    QCOMPARE(m_env->count("select count(*) from t_AssetXL where F_GBcode is null or F_GBcode = ''"), 1);
    // The list shows both repairs, the one from the tab included.
    QCOMPARE(list.grid()->rowCount(), 2);
}

void TestLifeRecords::loanQuantityZero()
{
    TfrmAssetJYman list;
    TfrmAssetJYedit e(list.grid(), [&list](int id) { list.reopen(id); });
    e.prepare(0);
    QCOMPARE(e.windowTitle(), QStringLiteral("资产借用记录 - 新增"));
    e.pickAsset("ZC-1");
    // From the list, a loan of quantity 0 is refused and nothing is inserted.
    e.Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"0|当前借用数量不能为0，请输入要借用的数量！"}));
    QCOMPARE(m_env->count("select count(*) from t_AssetJY"), 0);
    e.findChild<NumberEdit *>("rceAmount")->setValue(2);
    e.Button1Click();
    QSqlQuery q = m_env->db().exec("select * from t_AssetJY");
    QVERIFY(q.next());
    // A new loan is stored as lent out (F_flag 0) with F_OperFlag 1.
    QCOMPARE(q.value("F_flag").toInt(), 0);
    QCOMPARE(q.value("F_OperFlag").toInt(), 1);
    // With the planned date unticked, 1900-08-14 is stored, and the grid shows that date as empty.
    QCOMPARE(RecordsEnv::dateText(q.value("F_NHdate")), QStringLiteral("1900-08-14")); // unchecked
    QCOMPARE(list.grid()->displayText(0, list.grid()->columnIndex("F_NHdate")), QString());

    // From the tab a quantity of 0 is accepted.
    TFrmMain *main = m_env->makeMain();
    // The tab editor is tried on ZC-2, which has no loans yet, so the count below finds only its
    // row.
    main->assetGrid()->locate("F_ID", m_b);
    main->showTab(7);
    TfrmAssetJYedit1 tab(main->recordGrid(7), [main](int) { main->ReopenRecordQuery(7); });
    tab.prepare(0);
    QCOMPARE(tab.windowTitle(), QStringLiteral("固定资产借用记录 - 新增"));
    m_env->msg->clear();
    // From the tab, quantity 0 passes without a message and is stored as 0.
    tab.Button1Click();
    QVERIFY(m_env->messages().isEmpty());
    QCOMPARE(m_env->count("select count(*) from t_AssetJY where F_mainID = ? and F_amount = 0", {m_b}), 1);
}

void TestLifeRecords::returnWindowsAndReturnedLoans()
{
    const int l1 = addLoan(m_a, "2024-05-02");
    const int l2 = addLoan(m_b, "2024-05-03");
    TfrmAssetJYman list;
    QCOMPARE(list.grid()->rowCount(), 2);
    // Row 0 holds l1, as Memo1's asset code below shows; the return editor works on the current
    // loan.
    list.grid()->setCurrentRow(0);
    TfrmAssetGHedit r(list.grid(), [&list](int id) { list.reopen(id); });
    r.prepare(0);
    QCOMPARE(r.windowTitle(), QStringLiteral("资产借用归还档案 - 新增"));
    QVERIFY(r.findChild<QPlainTextEdit *>("Memo1")->toPlainText().contains("  资产编号:ZC-1"));
    // The return date defaults to today, 2024-05-17.
    QCOMPARE(r.findChild<QDateEdit *>("dtpGHdate")->date(), QDate(2024, 5, 17));
    QVERIFY(!r.findChild<QWidget *>("DBNavigator1")->isHidden());
    // Even in new mode the navigator is shown, and the return editor has no continuous-add box.
    QVERIFY(!r.findChild<QCheckBox *>("CheckBox1"));
    // The handler's name (cbbEmpname1) is required before a return can be saved.
    r.Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"0|当前经手人名称不能为空！"}));
    r.findChild<QComboBox *>("cbbEmpname1")->setEditText("张三");
    r.findChild<QPlainTextEdit *>("Memo2")->setPlainText("完好");
    r.Button1Click();
    QCOMPARE(r.result(), int(QDialog::Accepted));
    // The return is written onto the loan row l1 itself (F_flag 1, F_GHdate) rather than into a
    // new table.
    QSqlRecord row = LifeRecordStore(m_env->db()).load(RecordKind::Loans, l1);
    QCOMPARE(row.value("F_flag").toInt(), 1);
    QCOMPARE(RecordsEnv::dateText(row.value("F_GHdate")), QStringLiteral("2024-05-17"));
    // The returned loan leaves the list, which shows its last remaining record.
    QCOMPARE(ids(list.grid()), QStringList({QString::number(l2)}));
    QCOMPARE(list.grid()->currentValue("F_ID").toInt(), l2);
    // The list's CheckBox1 brings returned loans back into the list.
    auto *include = list.findChild<QCheckBox *>("CheckBox1");
    include->setChecked(true);
    QCOMPARE(ids(list.grid()), QStringList({QString::number(l1), QString::number(l2)}));

    // Mode 1 loads the return fields.
    list.grid()->setCurrentRow(0);
    TfrmAssetGHedit m(list.grid(), [&list](int id) { list.reopen(id); });
    // Modify mode loads the handler and memo saved by the return above.
    m.prepare(1);
    QCOMPARE(m.windowTitle(), QStringLiteral("资产借用归还档案 - 修改"));
    QCOMPARE(m.findChild<QComboBox *>("cbbEmpname1")->currentText(), QStringLiteral("张三"));
    QCOMPARE(m.findChild<QPlainTextEdit *>("Memo2")->toPlainText(), QStringLiteral("完好"));
    include->setChecked(false);
    QCOMPARE(list.grid()->rowCount(), 1);

    // The tab's 归还: returned loans leave the tab unless included.
    TFrmMain *main = m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_b);
    main->showTab(7);
    QCOMPARE(main->recordGrid(7)->rowCount(), 1);
    TfrmAssetGHedit1 t(main->recordGrid(7), [main](int) { main->ReopenRecordQuery(7); });
    t.prepare(0);
    QVERIFY(t.findChild<QPlainTextEdit *>("Memo1")->toPlainText().contains("ZC-2"));
    t.findChild<QComboBox *>("cbbEmpname1")->setEditText("李四");
    t.Button1Click();
    QCOMPARE(LifeRecordStore(m_env->db()).load(RecordKind::Loans, l2).value("F_flag").toInt(), 1);
    // The tab hides returned loans as the list does.
    QCOMPARE(main->recordGrid(7)->rowCount(), 0);

    // Returning on an empty list changes nothing.
    TfrmAssetJYman empty;
    QCOMPARE(empty.grid()->rowCount(), 0);
    TfrmAssetGHedit none(empty.grid(), [&empty](int id) { empty.reopen(id); });
    none.prepare(0);
    none.findChild<QComboBox *>("cbbEmpname1")->setEditText("李四");
    none.Button1Click();
    // Saving the return editor without a current loan writes nothing: 李四 is found only on l2, from
    // the tab.
    QCOMPARE(m_env->count("select count(*) from t_AssetJY where F_EmpName1 = '李四'"), 1);
}

void TestLifeRecords::recordChangedMeanwhileIsNotOverwritten()
{
    const int r1 = addChange(m_a, "2024-05-02", {{"F_BGmem", "原因"}});
    TfrmAssetBGman list;
    TfrmAssetBGedit e(list.grid(), [&list](int id) { list.reopen(id); });
    // Modify mode on r1, the list's only row.
    e.prepare(1);
    // Another workstation changes the record.
    m_env->db().exec("update t_BGrec set F_BGmem = '别处修改' where F_ID = ?", {r1});
    e.findChild<QPlainTextEdit *>("BGmem")->setPlainText("我的修改");
    // The save finds that the record differs from what the editor loaded. It is refused, the other
    // value is kept, and the editor stays open.
    e.Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"2|当前记录已被其他操作员修改，请重新打开后再修改！"}));
    QCOMPARE(m_env->db().scalar("select F_BGmem from t_BGrec where F_ID = ?", {r1}).toString(), QStringLiteral("别处修改"));
    QCOMPARE(e.result(), 0);
    // Gone meanwhile.
    m_env->db().exec("delete from t_BGrec where F_ID = ?", {r1});
    m_env->msg->clear();
    // Once the record is deleted, the save refuses to insert it again.
    e.Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"2|当前记录已被其他操作员删除，不能保存！"}));
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 0);
}

void TestLifeRecords::departmentScope()
{
    addChange(m_a, "2024-05-02");
    addChange(m_b, "2024-05-03");
    LoginState &ls = LoginState::instance();
    // Scope 1 limits every list and lookup to the operator's own department.
    ls.DeptScope = 1;
    ls.OperatorDept = "财务科";
    TfrmAssetBGman list;
    // Only the change of ZC-1 (财务科) is listed; ZC-2 belongs to 设备科.
    QCOMPARE(list.grid()->rowCount(), 1);
    QCOMPARE(list.grid()->currentValue("F_ZCcode").toString(), QStringLiteral("ZC-1"));
    // The picker's lookup finds no asset outside the scope.
    TfrmAssetBGedit e(list.grid(), [&list](int id) { list.reopen(id); });
    e.prepare(0);
    // An asset outside the scope is not found, so mainId becomes 0 just as for an unknown code.
    e.pickAsset("ZC-2");
    QCOMPARE(e.mainId(), 0);
    // A change moving the asset out of the scope is refused, nothing written.
    e.pickAsset("ZC-1");
    // Applying the change would move ZC-1 to 设备科, out of the scope. The save is refused before
    // anything is written, including the record itself.
    e.findChild<QComboBox *>("cbbBGuseDept")->setEditText("设备科");
    e.findChild<QCheckBox *>("CheckBox2")->setChecked(true);
    e.Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"2|当前资产或变更后的使用部门不在您管理的部门范围内，不能保存！"}));
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 2);
    QCOMPARE(m_env->row(m_a).value("F_useDept").toString(), QStringLiteral("财务科"));
    // Recorded without applying it is allowed.
    e.findChild<QCheckBox *>("CheckBox2")->setChecked(false);
    m_env->msg->clear();
    e.Button1Click();
    QVERIFY(m_env->messages().isEmpty());
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 3);
    // Scope 2 with an empty list sees nothing.
    ls.DeptScope = 2;
    ls.PermittedDepts = QString();
    TfrmAssetBGman none;
    QCOMPARE(none.grid()->rowCount(), 0);
}

void TestLifeRecords::rightsAreChecked()
{
    addChange(m_a, "2024-05-02");
    // An operator without the rights; every action below must be refused without changing the
    // data.
    LoginState::instance().CurrentOperator = "clerk";
    TfrmAssetBGman list;
    list.tbNewClick();
    list.tbPZClick();
    list.tbDelClick();
    // New, approve and delete each give the same refusal, in the order they were clicked.
    QCOMPARE(m_env->messages(), QStringList({"2|您没有此项操作的权限！", "2|您没有此项操作的权限！",
                                             "2|您没有此项操作的权限！"}));
    QVERIFY(m_env->db().scalar("select F_PZemp from t_BGrec").toString().isEmpty());
    QCOMPARE(m_env->count("select count(*) from t_BGrec"), 1);
    TfrmAssetBGedit e(list.grid(), [&list](int id) { list.reopen(id); });
    e.prepare(1);
    m_env->msg->clear();
    // The right to modify is checked again when saving from the editor, not only when opening it.
    e.Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"2|您没有此项操作的权限！"}));
}

void TestLifeRecords::overdueLoansAreMarked()
{
    QSqlRecord r;
    r.append(QSqlField("F_flag", QMetaType(QMetaType::Int)));
    r.append(QSqlField("F_NHdate", QMetaType(QMetaType::QString)));
    // loanOverdue reads only F_flag and F_NHdate, so a record holding these two fields is enough
    // to test it.
    auto overdue = [&r](int flag, const QString &planned) {
        r.setValue("F_flag", flag);
        r.setValue("F_NHdate", planned);
        return loanOverdue(r, QDate(2024, 5, 17));
    };
    QVERIFY(overdue(0, "2024-05-16"));
    QVERIFY(!overdue(0, "2024-05-17")); // due today is not overdue
    QVERIFY(!overdue(1, "2024-05-16")); // returned
    QVERIFY(!overdue(0, "1900-08-14")); // no planned date

    // Its planned date of 2024-05-10 is before today, so it is overdue; the other loan is due in
    // June.
    const int late = addLoan(m_a, "2024-05-01", 0, "2024-05-10");
    addLoan(m_a, "2024-05-02", 0, "2024-06-10");
    TfrmAssetJYman list;
    QCOMPARE(list.grid()->rowCount(), 2);
    const QModelIndex i0 = list.grid()->view()->model()->index(0, 0);
    const QModelIndex i1 = list.grid()->view()->model()->index(1, 0);
    QCOMPARE(list.grid()->value(0, "F_ID").toInt(), late);
    // The list paints an overdue loan's text red (foreground role); the other row must not be red.
    QCOMPARE(i0.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(i1.data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));
    TFrmMain *main = m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_a);
    main->showTab(7);
    DataGrid *tab = main->recordGrid(7);
    QCOMPARE(tab->rowCount(), 2);
    // The tab's row order is not relied on, so the overdue loan is looked up by id.
    const int row = tab->value(0, "F_ID").toInt() == late ? 0 : 1;
    QCOMPARE(tab->view()->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

void TestLifeRecords::voucherTextsKeepTheirOrder()
{
    TFrmMain *main = m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_a);
    main->showTab(5);
    // No reopen callback is needed because nothing is saved here; Button3Click only prints.
    TfrmAssetBGedit1 e(main->recordGrid(5), nullptr);
    e.prepare(0);
    e.findChild<QComboBox *>("cbbBGuseState")->setEditText(" 闲置 ");
    e.findChild<NumberEdit *>("ceBGoriginValue")->setValue(12345.5);
    AssetReportRequest got;
    // The hook captures the report request instead of showing the report, so the template name and
    // texts can be checked.
    AssetReportHook::install([&got](QWidget *, const AssetReportRequest &r) { got = r; });
    e.Button3Click();
    QCOMPARE(got.templateName, QStringLiteral("frAssetBG.xml"));
    QStringList names;
    for (const auto &t : got.texts)
        names << t.first;
    // The window's order, not sorted by name.
    QCOMPARE(names, QStringList({"memBGDate", "memBGuseState", "memBGuser", "memBGuseDept", "memBGaddress",
                                 "memBGoriginValue", "memBGamount", "memBGmem"}));
    // The date is today's, the state is trimmed, and the value is shown with the currency sign and
    // thousands grouping but no padded decimals: ￥12,345.5.
    QCOMPARE(got.texts[0].second, QStringLiteral("2024-05-17"));
    QCOMPARE(got.texts[1].second, QStringLiteral("闲置"));
    QCOMPARE(got.texts[5].second, QStringLiteral("￥12,345.5"));
    // Button4Click sends the same kind of request with design set.
    e.Button4Click();
    QVERIFY(got.design);
    // A saved change applied to the asset: the voucher's "原…" fields show the record's values
    // from before the change, not the asset as it is now.
    addChange(m_a, "2024-05-03",
              {{"F_useState", "在用"}, {"F_user", "张三"}, {"F_useDept", "财务科"}, {"F_Address", "一楼"},
               {"F_OriginValue", 1234.5}, {"F_amount", 2}});
    m_env->db().exec("update t_Assets set F_user = '李四', F_useDept = '设备科' where F_ID = ?", {m_a});
    // Rereads the change tab so that it lists the new record too.
    main->ReopenRecordQuery(5);
    DataGrid *changes = main->recordGrid(5);
    bool found = false;
    // The record is found by its F_user of 张三, since the tab's row order is not relied on.
    for (int r = 0; r < changes->rowCount() && !found; ++r) {
        found = changes->value(r, "F_user").toString() == QStringLiteral("张三");
        if (found)
            changes->setCurrentRow(r);
    }
    QVERIFY(found);
    TfrmAssetBGedit1 saved(changes, nullptr);
    saved.prepare(1);
    got = AssetReportRequest();
    saved.Button3Click();
    QMap<QString, QString> shown;
    for (const auto &t : got.texts)
        shown.insert(t.first, t.second);
    QCOMPARE(got.texts.first().first, QStringLiteral("memBGDate"));
    // The val_ texts come from the record, not from the asset as it is now (李四, 设备科). The original
    // value is shown with two decimals, 1,234.50, unlike the ￥ text above.
    QCOMPARE(shown.value("val_F_user"), QStringLiteral("张三"));
    QCOMPARE(shown.value("val_F_useDept"), QStringLiteral("财务科"));
    QCOMPARE(shown.value("val_F_useState"), QStringLiteral("在用"));
    QCOMPARE(shown.value("val_F_Address"), QStringLiteral("一楼"));
    QCOMPARE(shown.value("val_F_OriginValue"), QStringLiteral("1,234.50"));
    QCOMPARE(shown.value("val_F_amount"), QStringLiteral("2"));

    main->showTab(7);
    TfrmAssetJYedit1 loan(main->recordGrid(7), nullptr);
    loan.prepare(0);
    // The loan voucher has three texts, the first being the trimmed borrower's name.
    loan.findChild<QLineEdit *>("edtJYname")->setText(" 王五 ");
    loan.Button3Click();
    QCOMPARE(got.templateName, QStringLiteral("frAssetJY.xml"));
    QCOMPARE(got.texts.size(), 3);
    QCOMPARE(got.texts[0], qMakePair(QStringLiteral("memJYname"), QStringLiteral("王五")));
    QCOMPARE(got.texts[1].first, QStringLiteral("memJYdept"));
    QCOMPARE(got.texts[2].first, QStringLiteral("memamount"));

    // The list's print entries.
    addChange(m_a, "2024-05-02");
    TfrmAssetBGman list;
    // printList and printForm each use their own template. printForm(true) asks for design mode,
    // and every request replaces got.
    list.printList(false);
    QCOMPARE(got.templateName, QStringLiteral("frAssetBGman.xml"));
    QCOMPARE(got.texts.value(0).first, QStringLiteral("MemoDate"));
    list.printForm(true);
    QCOMPARE(got.templateName, QStringLiteral("frAssetBGman1.xml"));
    QVERIFY(got.design);
}

void TestLifeRecords::commandsOpenTheWindows()
{
    addChange(m_a, "2024-05-02");
    // The handlers go in before the register is built and before any command runs.
    InstallCommandHandlers();
    TFrmMain *main = m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_a);
    QStringList opened;
    // runCommand blocks in the modal dialog, so a zero timer is queued before each command. It
    // records the dialog's object name and title and rejects it, so the call can return.
    auto closeNext = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened << w->objectName() + "|" + w->windowTitle();
                static_cast<QDialog *>(w)->reject();
            }
        });
    };
    // Commands 205, 206 and 207 open the change, repair and loan list windows in that order.
    for (int no : {205, 206, 207}) {
        closeNext();
        QVERIFY(main->runCommand(no));
    }
    QCOMPARE(opened, QStringList({"frmAssetBGman|资产变更记录管理", "frmAssetWXman|资产维修记录管理",
                                  "frmAssetJYman|资产借用记录管理"}));
    // The change tab's 修改 opens the tab's editor on its record.
    opened.clear();
    main->showTab(5);
    closeNext();
    // On the change tab, 902 opens the tab's editor in modify mode, while 901 on the repair tab
    // opens a new repair.
    QVERIFY(RunRecordTabCommand(main, RecordKind::Changes, 902));
    QCOMPARE(opened, QStringList({"frmAssetBGedit1|资产变更记录 - 修改"}));
    opened.clear();
    closeNext();
    QVERIFY(RunRecordTabCommand(main, RecordKind::Repairs, 901));
    QCOMPARE(opened, QStringList({"frmAssetWXedit1|固定资产维修记录 - 新增"}));
    // The accessory kind is not handled here: no window opens and false is returned.
    QVERIFY(!RunRecordTabCommand(main, RecordKind::Accessories, 901));
}

void TestLifeRecords::rightClickOnTheListGrids()
{
    addChange(m_a, "2024-05-02");
    addLoan(m_a, "2024-05-02");
    TfrmAssetBGman bg;
    TfrmAssetWXman wx;
    TfrmAssetJYman jy;
    for (RecordListWindow *w : {static_cast<RecordListWindow *>(&bg), static_cast<RecordListWindow *>(&wx),
                                static_cast<RecordListWindow *>(&jy)}) {
        // Shown so that the viewport has a place on screen and the context menu can pop up.
        w->show();
        QWidget *viewport = w->grid()->view()->viewport();
        const QPoint pos(5, 5);
        // A mouse context event at (5, 5) of the grid's viewport, as a right click would send it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QStringList entries;
        for (QAction *a : popup->actions())
            entries << a->text();
        QCOMPARE(entries, QStringList({"显示字段列表", "保存当前设置"}));
        popup->close();
        // 保存当前设置 asks first; answered No nothing is stored.
        m_env->msg->answers = {AnswerNo};
        w->grid()->saveLayoutAction()->trigger();
        QCOMPARE(m_env->messages().last(), QStringLiteral("1|真的要保存当前网格设置吗？"));
        // The key under which a list stores its layout is all lower case.
        QCOMPARE(w->layoutKey(), w->layoutKey().toLower());
    }
}

void TestLifeRecords::screenshots()
{
    // Without a shot folder the slot is skipped and none of the windows below are opened.
    const QString dir = shotFolder();
    if (dir.isEmpty())
        QSKIP("TOREVAL_SHOT_DIR not set");
    // Sample rows so that each window shows data: an approved change, a repair, and loans both
    // overdue and not.
    addChange(m_a, "2024-05-02", {{"F_BGmem", "调拨"}, {"F_useDept", "财务科"}, {"F_BGuseDept", "设备科"}, {"F_PZemp", "admin"}});
    addChange(m_b, "2024-05-08", {{"F_BGmem", "更换保管员"}, {"F_user", "张三"}, {"F_BGuser", "李四"}});
    m_env->db().exec("insert into t_AssetXL(F_mainID, F_ZCcode, F_ZCname, F_user, F_SendDate, F_WXdate, F_WXprice, F_memo1) "
                     "values(?, 'ZC-1', '联想电脑', '张三', '2024-05-03', '2024-05-06', 350, '不开机')",
                     {m_a});
    addLoan(m_a, "2024-05-01", 0, "2024-05-10");
    addLoan(m_b, "2024-05-04", 0, "2024-06-10");
    TFrmMain *main = m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_a);
    // Opens the grid's context menu at (20, 20), saves a picture of it as name-menu.png and closes
    // it; if no popup shows, nothing is saved.
    auto shotMenu = [&dir](DataGrid *g, const QString &name) {
        QWidget *viewport = g->view()->viewport();
        const QPoint pos(20, 20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        if (QWidget *p = QApplication::activePopupWidget()) {
            p->grab().save(dir + "/" + name + "-menu.png");
            p->close();
        }
    };
    {
        TfrmAssetBGman w;
        w.show();
        w.grab().save(dir + "/bgman.png");
        shotMenu(w.grid(), "bgman");
        w.grid()->setCurrentRow(0);
        TfrmAssetBGedit e(w.grid(), nullptr);
        e.prepare(1);
        e.show();
        e.grab().save(dir + "/bgedit.png");
    }
    {
        TfrmAssetWXman w;
        w.show();
        w.grab().save(dir + "/wxman.png");
        shotMenu(w.grid(), "wxman");
        TfrmAssetWXedit e(w.grid(), nullptr);
        e.prepare(1);
        e.show();
        e.grab().save(dir + "/wxedit.png");
    }
    {
        TfrmAssetJYman w;
        w.show();
        w.grab().save(dir + "/jyman.png");
        shotMenu(w.grid(), "jyman");
        TfrmAssetJYedit e(w.grid(), nullptr);
        e.prepare(0);
        e.show();
        e.grab().save(dir + "/jyedit.png");
        TfrmAssetGHedit r(w.grid(), nullptr);
        r.prepare(0);
        r.show();
        r.grab().save(dir + "/ghedit.png");
    }
    // Tab numbers 5, 6 and 7 are the change, repair and loan tabs, with the file name for each tab
    // editor's picture.
    const struct
    {
        int tab;
        const char *name;
    } tabs[] = {{5, "bgedit1"}, {6, "wxedit1"}, {7, "jyedit1"}};
    for (const auto &t : tabs) {
        main->showTab(t.tab);
        std::unique_ptr<RecordEditor> e;
        if (t.tab == 5)
            e = std::make_unique<TfrmAssetBGedit1>(main->recordGrid(5), nullptr);
        else if (t.tab == 6)
            e = std::make_unique<TfrmAssetWXedit1>(main->recordGrid(6), nullptr);
        else
            e = std::make_unique<TfrmAssetJYedit1>(main->recordGrid(7), nullptr);
        e->prepare(0);
        e->show();
        e->grab().save(dir + "/" + t.name + ".png");
    }
    TfrmAssetGHedit1 g(main->recordGrid(7), nullptr);
    g.prepare(0);
    g.show();
    g.grab().save(dir + "/ghedit1.png");
    main->show();
    // A fixed size so the pictures of the register come out alike.
    main->resize(1280, 800);
    main->grab().save(dir + "/main-loans.png");
    shotMenu(main->recordGrid(7), "main-loans");
}

RecordKind TestLifeRecords::kindOf(int variant)
{
    return variant <= RecordEditor::ChangeTab   ? RecordKind::Changes
           : variant <= RecordEditor::RepairTab ? RecordKind::Repairs
                                                : RecordKind::Loans;
}

std::unique_ptr<RecordEditor> TestLifeRecords::editorFor(int variant)
{
    using V = RecordEditor;
    const RecordKind kind = kindOf(variant);
    // Both return variants count as tab variants; ReturnTab works on the loan tab.
    const bool tab = variant == V::ChangeTab || variant == V::RepairTab || variant == V::LoanTab || variant == V::ReturnTab;
    DataGrid *source = nullptr;
    RecordEditor::Reopen reopen;
    // The previous list window goes first, so an editor from an earlier call must not be used
    // after this.
    m_list.reset();
    if (tab) {
        TFrmMain *main = m_env->makeMain();
        // The tab editors take the register's current asset, so ZC-1 is made current before the
        // tab is shown.
        main->assetGrid()->locate("F_ID", m_a);
        // The kind's integer value is used as the register's tab number for its records.
        const int t = int(kind);
        main->showTab(t);
        source = main->recordGrid(t);
        // The tab's callback ignores the saved id and rereads the whole tab.
        reopen = [main, t](int) { main->ReopenRecordQuery(t); };
    } else {
        if (kind == RecordKind::Changes)
            m_list = std::make_unique<TfrmAssetBGman>();
        else if (kind == RecordKind::Repairs)
            m_list = std::make_unique<TfrmAssetWXman>();
        else
            m_list = std::make_unique<TfrmAssetJYman>();
        source = m_list->grid();
        RecordListWindow *list = m_list.get();
        // The list's callback positions the reread list on the saved record.
        reopen = [list](int id) { list->reopen(id); };
    }
    switch (variant) {
    case V::ChangeList:
        return std::make_unique<TfrmAssetBGedit>(source, reopen);
    case V::ChangeTab:
        return std::make_unique<TfrmAssetBGedit1>(source, reopen);
    case V::RepairList:
        return std::make_unique<TfrmAssetWXedit>(source, reopen);
    case V::RepairTab:
        return std::make_unique<TfrmAssetWXedit1>(source, reopen);
    case V::LoanList:
        return std::make_unique<TfrmAssetJYedit>(source, reopen);
    case V::LoanTab:
        return std::make_unique<TfrmAssetJYedit1>(source, reopen);
    case V::ReturnList:
        return std::make_unique<TfrmAssetGHedit>(source, reopen);
    // ReturnTab is the only variant left for the default case.
    default:
        return std::make_unique<TfrmAssetGHedit1>(source, reopen);
    }
}

// Like addChange, but for any kind: always asset ZC-1 dated 2024-05-02 in the kind's own date
// column. It returns lastId(kind).
int TestLifeRecords::addRecord(RecordKind kind, const QVariantMap &extra)
{
    const LifeRecordDef &def = LifeRecordDef::of(kind);
    QStringList cols{"F_mainID", "F_ZCcode", "F_ZCname", def.dateColumn};
    QVariantList values{m_a, "ZC-1", "联想电脑", "2024-05-02"};
    // Loans are marked lent out with F_OperFlag 1, so the loan list and tab show them and the
    // return editors find them.
    if (kind == RecordKind::Loans) {
        cols << "F_flag" << "F_OperFlag";
        values << 0 << 1;
    }
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        cols << it.key();
        values << it.value();
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << "?";
    m_env->db().exec("insert into " + def.table + "(" + cols.join(',') + ") values(" + marks.join(',') + ")", values);
    return lastId(kind);
}

void TestLifeRecords::setControl(QWidget *w, const QString &name, const QString &value)
{
    // The part before '/' is looked up in w, and the part after it, when present, inside that
    // widget.
    QWidget *c = w->findChild<QWidget *>(name.section('/', 0, 0));
    if (c && name.contains('/'))
        c = c->findChild<QWidget *>(name.section('/', 1));
    // On failure QVERIFY2 only leaves this helper; the caller goes on, and the test is reported as
    // failed.
    QVERIFY2(c, qPrintable(name));
    if (auto *n = qobject_cast<NumberEdit *>(c))
        n->setValue(value.toDouble());
    else if (auto *d = qobject_cast<QDateEdit *>(c))
        d->setDate(QDate::fromString(value, Qt::ISODate));
    else if (auto *cd = qobject_cast<CheckedDateEdit *>(c)) {
        // The date is set and the box ticked, because a date that is not ticked is stored as
        // 1900-08-14 instead.
        cd->setDate(QDate::fromString(value, Qt::ISODate));
        cd->setChecked(true);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
        m->setPlainText(value);
    else if (auto *e = qobject_cast<QLineEdit *>(c))
        e->setText(value);
    else
        QFAIL(qPrintable("no way to set " + name));
}

void TestLifeRecords::typedDatesAreStored_data()
{
    QTest::addColumn<int>("variant");
    // Each entry is box=date; the dates are typed into the boxes in list order.
    QTest::addColumn<QStringList>("typed");  // box=date, typed in this order
    QTest::addColumn<QStringList>("stored"); // column=date
    using V = RecordEditor;
    const QStringList change{"dtpBGdate=2023-07-21"};
    // The send date is typed before the repair date.
    const QStringList repair{"dtpSendDate=2020-01-01", "dtpWXdate=2023-07-21"};
    const QStringList loan{"dtpJYdate=2023-07-21", "dtpNHdate=2023-08-01"};
    QTest::newRow("change from list") << int(V::ChangeList) << change << QStringList{"F_BGdate=2023-07-21"};
    // The tab editors get other dates than the list editors in some rows, so each path is checked
    // with a date of its own.
    QTest::newRow("change from tab") << int(V::ChangeTab) << QStringList{"dtpBGdate=2020-01-01"}
                                     << QStringList{"F_BGdate=2020-01-01"};
    QTest::newRow("repair from list") << int(V::RepairList) << repair
                                      << QStringList{"F_SendDate=2020-01-01", "F_WXdate=2023-07-21"};
    QTest::newRow("repair from tab") << int(V::RepairTab) << repair
                                     << QStringList{"F_SendDate=2020-01-01", "F_WXdate=2023-07-21"};
    QTest::newRow("loan from list") << int(V::LoanList) << loan << QStringList{"F_JYdate=2023-07-21", "F_NHdate=2023-08-01"};
    QTest::newRow("loan from tab") << int(V::LoanTab) << loan << QStringList{"F_JYdate=2023-07-21", "F_NHdate=2023-08-01"};
    QTest::newRow("return from list") << int(V::ReturnList) << QStringList{"dtpGHdate=2023-07-21"}
                                      << QStringList{"F_GHdate=2023-07-21"};
    QTest::newRow("return from tab") << int(V::ReturnTab) << QStringList{"dtpGHdate=2020-01-01"}
                                     << QStringList{"F_GHdate=2020-01-01"};
}

void TestLifeRecords::typedDatesAreStored()
{
    QFETCH(int, variant);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    // A return needs an open loan to work on, which the return editors take as their current row.
    const bool returning = variant == RecordEditor::ReturnList || variant == RecordEditor::ReturnTab;
    if (returning)
        addRecord(RecordKind::Loans, {{"F_amount", 1}});
    std::unique_ptr<RecordEditor> e = editorFor(variant);
    e->prepare(0);
    // The tab editors take the register's asset, and the return editors take the loan, so only the
    // other list editors pick ZC-1.
    if (!e->fromTab() && !returning)
        e->pickAsset("ZC-1");
    // Each optional control is set only in the editors that have it: a quantity above 0 for loans,
    // a handler's name for returns, and continuous add unticked so that the save accepts the
    // dialog.
    if (auto *amount = e->findChild<NumberEdit *>("rceAmount"))
        amount->setValue(1);
    if (auto *handler = e->findChild<QComboBox *>("cbbEmpname1"))
        handler->setEditText("张三");
    if (auto *more = e->findChild<QCheckBox *>("CheckBox1"))
        more->setChecked(false);
    // The window must be exposed because typeDate sends real key events to the box.
    e->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    for (const QString &t : typed) {
        auto *w = e->findChild<QWidget *>(t.section('=', 0, 0));
        QVERIFY2(w, qPrintable(t));
        // The named widget is either a QDateEdit or a widget holding one, whose inner box gets the
        // keys.
        auto *box = qobject_cast<QDateEdit *>(w) ? qobject_cast<QDateEdit *>(w) : w->findChild<QDateEdit *>();
        QVERIFY(typeDate(box, t.section('=', 1)));
    }
    e->Button1Click();
    QVERIFY2(m_env->messages().isEmpty(), qPrintable(m_env->messages().join(';')));
    QCOMPARE(e->result(), int(QDialog::Accepted));
    // For a return the newest loan is the one from addRecord, which the return updated.
    const QSqlRecord row = LifeRecordStore(m_env->db()).load(e->kind(), lastId(e->kind()));
    for (const QString &s : stored)
        QCOMPARE(RecordsEnv::dateText(row.value(s.section('=', 0, 0))), s.section('=', 1));
}

void TestLifeRecords::typedNumbersAreStored_data()
{
    QTest::addColumn<int>("variant");
    // The editor box to type into and the column the typed number must reach.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("stored");
    using V = RecordEditor;
    // Every value has more decimals than two, so a value rounded to fewer places would fail even
    // QCOMPARE's fuzzy comparison of doubles.
    QTest::newRow("quantity after the change") << int(V::ChangeList) << "rceBGamount" << "2.375" << "F_BGamount" << 2.375;
    QTest::newRow("quantity before the change") << int(V::ChangeList) << "rceAmount" << "3.125" << "F_amount" << 3.125;
    QTest::newRow("quantity from the tab") << int(V::ChangeTab) << "rceBGamount" << "4.0625" << "F_BGamount" << 4.0625;
    QTest::newRow("value after the change") << int(V::ChangeTab) << "ceBGoriginValue" << "1234.5678" << "F_BGoriginValue"
                                            << 1234.5678;
    QTest::newRow("loan quantity") << int(V::LoanList) << "rceAmount" << "1.875" << "F_amount" << 1.875;
}

void TestLifeRecords::typedNumbersAreStored()
{
    QFETCH(int, variant);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(double, stored);
    std::unique_ptr<RecordEditor> e = editorFor(variant);
    e->prepare(0);
    if (!e->fromTab())
        e->pickAsset("ZC-1");
    // All variants in the data have CheckBox1; unticking it lets the save close the dialog.
    e->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    e->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    auto *edit = e->findChild<NumberEdit *>(box);
    QVERIFY(enterControl(edit));
    // Tab leaves the box, so the text is taken as the box's value before saving.
    typeKeys(edit, typed + "\t");
    e->Button1Click();
    QVERIFY2(m_env->messages().isEmpty(), qPrintable(m_env->messages().join(';')));
    const QSqlRecord row = LifeRecordStore(m_env->db()).load(e->kind(), lastId(e->kind()));
    QCOMPARE(row.value(column).toDouble(), stored);
}

void TestLifeRecords::modifyingKeepsStoredNumbers_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QString>("edited"); // the control whose text the clerk changes
    using V = RecordEditor;
    // More decimals than the editors take, and values the editors question when typed: a
    // negative cost, a loan of more than the asset's quantity of 2.
    QTest::newRow("change") << int(V::ChangeList)
                            << QVariantMap{{"F_OriginValue", 1234.56789}, {"F_amount", 2.375},
                                           {"F_BGoriginValue", 99.123456}, {"F_BGamount", 1.23456}}
                            << "BGmem";
    QTest::newRow("change from the tab") << int(V::ChangeTab)
                                         << QVariantMap{{"F_BGoriginValue", 99.123456}, {"F_BGamount", 1.23456}}
                                         << "BGmem";
    QTest::newRow("repair") << int(V::RepairList) << QVariantMap{{"F_WXprice", -12.345678}} << "Memo1";
    QTest::newRow("loan") << int(V::LoanList) << QVariantMap{{"F_amount", 2.125}} << "edtJYname";
    QTest::newRow("loan from the tab") << int(V::LoanTab) << QVariantMap{{"F_amount", 2.125}} << "edtJYname";
}

void TestLifeRecords::modifyingKeepsStoredNumbers()
{
    QFETCH(int, variant);
    QFETCH(QVariantMap, record);
    QFETCH(QString, edited);
    // The record is inserted before the editor is built, so its list or tab reads it as the only
    // current row.
    const int id = addRecord(kindOf(variant), record);
    std::unique_ptr<RecordEditor> e = editorFor(variant);
    e->prepare(1);
    // Only a text is changed. The save must pass without questions and write the stored numbers
    // back unchanged, without rounding them or checking them again.
    setControl(e.get(), edited, "改过");
    e->Button1Click();
    QVERIFY2(m_env->messages().isEmpty(), qPrintable(m_env->messages().join(';')));
    QCOMPARE(e->result(), int(QDialog::Accepted));
    const QSqlRecord row = LifeRecordStore(m_env->db()).load(e->kind(), id);
    // Each column of the data row is compared as a double.
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        QCOMPARE(row.value(it.key()).toDouble(), it.value().toDouble());
}

void TestLifeRecords::modifyingFromTheTabKeepsTheBeforeValues_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QVariantMap>("before"); // the asset as it was when the record was saved
    using V = RecordEditor;
    // The asset's values as they were when the record was saved; change records also keep a
    // location, value and quantity, and repairs and loans a memo copied into F_PZmem.
    const QVariantMap situation{{"F_useState", "在用"}, {"F_user", "张三"}, {"F_useDept", "财务科"},
                                {"F_GBcode", "GB-77"}, {"F_spec", "T480"}};
    QVariantMap change = situation;
    change.insert({{"F_Address", "三楼"}, {"F_OriginValue", 1000.12345}, {"F_amount", 2}});
    QVariantMap repair = situation;
    repair.insert("F_PZmem", "i5 8G");
    QTest::newRow("change") << int(V::ChangeTab) << change;
    QTest::newRow("repair") << int(V::RepairTab) << repair;
    // The loan row uses the same values as the repair row.
    QTest::newRow("loan") << int(V::LoanTab) << repair;
}

void TestLifeRecords::modifyingFromTheTabKeepsTheBeforeValues()
{
    QFETCH(int, variant);
    QFETCH(QVariantMap, before);
    const RecordKind kind = kindOf(variant);
    const int id = addRecord(kind, before);
    // The asset has moved on since.
    m_env->db().exec("update t_Assets set F_useState = '闲置', F_user = '李四', F_useDept = '设备科', F_GBcode = 'GB-88', "
                     "F_spec = 'T490', F_Address = '五楼', F_OriginValue = 2000, F_amount = 3, F_memo1 = 'i7 16G' "
                     "where F_ID = ?",
                     {m_a});
    std::unique_ptr<RecordEditor> e = editorFor(variant);
    e->prepare(1);
    // Loans have no Memo1, so the borrower's name is edited instead.
    setControl(e.get(), kind == RecordKind::Loans ? "edtJYname" : "Memo1", "改过");
    e->Button1Click();
    QVERIFY2(m_env->messages().isEmpty(), qPrintable(m_env->messages().join(';')));
    const QSqlRecord row = LifeRecordStore(m_env->db()).load(kind, id);
    QCOMPARE(row.value(kind == RecordKind::Loans ? "F_JYname" : "F_memo1").toString(), QStringLiteral("改过"));
    // Numbers are compared as doubles and texts as strings, by the type the data row gave each
    // value.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.value().typeId() == QMetaType::Double || it.value().typeId() == QMetaType::Int)
            QCOMPARE(row.value(it.key()).toDouble(), it.value().toDouble());
        else
            QCOMPARE(row.value(it.key()).toString(), it.value().toString());
    }
    // The record stays with its asset.
    QCOMPARE(row.value("F_mainID").toInt(), m_a);
}

void TestLifeRecords::implausibleValuesAreQuestioned_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QStringList>("set"); // control=value
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("saved");
    using V = RecordEditor;
    // The asset ZC-1 holds a quantity of 2.
    const QString more = "1|借用数量 %1 大于该资产的数量 2，确定要保存吗？";
    // Answered No, nothing is saved and the editor stays open.
    QTest::newRow("loan of more than held, kept open") << int(V::LoanList) << QStringList{"rceAmount=3"} << int(AnswerNo)
                                                       << more.arg(3) << false;
    QTest::newRow("loan of more than held, confirmed") << int(V::LoanList) << QStringList{"rceAmount=3"}
                                                       << int(AnswerYes) << more.arg(3) << true;
    QTest::newRow("loan from the tab of more than held") << int(V::LoanTab) << QStringList{"rceAmount=2.5"}
                                                         << int(AnswerNo) << more.arg(2.5) << false;
    // A loan of exactly the quantity held asks nothing; the queued answer goes unused.
    QTest::newRow("loan of all it holds") << int(V::LoanList) << QStringList{"rceAmount=2"} << int(AnswerNo) << QString()
                                          << true;
    // A message of kind 0 is not a question: even with Yes queued nothing is saved.
    QTest::newRow("planned return before the loan")
        << int(V::LoanList) << QStringList{"rceAmount=1", "dtpJYdate=2024-05-10", "dtpNHdate=2024-05-09"} << int(AnswerYes)
        << "0|拟还日期不能早于借入日期，请重新输入！" << false;
    // A planned return on the loan day itself is allowed.
    QTest::newRow("planned return on the loan day")
        << int(V::LoanList) << QStringList{"rceAmount=1", "dtpJYdate=2024-05-10", "dtpNHdate=2024-05-10"} << int(AnswerYes)
        << QString() << true;
    QTest::newRow("negative repair cost") << int(V::RepairList) << QStringList{"ceWXprice=-5"} << int(AnswerYes)
                                          << "0|“维修费用”不能为负数，请重新输入！" << false;
    QTest::newRow("negative quantity after the change") << int(V::ChangeTab) << QStringList{"rceBGamount=-1"}
                                                        << int(AnswerYes) << "0|“数量”不能为负数，请重新输入！" << false;
    // The earliest date allowed is 1901-08-14; an earlier one is refused.
    QTest::newRow("date before the empty date") << int(V::ChangeList) << QStringList{"dtpBGdate=1900-01-01"}
                                                << int(AnswerYes) << "0|日期不能早于 1901-08-14，请重新输入！" << false;
}

void TestLifeRecords::implausibleValuesAreQuestioned()
{
    QFETCH(int, variant);
    QFETCH(QStringList, set);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, saved);
    std::unique_ptr<RecordEditor> e = editorFor(variant);
    e->prepare(0);
    if (!e->fromTab())
        e->pickAsset("ZC-1");
    // All variants in the data have CheckBox1; unticking it lets a saved record accept the dialog.
    e->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    for (const QString &s : set)
        setControl(e.get(), s.section('=', 0, 0), s.section('=', 1));
    // One answer for the single question a row may raise.
    m_env->msg->answers = {answer};
    e->Button1Click();
    // Exactly the row's message, or no message at all when it is empty.
    QCOMPARE(m_env->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // The table holds nothing before the save, so the count is 1 only if this save wrote.
    QCOMPARE(m_env->count("select count(*) from " + LifeRecordDef::of(e->kind()).table), saved ? 1 : 0);
    QCOMPARE(e->result(), saved ? int(QDialog::Accepted) : 0);
}

void TestLifeRecords::assetTypedIntoTheCodeBox_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("next"); // the field Enter moves to once the asset is taken
    // next is where the focus must land after Enter in the code box.
    QTest::newRow("change") << int(RecordEditor::ChangeList) << "edtZCname";
    QTest::newRow("repair") << int(RecordEditor::RepairList) << "dtpSendDate";
    QTest::newRow("loan") << int(RecordEditor::LoanList) << "edtZCname";
}

void TestLifeRecords::assetTypedIntoTheCodeBox()
{
    QFETCH(int, variant);
    QFETCH(QString, next);
    std::unique_ptr<RecordEditor> e = editorFor(variant);
    e->prepare(0);
    e->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    auto *code = e->findChild<QLineEdit *>("edtZCcode");
    // Focuses the code box the way a clerk would before typing.
    QVERIFY(enterControl(code));
    // The whole code and Enter: the asset's fields are filled and Enter goes on past the picker
    // button.
    typeKeys(code, "zc-1\n");
    QCOMPARE(e->mainId(), m_a);
    QCOMPARE(e->findChild<QLineEdit *>("edtZCname")->text(), QStringLiteral("联想电脑"));
    QCOMPARE(code->text(), QStringLiteral("ZC-1"));
    QCOMPARE(QApplication::focusWidget(), e->findChild<QWidget *>(next));
    // A code typed over it and left with Tab names the other asset; Tab reaches the picker button.
    QVERIFY(enterControl(code));
    // Four backspaces erase "ZC-1" before the new code is typed; Tab leaves the box and takes the
    // asset.
    typeKeys(code, QString(4, QChar('\b')) + "ZC-2\t");
    QCOMPARE(e->mainId(), m_b);
    QCOMPARE(e->findChild<QLineEdit *>("edtZCname")->text(), QStringLiteral("打印机"));
    auto *pickerButton = e->findChild<QToolButton *>("SpeedButton2");
    QCOMPARE(QApplication::focusWidget(), pickerButton);
    // Enter on the picker button opens the picker; its OK takes the first listed asset.
    QString opened;
    // Queued before the key press because the picker runs modally and blocks keyClick until the
    // timer closes it.
    QTimer::singleShot(0, this, [&opened] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = dlg->windowTitle();
            dlg->accept();
        }
    });
    QTest::keyClick(pickerButton, Qt::Key_Return);
    QCOMPARE(opened, QStringLiteral("固定资产选择"));
    // OK takes the picker's first listed asset, ZC-1, replacing ZC-2.
    QCOMPARE(e->mainId(), m_a);
    QCOMPARE(code->text(), QStringLiteral("ZC-1"));
}

void TestLifeRecords::partOfACodeIsChosenInThePicker()
{
    std::unique_ptr<RecordEditor> e = editorFor(RecordEditor::ChangeList);
    e->prepare(0);
    e->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.get()));
    auto *code = e->findChild<QLineEdit *>("edtZCcode");
    QVERIFY(enterControl(code));
    // "ZC" names no asset: the picker lists the assets in use whose code begins with it; Down
    // in its code box moves to the second, Enter takes it.
    QStringList listed;
    QString searched;
    bool searchFocused = false;
    // The lambda captures the locals by reference and runs inside the picker's modal loop, before
    // typeKeys returns.
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        auto *search = dlg->findChild<QLineEdit *>("edtCode");
        searched = search->text();
        // The picker opens with the typed text in its search box and the focus in it.
        searchFocused = dlg->focusWidget() == search;
        auto *grid = dlg->findChild<DataGrid *>("DBGridEh1");
        // Lists the codes the picker shows: both assets in use, but not the scrapped ZC-9.
        for (int r = 0; r < grid->rowCount(); ++r)
            listed << grid->value(r, "F_code").toString();
        if (!shotFolder().isEmpty())
            dlg->grab().save(shotFolder() + "/picker-typed-code.png");
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Return);
        // Rejected only if still open, so a failed selection cannot leave the test waiting.
        if (dlg->isVisible())
            dlg->reject();
    });
    // "ZC" names no single asset, so Enter opens the picker instead of taking an asset.
    typeKeys(code, "ZC\n");
    QCOMPARE(searched, QStringLiteral("ZC"));
    QVERIFY(searchFocused);
    QCOMPARE(listed, QStringList({"ZC-1", "ZC-2"}));
    QCOMPARE(e->mainId(), m_b);
    QCOMPARE(code->text(), QStringLiteral("ZC-2"));
    // Cancelled: the typed text stays in the code box for correcting, no asset is taken.
    e->prepare(0);
    QVERIFY(enterControl(code));
    QTimer::singleShot(0, this, [] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            QTest::keyClick(dlg->findChild<QLineEdit *>("edtCode"), Qt::Key_Escape);
            if (dlg->isVisible())
                dlg->reject();
        }
    });
    // Escape in the picker leaves the typed Q in the code box and the focus there, and no asset is
    // taken.
    typeKeys(code, "Q\n");
    QCOMPARE(code->text(), QStringLiteral("Q"));
    QCOMPARE(e->mainId(), -1);
    QCOMPARE(e->focusWidget(), static_cast<QWidget *>(code));
    // Saving with a code of no asset is refused.
    e->findChild<QLineEdit *>("edtZCname")->setText("手写");
    // A name typed by hand is not an asset either: the save is refused.
    e->Button1Click();
    QCOMPARE(m_env->messages(), QStringList({"0|请先选择记录所属的资产！"}));
}

// Provides main(), creating the application object that the widgets and modal dialogs need.
QTEST_MAIN(TestLifeRecords)
#include "tst_liferecords.moc"
