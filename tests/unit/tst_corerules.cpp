/*
 * Table-driven checks for small core rules. They cover the placeholder date that stands for "no
 * date" and how dates display, the period heading of reports, and the department scope that
 * becomes a parameterised SQL fragment with its quoted department list. They also cover the
 * acceptance rules for e-mail addresses and home pages. Each _data slot fills rows for the
 * same-named slot, which runs the call under test and compares with QCOMPARE; storageAndExport,
 * deptListRoundTrip and mailto check fixed values directly.
 */
#include "core/DeptScope.h"
#include "core/EmailRule.h"
#include "core/EmptyDate.h"
#include "core/PeriodText.h"

#include <QtTest>

using namespace toreval;

// Lets std::optional<QDate> serve as a QTest column, so a period bound can be left unticked in the
// data rows.
Q_DECLARE_METATYPE(std::optional<QDate>)

class TestCoreRules : public QObject
{
    Q_OBJECT

private slots:
    void emptyDateConstants();
    void shownEmptyDate_data();
    void shownEmptyDate();
    void shownEmptyText_data();
    void shownEmptyText();
    void storageAndExport();

    void periodText_data();
    void periodText();

    void deptScope_data();
    void deptScope();
    void deptListParsing_data();
    void deptListParsing();
    void deptListRoundTrip();

    void email_data();
    void email();
    void mailto();
    void homepage_data();
    void homepage();
};

// Pins the text constants and their QDate forms together. The stored empty date and the open lower
// bound are the same day, and the shown-empty threshold is one year after it.
void TestCoreRules::emptyDateConstants()
{
    QCOMPARE(QString::fromLatin1(kEmptyDateText), QStringLiteral("1900-08-14"));
    QCOMPARE(QString::fromLatin1(kShownEmptyBelowText), QStringLiteral("1901-08-14"));
    QCOMPARE(QString::fromLatin1(kOpenLowerBoundText), QStringLiteral("1900-08-14"));
    QCOMPARE(QString::fromLatin1(kOpenUpperBoundText), QStringLiteral("3000-08-14"));
    QCOMPARE(emptyDate(), QDate(1900, 8, 14));
    QCOMPARE(openLowerBoundDate(), QDate(1900, 8, 14));
    QCOMPARE(openUpperBoundDate(), QDate(3000, 8, 14));
}

void TestCoreRules::shownEmptyDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("shown");

    // Any date before 1901-08-14 reads as empty and displays as "", not only the stored
    // placeholder. The threshold day itself and later dates display as yyyy-MM-dd, and an invalid
    // QDate also reads as empty.
    QTest::newRow("stored empty date") << QDate(1900, 8, 14) << true << "";
    QTest::newRow("day before threshold") << QDate(1901, 8, 13) << true << "";
    QTest::newRow("threshold itself is shown") << QDate(1901, 8, 14) << false << "1901-08-14";
    QTest::newRow("ordinary date") << QDate(2024, 5, 1) << false << "2024-05-01";
    QTest::newRow("upper bound") << QDate(3000, 8, 14) << false << "3000-08-14";
    QTest::newRow("invalid date") << QDate() << true << "";
}

void TestCoreRules::shownEmptyDate()
{
    QFETCH(QDate, date);
    QFETCH(bool, empty);
    QFETCH(QString, shown);
    // Both calls must agree: a date counted as empty always displays as the empty string.
    QCOMPARE(isShownEmpty(date), empty);
    QCOMPARE(displayDate(date), shown);
}

void TestCoreRules::shownEmptyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("shown");

    // The text overloads trim blanks and drop any time part after a space or 'T' before applying
    // the same threshold. So "1900-08-14 00:00:00" is empty and "2024-05-01T00:00:00" shows as
    // 2024-05-01; blank text counts as empty.
    QTest::newRow("stored empty date") << "1900-08-14" << true << "";
    QTest::newRow("with a time") << "1900-08-14 00:00:00" << true << "";
    QTest::newRow("day before threshold") << "1901-08-13" << true << "";
    QTest::newRow("threshold itself") << "1901-08-14" << false << "1901-08-14";
    QTest::newRow("ordinary with time") << "2024-05-01T00:00:00" << false << "2024-05-01";
    QTest::newRow("padded") << " 2024-05-01 " << false << "2024-05-01";
    QTest::newRow("empty text") << "" << true << "";
    QTest::newRow("blank text") << "   " << true << "";
}

void TestCoreRules::shownEmptyText()
{
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QFETCH(QString, shown);
    QCOMPARE(isShownEmpty(text), empty);
    QCOMPARE(displayDate(text), shown);
}

void TestCoreRules::storageAndExport()
{
    // An invalid date is stored as the placeholder rather than blank, and real dates are written
    // zero-padded, so 2024-01-09 keeps its leading zeros.
    QCOMPARE(storageDate(QDate()), QStringLiteral("1900-08-14"));
    QCOMPARE(storageDate(QDate(2024, 1, 9)), QStringLiteral("2024-01-09"));

    // isEmptyDateText trims and matches only the exact placeholder day, so the next day is not
    // empty text. Unlike the display rule, a null string is not empty text either.
    QVERIFY(isEmptyDateText(QStringLiteral(" 1900-08-14 ")));
    QVERIFY(!isEmptyDateText(QStringLiteral("1900-08-15")));
    QVERIFY(!isEmptyDateText(QString()));
}

void TestCoreRules::periodText_data()
{
    QTest::addColumn<std::optional<QDate>>("from");
    QTest::addColumn<std::optional<QDate>>("to");
    QTest::addColumn<QString>("expected");

    // An empty optional means the bound was not ticked; each open side gets its own fixed wording
    // instead of a date.
    const std::optional<QDate> open;
    // Ticked dates are written with a four-digit year and a two-digit month and day, so 2023-05-09
    // keeps its zeros in the heading.
    QTest::newRow("both ticked") << std::optional<QDate>(QDate(2024, 1, 1))
                                 << std::optional<QDate>(QDate(2024, 12, 31))
                                 << "统计日期：自 2024年01月01日 至 2024年12月31日";
    QTest::newRow("neither ticked") << open << open << "统计日期：自 启用系统 至 记帐最后一天";
    QTest::newRow("only from") << std::optional<QDate>(QDate(2023, 5, 9)) << open
                               << "统计日期：自 2023年05月09日 至 记帐最后一天";
    QTest::newRow("only to") << open << std::optional<QDate>(QDate(2025, 10, 3))
                             << "统计日期：自 启用系统 至 2025年10月03日";
    // A ticked but invalid date produces the same wording as an unticked one.
    QTest::newRow("invalid date counts as open")
        << std::optional<QDate>(QDate()) << open << "统计日期：自 启用系统 至 记帐最后一天";
}

void TestCoreRules::periodText()
{
    QFETCH(std::optional<QDate>, from);
    QFETCH(std::optional<QDate>, to);
    QFETCH(QString, expected);
    QCOMPARE(makePeriodText(from, to), expected);
}

// Scope 1 restricts to the user's own department and scope 2 to the listed ones; any other value,
// negatives included, adds no restriction.
void TestCoreRules::deptScope_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QVariantList>("values");

    // The column name is passed in, so callers can qualify it with a table alias, as the
    // a.F_useDept rows show.
    const QString col = QStringLiteral("F_useDept");
    // The clause starts with "and (" and ends with a space so it can be appended to an existing
    // WHERE. With no restriction it is empty and has no values.
    QTest::newRow("all departments") << 0 << "设备科"
                                     << "'财务科'" << col << "" << QVariantList();
    QTest::newRow("unknown scope behaves as all") << 7 << "设备科"
                                                  << "'财务科'" << col << "" << QVariantList();
    QTest::newRow("negative scope behaves as all") << -1 << "设备科"
                                                   << "" << col << "" << QVariantList();
    // Own scope ignores the list and binds the own department to a single placeholder.
    QTest::newRow("own department") << 1 << "设备科"
                                    << "'财务科'" << col << "and (F_useDept = ?) "
                                    << QVariantList{QStringLiteral("设备科")};
    QTest::newRow("own department, alias") << 1 << "设备科"
                                           << "" << QStringLiteral("a.F_useDept") << "and (a.F_useDept = ?) "
                                           << QVariantList{QStringLiteral("设备科")};
    // Listed scope parses the list text and gives one "?" per name, bound in list order.
    QTest::newRow("listed departments") << 2 << "设备科"
                                        << "'设备科','财务科'" << col << "and (F_useDept in (?,?)) "
                                        << QVariantList{QStringLiteral("设备科"), QStringLiteral("财务科")};
    QTest::newRow("listed, one, alias")
        << 2 << ""
        << "'行政部'" << QStringLiteral("a.F_useDept") << "and (a.F_useDept in (?)) "
        << QVariantList{QStringLiteral("行政部")};
    // A doubled quote in the list text is undone before binding, so the bound value holds one
    // quote and the name never enters the SQL text itself.
    QTest::newRow("listed with a quote in a name")
        << 2 << ""
        << "'O''Brien','IT'" << col << "and (F_useDept in (?,?)) "
        << QVariantList{QStringLiteral("O'Brien"), QStringLiteral("IT")};
    // An empty list matches no asset instead of giving an invalid statement.
    QTest::newRow("listed, empty list") << 2 << "设备科"
                                        << "" << col << "and (1=0) " << QVariantList();
    // An empty or blank list gives the always-false 1=0 instead of an empty in (), so nothing is
    // selected and there are no values to bind.
    QTest::newRow("listed, blank list") << 2 << "设备科"
                                        << "  " << col << "and (1=0) " << QVariantList();
}

void TestCoreRules::deptScope()
{
    QFETCH(int, scope);
    QFETCH(QString, own);
    QFETCH(QString, list);
    QFETCH(QString, column);
    QFETCH(QString, clause);
    QFETCH(QVariantList, values);

    // Built from scope, own department and raw list text; clause and values are read separately
    // and must stay in step.
    const DeptScope deptScope(scope, own, list);
    QCOMPARE(deptScope.clause(column), clause);
    QCOMPARE(deptScope.values(), values);
    // The placeholder count must equal the value count, or binding the values would fail or shift
    // them.
    QCOMPARE(deptScope.clause(column).count(QLatin1Char('?')), values.size());
}

void TestCoreRules::deptListParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    // Parsing is lenient. Blanks around names go and blanks inside stay. Two quotes inside a
    // quoted name mean one quote, and commas inside quotes belong to the name. Unquoted names are
    // split on commas and trimmed.
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one") << "'设备科'" << QStringList{"设备科"};
    QTest::newRow("two") << "'设备科','财务科'" << QStringList{"设备科", "财务科"};
    QTest::newRow("blanks around") << " '设备科' , '财务科' " << QStringList{"设备科", "财务科"};
    QTest::newRow("blank inside a name kept") << "'一 车间'" << QStringList{"一 车间"};
    QTest::newRow("escaped quote") << "'O''Brien'" << QStringList{"O'Brien"};
    QTest::newRow("comma inside quotes") << "'A,B','C'" << QStringList{"A,B", "C"};
    // In 'A''' the inner pair is an escaped quote and the last quote closes the name, giving A'.
    QTest::newRow("escaped quote at the end") << "'A'''" << QStringList{"A'"};
    QTest::newRow("unquoted names") << "设备科, 财务科" << QStringList{"设备科", "财务科"};
    // A missing closing quote keeps the rest of the text as the last name instead of dropping it.
    QTest::newRow("unterminated quote") << "'设备科" << QStringList{"设备科"};
}

void TestCoreRules::deptListParsing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(DeptScope::parseDeptList(text), names);
}

// formatDeptList quotes every name, doubles inner quotes and joins with bare commas. Parsing its
// output must give back the same names, including one that contains a comma.
void TestCoreRules::deptListRoundTrip()
{
    const QStringList names{QStringLiteral("设备科"), QStringLiteral("O'Brien"), QStringLiteral("A,B")};
    const QString text = DeptScope::formatDeptList(names);
    QCOMPARE(text, QStringLiteral("'设备科','O''Brien','A,B'"));
    QCOMPARE(DeptScope::parseDeptList(text), names);
}

void TestCoreRules::email_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    // The rows pin these rules. Before @ only ASCII letters, digits, dot, hyphen and underscore
    // are accepted, and something must precede @. No two dots may stand in a row anywhere. The
    // domain needs at least four characters and a dot, and the text after its first dot must be at
    // least three characters long. Blanks are not trimmed.
    QTest::newRow("ordinary") << "info@example.com" << true;
    QTest::newRow("allowed punctuation") << "a.b-c_d@mail-1.example.org" << true;
    QTest::newRow("three after the dot") << "x@abc.com" << true;
    QTest::newRow("only two after the dot") << "x@abc.cn" << false;
    // Counting starts at the first dot and includes any later dots, so cd.efg and cde.fg both pass
    // while abc.cn fails.
    QTest::newRow("all characters after the first dot count") << "x@ab.cd.efg" << true;
    QTest::newRow("three after first dot, two after last") << "x@ab.cde.fg" << true;
    QTest::newRow("double dot") << "a..b@example.com" << false;
    QTest::newRow("double dot in domain") << "ab@example..com" << false;
    QTest::newRow("no at") << "example.com" << false;
    QTest::newRow("nothing before at") << "@example.com" << false;
    QTest::newRow("domain of three characters") << "a@b.c" << false;
    // ".com" has four characters and a dot, so it passes even though nothing precedes the dot.
    QTest::newRow("domain of four, dot first") << "a@.com" << true;
    QTest::newRow("no dot in domain") << "a@examplecom" << false;
    QTest::newRow("blank inside") << "a b@example.com" << false;
    QTest::newRow("leading blank") << " a@example.com" << false;
    QTest::newRow("non-ASCII letter") << "张三@example.com" << false;
    QTest::newRow("plus sign") << "a+b@example.com" << false;
    // A second @ after the first is accepted.
    QTest::newRow("second at in domain") << "a@b@example.com" << true;
    QTest::newRow("empty") << "" << false;
}

void TestCoreRules::email()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(isValidEmail(address), valid);
}

void TestCoreRules::mailto()
{
    // The address is trimmed and wrapped as mailto:...?subject. An address failing isValidEmail,
    // such as one ending in .cn, and an empty one both give a null QString.
    QCOMPARE(mailtoText(QStringLiteral("  info@example.com ")),
             QStringLiteral("mailto:info@example.com?subject"));
    QCOMPARE(mailtoText(QStringLiteral("info@example.cn")), QString());
    QCOMPARE(mailtoText(QString()), QString());
}

void TestCoreRules::homepage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");

    // The shown text keeps an http or https prefix as typed, in any letter case; otherwise it
    // prefixes a bare host with "http:" and two backslashes. The URL form turns the backslashes
    // into slashes, and QUrl lower-cases scheme and host.
    QTest::newRow("bare host") << " www.example.com " << QStringLiteral("http:\\\\www.example.com")
                               << "http://www.example.com";
    QTest::newRow("already http") << "http://www.example.com/a"
                                  << "http://www.example.com/a"
                                  << "http://www.example.com/a";
    QTest::newRow("http with backslashes")
        << QStringLiteral("http:\\\\www.example.com") << QStringLiteral("http:\\\\www.example.com")
        << "http://www.example.com";
    QTest::newRow("https kept") << "https://www.example.com"
                                << "https://www.example.com"
                                << "https://www.example.com";
    QTest::newRow("upper-case scheme kept") << "HTTP://WWW.EXAMPLE.COM"
                                            << "HTTP://WWW.EXAMPLE.COM"
                                            << "http://www.example.com";
    // Blank input gives empty text and an empty URL.
    QTest::newRow("empty") << "   "
                           << ""
                           << "";
}

void TestCoreRules::homepage()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, url);
    QCOMPARE(homepageText(typed), text);
    // The URL is compared through toString, so QUrl's normalisation is part of the expectation.
    QCOMPARE(homepageUrl(typed).toString(), url);
}

// Generates main without a QApplication; these rules need no event loop.
QTEST_APPLESS_MAIN(TestCoreRules)
#include "tst_corerules.moc"
