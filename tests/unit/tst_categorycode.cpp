/*
 * Table-driven checks for the category code helpers. Codes are strings of three-digit groups, one
 * group per level. The rows pin how prefixForNext picks the part a new code keeps, how
 * nextCodeFromMax extends or increments the highest existing code, and how category paths of
 * backslash-separated names are built. Each _data slot fills rows that the same-named slot fetches
 * with QFETCH and compares with QCOMPARE, so a new case needs only a new row.
 */
#include "core/CategoryCode.h"

#include <QtTest>

using namespace toreval;

// Registers std::optional<QString> with the meta-type system so it can be a QTest column type;
// addColumn and QFETCH for the nextCode expectations need this.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCategoryCode : public QObject
{
    Q_OBJECT

private slots:
    void prefix_data();
    void prefix();
    void nextCode_data();
    void nextCode();
    void path_data();
    void path();
    void childPath_data();
    void childPath();
};

// Mode 1 asks for a sibling and drops the last three-digit group; mode 2 asks for a child and
// keeps the whole code.
void TestCategoryCode::prefix_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sibling of second level") << "001002" << 1 << "001";
    QTest::newRow("sibling of first level") << "005" << 1 << "";
    QTest::newRow("child of first level") << "001" << 2 << "001";
    QTest::newRow("child of third level") << "001002003" << 2 << "001002003";
    // The root may be written as an empty code or as "000"; both give an empty prefix, so
    // first-level children carry no parent group.
    QTest::newRow("child of the root, empty code") << "" << 2 << "";
    QTest::newRow("child of the root code") << "000" << 2 << "";
}

void TestCategoryCode::prefix()
{
    QFETCH(QString, code);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(prefixForNext(code, mode), expected);
}

void TestCategoryCode::nextCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("maxCode");
    QTest::addColumn<int>("mode");
    QTest::addColumn<std::optional<QString>>("expected");

    // A default-constructed optional holds no value and stands for "no code can be made".
    const std::optional<QString> refused;
    using S = std::optional<QString>;

    // Sibling mode: max is the highest code of the level under the same parent.
    QTest::newRow("next sibling after 001007") << "001002"
                                               << "001007" << 1 << S("001008");
    // When the code is the only one on its level, max equals the code and its last group goes from
    // 002 to 003.
    QTest::newRow("next sibling, only itself") << "001002"
                                               << "001002" << 1 << S("001003");
    QTest::newRow("first level after 005") << "001"
                                           << "005" << 1 << S("006");
    // Incrementing keeps three digits with leading zeros, so 099 becomes 100 and 009 becomes 010
    // under the same prefix.
    QTest::newRow("carry 099 to 100") << "001"
                                      << "099" << 1 << S("100");
    QTest::newRow("carry 009 to 010") << "002009"
                                      << "002009" << 1 << S("002010");
    QTest::newRow("998 gives 999") << "001"
                                   << "998" << 1 << S("999");
    // 999 is the last value a group can hold; instead of widening to four digits the call returns
    // no code.
    QTest::newRow("sibling level full") << "001"
                                        << "999" << 1 << refused;
    // Only the last group of the max decides: 001002999 is refused even though its upper groups
    // are small.
    QTest::newRow("deep level full") << "001002003"
                                     << "001002999" << 1 << refused;
    // With an empty max the result is the bare group 001, without the parent's 001 prefix.
    QTest::newRow("sibling with nothing found") << "001002"
                                                << "" << 1 << S("001");

    // Child mode: max is the parent itself when it has no child yet.
    QTest::newRow("first child of 001") << "001"
                                        << "001" << 2 << S("001001");
    // Once a child exists, max is the deepest code and its last group is incremented under the
    // parent's prefix.
    QTest::newRow("child after 001003") << "001"
                                        << "001003" << 2 << S("001004");
    QTest::newRow("first child of a third level") << "001002003"
                                                  << "001002003" << 2 << S("001002003001");
    // The root as "" and as "000" behave alike: an empty max gives 001, and a max of 002 gives
    // 003.
    QTest::newRow("first child of the root") << ""
                                             << "" << 2 << S("001");
    QTest::newRow("first child of the root code") << "000"
                                                  << "" << 2 << S("001");
    QTest::newRow("child of the root after 002") << ""
                                                 << "002" << 2 << S("003");
    QTest::newRow("child of the root code after 002") << "000"
                                                      << "002" << 2 << S("003");
    // 001999 has no successor under 001, so child mode refuses just as sibling mode does.
    QTest::newRow("child level full") << "001"
                                      << "001999" << 2 << refused;
    QTest::newRow("root level full") << ""
                                     << "999" << 2 << refused;

    // A stored code whose last group is not three digits cannot be continued.
    QTest::newRow("not digits") << "001"
                                << "00A" << 1 << refused;
}

// Whole optionals are compared, so a refused case passes only when the result holds no value, not
// when it holds an empty string.
void TestCategoryCode::nextCode()
{
    QFETCH(QString, code);
    QFETCH(QString, maxCode);
    QFETCH(int, mode);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(nextCodeFromMax(code, maxCode, mode), expected);
}

void TestCategoryCode::path_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");

    // Each "\\\\" literal holds two backslash characters: the root path is just those two, and the
    // first name follows them directly.
    QTest::newRow("root") << QStringList() << QStringLiteral("\\\\");
    QTest::newRow("first level") << QStringList{"电子设备"} << QStringLiteral("\\\\电子设备");
    // Names below the first level are joined by a single backslash.
    QTest::newRow("second level") << QStringList{"A", "B"} << QStringLiteral("\\\\A\\B");
    QTest::newRow("third level") << QStringList{"A", "B", "C"} << QStringLiteral("\\\\A\\B\\C");
    // A name starting with a backslash would give three in a row; they collapse to two.
    QTest::newRow("triple collapses") << QStringList{"\\A"} << QStringLiteral("\\\\A");
}

void TestCategoryCode::path()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(categoryPath(names), expected);
}

void TestCategoryCode::childPath_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // A root parent gets the name appended with no extra separator; any other parent gets one
    // backslash and then the name.
    QTest::newRow("under the root") << QStringLiteral("\\\\") << "A" << QStringLiteral("\\\\A");
    // The parent is trimmed before it is recognised as the root, so the surrounding blanks also
    // vanish from the result.
    QTest::newRow("under the root, padded") << QStringLiteral(" \\\\ ") << "A" << QStringLiteral("\\\\A");
    QTest::newRow("under first level") << QStringLiteral("\\\\A") << "B" << QStringLiteral("\\\\A\\B");
    QTest::newRow("under second level") << QStringLiteral("\\\\A\\B") << "C" << QStringLiteral("\\\\A\\B\\C");
}

void TestCategoryCode::childPath()
{
    QFETCH(QString, parent);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(childCategoryPath(parent, name), expected);
}

// Generates main without creating a QApplication, since none of these helpers needs an event loop.
QTEST_APPLESS_MAIN(TestCategoryCode)
#include "tst_categorycode.moc"
