// Stored operator passwords: one-way, salted, verifiable.
#include "db/PasswordHash.h"

#include <QtTest>

using namespace toreval;

class TestPassword : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void saltMakesEveryHashDifferent();
    void storedFormRevealsNothing();
    void damagedStoredFormNeverMatches();
};

void TestPassword::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QStringLiteral("s3cret!");
    QTest::newRow("chinese") << QStringLiteral("资产管理员密码");
    QTest::newRow("quote") << QStringLiteral("o'neil\"%_");
    QTest::newRow("long") << QString(200, QLatin1Char('x'));
}

void TestPassword::roundTrip()
{
    QFETCH(QString, password);
    const QString stored = PasswordHash::hash(password);
    QVERIFY(stored.size() <= 255);
    QVERIFY(PasswordHash::verify(stored, password));
    QVERIFY(!PasswordHash::verify(stored, password + QLatin1Char('1')));
    // Case-changed input must fail. For "s3cret!" this tries "S3CRET!"; for the Chinese password,
    // upper-casing leaves it unchanged, so it tries the password with "?" appended. The empty
    // password is skipped because changing its case gives the same empty string.
    if (!password.isEmpty())
        QVERIFY(!PasswordHash::verify(stored, password.toUpper() == password ? password.toLower() + "?" : password.toUpper()));
}

void TestPassword::saltMakesEveryHashDifferent()
{
    const QString a = PasswordHash::hash(QStringLiteral("same"));
    const QString b = PasswordHash::hash(QStringLiteral("same"));
    // Hashing the same password twice gives different stored forms, yet each still verifies.
    QVERIFY(a != b);
    QVERIFY(PasswordHash::verify(a, QStringLiteral("same")));
    QVERIFY(PasswordHash::verify(b, QStringLiteral("same")));
    QVERIFY(a.startsWith(QLatin1String("$argon2id$")));
}

void TestPassword::storedFormRevealsNothing()
{
    const QString pw = QStringLiteral("plumbavore2024");
    const QString stored = PasswordHash::hash(pw);
    // The stored form must not contain the password as plain text, Base64 or hex of its UTF-8
    // bytes.
    QVERIFY(!stored.contains(pw));
    QVERIFY(!stored.contains(QString::fromLatin1(pw.toUtf8().toBase64())));
    QVERIFY(!stored.contains(QString::fromLatin1(pw.toUtf8().toHex())));
}

void TestPassword::damagedStoredFormNeverMatches()
{
    // An empty stored form, or one that is just the password itself, must not verify.
    QVERIFY(!PasswordHash::verify(QString(), QString()));
    QVERIFY(!PasswordHash::verify(QStringLiteral("plain"), QStringLiteral("plain")));
    QString stored = PasswordHash::hash(QStringLiteral("pw"));
    // Swaps the third-last character between 'A' and 'B', so the stored form always changes: an
    // 'A' becomes 'B' and anything else becomes 'A'.
    stored[stored.size() - 3] = stored[stored.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(!PasswordHash::verify(stored, QStringLiteral("pw")));
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
