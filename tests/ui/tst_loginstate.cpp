// The login state (department scope, option values, formats) and the shared
// routines of the windows.
#include "TestSupport.h"

#include "db/Schema.h"
#include "ui/common/LoginState.h"
#include "ui/common/PubUnit.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// cleanup resets the shared LoginState after each test, so values set by one test never reach the
// next.
class TestLoginState : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void scopeCriteriaFiltersAssets_data();
    void scopeCriteriaFiltersAssets();
    void loadOptionValuesTakesFifteenRowsInOrder();
    void formatsFromDecimals_data();
    void formatsFromDecimals();
    void enableQueryButtonsStopsAtFirstMissingName();
    void applyImeNameTreatsTextControlsRecursively_data();
    void applyImeNameTreatsTextControlsRecursively();
    void drawBorder3D_data();
    void drawBorder3D();
    void isJpegFile_data();
    void isJpegFile();
    void loadJpegToBitmap();
};

void TestLoginState::cleanup()
{
    LoginState::instance().reset();
}

// The clause column is the exact SQL fragment expected, and names lists the assets it selects from
// the five rows inserted by the test.
void TestLoginState::scopeCriteriaFiltersAssets_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("clause");

    const QStringList all{"A1", "A2", "A3", "A4", "A5"};
    // Scope 0 adds no condition, so all five assets are found.
    QTest::newRow("0 all") << 0 << "设备科" << "'财务科'" << all << "";
    // Scope 1 binds the operator's own department as one value: A1 and A5 both belong to 设备科.
    QTest::newRow("1 own department") << 1 << "设备科" << "'财务科'" << QStringList{"A1", "A5"}
                                      << "and (a.F_useDept = ?) ";
    // The quote travels as a bound value, so it matches A4 without any escaping in the clause.
    QTest::newRow("1 own with a quote") << 1 << "O'Neil部" << "" << QStringList{"A4"} << "and (a.F_useDept = ?) ";
    // Scope 2 turns each quoted entry of the list into its own placeholder.
    QTest::newRow("2 listed") << 2 << "设备科" << "'财务科','办公室'" << QStringList{"A2", "A3"}
                              << "and (a.F_useDept in (?,?)) ";
    // A doubled quote inside an entry becomes a single quote, and the blank after the comma is
    // ignored, so the two entries match A4, A1 and A5.
    QTest::newRow("2 listed with a quote") << 2 << "" << "'O''Neil部', '设备科'" << QStringList{"A1", "A4", "A5"}
                                           << "and (a.F_useDept in (?,?)) ";
    // An empty list yields a condition that is always false, so nothing is found.
    QTest::newRow("2 empty list sees nothing") << 2 << "设备科" << "" << QStringList{} << "and (1=0) ";
    // Any scope other than 1 or 2, negative ones included, behaves like 0.
    QTest::newRow("other value is all") << 7 << "设备科" << "'财务科'" << all << "";
    QTest::newRow("negative value is all") << -1 << "设备科" << "" << all << "";
}

void TestLoginState::scopeCriteriaFiltersAssets()
{
    TOREVAL_REQUIRE_ENGINE();
    QFETCH(int, scope);
    QFETCH(QString, own);
    QFETCH(QString, listed);
    QFETCH(QStringList, names);
    QFETCH(QString, clause);

    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    Database &db = tdb.db();
    // 设备科 appears twice, so a single department can match more than one asset.
    const QStringList depts{"设备科", "财务科", "办公室", "O'Neil部", "设备科"};
    for (int i = 0; i < depts.size(); ++i)
        db.exec(QStringLiteral("insert into t_Assets(F_mainID,F_name,F_useDept,F_delFlag) values(0,?,?,0)"),
                {QStringLiteral("A%1").arg(i + 1), depts.at(i)});

    LoginState &s = LoginState::instance();
    s.DeptScope = scope;
    s.OperatorDept = own;
    s.PermittedDepts = listed;
    const ScopeCriteria criteria = s.scopeCriteria(QStringLiteral("a.F_useDept"));
    QCOMPARE(criteria.clause(), clause);
    // The clause begins with "and" and ends with a blank, so it fits between "(1=1) " and "order
    // by". Its values are bound in placeholder order.
    QSqlQuery q = db.exec(QStringLiteral("select a.F_name from t_Assets as a where (1=1) ") + criteria.clause() +
                              QStringLiteral("order by a.F_name"),
                          criteria.values());
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    QCOMPARE(found, names);
    // The default column is the asset's department.
    QCOMPARE(s.scopeCriteria().clause(), QString(clause).replace(QStringLiteral("a.F_useDept"), "F_useDept"));
}

// loadOptionValues reads the first 15 KeyValue rows by F_ID into OptionValues[1] to [15], replaces
// older values and rebuilds the formats. A read failure throws and changes nothing.
void TestLoginState::loadOptionValuesTakesFifteenRowsInOrder()
{
    TOREVAL_REQUIRE_ENGINE();
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    Database &db = tdb.db();
    QList<int> ids;
    QSqlQuery q = db.exec(QStringLiteral("select F_ID from KeyValue order by F_ID"));
    while (q.next())
        ids << q.value(0).toInt();
    // The test schema starts with exactly 15 KeyValue rows.
    QCOMPARE(ids.size(), 15);
    // Written in reverse so that the table's physical order differs from F_ID order.
    const QStringList values{"文本1", "文本2", "文本3", "文本4", "文本5", "文本6", "数值1", "数值2",
                             "数值3", "日期1", "日期2", "日期3", "2",     "4",     "0"};
    for (int i = 14; i >= 0; --i)
        db.exec(QStringLiteral("update KeyValue set F_Value = ? where F_ID = ?"), {values.at(i), ids.at(i)});
    // The extra row sorts after the fifteen, so it is not read, and optionValue(16) stays empty.
    db.exec(QStringLiteral("insert into KeyValue(F_Key,F_Value) values('extra','8')"));

    LoginState &s = LoginState::instance();
    // A value set before loading must be overwritten by the load.
    s.OptionValues[3] = QStringLiteral("stale");
    s.loadOptionValues(db);
    for (int n = 1; n <= 15; ++n)
        QCOMPARE(s.OptionValues[n], values.at(n - 1));
    QCOMPARE(s.optionValue(16), QString());
    // The formats follow values 13 to 15: quantity 2 gives "0.##", price 4 gives "￥,0.00##" and
    // amount 0 gives "￥,0.".
    QCOMPARE(s.QtyFormat, QStringLiteral("0.##"));
    QCOMPARE(s.PriceFormat, QStringLiteral("￥,0.00##"));
    QCOMPARE(s.AmountFormat, QStringLiteral("￥,0."));

    // A table that cannot be read leaves the values as they were.
    db.close();
    // A closed database makes the load throw DbError, and OptionValues keeps what the earlier load
    // put there.
    QVERIFY_THROWS_EXCEPTION(DbError, s.loadOptionValues(db));
    QCOMPARE(s.OptionValues[1], QStringLiteral("文本1"));
}

// Quantities get one '#' per decimal after "0.". Prices and amounts use '0' for the first two
// decimals and '#' for any beyond that: 3 gives "￥,0.00#" and 1 gives "￥,0.0".
void TestLoginState::formatsFromDecimals_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("qtyFormat");
    QTest::addColumn<QString>("priceFormat");
    QTest::addColumn<QString>("amountFormat");

    QTest::newRow("typical") << "2" << "2" << "2" << "0.##" << "￥,0.00" << "￥,0.00";
    QTest::newRow("none") << "0" << "0" << "0" << "0." << "￥,0." << "￥,0.";
    QTest::newRow("one and three") << "1" << "1" << "3" << "0.#" << "￥,0.0" << "￥,0.00#";
    // Blanks and non-numeric text count as 0, while blanks around a number are ignored, so " 3 "
    // counts as 3.
    QTest::newRow("blank and text count as 0") << " " << "abc" << " 3 " << "0." << "￥,0." << "￥,0.00#";
}

void TestLoginState::formatsFromDecimals()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    LoginState &s = LoginState::instance();
    s.OptionValues[13] = qty;
    s.OptionValues[14] = price;
    s.OptionValues[15] = amount;
    // rebuildFormats reads only OptionValues 13, 14 and 15.
    s.rebuildFormats();
    QTEST(s.QtyFormat, "qtyFormat");
    QTEST(s.PriceFormat, "priceFormat");
    QTEST(s.AmountFormat, "amountFormat");
}

// EnableQueryButtons looks names up in the order tbFirst, tbPrior, tbNext, tbLast, tbPrint, tbSet
// and so on. It accepts widgets or actions and stops at the first name it cannot find.
void TestLoginState::enableQueryButtonsStopsAtFirstMissingName()
{
    // tbNext is missing: tbFirst and tbPrior change, the rest stay.
    QWidget window;
    auto *bar = new QToolBar(&window);
    auto *first = new QToolButton(bar);
    first->setObjectName("tbFirst");
    auto *prior = new QAction(&window);
    prior->setObjectName("tbPrior");
    bar->addAction(prior);
    auto *last = new QToolButton(bar);
    last->setObjectName("tbLast");
    auto *print = new QPushButton(&window);
    print->setObjectName("tbPrint");
    auto *expert = new QAction(&window);
    expert->setObjectName("tbExpert");

    // With tbNext missing, only tbFirst and tbPrior, the names before it, are disabled.
    EnableQueryButtons(&window, false);
    QVERIFY(!first->isEnabled());
    QVERIFY(!prior->isEnabled());
    QVERIFY(last->isEnabled());
    QVERIFY(print->isEnabled());
    QVERIFY(expert->isEnabled());

    auto *next = new QToolButton(bar);
    next->setObjectName("tbNext");
    // Now tbNext through tbPrint are found, and the walk stops at the missing tbSet, so tbExpert
    // keeps its state.
    EnableQueryButtons(&window, false);
    QVERIFY(!next->isEnabled());
    QVERIFY(!last->isEnabled());
    QVERIFY(!print->isEnabled());
    QVERIFY(expert->isEnabled()); // tbSet is missing
    EnableQueryButtons(&window, true);
    QVERIFY(first->isEnabled() && prior->isEnabled() && next->isEnabled() && last->isEnabled() &&
            print->isEnabled());

    // Without tbFirst nothing changes.
    QWidget other;
    auto *otherPrior = new QToolButton(&other);
    otherPrior->setObjectName("tbPrior");
    EnableQueryButtons(&other, false);
    QVERIFY(otherPrior->isEnabled());
}

// A name made only of blanks counts as no input method.
void TestLoginState::applyImeNameTreatsTextControlsRecursively_data()
{
    QTest::addColumn<QString>("imeName");
    QTest::newRow("input method chosen") << "fcitx-pinyin";
    QTest::newRow("no input method") << "   ";
}

// Chinese-mode text controls lose ImhPreferLatin and receive the imeName property when a method is
// chosen, or gain ImhPreferLatin when none is. Other text controls gain ImhPreferLatin on top of
// their own hints, and non-text controls are left alone, at any depth.
void TestLoginState::applyImeNameTreatsTextControlsRecursively()
{
    QFETCH(QString, imeName);
    const bool chosen = !imeName.trimmed().isEmpty();
    LoginState::instance().ImeName = imeName;

    QWidget window;
    auto *name = new QLineEdit(&window); // Chinese mode, directly on the window
    name->setProperty("imeChinese", true);
    name->setInputMethodHints(Qt::ImhPreferLatin);
    auto *code = new QLineEdit(&window); // not Chinese mode; keeps its own hint
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *group = new QGroupBox(&window);
    auto *inner = new QWidget(group);
    auto *memo = new QTextEdit(inner); // Chinese mode, two containers down
    memo->setProperty("imeChinese", true);
    auto *plain = new QPlainTextEdit(group);
    plain->setProperty("imeChinese", true);
    auto *combo = new QComboBox(inner);
    combo->setEditable(true);
    auto *grid = new QTableView(group);
    grid->setProperty("imeChinese", true);
    auto *button = new QPushButton(inner); // not a text control
    button->setProperty("imeChinese", true);
    button->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *spin = new QSpinBox(group); // not a text control, nor its editor
    // The spin box's inner line edit is recorded to show that ApplyImeName does not reach into it.
    const Qt::InputMethodHints spinEditorHints = spin->findChild<QLineEdit *>()->inputMethodHints();
    // Text edits carry their own multi-line hint, which stays.
    const Qt::InputMethodHints memoOwn = memo->inputMethodHints() & ~Qt::InputMethodHints(Qt::ImhPreferLatin);
    const Qt::InputMethodHints plainOwn = plain->inputMethodHints() & ~Qt::InputMethodHints(Qt::ImhPreferLatin);

    ApplyImeName(&window);

    const Qt::InputMethodHints chinese = chosen ? Qt::ImhNone : Qt::ImhPreferLatin;
    QCOMPARE(name->inputMethodHints(), chinese);
    QCOMPARE(memo->inputMethodHints(), chinese | memoOwn);
    QCOMPARE(plain->inputMethodHints(), chinese | plainOwn);
    QCOMPARE(grid->inputMethodHints(), chinese);
    QCOMPARE(name->property("imeName").toString(), chosen ? QStringLiteral("fcitx-pinyin") : QString());
    // An ordinary text control keeps its own hint and gains ImhPreferLatin.
    QCOMPARE(code->inputMethodHints(), Qt::ImhDigitsOnly | Qt::ImhPreferLatin);
    QCOMPARE(combo->inputMethodHints(), Qt::ImhPreferLatin);
    QCOMPARE(combo->lineEdit()->inputMethodHints(), Qt::ImhPreferLatin);
    QVERIFY(!code->property("imeName").isValid());
    // The imeChinese property is ignored on a control that is not a text control.
    QCOMPARE(button->inputMethodHints(), Qt::ImhDigitsOnly);
    QVERIFY(!button->property("imeName").isValid());
    QCOMPARE(spin->findChild<QLineEdit *>()->inputMethodHints(), spinEditorHints);

    // Applied again after the input method is cleared, Chinese-mode controls
    // fall back to no preference.
    LoginState::instance().ImeName.clear();
    ApplyImeName(&window);
    QCOMPARE(name->inputMethodHints(), Qt::ImhPreferLatin);
    QVERIFY(!name->property("imeName").isValid());
}

// Style 1 is raised, with white on the top and left edges and gray on the bottom and right. Any
// other style is sunk, with the colours swapped.
void TestLoginState::drawBorder3D_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QRgb>("first");
    QTest::addColumn<QRgb>("second");
    QTest::newRow("raised") << 1 << qRgb(255, 255, 255) << qRgb(128, 128, 128);
    QTest::newRow("sunk") << 2 << qRgb(128, 128, 128) << qRgb(255, 255, 255);
    QTest::newRow("any other style is sunk") << 0 << qRgb(128, 128, 128) << qRgb(255, 255, 255);
}

// The frame is drawn on pixels from left to left plus width and from top to top plus height, both
// inclusive. With 2, 3, 10, 12 that is x 2 to 14 and y 3 to 13.
void TestLoginState::drawBorder3D()
{
    QFETCH(int, style);
    QFETCH(QRgb, first);
    QFETCH(QRgb, second);
    const QRgb background = qRgb(0, 0, 255);
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter p(&image);
        // left 2, top 3, height 10, width 12: right 14, bottom 13.
        DrawBorder3D(&p, 2, 3, style, 10, 12);
    }
    // The alpha byte is masked off, so only the RGB parts are compared.
    auto at = [&](int x, int y) { return image.pixel(x, y) & 0xffffff; };
    for (int x = 2; x <= 14; ++x) {
        QCOMPARE(at(x, 3), first & 0xffffff);  // top edge, both corners
        QCOMPARE(at(x, 13), second & 0xffffff); // bottom edge, both corners
    }
    for (int y = 4; y <= 12; ++y) {
        QCOMPARE(at(2, y), first & 0xffffff);   // left edge
        QCOMPARE(at(14, y), second & 0xffffff); // right edge
    }
    // Nothing inside or outside the frame.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (x < 2 || x > 14 || y < 3 || y > 13 || (x > 2 && x < 14 && y > 3 && y < 13))
                QVERIFY2(at(x, y) == (background & 0xffffff), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

// Only the last suffix counts, matched without regard to case against jpg or jpeg.
void TestLoginState::isJpegFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("jpeg");
    QTest::newRow("jpg") << "/p/a.jpg" << true;
    QTest::newRow("JPEG upper case") << "/p/b.JPEG" << true;
    QTest::newRow("mixed") << "c.Jpg" << true;
    QTest::newRow("png") << "/p/a.png" << false;
    QTest::newRow("jpg inside the name") << "/p/a.jpg.bmp" << false;
    QTest::newRow("no extension") << "/p/jpg" << false;
    // A dot in a folder name is not an extension.
    QTest::newRow("dot in the folder only") << "/p.jpg/a" << false;
    QTest::newRow("jpe") << "a.jpe" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLoginState::isJpegFile()
{
    QFETCH(QString, path);
    QTEST(IsJpegFile(path), "jpeg");
}

// A saved JPEG loads into both an image and a pixmap of the same size. A tolerance of 10 covers
// the colour changes of lossy compression.
void TestLoginState::loadJpegToBitmap()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pic.jpg");
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(qRgb(200, 30, 30));
    QVERIFY(source.save(file, "JPEG"));

    QImage image;
    QPixmap bitmap;
    QVERIFY(LoadJpegToBitmap(file, image, bitmap));
    QCOMPARE(image.size(), QSize(40, 20));
    QCOMPARE(bitmap.size(), QSize(40, 20));
    const QColor c = image.pixelColor(10, 10);
    QVERIFY(qAbs(c.red() - 200) < 10 && qAbs(c.green() - 30) < 10);

    // A missing file returns false and leaves both outputs null, even though they held a picture
    // from the previous call.
    QVERIFY(!LoadJpegToBitmap(dir.filePath("missing.jpg"), image, bitmap));
    QVERIFY(image.isNull() && bitmap.isNull());
}

QTEST_MAIN(TestLoginState)
#include "tst_loginstate.moc"
