// Keys of the windows: access keys of tool buttons, Esc on an edited asset card.
#include "RecordsTestFixture.h"

#include "ui/common/AccessKeys.h"
#include "ui/app/CommandSetup.h"
#include "ui/records/TfrmAssetEdit.h"
#include "ui/reference/TFrmTreeCodeMan.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

using namespace toreval;
using namespace toreval::test;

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

private:
    void openCard(int mode);
    RecordsEnv *m_env = nullptr;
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
        action->setEnabled(true);
        // Triggering would open a name prompt; count the trigger and stop there.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QSignalSpy spy(action, &QAction::triggered);
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        QCOMPARE(spy.count(), 1);
    }
    // Ctrl+S still reaches 修改 beside Alt+E.
    auto *edit = frm.findChild<QAction *>(QStringLiteral("acEdit"));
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

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
