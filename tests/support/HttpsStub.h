#pragma once

// A loopback HTTPS server for tests of the outside-service clients: a
// throw-away self-signed certificate and tests/fixtures/https_stub.py (see
// there for its routes). The test that uses it defines HLM_TEST_FIXTURES as
// the path of tests/fixtures.

#include "LoopbackStub.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#ifndef HLM_TEST_FIXTURES
#error "HLM_TEST_FIXTURES must name the tests/fixtures folder"
#endif

namespace hlm::test {

class HttpsStub : public LoopbackStub {
public:
    // Starts the server; false with errorString() when it cannot. A non-empty
    // expectedKey makes the geocoder route refuse requests without that key.
    bool start(const QString& expectedKey = {})
    {
        if (!makeCertificate())
            return false;
        QStringList args = {caFile(), keyFile(), logFile()};
        if (!expectedKey.isEmpty())
            args << expectedKey;
        return startScript(QStringLiteral(HLM_TEST_FIXTURES "/https_stub.py"), args);
    }

    QUrl url(const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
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
    QString logFile() const { return filePath(QStringLiteral("requests.log")); }
};

} // namespace hlm::test
