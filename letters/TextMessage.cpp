/*
 * Turns one text message into a gateway request and the gateway's answer into a sent or not-sent
 * result. PostTextMessage runs the whole path: it refuses a missing address, lets
 * TextMessageRequestBody build the body, and passes the transport's response to
 * ReadTextGatewayReply. Failures on the way come back as sent = false with a reason in statusText,
 * so callers need only that one struct.
 */
#include "TextMessage.h"

#include "HttpClient.h"
#include "InstallSettings.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace hlm::letters {

namespace {

// Limits both the connect and the request as a whole.
constexpr int ReadTimeoutMs = 10000;
constexpr int LongestStatusText = 255;

// Both texts go in through one arg() call, so a message containing "%1" stays as typed; chained
// calls would substitute into it. The name is not escaped, so pass only plain element names.
QString element(const QString& name, const QString& value)
{
    return QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
}

} // namespace

QUrl TextGatewaySendUrl(const InstallSettings& settings)
{
    const QString base = settings.value(QStringLiteral("TextMessageGatewayUrl"));
    QUrl url(base, QUrl::StrictMode);
    if (base.isEmpty() || !url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return {};
    // Trailing slashes go first because the send path starts with one: "/api//" gives
    // "/api/prod/click/sms/send".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String(TextGatewaySendPath));
    url.setQuery(QString());
    return url;
}

QString TextMessageNumber(const QString& typed)
{
    QString number;
    for (const QChar c : typed)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-')
            || c == QLatin1Char('.'))
            number += c;
    return number;
}

QString TextMessageSender(const QString& senderOA)
{
    if (senderOA.isEmpty())
        return senderOA;
    // The first character alone decides: "Front Desk" becomes "Front_Desk", while "01 234" becomes
    // "441234".
    const QChar first = senderOA.at(0).toUpper();
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        return QString(senderOA).replace(QLatin1Char(' '), QLatin1Char('_'));
    QString number = QString(senderOA).remove(QLatin1Char(' '));
    if (number.startsWith(QLatin1Char('0')))
        number = QStringLiteral("44") + number.mid(1);
    return number;
}

QByteArray TextMessageRequestBody(const TTextGatewayAccount& account, const QString& message, const QString& number)
{
    const QStringList lines = {QStringLiteral("<Msg>"),
                               QStringLiteral("<Txn>submitsms</Txn>"),
                               element(QStringLiteral("AccountID"), account.UserName),
                               element(QStringLiteral("Password"), account.Password),
                               element(QStringLiteral("Message"), message),
                               QStringLiteral("<Mobiles>"),
                               element(QStringLiteral("MobileNo"), TextMessageNumber(number)),
                               QStringLiteral("</Mobiles>"),
                               element(QStringLiteral("SenderID"), TextMessageSender(account.SenderOA)),
                               QStringLiteral("</Msg>")};
    // "\r\n" stands first so that a Windows line break splits once, without an empty part between.
    // Each part is encoded before joining, which leaves the joining "&" as the only raw one: "Hi",
    // a break and "Bob" give "%3CMessage%3EHi&Bob%3C%2FMessage%3E".
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    QList<QByteArray> parts;
    for (const QString& line : lines.join(QLatin1Char('\n')).trimmed().split(lineBreak))
        parts.append(QUrl::toPercentEncoding(line));
    return parts.join('&');
}

TTextGatewayReply ReadTextGatewayReply(const HttpResponse& response)
{
    if (!response.answered())
        return {false, response.error};
    if (!response.succeeded())
        return {false, QStringLiteral("HTTP status %1").arg(response.status)};
    QXmlStreamReader xml(response.body);
    QString statusId;
    QString statusText;
    bool sawStatus = false;
    // Elements are matched at whatever depth they stand, and the last one of a name wins. A child
    // element inside either one raises a reader error, which also ends the loop.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("StatusId")) {
            statusId = xml.readElementText().trimmed();
            sawStatus = true;
        } else if (xml.name() == QLatin1String("StatusText")) {
            statusText = xml.readElementText().left(LongestStatusText);
        }
    }
    // A reply cut off after a good StatusId still fails here, because incomplete XML counts as an
    // error.
    if (xml.hasError() || !sawStatus)
        return {false, QStringLiteral("the gateway's answer could not be read")};
    return {statusId == QLatin1String("0"), statusText};
}

TTextGatewayReply PostTextMessage(HttpTransport& transport, const QUrl& sendUrl, const TTextGatewayAccount& account,
                                  const QString& message, const QString& number)
{
    if (!sendUrl.isValid() || sendUrl.isEmpty())
        return {false, QStringLiteral("no text-message gateway is set for this installation")};
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = sendUrl;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "text/html, */*"}};
    request.body = TextMessageRequestBody(account, message, number);
    request.connectTimeoutMs = ReadTimeoutMs;
    request.totalTimeoutMs = ReadTimeoutMs;
    return ReadTextGatewayReply(transport.send(request));
}

} // namespace hlm::letters
