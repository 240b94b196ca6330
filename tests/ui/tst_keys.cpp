// Keys of the windows: access keys of tool buttons, Esc on an edited asset card, Enter from
// dated check boxes and date boxes, Ctrl+A and Ctrl+E from the query box of the record lists.
#include "RecordsTestFixture.h"

#include "ui/common/AccessKeys.h"
#include "ui/app/CommandSetup.h"
#include "ui/records/RecordEditor.h"
#include "ui/records/RecordListWindow.h"
#include "ui/records/TfrmAssetEdit.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/statistics/TDlgAssetCx.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using namespace toreval;
using namespace toreval::test;

// Each test builds a real window, makes it active and sends keys through QTest, so the keys travel
// through the window's own shortcut and focus handling.
class TestKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void accessKeyOfACaption_data();
    void accessKeyOfACaption();
    void toolButtonsAnswerTheirAccessKeys();
    void escOnAnUntouchedCardCloses();
    void escOnAnEditedCardAsksFirst();
    void enterMovesOnFromDatedBoxes_data();
    void enterMovesOnFromDatedBoxes();
    void ctrlAAndCtrlEFromTheQueryBoxOfARecordList_data();
    void ctrlAAndCtrlEFromTheQueryBoxOfARecordList();

private:
    // Deletes any earlier card so a loop can open it again in another mode. Wires the card to the
    // main window and prepares it with the main window's current asset id. Then waits until the
    // card is active, so key events reach it.
    void openCard(int mode);
    RecordsEnv *m_env = nullptr;
    // Owned here: deleted when openCard replaces it and again in cleanup().
    TfrmAssetEdit *m_card = nullptr;
};

void TestKeys::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
}

void TestKeys::cleanup()
{
    delete m_card;
    m_card = nullptr;
    delete m_env;
    m_env = nullptr;
}

// The letter after a single & is returned in upper case, so 'o' gives 'O'. A doubled && is a
// literal ampersand and is skipped, so "A&&B(&C)" gives C, not B. Captions with no single & give a
// null QChar.
void TestKeys::accessKeyOfACaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QChar>("key");
    QTest::newRow("bracketed") << "添加同类(&A)" << QChar('A');
    QTest::newRow("lower case") << "打开(&o)" << QChar('O');
    QTest::newRow("escaped ampersand first") << "A&&B(&C)" << QChar('C');
    QTest::newRow("none") << "删除(包含子类)" << QChar();
    QTest::newRow("only escaped") << "A&&B" << QChar();
}

void TestKeys::accessKeyOfACaption()
{
    QFETCH(QString, caption);
    QFETCH(QChar, key);
    QCOMPARE(AccessKeyOf(caption), key);
}

void TestKeys::toolButtonsAnswerTheirAccessKeys()
{
    TFrmTreeCodeMan frm;
    frm.SetTreeMode(TFrmTreeCodeMan::MaintenanceMode);
    frm.show();
    QApplication::setActiveWindow(&frm);
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    // Focus goes to the tree first, so the Alt keys are sent to a widget inside the active window.
    frm.findChild<QWidget *>(QStringLiteral("TreeView1"))->setFocus();
    const struct
    {
        const char *action;
        Qt::Key key;
    } cases[] = {{"acAdd", Qt::Key_A}, {"acAddChild", Qt::Key_C}, {"acEdit", Qt::Key_E}};
    for (const auto &c : cases) {
        auto *action = frm.findChild<QAction *>(QLatin1String(c.action));
        QVERIFY2(action, c.action);
        // The button shows the key in its caption.
        bool shown = false;
        for (QToolButton *b : frm.findChildren<QToolButton *>())
            shown = shown || (b->defaultAction() == action && b->text().contains(QLatin1Char('(')));
        QVERIFY2(shown, c.action);
        // The action is enabled because Qt does not trigger a disabled action from its shortcut.
        action->setEnabled(true);
        // Triggering would open a name prompt; count the trigger and stop there.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QSignalSpy spy(action, &QAction::triggered);
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        QCOMPARE(spy.count(), 1);
    }
    // Ctrl+S still reaches 修改 beside Alt+E.
    auto *edit = frm.findChild<QAction *>(QStringLiteral("acEdit"));
    // acEdit carries Ctrl+S among its shortcuts alongside its Alt access key.
    QVERIFY(edit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_S)));
}

void TestKeys::openCard(int mode)
{
    delete m_card;
    m_card = new TfrmAssetEdit;
    WireAssetCard(*m_card, TFrmMain::instance());
    m_card->PrepareEditor(mode, CurrentAssetId(TFrmMain::instance()));
    m_card->show();
    QApplication::setActiveWindow(m_card);
    QVERIFY(QTest::qWaitForWindowActive(m_card));
}

void TestKeys::escOnAnUntouchedCardCloses()
{
    // The asset is added and the main query run so that ModifyMode has a current asset to load.
    m_env->addAsset("ZC-1", "一号");
    m_env->makeMain()->RunAssetQuery();
    for (int mode : {int(TfrmAssetEdit::NewMode), int(TfrmAssetEdit::ModifyMode)}) {
        openCard(mode);
        auto *name = m_card->findChild<QLineEdit *>(QStringLiteral("edtName"));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(m_card->result(), int(QDialog::Rejected));
        QVERIFY(!m_card->isVisible());
    }
    // An untouched card in either mode closes on Esc without showing any message.
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestKeys::escOnAnEditedCardAsksFirst()
{
    openCard(TfrmAssetEdit::NewMode);
    auto *name = m_card->findChild<QLineEdit *>(QStringLiteral("edtName"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("typed"));
    // No: the card stays open with what was typed.
    m_env->msg->answers = {AnswerNo};
    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(m_env->messages(), QStringList{QStringLiteral("1|资料已修改，确定要放弃所做的修改吗？")});
    QVERIFY(m_card->isVisible());
    QCOMPARE(name->text(), QStringLiteral("typed"));
    // Yes: the card closes and nothing is saved.
    m_env->msg->answers = {AnswerYes};
    QTest::keyClick(name, Qt::Key_Escape);
    QVERIFY(!m_card->isVisible());
    QCOMPARE(m_card->result(), int(QDialog::Rejected));
    QCOMPARE(m_env->count("select count(*) from t_Assets where F_name = 'typed'"), 0);
}

namespace {
// A control by its name, "holder/control" for one inside a composite control.
QWidget *control(QWidget *w, const QString &path)
{
    // The part before the first slash is looked up in the window. If there is a slash, the rest is
    // looked up inside that control. For example, "dtpBuildDate/chkDate" finds chkDate inside
    // dtpBuildDate. A missing first part gives null.
    QWidget *c = w->findChild<QWidget *>(path.section('/', 0, 0));
    if (c && path.contains('/'))
        c = c->findChild<QWidget *>(path.section('/', 1));
    return c;
}
} // namespace

// Each step names where the focus must be after one more Enter. For example, from the card's
// build-date check box, Enter goes to its date edit and then to edtFactory.
void TestKeys::enterMovesOnFromDatedBoxes_data()
{
    QTest::addColumn<int>("window"); // 0 asset card, 1 loan editor, 2 advanced search
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps"); // where each Enter puts the focus
    QTest::newRow("build date of the card") << 0 << "dtpBuildDate/chkDate"
                                            << QStringList{"dtpBuildDate/dateEdit", "edtFactory"};
    QTest::newRow("date box of the card") << 0 << "dtpBegDate/dateEdit" << QStringList{"cbbMethod"};
    QTest::newRow("loan dates") << 1 << "dtpJYdate"
                                << QStringList{"dtpNHdate/chkDate", "dtpNHdate/dateEdit", "rceAmount"};
    QTest::newRow("range box of the advanced search") << 2 << "CheckBox1" << QStringList{"CheckBox2"};
}

void TestKeys::enterMovesOnFromDatedBoxes()
{
    QFETCH(int, window);
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    std::unique_ptr<QWidget> w;
    if (window == 0) {
        auto card = std::make_unique<TfrmAssetEdit>();
        card->PrepareEditor(TfrmAssetEdit::NewMode);
        w = std::move(card);
    } else if (window == 1) {
        auto loan = std::make_unique<TfrmAssetJYedit>(nullptr, RecordEditor::Reopen());
        loan->prepare(0);
        w = std::move(loan);
    } else {
        w = std::make_unique<TDlgAssetCx>();
    }
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Enter changes no tick and no date on its way.
    auto state = [&w] {
        QStringList s;
        for (QCheckBox *c : w->findChildren<QCheckBox *>())
            s << c->objectName() + (c->isChecked() ? "+" : "-");
        for (QDateEdit *d : w->findChildren<QDateEdit *>())
            s << d->date().toString(Qt::ISODate);
        return s;
    };
    const QStringList before = state();
    QWidget *first = control(w.get(), start);
    QVERIFY2(first, qPrintable(start));
    first->setFocus(Qt::TabFocusReason);
    // Focus may only settle after events are processed, so the check retries until it does.
    QTRY_COMPARE(QApplication::focusWidget(), first);
    for (const QString &step : steps) {
        // Each Enter goes to whatever holds the focus at that moment, so the steps follow one
        // another as a chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget *want = control(w.get(), step);
        QVERIFY2(want, qPrintable(step));
        QCOMPARE(QApplication::focusWidget(), want);
    }
    QCOMPARE(state(), before);
}

void TestKeys::ctrlAAndCtrlEFromTheQueryBoxOfARecordList_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("changes") << int(RecordKind::Changes) << "资产变更记录";
    QTest::newRow("repairs") << int(RecordKind::Repairs) << "资产维修记录";
    QTest::newRow("loans") << int(RecordKind::Loans) << "资产借用记录";
}

void TestKeys::ctrlAAndCtrlEFromTheQueryBoxOfARecordList()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    // A fixed today is set before the record and the list are created; the list must then show the
    // one record dated 2024-05-02.
    TFrmMain::setToday(QDate(2024, 5, 17));
    const int asset = m_env->addAsset("ZC-1", "一号");
    const LifeRecordDef &def = LifeRecordDef::of(RecordKind(kind));
    // The table and date column come from the record kind's definition; only loans also get F_flag
    // set to 0.
    m_env->db().exec("insert into " + def.table + "(F_mainID, F_ZCcode, F_ZCname, " + def.dateColumn +
                         (kind == int(RecordKind::Loans) ? ", F_flag) values(?, 'ZC-1', '一号', '2024-05-02', 0)"
                                                         : ") values(?, 'ZC-1', '一号', '2024-05-02')"),
                     {asset});
    std::unique_ptr<RecordListWindow> list;
    if (kind == int(RecordKind::Changes))
        list = std::make_unique<TfrmAssetBGman>();
    else if (kind == int(RecordKind::Repairs))
        list = std::make_unique<TfrmAssetWXman>();
    else
        list = std::make_unique<TfrmAssetJYman>();
    QCOMPARE(list->grid()->rowCount(), 1);
    list->show();
    QApplication::setActiveWindow(list.get());
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    auto *query = list->findChild<QLineEdit *>("Edit1");
    // The query box holds "x", so the test can show that neither key selects or clears its text.
    query->setText("x");
    query->setFocus();
    QTRY_VERIFY(query->hasFocus());
    QString opened;
    // The zero-delay timer is queued before the key is sent. It then runs inside the modal
    // editor's event loop, where it records the title and rejects the dialog; without it keyClick
    // would not return.
    auto closeEditor = [this, &opened] {
        QTimer::singleShot(0, this, [&opened] {
            if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = dlg->windowTitle();
                dlg->reject();
            }
        });
    };
    closeEditor();
    QTest::keyClick(query, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(opened, caption + " - 新增");
    // Ctrl+A opens the new-record editor rather than selecting the query text, so nothing is left
    // selected.
    QVERIFY(query->selectedText().isEmpty());
    opened.clear();
    // The list is made active again and the query box refocused after the modal editor closes,
    // before Ctrl+E is sent.
    QApplication::setActiveWindow(list.get());
    query->setFocus();
    QTRY_VERIFY(query->hasFocus());
    closeEditor();
    QTest::keyClick(query, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(opened, caption + " - 修改");
    QCOMPARE(query->text(), QStringLiteral("x"));
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
