// Typing whole dates into the date boxes with real key presses.
#include "KeyTyping.h"
#include "TestSupport.h"

#include "ui/common/DateTyping.h"
#include "ui/records/CheckedDateEdit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace toreval;

namespace {
// Fails the running test when the box cannot be entered. QVERIFY here returns from this helper
// only, and the failure is still recorded.
void enter(QWidget *box)
{
    QVERIFY(toreval::test::enterControl(box));
}

// The data rows send "\n", "\t", "\b" and "\x1b" as Enter, Tab, Backspace and Esc through this
// helper.
void type(QWidget *box, const QString &keys)
{
    toreval::test::typeKeys(box, keys);
}
} // namespace

class TestDateTyping : public QObject
{
    Q_OBJECT
private slots:
    void parsesTypedDates_data();
    void parsesTypedDates();
    void typedDateReplacesTheWholeDate_data();
    void typedDateReplacesTheWholeDate();
    void enteringTheBoxSelectsTheWholeDate();
    void dateSetWhileFocusedStillTakesAWholeTypedDate();
    void checkedDateBoxTakesTypedDateAndTicks();
    void monthBoxTakesTypedMonth();
    void arrowsAndCalendarStillWork();
};

// Each row gives the typed text, the box's display format and the box's current date. An invalid
// expected QDate means the text must be rejected.
void TestDateTyping::parsesTypedDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("current");
    QTest::addColumn<QDate>("expected");
    const QString ymd = QStringLiteral("yyyy-MM-dd");
    // The current day is 31 so that the month box row shows the day being cut down to the month's
    // length.
    const QDate cur(2026, 12, 31);
    QTest::newRow("dashes") << "2024-03-15" << ymd << cur << QDate(2024, 3, 15);
    QTest::newRow("slashes short") << "2024/3/5" << ymd << cur << QDate(2024, 3, 5);
    QTest::newRow("mixed") << "2024-3/05" << ymd << cur << QDate(2024, 3, 5);
    QTest::newRow("compact") << "20240315" << ymd << cur << QDate(2024, 3, 15);
    QTest::newRow("leap day") << "2024-02-29" << ymd << cur << QDate(2024, 2, 29);
    // 2023 is not a leap year, so 29 February is rejected.
    QTest::newRow("no leap day") << "2023-02-29" << ymd << cur << QDate();
    QTest::newRow("month 13") << "2024-13-01" << ymd << cur << QDate();
    // A two-digit year is rejected instead of being widened.
    QTest::newRow("two-digit year") << "24-03-15" << ymd << cur << QDate();
    QTest::newRow("incomplete") << "2024-03" << ymd << cur << QDate();
    // A month box keeps the day as far as the month has it: 31 December -> 29 February.
    QTest::newRow("month box") << "2024-2" << "yyyy-MM" << cur << QDate(2024, 2, 29);
    // The current day 15 is kept: "202403" with current 2026-01-15 gives 2024-03-15.
    QTest::newRow("month box compact") << "202403" << "yyyy-MM" << QDate(2026, 1, 15) << QDate(2024, 3, 15);
    // A year box keeps month and day where it can: 2024-02-29 with year 2019, which has no 29
    // February, gives 2019-02-28.
    QTest::newRow("year box") << "2019" << "yyyy" << QDate(2024, 2, 29) << QDate(2019, 2, 28);
}

void TestDateTyping::parsesTypedDates()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QDate, current);
    QFETCH(QDate, expected);
    // parseTypedDate needs the current date because formats without a day or month take those
    // parts from it.
    QCOMPARE(parseTypedDate(text, format, current), expected);
}

void TestDateTyping::typedDateReplacesTheWholeDate_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");
    // The date every box starts with; rows that must not change the date expect it back.
    const QDate unchanged(2026, 12, 12);
    QTest::newRow("dashes") << "2024-03-15" << QDate(2024, 3, 15);
    QTest::newRow("slashes, Enter") << "2024/3/5\n" << QDate(2024, 3, 5);
    QTest::newRow("short month, Tab") << "2024-3-15\t" << QDate(2024, 3, 15);
    QTest::newRow("eight digits") << "20240315" << QDate(2024, 3, 15);
    // The Backspace removes the "4", leaving "2024-0", and "3-15" then completes "2024-03-15".
    QTest::newRow("backspace corrects") << "2024-04\b3-15" << QDate(2024, 3, 15);
    QTest::newRow("invalid date is dropped") << "2024-13-45" << unchanged;
    QTest::newRow("incomplete, Enter") << "2024-03\n" << unchanged;
    // After Esc, the Enter must not commit the partly typed "2024-03-1".
    QTest::newRow("Esc abandons") << "2024-03-1\x1b\n" << unchanged;
}

void TestDateTyping::typedDateReplacesTheWholeDate()
{
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QDateEdit(&window);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setDate(QDate(2026, 12, 12));
    EnableDateTyping(edit);
    // A second control follows the box, so a typed Tab has somewhere to take focus.
    auto *next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    enter(edit);
    type(edit, keys);
    QCOMPARE(edit->date(), expected);
    // The box's inner line edit must show the date in the box's format, so the text shown and the
    // stored date agree.
    QCOMPARE(edit->findChild<QLineEdit *>()->text(), expected.toString(QStringLiteral("yyyy-MM-dd")));
}

// Entering the box by Tab must select its whole text, so the first typed key replaces the date
// instead of editing one section.
void TestDateTyping::enteringTheBoxSelectsTheWholeDate()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    auto *edit = new QDateEdit(QDate(2026, 12, 12), &window);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    EnableDateTyping(edit);
    layout->addWidget(first);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    enter(first);
    QTest::keyClick(first, Qt::Key_Tab);
    // QTRY waits because focus and the selection both arrive through queued events.
    QTRY_VERIFY(edit->hasFocus());
    auto *line = edit->findChild<QLineEdit *>();
    QTRY_COMPARE(line->selectedText(), QStringLiteral("2026-12-12"));
}

void TestDateTyping::checkedDateBoxTakesTypedDateAndTicks()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new CheckedDateEdit(&window);
    layout->addWidget(box);
    // Loading a stored date of "1900-08-14" with a fallback date leaves the box unticked, as the
    // next check requires.
    box->setStoredDate(QStringLiteral("1900-08-14"), QDate(2026, 12, 12));
    QVERIFY(!box->isChecked());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    enter(box->dateEdit());
    type(box->dateEdit(), QStringLiteral("2024-03-15"));
    QCOMPARE(box->date(), QDate(2024, 3, 15));
    // Typing a date into an unticked box must tick it, and checkedDate must then return the typed
    // date.
    QVERIFY(box->isChecked());
    QCOMPARE(box->checkedDate(), QDate(2024, 3, 15));
}

void TestDateTyping::monthBoxTakesTypedMonth()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QDateEdit(QDate(2026, 12, 28), &window);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM"));
    EnableDateTyping(edit);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    enter(edit);
    type(edit, QStringLiteral("2024-03"));
    // The day 28 of the starting date is kept, because the month format shows no day.
    QCOMPARE(edit->date(), QDate(2024, 3, 28));
}

void TestDateTyping::arrowsAndCalendarStillWork()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new CheckedDateEdit(&window);
    layout->addWidget(box);
    box->setDate(QDate(2026, 12, 12));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(box->dateEdit()->calendarPopup());
    enter(box->dateEdit());
    // The arrow keys step the date as before typing was added.
    QTest::keyClick(box->dateEdit(), Qt::Key_Up);
    // Only a change is required, not which section the Up key stepped.
    QVERIFY(box->date() != QDate(2026, 12, 12));
    // The calendar pop-up's choice is taken.
    box->dateEdit()->calendarWidget()->setSelectedDate(QDate(2025, 7, 1));
    // Setting the selection and emitting clicked stands for a user picking a day in the pop-up;
    // QTRY allows the date to arrive after event processing.
    emit box->dateEdit()->calendarWidget()->clicked(QDate(2025, 7, 1));
    QTRY_COMPARE(box->date(), QDate(2025, 7, 1));
}

// QTEST_MAIN runs every private slot declared in the class, including the one defined below it.
QTEST_MAIN(TestDateTyping)

void TestDateTyping::dateSetWhileFocusedStillTakesAWholeTypedDate()
{
    // An edit window focuses its date box and then loads the record's date into it: the box
    // then selects only the year. Typing a whole date must still give that date.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QDateEdit(QDate(2020, 1, 1), &window);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    EnableDateTyping(edit);
    layout->addWidget(edit);
    layout->addWidget(new QLineEdit(&window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    enter(edit);
    // The date is set after the box has focus, and processEvents lets the resulting selection
    // settle before any key is typed.
    edit->setDate(QDate(2026, 12, 13));
    QCoreApplication::processEvents();
    // The trailing Tab leaves the box, so the typed date must be committed by then.
    type(edit, QStringLiteral("2026-12-10\t"));
    QCOMPARE(edit->date(), QDate(2026, 12, 10));
}

#include "tst_datetyping.moc"
