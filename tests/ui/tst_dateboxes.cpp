// Every date box of every window takes a whole date typed into it as it was typed: each box is
// entered the way Tab enters it, a date is typed, and the box shows that date afterwards. What
// the windows store or search with the typed dates is checked by the tests of each window.
#include "KeyTyping.h"
#include "RecordsTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/records/RecordEditor.h"
#include "ui/records/RecordListWindow.h"
#include "ui/records/TfrmAssetDel.h"
#include "ui/records/TfrmAssetDelTj.h"
#include "ui/records/TfrmAssetEdit.h"
#include "ui/records/TfrmFileRecEdit.h"
#include "ui/statistics/TDlgAssetCx.h"
#include "ui/statistics/TfrmAssetBGcxtj.h"
#include "ui/statistics/TfrmAssetDetailTJ.h"
#include "ui/statistics/TfrmAssetJYcxtj.h"
#include "ui/statistics/TfrmAssetNDzjtj.h"
#include "ui/statistics/TfrmAssetPJdetailTJ.h"
#include "ui/statistics/TfrmAssetWDdetailTJ.h"
#include "ui/statistics/TfrmAssetWXcxtj.h"
#include "ui/statistics/TfrmAssetZjtj.h"
#include "ui/statistics/TfrmCltStatCx.h"
#include "ui/users/TfrmRZlistGL.h"

#include <QCheckBox>
#include <QDateEdit>

#include <functional>

using namespace toreval;
using namespace toreval::test;

using WindowFactory = std::function<std::unique_ptr<QWidget>()>;
// Registers the factory type with Qt's meta-type system, so a QTest data column can hold it and
// QFETCH can copy it back out for each row.
Q_DECLARE_METATYPE(WindowFactory)

class TestDateBoxes : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every data row and needs the database engine. It builds a fresh records
    // environment with one asset and a main window, because the scrapping row reads the current
    // asset of TFrmMain::instance().
    void init();
    void cleanup();
    void everyDateBoxKeepsTheTypedDate_data();
    void everyDateBoxKeepsTheTypedDate();

private:
    // Owned by the test: it is created in init and deleted in cleanup for each row, so no row sees
    // another row's data or windows.
    RecordsEnv *m_env = nullptr;
};

void TestDateBoxes::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->addAsset("ZC-1", "一号电脑");
    m_env->makeMain();
}

void TestDateBoxes::cleanup()
{
    // Cleanup runs after every row, failed ones included, so the environment never outlives its
    // row.
    delete m_env;
    m_env = nullptr;
}

// Each row builds one window afresh and states how many QDateEdit children it must hold. A window
// that gains or loses a date box fails its row until the count here is changed with it.
void TestDateBoxes::everyDateBoxKeepsTheTypedDate_data()
{
    QTest::addColumn<WindowFactory>("make");
    QTest::addColumn<int>("boxes"); // date boxes the window holds
    // The factory is streamed before the count, in the order the two columns were added.
    auto add = [](const char *name, int boxes, WindowFactory make) { QTest::newRow(name) << make << boxes; };
    // Hands a record editor to the unique_ptr after calling prepare with the given mode; every
    // editor row uses mode 0, a null parent and an empty second argument.
    auto editor = [](auto *e, int mode) {
        e->prepare(mode);
        return std::unique_ptr<QWidget>(e);
    };
    // The asset card and document windows are not prepared through prepare: each is put into its
    // own NewMode first.
    add("asset card", 5, [] {
        auto card = std::make_unique<TfrmAssetEdit>();
        card->PrepareEditor(TfrmAssetEdit::NewMode);
        return std::unique_ptr<QWidget>(std::move(card));
    });
    add("change from list", 1, [editor] { return editor(new TfrmAssetBGedit(nullptr, {}), 0); });
    add("change from tab", 1, [editor] { return editor(new TfrmAssetBGedit1(nullptr, {}), 0); });
    add("repair from list", 2, [editor] { return editor(new TfrmAssetWXedit(nullptr, {}), 0); });
    add("repair from tab", 2, [editor] { return editor(new TfrmAssetWXedit1(nullptr, {}), 0); });
    add("loan from list", 2, [editor] { return editor(new TfrmAssetJYedit(nullptr, {}), 0); });
    add("loan from tab", 2, [editor] { return editor(new TfrmAssetJYedit1(nullptr, {}), 0); });
    add("return from list", 1, [editor] { return editor(new TfrmAssetGHedit(nullptr, {}), 0); });
    add("return from tab", 1, [editor] { return editor(new TfrmAssetGHedit1(nullptr, {}), 0); });
    add("document", 1, [] {
        auto w = std::make_unique<TfrmFileRecEdit>();
        w->PrepareEditor(TfrmFileRecEdit::NewMode);
        return std::unique_ptr<QWidget>(std::move(w));
    });
    add("scrapping", 1, [] { return std::unique_ptr<QWidget>(new TfrmAssetDel(CurrentAssetId(TFrmMain::instance()))); });
    add("scrapped assets", 2, [] { return std::unique_ptr<QWidget>(new TfrmAssetDelTj); });
    add("change list", 2, [] { return std::unique_ptr<QWidget>(new TfrmAssetBGman); });
    add("repair list", 2, [] { return std::unique_ptr<QWidget>(new TfrmAssetWXman); });
    add("loan list", 2, [] { return std::unique_ptr<QWidget>(new TfrmAssetJYman); });
    add("operation log", 2, [] { return std::unique_ptr<QWidget>(new TfrmRZlistGL); });
    add("monthly depreciation", 1, [] { return std::unique_ptr<QWidget>(new TfrmAssetZjtj); });
    add("annual depreciation", 1, [] { return std::unique_ptr<QWidget>(new TfrmAssetNDzjtj); });
    add("asset details", 5, [] { return std::unique_ptr<QWidget>(new TfrmAssetDetailTJ); });
    add("repair query", 4, [] { return std::unique_ptr<QWidget>(new TfrmAssetWXcxtj); });
    add("change query", 2, [] { return std::unique_ptr<QWidget>(new TfrmAssetBGcxtj); });
    add("loan query", 4, [] { return std::unique_ptr<QWidget>(new TfrmAssetJYcxtj); });
    // With zero boxes the row passes only if the window has no date box at all, and the typing
    // loop never runs.
    add("accessory query", 0, [] { return std::unique_ptr<QWidget>(new TfrmAssetPJdetailTJ); });
    add("document query", 2, [] { return std::unique_ptr<QWidget>(new TfrmAssetWDdetailTJ); });
    add("category chart", 1, [] { return std::unique_ptr<QWidget>(new TfrmCltStatCx); });
    add("advanced search", 10, [] { return std::unique_ptr<QWidget>(new TDlgAssetCx); });
}

void TestDateBoxes::everyDateBoxKeepsTheTypedDate()
{
    QFETCH(WindowFactory, make);
    QFETCH(int, boxes);
    // The factory runs here, after init, so the window is built against this row's environment.
    std::unique_ptr<QWidget> w = make();
    w->show();
    // The window must be shown and exposed so that entering a box and the key presses reach live
    // widgets.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Date boxes enabled by a tick box are enabled first.
    for (QCheckBox *box : w->findChildren<QCheckBox *>())
        box->setChecked(true);
    // findChildren searches recursively, so date boxes nested inside other widgets are counted and
    // typed into as well.
    const QList<QDateEdit *> dateBoxes = w->findChildren<QDateEdit *>();
    QCOMPARE(dateBoxes.size(), boxes);
    // A different date for every box, none of them today's.
    int n = 0;
    for (QDateEdit *box : dateBoxes) {
        // An unnamed box is reported by its parent widget's name, so a failure still points at a
        // part of the window.
        const QString name = box->objectName().isEmpty() ? box->parentWidget()->objectName() : box->objectName();
        // Every box must be enabled once all tick boxes have been ticked.
        QVERIFY2(box->isEnabled(), qPrintable(name));
        // Year cycles every 5 boxes, month every 12, and day is 10+n: n=0 gives 2019-01-10, n=1
        // gives 2020-02-11 and n=9 gives 2023-10-19. With at most 10 boxes the day stays at 19 or
        // below, which every month has.
        const QDate want(2019 + n % 5, 1 + n % 12, 10 + n);
        ++n;
        // The date is typed in the box's own display format, so a "yyyy-MM" box receives only
        // "2019-01".
        const QString format = box->displayFormat();
        QVERIFY2(typeDate(box, want.toString(format)), qPrintable(name));
        const QDate got = box->date();
        // The year is always checked. The month is checked only when the format shows one, and the
        // whole date only when it shows a day, so a month box may end up with any day.
        QCOMPARE(got.year(), want.year());
        if (format.contains(QLatin1Char('M')))
            QVERIFY2(got.month() == want.month(), qPrintable(name + QLatin1Char(' ') + got.toString(Qt::ISODate)));
        if (format.contains(QLatin1Char('d')))
            QVERIFY2(got == want, qPrintable(name + QLatin1Char(' ') + got.toString(Qt::ISODate)));
    }
}

QTEST_MAIN(TestDateBoxes)
#include "tst_dateboxes.moc"
