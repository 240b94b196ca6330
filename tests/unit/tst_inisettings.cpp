// The settings file: case-insensitive names, defaults for a missing file,
// values read and written at the moment of use.
#include "core/IniSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;

// Each test builds its file inside a QTemporaryDir that is removed when the test ends, so the
// tests share no files.
class TestIniSettings : public QObject
{
    Q_OBJECT
private slots:
    void missingFileGivesDefaultsAndIsCreatedOnWrite();
    void sectionsAndKeysIgnoreCase();
    void writeKeepsOtherSectionsAndComments();
    void valuesAreReadAtTheMomentOfUse();
    void typedValues_data();
    void typedValues();
    void legacyChineseFileKeepsItsBytes();
};

void TestIniSettings::missingFileGivesDefaultsAndIsCreatedOnWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    IniSettings s(path);
    // Reads on a missing file return the caller's default, or an empty string, 0 or false, and
    // must not create the file.
    QCOMPARE(s.readString("config", "ds"), QString());
    QCOMPARE(s.readInteger("config", "ibak"), 0);
    QCOMPARE(s.readBool("set", "awokeflag"), false);
    QVERIFY(!QFile::exists(path));
    // Only a write creates the file, and a successful write returns true.
    QVERIFY(s.writeString("config", "ds", "/srv/assets/"));
    QVERIFY(QFile::exists(path));
    QCOMPARE(s.readString("config", "ds"), QStringLiteral("/srv/assets/"));
    // An empty file reads like a missing one.
    QFile f(path);
    // Truncating the file outside the object checks that later reads reflect the file on disk, not
    // an earlier read.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    QCOMPARE(s.readString("config", "ds", "dflt"), QStringLiteral("dflt"));
}

void TestIniSettings::sectionsAndKeysIgnoreCase()
{
    QTemporaryDir dir;
    IniSettings s(dir.filePath("config.ini"));
    QVERIFY(s.writeString("Config", "CurOperName", "张三"));
    QVERIFY(s.writeString("config", "ds", "/data/"));
    QCOMPARE(s.readString("config", "curopername"), QStringLiteral("张三"));
    QCOMPARE(s.readString("CONFIG", "DS"), QStringLiteral("/data/"));
    // "config" and "Config" are one section: a write under either name updates the one value.
    QVERIFY(s.writeString("Config", "CurImeName", "拼音"));
    QVERIFY(s.writeString("config", "curImeName", "五笔"));
    // A write under a different case of an existing key replaces its value instead of adding a
    // line; the file is then checked for one section header and one key line.
    QCOMPARE(s.readString("Config", "CURIMENAME"), QStringLiteral("五笔"));
    QFile f(s.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QCOMPARE(text.count(QStringLiteral("[config]"), Qt::CaseInsensitive), 1);
    QCOMPARE(text.count(QStringLiteral("imename="), Qt::CaseInsensitive), 1);
}

void TestIniSettings::writeKeepsOtherSectionsAndComments()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file starts with a comment and uses CRLF line ends; writes into two existing sections
    // and one new section must leave the comment in place.
    f.write("; settings of the asset register\r\n[config]\r\nds=/old/\r\nibak=2\r\n\r\n[set]\r\nawokeflag=1\r\nawokeday=7\r\n");
    f.close();
    IniSettings s(path);
    QVERIFY(s.writeString("CONFIG", "DS", "/new/"));
    QVERIFY(s.writeInteger("set", "awokeday", 30));
    QVERIFY(s.writeString("database", "driver", "sqlite"));
    QCOMPARE(s.readString("config", "ds"), QStringLiteral("/new/"));
    // The keys ibak and awokeflag were never written, so reading them shows that untouched keys
    // survive the rewrites.
    QCOMPARE(s.readInteger("config", "ibak"), 2);
    QCOMPARE(s.readBool("set", "awokeflag"), true);
    QCOMPARE(s.readInteger("set", "awokeday"), 30);
    QCOMPARE(s.readString("database", "driver"), QStringLiteral("sqlite"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("; settings of the asset register"));
}

void TestIniSettings::valuesAreReadAtTheMomentOfUse()
{
    QTemporaryDir dir;
    // Two objects on one path see each other's writes, because each read goes to the file.
    IniSettings a(dir.filePath("config.ini"));
    IniSettings b(dir.filePath("config.ini"));
    QVERIFY(a.writeInteger("config", "ibak", 1));
    QCOMPARE(b.readInteger("config", "ibak"), 1);
    QVERIFY(b.writeInteger("config", "ibak", 3));
    QCOMPARE(a.readInteger("config", "ibak"), 3);
}

void TestIniSettings::typedValues_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("asBool");
    // The -1 in asInt is the default passed to readInteger, returned when the text is not a whole
    // number.
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("one") << "1" << 1 << true;
    // Surrounding blanks are ignored, and a nonzero integer reads as true.
    QTest::newRow("blanks") << "  2 " << 2 << true;
    // The words "True" and "false" read as booleans but not as integers, and "abc" falls back to
    // both defaults.
    QTest::newRow("true") << "True" << -1 << true;
    QTest::newRow("false") << "false" << -1 << false;
    QTest::newRow("garbage") << "abc" << -1 << false;
}

void TestIniSettings::typedValues()
{
    QFETCH(QString, raw);
    QFETCH(int, asInt);
    QFETCH(bool, asBool);
    QTemporaryDir dir;
    IniSettings s(dir.filePath("config.ini"));
    QVERIFY(s.writeString("set", "v", raw));
    QCOMPARE(s.readInteger("set", "v", -1), asInt);
    QCOMPARE(s.readBool("set", "v", false), asBool);
}

void TestIniSettings::legacyChineseFileKeepsItsBytes()
{
    // A file an older installation wrote in GBK with Windows line ends:
    // [Config] DS=D:\资产数据\ and [Sys] 单位=某公司.
    const QByteArray zichanShuju = QByteArray::fromHex("d7cab2facafdbedd"); // 资产数据
    const QByteArray danwei = QByteArray::fromHex("b5a5cebb");              // 单位
    const QByteArray mouGongsi = QByteArray::fromHex("c4b3b9abcbbe");       // 某公司
    const QByteArray xinGongsi = QByteArray::fromHex("d0c2b9abcbbe");       // 新公司
    const QByteArray original = "[Config]\r\nDS=D:\\" + zichanShuju + "\\\r\n[Sys]\r\n" + danwei + "=" + mouGongsi + "\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    IniSettings s(path);
    // Reads decode the legacy bytes, so keys and values come back as Unicode text matched against
    // the literals.
    QCOMPARE(s.readString("config", "ds"), QStringLiteral("D:\\资产数据\\"));
    QCOMPARE(s.readString("sys", "单位"), QStringLiteral("某公司"));
    // A new key leaves every byte that was there and adds its lines the same way.
    QVERIFY(s.writeString("Other", "x", "1"));
    auto bytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The appended section uses the file's CRLF ends and is preceded by a blank line.
    QCOMPARE(bytes(), original + "\r\n[Other]\r\nx=1\r\n");
    // A Chinese value written into it is in the file's own encoding.
    QVERIFY(s.writeString("Sys", "单位", "新公司"));
    // Only the value bytes change; everything before and after it, including the blank line, stays
    // byte for byte.
    QCOMPARE(bytes(), "[Config]\r\nDS=D:\\" + zichanShuju + "\\\r\n[Sys]\r\n" + danwei + "=" + xinGongsi
                          + "\r\n\r\n[Other]\r\nx=1\r\n");
    // The other value still decodes after the write, so the file was not converted to another
    // encoding.
    QCOMPARE(s.readString("config", "ds"), QStringLiteral("D:\\资产数据\\"));
    // Erasing a section keeps the rest as it was.
    QVERIFY(s.eraseSection("Other"));
    // Removing the section takes its header and key lines but keeps the blank line that came
    // before it.
    QCOMPARE(bytes(), "[Config]\r\nDS=D:\\" + zichanShuju + "\\\r\n[Sys]\r\n" + danwei + "=" + xinGongsi + "\r\n\r\n");
}

// Same runner as the display format tests: no application object, and meta-object code from the
// .moc include.
QTEST_APPLESS_MAIN(TestIniSettings)
#include "tst_inisettings.moc"
