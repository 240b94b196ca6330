// The accessory and document editors: the derived total, an accessory with every field
// empty, the required document name, the file chooser and "打开", continuous add, modify
// with the navigator, a record changed meanwhile by another workstation, the commands of the
// register's tabs that open them; stored numbers kept on a modification, negative amounts
// refused, a typed document date stored as typed.
#include "KeyTyping.h"
#include "RecordsTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/common/DesktopService.h"
#include "ui/records/AttachmentCommands.h"
#include "ui/records/NumberEdit.h"
#include "ui/records/TfrmFileRecEdit.h"
#include "ui/records/TfrmSETrecEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace toreval;
using namespace toreval::test;

// QtTest suite that drives the accessory editor (TfrmSETrecEdit) and the document editor
// (TfrmFileRecEdit) against a fresh RecordsEnv database for each test. init fixes today's date,
// adds two assets and selects the first in the main window's asset grid, so every editor opened
// later attaches its record to that asset. A test sets controls found by object name through ctl,
// presses the save button, then checks the T_SetREC and T_FileREC rows and the messages the
// environment captured. cleanup undoes the scripted services and command handlers before deleting
// the environment, so nothing carries over to the next test.
class TestAttachments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void totalReplacedByQuantityOrPriceAndKeptWhenTyped();
    void accessoryWithEveryFieldEmptyIsSaved();
    void continuousAddAndModifyWithNavigator();
    void documentNameRequired();
    void chosenFileFillsLocationAndNameAndOpens();
    void recordChangedElsewhereIsNotOverwritten();
    void recordDeletedElsewhereIsNotWrittenAgain();
    void tabCommandsOpenTheEditors();
    void thePageFollowsATypedSearch();
    void accessoryNumbersKeptAndNegativesRefused_data();
    void accessoryNumbersKeptAndNegativesRefused();
    void typedDocumentDateIsStored();
    void screenshots();

private:
    // One accessory and one document of the asset, shown in their tabs.
    void addOneAccessoryAndOneDocument();
    // Looks a child up by type and object name; on a miss it only warns and returns null, and
    // callers dereference the result directly, so the warning names the control a failing step was
    // looking for.
    template<class T>
    T *ctl(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    // The editors' save button is the control named Button1; every save in these tests is this
    // click.
    void save(QWidget *w) { ctl<QPushButton>(w, "Button1")->click(); }

    // Created in init and deleted in cleanup, so each test starts from an empty database with the
    // two assets.
    RecordsEnv *m_env = nullptr;
    // Comes from m_env->makeMain, so cleanup only clears it and never deletes it.
    TFrmMain *m_main = nullptr;
    // Id of asset ZC-1, the selected asset; saved records are expected to carry it in F_mainID.
    int m_asset = 0;
};

void TestAttachments::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    // Stops the test at once when the environment could not be built, reporting its error text.
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    // A fixed today makes the document editor's default date predictable: documentNameRequired
    // expects 2024-05-17.
    TFrmMain::setToday(QDate(2024, 5, 17));
    m_asset = m_env->addAsset("ZC-1", "一号电脑");
    m_env->addAsset("ZC-2", "二号电脑");
    m_main = m_env->makeMain();
    // Selecting ZC-1 makes it the asset whose name the editors show and whose id they store.
    m_main->assetGrid()->locate("F_ID", m_asset);
}

void TestAttachments::cleanup()
{
    // Resets the handlers for these command numbers to none, so a handler set up in one test
    // cannot answer commands in the next.
    for (int no : {9011, 9021, 9013, 9023})
        TFrmMain::setCommandHandler(no, nullptr);
    // Removes the scripted file dialog and desktop services that
    // chosenFileFillsLocationAndNameAndOpens installs.
    DesktopService::install(nullptr);
    FileDialogService::install(nullptr);
    delete m_env;
    m_env = nullptr;
    m_main = nullptr;
}

void TestAttachments::totalReplacedByQuantityOrPriceAndKeptWhenTyped()
{
    TfrmSETrecEdit w;
    w.PrepareEditor(TfrmSETrecEdit::NewMode);
    w.show();
    auto *price = ctl<NumberEdit>(&w, "cePrice");
    auto *amount = ctl<NumberEdit>(&w, "rceAmount");
    auto *total = ctl<NumberEdit>(&w, "ceTotalPrice");
    price->setValue(12.5);
    amount->setValue(4);
    QCOMPARE(total->value(), 50.0); // 12.5 x 4
    // A typed total stays ...
    total->setFocus();
    // Selecting first makes the typed digits replace the whole number instead of being added to
    // it.
    total->selectAll();
    QTest::keyClicks(total, "45");
    QCOMPARE(total->value(), 45.0);
    // ... until the quantity or the price changes again.
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, "3");
    QCOMPARE(total->value(), 37.5); // 12.5 x 3
    // A total set by hand is replaced again once the price changes: 2.25 x 3 gives 6.75, not 40.
    total->setValue(40);
    price->setValue(2.25);
    QCOMPARE(total->value(), 6.75); // 2.25 x 3
    total->setValue(7);
    // With CheckBox1 unchecked, saving is expected to accept and close the dialog instead of
    // clearing it for another record.
    ctl<QCheckBox>(&w, "CheckBox1")->setChecked(false);
    save(&w);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The row this test saved is the only one in T_SetREC, because init adds none.
    QSqlQuery q = m_env->db().exec("select F_price, F_amount, F_totalprice, F_mainID from T_SetREC");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 2.25);
    QCOMPARE(q.value(1).toDouble(), 3.0);
    QCOMPARE(q.value(2).toDouble(), 7.0); // typed last, kept
    QCOMPARE(q.value(3).toInt(), m_asset);
}

void TestAttachments::accessoryWithEveryFieldEmptyIsSaved()
{
    TfrmSETrecEdit w;
    w.PrepareEditor(TfrmSETrecEdit::NewMode);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("设备附件 - 新增"));
    // Memo2 shows the selected asset, here 一号电脑 from init.
    QVERIFY(ctl<QPlainTextEdit>(&w, "Memo2")->toPlainText().contains(QStringLiteral("一号电脑")));
    ctl<QCheckBox>(&w, "CheckBox1")->setChecked(false);
    save(&w);
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
    QCOMPARE(m_env->count("select count(*) from T_SetREC where F_mainID = ?", {m_asset}), 1);
    QSqlQuery q = m_env->db().exec("select F_code, F_name, F_unit, F_totalprice, F_memo1 from T_SetREC");
    QVERIFY(q.next());
    // Columns 0, 1, 2 and 4 are text and stay empty; column 3, the total, is numeric and reads as
    // 0.
    for (int i : {0, 1, 2, 4})
        QVERIFY(q.value(i).toString().isEmpty());
    QCOMPARE(q.value(3).toDouble(), 0.0);
    // The tab shows it.
    QCOMPARE(m_main->recordGrid(1)->rowCount(), 1);
}

void TestAttachments::continuousAddAndModifyWithNavigator()
{
    {
        TfrmSETrecEdit w;
        w.PrepareEditor(TfrmSETrecEdit::NewMode);
        w.show();
        // New mode shows the continuous-add box and hides the navigator; ModifyMode below reverses
        // both.
        QVERIFY(ctl<QCheckBox>(&w, "CheckBox1")->isVisible());
        QVERIFY(!ctl<QWidget>(&w, "DBNavigator1")->isVisible());
        for (const char *name : {"键盘", "鼠标", "显示器"}) {
            ctl<QLineEdit>(&w, "edtName")->setText(QString::fromUtf8(name));
            // Surrounding spaces in the memo are kept on save, while the name typed later is
            // trimmed.
            ctl<QPlainTextEdit>(&w, "memo1")->setPlainText("  原样  ");
            save(&w);
            // Still open, cleared, in new mode.
            QVERIFY(w.isVisible());
            QVERIFY(ctl<QLineEdit>(&w, "edtName")->text().isEmpty());
            // After each save, focus goes back to the code field, ready for the next record.
            QCOMPARE(w.focusWidget(), ctl<QLineEdit>(&w, "edtCode"));
        }
    }
    QCOMPARE(m_env->count("select count(*) from T_SetREC where F_mainID = ?", {m_asset}), 3);
    QCOMPARE(m_env->db().scalar("select F_memo1 from T_SetREC where F_name = '鼠标'").toString(),
             QStringLiteral("  原样  ")); // untrimmed
    DataGrid *grid = m_main->recordGrid(1);
    QCOMPARE(grid->rowCount(), 3);
    // Row 2 holds 显示器, the third and last record saved above.
    QCOMPARE(grid->currentRow(), 2); // the last record added

    // Selecting row 0 makes ModifyMode load 键盘, the first record in the grid.
    grid->setCurrentRow(0);
    TfrmSETrecEdit w;
    w.PrepareEditor(TfrmSETrecEdit::ModifyMode);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("设备附件 - 修改"));
    QVERIFY(!ctl<QCheckBox>(&w, "CheckBox1")->isVisible());
    QVERIFY(ctl<QWidget>(&w, "DBNavigator1")->isVisible());
    QCOMPARE(ctl<QLineEdit>(&w, "edtName")->text(), QStringLiteral("键盘"));
    ctl<QToolButton>(&w, "nbNext")->click();
    QCOMPARE(ctl<QLineEdit>(&w, "edtName")->text(), QStringLiteral("鼠标"));
    ctl<QToolButton>(&w, "nbLast")->click();
    QCOMPARE(ctl<QLineEdit>(&w, "edtName")->text(), QStringLiteral("显示器"));
    // The spaces are dropped on save: 液晶显示器 is stored.
    ctl<QLineEdit>(&w, "edtName")->setText(" 液晶显示器 ");
    save(&w);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The highest id is the last record inserted, 显示器, which nbLast moved to before the rename.
    const int id = m_env->db().scalar("select max(F_ID) from T_SetREC").toInt();
    QCOMPARE(m_env->db().scalar("select F_name from T_SetREC where F_ID = ?", {id}).toString(),
             QStringLiteral("液晶显示器"));
    QCOMPARE(m_env->db().scalar("select F_mainID from T_SetREC where F_ID = ?", {id}).toInt(), m_asset);
    // After the save the grid's current row is the modified record.
    QCOMPARE(grid->currentValue("F_ID").toInt(), id);
}

void TestAttachments::documentNameRequired()
{
    TfrmFileRecEdit w;
    w.PrepareEditor(TfrmFileRecEdit::NewMode);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("设备文档信息 - 新增"));
    QCOMPARE(ctl<QDateEdit>(&w, "dtpFileDate")->date(), QDate(2024, 5, 17));
    // A name made only of spaces counts as empty.
    ctl<QLineEdit>(&w, "edtFileName")->setText("   ");
    ctl<QPlainTextEdit>(&w, "memo1")->setPlainText("合同正文");
    save(&w);
    // Each captured message reads as its kind number, a bar, then its text.
    QCOMPARE(m_env->messages(), QStringList{"0|文档名称不能为空！"});
    QCOMPARE(w.focusWidget(), ctl<QLineEdit>(&w, "edtFileName"));
    QCOMPARE(m_env->count("select count(*) from T_FileREC"), 0);
    // A refused save leaves the editor open with what was typed, so the second attempt below
    // reuses the memo.
    QVERIFY(w.isVisible());

    // Both the name and the typed file type are stored trimmed, as checked below.
    ctl<QLineEdit>(&w, "edtFileName")->setText(" 购买合同 ");
    ctl<QDateEdit>(&w, "dtpFileDate")->setDate(QDate(2023, 2, 1));
    ctl<QComboBox>(&w, "cbbFileType")->setEditText(" 合同 ");
    ctl<QCheckBox>(&w, "CheckBox1")->setChecked(false);
    save(&w);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QSqlQuery q = m_env->db().exec("select F_fileName, F_fileType, F_fileDate, F_mainID, F_memo1 from T_FileREC");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("购买合同"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("合同"));
    // dateText turns whatever the driver returns for the date column into yyyy-MM-dd.
    QCOMPARE(RecordsEnv::dateText(q.value(2)), QStringLiteral("2023-02-01"));
    QCOMPARE(q.value(3).toInt(), m_asset);
    QCOMPARE(q.value(4).toString(), QStringLiteral("合同正文"));
}

void TestAttachments::chosenFileFillsLocationAndNameAndOpens()
{
    auto files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(files);
    auto desktop = std::make_shared<ScriptedDesktopService>();
    DesktopService::install(desktop);
    const QString file = m_env->home.filePath("文档/保修卡 2024.v2.pdf");
    // The scripted dialog answers each call in turn: the first returns the file, the second an
    // empty string, which the editor treats as a cancelled choice.
    files->answers << file << QString();
    TfrmFileRecEdit w;
    w.PrepareEditor(TfrmFileRecEdit::NewMode);
    w.show();
    ctl<QToolButton>(&w, "SpeedButton1")->click();
    QCOMPARE(files->calls.size(), 1);
    QCOMPARE(files->calls[0].kind, QStringLiteral("open"));
    QCOMPARE(ctl<QLineEdit>(&w, "edtAddress")->text(), file);
    // The name is the whole file name with its extension, even with spaces and more than one dot.
    QCOMPARE(ctl<QLineEdit>(&w, "edtFileName")->text(), QStringLiteral("保修卡 2024.v2.pdf"));
    // A cancelled choice changes nothing; the name stays editable.
    ctl<QLineEdit>(&w, "edtFileName")->setText("保修卡");
    ctl<QToolButton>(&w, "SpeedButton1")->click();
    QCOMPARE(ctl<QLineEdit>(&w, "edtFileName")->text(), QStringLiteral("保修卡"));
    // "打开" hands the trimmed location to the desktop, whether or not it exists.
    ctl<QLineEdit>(&w, "edtAddress")->setText("  " + file + "  ");
    ctl<QPushButton>(&w, "BitBtn1")->click();
    QCOMPARE(desktop->opened, QStringList{file});
    // When nothing opens it, the clerk reads why.
    desktop->refusal = QStringLiteral("系统中没有可以打开此类文件（PDF 文档）的程序。");
    m_env->msg->clear();
    ctl<QPushButton>(&w, "BitBtn1")->click();
    QCOMPARE(m_env->messages(),
             QStringList{"2|无法打开文档：系统中没有可以打开此类文件（PDF 文档）的程序。"});
}

void TestAttachments::accessoryNumbersKeptAndNegativesRefused_data()
{
    // box is the object name of the NumberEdit typed into; empty rows only change the memo.
    QTest::addColumn<QString>("box");      // the number the clerk types, none when empty
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QVariantList>("stored"); // price, quantity, total afterwards
    // Stored: more decimals than the editor takes, a total that is not price x quantity.
    const QVariantList asStored{1.23456, 2.5, 3.0};
    QTest::newRow("untouched numbers kept") << "" << "" << "" << asStored;
    QTest::newRow("negative quantity") << "rceAmount" << "-1" << "0|“数量”不能为负数，请重新输入！" << asStored;
    QTest::newRow("negative price") << "cePrice" << "-2" << "0|“单价”不能为负数，请重新输入！" << asStored;
    QTest::newRow("negative total") << "ceTotalPrice" << "-3" << "0|“应收金额”不能为负数，请重新输入！" << asStored;
    // A changed quantity gives a total of the stored price x quantity: 1.23456 x 4.
    QTest::newRow("quantity changed") << "rceAmount" << "4" << "" << QVariantList{1.23456, 4.0, 4.93824};
}

void TestAttachments::accessoryNumbersKeptAndNegativesRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QVariantList, stored);
    // The row is inserted directly with values the editor could not produce itself, so they show
    // whether an unrelated save rewrites them.
    m_env->db().exec("insert into T_SetREC(F_mainID, F_name, F_price, F_amount, F_totalprice) values(?, '内存', 1.23456, 2.5, 3)",
                     {m_asset});
    // Reopening the accessory grid's query makes the new row current, so ModifyMode loads it.
    m_main->ReopenRecordQuery(1);
    TfrmSETrecEdit w;
    w.PrepareEditor(TfrmSETrecEdit::ModifyMode);
    w.show();
    // Typing keys needs a window that is really shown, not just marked visible.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ctl<QPlainTextEdit>(&w, "memo1")->setPlainText("改过");
    if (!box.isEmpty()) {
        QVERIFY(enterControl(ctl<NumberEdit>(&w, qPrintable(box))));
        // The trailing tab moves focus away, which makes the NumberEdit commit the typed value.
        typeKeys(ctl<NumberEdit>(&w, qPrintable(box)), typed + "\t");
    }
    save(&w);
    QCOMPARE(m_env->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refused save leaves the dialog open, so its result is still 0.
    QCOMPARE(w.result(), message.isEmpty() ? int(QDialog::Accepted) : 0);
    QSqlQuery q = m_env->db().exec("select F_price, F_amount, F_totalprice, F_memo1 from T_SetREC");
    QVERIFY(q.next());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(q.value(i).toDouble(), stored[i].toDouble());
    // On a refusal the memo change is not stored either, so F_memo1 stays at its empty insert
    // value.
    QCOMPARE(q.value(3).toString(), message.isEmpty() ? QStringLiteral("改过") : QString());
}

void TestAttachments::typedDocumentDateIsStored()
{
    TfrmFileRecEdit w;
    w.PrepareEditor(TfrmFileRecEdit::NewMode);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ctl<QLineEdit>(&w, "edtFileName")->setText("保修卡");
    ctl<QCheckBox>(&w, "CheckBox1")->setChecked(false);
    // typeDate enters the date keystroke by keystroke, unlike setDate, so the stored value shows
    // what typing yields.
    QVERIFY(typeDate(ctl<QDateEdit>(&w, "dtpFileDate"), "2023-07-21"));
    save(&w);
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
    QCOMPARE(RecordsEnv::dateText(m_env->db().scalar("select F_fileDate from T_FileREC")), QStringLiteral("2023-07-21"));
}

void TestAttachments::addOneAccessoryAndOneDocument()
{
    Database &db = m_env->db();
    db.exec("insert into T_SetREC(F_mainID, F_name, F_amount) values(?, '键盘', 1)", {m_asset});
    db.exec("insert into T_FileREC(F_mainID, F_fileName, F_fileDate) values(?, '说明书', '2024-01-02')", {m_asset});
    // Tab 1 holds accessories and tab 3 documents; each tab's query is reopened so its grid shows
    // the inserted row for the editors to load.
    m_main->ReopenRecordQuery(1);
    m_main->showTab(3);
    m_main->ReopenRecordQuery(3);
}

void TestAttachments::recordChangedElsewhereIsNotOverwritten()
{
    Database &db = m_env->db();
    addOneAccessoryAndOneDocument();

    // Both editors load their rows before the other workstation's changes below.
    TfrmSETrecEdit acc;
    acc.PrepareEditor(TfrmSETrecEdit::ModifyMode);
    TfrmFileRecEdit doc;
    doc.PrepareEditor(TfrmFileRecEdit::ModifyMode);
    QCOMPARE(ctl<QLineEdit>(&doc, "edtFileName")->text(), QStringLiteral("说明书"));
    // Another workstation changes both rows meanwhile.
    db.exec("update T_SetREC set F_name = '无线键盘'");
    // Only F_memo2 changes here, a column this test never edits, yet the document save below is
    // expected to be refused as well.
    db.exec("update T_FileREC set F_memo2 = '已归档'");
    ctl<QLineEdit>(&acc, "edtName")->setText("机械键盘");
    save(&acc);
    ctl<QLineEdit>(&doc, "edtFileName")->setText("使用说明书");
    save(&doc);
    // One message per save, the accessory's first; it is a warning telling the clerk that another
    // operator changed the record.
    QCOMPARE(m_env->msg->messages.size(), 2);
    QCOMPARE(m_env->msg->messages[0].kind, int(MsgWarning));
    QVERIFY(m_env->msg->messages[0].text.contains(QStringLiteral("其他操作员修改")));
    QCOMPARE(db.scalar("select F_name from T_SetREC").toString(), QStringLiteral("无线键盘"));
    // The refused saves leave the other workstation's values in place and the typed names
    // unwritten.
    QCOMPARE(db.scalar("select F_fileName from T_FileREC").toString(), QStringLiteral("说明书"));
    QCOMPARE(db.scalar("select F_memo2 from T_FileREC").toString(), QStringLiteral("已归档"));
    QVERIFY(acc.result() != QDialog::Accepted);
}

void TestAttachments::recordDeletedElsewhereIsNotWrittenAgain()
{
    Database &db = m_env->db();
    addOneAccessoryAndOneDocument();
    TfrmSETrecEdit acc;
    acc.PrepareEditor(TfrmSETrecEdit::ModifyMode);
    TfrmFileRecEdit doc;
    doc.PrepareEditor(TfrmFileRecEdit::ModifyMode);
    // Another workstation changes the accessory and deletes the document meanwhile.
    db.exec("update T_SetREC set F_spec = 'K-1'");
    db.exec("delete from T_FileREC");
    save(&acc);
    save(&doc);
    // The accessory gets the changed-elsewhere message, the document the deleted-elsewhere one, in
    // the order of the saves.
    QCOMPARE(m_env->msg->texts(), QStringList({"该配件记录已被其他操作员修改，请关闭窗口后重新打开再修改！",
                                               "该文档记录已被其他操作员删除！"}));
    QCOMPARE(db.scalar("select count(*) from T_FileREC").toInt(), 0);
    QCOMPARE(db.scalar("select F_spec from T_SetREC").toString(), QStringLiteral("K-1"));
    // The refused document save leaves its dialog unaccepted, and no document row is written
    // again.
    QVERIFY(doc.result() != QDialog::Accepted);
}

void TestAttachments::tabCommandsOpenTheEditors()
{
    InstallCommandHandlers();
    m_env->db().exec("insert into T_SetREC(F_mainID, F_name) values(?, '键盘')", {m_asset});
    QString seen;
    // trigger() blocks in the dialog's own event loop, so this callback runs from inside it; until
    // a modal dialog is active it schedules itself again every 10 ms, which is why it captures
    // itself by reference.
    std::function<void()> closeWindow = [&seen, &closeWindow, this] {
        auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!w) {
            QTimer::singleShot(10, this, closeWindow);
            return;
        }
        seen = w->objectName() + QLatin1Char('|') + w->windowTitle();
        w->reject();
    };
    m_main->showTab(1);
    m_main->ReopenRecordQuery(1);
    // Queued before the trigger, so it fires once the editor's event loop is running.
    QTimer::singleShot(0, this, closeWindow);
    m_main->action(901)->trigger();
    QCOMPARE(seen, QStringLiteral("frmSETrecEdit|设备附件 - 新增"));
    QTimer::singleShot(0, this, closeWindow);
    m_main->action(902)->trigger();
    QCOMPARE(seen, QStringLiteral("frmSETrecEdit|设备附件 - 修改"));
    // A double click on a record does what "修改" does.
    seen.clear();
    QTimer::singleShot(0, this, closeWindow);
    // Row 0 is the 键盘 row inserted above.
    emit m_main->recordGrid(1)->rowDoubleClicked(0);
    QCOMPARE(seen, QStringLiteral("frmSETrecEdit|设备附件 - 修改"));
    QVERIFY(m_env->msg->messages.isEmpty());
    m_main->showTab(3);
    QTimer::singleShot(0, this, closeWindow);
    m_main->action(901)->trigger();
    QCOMPARE(seen, QStringLiteral("frmFileRecEdit|设备文档信息 - 新增"));
    // No document yet: "修改" says so and opens nothing.
    seen.clear();
    m_env->msg->clear();
    // Nothing is queued to close a window here, because the command is expected to show only the
    // message.
    m_main->action(902)->trigger();
    QCOMPARE(m_env->messages(), QStringList{"3|此表为空，没有文档信息记录需要修改！"});
    // Without the right the command is hidden and does nothing.
    m_main->action(901)->setVisible(false);
    m_main->action(901)->trigger();
    // seen stays empty: the hidden command opened no editor.
    QVERIFY(seen.isEmpty());
}

// Typing in the search bar runs the list after a pause; the open record page then follows the
// list's current asset, read in a turn of its own after the list.
void TestAttachments::thePageFollowsATypedSearch()
{
    // ZC-2 is the second asset from init; two of the records below belong to it.
    const int second = m_env->db().scalar("select F_ID from t_Assets where F_code = 'ZC-2'").toInt();
    m_env->db().exec("insert into T_SetREC(F_mainID, F_name, F_amount) values(?, '键盘', 1)", {m_asset});
    m_env->db().exec("insert into T_SetREC(F_mainID, F_name, F_amount) values(?, '鼠标', 1)", {second});
    m_env->db().exec("insert into T_SetREC(F_mainID, F_name, F_amount) values(?, '音箱', 1)", {second});
    m_main->showTab(1);
    m_main->ReopenRecordQuery(1);
    DataGrid *page = m_main->recordGrid(1);
    // Only ZC-1 is selected, so its single record is shown.
    QCOMPARE(page->rowCount(), 1);
    auto *combo = m_main->findChild<QComboBox *>("ComboBox1");
    auto *edit = m_main->findChild<QLineEdit *>("Edit1");
    QVERIFY(combo && edit);
    combo->setCurrentIndex(1); // the code
    // The lower-case text still finds ZC-2, so the code search is expected to ignore case.
    edit->setText("zc-2");
    // QTRY_COMPARE polls, since the search runs only after a pause and the page is read in a later
    // turn.
    QTRY_COMPARE(m_main->assetGrid()->rowCount(), 1);
    QTRY_COMPARE(page->rowCount(), 2);
    QCOMPARE(page->value(0, "F_name").toString(), QStringLiteral("鼠标"));
    QCOMPARE(page->value(1, "F_name").toString(), QStringLiteral("音箱"));
}

void TestAttachments::screenshots()
{
    const QString dir = shotFolder();
    // Screenshots are taken only when a folder is configured; otherwise the test is skipped.
    if (dir.isEmpty())
        QSKIP("TOREVAL_SHOT_DIR not set");
    TfrmSETrecEdit acc;
    acc.PrepareEditor(TfrmSETrecEdit::NewMode);
    acc.show();
    // The short wait lets the window lay out and paint before grab().
    QTest::qWait(50);
    acc.grab().save(dir + "/accessory-edit.png");
    TfrmFileRecEdit doc;
    doc.PrepareEditor(TfrmFileRecEdit::NewMode);
    doc.show();
    QTest::qWait(50);
    doc.grab().save(dir + "/document-edit.png");
}

// Builds the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
