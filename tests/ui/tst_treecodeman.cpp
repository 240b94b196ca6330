// The category tree window: generated codes, paths, rename with the paths of
// the sub-categories, branch deletion, the full level and the picker.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "ui/common/CategoryNode.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/reference/TextPromptService.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {
// The root's path, which every stored path starts with, and the value the picker returns when
// nothing matches.
const QString kRoot = QStringLiteral("\\\\"); // two backslashes
}

class TestTreeCodeMan : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadsTheTreeWithTheRootSelected();
    void codesAndPathsOfNewCategories();
    void nextSiblingFollowsTheHighestCode();
    void fullLevelRefusesANewCode();
    void cancelledPromptAddsNothing();
    void rootRefusesSiblingRenameAndDelete();
    void deleteRemovesExactlyTheBranch();
    void deleteAnsweredNoKeepsEverything();
    void renameInAnotherLetterCaseIssuesNoStatement();
    void renameCarriesThePathIntoTheSubCategories();
    void failedRenameChangesNothing();
    void pickerSelectsAndReturnsThePath_data();
    void pickerSelectsAndReturnsThePath();
    void pickerConfirmsWithEnterAndDoubleClick();
    void pickCategoryRunsModally();
    void keysAndContextMenu();
    void screenshot();

private:
    // The database that TdmData took over from the TestDatabase in init.
    Database &db() { return *m_dm->database(); }
    // Writes a category row straight into t_treecode. The flag type is the kind the window shows;
    // other kinds share the table.
    void addRow(const QString &code, const QString &name, const QString &path, const QString &flag = "type");
    QStringList rows(); // "code name path" of kind "type" in code order
    // Walks every item of the tree in pre-order and returns the first one with the given code, or
    // null when none has it.
    QTreeWidgetItem *find(TFrmTreeCodeMan &frm, const QString &code);
    // Lists the captions of the prompts asked. Before any prompt that is not the caption prompt,
    // or that has its picker shown, it inserts an "unexpected prompt" entry so that a comparison
    // fails on it.
    QStringList captions() const;
    // The initial texts the prompts were opened with, in call order.
    QStringList initials() const;

    QTemporaryDir *m_home = nullptr;
    TestDatabase *m_t = nullptr;
    // Holds the database through setDatabase and is deleted before the TestDatabase it came from.
    TdmData *m_dm = nullptr;
    std::shared_ptr<ScriptedMessageService> m_msg;
    // Scripted name prompt. With no answer queued a prompt counts as cancelled, as
    // cancelledPromptAddsNothing shows.
    std::shared_ptr<ScriptedTextPromptService> m_prompts;
};

void TestTreeCodeMan::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_home = new QTemporaryDir;
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
    m_dm = new TdmData;
    // Hands the prepared database to TdmData.
    m_dm->setDatabase(m_t->take());
    // Clears the shared login state left by other tests.
    LoginState::instance().reset();
    m_prompts = std::make_shared<ScriptedTextPromptService>();
    TextPromptService::install(m_prompts);
}

void TestTreeCodeMan::cleanup()
{
    // TdmData is deleted before the TestDatabase that supplied its database.
    delete m_dm;
    m_dm = nullptr;
    delete m_t;
    m_t = nullptr;
    MessageService::install(nullptr);
    TextPromptService::install(nullptr);
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

void TestTreeCodeMan::addRow(const QString &code, const QString &name, const QString &path, const QString &flag)
{
    db().exec("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values(?,?,?,?)", {code, name, path, flag});
}

QStringList TestTreeCodeMan::rows()
{
    QStringList out;
    // Text order of F_code puts each child right after its parent, e.g. 001, 001001, 001001001,
    // 001002, 002.
    QSqlQuery q = db().exec("select F_code, F_name, F_likecode from t_treecode where F_flag = 'type' order by F_code");
    while (q.next())
        out << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
    return out;
}

QTreeWidgetItem *TestTreeCodeMan::find(TFrmTreeCodeMan &frm, const QString &code)
{
    QTreeWidgetItemIterator it(frm.tree());
    for (; *it; ++it)
        if (nodeData(*it).code == code)
            return *it;
    return nullptr;
}

QStringList TestTreeCodeMan::captions() const
{
    QStringList out;
    for (const auto &call : m_prompts->calls) {
        // The name prompt is the caption prompt without its picker button.
        if (call.prompt != "DLGenterCaption" || call.pickerVisible)
            out << "unexpected prompt " + call.prompt;
        out << call.caption;
    }
    return out;
}

QStringList TestTreeCodeMan::initials() const
{
    QStringList out;
    for (const auto &call : m_prompts->calls)
        out << call.initial;
    return out;
}

void TestTreeCodeMan::loadsTheTreeWithTheRootSelected()
{
    addRow("001", "电子设备", "\\\\电子设备");
    addRow("001001", "计算机", "\\\\电子设备\\计算机");
    addRow("002", "房屋", "\\\\房屋");
    // An other row that reuses code 001 must not appear, because the window shows only kind type.
    addRow("001", "别的树", "\\\\别的树", "other");
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    QCOMPARE(frm.windowTitle(), QStringLiteral("资产类型资料"));
    QCOMPARE(frm.kind(), QStringLiteral("type"));
    QTreeWidgetItem *root = frm.tree()->topLevelItem(0);
    // The tree holds a single root with code 000 and kRoot as its path; it is not a row of the
    // table.
    QCOMPARE(frm.tree()->topLevelItemCount(), 1);
    QCOMPARE(root->text(0), QStringLiteral("资产类型"));
    QCOMPARE(nodeData(root).code, QStringLiteral("000"));
    QCOMPARE(nodeData(root).likecode, kRoot);
    // On load the root is selected and expanded.
    QCOMPARE(frm.tree()->currentItem(), root);
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("计算机"));
    // The bottom panel, visible in picker mode, stays hidden here.
    QVERIFY(!frm.findChild<QWidget *>("pnlBottom")->isVisibleTo(&frm));
    auto *hint = frm.findChild<QLabel *>("lblHint");
    QCOMPARE(hint->text(), QStringLiteral("    增加节点，需先选中左边框里的节点成灰色，然后才能选择增加同级节点或子节点"));
    QVERIFY(hint->font().bold());
}

void TestTreeCodeMan::codesAndPathsOfNewCategories()
{
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    QTreeWidgetItem *root = frm.tree()->topLevelItem(0);

    // The first category under an empty tree gets 001.
    m_prompts->answers << "电子设备";
    frm.acAddChildExecute();
    // Add-child captions read 添加, the selected node's code and name, then 子类; add-sibling captions
    // end in 同类 instead.
    QCOMPARE(captions().last(), QStringLiteral("添加 000 资产类型 子类"));
    QCOMPARE(rows(), QStringList{"001 电子设备 \\\\电子设备"});
    QCOMPARE(root->childCount(), 1);
    QTreeWidgetItem *first = root->child(0);
    QCOMPARE(first->text(0), QStringLiteral("电子设备"));
    QCOMPARE(nodeData(first).level, 3);

    // Its first child gets 001001.
    frm.tree()->setCurrentItem(first);
    m_prompts->answers << "计算机";
    frm.acAddChildExecute();
    QCOMPARE(captions().last(), QStringLiteral("添加 001 电子设备 子类"));
    QTreeWidgetItem *child = first->child(0);
    QVERIFY(child);
    // A child's code is the parent's code followed by a three-digit number, so the first child of
    // 001 is 001001. Its path is the parent's path, a backslash and the name.
    QCOMPARE(nodeData(child).code, QStringLiteral("001001"));
    QCOMPARE(nodeData(child).likecode, QStringLiteral("\\\\电子设备\\计算机"));

    // A sibling of the child: 001002, with the path from the parent's names.
    frm.tree()->setCurrentItem(child);
    m_prompts->answers << "打印机";
    frm.acAddExecute();
    QCOMPARE(captions().last(), QStringLiteral("添加 001001 计算机 同类"));
    QCOMPARE(first->childCount(), 2);
    // The sibling takes the next number after 001001 under the same parent.
    QCOMPARE(nodeData(first->child(1)).code, QStringLiteral("001002"));

    // A sibling of a first-level category.
    frm.tree()->setCurrentItem(first);
    // A name containing an apostrophe must be stored as given, both in the name and in the path.
    m_prompts->answers << "房屋's";
    frm.acAddExecute();
    QCOMPARE(rows(), (QStringList{"001 电子设备 \\\\电子设备", "001001 计算机 \\\\电子设备\\计算机",
                                  "001002 打印机 \\\\电子设备\\打印机", "002 房屋's \\\\房屋's"}));
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(nodeData(root->child(1)).likecode, QStringLiteral("\\\\房屋's"));
    // None of the four additions shows a message.
    QVERIFY(m_msg->messages.isEmpty());
}

void TestTreeCodeMan::nextSiblingFollowsTheHighestCode()
{
    // The codes 001, 002 and 005 leave gaps at 003 and 004.
    addRow("001", "A", "\\\\A");
    addRow("002", "B", "\\\\B");
    addRow("005", "E", "\\\\E");
    addRow("005001", "E1", "\\\\E\\E1");
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    // A sibling of 002 takes the highest first-level code plus one, 006, not the gap after 002.
    // The child 005001 is on another level and does not count.
    frm.tree()->setCurrentItem(find(frm, "002"));
    m_prompts->answers << "F";
    frm.acAddExecute();
    QCOMPARE(db().scalar("select F_code from t_treecode where F_name = 'F'").toString(), QStringLiteral("006"));
    // Added after the last sibling.
    QTreeWidgetItem *root = frm.tree()->topLevelItem(0);
    // The new node is appended after the last sibling, not placed after the selected one.
    QCOMPARE(root->child(root->childCount() - 1)->text(0), QStringLiteral("F"));
}

void TestTreeCodeMan::fullLevelRefusesANewCode()
{
    // 999 fills the first level and 001999 fills the level under 001, so none of the adds below
    // has a next code.
    addRow("001", "A", "\\\\A");
    addRow("999", "Z", "\\\\Z");
    addRow("001998", "A1", "\\\\A\\A1");
    addRow("001999", "A2", "\\\\A\\A2");
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    // Three answers are queued, yet none is consumed, because every add is refused before the name
    // prompt.
    m_prompts->answers << "X" << "Y" << "W";
    frm.tree()->setCurrentItem(find(frm, "001"));
    // The highest first-level code is 999, and 999 + 1 does not fit three digits.
    frm.acAddExecute(); // level 1 holds 999
    // Under 001 the highest code is 001999.
    frm.acAddChildExecute(); // the children of 001 hold 999
    frm.tree()->setCurrentItem(frm.tree()->topLevelItem(0));
    // The root's children are the first level again, which already holds 999.
    frm.acAddChildExecute(); // children of the root
    QCOMPARE(captions(), QStringList()); // no name is asked for
    QCOMPARE(m_msg->messages.size(), 3);
    for (const auto &m : m_msg->messages)
        QVERIFY(m.kind == MsgWarning || m.kind == MsgError);
    QCOMPARE(db().scalar("select count(*) from t_treecode").toInt(), 4);
    // Neither 000 nor 001000 may appear in place of the refused codes.
    QCOMPARE(db().scalar("select count(*) from t_treecode where F_code = '000' or F_code = '001000'").toInt(), 0);
}

void TestTreeCodeMan::cancelledPromptAddsNothing()
{
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    // No answer is queued, so the prompt is asked once and counts as cancelled.
    frm.acAddChildExecute();
    QCOMPARE(captions().size(), 1);
    QCOMPARE(db().scalar("select count(*) from t_treecode").toInt(), 0);
    QCOMPARE(frm.tree()->topLevelItem(0)->childCount(), 0);
    // changed stays false when nothing was saved.
    QVERIFY(!frm.changed());
}

void TestTreeCodeMan::rootRefusesSiblingRenameAndDelete()
{
    TFrmTreeCodeMan frm;
    // The root is selected after load, so each of the three actions targets it.
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    m_prompts->answers << "X" << "X" << "X";
    frm.acAddExecute();
    frm.acEditExecute();
    frm.acDeleteExecute();
    // Each action is refused with an information message before any name prompt, so the queued
    // answers stay unused.
    QCOMPARE(m_msg->texts(), (QStringList{"不能增加根节点的同类节点，该节点只能增加子节点！", "根节点名称不能被修改！",
                                          "根节点不能被删除！"}));
    for (const auto &m : m_msg->messages)
        QCOMPARE(m.kind, int(MsgInformation));
    QVERIFY(captions().isEmpty());
    QCOMPARE(frm.tree()->topLevelItemCount(), 1);
}

void TestTreeCodeMan::deleteRemovesExactlyTheBranch()
{
    addRow("001", "A", "\\\\A");
    addRow("001001", "A1", "\\\\A\\A1");
    addRow("001001001", "A11", "\\\\A\\A1\\A11");
    addRow("002", "B", "\\\\B");
    addRow("002001", "B1", "\\\\B\\B1");
    // An other row with code 001 that deleting the branch 001 must keep.
    addRow("001", "其他", "\\\\其他", "other");
    // An asset filed under A1's path, to show that deleting leaves asset data alone.
    db().exec("insert into t_Assets(F_mainID, F_name, F_type) values(1, '服务器', ?)", {"\\\\A\\A1"});
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);

    // A node without children: the question names it.
    frm.tree()->setCurrentItem(find(frm, "002001"));
    // The leaf's code and name are joined without a space, 002001 and B1 giving 002001B1. With no
    // scripted answer the deletion goes ahead, as the rows below show.
    frm.acDeleteExecute();
    QCOMPARE(m_msg->messages.last().text, QStringLiteral("真的要删除当前节点 “002001B1” 吗？"));
    QCOMPARE(m_msg->messages.last().kind, int(MsgQuestion));

    frm.tree()->setCurrentItem(find(frm, "001"));
    frm.acDeleteExecute();
    // A node with children gets a different question and then loses 001, 001001 and 001001001
    // together.
    QCOMPARE(m_msg->messages.last().text, QStringLiteral("此节点包含有子节点，真的要删除所有的子节点吗？"));
    QCOMPARE(rows(), QStringList{"002 B \\\\B"});
    // Deleting is limited to kind type, so the other row that shares code 001 stays.
    QCOMPARE(db().scalar("select count(*) from t_treecode where F_flag = 'other'").toInt(), 1);
    QVERIFY(!find(frm, "001"));
    QVERIFY(!find(frm, "001001001"));
    QVERIFY(find(frm, "002"));
    QCOMPARE(frm.tree()->topLevelItem(0)->childCount(), 1);
    // Assets keep their stored category.
    QCOMPARE(db().scalar("select F_type from t_Assets").toString(), QStringLiteral("\\\\A\\A1"));
    // changed turns true once a deletion is saved.
    QVERIFY(frm.changed());
}

void TestTreeCodeMan::deleteAnsweredNoKeepsEverything()
{
    addRow("001", "A", "\\\\A");
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    frm.tree()->setCurrentItem(find(frm, "001"));
    // Answering No leaves both the row and the node.
    m_msg->answers << AnswerNo;
    frm.acDeleteExecute();
    QCOMPARE(rows(), QStringList{"001 A \\\\A"});
    QVERIFY(find(frm, "001"));
}

void TestTreeCodeMan::renameInAnotherLetterCaseIssuesNoStatement()
{
    addRow("001", "pc", "\\\\pc");
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    frm.tree()->setCurrentItem(find(frm, "001"));
    // PC differs from pc only in letter case, which counts as no change: nothing is written and
    // changed stays false.
    m_prompts->answers << "PC";
    frm.acEditExecute();
    // The rename caption reads 修改类别, code, name and 子类, and the prompt opens with the current
    // name.
    QCOMPARE(captions(), QStringList{"修改类别 001 pc 子类"});
    QCOMPARE(initials(), QStringList{"pc"});
    QCOMPARE(rows(), QStringList{"001 pc \\\\pc"});
    QCOMPARE(find(frm, "001")->text(0), QStringLiteral("pc"));
    QVERIFY(!frm.changed());
}

void TestTreeCodeMan::renameCarriesThePathIntoTheSubCategories()
{
    addRow("001", "电子设备", "\\\\电子设备");
    addRow("001001", "计算机", "\\\\电子设备\\计算机");
    addRow("001001001", "笔记本", "\\\\电子设备\\计算机\\笔记本");
    addRow("001002", "打印机", "\\\\电子设备\\打印机");
    // 002's path begins with the same characters as 001's path, 电子设备, and must not be rewritten
    // when 001 is renamed.
    addRow("002", "电子设备厂房", "\\\\电子设备厂房");
    addRow("002001", "车间", "\\\\电子设备厂房\\车间");
    // An asset holding the deepest path, to show that renaming leaves it as stored.
    db().exec("insert into t_Assets(F_mainID, F_name, F_type) values(1, '笔记本电脑', ?)",
              {"\\\\电子设备\\计算机\\笔记本"});
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    frm.tree()->setCurrentItem(find(frm, "001"));
    m_prompts->answers << "信息设备";
    frm.acEditExecute();
    // Every path in 001's branch swaps its 电子设备 segment for 信息设备, while 002 and its child keep
    // theirs.
    QCOMPARE(rows(), (QStringList{"001 信息设备 \\\\信息设备", "001001 计算机 \\\\信息设备\\计算机",
                                  "001001001 笔记本 \\\\信息设备\\计算机\\笔记本", "001002 打印机 \\\\信息设备\\打印机",
                                  "002 电子设备厂房 \\\\电子设备厂房", "002001 车间 \\\\电子设备厂房\\车间"}));
    // The nodes carry the new paths too, so a child added now gets the new path.
    QCOMPARE(find(frm, "001")->text(0), QStringLiteral("信息设备"));
    QCOMPARE(nodeData(find(frm, "001001001")).likecode, QStringLiteral("\\\\信息设备\\计算机\\笔记本"));
    frm.tree()->setCurrentItem(find(frm, "001001001"));
    m_prompts->answers << "平板";
    // A sibling of 001001001 gets 001001002 and a path built from the renamed ancestors.
    frm.acAddExecute();
    QCOMPARE(db().scalar("select F_likecode from t_treecode where F_code = '001001002'").toString(),
             QStringLiteral("\\\\信息设备\\计算机\\平板"));

    // A second-level rename reaches only its own branch.
    frm.tree()->setCurrentItem(find(frm, "001001"));
    m_prompts->answers << "电脑";
    frm.acEditExecute();
    QCOMPARE(db().scalar("select F_likecode from t_treecode where F_code = '001001001'").toString(),
             QStringLiteral("\\\\信息设备\\电脑\\笔记本"));
    // 001002 shares the parent 001 but lies outside the renamed branch, so it keeps its path.
    QCOMPARE(db().scalar("select F_likecode from t_treecode where F_code = '001002'").toString(),
             QStringLiteral("\\\\信息设备\\打印机"));
    // Assets keep the category path they hold.
    QCOMPARE(db().scalar("select F_type from t_Assets").toString(), QStringLiteral("\\\\电子设备\\计算机\\笔记本"));
    QVERIFY(m_msg->messages.isEmpty());
    // Each change is in the operation log.
    QCOMPARE(db().scalar("select count(*) from LogRec").toInt(), 3);
    // The three log rows come from the rename of 001, the added 001001002 and the rename of
    // 001001. The first rename's entry names the old code and name and the new name.
    QCOMPARE(db().scalar("select count(*) from LogRec where F_OperType = ?",
                         {QStringLiteral("修改资产分类：001 电子设备，改名为 信息设备")})
                 .toInt(),
             1);
}

void TestTreeCodeMan::failedRenameChangesNothing()
{
    // The sub-category's new path would exceed the 100 characters a path holds.
    addRow("001", "A", "\\\\A");
    // A 50-character name under A gives the child a path of 2 + 1 + 1 + 50 = 54 characters.
    addRow("001001", QString(50, QChar(u'长')), "\\\\A\\" + QString(50, QChar(u'长')));
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    frm.tree()->setCurrentItem(find(frm, "001"));
    // A 49-character name gives 001 a path of 51 characters, which fits. But 001001 would need 51
    // + 1 + 50 = 102, so the rename fails and none of it may remain.
    m_prompts->answers << QString(49, QChar(u'新'));
    frm.acEditExecute();
    QCOMPARE(m_msg->messages.size(), 1);
    // The message, then the engine's reason (the path's length check).
    QVERIFY2(m_msg->messages[0].text.startsWith(QStringLiteral("数据连接失败，请与作者联系... \n")),
             qPrintable(m_msg->messages[0].text));
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QCOMPARE(rows(), (QStringList{"001 A \\\\A", "001001 " + QString(50, QChar(u'长')) + " \\\\A\\" +
                                                                QString(50, QChar(u'长'))}));
    // The node keeps its old name and path.
    QCOMPARE(find(frm, "001")->text(0), QStringLiteral("A"));
    QCOMPARE(nodeData(find(frm, "001")).likecode, QStringLiteral("\\\\A"));
}

void TestTreeCodeMan::pickerSelectsAndReturnsThePath_data()
{
    // The path handed to preparePick, the code expected to be selected, and the path OK must
    // return.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selectedCode");
    QTest::addColumn<QString>("returned");
    QTest::newRow("second level") << "\\\\A\\A1" << "001001" << "\\\\A\\A1";
    QTest::newRow("first level") << "\\\\B" << "002" << "\\\\B";
    // A path with no matching category selects the root and returns kRoot.
    QTest::newRow("no match") << "\\\\无此类别" << "000" << kRoot;
    // Matching is case-sensitive: the lower-case path finds nothing.
    QTest::newRow("other letter case") << "\\\\a\\a1" << "000" << kRoot;
    // An empty path selects the root as well.
    QTest::newRow("empty") << "" << "000" << kRoot;
}

void TestTreeCodeMan::pickerSelectsAndReturnsThePath()
{
    QFETCH(QString, current);
    QFETCH(QString, selectedCode);
    QFETCH(QString, returned);
    addRow("001", "A", "\\\\A");
    addRow("001001", "A1", "\\\\A\\A1");
    addRow("002", "B", "\\\\B");
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::PickerMode);
    // 001 is collapsed first, so the expanded check proves that preparePick opens the ancestors of
    // the node it selects.
    find(frm, "001")->setExpanded(false);
    frm.preparePick(current);
    // In picker mode the bottom panel is visible.
    QVERIFY(frm.findChild<QWidget *>("pnlBottom")->isVisibleTo(&frm));
    QCOMPARE(nodeData(frm.tree()->currentItem()).code, selectedCode);
    if (selectedCode == "001001")
        QVERIFY(find(frm, "001")->isExpanded());
    frm.findChild<QPushButton *>("btnOK")->click();
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    // OK returns the selected node's path.
    QCOMPARE(frm.pickedPath(), returned);
}

void TestTreeCodeMan::pickerConfirmsWithEnterAndDoubleClick()
{
    addRow("001", "A", "\\\\A");
    addRow("002", "B", "\\\\B");
    {
        TFrmTreeCodeMan frm;
        frm.SetTreeMode(TFrmTreeCodeMan::PickerMode);
        frm.preparePick("\\\\A");
        frm.show();
        frm.tree()->setCurrentItem(find(frm, "002"));
        // Return on the tree accepts the current item, here 002, not the path given to
        // preparePick.
        QTest::keyClick(frm.tree(), Qt::Key_Return);
        QVERIFY(!frm.isVisible());
        QCOMPARE(frm.result(), int(QDialog::Accepted));
        QCOMPARE(frm.pickedPath(), QStringLiteral("\\\\B"));
    }
    {
        TFrmTreeCodeMan frm;
        frm.SetTreeMode(TFrmTreeCodeMan::PickerMode);
        frm.preparePick("\\\\A");
        frm.show();
        // A double-click accepts the clicked item.
        emit frm.tree()->itemDoubleClicked(find(frm, "001"), 0);
        QCOMPARE(frm.result(), int(QDialog::Accepted));
        QCOMPARE(frm.pickedPath(), QStringLiteral("\\\\A"));
    }
    {
        // "取消" leaves the given path.
        TFrmTreeCodeMan frm;
        frm.SetTreeMode(TFrmTreeCodeMan::PickerMode);
        frm.preparePick("\\\\A");
        frm.show();
        frm.tree()->setCurrentItem(find(frm, "002"));
        // 002 is selected first, so the result shows that cancelling discards the selection.
        frm.findChild<QPushButton *>("btnCancel")->click();
        QCOMPARE(frm.result(), int(QDialog::Rejected));
        QCOMPARE(frm.pickedPath(), QStringLiteral("\\\\A"));
    }
}

void TestTreeCodeMan::pickCategoryRunsModally()
{
    addRow("001", "A", "\\\\A");
    addRow("001001", "A1", "\\\\A\\A1");
    QString seenSelection;
    // Runs inside PickCategory's modal loop: it records the preselected path, selects A1 and
    // confirms.
    auto chooseA1 = [&] {
        auto *frm = qobject_cast<TFrmTreeCodeMan *>(QApplication::activeModalWidget());
        QVERIFY(frm);
        seenSelection = nodeData(frm->tree()->currentItem()).likecode;
        frm->tree()->setCurrentItem(find(*frm, "001001"));
        frm->findChild<QPushButton *>("btnOK")->click();
    };
    QTimer::singleShot(0, this, chooseA1);
    QCOMPARE(TFrmTreeCodeMan::PickCategory(nullptr, "\\\\A"), QStringLiteral("\\\\A\\A1"));
    // PickCategory preselects the path it is given.
    QCOMPARE(seenSelection, QStringLiteral("\\\\A"));

    // Closing the window without OK returns the given path unchanged.
    QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->close(); });
    QCOMPARE(TFrmTreeCodeMan::PickCategory(nullptr, "\\\\A"), QStringLiteral("\\\\A"));
}

void TestTreeCodeMan::keysAndContextMenu()
{
    addRow("001", "A", "\\\\A");
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    frm.show();
    frm.activateWindow();
    // The window must be active for key clicks to reach the tree.
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    frm.tree()->setCurrentItem(find(frm, "001"));
    frm.tree()->setFocus();
    m_prompts->answers << "B";
    // Ctrl+S on the tree runs the rename with the queued answer B, and 001's path follows the new
    // name.
    QTest::keyClick(frm.tree(), Qt::Key_S, Qt::ControlModifier); // rename
    QCOMPARE(rows(), QStringList{"001 B \\\\B"});
    // Delete on the tree deletes the selected category after the question.
    QTest::keyClick(frm.tree(), Qt::Key_Delete); // answered Yes
    QCOMPARE(rows(), QStringList());
    // Enter outside the picker confirms nothing.
    QTest::keyClick(frm.tree(), Qt::Key_Return);
    QVERIFY(frm.isVisible());
    // Escape closes the window as rejected.
    QTest::keyClick(frm.tree(), Qt::Key_Escape);
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.result(), int(QDialog::Rejected));

    QStringList menu;
    // The tree's own actions form its context menu; separators are listed as "-".
    for (QAction *a : frm.tree()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(menu, (QStringList{"添加同类(&A)", "添加子类(&C)", "修    改(&E)", "-", "删除(包含子类)"}));
    // No inline editing: names change only through the prompt.
    QVERIFY(frm.tree()->editTriggers() == QAbstractItemView::NoEditTriggers);
}

void TestTreeCodeMan::screenshot()
{
    if (engineIsPostgres())
        QSKIP("one picture is enough");
    addRow("001", "电子设备", "\\\\电子设备");
    addRow("001001", "计算机", "\\\\电子设备\\计算机");
    addRow("001002", "打印机", "\\\\电子设备\\打印机");
    addRow("002", "房屋及建筑物", "\\\\房屋及建筑物");
    addRow("003", "运输工具", "\\\\运输工具");
    {
        TFrmTreeCodeMan frm;
        frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
        // The selection is set before showing, so the picture shows a selected second-level node.
        frm.tree()->setCurrentItem(find(frm, "001001"));
        frm.show();
        // The picture goes to /tmp/shots; the save, and the check with it, fail if that folder
        // does not exist.
        QVERIFY(frm.grab().save("/tmp/shots/treecodeman.png"));
    }
    {
        TFrmTreeCodeMan frm;
        frm.SetTreeMode(TFrmTreeCodeMan::PickerMode);
        // The picker is opened on a second-level path, so the picture shows it selected under its
        // expanded parent.
        frm.preparePick("\\\\电子设备\\打印机");
        frm.show();
        QVERIFY(frm.grab().save("/tmp/shots/treecodeman-picker.png"));
    }
}

QTEST_MAIN(TestTreeCodeMan)
#include "tst_treecodeman.moc"
