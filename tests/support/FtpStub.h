#pragma once

// A loopback FTP server for tests of the branch exchange: tests/fixtures/ftp_stub.py
// over Debian's python3-pyftpdlib, serving a temporary folder to one account. The
// test that uses it defines HLM_TEST_FIXTURES as the path of tests/fixtures.

#include "LoopbackStub.h"

#include <QDir>
#include <QString>

#ifndef HLM_TEST_FIXTURES
#error "HLM_TEST_FIXTURES must name the tests/fixtures folder"
#endif

namespace hlm::test {

class FtpStub : public LoopbackStub {
public:
    struct Options {
        QString user = QStringLiteral("branch");
        QString password = QStringLiteral("pa55-word");
        bool tls = false;      // explicit TLS demanded, with a self-signed certificate (caFile())
        bool truncate = false; // every upload is stored cut to half its size
        QString retr;          // "endless" or "trickle": how action files are sent
        bool noDelete = false; // every delete refused
    };

    // Starts the server; false with errorString() when it cannot.
    bool start(const Options& options)
    {
        if (!hasFolder() || !QDir().mkpath(root()))
            return fail(QStringLiteral("no folder for the server"));
        QStringList args = {root(), options.user, options.password};
        if (options.tls) {
            if (!makeCertificate())
                return false;
            args << QStringLiteral("--tls") << caFile() << keyFile();
        }
        if (options.truncate)
            args << QStringLiteral("--truncate");
        if (!options.retr.isEmpty())
            args << QStringLiteral("--retr") << options.retr;
        if (options.noDelete)
            args << QStringLiteral("--no-delete");
        return startScript(QStringLiteral(HLM_TEST_FIXTURES "/ftp_stub.py"), args);
    }

    // The folder the account sees.
    QString root() const { return filePath(QStringLiteral("root")); }
    // The files on the server, sorted by name.
    QStringList files() const { return QDir(root()).entryList(QDir::Files, QDir::Name); }
};

} // namespace hlm::test
