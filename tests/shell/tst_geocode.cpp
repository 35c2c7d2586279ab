/*
 * Runs the geocoding calls against a local HTTPS stub and checks the coordinates returned, the
 * queries sent and the behaviour on failure. Settings take the same route as in an installation,
 * through a Settings.ini written at the start, and are applied again before each test row.
 * GeocodeAddress reports failure by throwing GeocodeError, while GetPostcodeLatLong turns it into
 * "0" for both values. Meanwhile a message handler collects the log lines, and cleanup searches
 * them for the service key after each row.
 */
#include "platform/net/Geocode.h"
#include "HttpsStub.h"
#include "platform/security/InstallSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

// A key of the length the services hand out; it must never show in a log.
const QString kKey = QStringLiteral("AIzaTEST-9d8c7b6a5f4e3d2c1b0a9z8y7x6w5");

QStringList g_log;     // lines not yet checked
int g_linesChecked = 0;
// Kept so that captured messages still reach the normal output, and put back in cleanupTestCase.
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_log.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

class TestGeocode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void geocodeAddress_data();
    void geocodeAddress();
    void postcodeLatLong_data();
    void postcodeLatLong();
    void addressReachesServiceExactly();
    void unreachableService_data();
    void unreachableService();
    void hangingServiceTimesOut();

private:
    QStringList queriesSent() const;

    test::HttpsStub m_stub;
    QTemporaryDir m_dataFolder;
    // The working settings that init applies; a test that needs others changes a copy.
    GeocoderSettings m_settings;
};

void TestGeocode::initTestCase()
{
    // The stub has to be running first, because its address and certificate file go into the
    // settings below.
    QVERIFY2(m_stub.start(kKey), qPrintable(m_stub.errorString()));
    g_previousHandler = qInstallMessageHandler(captureMessage);
    // Switches on the hlm categories down to debug level, so the search for the key covers the
    // detailed lines too.
    QLoggingCategory::setFilterRules(QStringLiteral("hlm.*=true"));

    // Set up as an installation is: from the data folder's Settings.ini.
    QFile ini(InstallSettings::fileName(m_dataFolder.path()));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[General]\nGeocodingServiceUrl=%1\nGeocodingServiceKey=%2\nHttpsCaFile=%3\n")
                  .arg(m_stub.url("/search").toString(), kKey, m_stub.caFile())
                  .toUtf8());
    // Closing writes the text out to disk before InstallSettings reads the file.
    ini.close();
    m_settings = GeocoderSettings::fromInstallSettings(InstallSettings(m_dataFolder.path()));
    m_settings.totalTimeoutMs = 1500; // keeps the hanging case short
}

void TestGeocode::init()
{
    // unreachableService leaves altered settings behind, so the good ones are restored before each
    // row. Clearing the requests makes the counts apply to one row.
    Geocoder::configure(m_settings);
    m_stub.clearRequests();
}

void TestGeocode::cleanup()
{
    // Emptied before the check, so a line that fails is not reported again for the next row.
    const QStringList lines = std::exchange(g_log, {});
    g_linesChecked += lines.size();
    for (const QString& line : lines)
        QVERIFY2(!line.contains(kKey), qPrintable("the key was logged: " + line));
}

void TestGeocode::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    // The checks above saw real lines: every request and failure is logged.
    QVERIFY(g_linesChecked > 10);
}

QStringList TestGeocode::queriesSent() const
{
    QStringList result;
    for (const QJsonObject& request : m_stub.requests())
        result << request.value("query").toObject().value("q").toString();
    return result;
}

// There are two kinds of bad result. An address that is not found, whether by an empty list or
// status 404, is an answer and gives "0" and "0"; other failures throw and leave both values
// empty.
void TestGeocode::geocodeAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::newRow("found") << "10 Broad Street, Birmingham" << false << "52.4862035" << "-1.8904";
    QTest::newRow("empty list") << "NOTHING here" << false << "0" << "0";
    QTest::newRow("not found status") << "STATUS 404" << false << "0" << "0";
    QTest::newRow("server error") << "STATUS 500" << true << "" << "";
    QTest::newRow("key refused") << "STATUS 403" << true << "" << "";
    QTest::newRow("not JSON") << "GARBAGE" << true << "" << "";
    QTest::newRow("no coordinates") << "NOLATLON" << true << "" << "";
}

void TestGeocode::geocodeAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, fails);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    // The stale text proves that both values are overwritten even when the call throws.
    QString lat = "stale", lng = "stale";
    try {
        GeocodeAddress(address, lat, lng);
        QVERIFY2(!fails, "expected a GeocodeError");
    } catch (const GeocodeError& e) {
        QVERIFY2(fails, qPrintable(e.message()));
        QVERIFY(!e.message().contains(kKey));
    }
    QCOMPARE(lat, latitude);
    QCOMPARE(lng, longitude);
    const QList<QJsonObject> requests = m_stub.requests();
    // One request per call, so a failure is not retried at this level.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().value("query").toObject().value("key").toString(), kKey);
}

void TestGeocode::postcodeLatLong_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    // The queries expected, in order. A second one without the country follows just when the first
    // found nothing; after a server error or an unreadable reply there is no second attempt.
    QTest::addColumn<QStringList>("queries");
    QTest::newRow("found with country") << "B1 1RY" << "United Kingdom" << "52.4862035" << "-1.8904"
                                        << QStringList{"B1 1RY,United Kingdom"};
    QTest::newRow("found only alone") << "ZZ9 9ZZ" << "Atlantis" << "52.4862035" << "-1.8904"
                                      << QStringList{"ZZ9 9ZZ,Atlantis", "ZZ9 9ZZ"};
    QTest::newRow("found nowhere") << "NOTHING" << "United Kingdom" << "0" << "0"
                                   << QStringList{"NOTHING,United Kingdom", "NOTHING"};
    QTest::newRow("server error") << "STATUS 500" << "United Kingdom" << "0" << "0"
                                  << QStringList{"STATUS 500,United Kingdom"};
    QTest::newRow("not JSON") << "GARBAGE" << "United Kingdom" << "0" << "0"
                              << QStringList{"GARBAGE,United Kingdom"};
}

void TestGeocode::postcodeLatLong()
{
    QFETCH(QString, postcode);
    QFETCH(QString, country);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QStringList, queries);
    QString lat, lng;
    // No try block is needed: the failing rows expect "0" for both values, and an exception would
    // fail the test.
    GetPostcodeLatLong(postcode, country, lat, lng);
    QCOMPARE(lat, latitude);
    QCOMPARE(lng, longitude);
    QCOMPARE(queriesSent(), queries);
}

void TestGeocode::addressReachesServiceExactly()
{
    // These characters have a meaning of their own in a URL or lie outside ASCII, so an address
    // pasted in without encoding would arrive cut short or altered.
    const QString address = QString::fromUtf8("Flat \"3\" & Co's #2, Caf\u00e9 Stra\u00dfe 1+1=2; 50% / ?x");
    QString lat, lng;
    GeocodeAddress(address, lat, lng);
    QCOMPARE(lat, QString("52.4862035"));
    QCOMPARE(queriesSent(), QStringList{address});
    const QString raw = m_stub.requests().first().value("rawQuery").toString();
    // A bare plus can be read as a space, which would spoil "1+1", so it has to be percent-encoded
    // like the space and the quote.
    QVERIFY2(!raw.contains(' ') && !raw.contains('+') && !raw.contains('"'), qPrintable(raw));
}

void TestGeocode::unreachableService_data()
{
    // Empty keeps the stub's own address, "-" clears it, and other text is a pattern that takes a
    // port number for %1.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("connection refused") << "https://127.0.0.1:%1/search" << true;
    QTest::newRow("certificate not trusted") << "" << false;
    QTest::newRow("not set up") << "-" << true;
}

void TestGeocode::unreachableService()
{
    QFETCH(QString, url);
    QFETCH(bool, trusted);
    GeocoderSettings settings = m_settings;
    if (url == "-") {
        settings.serviceUrl.clear();
    } else if (!url.isEmpty()) {
        QTcpServer closed; // a port that nobody listens on once it is closed
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The port is read while the server still listens. The server closes at the end of this
        // block, before the request is made.
        settings.serviceUrl = url.arg(closed.serverPort());
    }
    if (!trusted)
        settings.caFile.clear();
    Geocoder::configure(settings);

    QString lat = "stale", lng = "stale";
    QVERIFY_THROWS_EXCEPTION(GeocodeError, GeocodeAddress("B1 1RY", lat, lng));
    QVERIFY(lat.isEmpty() && lng.isEmpty());
    // The same failure through the postcode call is not thrown but becomes "0" for both values.
    GetPostcodeLatLong("B1 1RY", "United Kingdom", lat, lng);
    QCOMPARE(lat, QString("0"));
    QCOMPARE(lng, QString("0"));
}

void TestGeocode::hangingServiceTimesOut()
{
    QElapsedTimer clock;
    clock.start();
    QString lat, lng;
    GetPostcodeLatLong("HANG 1", "United Kingdom", lat, lng);
    QCOMPARE(lat, QString("0"));
    QCOMPARE(lng, QString("0"));
    // Gave up at the time-out (not a minute later, when the service answers),
    // and did not try again without the country.
    QVERIFY2(clock.elapsed() < m_settings.totalTimeoutMs + 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(queriesSent(), QStringList{"HANG 1,United Kingdom"});
}

// The network code needs an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestGeocode)
#include "tst_geocode.moc"
