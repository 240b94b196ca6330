// Operator administration: the operator list, the operator editor and its
// one-transaction save, the department picker and the password change.
#include "UsersTestFixture.h"

#include "core/DeptScope.h"

#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/users/TDLGselectDeptSTR.h"
#include "ui/users/TFrmLimitGl.h"
#include "ui/users/TfrmModPass.h"
#include "ui/users/TfrmOperGl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using namespace toreval;
using namespace toreval::test;

namespace {

// Drives the operator administration dialogs against a fresh users database for each test. It
// checks what they show, what they write to OperList and OperLimit, the log rows, and the messages
// captured by the environment's message sink. init builds UsersEnv and logs in as admin, and
// cleanup discards it, so no rows carry over between tests or data rows. Answers to questions are
// queued in msg->answers before the click that asks them. Modal dialogs are driven from
// QTimer::singleShot(0) callbacks queued before the opening call; these run once the dialog's own
// event loop starts and find it as the active modal widget.
const QString kSaveFailed = QStringLiteral("保存失败，请检测数据库连接！");

// Looks up a descendant of w of type T by object name at any depth. When nothing matches, it logs
// that name and returns null, so the warning identifies which control a later step could not
// reach.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no control %s", name);
    return c;
}

// Wraps an editor dialog without owning it and finds each control by object name on every call.
// scope(i) builds the name rbDeptFlag plus the index, so scope(2) reaches rbDeptFlag2, and it
// looks that button up directly without the warning.
struct Editor
{
    explicit Editor(TFrmLimitGl *d) : dlg(d) {}
    QComboBox *name() { return child<QComboBox>(dlg, "cbbName"); }
    QLineEdit *password() { return child<QLineEdit>(dlg, "edtPassWord"); }
    QLineEdit *repeat() { return child<QLineEdit>(dlg, "edtRepPass"); }
    QComboBox *dept() { return child<QComboBox>(dlg, "cbbDept"); }
    QRadioButton *scope(int i) { return dlg->findChild<QRadioButton *>(QStringLiteral("rbDeptFlag%1").arg(i)); }
    QLineEdit *deptQX() { return child<QLineEdit>(dlg, "cbeDeptQX"); }
    QPlainTextEdit *memo() { return child<QPlainTextEdit>(dlg, "Mem1"); }
    QCheckBox *disabled() { return child<QCheckBox>(dlg, "cbFlag"); }
    QListWidget *rights() { return child<QListWidget>(dlg, "clbOperLimt"); }
    // Sets the check state of the right whose label matches exactly. The comparison demands
    // exactly one such item, so a missing or repeated label fails the test rather than ticking
    // some other right.
    void tick(const QString &rightName, bool on = true)
    {
        const auto items = rights()->findItems(rightName, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Gathers the labels of checked rights and sorts them, so comparisons against sorted() lists
    // do not depend on the order in which the editor lists the rights.
    QStringList ticked()
    {
        QStringList names;
        for (int i = 0; i < rights()->count(); ++i)
            if (rights()->item(i)->checkState() == Qt::Checked)
                names << rights()->item(i)->text();
        names.sort();
        return names;
    }
    // Calls the save handler directly and returns its result, so each test learns whether the save
    // went through without clicking a button.
    bool save() { return dlg->btnSaveClick(); }
    TFrmLimitGl *dlg;
};

// Takes the list by value and sorts the copy, letting a braced list of names be compared with
// ticked() or with stored rights in sorted order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

// Each private slot is one test. A slot with a _data twin runs once per row that twin adds, and
// init and cleanup run around every run, data rows included.
class TestOperGl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listShowsOperatorsAndTheCurrentOnesScope();
    void builtInAdministratorIsProtected_data();
    void builtInAdministratorIsProtected();
    void deleteAsksAndTakesTheRightsAlong();
    void editorValidations_data();
    void editorValidations();
    void editorSavesOperatorAndRights();
    void failedSaveRollsBackOperatorAndRights();
    void changedMeanwhileIsNotOverwritten();
    void storedPasswordIsAOneWaySaltedHash();
    void listOpensTheEditorAndFollowsTheSavedOperator();
    void departmentPicker_data();
    void departmentPicker();
    void departmentPickerWithoutDepartmentsOrCancelled();
    void passwordChange_data();
    void passwordChange();

private:
    // Created in init and reset in cleanup, so each test and each data row starts from its own
    // database and login.
    std::unique_ptr<UsersEnv> m_env;
};

void TestOperGl::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    // Fails with the environment's own error text when setup did not succeed, then logs in as
    // admin; passwordChange logs in as another operator afterwards.
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
}

void TestOperGl::cleanup()
{
    m_env.reset();
}

void TestOperGl::listShowsOperatorsAndTheCurrentOnesScope()
{
    // Two operators are added besides admin: the first is enabled, with scope 2, a two-name
    // department list and a note; the second is disabled, with scope 1.
    m_env->addOperator("张三", "a", false, "设备科", 2, "'设备科','财务科'", {}, "负责设备");
    m_env->addOperator("李四", "b", true, "财务科", 1);
    TfrmOperGl dlg;
    dlg.show();
    DataGrid *g = dlg.grid();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("操作员权限管理"));
    // Only enabled operators are listed at first, so the grid holds admin in row 0 and the first
    // added operator in row 1.
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->value(1, "F_Name").toString(), QStringLiteral("张三"));
    QCOMPARE(g->value(1, "F_dept").toString(), QStringLiteral("设备科"));
    // The password column is not among the grid's fields in any letter case.
    QVERIFY(!g->fieldNames().contains("F_PassWord", Qt::CaseInsensitive));

    // Moving the current row refreshes the side panel, so the note, the scope radio button and the
    // department list follow the selected operator.
    g->setCurrentRow(1);
    QCOMPARE(child<QPlainTextEdit>(&dlg, "memMem")->toPlainText(), QStringLiteral("负责设备"));
    QVERIFY(child<QRadioButton>(&dlg, "rbScope2")->isChecked());
    QVERIFY(child<QLineEdit>(&dlg, "edtDeptQX")->isVisible());
    // The scope reads as a list of names, not in its stored form '设备科','财务科'.
    QCOMPARE(child<QLineEdit>(&dlg, "edtDeptQX")->text(), QStringLiteral("设备科、财务科"));
    // The scope group is disabled, so the list only displays the scope; changing it goes through
    // the editor.
    QVERIFY(!child<QWidget>(&dlg, "gbScope")->isEnabled());
    // Row 0 is admin, whose scope is 0, so the department list field is hidden.
    g->setCurrentRow(0);
    QVERIFY(child<QRadioButton>(&dlg, "rbScope0")->isChecked());
    QVERIFY(!child<QLineEdit>(&dlg, "edtDeptQX")->isVisible());

    // The disabled operator appears on demand, in red on the button face.
    child<QCheckBox>(&dlg, "chkShowDisabled")->setChecked(true);
    // Showing disabled operators appends the disabled one as row 2, drawn in red text on the
    // palette's button colour. Row 1 keeps an invalid foreground, meaning the grid's default.
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->value(2, "F_Name").toString(), QStringLiteral("李四"));
    QCOMPARE(g->model()->rowColors(2).foreground, QColor(Qt::red));
    QCOMPARE(g->model()->rowColors(2).background, g->palette().color(QPalette::Button));
    QVERIFY(!g->model()->rowColors(1).foreground.isValid());
    // Unchecking hides the disabled operator again, back to two rows.
    child<QCheckBox>(&dlg, "chkShowDisabled")->setChecked(false);
    QCOMPARE(g->rowCount(), 2);
}

void TestOperGl::builtInAdministratorIsProtected_data()
{
    // Each row gives admin's row another letter case; the account is recognised whatever the case.
    QTest::addColumn<QString>("stored");
    QTest::newRow("admin") << "admin";
    QTest::newRow("Admin") << "Admin";
    QTest::newRow("ADMIN") << "ADMIN";
}

void TestOperGl::builtInAdministratorIsProtected()
{
    QFETCH(QString, stored);
    // Admin is the only operator, so after the rename row 0 is that account under the row's
    // spelling.
    m_env->db().exec("update OperList set F_Name = ? where F_Name = 'admin'", {stored});
    TfrmOperGl dlg;
    dlg.grid()->setCurrentRow(0);
    // Edit button, double click and delete are each tried on the protected row. The first two give
    // the same refusal, so a double click goes through the edit check; delete gives its own
    // refusal. Every message is an error, and the row survives.
    child<QPushButton>(&dlg, "btnEdit")->click();
    emit dlg.grid()->rowDoubleClicked(0);
    child<QPushButton>(&dlg, "btnDelete")->click();
    QCOMPARE(m_env->msg->texts(), QStringList({"此用户为系统默认用户，不能修改和编辑！", "此用户为系统默认用户，不能修改和编辑！",
                                               "此用户为系统默认用户，不能删除！"}));
    for (const auto &m : m_env->msg->messages)
        QCOMPARE(m.kind, int(MsgError));
    QCOMPARE(m_env->count("select count(*) from OperList"), 1);

    // With every operator disabled the list is empty: nothing to modify.
    m_env->db().exec("update OperList set F_Flag = 1");
    m_env->msg->clear();
    // reload re-reads the list. With every F_Flag at 1 the list holds no row, so editing reports
    // an empty table instead of opening the editor.
    dlg.reload();
    child<QPushButton>(&dlg, "btnEdit")->click();
    QCOMPARE(m_env->msg->texts(), QStringList{"此表为空，没有记录需要修改！"});
    QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgError));
}

void TestOperGl::deleteAsksAndTakesTheRightsAlong()
{
    // Both operators hold right 201, and the first also holds 202. Row 1 is the first added
    // operator, row 0 being admin.
    m_env->addOperator("张三", "a", false, QString(), 0, QString(), {"201", "202"});
    m_env->addOperator("李四", "b", false, QString(), 0, QString(), {"201"});
    TfrmOperGl dlg;
    dlg.grid()->setCurrentRow(1);
    // The first question is answered No: the question names the operator and nothing is removed.
    m_env->msg->answers << AnswerNo;
    child<QPushButton>(&dlg, "btnDelete")->click();
    QCOMPARE(m_env->msg->texts(), QStringList{"真的要删除当前操作员 \"张三\" 吗？"});
    QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgQuestion));
    QCOMPARE(m_env->count("select count(*) from OperList where F_Name = '张三'"), 1);

    // Answering Yes removes the operator together with all its rights, while the other operator
    // keeps its copy of the shared right 201. The grid still shows two rows, admin and the
    // remaining operator, which becomes current. The log row has the form user|text.
    m_env->msg->answers << AnswerYes;
    child<QPushButton>(&dlg, "btnDelete")->click();
    QCOMPARE(m_env->count("select count(*) from OperList where F_Name = '张三'"), 0);
    QCOMPARE(m_env->rightNames("张三"), QStringList());
    QCOMPARE(m_env->rightNames("李四"), QStringList{m_env->rightName("201")});
    QCOMPARE(dlg.grid()->rowCount(), 2);
    QCOMPARE(dlg.grid()->currentValue("F_Name").toString(), QStringLiteral("李四"));
    QCOMPARE(m_env->logRows(), QStringList{"admin|删除操作员：张三"});
}

void TestOperGl::editorValidations_data()
{
    // Each row types a name and both password fields, either into a new editor or into one loaded
    // with an existing operator. message is the information message expected, or empty when the
    // save must succeed. focus is the object name of the control that must hold focus after a
    // refusal.
    QTest::addColumn<bool>("editLisi"); // edit 李四, else a new operator
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message"); // "" when saved
    QTest::addColumn<QString>("focus");

    const QString empty = "操作员名称不能为空！";
    const QString mismatch = "验正码不正确，请重新确认输入！";
    const QString duplicate = "操作员名称重复，请重新输入！";
    QTest::newRow("new, empty name") << false << "" << "" << "" << empty << "cbbName";
    // Names are trimmed before the empty check, so three blanks count as empty.
    QTest::newRow("new, blank name") << false << "   " << "x" << "x" << empty << "cbbName";
    QTest::newRow("new, passwords differ") << false << "赵六" << "abc" << "abd" << mismatch << "edtRepPass";
    // The passwords are compared as typed, without trimming, so one trailing blank is a mismatch.
    QTest::newRow("new, a trailing blank differs") << false << "赵六" << "abc" << "abc " << mismatch << "edtRepPass";
    // Duplicates are found regardless of letter case: ZHANG collides with the stored Zhang, and
    // Admin with admin.
    QTest::newRow("new, name of another in other case") << false << "ZHANG" << "" << "" << duplicate << "cbbName";
    QTest::newRow("new, admin exists") << false << "Admin" << "" << "" << duplicate << "cbbName";
    // When editing, the name is trimmed and compared with the other operators, so " zhang "
    // collides with Zhang.
    QTest::newRow("edit, renamed to another") << true << " zhang " << "" << "" << duplicate << "cbbName";
    // Keeping the operator's own name is not a duplicate, since its own row is left out of the
    // check.
    QTest::newRow("edit, own name kept in other case") << true << "李四" << "" << "" << "" << "";
    QTest::newRow("new, saved") << false << "赵六" << "" << "" << "" << "";
}

void TestOperGl::editorValidations()
{
    QFETCH(bool, editLisi);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    m_env->addOperator("Zhang", "z");
    const int lisi = m_env->addOperator("李四", "l");
    // The row count and the second operator's stored hash are taken before the save, so either
    // outcome can be checked against them.
    const int before = m_env->count("select count(*) from OperList");
    const QString lisiPassword = m_env->storedPassword("李四");

    TFrmLimitGl dlg;
    Editor e(&dlg);
    if (editLisi)
        QVERIFY(dlg.loadOperator(lisi));
    // Shown before saving so that the dialog's visibility and focus after a refusal mean
    // something.
    dlg.show();
    e.name()->setEditText(name);
    e.password()->setText(password);
    e.repeat()->setText(repeat);
    const bool saved = e.save();
    if (message.isEmpty()) {
        QVERIFY(saved);
        QVERIFY(m_env->msg->messages.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // A new operator adds exactly one row; an edit adds none.
        QCOMPARE(m_env->count("select count(*) from OperList"), before + (editLisi ? 0 : 1));
        if (editLisi) // the empty password fields kept the password
            QCOMPARE(m_env->storedPassword("李四"), lisiPassword);
    } else {
        QVERIFY(!saved);
        QCOMPARE(m_env->msg->texts(), QStringList{message});
        // Refusals are information messages. The dialog stays open, and no row is added or lost.
        QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgInformation));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.focusWidget());
        const QWidget *f = dlg.focusWidget();
        // An editable QComboBox hands focus to its internal line edit, so focus on a child of the
        // named control also counts.
        QVERIFY2(f->objectName() == focus || (f->parentWidget() && f->parentWidget()->objectName() == focus),
                 qPrintable(f->objectName()));
        QCOMPARE(m_env->count("select count(*) from OperList"), before);
        QCOMPARE(m_env->count("select count(*) from OperList where F_Name = '李四'"), 1);
    }
}

void TestOperGl::editorSavesOperatorAndRights()
{
    // t_code rows of type user fill the name combo, and rows of type usedept fill the department
    // combo.
    m_env->db().exec("insert into t_code(F_type,F_name) values('user','王五'),('user','孙七'),('usedept','财务科')");
    const QString r201 = m_env->rightName("201"), r202 = m_env->rightName("202"), r505 = m_env->rightName("505");

    TFrmLimitGl dlg;
    Editor e(&dlg);
    // The editor lists 40 rights, starting with the one coded 101.
    QCOMPARE(e.rights()->count(), 40);
    QCOMPARE(e.rights()->item(0)->text(), m_env->rightName("101"));
    QVERIFY(e.name()->findText("孙七") >= 0);
    QVERIFY(e.dept()->findText("财务科") >= 0);
    // The department list field stays hidden until scope 2 is chosen.
    QVERIFY(!e.deptQX()->isVisibleTo(&dlg));
    // Name, department and list are typed with surrounding blanks; the stored values read back
    // below are trimmed.
    e.name()->setEditText(" 王五 ");
    e.password()->setText("Pa55");
    e.repeat()->setText("Pa55");
    e.dept()->setEditText("财务科 ");
    e.scope(2)->click();
    QVERIFY(e.deptQX()->isVisibleTo(&dlg));
    e.deptQX()->setText(" '财务科' ");
    e.memo()->setPlainText("出纳");
    e.disabled()->setChecked(true);
    // Select all checks all 40 rights and select none clears them, leaving only the two ticked by
    // hand.
    child<QPushButton>(&dlg, "btnSelectAll")->click();
    QCOMPARE(e.ticked().size(), 40);
    child<QPushButton>(&dlg, "btnSelectNone")->click();
    e.tick(r201);
    e.tick(r202);
    QVERIFY(e.save());
    // savedName reports the trimmed name that was stored.
    QCOMPARE(dlg.savedName(), QStringLiteral("王五"));

    QSqlQuery q = m_env->db().exec("select F_ID,F_Mem,F_Flag,F_dept,F_deptFlag,F_deptQX,F_PassWord from OperList "
                                   "where F_Name = '王五'");
    QVERIFY(q.next());
    const int id = q.value(0).toInt();
    QCOMPARE(q.value(1).toString(), QStringLiteral("出纳"));
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toString(), QStringLiteral("财务科"));
    QCOMPARE(q.value(4).toInt(), 2);
    QCOMPARE(q.value(5).toString(), QStringLiteral("'财务科'"));
    const QString hash = q.value(6).toString();
    // The stored value is a hash that verifies the typed password and rejects the same letters in
    // another case.
    QVERIFY(PasswordHash::verify(hash, "Pa55"));
    QVERIFY(!PasswordHash::verify(hash, "pa55"));
    QCOMPARE(m_env->rightNames("王五"), sorted({r201, r202}));
    // The log line records a new, disabled operator and the number of rights, 2.
    QCOMPARE(m_env->logRows().last(), QStringLiteral("admin|新增操作员：王五，已禁用，权限 2 项"));

    // Editing: empty password fields, rights and scope as stored.
    TFrmLimitGl edit;
    Editor e2(&edit);
    QVERIFY(edit.loadOperator(id));
    // Loading fills the name but leaves both password fields empty. The list field shows the
    // readable form without quotes, and the stored rights, scope and disabled flag are restored.
    QCOMPARE(e2.name()->currentText(), QStringLiteral("王五"));
    QCOMPARE(e2.password()->text(), QString());
    QCOMPARE(e2.repeat()->text(), QString());
    QCOMPARE(e2.ticked(), sorted({r201, r202}));
    QVERIFY(e2.scope(2)->isChecked());
    QCOMPARE(e2.deptQX()->text(), QStringLiteral("财务科"));
    QVERIFY(e2.disabled()->isChecked());
    // Back to all assets and no right at all; the password stays.
    e2.scope(0)->click();
    // Choosing scope 0 hides the list field. Saving then stores scope 0 and an empty list, and
    // because both password fields are empty, the stored hash stays as it was.
    QVERIFY(!e2.deptQX()->isVisibleTo(&edit));
    child<QPushButton>(&edit, "btnSelectNone")->click();
    QVERIFY(e2.save());
    QCOMPARE(m_env->storedPassword("王五"), hash);
    QCOMPARE(m_env->rightNames("王五"), QStringList());
    QCOMPARE(m_env->count("select F_deptFlag from OperList where F_ID = ?", {id}), 0);
    QCOMPARE(m_env->db().scalar("select F_deptQX from OperList where F_ID = ?", {id}).toString(), QString());

    // Renaming carries the rights over; none stay under the old name.
    TFrmLimitGl rename;
    Editor e3(&rename);
    QVERIFY(rename.loadOperator(id));
    // Renaming moves the rights to the new name. The newly ticked right is the only one, since the
    // previous save cleared all of them, and the log names both the new and the old name with 1
    // right.
    e3.name()->setEditText("王六");
    e3.tick(r505);
    e3.disabled()->setChecked(false);
    QVERIFY(e3.save());
    QCOMPARE(m_env->rightNames("王五"), QStringList());
    QCOMPARE(m_env->rightNames("王六"), QStringList{r505});
    QCOMPARE(m_env->logRows().last(), QStringLiteral("admin|修改操作员：王六，原名 王五，权限 1 项"));
}

void TestOperGl::failedSaveRollsBackOperatorAndRights()
{
    // The operator holds right 201 under department 设备科 with scope 0.
    const int id = m_env->addOperator("张三", "a", false, "设备科", 0, QString(), {"201"});
    const int before = m_env->count("select count(*) from OperList");
    TFrmLimitGl edit;
    Editor e(&edit);
    QVERIFY(edit.loadOperator(id));
    edit.show();
    // The rights table cannot be written: the step after the operator's row fails.
    m_env->db().exec("alter table OperLimit rename to OperLimitAway");
    // Both the name and the department change, so a partly written row would show in either
    // column.
    e.name()->setEditText("张三丰");
    e.dept()->setEditText("财务科");
    QVERIFY(!e.save());
    // The message, then the engine's reason (the rights table is missing).
    QCOMPARE(m_env->msg->messages.size(), 1);
    // The message is kSaveFailed, a newline, then the engine's text, which must mention the
    // operlimit table in any letter case.
    QVERIFY2(m_env->msg->messages.at(0).text.startsWith(kSaveFailed + QLatin1Char('\n')),
             qPrintable(m_env->msg->messages.at(0).text));
    QVERIFY2(m_env->msg->messages.at(0).text.contains(QStringLiteral("operlimit"), Qt::CaseInsensitive),
             qPrintable(m_env->msg->messages.at(0).text));
    QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgError));
    // The editor stays open with its edits, so the same dialog can save again later.
    QVERIFY(edit.isVisible());

    TFrmLimitGl add;
    Editor a(&add);
    a.name()->setEditText("新人");
    // A new operator cannot be saved either while the rights table is missing.
    QVERIFY(!a.save());

    m_env->db().exec("alter table OperLimitAway rename to OperLimit");
    // With the table back, nothing of either failed save remains: row count, name, department and
    // rights are unchanged, and no log row exists. The operator row and its rights are therefore
    // undone together.
    QCOMPARE(m_env->count("select count(*) from OperList"), before);
    QCOMPARE(m_env->db().scalar("select F_Name from OperList where F_ID = ?", {id}).toString(), QStringLiteral("张三"));
    QCOMPARE(m_env->db().scalar("select F_dept from OperList where F_ID = ?", {id}).toString(), QStringLiteral("设备科"));
    QCOMPARE(m_env->rightNames("张三"), QStringList{m_env->rightName("201")});
    QVERIFY(m_env->logRows().isEmpty());
    // With the table back the same editor saves.
    QVERIFY(e.save());
    // The rights follow the new name, as in a normal rename.
    QCOMPARE(m_env->rightNames("张三丰"), QStringList{m_env->rightName("201")});
}

void TestOperGl::changedMeanwhileIsNotOverwritten()
{
    // Another workstation changes the operator, or only its rights, while the editor is open.
    const QStringList otherChanges = {"update OperList set F_Mem = '别处的说明' where F_Name = '赵六'",
                                      "insert into OperLimit(F_OperName, F_lmtName) "
                                      "select '赵六', F_name from Limits where F_code = '505'"};
    // Each pass recreates the operator with right 201 and a note, opens the editor, types a new
    // note, then applies one outside change before saving.
    for (const QString &change : otherChanges) {
        // Rights and row are removed first, so each pass starts from the state addOperator
        // creates.
        m_env->db().exec("delete from OperLimit where F_OperName = '赵六'");
        m_env->db().exec("delete from OperList where F_Name = '赵六'");
        const int id = m_env->addOperator("赵六", "pw", false, QString(), 0, QString(), {"201"}, "原说明");
        m_env->msg->clear();
        TFrmLimitGl edit;
        Editor e(&edit);
        QVERIFY(edit.loadOperator(id));
        e.memo()->setPlainText("我的说明");
        m_env->db().exec(change);
        // Either change, to the row or only to its rights, makes the save refuse with the
        // changed-meanwhile message. The dialog is not accepted, the typed note stays in the
        // editor, and the stored note is not the typed one.
        QVERIFY(!e.save());
        QCOMPARE(m_env->msg->texts(), QStringList{"该操作员已被其他操作员修改，请重新打开后再修改。"});
        QCOMPARE(edit.result(), 0);
        QCOMPARE(e.memo()->toPlainText(), QStringLiteral("我的说明"));
        QVERIFY(m_env->db().scalar("select F_Mem from OperList where F_ID = ?", {id}).toString() != "我的说明");
    }
    // Nobody else changed it: the save goes through.
    const int id = m_env->db().scalar("select F_ID from OperList where F_Name = '赵六'").toInt();
    TFrmLimitGl edit;
    Editor e(&edit);
    QVERIFY(edit.loadOperator(id));
    e.memo()->setPlainText("我的说明");
    QVERIFY(e.save());
    QCOMPARE(m_env->db().scalar("select F_Mem from OperList where F_ID = ?", {id}).toString(), QStringLiteral("我的说明"));
}

void TestOperGl::storedPasswordIsAOneWaySaltedHash()
{
    const QString pw = QStringLiteral("Salz-2024");
    TFrmLimitGl dlg;
    Editor e(&dlg);
    e.name()->setEditText("孙七");
    e.password()->setText(pw);
    e.repeat()->setText(pw);
    QVERIFY(e.save());
    const QString first = m_env->storedPassword("孙七");
    const int id = m_env->count("select F_ID from OperList where F_Name = '孙七'");

    // The same password saved again: a new salt gives another stored form.
    TFrmLimitGl again;
    Editor e2(&again);
    QVERIFY(again.loadOperator(id));
    e2.password()->setText(pw);
    e2.repeat()->setText(pw);
    QVERIFY(e2.save());
    const QString second = m_env->storedPassword("孙七");
    // Saving the same password again stores a different string, because each hash gets a fresh
    // salt.
    QVERIFY(first != second);
    // Both strings are in the $argon2id$ encoded form and contain neither the password nor its
    // Base64 or hexadecimal encoding, yet each verifies it.
    for (const QString &stored : {first, second}) {
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(!stored.contains(pw));
        QVERIFY(!stored.contains(QString::fromLatin1(pw.toUtf8().toBase64())));
        QVERIFY(!stored.contains(QString::fromLatin1(pw.toUtf8().toHex()), Qt::CaseInsensitive));
        QVERIFY(PasswordHash::verify(stored, pw));
    }
    // An empty password is stored like any other.
    TFrmLimitGl blank;
    Editor e3(&blank);
    e3.name()->setEditText("周八");
    // With no password typed, the empty string is hashed like any other, and a single blank does
    // not verify against it.
    QVERIFY(e3.save());
    QVERIFY(PasswordHash::verify(m_env->storedPassword("周八"), QString()));
    QVERIFY(!PasswordHash::verify(m_env->storedPassword("周八"), " "));
}

void TestOperGl::listOpensTheEditorAndFollowsTheSavedOperator()
{
    m_env->addOperator("张三", "a");
    TfrmOperGl dlg;
    // Queued before the click. The add button opens the editor modally, and this callback runs
    // inside that dialog's event loop. It checks new mode, types a name and saves, which closes
    // the editor and lets the click return.
    QTimer::singleShot(0, [] {
        auto *ed = qobject_cast<TFrmLimitGl *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        QCOMPARE(ed->mode(), TFrmLimitGl::NewMode);
        Editor(ed).name()->setEditText("钱九");
        ed->btnSaveClick();
    });
    child<QPushButton>(&dlg, "btnAdd")->click();
    // After the save the grid holds admin, the existing operator and the new one, and the current
    // row follows the saved operator.
    QCOMPARE(dlg.grid()->rowCount(), 3);
    QCOMPARE(dlg.grid()->currentValue("F_Name").toString(), QStringLiteral("钱九"));

    // A double click modifies the current operator; closing unsaved changes nothing.
    dlg.grid()->setCurrentRow(1);
    // Double clicking row 1 opens the editor in edit mode on that operator. The name is changed,
    // but the dialog is closed through btnClose, so the stored name and the grid's current row
    // stay as they were.
    QTimer::singleShot(0, [] {
        auto *ed = qobject_cast<TFrmLimitGl *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        QCOMPARE(ed->mode(), TFrmLimitGl::EditMode);
        QCOMPARE(Editor(ed).name()->currentText(), QStringLiteral("张三"));
        Editor(ed).name()->setEditText("张三三");
        child<QPushButton>(ed, "btnClose")->click();
    });
    emit dlg.grid()->rowDoubleClicked(1);
    QCOMPARE(m_env->count("select count(*) from OperList where F_Name = '张三'"), 1);
    QCOMPARE(dlg.grid()->currentValue("F_Name").toString(), QStringLiteral("张三"));
}

void TestOperGl::departmentPicker_data()
{
    // given is the stored list passed to load, ticked lists the labels expected to be checked in
    // list order, and result is the text the picker returns.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("result");
    // Departments in F_ID order: 设备科, 设备, 财务科, 办公室.
    QTest::newRow("listed names; 设备 occurs inside 设备科")
        << "'设备科','财务科'" << QStringList{"设备科", "设备", "财务科"} << "'设备科','设备','财务科'";
    // Unquoted names separated by a full-width comma are found as well. The result follows list
    // order, with 财务科 before 办公室, although they were given the other way round.
    QTest::newRow("full-width comma, no quotes") << "办公室，财务科" << QStringList{"财务科", "办公室"}
                                                 << "'财务科','办公室'";
    // The text '设备' does not contain 设备科, so only the short name is ticked.
    QTest::newRow("only the short name") << "'设备'" << QStringList{"设备"} << "'设备'";
    QTest::newRow("nothing") << "" << QStringList() << "";
}

void TestOperGl::departmentPicker()
{
    QFETCH(QString, given);
    QFETCH(QStringList, ticked);
    QFETCH(QString, result);
    // Of these six rows only the four of type usedept with a non-empty name are listed; the user
    // row and the empty name are left out.
    m_env->db().exec("insert into t_code(F_type,F_name) values('usedept','设备科'),('usedept','设备'),"
                     "('user','财务科长'),('usedept','财务科'),('usedept',''),('usedept','办公室')");
    TDLGselectDeptSTR dlg;
    QVERIFY(dlg.load(given));
    QCOMPARE(dlg.list()->count(), 4);
    QStringList shown;
    for (int i = 0; i < dlg.list()->count(); ++i)
        if (dlg.list()->item(i)->checkState() == Qt::Checked)
            shown << dlg.list()->item(i)->text();
    QCOMPARE(shown, ticked);
    QCOMPARE(dlg.selectedText(), result);
}

void TestOperGl::departmentPickerWithoutDepartmentsOrCancelled()
{
    // With no departments stored, the picker does not open: an information message is shown and
    // the given text comes back unchanged.
    QCOMPARE(TDLGselectDeptSTR::Execute(nullptr, "'旧部门'"), QStringLiteral("'旧部门'"));
    QCOMPARE(m_env->msg->texts(), QStringList{"没有项目选择！"});
    QCOMPARE(m_env->msg->messages.at(0).kind, int(MsgInformation));

    m_env->db().exec("insert into t_code(F_type,F_name) values('usedept','设备科'),('usedept','财务科')");
    // Cancel gives the text back; 确定 gives the ticks.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TDLGselectDeptSTR *>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->list()->item(1)->setCheckState(Qt::Checked);
        child<QPushButton>(d, "btnCancel")->click();
    });
    QCOMPARE(TDLGselectDeptSTR::Execute(nullptr, "'设备科'"), QStringLiteral("'设备科'"));
    // With OK, the newly ticked 财务科 joins 设备科, already ticked from the given text, in list order.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TDLGselectDeptSTR *>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->list()->item(1)->setCheckState(Qt::Checked);
        child<QPushButton>(d, "btnOk")->click();
    });
    QCOMPARE(TDLGselectDeptSTR::Execute(nullptr, "'设备科'"), QStringLiteral("'设备科','财务科'"));

    // The editor's button puts the picked list into its field.
    TFrmLimitGl editor;
    Editor e(&editor);
    // Scope 2 makes the list field usable. Its button opens the picker, whose title ends in a
    // blank, and the chosen department arrives in the field in readable form, without quotes.
    e.scope(2)->click();
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TDLGselectDeptSTR *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("部门选择 "));
        d->list()->item(0)->setCheckState(Qt::Checked);
        child<QPushButton>(d, "btnOk")->click();
    });
    child<QToolButton>(&editor, "btnDeptQX")->click();
    QCOMPARE(e.deptQX()->text(), QStringLiteral("设备科"));
    // Names typed with Chinese separators are stored in the list form.
    QCOMPARE(DeptScope::deptListFromReadable(QStringLiteral("设备科、财务科，办公室")),
             QStringLiteral("'设备科','财务科','办公室'"));
    // The readable form drops the quotes, joins the names with 、 and turns a doubled quote inside
    // a name back into one.
    QCOMPARE(DeptScope::readableDeptList(QStringLiteral("'设备科','O''Brien'")), QStringLiteral("设备科、O'Brien"));
}

void TestOperGl::passwordChange_data()
{
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("newTyped");
    QTest::addColumn<QString>("repeat");
    // message and kind describe the single message expected; storedMatches is the password that
    // verifies afterwards.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("storedMatches"); // the password that logs in afterwards

    // The old password is compared as typed, so a trailing blank makes it wrong. That gives a
    // warning, and nothing is stored.
    QTest::newRow("wrong old password") << "Old1 " << "n1" << "n1" << "旧口令输入错误，不能更改！" << int(MsgWarning)
                                        << "Old1";
    // Differing new passwords give an information message and keep the old password.
    QTest::newRow("new passwords differ") << "Old1" << "n1" << "n2" << "新口令错误，不能更改！" << int(MsgInformation)
                                          << "Old1";
    QTest::newRow("changed") << "Old1" << "n1" << "n1" << "更改口令成功！" << int(MsgInformation) << "n1";
    // The repetition is compared with blanks trimmed on both sides, so " n1" and "n1 " match. The
    // new password is stored with its leading blank.
    QTest::newRow("blanks around the repetition are ignored, the new one is kept as typed")
        << "Old1" << " n1" << "n1 " << "更改口令成功！" << int(MsgInformation) << " n1";
}

void TestOperGl::passwordChange()
{
    QFETCH(QString, oldTyped);
    QFETCH(QString, newTyped);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, storedMatches);
    m_env->addOperator("张三", "Old1");
    // The operator logs in, so the dialog changes that operator's own password and names that
    // operator.
    m_env->loginAs("张三");

    TfrmModPass dlg;
    dlg.show();
    QCOMPARE(child<QLabel>(&dlg, "lblOperator")->text(), QStringLiteral("当前操作员：张三 "));
    child<QLineEdit>(&dlg, "edtOldPass")->setText(oldTyped);
    child<QLineEdit>(&dlg, "edtNewPass")->setText(newTyped);
    child<QLineEdit>(&dlg, "edtAdjustPass")->setText(repeat);
    child<QPushButton>(&dlg, "btnOk")->click();
    QCOMPARE(m_env->msg->texts(), QStringList{message});
    QCOMPARE(m_env->msg->messages.at(0).kind, kind);
    // The dialog closes after every outcome, success or refusal.
    QVERIFY(!dlg.isVisible()); // closed whatever the outcome
    QVERIFY(PasswordHash::verify(m_env->storedPassword("张三"), storedMatches));
    // changed holds only for rows whose password afterwards is not Old1. In those rows Old1 no
    // longer verifies, and the operator's own log row records the change.
    const bool changed = storedMatches != QLatin1String("Old1");
    QCOMPARE(PasswordHash::verify(m_env->storedPassword("张三"), "Old1"), !changed);
    QCOMPARE(m_env->logRows(), changed ? QStringList{"张三|更改密码：张三"} : QStringList());
    // When the new passwords differed, both new fields are emptied.
    if (dlg.lastResult() == TfrmModPass::NewPasswordsDiffer) {
        QCOMPARE(child<QLineEdit>(&dlg, "edtNewPass")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dlg, "edtAdjustPass")->text(), QString());
    }
}

// QTEST_MAIN creates the QApplication the widgets need and runs every slot.
QTEST_MAIN(TestOperGl)
#include "tst_opergl.moc"
