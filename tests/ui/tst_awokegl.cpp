// The business reminders on the engine under test, today fixed at 2024-06-10: the reminder rows
// due from today to N days on (yesterday's not), the loans not returned whose planned return
// date is due within N days or has passed, red rows for what is due, the settings read on show
// and written on closing, and the start-up window closing at once when nothing is due.
#include "UsersTestFixture.h"

#include "core/Clock.h"
#include "core/IniSettings.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/statistics/TfrmAwokeGl.h"

#include <QCheckBox>
#include <QSpinBox>

using namespace toreval;
using namespace toreval::test;

class TestAwokeGl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultsWithoutSettings();
    void dueRowsAndLoans();
    void settingsSavedOnClose();
    void startUpClosesWhenEmpty();

private:
    QStringList rows(TfrmAwokeGl &w)
    {
        QStringList out;
        DataGrid *g = w.grid();
        for (int r = 0; g->isOpen() && r < g->rowCount(); ++r)
            out << g->value(r, "F_name").toString() + "|" + QString::number(g->value(r, "F_num").toInt());
        return out;
    }
    void addClient(const char *name, const char *due)
    {
        m_env->db().exec("insert into t_client(F_name,f_awokeDate) values(?,?)", {QString::fromUtf8(name), due});
    }
    std::unique_ptr<UsersEnv> m_env;
};

void TestAwokeGl::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
    Clock::setToday(QDate(2024, 6, 10));
}

void TestAwokeGl::cleanup()
{
    Clock::setToday(QDate());
    m_env.reset();
}

void TestAwokeGl::defaultsWithoutSettings()
{
    TfrmAwokeGl w;
    QVERIFY(!w.findChild<QCheckBox *>("CheckBox1")->isChecked());
    QCOMPARE(w.findChild<QSpinBox *>("rseDate")->value(), 1);
    QCOMPARE(w.windowTitle(), QStringLiteral("业务提醒"));
}

void TestAwokeGl::dueRowsAndLoans()
{
    addClient("昨天", "2024-06-09");
    addClient("今天", "2024-06-10");
    addClient("三天后", "2024-06-13");
    addClient("十天后", "2024-06-20");
    Database &db = m_env->db();
    db.exec("insert into t_Assets(F_code,F_name,F_useDept,F_delFlag) values('J-1','投影仪','设备科',0)");
    db.exec("insert into t_Assets(F_code,F_name,F_useDept,F_delFlag) values('J-2','相机','设备科',1)");
    db.exec("update t_Assets set F_mainID = F_ID");
    const int in = db.scalar("select F_ID from t_Assets where F_code = 'J-1'").toInt();
    const int out = db.scalar("select F_ID from t_Assets where F_code = 'J-2'").toInt();
    const struct
    {
        int asset;
        const char *who, *planned, *returned;
    } loans[] = {{in, "借两天", "2024-06-12", "1900-08-14"}, // due in 2 days
                 {in, "已超期", "2024-06-01", "1900-08-14"}, // overdue by 9 days
                 {in, "已归还", "2024-06-11", "2024-06-09"}, // returned
                 {in, "还早", "2024-06-30", "1900-08-14"},   // beyond the days
                 {out, "报废的", "2024-06-11", "1900-08-14"}}; // asset scrapped
    for (const auto &l : loans)
        db.exec("insert into t_AssetJY(F_mainID,F_ZCcode,F_JYname,F_JYdate,F_NHdate,F_GHdate) values(?,'J',?,'2024-05-01',?,?)",
                {l.asset, QString::fromUtf8(l.who), l.planned, l.returned});

    m_env->dm->settings().writeInteger("set", "awokeday", 5);
    TfrmAwokeGl w;
    QCOMPARE(w.findChild<QSpinBox *>("rseDate")->value(), 5);
    QCOMPARE(rows(w), (QStringList{"今天|0", "三天后|3", "已超期|-9", "借两天|2"}));
    shot(w, "awokegl");
    // Due today and overdue rows are red; the others keep the grid's colours.
    GridModel *model = w.grid()->model();
    QCOMPARE(model->data(model->index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(model->data(model->index(2, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(model->data(model->index(1, 0), Qt::ForegroundRole).value<QBrush>().color() != QColor(Qt::red));
    // The spin box counts only when 刷新 is pressed.
    w.findChild<QSpinBox *>("rseDate")->setValue(10);
    QCOMPARE(rows(w).size(), 4);
    w.btnRefreshClick();
    QCOMPARE(rows(w), (QStringList{"今天|0", "三天后|3", "十天后|10", "已超期|-9", "借两天|2"}));
}

void TestAwokeGl::settingsSavedOnClose()
{
    {
        TfrmAwokeGl w;
        w.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        w.findChild<QSpinBox *>("rseDate")->setValue(7);
        w.close();
    }
    IniSettings &s = m_env->dm->settings();
    QCOMPARE(s.readBool("set", "awokeflag", false), true);
    QCOMPARE(s.readInteger("set", "awokeday", 0), 7);
}

void TestAwokeGl::startUpClosesWhenEmpty()
{
    QWidget main;
    addClient("昨天", "2024-06-09");
    QVERIFY(TfrmAwokeGl::ShowAtStart(&main) == nullptr);
    QCoreApplication::processEvents();
    QVERIFY(main.findChildren<TfrmAwokeGl *>().isEmpty() ||
            !main.findChildren<TfrmAwokeGl *>().first()->isVisible());
    addClient("今天", "2024-06-10");
    TfrmAwokeGl *w = TfrmAwokeGl::ShowAtStart(&main);
    QVERIFY(w && w->isVisible());
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!w->isModal());
    w->close();
}

QTEST_MAIN(TestAwokeGl)
#include "tst_awokegl.moc"
