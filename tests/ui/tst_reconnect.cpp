// After the server has ended the program's connection (a restart, an administrator, an idle
// time-out), the next action opens it again and does its work: an open asset card saves what
// was typed, new or modified; a data service answers; the register lists. Nothing is asked of
// the user and no error is shown. (An embedded SQLite file has no connection to lose.)
#include "RecordsTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/records/TfrmAssetEdit.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

using namespace toreval;
using namespace toreval::test;

class TestReconnect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openCardSavesAfterTheBreak_data();
    void openCardSavesAfterTheBreak();
    void servicesAndListsAnswerAfterTheBreak();

private:
    // Ends the server process of the program's connection and waits until it is gone.
    void cut()
    {
        const int pid = m_env->db().scalar("select pg_backend_pid()").toInt();
        m_other->exec("select pg_terminate_backend(?)", {pid});
        QElapsedTimer t;
        t.start();
        while (m_other->scalar("select count(*) from pg_stat_activity where pid = ?", {pid}).toInt() > 0
               && t.elapsed() < 10000)
            QThread::msleep(20);
    }
    template <class T> T *ctl(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }

    RecordsEnv *m_env = nullptr;
    std::unique_ptr<Database> m_other;
};

void TestReconnect::init()
{
    TOREVAL_REQUIRE_ENGINE();
    if (!engineIsPostgres())
        QSKIP("an embedded SQLite file has no connection to lose");
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    QString error;
    m_other = m_env->t->openSecond(&error);
    QVERIFY2(m_other, qPrintable(error));
}

void TestReconnect::cleanup()
{
    m_other.reset();
    delete m_env;
    m_env = nullptr;
}

void TestReconnect::openCardSavesAfterTheBreak_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("new asset") << int(TfrmAssetEdit::NewMode);
    QTest::newRow("modified asset") << int(TfrmAssetEdit::ModifyMode);
}

void TestReconnect::openCardSavesAfterTheBreak()
{
    QFETCH(int, mode);
    const int id = m_env->addAsset("ZC-1", "旧名称");
    m_env->makeMain();
    TfrmAssetEdit card;
    WireAssetCard(card, m_env->main.get());
    card.PrepareEditor(mode, CurrentAssetId(m_env->main.get()));
    card.show();
    ctl<QLineEdit>(&card, "edtName")->setText("断线后保存");
    if (mode == TfrmAssetEdit::NewMode) {
        ctl<QLineEdit>(&card, "edtcode")->setText("ZC-2");
        ctl<QCheckBox>(&card, "CheckBox1")->setChecked(false);
    }

    cut();
    ctl<QPushButton>(&card, "Button1")->click();
    QCOMPARE(m_env->messages(), QStringList());
    QCOMPARE(card.result(), int(QDialog::Accepted));
    QCOMPARE(m_other->scalar("select count(*) from t_Assets where F_name = '断线后保存'").toInt(), 1);
    QCOMPARE(m_other->scalar("select count(*) from t_Assets").toInt(), mode == TfrmAssetEdit::NewMode ? 2 : 1);
    if (mode == TfrmAssetEdit::ModifyMode)
        QCOMPARE(m_other->scalar("select F_name from t_Assets where F_ID = ?", {id}).toString(), QStringLiteral("断线后保存"));
}

void TestReconnect::servicesAndListsAnswerAfterTheBreak()
{
    m_env->addAsset("ZC-1", "电脑");
    m_env->makeMain();
    cut();
    QCOMPARE(m_env->dm->database()->scalar("select count(*) from Limits").toInt(), 40);
    cut();
    // Another workstation's asset, written meanwhile.
    m_other->exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_delFlag) values('ZC-2', '打印机', ?, "
                  "'财务科', 0)",
                  {QStringLiteral("\\\\办公设备\\计算机")});
    m_other->exec("update t_Assets set F_mainID = F_ID where F_code = 'ZC-2'");
    m_env->main->RunAssetQuery();
    QCOMPARE(m_env->listedCodes(), QStringList({"ZC-1", "ZC-2"}));
    QCOMPARE(m_env->messages(), QStringList());
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
