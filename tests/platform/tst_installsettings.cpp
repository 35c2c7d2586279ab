/*
 * Checks the reader of an install's Settings.ini against real files in a temporary folder. The
 * tests write ini text with writeSettings, build InstallSettings on the same folder and compare
 * what its getters return. The cases cover relative and absolute paths, a folder without the file,
 * and the masked form meant for logs.
 */
#include "platform/security/InstallSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

class TestInstallSettings : public QObject {
    Q_OBJECT

private slots:
    void readsTheDataFolderFile();
    void missingFileGivesDefaults();
    void secretsStayOutOfLogs_data();
    void secretsStayOutOfLogs();
};

// A failed QVERIFY here returns from this helper alone, so the calling test still goes on to its
// own checks. The file is closed, and so flushed, when it goes out of scope, before the caller
// reads it.
static void writeSettings(const QString& folder, const QByteArray& text)
{
    QFile file(InstallSettings::fileName(folder));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void TestInstallSettings::readsTheDataFolderFile()
{
    QTemporaryDir dir;
    // The comma in the address must not split the value, and the blanks around the key must not
    // become part of it.
    writeSettings(dir.path(), "[General]\n"
                              "GeocodingServiceUrl=https://geo.example.com/v1/search?region=gb,ie\n"
                              "GeocodingServiceKey = AIzaSyA-0123456789abcdefghijklmnopqrs \n"
                              "HttpsCaFile=certs/office.pem\n");
    const InstallSettings settings(dir.path());
    QCOMPARE(InstallSettings::fileName(dir.path()), dir.filePath("Settings.ini"));
    QCOMPARE(settings.geocodingServiceUrl(), QString("https://geo.example.com/v1/search?region=gb,ie"));
    QCOMPARE(settings.geocodingServiceKey(), QString("AIzaSyA-0123456789abcdefghijklmnopqrs"));
    QCOMPARE(settings.httpsCaFile(), dir.filePath("certs/office.pem"));

    writeSettings(dir.path(), "[General]\nHttpsCaFile=/etc/ssl/office.pem\n");
    QCOMPARE(settings.httpsCaFile(), QString("/etc/ssl/office.pem")); // read afresh
}

void TestInstallSettings::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    const InstallSettings settings(dir.path());
    QVERIFY(settings.geocodingServiceKey().isEmpty());
    QVERIFY(settings.httpsCaFile().isEmpty());
    QCOMPARE(settings.value("Anything", "fallback"), QString("fallback"));
    QVERIFY(!QFile::exists(InstallSettings::fileName(dir.path()))); // a reader never writes
}

void TestInstallSettings::secretsStayOutOfLogs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("logged");
    QTest::newRow("service key") << "GeocodingServiceKey" << "(set)";
    QTest::newRow("password") << "SmsGatewayPassword" << "(set)";
    QTest::newRow("token") << "FeedToken" << "(set)";
    // The file written by the test has no PortalSecret line, so this secret name has no value to
    // mask.
    QTest::newRow("secret not set") << "PortalSecret" << "(not set)";
    QTest::newRow("plain setting") << "GeocodingServiceUrl" << "https://geo.example.com";
}

void TestInstallSettings::secretsStayOutOfLogs()
{
    QFETCH(QString, name);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    writeSettings(dir.path(), "[General]\nGeocodingServiceKey=k1\nSmsGatewayPassword=p1\nFeedToken=t1\n"
                              "GeocodingServiceUrl=https://geo.example.com\n");
    QCOMPARE(InstallSettings(dir.path()).safeForLog(name), logged);
}

QTEST_GUILESS_MAIN(TestInstallSettings)
#include "tst_installsettings.moc"
