// The asset card: main IDs, code uniqueness, validation, empty dates, the
// department scope, derived values, modify and navigation, keys, the
// commands that open it and a failed save.
#include "RecordsTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/common/Placement.h"
#include "ui/records/CheckedDateEdit.h"
#include "ui/records/NumberEdit.h"
#include "db/AssetStore.h"
#include "ui/records/TfrmAssetEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace toreval;
using namespace toreval::test;

// Qt Test case for the asset card: each private slot is one test, and the runner calls init before
// and cleanup after every one of them, so each test starts from a fresh environment and no card.
class TestAssetEdit : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test: a fresh RecordsEnv, and a pinned today of 2024-05-17, so that
    // default dates such as F_editDate, F_begDate and the date an unchecked date edit shows can be
    // compared against a fixed value.
    void init();
    // Runs after every test: the card is deleted before the environment it was wired to, and the
    // handlers for the listed command numbers are reset so a handler installed in one test does
    // not carry into the next.
    void cleanup();
    void codeSavedByAnotherWorkstationMeanwhile();

    void newAssetInEmptyTableGetsMainIdOne();
    void continuousAddKeepsMainIdEqualToId();
    // Rows of mode, code and expected refusal; modes 0, 1 and 2 are the new, modify and copy
    // modes, as the row names say, and card(mode) passes the number straight to the card.
    void codeUniqueness_data();
    void codeUniqueness();
    void validationKeepsCardOpen_data();
    void validationKeepsCardOpen();
    void implausibleValuesRefused_data();
    void implausibleValuesRefused();
    void unknownMethodAsked();
    void uncheckedDatesStoredEmptyAndLoadedUnchecked();
    void departmentFollowsScope();
    void listedDepartmentsArePickOnlyAndCheckedOnSave();
    void changedMeanwhileIsNotOverwritten();
    void legacyValuesKeptUnlessChanged();
    void cardWorksWithoutTheRegister();
    void derivedValuesAndFormats();
    void modifyKeepsLinkAndNavigatorMoves();
    void keysMoveSaveAndCancel();
    void commandsOpenTheCard();
    void failedSaveKeepsCardOpen();
    void screenshots();
    void cardFitsALowScreen();

private:
    // Builds a fresh card for the register's current asset; any card from an earlier call is
    // deleted first.
    TfrmAssetEdit *card(int mode);
    // Looks up a card control by object name; a missing name gives a warning naming the control
    // and a null result, which the callers use directly.
    template<class T>
    T *ctl(const char *name)
    {
        T *w = m_card->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    // Saves the way a user does, by clicking the card's Button1, so every check of the save path
    // runs.
    void save() { ctl<QPushButton>("Button1")->click(); }

    // Per-test fixture and card, both owned here and deleted in cleanup.
    RecordsEnv *m_env = nullptr;
    TfrmAssetEdit *m_card = nullptr;
};

void TestAssetEdit::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    // Every date expectation of 2024-05-17 below rests on this call.
    TFrmMain::setToday(QDate(2024, 5, 17));
}

void TestAssetEdit::cleanup()
{
    delete m_card;
    m_card = nullptr;
    delete m_env;
    m_env = nullptr;
    // These command numbers are the handlers commandsOpenTheCard installs through
    // InstallCommandHandlers.
    for (int no : {201, 202, 204, 208, 210})
        TFrmMain::setCommandHandler(no, nullptr);
}

// The card edits whatever row the register's grid has located when this runs, so tests call locate
// before card() to choose the asset.
TfrmAssetEdit *TestAssetEdit::card(int mode)
{
    // Each call gives a new card; deleting the old one first keeps only one card alive and m_card
    // pointing at it.
    delete m_card;
    m_card = new TfrmAssetEdit;
    // Wiring must come before PrepareEditor so the card loads through the register it is wired to.
    WireAssetCard(*m_card, m_env->main.get());
    m_card->PrepareEditor(mode, CurrentAssetId(m_env->main.get()));
    m_card->show();
    return m_card;
}

// A new asset saved into an empty table: main ID 1, trimmed text fields, untrimmed memo and custom
// text, default department, dates and service life, and the register updated.
void TestAssetEdit::newAssetInEmptyTableGetsMainIdOne()
{
    m_env->makeMain();
    card(TfrmAssetEdit::NewMode);
    QCOMPARE(m_card->windowTitle(), QStringLiteral("固定资产资料 - 新增"));
    QVERIFY(ctl<QCheckBox>("CheckBox1")->isVisible());
    QVERIFY(ctl<QCheckBox>("CheckBox1")->isChecked());
    // The navigator is only for modify mode; it stays hidden on a new card.
    QVERIFY(!ctl<QWidget>("DBNavigator1")->isVisible());
    // New cards start with a service life of 3 years, which is what gets stored if the user leaves
    // it.
    QCOMPARE(ctl<QSpinBox>("rceUseYears")->value(), 3);
    // Scope 0: the empty department box takes the first department of the list.
    QCOMPARE(ctl<QComboBox>("cbbUseDept")->currentText(), QStringLiteral("办公室"));

    // With CheckBox1 unchecked the save closes the card as Accepted; checked, the card stays open
    // for the next entry, as continuousAddKeepsMainIdEqualToId shows.
    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    // Blanks around code and name are removed on save; the memo and the custom text field keep
    // theirs, as the checks below pin.
    ctl<QLineEdit>("edtcode")->setText("  ZC-001 ");
    ctl<QLineEdit>("edtName")->setText(" 联想电脑 ");
    ctl<QComboBox>("cbbMethod")->setEditText("平均年限法");
    ctl<QPlainTextEdit>("memo2")->setPlainText("  备注原样  ");
    ctl<QLineEdit>("edtZF1")->setText(" 自定义 ");
    save();
    QCOMPARE(m_card->result(), int(QDialog::Accepted));
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));

    const QSqlRecord r = m_env->row(1);
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.value("F_mainID").toInt(), 1);
    QCOMPARE(r.value("F_code").toString(), QStringLiteral("ZC-001"));
    QCOMPARE(r.value("F_name").toString(), QStringLiteral("联想电脑"));
    QCOMPARE(r.value("F_memo2").toString(), QStringLiteral("  备注原样  ")); // untrimmed
    QCOMPARE(r.value("F_ZF1").toString(), QStringLiteral(" 自定义 "));     // untrimmed
    QCOMPARE(r.value("F_useDept").toString(), QStringLiteral("办公室"));
    // The operator recorded is the fixture's default login operator.
    QCOMPARE(r.value("F_empName").toString(), QStringLiteral("admin"));
    QCOMPARE(RecordsEnv::dateText(r.value("F_editDate")), QStringLiteral("2024-05-17"));
    QCOMPARE(RecordsEnv::dateText(r.value("F_begDate")), QStringLiteral("2024-05-17"));
    QCOMPARE(r.value("F_UseYears").toInt(), 3);
    QCOMPARE(r.value("F_delFlag").toInt(), 0);
    // The register shows the new asset as its current one.
    QCOMPARE(m_env->main->assetGrid()->currentValue("F_ID").toInt(), 1);
    QCOMPARE(m_env->main->findChild<QLabel *>("lblZCnum")->text(), QStringLiteral("资产总数：1 条"));
    // Exactly one log line per save, naming the code and the name as stored after trimming.
    QCOMPARE(m_env->logTexts(), QStringList{"新增资产：编码 ZC-001，名称 联想电脑"});
}

// Continuous add after the last rows were deleted: each new row gets an F_ID beyond the old ones
// and an F_mainID equal to it.
void TestAssetEdit::continuousAddKeepsMainIdEqualToId()
{
    // Five assets get F_ID 1 to 5; deleting F_ID 4 and 5 leaves 1 to 3, so a largest-plus-one rule
    // would give 4, which the check for an F_ID above 5 refuses.
    for (int i = 1; i <= 5; ++i)
        m_env->addAsset(QStringLiteral("OLD-%1").arg(i), QStringLiteral("旧资产%1").arg(i));
    // The newest rows are gone: the next F_ID is not the largest one plus one.
    m_env->db().exec("delete from t_Assets where F_ID >= 4");
    m_env->makeMain();
    card(TfrmAssetEdit::NewMode);
    // Continuous add is on by default in new mode, so each save below leaves the card open.
    QVERIFY(ctl<QCheckBox>("CheckBox1")->isChecked());
    QList<int> ids;
    for (int i = 1; i <= 3; ++i) {
        ctl<QLineEdit>("edtName")->setText(QStringLiteral("新资产%1").arg(i));
        ctl<QLineEdit>("edtcode")->setText(QStringLiteral("NEW-%1").arg(i));
        save();
        QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
        // savedId is the F_ID of the row just written; the list is compared to the table order
        // below.
        ids << m_card->savedId();
        // The card stays open, empty, in new mode, the focus on the name.
        QVERIFY(m_card->isVisible());
        QCOMPARE(m_card->result(), 0);
        QCOMPARE(m_card->windowTitle(), QStringLiteral("固定资产资料 - 新增"));
        QVERIFY(ctl<QLineEdit>("edtName")->text().isEmpty());
        QCOMPARE(m_card->focusWidget(), ctl<QLineEdit>("edtName"));
    }
    // 3 rows left after the delete plus 3 new ones.
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 6);
    QSqlQuery q = m_env->db().exec("select F_ID, F_mainID, F_code from t_Assets where F_code like 'NEW-%' order by F_ID");
    int n = 0;
    while (q.next()) {
        QCOMPARE(q.value(1).toInt(), q.value(0).toInt());
        QVERIFY2(q.value(0).toInt() > 5, "numbering continues after the deleted rows");
        QCOMPARE(q.value(0).toInt(), ids.at(n));
        ++n;
    }
    QCOMPARE(n, 3);
    // The register follows each save; its current row is the last asset added.
    QCOMPARE(m_env->main->assetGrid()->currentValue("F_code").toString(), QStringLiteral("NEW-3"));
}

void TestAssetEdit::codeUniqueness_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("refused");
    // Empty codes never clash, not even with the asset stored with an empty code.
    QTest::newRow("new, empty code beside an empty code") << 0 << "" << false;
    // Codes are compared without regard to letter case and after trimming, so these two clash with
    // ZC-001.
    QTest::newRow("new, other letter case") << 0 << "zc-001" << true;
    QTest::newRow("new, blanks around") << 0 << "  ZC-001 " << true;
    // A quote inside the code must reach the comparison intact and match O'Neil-2
    // case-insensitively.
    QTest::newRow("new, quote in code") << 0 << "o'neil-2" << true;
    // Only whole codes clash: ZC-0011 merely starts with ZC-001.
    QTest::newRow("new, longer code") << 0 << "ZC-0011" << false;
    // In modify mode the asset's own row does not count, even when its code is retyped in another
    // case.
    QTest::newRow("modify keeps own code") << 1 << "ZC-001" << false;
    QTest::newRow("modify, own code in other case") << 1 << "zc-001" << false;
    QTest::newRow("modify to another's code") << 1 << "O'NEIL-2" << true;
    // Copy starts from asset a but writes a new row, so a's own code counts as taken.
    QTest::newRow("copy keeps original's code") << 2 << "ZC-001" << true;
    QTest::newRow("copy with empty code") << 2 << "" << false;
}

// The duplicate check runs against the database at save time, not against what was there when the
// card opened.
void TestAssetEdit::codeSavedByAnotherWorkstationMeanwhile()
{
    m_env->makeMain();
    card(TfrmAssetEdit::NewMode);
    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    ctl<QLineEdit>("edtcode")->setText("WS-7");
    ctl<QLineEdit>("edtName")->setText("我的资产");
    // While the card is open, another workstation saves an asset with the same code.
    QString error;
    // A second connection stands for another workstation; its save goes straight through
    // AssetStore while this card is still open.
    std::unique_ptr<Database> other = m_env->t->openSecond(&error);
    QVERIFY2(other, qPrintable(error));
    // The other workstation's code differs only in case, which is still a clash for the card's
    // WS-7.
    QCOMPARE(AssetStore(*other).save(0, 0, {{"F_code", "ws-7"}, {"F_name", "别人的"}, {"F_useYears", 5}},
                                      QDate(2024, 5, 17))
                 .outcome,
             AssetStore::SaveOutcome::Saved);
    save();
    QCOMPARE(m_env->messages(), QStringList{"0|资产编号重复，请重新输入！"});
    QVERIFY(m_card->isVisible());
    // Only the other workstation's row exists; the card wrote nothing.
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 1);
}

void TestAssetEdit::codeUniqueness()
{
    QFETCH(int, mode);
    QFETCH(QString, code);
    QFETCH(bool, refused);
    // Three assets: a with ZC-001, one with a quote in its code and one with an empty code, the
    // cases the rows above test against.
    const int a = m_env->addAsset("ZC-001", "联想电脑");
    m_env->addAsset("O'Neil-2", "打印机");
    m_env->addAsset("", "无编码资产");
    m_env->makeMain();
    // Locating a makes it the register's current asset, which modify and copy load.
    QVERIFY(m_env->main->assetGrid()->locate("F_ID", a) >= 0);
    const int before = m_env->count("select count(*) from t_Assets");
    card(mode);
    // Unchecked, an accepted save closes the card, so result() tells apart accepted and refused
    // saves.
    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    ctl<QLineEdit>("edtcode")->setText(code);
    ctl<QLineEdit>("edtName")->setText("测试资产");
    save();
    if (refused) {
        QCOMPARE(m_env->messages(), QStringList{"0|资产编号重复，请重新输入！"});
        QCOMPARE(m_card->focusWidget(), ctl<QLineEdit>("edtcode"));
        QCOMPARE(m_card->result(), 0);
        // A refused save leaves the typed code untouched, blanks included, for the user to
        // correct.
        QCOMPARE(ctl<QLineEdit>("edtcode")->text(), code); // everything typed stays
        QCOMPARE(m_env->count("select count(*) from t_Assets"), before);
        QCOMPARE(m_env->row(a).value("F_name").toString(), QStringLiteral("联想电脑"));
    } else {
        QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
        QCOMPARE(m_card->result(), int(QDialog::Accepted));
        // Modify updates a in place; new and copy each add one row.
        QCOMPARE(m_env->count("select count(*) from t_Assets"), mode == 1 ? before : before + 1);
        // The code is stored trimmed, so a blank-padded code that was accepted would come back
        // without its blanks.
        QCOMPARE(m_env->row(m_card->savedId()).value("F_code").toString(), code.trimmed());
        if (mode == 1)
            QCOMPARE(m_card->savedId(), a);
    }
}

// Rows of name, service life, expected message and the control that should get the focus.
void TestAssetEdit::validationKeepsCardOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("years");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty name") << "" << 3 << "当前资产名称不能为空！" << "edtName";
    // A blank name counts as empty; the life is also zero here, yet the name is checked first, so
    // the name message comes and the focus goes to edtName.
    QTest::newRow("blank name") << "   " << 0 << "当前资产名称不能为空！" << "edtName";
    QTest::newRow("zero service life") << "电脑" << 0 << "当前折旧年限不能为零，\r请补充完整！" << "rceUseYears";
}

// A failing check shows one message, puts the focus on the faulty field, writes nothing and keeps
// the other typed fields.
void TestAssetEdit::validationKeepsCardOpen()
{
    QFETCH(QString, name);
    QFETCH(int, years);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    card(TfrmAssetEdit::NewMode);
    ctl<QLineEdit>("edtName")->setText(name);
    ctl<QLineEdit>("edtspec")->setText("T480");
    ctl<QSpinBox>("rceUseYears")->setValue(years);
    save();
    // The number and bar before the message text are part of what the message collector recorded
    // and are compared with it.
    QCOMPARE(m_env->messages(), QStringList{"0|" + message});
    QCOMPARE(m_card->focusWidget()->objectName(), focus);
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 0);
    QVERIFY(m_card->isVisible());
    QCOMPARE(ctl<QLineEdit>("edtspec")->text(), QStringLiteral("T480"));
    // The service life takes whole numbers from 0 to 100.
    QCOMPARE(ctl<QSpinBox>("rceUseYears")->minimum(), 0);
    QCOMPARE(ctl<QSpinBox>("rceUseYears")->maximum(), 100);
}

// Negative amounts and dates before 1901-08-14 are refused with one message each.
void TestAssetEdit::implausibleValuesRefused_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative quantity") << "rceAmount" << QVariant(-1.0) << "“数量”不能为负数，请重新输入！";
    QTest::newRow("negative price") << "cePrice" << QVariant(-0.01) << "“单价”不能为负数，请重新输入！";
    QTest::newRow("negative original value") << "ceOriginValue" << QVariant(-5.0) << "“原值”不能为负数，请重新输入！";
    // 1901-08-13 is one day short of the earliest accepted date, so it is refused;
    // unknownMethodAsked shows 1901-08-14 itself is accepted.
    QTest::newRow("build date before the empty date")
        << "dtpBuildDate" << QVariant(QDate(1901, 8, 13)) << "日期不能早于 1901-08-14，请重新输入！";
    QTest::newRow("booking date before the empty date")
        << "dtpBegDate" << QVariant(QDate(1900, 1, 1)) << "日期不能早于 1901-08-14，请重新输入！";
}

// Each row sets one control to a refused value and expects its message, no new row and the card
// still open.
void TestAssetEdit::implausibleValuesRefused()
{
    QFETCH(QString, control);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    card(TfrmAssetEdit::NewMode);
    ctl<QLineEdit>("edtName")->setText("电脑");
    // The control is a NumberEdit for amounts and otherwise a CheckedDateEdit; a date edit must be
    // checked, or its date is not saved as a date at all.
    if (auto *number = m_card->findChild<NumberEdit *>(control)) {
        number->setValue(value.toDouble());
    } else {
        auto *date = m_card->findChild<CheckedDateEdit *>(control);
        QVERIFY(date);
        date->setChecked(true);
        date->setDate(value.toDate());
    }
    save();
    QCOMPARE(m_env->messages(), QStringList{"0|" + message});
    QVERIFY(m_card->isVisible());
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 0);
}

// A method typed in that is not in the card's list is asked about; No keeps the card open with
// nothing saved, Yes saves the method as typed.
void TestAssetEdit::unknownMethodAsked()
{
    card(TfrmAssetEdit::NewMode);
    ctl<QLineEdit>("edtName")->setText("电脑");
    // The empty date itself is a date the register shows.
    auto *built = ctl<CheckedDateEdit>("dtpBuildDate");
    built->setChecked(true);
    // 1901-08-14 is the earliest accepted date, so the question below is the only message this
    // save shows.
    built->setDate(QDate(1901, 8, 14));
    ctl<QComboBox>("cbbMethod")->setEditText("直线法");
    // The answers queue supplies the reply to the next question; the first save gets No.
    m_env->msg->answers << AnswerNo;
    save();
    const QString question =
        "1|折旧方法“直线法”不是本系统的折旧方法，该资产将不参加折旧计算。\r确定要保存吗？";
    QCOMPARE(m_env->messages(), QStringList{question});
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 0);
    QVERIFY(m_card->isVisible());
    // clear() drops the recorded messages so the second save is compared alone; the same question
    // is asked again.
    m_env->msg->clear();
    m_env->msg->answers << AnswerYes;
    save();
    QCOMPARE(m_env->messages(), QStringList{question});
    QCOMPARE(m_env->count("select count(*) from t_Assets where F_Method = '直线法'"), 1);
    // A method of the list is not asked about.
    m_env->msg->clear();
    card(TfrmAssetEdit::NewMode);
    ctl<QLineEdit>("edtName")->setText("打印机");
    // Index 0 is one of the card's own methods, so no question is asked and the save goes through.
    ctl<QComboBox>("cbbMethod")->setCurrentIndex(0);
    save();
    QVERIFY(m_env->msg->messages.isEmpty());
    // One row from the Yes answer plus this one.
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 2);
}

// Unchecked dates are stored as 1900-08-14 whatever date they show, and on load any stored date
// below 1901-08-14 comes back unchecked, showing today.
void TestAssetEdit::uncheckedDatesStoredEmptyAndLoadedUnchecked()
{
    m_env->makeMain();
    card(TfrmAssetEdit::NewMode);
    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    ctl<QLineEdit>("edtName")->setText("日期测试");
    auto *build = ctl<CheckedDateEdit>("dtpBuildDate");
    // In new mode the build date starts unchecked and shows the pinned today.
    QVERIFY(!build->isChecked());
    QCOMPARE(build->date(), QDate(2024, 5, 17));
    // Setting a date does not check the edit; unchecking it after the date was set still means no
    // date.
    build->setDate(QDate(2019, 1, 2)); // a date shown but left unchecked
    build->setChecked(false);
    auto *rq2 = ctl<CheckedDateEdit>("dtpRQ2");
    rq2->setDate(QDate(2023, 12, 31));
    rq2->setChecked(true);
    // The booking date is saved with the date set here even though its check is never touched in
    // this test.
    ctl<CheckedDateEdit>("dtpBegDate")->setDate(QDate(2021, 7, 1));
    save();
    const int id = m_card->savedId();
    QSqlRecord r = m_env->row(id);
    QCOMPARE(RecordsEnv::dateText(r.value("F_buildDate")), QStringLiteral("1900-08-14"));
    // RQ1 and RQ3 are never touched, so they are stored the same way as the unchecked build date.
    QCOMPARE(RecordsEnv::dateText(r.value("F_RQ1")), QStringLiteral("1900-08-14"));
    QCOMPARE(RecordsEnv::dateText(r.value("F_RQ2")), QStringLiteral("2023-12-31"));
    QCOMPARE(RecordsEnv::dateText(r.value("F_RQ3")), QStringLiteral("1900-08-14"));
    QCOMPARE(RecordsEnv::dateText(r.value("F_begDate")), QStringLiteral("2021-07-01"));

    // Loaded again: no date means unchecked, showing today.
    card(TfrmAssetEdit::ModifyMode);
    QVERIFY(!ctl<CheckedDateEdit>("dtpBuildDate")->isChecked());
    QCOMPARE(ctl<CheckedDateEdit>("dtpBuildDate")->date(), QDate(2024, 5, 17));
    QVERIFY(!ctl<CheckedDateEdit>("dtpRQ1")->isChecked());
    QVERIFY(ctl<CheckedDateEdit>("dtpRQ2")->isChecked());
    QCOMPARE(ctl<CheckedDateEdit>("dtpRQ2")->date(), QDate(2023, 12, 31));
    QCOMPARE(ctl<CheckedDateEdit>("dtpBegDate")->date(), QDate(2021, 7, 1));
    // A date just below 1901-08-14 counts as none; that day itself is a date.
    m_env->db().exec("update t_Assets set F_buildDate = '1901-08-13', F_RQ3 = '1901-08-14' where F_ID = ?", {id});
    card(TfrmAssetEdit::ModifyMode);
    QVERIFY(!ctl<CheckedDateEdit>("dtpBuildDate")->isChecked());
    QVERIFY(ctl<CheckedDateEdit>("dtpRQ3")->isChecked());
    QCOMPARE(ctl<CheckedDateEdit>("dtpRQ3")->date(), QDate(1901, 8, 14));
}

// Department scope: scope 1 fixes the department box to the operator's own department and refuses
// assets of other departments; scope 2 offers only the listed departments.
void TestAssetEdit::departmentFollowsScope()
{
    const int a = m_env->addAsset("ZC-1", "财务电脑", "财务科");
    LoginState &ls = LoginState::instance();
    ls.CurrentOperator = "zhang";
    // Scope 1 with the operator's department set to one the asset does not have.
    ls.DeptScope = 1;
    ls.OperatorDept = "设备科";
    m_env->makeMain();
    // Scope 1 lists only the own department's assets: show the asset anyway
    // by widening the scope for the list, then narrow it for the card.
    ls.DeptScope = 0;
    m_env->main->RunAssetQuery();
    QVERIFY(m_env->main->assetGrid()->locate("F_ID", a) >= 0);
    ls.DeptScope = 1;
    card(TfrmAssetEdit::ModifyMode);
    auto *dept = ctl<QComboBox>("cbbUseDept");
    // Under scope 1 the box shows the operator's own department, not the asset's stored one, and
    // cannot be changed or focused.
    QCOMPARE(dept->currentText(), QStringLiteral("设备科"));
    QVERIFY(!dept->isEnabled());
    QCOMPARE(dept->focusPolicy(), Qt::NoFocus);
    // An asset of another department is outside the scope: saving is refused
    // and the asset stays where it was.
    save();
    QCOMPARE(m_env->messages(), QStringList{"2|使用部门不在您的部门权限范围内，请从列表中选择！"});
    QVERIFY(m_card->isVisible());
    QCOMPARE(m_card->result(), 0);
    QCOMPARE(m_env->row(a).value("F_useDept").toString(), QStringLiteral("财务科"));
    m_env->msg->clear();

    // New assets in continuous add keep the own department after each save.
    card(TfrmAssetEdit::NewMode);
    for (int i = 1; i <= 2; ++i) {
        ctl<QLineEdit>("edtName")->setText(QStringLiteral("设备%1").arg(i));
        save();
        QCOMPARE(m_env->row(m_card->savedId()).value("F_useDept").toString(), QStringLiteral("设备科"));
    }

    // Scope 2: only the listed departments, also when the box is entered again.
    ls.DeptScope = 2;
    ls.PermittedDepts = "'财务科','办公室'";
    card(TfrmAssetEdit::NewMode);
    dept = ctl<QComboBox>("cbbUseDept");
    QVERIFY(dept->isEnabled());
    QStringList items;
    for (int i = 0; i < dept->count(); ++i)
        items << dept->itemText(i);
    // Both lists are sorted so the comparison ignores the order the box lists them in.
    items.sort();
    QStringList expected{"办公室", "财务科"};
    expected.sort();
    QCOMPARE(items, expected);
    // Pick only: no other department can be typed; the pick stays when the box is entered.
    QVERIFY(!dept->isEditable());
    dept->setCurrentIndex(dept->findText("财务科"));
    // Entering the box by Tab after processing events must not rebuild it: still two items and the
    // pick unchanged.
    m_card->activateWindow();
    dept->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QCOMPARE(dept->count(), 2);
    QCOMPARE(dept->currentText(), QStringLiteral("财务科"));
}

// Option labels, the formulas that fill the original and residual values, the display formats, and
// loading stored values as they are.
void TestAssetEdit::derivedValuesAndFormats()
{
    // The KeyValue rows with F_ID 1 and 12 are the ones lblZF1 and lblRQ3 show; lblSZ1 keeps its
    // default text because its row is unchanged.
    m_env->db().exec("update KeyValue set F_Value = '品牌' where F_ID = 1");
    m_env->db().exec("update KeyValue set F_Value = '保修到期' where F_ID = 12");
    // The option values must be reloaded before the card is built for the new labels to appear.
    LoginState::instance().loadOptionValues(m_env->db());
    card(TfrmAssetEdit::NewMode);
    QCOMPARE(ctl<QLabel>("lblZF1")->text(), QStringLiteral("品牌："));
    QCOMPARE(ctl<QLabel>("lblSZ1")->text(), QStringLiteral("数值项1："));
    QCOMPARE(ctl<QLabel>("lblRQ3")->text(), QStringLiteral("保修到期："));

    auto *amount = ctl<NumberEdit>("rceAmount");
    auto *price = ctl<NumberEdit>("cePrice");
    auto *origin = ctl<NumberEdit>("ceOriginValue");
    auto *rate = ctl<QSpinBox>("rceRate");
    auto *end = ctl<NumberEdit>("ceEndValue");
    // The residual value is only computed, never typed, and Tab skips it.
    QVERIFY(end->isReadOnly());
    QCOMPARE(end->focusPolicy(), Qt::NoFocus);
    price->setValue(1234.5678);
    amount->setValue(3);
    // Original value is price times quantity, kept to four decimals: 1234.5678 × 3 = 3703.7034.
    QCOMPARE(origin->value(), 3703.7034); // 1234.5678 × 3
    rate->setValue(5);
    // Residual value is original value times rate over 100, rounded to four decimals.
    QCOMPARE(end->value(), 185.1852); // 3703.7034 × 5 / 100 = 185.18517
    // Typing in the price updates the original value at once.
    price->setFocus();
    price->clear();
    // keyClicks types one key at a time; the values are checked after the last key, 10.5 × 3 =
    // 31.5 and 31.5 × 5 / 100 = 1.575.
    QTest::keyClicks(price, "10.5");
    QCOMPARE(origin->value(), 31.5);
    QCOMPARE(end->value(), 1.575);
    // The original value can be overtyped; the residual value follows it.
    origin->setValue(5000);
    QCOMPARE(end->value(), 250.0);
    // Display formats of the login state: amounts "￥,0.00", quantities "0.##".
    QCOMPARE(origin->text(), QStringLiteral("￥5,000.00"));
    // A quantity change computes the original value again from the price, replacing the overtyped
    // 5000.
    amount->setValue(2.5);
    QCOMPARE(amount->text(), QStringLiteral("2.5"));
    QCOMPARE(origin->value(), 26.25); // 10.5 × 2.5
    ctl<QLineEdit>("edtName")->setText("派生值");
    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    save();
    QSqlRecord r = m_env->row(m_card->savedId());
    QCOMPARE(r.value("F_price").toDouble(), 10.5);
    QCOMPARE(r.value("F_amount").toDouble(), 2.5);
    QCOMPARE(r.value("F_OriginValue").toDouble(), 26.25);
    QCOMPARE(r.value("F_Rate").toInt(), 5);
    // Residual value stored from the last original value: 26.25 × 5 / 100 = 1.3125.
    QCOMPARE(r.value("F_EndValue").toDouble(), 1.3125);

    // Loading shows the stored values even where they differ from the formulas.
    m_env->db().exec("update t_Assets set F_price = 10, F_amount = 2, F_OriginValue = 999, F_Rate = 4, "
                     "F_EndValue = 12.34 where F_ID = ?",
                     {m_card->savedId()});
    // A new register picks up the directly updated row as its current one.
    m_env->makeMain();
    card(TfrmAssetEdit::ModifyMode);
    // The formulas would give 10 × 2 = 20 and 999 × 4 / 100 = 39.96; the card shows the stored 999
    // and 12.34 instead.
    QCOMPARE(ctl<NumberEdit>("ceOriginValue")->value(), 999.0);
    QCOMPARE(ctl<NumberEdit>("ceEndValue")->value(), 12.34);
    QCOMPARE(ctl<QSpinBox>("rceRate")->value(), 4);
}

// Modify keeps F_mainID, the navigator moves the register and reloads the card, and copy writes a
// new row that is its own main ID.
void TestAssetEdit::modifyKeepsLinkAndNavigatorMoves()
{
    const int a = m_env->addAsset("ZC-1", "一号");
    const int b = m_env->addAsset("ZC-2", "二号");
    const int c = m_env->addAsset("ZC-3", "三号");
    // An asset whose records point at an older main ID keeps that link.
    m_env->db().exec("update t_Assets set F_mainID = 77 where F_ID = ?", {a});
    m_env->makeMain();
    // The first added asset is the register's current row when it is built.
    QCOMPARE(m_env->main->assetGrid()->currentValue("F_ID").toInt(), a);
    card(TfrmAssetEdit::ModifyMode);
    QCOMPARE(m_card->windowTitle(), QStringLiteral("固定资产资料 - 修改"));
    // Modify mode hides the continuous-add check and shows the navigator, the reverse of new mode.
    QVERIFY(!ctl<QCheckBox>("CheckBox1")->isVisible());
    QVERIFY(ctl<QWidget>("DBNavigator1")->isVisible());
    QCOMPARE(ctl<QLineEdit>("edtName")->text(), QStringLiteral("一号"));

    // Next: the register moves and the card modifies that asset.
    m_card->findChild<QToolButton *>("nbNext")->click();
    QCOMPARE(m_env->main->assetGrid()->currentValue("F_ID").toInt(), b);
    QCOMPARE(ctl<QLineEdit>("edtName")->text(), QStringLiteral("二号"));
    m_card->findChild<QToolButton *>("nbLast")->click();
    QCOMPARE(ctl<QLineEdit>("edtName")->text(), QStringLiteral("三号"));
    m_card->findChild<QToolButton *>("nbFirst")->click();
    QCOMPARE(m_card->currentId(), a);
    ctl<QLineEdit>("edtName")->setText("一号改");
    // The delete flag is stored as F_delFlag 1.
    ctl<QCheckBox>("cbDelFlag")->setChecked(true);
    save();
    QCOMPARE(m_card->result(), int(QDialog::Accepted));
    QCOMPARE(m_env->row(a).value("F_name").toString(), QStringLiteral("一号改"));
    QCOMPARE(m_env->row(a).value("F_mainID").toInt(), 77);
    QCOMPARE(m_env->row(a).value("F_delFlag").toInt(), 1);
    QCOMPARE(m_env->row(b).value("F_name").toString(), QStringLiteral("二号"));
    QCOMPARE(m_env->row(c).value("F_name").toString(), QStringLiteral("三号"));
    // Moving with the navigator logs nothing; only the save adds a line.
    QCOMPARE(m_env->logTexts(), QStringList{"修改资产：编码 ZC-1，名称 一号改"});

    // Copy: a new row linked to itself, logged as a copy.
    m_env->main->assetGrid()->locate("F_ID", b);
    card(TfrmAssetEdit::CopyMode);
    QCOMPARE(m_card->windowTitle(), QStringLiteral("固定资产资料 - 新增"));
    QCOMPARE(ctl<QLineEdit>("edtName")->text(), QStringLiteral("二号"));
    ctl<QLineEdit>("edtcode")->setText("ZC-2B");
    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    save();
    const int copy = m_card->savedId();
    // The copy is a new row with a higher F_ID, and its F_mainID is its own F_ID, not b's.
    QVERIFY(copy > c);
    QCOMPARE(m_env->row(copy).value("F_mainID").toInt(), copy);
    // The original value of 1000 is carried over from b.
    QCOMPARE(m_env->row(copy).value("F_OriginValue").toDouble(), 1000.0);
    QCOMPARE(m_env->logTexts().last(), QStringLiteral("复制资产：编码 ZC-2B，名称 二号"));
}

// Return moves on from a line edit but breaks the line in a memo, Ctrl+S saves from any field, and
// Escape closes without saving.
void TestAssetEdit::keysMoveSaveAndCancel()
{
    card(TfrmAssetEdit::NewMode);
    m_card->activateWindow();
    // Key clicks go to the focused widget only once the card is the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_card));
    auto *code = ctl<QLineEdit>("edtcode");
    code->setFocus();
    // Return in a line edit moves the focus to the next field.
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ctl<QLineEdit>("edtName"));
    // Enter inside a memo is a line break.
    auto *memo = ctl<QPlainTextEdit>("Memo1");
    memo->setFocus();
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb"));
    QCOMPARE(QApplication::focusWidget(), memo);

    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    ctl<QLineEdit>("edtName")->setText("快捷键");
    // Ctrl+S goes to whatever field has the focus, here the memo; with continuous add off the card
    // closes as Accepted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_env->count("select count(*) from t_Assets where F_name = '快捷键'"), 1);
    QCOMPARE(m_card->result(), int(QDialog::Accepted));

    card(TfrmAssetEdit::NewMode);
    m_card->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_card));
    ctl<QLineEdit>("edtName")->setFocus();
    ctl<QLineEdit>("edtName")->setText("不保存");
    // Escape rejects the card: result Rejected, the card hidden and nothing written.
    QTest::keyClick(ctl<QLineEdit>("edtName"), Qt::Key_Escape);
    QCOMPARE(m_card->result(), int(QDialog::Rejected));
    QVERIFY(!m_card->isVisible());
    QCOMPARE(m_env->count("select count(*) from t_Assets where F_name = '不保存'"), 0);
}

// Under scope 2 the department box is a pick list of the permitted departments, and the scope is
// checked again at save time.
void TestAssetEdit::listedDepartmentsArePickOnlyAndCheckedOnSave()
{
    const int a = m_env->addAsset("ZC-1", "设备电脑", "设备科");
    const int other = m_env->addAsset("ZC-2", "财务电脑", "财务科");
    LoginState &ls = LoginState::instance();
    ls.CurrentOperator = "zhang";
    ls.DeptScope = 2;
    ls.PermittedDepts = "'设备科','办公室'";
    m_env->makeMain();
    // The finance asset is outside the permitted departments, so the register lists only ZC-1.
    QCOMPARE(m_env->listedCodes(), QStringList{"ZC-1"});
    card(TfrmAssetEdit::ModifyMode);
    auto *dept = ctl<QComboBox>("cbbUseDept");
    // Pick only: the permitted departments, nothing typed.
    QVERIFY(!dept->isEditable());
    QStringList items;
    for (int i = 0; i < dept->count(); ++i)
        items << dept->itemText(i);
    items.sort();
    QStringList expected{"办公室", "设备科"};
    expected.sort();
    QCOMPARE(items, expected);
    QCOMPARE(dept->currentText(), QStringLiteral("设备科"));
    // Moving the asset to another permitted department saves without a message.
    dept->setCurrentIndex(dept->findText("办公室"));
    save();
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
    QCOMPARE(m_env->row(a).value("F_useDept").toString(), QStringLiteral("办公室"));

    // Checked again on save: the scope narrowed while the card was open.
    m_env->main->assetGrid()->locate("F_ID", a);
    card(TfrmAssetEdit::ModifyMode);
    dept = ctl<QComboBox>("cbbUseDept");
    dept->setCurrentIndex(dept->findText("设备科"));
    // The permitted list shrinks after the card was built; the save checks the list as it is now
    // and refuses the department that was picked.
    ls.PermittedDepts = "'办公室'";
    save();
    QCOMPARE(m_env->messages(), QStringList{"2|使用部门不在您的部门权限范围内，请从列表中选择！"});
    QVERIFY(m_card->isVisible());
    QCOMPARE(m_env->row(a).value("F_useDept").toString(), QStringLiteral("办公室"));
    // The refused save changes neither a nor the other asset.
    QCOMPARE(m_env->row(other).value("F_useDept").toString(), QStringLiteral("财务科"));
}

// A save over a row that was changed after the card loaded it is refused; the card keeps the
// typing, and a card opened again shows the other change and saves.
void TestAssetEdit::changedMeanwhileIsNotOverwritten()
{
    const int a = m_env->addAsset("ZC-1", "一号");
    m_env->makeMain();
    card(TfrmAssetEdit::ModifyMode);
    ctl<QLineEdit>("edtName")->setText("我的修改");
    ctl<QLineEdit>("edtspec")->setText("我的规格");
    // Another workstation saves the same asset first.
    m_env->db().exec("update t_Assets set F_user = '王五' where F_ID = ?", {a});
    save();
    QCOMPARE(m_env->messages(), QStringList{"2|该资产已被其他操作员修改，请重新打开后再修改。"});
    // The card stays open with what was typed; the other change stands.
    QVERIFY(m_card->isVisible());
    QCOMPARE(m_card->result(), 0);
    QCOMPARE(ctl<QLineEdit>("edtName")->text(), QStringLiteral("我的修改"));
    QCOMPARE(ctl<QLineEdit>("edtspec")->text(), QStringLiteral("我的规格"));
    QCOMPARE(m_env->row(a).value("F_name").toString(), QStringLiteral("一号"));
    QCOMPARE(m_env->row(a).value("F_user").toString(), QStringLiteral("王五"));
    // A refused save writes no log line.
    QVERIFY(m_env->logTexts().isEmpty());
    // Opened again, the card shows the other change and saves.
    m_env->msg->clear();
    card(TfrmAssetEdit::ModifyMode);
    // The newly loaded card shows the other change, and saving it keeps that value in F_user.
    QCOMPARE(ctl<QComboBox>("cbbUser")->currentText(), QStringLiteral("王五"));
    ctl<QLineEdit>("edtName")->setText("我的修改");
    save();
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
    QCOMPARE(m_env->row(a).value("F_name").toString(), QStringLiteral("我的修改"));
    QCOMPARE(m_env->row(a).value("F_user").toString(), QStringLiteral("王五"));
}

// Stored values the controls cannot show are kept on save unless the user changes that field.
void TestAssetEdit::legacyValuesKeptUnlessChanged()
{
    // Values older programs stored that the card cannot show: a rate and a life
    // over 100, more than four decimals.
    const int a = m_env->addAsset("ZC-1", "一号");
    m_env->db().exec("update t_Assets set F_Rate = 150, F_UseYears = 120, F_price = 1.234567, F_amount = 2.000005, "
                     "F_OriginValue = 2.46914017, F_EndValue = 3.703710255, F_SZ1 = 0.123456 where F_ID = ?",
                     {a});
    m_env->makeMain();
    card(TfrmAssetEdit::ModifyMode);
    // The spin boxes stop at 100, so the stored 150 and 120 are shown as 100.
    QCOMPARE(ctl<QSpinBox>("rceRate")->value(), 100);
    QCOMPARE(ctl<QSpinBox>("rceUseYears")->value(), 100);
    ctl<QLineEdit>("edtName")->setText("一号改");
    // Only the name changes; every value checked below must still be the stored one, not the
    // clipped or rounded value shown.
    save();
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
    QSqlRecord r = m_env->row(a);
    QCOMPARE(r.value("F_name").toString(), QStringLiteral("一号改"));
    QCOMPARE(r.value("F_Rate").toInt(), 150);
    QCOMPARE(r.value("F_UseYears").toInt(), 120);
    QCOMPARE(r.value("F_price").toDouble(), 1.234567);
    QCOMPARE(r.value("F_amount").toDouble(), 2.000005);
    QCOMPARE(r.value("F_OriginValue").toDouble(), 2.46914017);
    QCOMPARE(r.value("F_EndValue").toDouble(), 3.703710255);
    QCOMPARE(r.value("F_SZ1").toDouble(), 0.123456);

    // A field the user changes is written as shown; the others keep what is stored.
    card(TfrmAssetEdit::ModifyMode);
    // Only the service life changes; it is written as shown, while rate and price keep what is
    // stored.
    ctl<QSpinBox>("rceUseYears")->setValue(8);
    save();
    r = m_env->row(a);
    QCOMPARE(r.value("F_UseYears").toInt(), 8);
    QCOMPARE(r.value("F_Rate").toInt(), 150);
    QCOMPARE(r.value("F_price").toDouble(), 1.234567);
    card(TfrmAssetEdit::ModifyMode);
    // Only the price changes; the quantity keeps its stored value, yet the original value is
    // computed from the quantity as shown.
    ctl<NumberEdit>("cePrice")->setValue(10);
    save();
    r = m_env->row(a);
    // The price changed: the original value follows it (10 × the shown quantity 2.0000).
    QCOMPARE(r.value("F_price").toDouble(), 10.0);
    QCOMPARE(r.value("F_OriginValue").toDouble(), 20.0);
    QCOMPARE(r.value("F_amount").toDouble(), 2.000005);
}

// A card with no register: it loads by asset id, moves through a navigator callback, and reports
// each save through the assetSaved signal.
void TestAssetEdit::cardWorksWithoutTheRegister()
{
    // The card is opened on an asset id and reports the saved asset by a signal.
    const int a = m_env->addAsset("ZC-1", "一号");
    m_env->addAsset("ZC-2", "二号");
    // No main window exists in this test, so the card has no register to follow.
    QVERIFY(!TFrmMain::instance());
    m_card = new TfrmAssetEdit;
    QList<int> saved;
    connect(m_card, &TfrmAssetEdit::assetSaved, this, [&saved](int id) { saved << id; });
    int steps = 0;
    // The callback returns the id the card should move to; here always a, so after Next the card
    // stays on a and the counter shows one call.
    m_card->setNavigator([&steps, a](int) { ++steps; return a; });
    m_card->PrepareEditor(TfrmAssetEdit::ModifyMode, a);
    m_card->show();
    QCOMPARE(ctl<QLineEdit>("edtName")->text(), QStringLiteral("一号"));
    m_card->findChild<QToolButton *>("nbNext")->click();
    QCOMPARE(steps, 1);
    QCOMPARE(m_card->currentId(), a);
    ctl<QLineEdit>("edtName")->setText("一号改");
    save();
    // The signal fires once, with the saved asset's id.
    QCOMPARE(saved, QList<int>{a});
    QCOMPARE(m_env->row(a).value("F_name").toString(), QStringLiteral("一号改"));
}

// Commands and register input that open the card: empty-table messages, new and copy commands, a
// double click on the grid, and Ctrl+A and Ctrl+E while the search field has focus.
void TestAssetEdit::commandsOpenTheCard()
{
    InstallCommandHandlers();
    TFrmMain *main = m_env->makeMain();
    // Empty register: modify and copy say so and open nothing.
    QVERIFY(main->runCommand(202));
    QVERIFY(main->runCommand(204));
    QCOMPARE(m_env->messages(), (QStringList{"3|此表为空，没有固定资产需要修改！", "3|此表为空，没有固定资产可以复制！"}));

    const int a = m_env->addAsset("ZC-1", "一号");
    // The register is queried again so the asset just added is its current row.
    main->RunAssetQuery();
    QString seen;
    // Closes the card once it is open (checking again until it is).
    std::function<void()> closeCard = [&seen, &closeCard, this] {
        auto *c = qobject_cast<TfrmAssetEdit *>(QApplication::activeModalWidget());
        if (!c) {
            QTimer::singleShot(10, this, closeCard);
            return;
        }
        // Records the title and the name field so the caller can tell which mode opened and what
        // it loaded.
        seen = c->windowTitle() + QLatin1Char('|') + c->findChild<QLineEdit *>("edtName")->text();
        // Rejecting ends the card without saving, so the row stays as it was.
        c->reject();
    };
    QTimer::singleShot(0, this, closeCard);
    // Command 201 opens a card titled as new with an empty name.
    QVERIFY(main->runCommand(201));
    QCOMPARE(seen, QStringLiteral("固定资产资料 - 新增|"));
    QTimer::singleShot(0, this, closeCard);
    // Command 204, here with an asset present, opens a card titled as new but filled from the
    // current asset, the copy case.
    QVERIFY(main->runCommand(204));
    QCOMPARE(seen, QStringLiteral("固定资产资料 - 新增|一号"));
    // A double click on the register's grid modifies the asset.
    seen.clear();
    QTableView *view = main->assetGrid()->view();
    // Mouse events reach the grid only once the register window is shown and exposed.
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QTimer::singleShot(0, this, closeCard);
    // Row 0, column 1 of the grid: the only asset.
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    // A user's double click: press, release, press, double click, release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell.center());
    // The card opens from inside event handling, so QTRY_COMPARE spins the event loop until
    // closeCard has run.
    QTRY_COMPARE(seen, QStringLiteral("固定资产资料 - 修改|一号"));
    QCOMPARE(m_env->row(a).value("F_name").toString(), QStringLiteral("一号"));
    // Ctrl+A and Ctrl+E reach the register while its search field has focus (a line edit
    // would take them as select-all and end-of-line).
    auto *search = main->findChild<QLineEdit *>("Edit1");
    search->setText("x");
    main->activateWindow();
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    seen.clear();
    QTimer::singleShot(0, this, closeCard);
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(seen, QStringLiteral("固定资产资料 - 新增|"));
    QVERIFY(search->selectedText().isEmpty());
    search->clear();
    // The search is cleared and the register queried again so Ctrl+E has the asset as its current
    // row.
    main->RunAssetQuery();
    main->activateWindow();
    // The shortcut reaches the register only once it is the active window again.
    QTRY_COMPARE(QApplication::activeWindow(), main);
    seen.clear();
    QTimer::singleShot(0, this, closeCard);
    QTest::keyClick(search, Qt::Key_E, Qt::ControlModifier);
    QTRY_COMPARE(seen, QStringLiteral("固定资产资料 - 修改|一号"));
}

// A save that fails in the database shows a message and keeps the card open with its typing; the
// same card saves once the connection is back.
void TestAssetEdit::failedSaveKeepsCardOpen()
{
    card(TfrmAssetEdit::NewMode);
    ctl<QLineEdit>("edtName")->setText("断开连接");
    // Closing the connection makes the next save fail.
    m_env->db().close();
    save();
    // contains rather than an exact list, since only this message is pinned.
    QVERIFY(m_env->messages().contains("3|保存失败，请检测数据库连接！"));
    QVERIFY(m_card->isVisible());
    QCOMPARE(m_card->result(), 0);
    QString error;
    QVERIFY(m_env->db().reopen(&error));
    QCOMPARE(m_env->count("select count(*) from t_Assets"), 0);
    // Once the database is back, the same card saves what was typed.
    m_env->msg->clear();
    // Continuous add off, so this save closes the card and the row count alone shows the result.
    ctl<QCheckBox>("CheckBox1")->setChecked(false);
    save();
    QVERIFY(m_env->msg->messages.isEmpty());
    QCOMPARE(m_env->count("select count(*) from t_Assets where F_name = '断开连接'"), 1);
}

// Saves pictures of the new card, a modify card with a long memo and a modify card under scope 2,
// only when the shot folder is set.
void TestAssetEdit::screenshots()
{
    const QString dir = shotFolder();
    if (dir.isEmpty())
        QSKIP("TOREVAL_SHOT_DIR not set");
    // Option labels for the pictures; they are loaded into the login state before any card is
    // built.
    m_env->db().exec("update KeyValue set F_Value = '品牌' where F_ID = 1");
    m_env->db().exec("update KeyValue set F_Value = '资产标签号' where F_ID = 2");
    m_env->db().exec("update KeyValue set F_Value = '保修年限' where F_ID = 7");
    m_env->db().exec("update KeyValue set F_Value = '保修到期' where F_ID = 10");
    LoginState::instance().loadOptionValues(m_env->db());
    card(TfrmAssetEdit::NewMode);
    // Events are processed before grab so the layout and labels are done when the picture is
    // taken.
    QApplication::processEvents();
    QVERIFY(m_card->grab().save(dir + "/card-new.png"));
    m_env->addAsset("ZC-2024-0001", "联想 ThinkPad T480 笔记本电脑");
    m_env->makeMain();
    card(TfrmAssetEdit::ModifyMode);
    ctl<QPlainTextEdit>("Memo1")->setPlainText("Intel i5-8250U / 8GB / 256GB SSD / 14 英寸");
    QApplication::processEvents();
    QVERIFY(m_card->grab().save(dir + "/card-modify.png"));
    // An operator of listed departments picks the department from the list.
    LoginState &ls = LoginState::instance();
    ls.CurrentOperator = "zhang";
    ls.DeptScope = 2;
    ls.PermittedDepts = "'财务科','办公室'";
    card(TfrmAssetEdit::ModifyMode);
    QApplication::processEvents();
    QVERIFY(m_card->grab().save(dir + "/card-listed-depts.png"));
}

// The card is built by hand, not with card(), so the memo height can be set before the first show.
void TestAssetEdit::cardFitsALowScreen()
{
    // The card is taller than a low screen: its fields scroll, its buttons stay on the
    // screen, and no field is cut at the sides while the focus walks through them.
    m_env->addAsset("ZC-1", "笔记本电脑");
    m_env->makeMain();
    delete m_card;
    m_card = new TfrmAssetEdit;
    WireAssetCard(*m_card, m_env->main.get());
    m_card->PrepareEditor(TfrmAssetEdit::ModifyMode, CurrentAssetId(m_env->main.get()));
    // The available screen area is read from the screen the card is on.
    const QRect avail = m_card->screen()->availableGeometry();
    auto *area = m_card->findChild<QScrollArea *>();
    QVERIFY(area);
    // Large fonts make the card taller than the screen; a tall memo does the same here.
    ctl<QPlainTextEdit>("Memo1")->setFixedHeight(avail.height());
    m_card->show();
    QApplication::processEvents();
    QVERIFY(area->widget()->sizeHint().height() > avail.height());
    // After DispFormPos the card must fit under the available height, with its content scrolling
    // inside.
    DispFormPos(m_card, 1);
    m_card->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_card));
    QVERIFY(m_card->height() < avail.height());
    auto *ok = ctl<QPushButton>("Button1");
    QVERIFY(ok->isVisible());
    // The save button lies inside the card's rectangle, so it is not in the scrolled part that
    // could move off screen.
    QVERIFY(m_card->rect().contains(ok->geometry()));
    // The content is no wider than the viewport, which is why no field needs sideways scrolling.
    QVERIFY(area->widget()->width() <= area->viewport()->width());
    const QList<QWidget *> fields = area->widget()->findChildren<QWidget *>();
    for (QWidget *w : fields) {
        // Only widgets the Tab key can reach are walked, as the focus would walk them.
        if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        area->ensureWidgetVisible(w);
        // Bringing each field into view must never scroll sideways.
        QCOMPARE(area->horizontalScrollBar()->value(), 0);
    }
    // The last fields were brought into view by scrolling down.
    QVERIFY(area->verticalScrollBar()->value() > 0);
}

// QTEST_MAIN creates the application object and runs every private slot of the class in order.
QTEST_MAIN(TestAssetEdit)
#include "tst_assetedit.moc"
