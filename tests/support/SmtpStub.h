#pragma once

// A loopback SMTP server for tests of mail sending: tests/fixtures/smtp_stub.py
// over Debian's python3-aiosmtpd (see the script for what it can be told to do
// and what it records). The test that uses it defines HLM_TEST_FIXTURES as the
// path of tests/fixtures.

#include "LoopbackStub.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#ifndef HLM_TEST_FIXTURES
#error "HLM_TEST_FIXTURES must name the tests/fixtures folder"
#endif

namespace hlm::test {

class SmtpStub : public LoopbackStub {
public:
    enum class Tls { None, StartTls, Implicit };

    struct Options {
        QString user;        // when set, AUTH with user and password is demanded
        QString password;
        Tls tls = Tls::None;
        bool silent = false; // accepts connections and never answers
    };

    // Starts the server; false with errorString() when it cannot.
    bool start(const Options& options)
    {
        if (!hasFolder() || !QDir().mkpath(mailFolder()))
            return fail(QStringLiteral("no folder for the mail"));
        QStringList args = {mailFolder()};
        if (!options.user.isEmpty())
            args << QStringLiteral("--auth") << options.user << options.password;
        if (options.tls != Tls::None) {
            if (!makeCertificate())
                return false;
            args << (options.tls == Tls::StartTls ? QStringLiteral("--starttls") : QStringLiteral("--implicit"))
                 << caFile() << keyFile();
        }
        if (options.silent)
            args << QStringLiteral("--silent");
        return startScript(QStringLiteral(HLM_TEST_FIXTURES "/smtp_stub.py"), args);
    }

    // The messages received so far, oldest first, as the script describes them.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> result;
        const QDir folder(mailFolder());
        for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                result.append(QJsonDocument::fromJson(file.readAll()).object());
        }
        return result;
    }

private:
    QString mailFolder() const { return filePath(QStringLiteral("mail")); }
};

} // namespace hlm::test
