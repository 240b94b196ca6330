// The code-list window: tabs and kinds, cached edits written in one batch,
// cancel, deletion, and a batch that fails as a whole.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/reference/CodeListModel.h"
#include "ui/reference/TFrmCodeMan.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Qt Test runs init before each private slot and cleanup after it, so every test starts with a new
// program folder, message service and database, and rows written by one test never reach the next.
class TestCodeMan : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabsShowTheirKinds();
    void entryAddedOnUnitTabIsStoredAsUnit();
    void cancelAfterThreeAdditionsWritesNone();
    void editModeLocksTheOtherCommands();
    void renameWritesOnlyTheRenamedEntry();
    void deleteAsksAndWritesOnlyTheDeletion();
    void emptyListRefusesEditAndDelete();
    void batchFailsWholeWhenARowChangedMeanwhile();
    void batchWithATooLongNameWritesNothing();
    void deletionOfARowDeletedMeanwhileIsReported();
    // Qt Test pairs this data function with the slot of the same name without the suffix and runs
    // that slot once per row added here.
    void emptyAndRepeatedNamesAreRefused_data();
    void emptyAndRepeatedNamesAreRefused();
    void everyStoredRowCanBeDeleted();
    void keysDriveTheCommands();
    void modelPassesTheModelTester();
    void screenshot();

private:
    // Dereferences the database held by m_dm, so it is only usable between init and cleanup;
    // cleanup deletes m_dm.
    Database &db() { return *m_dm->database(); }
    // Reads the stored names of one kind in F_ID order, so the comparisons check the stored order
    // as well as the content.
    QStringList names(const QString &kind);
    // A missing action ends the whole run through qFatal instead of failing one test, since every
    // later step would otherwise dereference null.
    QAction *action(TFrmCodeMan &frm, const char *name);
    // Types into the editor of the current entry.
    void typeIntoEditor(TFrmCodeMan &frm, const QString &text);

    // Owned by the test and created in init; cleanup deletes them in the reverse order.
    QTemporaryDir *m_home = nullptr;
    TestDatabase *m_t = nullptr;
    TdmData *m_dm = nullptr;
    // Shared with MessageService: tests read the messages it records and queue the answers it
    // gives to questions.
    std::shared_ptr<ScriptedMessageService> m_msg;
};

// The order matters: the program folder is redirected before anything reads paths, the scripted
// message service is in place before any window can show a message, and the login state is reset
// so nothing is left from a previous test.
void TestCodeMan::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_home = new QTemporaryDir;
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
    m_dm = new TdmData;
    // The database moves from m_t to m_dm; m_t is kept alive because openSecond is still called on
    // it for a second connection.
    m_dm->setDatabase(m_t->take());
    LoginState::instance().reset();
}

// Undoes init in reverse: the data module goes before the test database it used, and the folder
// override is cleared before the temporary folder is deleted with its contents.
void TestCodeMan::cleanup()
{
    delete m_dm;
    m_dm = nullptr;
    delete m_t;
    m_t = nullptr;
    MessageService::install(nullptr);
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

QStringList TestCodeMan::names(const QString &kind)
{
    QStringList out;
    // The kind is a bound parameter, and only rows of that kind are read, so a name of the same
    // text under another kind is not counted.
    QSqlQuery q = db().exec("select F_name from t_code where F_type = ? order by F_ID", {kind});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QAction *TestCodeMan::action(TFrmCodeMan &frm, const char *name)
{
    auto *a = frm.findChild<QAction *>(QString::fromLatin1(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

void TestCodeMan::typeIntoEditor(TFrmCodeMan &frm, const QString &text)
{
    // The open editor is the widget placed on the current cell; the cast yields null when no
    // editor is open or it is not a line edit.
    auto *editor = qobject_cast<QLineEdit *>(frm.grid()->indexWidget(frm.grid()->currentIndex()));
    QVERIFY2(editor, "no editor is open on the current entry");
    // Only the editor's text changes here; the model keeps its old value until the editor commits,
    // which entryAddedOnUnitTabIsStoredAsUnit relies on.
    editor->setText(text);
}

// Rows of three kinds exist before the window opens; each tab button is clicked in turn and must
// switch the kind, become checked and give the column header its label.
void TestCodeMan::tabsShowTheirKinds()
{
    db().exec("insert into t_code(F_type, F_name) values('usedept', '财务科')");
    db().exec("insert into t_code(F_type, F_name) values('abSheet1', '※')");
    db().exec("insert into t_code(F_type, F_name) values('dept', '外单位')");
    TFrmCodeMan frm;
    QCOMPARE(frm.windowTitle(), QStringLiteral("选项设置"));
    // Opening: the departments.
    QCOMPARE(frm.currentKind(), QStringLiteral("usedept"));
    QCOMPARE(frm.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("部    门"));
    QCOMPARE(frm.model()->rowCount(), 1);

    // Pairs of tab button object name and the kind stored in F_type for that tab.
    const QList<std::pair<QString, QString>> expected = {
        {"tusedept", "usedept"}, {"tusestate", "usestate"}, {"tuser", "user"},         {"taddtype", "addtype"},
        {"tunit", "unit"},       {"tdeltype", "deltype"},   {"tfiletype", "filetype"}, {"TabSheet1", "abSheet1"}};
    for (const auto &[tab, kind] : expected) {
        auto *button = frm.findChild<QToolButton *>(tab);
        QVERIFY2(button, qPrintable(tab));
        button->click();
        QCOMPARE(frm.currentKind(), kind);
        QVERIFY(button->isChecked());
        // The header is the button text without its outer blanks, for example " 单    位 " becomes
        // "单    位".
        QCOMPARE(frm.model()->headerData(0, Qt::Horizontal).toString(), button->text().trimmed());
    }
    // The special symbols are read under their own kind.
    QCOMPARE(frm.model()->rowCount(), 1);
    QCOMPARE(frm.model()->nameAt(0), QStringLiteral("※"));
    QCOMPARE(frm.findChild<QToolButton *>("tunit")->text(), QStringLiteral(" 单    位 "));
}

// Saving while the editor is still open must first commit the editor's text, and the new row takes
// its kind from the tab that is current, here the units.
void TestCodeMan::entryAddedOnUnitTabIsStoredAsUnit()
{
    TFrmCodeMan frm;
    frm.findChild<QToolButton *>("tunit")->click();
    action(frm, "tbNew")->trigger();
    QVERIFY(frm.isEditing());
    // The entry is still being typed (not posted) when "保存" is pressed.
    typeIntoEditor(frm, QStringLiteral("台"));
    // Before the save the model still holds an empty name, which shows the typed text has not been
    // posted yet.
    QCOMPARE(frm.model()->nameAt(0), QString());
    action(frm, "tbSave")->trigger();
    QVERIFY(!frm.isEditing());
    QCOMPARE(db().scalar("select F_type from t_code where F_name = '台'").toString(), QStringLiteral("unit"));
    QCOMPARE(db().scalar("select count(*) from t_code").toInt(), 1);
    QCOMPARE(frm.model()->nameAt(0), QStringLiteral("台"));
    QVERIFY(!frm.model()->hasPendingChanges());
    QVERIFY(m_msg->messages.isEmpty());
}

// Additions stay in the model until saved: cancel drops all three and writes neither rows nor a
// log entry, while a save writes them as one batch.
void TestCodeMan::cancelAfterThreeAdditionsWritesNone()
{
    db().exec("insert into t_code(F_type, F_name) values('user', '张三')");
    TFrmCodeMan frm;
    frm.show();
    frm.findChild<QToolButton *>("tuser")->click();
    action(frm, "tbNew")->trigger();
    typeIntoEditor(frm, QStringLiteral("李四"));
    // Down on the last entry appends the next one.
    QTest::keyClick(frm.grid()->indexWidget(frm.grid()->currentIndex()), Qt::Key_Down);
    typeIntoEditor(frm, QStringLiteral("王五"));
    QTest::keyClick(frm.grid()->indexWidget(frm.grid()->currentIndex()), Qt::Key_Down);
    typeIntoEditor(frm, QStringLiteral("赵六"));
    // One stored row plus three pending entries.
    QCOMPARE(frm.model()->rowCount(), 4);
    action(frm, "tbCancel")->trigger();
    QVERIFY(!frm.isEditing());
    QCOMPARE(names("user"), QStringList{"张三"});
    QCOMPARE(db().scalar("select count(*) from t_code").toInt(), 1);
    QCOMPARE(frm.model()->rowCount(), 1);
    QCOMPARE(frm.model()->nameAt(0), QStringLiteral("张三"));
    QCOMPARE(db().scalar("select count(*) from LogRec").toInt(), 0);

    // Saved instead, the three reach the database in their order.
    action(frm, "tbNew")->trigger();
    typeIntoEditor(frm, QStringLiteral("李四"));
    QTest::keyClick(frm.grid()->indexWidget(frm.grid()->currentIndex()), Qt::Key_Down);
    typeIntoEditor(frm, QStringLiteral("王五"));
    // Insert also adds an entry; the stored order 张三, 李四, 王五, 赵六 checked below shows the typed
    // names arrive in the order typed.
    QTest::keyClick(frm.grid()->indexWidget(frm.grid()->currentIndex()), Qt::Key_Insert);
    typeIntoEditor(frm, QStringLiteral("赵六"));
    action(frm, "tbSave")->trigger();
    QCOMPARE(names("user"), (QStringList{"张三", "李四", "王五", "赵六"}));
    // One log entry tells what the batch did.
    QCOMPARE(db().scalar("select count(*) from LogRec").toInt(), 1);
    // The log text names the tab's label and the number of added entries, here 3.
    QCOMPARE(db().scalar("select F_OperType from LogRec").toString(), QStringLiteral("修改代码表：员工，新增 3 项"));
}

// The check lambda asserts the two states are exact opposites: the six commands and every tab
// button are usable only outside edit mode, save and cancel only inside it, and the first row is
// editable only while editing.
void TestCodeMan::editModeLocksTheOtherCommands()
{
    TFrmCodeMan frm;
    const QStringList lockedInEdit = {"tbNew", "tbEdit", "tbDel", "tbExit", "tbRefresh", "tbPrint"};
    auto check = [&](bool editing) {
        for (const QString &name : lockedInEdit)
            QVERIFY2(frm.findChild<QAction *>(name)->isEnabled() != editing, qPrintable(name));
        QCOMPARE(action(frm, "tbSave")->isEnabled(), editing);
        QCOMPARE(action(frm, "tbCancel")->isEnabled(), editing);
        for (const auto &tab : TFrmCodeMan::tabDefs())
            QCOMPARE(frm.findChild<QToolButton *>(tab.name)->isEnabled(), !editing);
        QCOMPARE(bool(frm.model()->flags(frm.model()->index(0, 0)) & Qt::ItemIsEditable), editing);
    };
    // The row is inserted after the window was built, so the refresh below is needed to load it
    // before the first row's flags are checked.
    db().exec("insert into t_code(F_type, F_name) values('usedept', '设备科')");
    action(frm, "tbRefresh")->trigger();
    check(false);
    action(frm, "tbEdit")->trigger();
    check(true);
    action(frm, "tbCancel")->trigger();
    check(false);
    action(frm, "tbNew")->trigger();
    check(true);
    // An empty new entry would be refused and keep the window in edit mode, as
    // emptyAndRepeatedNamesAreRefused shows, so check(false) after the save would fail.
    typeIntoEditor(frm, QStringLiteral("设备二科")); // an empty entry is not saved
    action(frm, "tbSave")->trigger();
    check(false);
}

// Only the second of two stored names is edited; the first must stay as stored, and an asset that
// refers to the old name is left unchanged.
void TestCodeMan::renameWritesOnlyTheRenamedEntry()
{
    db().exec("insert into t_code(F_type, F_name) values('usedept', '设备科')");
    db().exec("insert into t_code(F_type, F_name) values('usedept', '财务科')");
    db().exec("insert into t_Assets(F_mainID, F_name, F_useDept) values(1, '车床', '财务科')");
    TFrmCodeMan frm;
    frm.grid()->setCurrentIndex(frm.model()->index(1, 0));
    action(frm, "tbEdit")->trigger();
    // A name with a quote goes in as it stands.
    typeIntoEditor(frm, QStringLiteral("财务'科"));
    action(frm, "tbSave")->trigger();
    QCOMPARE(names("usedept"), (QStringList{"设备科", "财务'科"}));
    // Assets keep the name they hold.
    QCOMPARE(db().scalar("select F_useDept from t_Assets").toString(), QStringLiteral("财务科"));
}

// The same name 套 exists under two kinds; deleting it on the unit tab must remove only the unit
// row.
void TestCodeMan::deleteAsksAndWritesOnlyTheDeletion()
{
    db().exec("insert into t_code(F_type, F_name) values('unit', '台')");
    db().exec("insert into t_code(F_type, F_name) values('unit', '套')");
    db().exec("insert into t_code(F_type, F_name) values('usedept', '套')");
    TFrmCodeMan frm;
    frm.findChild<QToolButton *>("tunit")->click();
    frm.grid()->setCurrentIndex(frm.model()->index(1, 0));

    // Queued answers are used in order, one per question: the first deletion is declined, the
    // second accepted.
    m_msg->answers << AnswerNo;
    action(frm, "tbDel")->trigger();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].kind, int(MsgQuestion));
    // The question quotes the tab's label with its inner and outer blanks, followed by the entry's
    // name.
    QCOMPARE(m_msg->messages[0].text, QStringLiteral("真的要删除 \" 单    位 \"套吗？"));
    QCOMPARE(names("unit"), (QStringList{"台", "套"}));

    m_msg->answers << AnswerYes;
    action(frm, "tbDel")->trigger();
    QCOMPARE(names("unit"), QStringList{"台"});
    QCOMPARE(names("usedept"), QStringList{"套"});
    QCOMPARE(frm.model()->rowCount(), 1);
    QCOMPARE(m_msg->messages.size(), 2);
    QCOMPARE(db().scalar("select F_OperType from LogRec").toString(), QStringLiteral("删除单位：套"));
}

// On an empty list neither command asks a question: edit reports an error and stays out of edit
// mode, delete only informs.
void TestCodeMan::emptyListRefusesEditAndDelete()
{
    TFrmCodeMan frm;
    action(frm, "tbEdit")->trigger();
    QVERIFY(!frm.isEditing());
    action(frm, "tbDel")->trigger();
    QCOMPARE(m_msg->messages.size(), 2);
    QCOMPARE(m_msg->messages[0].text, QStringLiteral("此表为空，没有记录需要修改！"));
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QCOMPARE(m_msg->messages[1].text, QStringLiteral("此表是空表，不需要删除！"));
    QCOMPARE(m_msg->messages[1].kind, int(MsgInformation));
}

// A save is all or nothing: one entry renamed and posted, one entry added, and one row renamed
// that another connection has renamed in the meantime; the conflict must reject the whole batch.
void TestCodeMan::batchFailsWholeWhenARowChangedMeanwhile()
{
    db().exec("insert into t_code(F_type, F_name) values('usestate', '在用')");
    db().exec("insert into t_code(F_type, F_name) values('usestate', '闲置')");
    TFrmCodeMan frm;
    frm.findChild<QToolButton *>("tusestate")->click();
    frm.grid()->setCurrentIndex(frm.model()->index(0, 0));
    action(frm, "tbEdit")->trigger();
    typeIntoEditor(frm, QStringLiteral("正常使用"));
    frm.grid()->setCurrentIndex(frm.model()->index(1, 0)); // posts the first entry
    QTest::keyClick(frm.grid(), Qt::Key_Insert);
    typeIntoEditor(frm, QStringLiteral("报废待处理"));

    // Another workstation renames the second entry in the meantime.
    QString error;
    // A separate connection to the same database stands for another workstation; the unique_ptr
    // closes it when the test ends.
    std::unique_ptr<Database> other = m_t->openSecond(&error);
    QVERIFY2(other, qPrintable(error));
    other->exec("update t_code set F_name = '封存' where F_name = '闲置'");
    // ... while this window renames it too.
    frm.grid()->setCurrentIndex(frm.model()->index(1, 0));
    frm.model()->setData(frm.model()->index(1, 0), QStringLiteral("暂停使用"));

    action(frm, "tbSave")->trigger();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QVERIFY2(m_msg->messages[0].text.contains(QStringLiteral("闲置")), qPrintable(m_msg->messages[0].text));
    // The error names the old name the window still held and says nothing was written.
    QVERIFY(m_msg->messages[0].text.contains(QStringLiteral("没有写入任何修改")));
    // Nothing of the batch reached the database: neither the first rename
    // nor the addition.
    QCOMPARE(names("usestate"), (QStringList{"在用", "封存"}));
    // The changes stay pending in edit mode until they are discarded.
    QVERIFY(frm.isEditing());
    QVERIFY(frm.model()->hasPendingChanges());
    action(frm, "tbCancel")->trigger();
    // Cancel reloads from the database, so the other connection's rename shows and the added entry
    // is gone.
    QCOMPARE(frm.model()->nameAt(1), QStringLiteral("封存"));
    QCOMPARE(frm.model()->rowCount(), 2);
}

// Names longer than 50 characters are refused: the 51-character entry rejects the whole batch,
// including the valid first entry, and the same batch passes once it is cut to 50.
void TestCodeMan::batchWithATooLongNameWritesNothing()
{
    TFrmCodeMan frm;
    action(frm, "tbNew")->trigger();
    typeIntoEditor(frm, QStringLiteral("设备科"));
    QTest::keyClick(frm.grid(), Qt::Key_Insert);
    typeIntoEditor(frm, QString(51, QLatin1Char('x')));
    action(frm, "tbSave")->trigger();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QVERIFY(m_msg->messages[0].text.contains(QStringLiteral("50")));
    QCOMPARE(db().scalar("select count(*) from t_code").toInt(), 0);
    // Corrected, the same batch goes through.
    frm.model()->setData(frm.model()->index(1, 0), QString(50, QLatin1Char('x')));
    action(frm, "tbSave")->trigger();
    QCOMPARE(names("usedept"), (QStringList{"设备科", QString(50, QLatin1Char('x'))}));
}

// The stored name changes after the window has loaded it; the deletion then finds no matching row
// and reports an error instead of deleting.
void TestCodeMan::deletionOfARowDeletedMeanwhileIsReported()
{
    db().exec("insert into t_code(F_type, F_name) values('filetype', '合同')");
    TFrmCodeMan frm;
    frm.findChild<QToolButton *>("tfiletype")->click();
    // Updates every row in t_code, and only one exists here.
    db().exec("update t_code set F_name = '合同书'");
    action(frm, "tbDel")->trigger(); // answered Yes
    // The two messages are the deletion question and the error that follows it.
    QCOMPARE(m_msg->messages.size(), 2);
    QCOMPARE(m_msg->messages[1].kind, int(MsgError));
    QCOMPARE(names("filetype"), QStringList{"合同书"});
    // The list shows what the database holds.
    QCOMPARE(frm.model()->nameAt(0), QStringLiteral("合同书"));
    QVERIFY(!frm.isEditing());
}

// Each row lists the names typed into new entries and a text the error must contain.
void TestCodeMan::emptyAndRepeatedNamesAreRefused_data()
{
    QTest::addColumn<QStringList>("typed"); // names typed into new entries
    QTest::addColumn<QString>("expected");  // what the message names
    QTest::newRow("empty") << QStringList{""} << QStringLiteral("名称为空");
    QTest::newRow("blanks only") << QStringList{"   "} << QStringLiteral("名称为空");
    QTest::newRow("empty after a good one") << QStringList{"设备科", ""} << QStringLiteral("第4行");
    QTest::newRow("a stored name") << QStringList{"财务科"} << QStringLiteral("已经有了");
    // "it部" against the stored "IT部": the comparison ignores letter case.
    QTest::newRow("a stored name in other letter case") << QStringList{"it部"} << QStringLiteral("已经有了");
    // "设备科 " with a trailing blank repeats "设备科" in the same batch, so names are compared without
    // outer blanks, as the blanks-only row is treated as empty.
    QTest::newRow("twice in one batch") << QStringList{"设备科", "设备科 "} << QStringLiteral("已经有了");
}

void TestCodeMan::emptyAndRepeatedNamesAreRefused()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, expected);
    db().exec("insert into t_code(F_type, F_name) values('usedept', '财务科')");
    db().exec("insert into t_code(F_type, F_name) values('usedept', 'IT部')");
    TFrmCodeMan frm;
    // The first entry is opened with the new command, each further one with Insert on the grid.
    for (int i = 0; i < typed.size(); ++i) {
        if (i == 0)
            action(frm, "tbNew")->trigger();
        else
            QTest::keyClick(frm.grid(), Qt::Key_Insert);
        typeIntoEditor(frm, typed.at(i));
    }
    action(frm, "tbSave")->trigger();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QVERIFY2(m_msg->messages[0].text.contains(expected), qPrintable(m_msg->messages[0].text));
    QCOMPARE(names("usedept"), (QStringList{"财务科", "IT部"}));
    // The window stays in edit mode with the entries, to be corrected.
    QVERIFY(frm.isEditing());
    // Two stored rows plus one entry per typed name remain for correction.
    QCOMPARE(frm.model()->rowCount(), 2 + typed.size());
    // A different name goes through.
    for (int row = 2; row < frm.model()->rowCount(); ++row)
        frm.model()->setData(frm.model()->index(row, 0), QStringLiteral("新部门%1").arg(row));
    action(frm, "tbSave")->trigger();
    // Still one message: the successful save adds none.
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(names("usedept").size(), 2 + typed.size());
    QVERIFY(!frm.isEditing());
}

// Rows that the window itself would refuse must still be deletable one at a time, including a
// missing name and two rows with the same name.
void TestCodeMan::everyStoredRowCanBeDeleted()
{
    // Rows left by an older version or another program: empty, missing and repeated names.
    db().exec("insert into t_code(F_type, F_name) values('user', '')");
    db().exec("insert into t_code(F_type, F_name) values('user', null)");
    db().exec("insert into t_code(F_type, F_name) values('user', '张三')");
    db().exec("insert into t_code(F_type, F_name) values('user', '张三')");
    TFrmCodeMan frm;
    frm.findChild<QToolButton *>("tuser")->click();
    QCOMPARE(frm.model()->rowCount(), 4);
    for (int left = 4; left > 0; --left) {
        frm.grid()->setCurrentIndex(frm.model()->index(0, 0));
        action(frm, "tbDel")->trigger(); // answered Yes
        // With two 张三 rows, deleting one must leave the other, so the count drops by exactly one
        // each time: 3, 2, 1, 0.
        QCOMPARE(db().scalar("select count(*) from t_code where F_type = 'user'").toInt(), left - 1);
        QCOMPARE(frm.model()->rowCount(), left - 1);
    }
    // Only the four questions were shown: no failure.
    QCOMPARE(m_msg->messages.size(), 4);
    for (const auto &m : m_msg->messages)
        QCOMPARE(m.kind, int(MsgQuestion));
}

// Shortcuts reach the window only while it is active, hence the wait; Ctrl+A starts a new entry,
// Ctrl+S saves, Ctrl+E edits and Delete deletes.
void TestCodeMan::keysDriveTheCommands()
{
    TFrmCodeMan frm;
    frm.show();
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QTest::keyClick(frm.grid(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(frm.isEditing());
    typeIntoEditor(frm, QStringLiteral("购入"));
    // Esc closes the editor first, then cancels the edit mode.
    QTest::keyClick(frm.grid()->indexWidget(frm.grid()->currentIndex()), Qt::Key_Escape);
    QVERIFY(frm.isEditing());
    QTest::keyClick(frm.grid(), Qt::Key_Escape);
    QVERIFY(!frm.isEditing());
    QVERIFY(frm.isVisible());
    // The cancelled new entry is gone, leaving the empty list.
    QCOMPARE(frm.model()->rowCount(), 0);

    QTest::keyClick(frm.grid(), Qt::Key_A, Qt::ControlModifier);
    typeIntoEditor(frm, QStringLiteral("购入"));
    QTest::keyClick(frm.grid(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!frm.isEditing());
    QCOMPARE(names("usedept"), QStringList{"购入"});

    QTest::keyClick(frm.grid(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(frm.isEditing());
    QTest::keyClick(frm.grid(), Qt::Key_Escape);
    QVERIFY(!frm.isEditing());

    QTest::keyClick(frm.grid(), Qt::Key_Delete); // answered Yes
    QCOMPARE(names("usedept"), QStringList());
    // Esc with "取消" disabled closes the window.
    QTest::keyClick(frm.grid(), Qt::Key_Escape);
    QVERIFY(!frm.isVisible());
}

// The tester checks the model's signals and row counts after each change below and reports any
// inconsistency as a test failure.
void TestCodeMan::modelPassesTheModelTester()
{
    db().exec("insert into t_code(F_type, F_name) values('user', '张三')");
    CodeListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.load(db(), "user");
    // Editing is switched on before setData, since rows are editable only in edit mode as
    // editModeLocksTheOtherCommands checks.
    model.setEditable(true);
    model.appendEntry();
    model.setData(model.index(1, 0), QStringLiteral("李四"));
    model.removeEntry(0);
    // One stored row, one appended, one removed: a single row is left.
    QCOMPARE(model.rowCount(), 1);
    // The addition and the removal exist only in the model; no save is made here.
    QVERIFY(model.hasPendingChanges());
}

// Saves two pictures, the list and the list while a new entry is typed, into a fixed folder that
// is created if needed.
void TestCodeMan::screenshot()
{
    if (engineIsPostgres())
        QSKIP("one picture is enough");
    for (const char *name : {"设备科", "财务科", "办公室", "生产一车间"})
        db().exec("insert into t_code(F_type, F_name) values('usedept', ?)", {QString::fromUtf8(name)});
    TFrmCodeMan frm;
    frm.show();
    QDir().mkpath("/tmp/shots");
    QVERIFY(frm.grab().save("/tmp/shots/codeman.png"));
    action(frm, "tbNew")->trigger();
    typeIntoEditor(frm, QStringLiteral("后勤"));
    QVERIFY(frm.grab().save("/tmp/shots/codeman-edit.png"));
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCodeMan)
#include "tst_codeman.moc"
