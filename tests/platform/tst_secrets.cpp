/*
 * Checks that a secret sealed with the key kept in a data folder opens again with that folder's
 * key, and that another key or altered text yields no value. Each test seals through
 * SecretBox::forDataFolder on temporary folders of its own, so no key passes from one test to the
 * next. The last test writes a sealed value into the settings file and reads it back through
 * InstallSettings.
 */
#include "platform/security/InstallSettings.h"
#include "platform/security/Secrets.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

class TstSecrets : public QObject {
    Q_OBJECT

private slots:
    void sealOpenRoundTrip_data();
    void sealOpenRoundTrip();
    void keyFileIsPrivateAndStable();
    void wrongKeyOrTamperingFails();
    void installSettingsOpenSealedValues();
};

void TstSecrets::sealOpenRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("password") << QStringLiteral("s3cr3t!");
    QTest::newRow("quotes and non-ascii") << QStringLiteral("p'a\"ss; Zoë £");
    QTest::newRow("empty") << QString();
    QTest::newRow("long") << QString(5000, QLatin1Char('x'));
}

void TstSecrets::sealOpenRoundTrip()
{
    QFETCH(QString, plain);
    QTemporaryDir dir;
    const SecretBox box = SecretBox::forDataFolder(dir.path());
    const QString sealed = box.seal(plain);
    QVERIFY(SecretBox::isSealed(sealed));
    // Every string contains the empty string, so the empty row has to skip this check.
    QVERIFY(!plain.isEmpty() ? !sealed.contains(plain) : true);
    // The marker in value_or tells a failed opening apart from the empty row, where an empty
    // result is right.
    QCOMPARE(box.open(sealed).value_or(QStringLiteral("<failed>")), plain);
    // Each sealing uses a fresh nonce.
    QVERIFY(box.seal(plain) != sealed);
    // Text that was never sealed passes through.
    QCOMPARE(box.open(QStringLiteral("plain text")).value(), QStringLiteral("plain text"));
}

void TstSecrets::keyFileIsPrivateAndStable()
{
    QTemporaryDir dir;
    const QString sealed = SecretBox::forDataFolder(dir.path()).seal(QStringLiteral("x"));
    const QFile::Permissions perms = QFile::permissions(SecretBox::keyFileName(dir.path()));
    QCOMPARE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    // A later start reads the same key.
    QCOMPARE(SecretBox::forDataFolder(dir.path()).open(sealed).value_or(QString()), QStringLiteral("x"));
}

void TstSecrets::wrongKeyOrTamperingFails()
{
    QTemporaryDir a;
    QTemporaryDir b;
    const QString sealed = SecretBox::forDataFolder(a.path()).seal(QStringLiteral("secret"));
    QVERIFY(!SecretBox::forDataFolder(b.path()).open(sealed).has_value());
    QString tampered = sealed;
    // This index lies 30 characters into the encoded part. Writing A there, or B where A already
    // stands, guarantees a changed character that is still valid base64.
    const int at = int(qstrlen(SecretBox::Prefix)) + 30;
    tampered[at] = tampered.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(!SecretBox::forDataFolder(a.path()).open(tampered).has_value());
    QVERIFY(!SecretBox::forDataFolder(a.path()).open(QStringLiteral("enc:v1:!!notbase64")).has_value());
    QVERIFY(!SecretBox::forDataFolder(a.path()).open(QStringLiteral("enc:v1:")).has_value());
}

void TstSecrets::installSettingsOpenSealedValues()
{
    QTemporaryDir dir;
    const QString sealed = SecretBox::forDataFolder(dir.path()).seal(QStringLiteral("KEY-123"));
    QFile f(InstallSettings::fileName(dir.path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // OtherKey carries the sealed prefix but cannot be opened, so value() must return the caller's
    // default and not the raw text.
    f.write(QStringLiteral("GeocodingServiceKey=%1\nOtherKey=enc:v1:AAAA\n").arg(sealed).toUtf8());
    f.close();
    const InstallSettings settings(dir.path());
    QCOMPARE(settings.geocodingServiceKey(), QStringLiteral("KEY-123"));
    QCOMPARE(settings.value(QStringLiteral("OtherKey"), QStringLiteral("none")), QStringLiteral("none"));
    QCOMPARE(settings.safeForLog(QStringLiteral("GeocodingServiceKey")), QStringLiteral("(set)"));
}

QTEST_GUILESS_MAIN(TstSecrets)
#include "tst_secrets.moc"
