#pragma once

// A loopback HTTPS server for tests of the outside-service clients: makes a
// throw-away self-signed certificate with the openssl command and runs
// tests/fixtures/https_stub.py (see there for its routes). The test that uses
// it defines HLM_TEST_FIXTURES as the path of tests/fixtures.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#ifndef HLM_TEST_FIXTURES
#error "HLM_TEST_FIXTURES must name the tests/fixtures folder"
#endif

namespace hlm::test {

class HttpsStub {
public:
    HttpsStub() = default;
    HttpsStub(const HttpsStub&) = delete;
    HttpsStub& operator=(const HttpsStub&) = delete;
    ~HttpsStub() { stop(); }

    // Starts the server; false with errorString() when it cannot. A non-empty
    // expectedKey makes the geocoder route refuse requests without that key.
    bool start(const QString& expectedKey = {})
    {
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (openssl.isEmpty() || python.isEmpty())
            return fail(QStringLiteral("the openssl and python3 commands are needed"));

        QProcess certificate;
        certificate.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                    "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                    "-addext", "subjectAltName=IP:127.0.0.1",
                                    "-keyout", m_dir.filePath("key.pem"), "-out", caFile()});
        if (!certificate.waitForFinished(30000) || certificate.exitCode() != 0)
            return fail(QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(certificate.readAllStandardError()));

        QStringList args = {QStringLiteral(HLM_TEST_FIXTURES "/https_stub.py"), caFile(),
                            m_dir.filePath("key.pem"), logFile()};
        if (!expectedKey.isEmpty())
            args << expectedKey;
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(python, args);
        if (!m_server.waitForStarted(10000))
            return fail(QStringLiteral("the stub did not start"));
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(10000))
                return fail(QStringLiteral("the stub did not report its port"));
        }
        m_port = m_server.readLine().trimmed().toInt();
        return m_port > 0 || fail(QStringLiteral("the stub reported no port"));
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.closeWriteChannel(); // the stub leaves when its input closes
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    QString errorString() const { return m_error; }
    int port() const { return m_port; }
    // The certificate to trust (it signs itself).
    QString caFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QUrl url(const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
    }

    // The requests received so far, oldest first: method, path, rawQuery,
    // query (name -> decoded value), headers, body.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> result;
        QFile file(logFile());
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd())
                result.append(QJsonDocument::fromJson(file.readLine()).object());
        }
        return result;
    }
    void clearRequests() { QFile::remove(logFile()); }

private:
    QString logFile() const { return m_dir.filePath(QStringLiteral("requests.log")); }
    bool fail(const QString& error)
    {
        m_error = error;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_error;
    int m_port = 0;
};

} // namespace hlm::test
