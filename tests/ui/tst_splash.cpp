// The start-up splash window.
#include "ui/app/TfrmSplash.h"

#include <QLabel>
#include <QtTest>

using namespace toreval;

class TestSplash : public QObject
{
    Q_OBJECT
private slots:
    void shapeAndLabel();
    void labelTextsFollowTheConnection();
};

// The splash is a fixed 470 by 294 frameless window whose label sits near the lower left. The grab
// shows it paints off screen, and the image is saved only when TOREVAL_SHOT_DIR is set.
void TestSplash::shapeAndLabel()
{
    TfrmSplash splash;
    QCOMPARE(splash.size(), QSize(470, 294));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    auto *label = splash.findChild<QLabel *>("Label1");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("系统正在启动，请稍候 ....."));
    QCOMPARE(label->font().pixelSize(), 14);
    QVERIFY(label->geometry().bottom() < 294 && label->geometry().left() < 60); // near the lower left corner
    const QImage shot = splash.grab().toImage();
    QVERIFY(!shot.isNull());
    const QString dir = qEnvironmentVariable("TOREVAL_SHOT_DIR");
    if (!dir.isEmpty())
        shot.save(dir + "/splash.png");
}

// A label set while no splash exists is dropped. showNewSplash starts again from the built-in
// starting text, not from the last text set.
void TestSplash::labelTextsFollowTheConnection()
{
    SplashController c;
    QVERIFY(c.splash());
    c.setLabel("正在连接数据库 .....");
    QCOMPARE(c.splash()->label()->text(), QStringLiteral("正在连接数据库 ....."));
    c.closeSplash();
    QVERIFY(!c.splash());
    c.setLabel("ignored while closed");
    c.showNewSplash();
    QCOMPARE(c.splash()->label()->text(), QStringLiteral("系统正在启动，请稍候 ....."));
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
