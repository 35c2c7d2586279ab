#pragma once

#include "platform/net/MailLog.h"
#include "platform/net/MailMessage.h"

#include <QList>
#include <QString>

namespace hlm {

// How the connection to the mail server is protected.
enum MailEncryptionMethod {
    MailNoTls = 0,        // in the clear
    MailExplicitTls = 1,  // starts in the clear, switches to TLS (STARTTLS) when the server offers it
    MailImplicitTls = 2,  // TLS from the moment of connecting (smtps)
    MailRequiredTls = 3,  // starts in the clear and must switch to TLS, else nothing is sent
};

// Everything the transport needs for one message. The password is the plain
// credential: the caller opens a sealed one (SecretBox::open) just before
// sending and never keeps or logs it. Any other encryption method value means
// no TLS.
struct MailServerSettings {
    QString host;
    int port = 0;                 // 0: 25, or 465 for implicit TLS
    QString loginName;            // empty: no authentication
    QString password;
    int encryptionMethod = MailNoTls;
    QString caFile;               // extra trusted certificates (PEM); empty: the system's
    QString heloName;             // the greeting (EHLO) name; empty: this machine's name
    int connectTimeoutMs = 10000; // to connect, greet, switch to TLS and authenticate; 0: 10000
    int readTimeoutMs = 10000;    // for each later answer of the server (whole seconds, rounded up); 0: 10000
    MailLineLog* lineLog = nullptr; // every protocol line goes here when set, credentials masked
};

// The greeting name that goes with a login name: the part after its first "@",
// or the whole name when it has none.
QString SmtpGreetingName(const QString& loginName);

class MailTransport {
public:
    virtual ~MailTransport() = default;
    // Sends the message; true when the server accepted it. Otherwise false
    // with a text saying what failed in *failureText (emptied first):
    //   "Failed to connect to SMTP Host "<host>" <why>",
    //   "Failed to authenticate SMTP Host "<host>" <why>" or
    //   "Failed to send email <why>".
    // Never throws and never waits longer than the time-outs for the server.
    virtual bool send(const MailServerSettings& settings, const MailMessage& message, QString* failureText) = 0;
};

// The real transport: SMTP over libcurl. TLS certificates are always verified
// (peer and host name) and TLS 1.2 is the oldest version accepted. With a
// login name only the LOGIN mechanism is used.
class SmtpClient final : public MailTransport {
public:
    bool send(const MailServerSettings& settings, const MailMessage& message, QString* failureText) override;
};

// A transport for tests: keeps what it was given and answers as told. A
// message with a problem() is refused as the real transport refuses it.
class RecordingMailTransport final : public MailTransport {
public:
    struct Sent {
        MailServerSettings settings;
        MailMessage message;
    };

    bool send(const MailServerSettings& settings, const MailMessage& message, QString* failureText) override;

    QList<Sent> sent;       // every message given, accepted or not
    QString failWith;       // when set, every send fails with this text
};

} // namespace hlm
