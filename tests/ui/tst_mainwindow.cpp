// The asset register: list statement, navigation, scope, scrapped rows, record
// tabs, command gating, deletion and closing.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/records/TDLGassetXZ.h"
#include "ui/records/TfrmAssetDelTj.h"
#include "ui/reference/TextPromptService.h"
#include "ui/register/TFrmMain.h"
#include "ui/statistics/TfrmAssetNDzjtj.h"
#include "ui/statistics/TfrmAssetZjtj.h"
#include "ui/users/TfrmRZlistGL.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Drives the main asset-register window TFrmMain against a throwaway database and checks what it
// lists, asks, shows and stores. init gives each slot a fresh temporary program folder, a scripted
// message service that records every message and answers questions from a queue, a reset login as
// admin, and a new database seeded with a small category tree and department codes. Each slot adds
// its own assets with addAsset, builds the window with makeWindow, and compares listedCodes,
// message texts, action visibility or table counts. cleanup deletes the window, the data module
// and the database in that order, then resets the shared statics so the next slot starts clean.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void searchFieldsFilterLiterally_data();
    void searchFieldsFilterLiterally();
    void categoryTreeFiltersBySubtree();
    void itemListFiltersAndAllClears();
    void scopeLimitsEveryList_data();
    void scopeLimitsEveryList();
    void scrappedAssetsShownInRedOnlyOnRequest();
    void quitQuestionAndMondayBackup();
    void deletingTheLastRowMovesToTheFirst();
    void deleteKeyInSearchFieldEditsText();
    void hiddenCommandCannotRunByShortcutOrDoubleClick();
    void tabCommandsOnEmptyList();
    void tabSwitchSetsCommandVisibility();
    void recordTabsFollowTheCurrentAsset();
    void clearEmptyImportedRows();
    void summaryOfTheCurrentAsset();
    void rightClickOnEveryGridOfEveryWindow();
    void reloginRerunsTheListAndShowsTheOperator();
    void refreshFollowsANewLogin();
    void batchCategoryChangeNeedsASelection();
    void batchCategoryChangeStaysInsideTheScope();
    void batchCategoryChangeKeepsSiblingsApart();
    void extraHeightGoesToTheAssetGrid();

private:
    void addAsset(const QString &code, const QString &name, const QString &type, const QString &dept,
                  bool scrapped = false, const QString &state = QStringLiteral("在用"));
    QStringList listedCodes() const;
    TFrmMain *makeWindow();

    TestDatabase *m_tdb = nullptr;
    TdmData *m_data = nullptr;
    TFrmMain *m_main = nullptr;
    QTemporaryDir *m_home = nullptr;
    std::shared_ptr<ScriptedMessageService> m_msg;
};

void TestMainWindow::init()
{
    // Every slot gets this setup, so a slot that needs the engine never runs on a half-built
    // fixture.
    TOREVAL_REQUIRE_ENGINE();
    m_home = new QTemporaryDir;
    // Points AppPaths at the temporary folder, so the settings file and backups the window writes
    // land there and vanish when cleanup deletes m_home.
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    // Each message the window raises is recorded in m_msg->messages instead of being shown, and
    // each question takes the next queued answer.
    MessageService::install(m_msg);
    LoginState::instance().reset();
    // The relogin test expects the status panel to read this operator name before the login
    // changes.
    LoginState::instance().CurrentOperator = QStringLiteral("admin");
    m_tdb = new TestDatabase;
    QVERIFY2(m_tdb->ok(), qPrintable(m_tdb->error()));
    m_data = new TdmData;
    // From here on the slots reach the database only through m_data->database().
    m_data->setDatabase(m_tdb->take());
    Database &db = *m_data->database();
    // Backups go to a folder inside the temporary home; the Monday backup check counts the
    // dp*.back files found there.
    db.exec("update SysInfo set F_BakPath = ?", {m_home->filePath("backup")});
    QDir().mkpath(m_home->filePath("backup"));
    // Each row is code, name and path. A child's path extends its parent's, so 001001001 sits
    // under 001001, which sits under 001. Assets store the path in F_type, and the category tests
    // rely on a node also matching its descendants.
    const char *const tree[][3] = {{"001", "办公设备", "\\\\办公设备"},
                                   {"001001", "计算机", "\\\\办公设备\\计算机"},
                                   {"001001001", "笔记本", "\\\\办公设备\\计算机\\笔记本"},
                                   {"001002", "打印机", "\\\\办公设备\\打印机"},
                                   {"002", "运输设备", "\\\\运输设备"}};
    for (const auto &t : tree)
        db.exec("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values(?,?,?,'type')",
                {QString::fromUtf8(t[0]), QString::fromUtf8(t[1]), QString::fromUtf8(t[2])});
    // One department name holds an apostrophe, so the item list and the scope filter are shown to
    // quote names correctly.
    for (const char *d : {"财务科", "设备科", "O'Brien室"})
        db.exec("insert into t_code(F_type, F_name) values('usedept', ?)", {QString::fromUtf8(d)});
    // An empty department name; the item-list test expects it to be left out, giving "全部" plus
    // three departments.
    db.exec("insert into t_code(F_type, F_name) values('usedept', '')");
}

void TestMainWindow::cleanup()
{
    // The window is deleted before the data module it reads from, and the data module before the
    // test database it was handed.
    delete m_main;
    m_main = nullptr;
    delete m_data;
    m_data = nullptr;
    delete m_tdb;
    m_tdb = nullptr;
    // Clears every process-wide setting the slots change (message service, fixed test date, login,
    // folder override), so no slot sees another's state.
    MessageService::install(nullptr);
    TFrmMain::setToday(QDate());
    LoginState::instance().reset();
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

// Inserts one asset with amount 2 台, original value 1000.5, salvage value 50, an average-years
// method over 5 years, and a remark of "备注 " plus the code. The build date is one the grid and the
// summary show as empty. A start date of 2020-03-01 gives the summary and the grid a real date to
// show.
void TestMainWindow::addAsset(const QString &code, const QString &name, const QString &type, const QString &dept,
                              bool scrapped, const QString &state)
{
    Database &db = *m_data->database();
    db.exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_useState, F_delFlag, F_amount, F_unit, "
            "F_OriginValue, F_EndValue, F_buildDate, F_begDate, F_Method, F_UseYears, F_memo2) "
            "values(?,?,?,?,?,?,2,'台',1000.5,50,'1900-08-14','2020-03-01','平均年限法',5,?)",
            {code, name, type, dept, state, scrapped ? 1 : 0, QStringLiteral("备注 ") + code});
    // Makes each new asset its own main record. Only null F_mainID is filled, so rows inserted
    // elsewhere with F_mainID 0 keep that value.
    db.exec("update t_Assets set F_mainID = F_ID where F_mainID is null");
}

// Reads F_code from each asset-grid row in display order, so comparisons check the order as well
// as the set.
QStringList TestMainWindow::listedCodes() const
{
    QStringList codes;
    DataGrid *g = m_main->assetGrid();
    for (int r = 0; r < g->rowCount(); ++r)
        codes << g->value(r, "F_code").toString();
    return codes;
}

// Calls initialiseOnShow directly, so the window loads its lists without being shown; slots that
// need a visible window call show afterwards. The window is kept in m_main so cleanup deletes it.
TFrmMain *TestMainWindow::makeWindow()
{
    m_main = new TFrmMain;
    m_main->initialiseOnShow();
    return m_main;
}

void TestMainWindow::searchFieldsFilterLiterally_data()
{
    // The field is the combo index. Going by the expected codes, 0 is the "no field" entry, 1
    // searches the code, 2 the name and 8 the remark.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none ignores value") << 0 << "zzz" << QStringList{"A-1", "A_2", "B%3", "b-4"};
    QTest::newRow("code substring any case") << 1 << "a" << QStringList{"A-1", "A_2"};
    // "_" and "%" must match only themselves. Used as LIKE wildcards, "_" would match all four
    // codes and "%" would too.
    QTest::newRow("underscore literal") << 1 << "_" << QStringList{"A_2"};
    QTest::newRow("percent literal") << 1 << "%" << QStringList{"B%3"};
    QTest::newRow("name with quote") << 2 << "O'Neil" << QStringList{"b-4"};
    QTest::newRow("name substring") << 2 << "电脑" << QStringList{"A-1", "A_2"};
    // The empty value still filters on the name, but every seeded name is non-null, so all four
    // stay.
    QTest::newRow("empty value matches non-null") << 2 << "" << QStringList{"A-1", "A_2", "B%3", "b-4"};
    // Remarks are "备注 " plus the code, so "备注 B" matches both B%3 and b-4, which shows the remark
    // match ignores case.
    QTest::newRow("remark") << 8 << "备注 B" << QStringList{"B%3", "b-4"};
}

void TestMainWindow::searchFieldsFilterLiterally()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    addAsset("A-1", "联想电脑", "\\\\办公设备\\计算机", "财务科");
    addAsset("A_2", "戴尔电脑", "\\\\办公设备\\计算机\\笔记本", "设备科");
    addAsset("B%3", "轿车", "\\\\运输设备", "设备科");
    addAsset("b-4", "O'Neil 打印机", "\\\\办公设备\\打印机", "财务科");
    makeWindow();
    auto *combo = m_main->findChild<QComboBox *>("ComboBox1");
    auto *edit = m_main->findChild<QLineEdit *>("Edit1");
    QVERIFY(combo && edit);
    // A new window starts with no search field chosen.
    QCOMPARE(combo->currentText(), QStringLiteral("--未选择--"));
    combo->setCurrentIndex(field);
    edit->setText(value);
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes(), expected);
    QVERIFY(m_msg->messages.isEmpty());
    // The count label follows the listed rows: for example, the "underscore literal" row gives
    // "资产总数：1 条".
    QCOMPARE(m_main->findChild<QLabel *>("lblZCnum")->text(), QStringLiteral("资产总数：%1 条").arg(expected.size()));
    // The list statement binds the typed value: it is among the values, never in the text.
    if (field != 0 && !value.isEmpty()) {
        bool bound = false;
        for (const QVariant &v : m_main->CurrentAssetList().values)
            bound = bound || v.toString().contains(value);
        QVERIFY(bound);
        // Neither "'" nor "'%" followed by the value may appear in the SQL text, which is how an
        // inlined string or LIKE literal would look.
        QVERIFY(!m_main->CurrentAssetList().sql.contains(QStringLiteral("'%") + value));
        QVERIFY(!m_main->CurrentAssetList().sql.contains(QStringLiteral("'") + value));
    }
}

void TestMainWindow::categoryTreeFiltersBySubtree()
{
    addAsset("A-1", "联想电脑", "\\\\办公设备\\计算机", "财务科");
    addAsset("A-2", "笔记本电脑", "\\\\办公设备\\计算机\\笔记本", "设备科");
    addAsset("A-3", "打印机", "\\\\办公设备\\打印机", "设备科");
    addAsset("B-1", "轿车", "\\\\运输设备", "设备科");
    makeWindow();
    auto *tree = m_main->findChild<QTreeWidget *>("tvTree");
    QVERIFY(tree);
    // The window opens on navigation tab 1, the category tree.
    QCOMPARE(m_main->findChild<QTabWidget *>("rpcZClist")->currentIndex(), 1);
    // The root's first child is 办公设备 and that node's first child is 计算机, following the order of
    // the seeded tree codes.
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("资产类型"));
    QTreeWidgetItem *office = root->child(0);
    QTreeWidgetItem *computers = office->child(0);
    QCOMPARE(computers->text(0), QStringLiteral("计算机"));
    tree->setCurrentItem(computers);
    m_main->RunAssetQuery();
    // Choosing 计算机 also lists A-2, filed under its child 笔记本.
    QCOMPARE(listedCodes(), QStringList({"A-1", "A-2"}));
    tree->setCurrentItem(office);
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes(), QStringList({"A-1", "A-2", "A-3"}));
    tree->setCurrentItem(root);
    m_main->RunAssetQuery();
    // The root clears the category filter, so the transport asset B-1 is listed too.
    QCOMPARE(listedCodes().size(), 4);
}

void TestMainWindow::itemListFiltersAndAllClears()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "电脑", "\\\\办公设备", "设备科");
    addAsset("A-3", "电脑", "\\\\办公设备", "O'Brien室", false, "闲置");
    makeWindow();
    auto *nav = m_main->findChild<QTabWidget *>("rpcZClist");
    auto *items = m_main->findChild<QTreeWidget *>("vleList");
    auto *type = m_main->findChild<QComboBox *>("cbbListType");
    // Tab 0 holds the item list; the list type combo chooses what its entries are.
    nav->setCurrentIndex(0);
    // Empty names never appear; the first row is "全部".
    QCOMPARE(items->topLevelItemCount(), 4);
    QCOMPARE(items->topLevelItem(0)->text(1), QStringLiteral("全部"));
    QCOMPARE(items->headerItem()->text(1), QStringLiteral("使用部门"));
    QTreeWidgetItem *quoted = nullptr;
    for (int i = 0; i < items->topLevelItemCount(); ++i)
        if (items->topLevelItem(i)->text(1) == QStringLiteral("O'Brien室"))
            quoted = items->topLevelItem(i);
    QVERIFY(quoted);
    items->setCurrentItem(quoted);
    // The apostrophe name filters correctly and lists only the idle asset A-3.
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes(), QStringList({"A-3"}));
    items->setCurrentItem(items->topLevelItem(0));
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes().size(), 3);
    // Changing the list type reruns the list without an item filter.
    items->setCurrentItem(quoted);
    m_main->RunAssetQuery();
    // Index 1 relabels the column and reruns the list with no item filter, so all three assets
    // show although the quoted department was still chosen.
    type->setCurrentIndex(1);
    QCOMPARE(items->headerItem()->text(1), QStringLiteral("使用情况"));
    QCOMPARE(listedCodes().size(), 3);
    type->setCurrentIndex(4); // methods come from the assets themselves
    // All assets share one method, so the list holds "全部" plus that one method.
    QCOMPARE(items->topLevelItemCount(), 2);
    QCOMPARE(items->topLevelItem(1)->text(1), QStringLiteral("平均年限法"));
    // After the code lists change, the list shows them and keeps the chosen entry while it exists.
    type->setCurrentIndex(0);
    auto choose = [items](const QString &name) {
        for (int i = 0; i < items->topLevelItemCount(); ++i)
            if (items->topLevelItem(i)->text(1) == name)
                items->setCurrentItem(items->topLevelItem(i));
    };
    choose(QStringLiteral("财务科"));
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes(), QStringList({"A-1"}));
    Database &db = *m_data->database();
    db.exec("insert into t_code(F_type, F_name) values('usedept', '新部门')");
    // Rebuilds the entries from the code table without the flag's other effect; the new department
    // makes five rows.
    m_main->FillItemList(false);
    QCOMPARE(items->topLevelItemCount(), 5);
    // The chosen department still exists, so it stays current and the list stays filtered to A-1.
    QCOMPARE(items->currentItem()->text(1), QStringLiteral("财务科"));
    QCOMPARE(listedCodes(), QStringList({"A-1"}));
    // The chosen entry deleted: the list stands on "全部" and lists every asset again.
    db.exec("delete from t_code where F_type = 'usedept' and F_name = '财务科'");
    m_main->FillItemList(false);
    // Once 财务科 is gone, nothing matches the old choice, so the list falls back to its first entry.
    QCOMPARE(items->currentItem()->text(1), QStringLiteral("全部"));
    QCOMPARE(listedCodes().size(), 3);
}

void TestMainWindow::scopeLimitsEveryList_data()
{
    // Scope 0 sees all, 1 only the operator's department (set to 财务科 in the test), 2 only the
    // departments in PermittedDepts. The value 7 is outside these and behaves like 0.
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("permitted");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << 0 << QString() << QStringList{"A-1", "A-2", "A-3"};
    QTest::newRow("own department") << 1 << QString() << QStringList{"A-1"};
    // PermittedDepts is a comma list of quoted names with the apostrophe doubled, as in an SQL
    // literal.
    QTest::newRow("listed") << 2 << QStringLiteral("'设备科','O''Brien室'") << QStringList{"A-2", "A-3"};
    // Scope 2 with an empty permitted list lists no asset at all, rather than every asset.
    QTest::newRow("empty list sees nothing") << 2 << QString() << QStringList{};
    QTest::newRow("unknown scope is all") << 7 << QString() << QStringList{"A-1", "A-2", "A-3"};
}

void TestMainWindow::scopeLimitsEveryList()
{
    QFETCH(int, scope);
    QFETCH(QString, permitted);
    QFETCH(QStringList, expected);
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "电脑", "\\\\办公设备", "设备科");
    addAsset("A-3", "电脑", "\\\\运输设备", "O'Brien室");
    // The scope is set before the window is built, so the first query already applies it.
    LoginState::instance().DeptScope = scope;
    LoginState::instance().OperatorDept = QStringLiteral("财务科");
    LoginState::instance().PermittedDepts = permitted;
    makeWindow();
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes(), expected);
    // Whatever the navigation selection.
    auto *tree = m_main->findChild<QTreeWidget *>("tvTree");
    // Child 0 of the root is 办公设备; A-3 is filed under 运输设备, so it drops out while the scope still
    // limits the rest.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    m_main->RunAssetQuery();
    QStringList office = expected;
    office.removeAll("A-3");
    QCOMPARE(listedCodes(), office);
    // Even the empty permitted list raises no message.
    QVERIFY(m_msg->messages.isEmpty());
}

void TestMainWindow::scrappedAssetsShownInRedOnlyOnRequest()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "旧电脑", "\\\\办公设备", "财务科", true);
    makeWindow();
    m_main->RunAssetQuery();
    // Scrapped rows (F_delFlag 1) are hidden by default.
    QCOMPARE(listedCodes(), QStringList({"A-1"}));
    auto *box = m_main->findChild<QCheckBox *>("CheckBox1");
    // Clicking the box reruns the list at once, without a further RunAssetQuery.
    box->click();
    QCOMPARE(listedCodes(), QStringList({"A-1", "A-2"}));
    GridModel *model = m_main->assetGrid()->model();
    // Column 1 of each row is compared: red marks only the scrapped row.
    const QColor normal = model->data(model->index(0, 1), Qt::ForegroundRole).value<QColor>();
    const QColor scrapped = model->data(model->index(1, 1), Qt::ForegroundRole).value<QColor>();
    QCOMPARE(scrapped, QColor(Qt::red));
    QVERIFY(normal != QColor(Qt::red));
    // The empty date shows as an empty cell, a real date as yyyy-MM-dd.
    const int build = m_main->assetGrid()->columnIndex("F_buildDate");
    const int beg = m_main->assetGrid()->columnIndex("F_begDate");
    QCOMPARE(m_main->assetGrid()->displayText(0, build), QString());
    QCOMPARE(m_main->assetGrid()->displayText(0, beg), QStringLiteral("2020-03-01"));
}

void TestMainWindow::quitQuestionAndMondayBackup()
{
    // Backup mode 2 is written to the settings file in the temporary home before the window reads
    // it.
    IniSettings(AppPaths::settingsFile()).writeInteger("config", "ibak", 2);
    const QDate monday(2026, 12, 14);
    QCOMPARE(monday.dayOfWeek(), int(Qt::Monday));
    // Mode 2 holds on the Monday and not the day after; mode 3 holds on a first of the month; mode
    // 0 holds on neither.
    QVERIFY(TFrmMain::backupAppliesOn(2, monday));
    QVERIFY(!TFrmMain::backupAppliesOn(2, monday.addDays(1)));
    QVERIFY(TFrmMain::backupAppliesOn(3, QDate(2026, 12, 1)));
    QVERIFY(!TFrmMain::backupAppliesOn(0, monday));

    // On a Tuesday mode 2 does not apply, so closing asks only the quit question.
    TFrmMain::setToday(monday.addDays(1)); // a Tuesday
    makeWindow();
    m_main->show();
    m_msg->answers << AnswerNo;
    // Answering No cancels the close, so close returns false and the window stays open.
    QVERIFY(!m_main->close());
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].text, QStringLiteral("真的要退出“Toreval固定资产管理软件 ”软件吗？"));
    QCOMPARE(m_msg->messages[0].kind, int(MsgQuestion));
    m_msg->clear();
    m_msg->answers << AnswerYes;
    QVERIFY(m_main->close());
    QCOMPARE(m_msg->texts(), QStringList({"真的要退出“Toreval固定资产管理软件 ”软件吗？"}));

    delete m_main;
    m_main = nullptr;
    // On a Monday the Yes to quitting is followed by the backup question, which is declined here.
    TFrmMain::setToday(monday);
    makeWindow();
    m_main->show();
    m_msg->clear();
    m_msg->answers << AnswerYes << AnswerNo;
    QVERIFY(m_main->close());
    QCOMPARE(m_msg->texts(), QStringList({"真的要退出“Toreval固定资产管理软件 ”软件吗？", "软件关闭，要备份当前数据吗？"}));
    // The show-time backup of a Monday already made today's copy.
    const QStringList files = QDir(m_home->filePath("backup")).entryList({"dp*.back"});
    // Declining the closing backup leaves exactly one file, and the count is checked only on
    // SQLite.
    if (m_data->database()->engine() == Engine::SQLite)
        QCOMPARE(files.size(), 1);
}

void TestMainWindow::deletingTheLastRowMovesToTheFirst()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "打印机", "\\\\办公设备", "财务科");
    addAsset("A-3", "扫描仪", "\\\\办公设备", "财务科");
    Database &db = *m_data->database();
    // A-3's id lets the test attach one accessory record and later check it is gone.
    const int a3 = db.scalar("select F_ID from t_Assets where F_code = 'A-3'").toInt();
    db.exec("insert into T_SetREC(F_mainID, F_name) values(?, '键盘')", {a3});
    makeWindow();
    m_main->RunAssetQuery();
    DataGrid *g = m_main->assetGrid();
    g->setCurrentRow(1);
    m_msg->answers << AnswerNo;
    // Command 203 deletes the current asset. Answering No still returns true from runCommand, yet
    // deletes nothing.
    QVERIFY(m_main->runCommand(203));
    QCOMPARE(m_msg->texts(), QStringList({"真的要删除固定资产 \"打印机\" 的资料吗？"}));
    QCOMPARE(listedCodes().size(), 3);
    // Deleting a middle row moves on to the next one.
    m_msg->answers << AnswerYes;
    m_main->runCommand(203);
    QCOMPARE(listedCodes(), QStringList({"A-1", "A-3"}));
    QCOMPARE(g->currentValue("F_code").toString(), QStringLiteral("A-3"));
    // The last row: the list stays on its first row.
    m_msg->answers << AnswerYes;
    // After A-2 went, A-3 became current and is the last row; deleting it leaves only A-1 at row
    // 0.
    m_main->runCommand(203);
    QCOMPARE(listedCodes(), QStringList({"A-1"}));
    QCOMPARE(g->currentRow(), 0);
    // Its records went with it.
    QCOMPARE(m_msg->texts().last(), QStringLiteral("真的要删除固定资产 \"扫描仪\" 的资料吗？\n"
                                                   "该资产的 1 条记录（配件 1 条）将一并删除。"));
    QCOMPARE(db.scalar("select count(*) from T_SetREC where F_mainID = ?", {a3}).toInt(), 0);
    QCOMPARE(m_main->findChild<QLabel *>("lblZCnum")->text(), QStringLiteral("资产总数：1 条"));
}

void TestMainWindow::deleteKeyInSearchFieldEditsText()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    makeWindow();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    m_main->RunAssetQuery();
    auto *edit = m_main->findChild<QLineEdit *>("Edit1");
    edit->setText("abc");
    edit->setFocus();
    edit->setCursorPosition(0);
    // With the search field focused, Delete removes the character after the cursor instead of
    // running the delete command.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("bc"));
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(m_data->database()->scalar("select count(*) from t_Assets").toInt(), 1);
    // In the asset grid the Delete key asks to delete the current asset.
    m_main->assetGrid()->view()->setFocus();
    m_msg->answers << AnswerNo;
    // The same key on the focused grid raises the delete question for the current asset, answered
    // No.
    QTest::keyClick(m_main->assetGrid()->view(), Qt::Key_Delete);
    QCOMPARE(m_msg->texts(), QStringList({"真的要删除固定资产 \"电脑\" 的资料吗？"}));
    m_msg->clear();
    m_msg->answers << AnswerNo;
    // Ctrl+S on the grid also raises exactly one message, which takes the queued No.
    QTest::keyClick(m_main->assetGrid()->view(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_msg->messages.size(), 1);
}

void TestMainWindow::hiddenCommandCannotRunByShortcutOrDoubleClick()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    makeWindow();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    m_main->RunAssetQuery();
    // Hiding an action must disable it everywhere: its key, runCommand (which then returns false)
    // and the grid's double-click.
    m_main->action(203)->setVisible(false);
    m_main->action(202)->setVisible(false);
    m_main->assetGrid()->view()->setFocus();
    QTest::keyClick(m_main->assetGrid()->view(), Qt::Key_Delete);
    QTest::keyClick(m_main->assetGrid()->view(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!m_main->runCommand(203));
    QVERIFY(!m_main->runCommand(202));
    emit m_main->assetGrid()->rowDoubleClicked(0);
    QTest::keyClick(m_main->assetGrid()->view(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(m_data->database()->scalar("select count(*) from t_Assets").toInt(), 1);
    // The pop-up's batch change follows "修改".
    QVERIFY(!m_main->findChild<QAction *>("miBatchType")->isVisible());
    m_main->action(202)->setVisible(true);
    QVERIFY(m_main->findChild<QAction *>("miBatchType")->isVisible());
}

void TestMainWindow::tabCommandsOnEmptyList()
{
    makeWindow();
    m_main->RunAssetQuery();
    QCOMPARE(m_main->assetGrid()->rowCount(), 0);
    // Indexed by tab minus one. Tab 4 has no entries because its three commands give one shared
    // prompt instead.
    const QStringList addMessages = {"请先选择要增加配件信息的资产！", "请先选择要增加图片的资产！",
                                     "请先选择要增加文档信息的资产！", QString(),
                                     "请先选择要增加变更信息的资产！", "请先选择要增加维修记录的资产！",
                                     "请先选择要增加借用记录的资产！"};
    const QStringList modifyMessages = {"此表为空，没有配件信息记录需要修改！", "此表为空，没有配件图片需要修改！",
                                        "此表为空，没有文档信息记录需要修改！", QString(),
                                        "此表为空，没有资产变更记录需要修改！", "此表为空，没有维修记录需要修改！",
                                        "此表为空，没有借用记录需要修改！"};
    for (int tab = 1; tab <= 7; ++tab) {
        m_main->showTab(tab);
        QCOMPARE(m_main->currentTab(), tab);
        m_msg->clear();
        // Per the expected messages, 901, 902 and 903 add, modify and delete a record on the
        // current tab.
        m_main->action(901)->trigger();
        m_main->action(902)->trigger();
        m_main->action(903)->trigger();
        if (tab == 4) {
            QCOMPARE(m_msg->texts(), QStringList({"请点击一下左边的列表。"}));
            continue;
        }
        QStringList expected = {addMessages[tab - 1], modifyMessages[tab - 1]};
        // Only tab 2 also reports the empty delete; on the other tabs delete says nothing when the
        // record grid is empty.
        if (tab == 2)
            expected << "此表为空，没有图片信息记录需要删除！";
        QCOMPARE(m_msg->texts(), expected);
        // The add message is information and the modify message is an error.
        QCOMPARE(m_msg->messages[0].kind, int(MsgInformation));
        QCOMPARE(m_msg->messages[1].kind, int(MsgError));
    }
    // The asset commands on an empty list.
    m_msg->clear();
    m_main->runCommand(202);
    m_main->runCommand(204);
    // Deleting an asset on an empty list raises no message, so only the modify and copy messages
    // appear.
    m_main->runCommand(203);
    QCOMPARE(m_msg->texts(), QStringList({"此表为空，没有固定资产需要修改！", "此表为空，没有固定资产可以复制！"}));
    // The reports of the asset list say why nothing prints.
    for (int no : {303, 304, 305, 306, 307, 308}) {
        m_msg->clear();
        m_main->runCommand(no);
        QCOMPARE(m_msg->texts(), QStringList({"此表为空，没有固定资产可以打印！"}));
    }
}

void TestMainWindow::tabSwitchSetsCommandVisibility()
{
    makeWindow();
    struct Expect
    {
        int tab;
        bool rename, sort, exportRows, giveBack;
    };
    // Only tab 2 shows 904 and hides 905 and 906; only tab 7 shows 909. Tab 5 is not checked.
    const Expect cases[] = {{1, false, true, true, false}, {2, true, false, false, false},
                            {3, false, true, true, false}, {4, false, true, true, false},
                            {7, false, true, true, true},  {6, false, true, true, false}};
    for (const Expect &e : cases) {
        m_main->showTab(e.tab);
        QCOMPARE(m_main->action(904)->isVisible(), e.rename);
        QCOMPARE(m_main->action(905)->isVisible(), e.sort);
        QCOMPARE(m_main->action(906)->isVisible(), e.exportRows);
        QCOMPARE(m_main->action(909)->isVisible(), e.giveBack);
    }
}

void TestMainWindow::recordTabsFollowTheCurrentAsset()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "打印机", "\\\\办公设备", "财务科");
    Database &db = *m_data->database();
    const int a1 = db.scalar("select F_ID from t_Assets where F_code = 'A-1'").toInt();
    const int a2 = db.scalar("select F_ID from t_Assets where F_code = 'A-2'").toInt();
    db.exec("insert into T_SetREC(F_mainID, F_name, F_amount) values(?, '键盘', 1)", {a1});
    db.exec("insert into T_SetREC(F_mainID, F_name, F_amount) values(?, '鼠标', 2)", {a1});
    db.exec("insert into T_SetREC(F_mainID, F_name, F_amount) values(?, '硒鼓', 3)", {a2});
    db.exec("insert into t_AssetJY(F_mainID, F_JYname, F_flag) values(?, '张三', 0)", {a1});
    db.exec("insert into t_AssetJY(F_mainID, F_JYname, F_flag) values(?, '李四', 1)", {a1});
    makeWindow();
    m_main->RunAssetQuery();
    // Record grid 1 holds the current asset's accessories; after the query row 0, A-1, is current
    // and has two.
    DataGrid *acc = m_main->recordGrid(1);
    QCOMPARE(acc->rowCount(), 2);
    m_main->assetGrid()->setCurrentRow(1);
    // Moving the asset grid to A-2 reloads the accessories to its single row.
    QCOMPARE(acc->rowCount(), 1);
    QCOMPARE(acc->value(0, "F_name").toString(), QStringLiteral("硒鼓"));
    m_main->assetGrid()->setCurrentRow(0);
    m_main->showTab(7);
    QCOMPARE(m_main->recordGrid(7)->rowCount(), 1); // returned loans hidden
    // CheckBox2 also shows returned loans, so both of A-1's loans appear.
    m_main->findChild<QCheckBox *>("CheckBox2")->click();
    QCOMPARE(m_main->recordGrid(7)->rowCount(), 2);
    // Deleting a loan asks first and reopens the tab.
    m_msg->answers << AnswerYes;
    // The delete on the loans tab asks first; Yes removes one loan from the table and the tab
    // reloads to one row.
    m_main->action(903)->trigger();
    QCOMPARE(m_main->recordGrid(7)->rowCount(), 1);
    QCOMPARE(db.scalar("select count(*) from t_AssetJY").toInt(), 1);
    // The memo tab shows the asset's remark.
    m_main->showTab(4);
    QCOMPARE(m_main->findChild<QPlainTextEdit *>("DBMemo1")->toPlainText(), QStringLiteral("备注 A-1"));
}

void TestMainWindow::clearEmptyImportedRows()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    Database &db = *m_data->database();
    // Three imported rows: empty strings, nulls, and a scrapped row that has a code but no name.
    db.exec("insert into t_Assets(F_code, F_name, F_mainID) values('', '', 0)");
    db.exec("insert into t_Assets(F_code, F_name, F_mainID) values(null, null, 0)");
    db.exec("insert into t_Assets(F_code, F_name, F_mainID, F_delFlag) values('X-9', '', 0, 1)");
    makeWindow();
    // The question says how many rows go; No (the default) keeps them.
    m_msg->answers << AnswerNo;
    m_main->ClearEmptyImportedRows();
    QCOMPARE(m_msg->texts().size(), 1);
    // Only the first two count as empty, so the X-9 row with a code is kept.
    QVERIFY(m_msg->texts().first().contains("共有 2 行"));
    QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 4);
    m_msg->clear();
    m_msg->answers << AnswerYes;
    m_main->ClearEmptyImportedRows();
    QCOMPARE(m_msg->texts().size(), 2);
    QCOMPARE(m_msg->texts().last(), QStringLiteral("清除当前数据空行成功！"));
    QCOMPARE(db.scalar("select count(*) from t_Assets").toInt(), 2);
    // Both remaining rows, A-1 and X-9, end as their own main record and not scrapped, so clearing
    // also resets X-9's F_mainID 0 and flag 1.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_mainID = F_ID and F_delFlag = 0").toInt(), 2);
    // Nothing to clear still reports success.
    m_msg->clear();
    // With no empty row left, there is no question, only the success message.
    m_main->ClearEmptyImportedRows();
    QCOMPARE(m_msg->texts(), QStringList({"清除当前数据空行成功！"}));
}

void TestMainWindow::summaryOfTheCurrentAsset()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    makeWindow();
    m_main->RunAssetQuery();
    QPlainTextEdit memo;
    m_main->FillAssetSummary(&memo);
    const QStringList lines = memo.toPlainText().split('\n');
    // The summary text starts with an empty line.
    QCOMPARE(lines.first(), QString());
    QVERIFY(lines.contains(QStringLiteral("  资产编号:A-1")));
    // Amount and unit are joined ("2台"), and the salvage value has a yuan sign and two decimals.
    QVERIFY(lines.contains(QStringLiteral("  数    量:2台")));
    QVERIFY(lines.contains(QStringLiteral("  净 残 值:￥50.00")));
    QVERIFY(lines.contains(QStringLiteral("  入帐日期:2020-03-01")));
    // The empty build date gives no line.
    for (const QString &l : lines)
        QVERIFY(!l.startsWith(QStringLiteral("  出厂日期:")));
}

namespace {

// Right-clicks the body of every data grid of the window, on an empty and on a filled list,
// and closes the pop-up menu that opens. Returns the number of grids clicked.
int rightClickEveryGrid(QWidget *window)
{
    // Sends the context-menu event straight to each viewport at (5, 5) and closes any pop-up that
    // opened, so none stays open for the next grid. The count includes grids where no menu
    // appeared.
    int n = 0;
    for (DataGrid *grid : window->findChildren<DataGrid *>()) {
        QWidget *viewport = grid->view()->viewport();
        const QPoint pos(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        ++n;
    }
    return n;
}

} // namespace

void TestMainWindow::rightClickOnEveryGridOfEveryWindow()
{
    makeWindow();
    m_main->resize(1200, 800);
    m_main->show();
    // On empty lists first, then with a row in the asset grid.
    for (int pass = 0; pass < 2; ++pass) {
        m_main->RunAssetQuery();
        for (int tab = 1; tab <= 7; ++tab) {
            m_main->showTab(tab);
            // Every tab gives the same six grids, since findChildren also finds grids on hidden
            // tabs.
            QCOMPARE(rightClickEveryGrid(m_main), 6); // the asset grid and five record grids
        }
        // The second pass reruns the list with one asset in it, so the menus also open on a filled
        // grid.
        if (pass == 0)
            addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    }
    // The pop-up menus still hold their entries and the grids their own actions.
    QVERIFY(!m_main->assetGrid()->popupMenu()->actions().isEmpty());
    // After all the clicks the asset grid's pop-up still holds actions, and the record grid still
    // holds its own actSaveLayout.
    QVERIFY(m_main->recordGrid(1)->findChild<QAction *>("actSaveLayout"));

    // The unique_ptrs delete these windows when the slot ends, before cleanup deletes their parent
    // m_main.
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.emplace_back(new TfrmAssetDelTj(m_main));
    windows.emplace_back(new TfrmAssetZjtj(m_main));
    windows.emplace_back(new TfrmAssetNDzjtj(m_main));
    windows.emplace_back(new TDLGassetXZ(m_main));
    windows.emplace_back(new TfrmRZlistGL(m_main));
    for (auto &w : windows) {
        w->show();
        // Each window must hold at least one grid; its class name goes into the failure message.
        QVERIFY2(rightClickEveryGrid(w.get()) > 0, w->metaObject()->className());
        w->close();
    }
}

void TestMainWindow::reloginRerunsTheListAndShowsTheOperator()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "电脑", "\\\\办公设备", "设备科");
    makeWindow();
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes(), QStringList({"A-1", "A-2"}));
    auto *panel = m_main->statusBar()->findChild<QLabel *>("StatusPanel2");
    QVERIFY(panel);
    QCOMPARE(panel->text().trimmed(), QStringLiteral("admin"));
    // The handler replaces the login step: it switches to another operator limited to their own
    // department, 设备科, and reports success.
    TFrmMain::setReloginHandler([](TFrmMain *) {
        LoginState &ls = LoginState::instance();
        ls.CurrentOperator = QStringLiteral("clerk");
        ls.DeptScope = DeptScope::OwnDept;
        ls.OperatorDept = QStringLiteral("设备科");
        return true;
    });
    auto *relogin = m_main->findChild<QAction *>("miRelogin");
    QVERIFY(relogin);
    relogin->trigger();
    // Cleared at once, so no later slot runs this handler.
    TFrmMain::setReloginHandler({});
    // The relogin reruns the list under the new scope and refreshes the status panel.
    QCOMPARE(listedCodes(), QStringList({"A-2"}));
    QCOMPARE(panel->text().trimmed(), QStringLiteral("clerk"));
}

void TestMainWindow::refreshFollowsANewLogin()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "电脑", "\\\\办公设备", "设备科");
    makeWindow();
    m_main->RunAssetQuery();
    m_main->assetGrid()->setCurrentRow(1);
    LoginState &ls = LoginState::instance();
    // The scope changes after the list was built; Refresh must rebuild the list under it.
    ls.DeptScope = DeptScope::ListedDepts;
    ls.PermittedDepts = QStringLiteral("'设备科'");
    m_main->Refresh();
    QCOMPARE(listedCodes(), QStringList({"A-2"}));
    // The current asset stays A-2 although it moves from row 1 to row 0.
    QCOMPARE(m_main->assetGrid()->currentValue("F_code").toString(), QStringLiteral("A-2"));
}

void TestMainWindow::batchCategoryChangeNeedsASelection()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "电脑", "\\\\办公设备", "设备科");
    makeWindow();
    m_main->RunAssetQuery();
    auto prompts = std::make_shared<ScriptedTextPromptService>();
    TextPromptService::install(prompts);
    // The current row alone is no selection.
    m_main->assetGrid()->view()->selectionModel()->clearSelection();
    QCOMPARE(m_main->assetGrid()->currentRow(), 0);
    // The new category is queued as the prompt's answer, in case the command asks for one.
    prompts->answers << QStringLiteral("\\\\运输设备");
    m_main->BatchChangeCategory();
    QVERIFY(m_msg->texts().contains(QStringLiteral("请选择需要更改资产类型的资产资料！")));
    Database &db = *m_data->database();
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_type = ?", {QStringLiteral("\\\\运输设备")}).toInt(), 0);

    m_msg->clear();
    // With both rows selected, the change stores the new path on both assets.
    m_main->assetGrid()->selectRows({0, 1});
    prompts->answers << QStringLiteral("\\\\运输设备");
    m_main->BatchChangeCategory();
    QVERIFY(!m_msg->texts().contains(QStringLiteral("请选择需要更改资产类型的资产资料！")));
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_type = ?", {QStringLiteral("\\\\运输设备")}).toInt(), 2);
    // Removes the scripted prompt service so no later slot uses its queue.
    TextPromptService::install(nullptr);
}

void TestMainWindow::batchCategoryChangeStaysInsideTheScope()
{
    addAsset("A-1", "电脑", "\\\\办公设备", "财务科");
    addAsset("A-2", "电脑", "\\\\办公设备", "设备科");
    makeWindow();
    m_main->RunAssetQuery();
    auto prompts = std::make_shared<ScriptedTextPromptService>();
    TextPromptService::install(prompts);
    // The list still shows both assets when the operator's scope narrows to 设备科.
    LoginState &ls = LoginState::instance();
    // The scope narrows after listing, so the grid still shows A-1 from 财务科.
    ls.DeptScope = DeptScope::OwnDept;
    ls.OperatorDept = QStringLiteral("设备科");
    m_main->assetGrid()->selectRows({0, 1});
    prompts->answers << QStringLiteral("\\\\运输设备");
    m_main->BatchChangeCategory();
    TextPromptService::install(nullptr);
    QVERIFY2(m_msg->texts().contains(QStringLiteral("所选资产中有不在您的部门权限范围内的资产，未作更改！")),
             qPrintable(m_msg->texts().join("; ")));
    Database &db = *m_data->database();
    // One asset out of scope refuses the whole change, so neither asset moves.
    QCOMPARE(db.scalar("select count(*) from t_Assets where F_type = ?", {QStringLiteral("\\\\运输设备")}).toInt(), 0);
}

void TestMainWindow::batchCategoryChangeKeepsSiblingsApart()
{
    Database &db = *m_data->database();
    // The two categories' paths share the prefix "\\电脑", so a plain prefix match would also list
    // the 电脑配件 asset.
    db.exec("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values('003','电脑','\\\\电脑','type')");
    db.exec("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values('004','电脑配件','\\\\电脑配件','type')");
    addAsset("C-1", "主机", "\\\\电脑", "财务科");
    addAsset("C-2", "鼠标", "\\\\电脑配件", "财务科");
    makeWindow();
    auto *tree = m_main->findChild<QTreeWidget *>("tvTree");
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QTreeWidgetItem *computers = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("电脑"))
            computers = root->child(i);
    QVERIFY(computers);
    tree->setCurrentItem(computers);
    m_main->RunAssetQuery();
    QCOMPARE(listedCodes(), QStringList({"C-1"}));
}

void TestMainWindow::extraHeightGoesToTheAssetGrid()
{
    makeWindow();
    m_main->resize(1000, 600);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    QWidget *records = m_main->findChild<QWidget *>("pnlRecords");
    QVERIFY(records);
    // The record panel's height is taken at 600 pixels before the window grows by 300.
    const int recordHeight = records->height();
    const int gridHeight = m_main->assetGrid()->height();
    m_main->resize(1000, 900);
    QApplication::processEvents();
    // QTRY waits for the layout: the asset grid must take more than 200 of the extra 300 pixels
    // while the record panel keeps its height.
    QTRY_VERIFY(m_main->assetGrid()->height() > gridHeight + 200);
    QCOMPARE(records->height(), recordHeight);
}

// Creates the application and runs each private slot, with init before it and cleanup after it.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
