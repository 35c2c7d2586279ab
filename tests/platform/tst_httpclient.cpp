/*
 * Tests an HTTP client against a local HTTPS stub that echoes each request back as JSON. The stub
 * is started once and shared by the tests, and most requests go through one helper that makes a
 * client trusting the stub's certificate authority. The tests keep three outcomes apart: no answer
 * at all, with status 0 and an error text; an answer with an error status; and a success.
 */
#include "platform/net/HttpClient.h"
#include "HttpsStub.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace hlm;

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesOtherSchemes_data();
    void refusesOtherSchemes();
    void untrustedServerFails_data();
    void untrustedServerFails();
    void requestReachesServer_data();
    void requestReachesServer();
    void errorStatusIsAnAnswer();
    void oversizedAnswerFails();
    void redactedUrlDropsSecrets();

private:
    // Makes a new client for each call, so no setting or connection carries over from one test to
    // the next. The default limit of 1 << 20 bytes is 1 MiB, ample for the echoes; the size test
    // passes a smaller one.
    HttpResponse trusted(const HttpRequest& request, qint64 maxBytes = 1 << 20)
    {
        HttpClientOptions options;
        options.caFile = m_stub.caFile();
        options.maxResponseBytes = maxBytes;
        return HttpClient(options).send(request);
    }

    test::HttpsStub m_stub;
};

// Qt Test runs this once before the other tests, and if it fails they are not run, so they can
// take a started stub for granted.
void TestHttpClient::initTestCase()
{
    QVERIFY2(m_stub.start(), qPrintable(m_stub.errorString()));
}

void TestHttpClient::refusesOtherSchemes_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("ftp") << "ftp://127.0.0.1/file";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("no host") << "https:///path";
    QTest::newRow("relative") << "search?q=x";
    QTest::newRow("empty") << "";
}

// Sent with the trusting client, so that a certificate cannot be the cause of the failure. The
// error text must name the permitted schemes, even where it is the host that is missing.
void TestHttpClient::refusesOtherSchemes()
{
    QFETCH(QString, url);
    HttpRequest request;
    request.url = QUrl(url);
    const HttpResponse response = trusted(request);
    QVERIFY(!response.answered());
    QCOMPARE(response.status, 0);
    QVERIFY(response.error.contains(QLatin1String("http and https")));
}

// Two separate ways to fail: a certificate from an unknown authority, and one from a trusted
// authority used under a host name it was not issued for.
void TestHttpClient::untrustedServerFails_data()
{
    QTest::addColumn<bool>("trustStub");
    QTest::addColumn<QString>("host");
    QTest::newRow("certificate not trusted") << false << "127.0.0.1";
    QTest::newRow("name does not match") << true << "localhost";
}

void TestHttpClient::untrustedServerFails()
{
    QFETCH(bool, trustStub);
    QFETCH(QString, host);
    // The stub keeps the requests of earlier tests, which would otherwise spoil the check for an
    // empty list at the end.
    m_stub.clearRequests();
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://%1:%2/echo").arg(host).arg(m_stub.port()));
    const HttpResponse response = trustStub ? trusted(request) : HttpClient().send(request);
    QVERIFY(!response.answered());
    QCOMPARE(response.status, 0);
    QVERIFY2(response.error.contains(QLatin1String("certificate")), qPrintable(response.error));
    // The connection must break off during the handshake, before any header or body has been sent
    // to a server that was not verified.
    QVERIFY(m_stub.requests().isEmpty());
}

void TestHttpClient::requestReachesServer_data()
{
    QTest::addColumn<HttpMethod>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET") << HttpMethod::Get << QByteArray();
    // Quotes and an ampersand in the body show whether it arrives unescaped and unchanged.
    QTest::newRow("POST") << HttpMethod::Post << QByteArray("{\"to\":\"07700 900123\",\"text\":\"Viewing at 10 & 11\"}");
}

void TestHttpClient::requestReachesServer()
{
    QFETCH(HttpMethod, method);
    QFETCH(QByteArray, body);
    HttpRequest request;
    request.method = method;
    request.url = m_stub.url(QStringLiteral("/echo"));
    request.headers = {{"X-Api-Key", "abc123"}, {"Content-Type", "application/json"}};
    request.body = body;
    const HttpResponse response = trusted(request);
    QVERIFY2(response.succeeded(), qPrintable(response.error));
    QCOMPARE(response.status, 200);
    QCOMPARE(response.contentType, QByteArray("application/json"));

    // The echo tells what the stub received, so method, header and body are checked from the
    // server's side.
    const QJsonObject echo = QJsonDocument::fromJson(response.body).object();
    QCOMPARE(echo.value("method").toString(), method == HttpMethod::Post ? "POST" : "GET");
    QCOMPARE(echo.value("headers").toObject().value("X-Api-Key").toString(), "abc123");
    QCOMPARE(echo.value("body").toString().toUtf8(), body);
}

// A 503 is still an answer: status and body are there for the caller, and only succeeded() is
// false.
void TestHttpClient::errorStatusIsAnAnswer()
{
    HttpRequest request;
    request.url = m_stub.url(QStringLiteral("/echo?status=503"));
    const HttpResponse response = trusted(request);
    QVERIFY2(response.answered(), qPrintable(response.error));
    QVERIFY(!response.succeeded());
    QCOMPARE(response.status, 503);
    QVERIFY(response.body.contains("\"path\": \"/echo\""));
}

void TestHttpClient::oversizedAnswerFails()
{
    HttpRequest request;
    request.url = m_stub.url(QStringLiteral("/echo?size=5000"));
    // The stub is asked for 5000 bytes against a limit of 1000. Going over the limit counts as no
    // answer, not as a shortened body.
    const HttpResponse response = trusted(request, 1000);
    QVERIFY(!response.answered());
    QVERIFY2(response.error.contains(QLatin1String("larger than 1000 bytes")), qPrintable(response.error));
}

void TestHttpClient::redactedUrlDropsSecrets()
{
    // Keeps scheme, host, port and path. The user name and password, the query with its key and
    // the fragment all have to go, so that the result can be put in a log.
    QCOMPARE(redactedUrl(QUrl("https://user:pw@maps.example.com:8443/v1/search?q=B1&key=SECRET#top")),
             QString("https://maps.example.com:8443/v1/search"));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
