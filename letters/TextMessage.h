#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace hlm {
class HttpTransport;
class InstallSettings;
struct HttpResponse;
} // namespace hlm

namespace hlm::letters {

// The agency's account at the text-message gateway (administrator settings).
// The gateway's host name setting must be filled for texts to be offered,
// though the address sent to comes from the installation's settings.
struct TTextGatewayAccount {
    QString UserName;
    QString Password; // usable; travels only in the request body
    QString SenderOA;
    QString HostName;
    bool complete() const
    {
        return !UserName.isEmpty() && !Password.isEmpty() && !SenderOA.isEmpty() && !HostName.isEmpty();
    }
};

// The send address of the gateway named by the installation's
// TextMessageGatewayUrl (an https address); empty when none is set or it is
// not https.
QUrl TextGatewaySendUrl(const InstallSettings& settings);
inline constexpr char TextGatewaySendPath[] = "/prod/click/sms/send";

// The characters of a typed number that belong to a number: digits, "+", "-", ".".
QString TextMessageNumber(const QString& typed);
// The sender shown on the phone: a name with its spaces made "_"; a number
// without spaces and with a leading 0 made 44.
QString TextMessageSender(const QString& senderOA);

// The request: the XML message, every value escaped, one form-encoded part a
// line, the parts joined with "&" (so a line break of the message gives "&").
QByteArray TextMessageRequestBody(const TTextGatewayAccount& account, const QString& message, const QString& number);

// What the gateway said: sent only on an HTTP success whose XML reply has a
// StatusId of exactly 0. statusText is the gateway's own status text, or why
// no readable answer came.
struct TTextGatewayReply {
    bool sent = false;
    QString statusText;
};
TTextGatewayReply ReadTextGatewayReply(const HttpResponse& response);

// Posts the message; never throws.
TTextGatewayReply PostTextMessage(HttpTransport& transport, const QUrl& sendUrl, const TTextGatewayAccount& account,
                                  const QString& message, const QString& number);

} // namespace hlm::letters
