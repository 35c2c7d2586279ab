/*
 * Sends one message through libcurl and turns whatever goes wrong into a sentence for the user.
 * send() refuses bad settings and messages before it opens a connection, builds the MIME tree and
 * header lists, then runs the transfer. During the transfer the debug hook follows the protocol
 * lines in a Conversation, which remembers the step reached and the server's last reply; after a
 * failure send() words its text from these. Protocol lines pass through the masker before they are
 * logged or kept. A second transport only records what it is given and contacts no server.
 */
#include "platform/net/SmtpClient.h"

#include "platform/net/CurlHandle.h"
#include "platform/security/Secrets.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace hlm {

namespace {

// Stands in for a connect or read timeout that is zero or negative.
constexpr int kDefaultTimeoutMs = 10000;

// The steps of a conversation with the mail server, each with its own wording
// when it fails.
enum class Stage { Connect, Authenticate, Send };

// The reason is appended to an opening that depends on the stage; a reason of blanks only is
// replaced by a fixed sentence. Send leaves the switch and uses the return below it, where the
// host is not named.
QString stageFailure(Stage stage, const QString& host, const QString& why)
{
    const bool blank = why.trimmed().isEmpty();
    switch (stage) {
    case Stage::Connect:
        return QStringLiteral("Failed to connect to SMTP Host \"") + host + QStringLiteral("\" ")
            + (blank ? QStringLiteral("Could not connect to the email server. Either the email server is down or "
                                      "you have no internet connection!")
                     : why);
    case Stage::Authenticate:
        return QStringLiteral("Failed to authenticate SMTP Host \"") + host + QStringLiteral("\" ")
            + (blank ? QStringLiteral("The email server would not authenticate using the details provided!") : why);
    case Stage::Send:
        break;
    }
    return QStringLiteral("Failed to send email ") + (blank ? QStringLiteral("The email server would not send the email!") : why);
}

// What libcurl tells about the conversation: which step it has reached, the
// server's last answer, and the protocol lines for the line log.
struct Conversation {
    Conversation(const MailServerSettings& settings) : log(settings.lineLog), masker(settings.loginName, settings.password) {}

    // Called before each logged protocol line, so the summary stands in the log where the message
    // text went over the wire. The counters go back to zero even without a log.
    void flushMessageCount()
    {
        if (log && bodyBytes > 0)
            log->sent(QStringLiteral("(message text: %1 lines, %2 bytes)").arg(bodyLines).arg(bodyBytes));
        bodyLines = bodyBytes = 0;
    }

    // Null when no log was asked for; the log belongs to the caller.
    MailLineLog* log;
    SmtpLogMasker masker;
    Stage stage = Stage::Connect;
    // Already masked, so it can be put into a failure text.
    QString lastReply;
    bool quitting = false;
    qint64 bodyLines = 0;
    qint64 bodyBytes = 0;
};

// One call from libcurl may carry several lines, and its data has no terminating zero, so the
// given size decides where it ends. Empty lines are dropped.
QList<QByteArray> protocolLines(const char* data, size_t size)
{
    QList<QByteArray> lines;
    for (const QByteArray& piece : QByteArray(data, qsizetype(size)).split('\n')) {
        const QByteArray line = piece.endsWith('\r') ? piece.chopped(1) : piece;
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

int onCurlDebug(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    auto* talk = static_cast<Conversation*>(userData);
    switch (type) {
    case CURLINFO_HEADER_OUT:
        for (const QByteArray& line : protocolLines(data, size)) {
            const QByteArray command = line.trimmed().toUpper();
            // Only a conversation still at Connect moves to Authenticate, so an AUTH line can
            // never take the stage back from Send.
            if (command.startsWith("AUTH ") && talk->stage == Stage::Connect)
                talk->stage = Stage::Authenticate;
            else if (command.startsWith("MAIL FROM"))
                talk->stage = Stage::Send;
            else if (command == "QUIT")
                talk->quitting = true;
            // The masker is run even when there is no log, because it has to see each line to know
            // whether an AUTH exchange is open.
            const QString shown = talk->masker.sent(line);
            if (talk->log) {
                talk->flushMessageCount();
                talk->log->sent(shown);
            }
        }
        break;
    case CURLINFO_HEADER_IN:
        for (const QByteArray& line : protocolLines(data, size)) {
            const QString shown = talk->masker.received(line);
            // The farewell after a failure must not hide the answer that failed.
            if (!talk->quitting)
                talk->lastReply = shown;
            if (talk->log) {
                talk->flushMessageCount();
                talk->log->received(shown);
            }
        }
        break;
    case CURLINFO_DATA_OUT:
        // The message itself is not logged, only its size.
        talk->bodyBytes += qint64(size);
        // The text arrives in pieces of any size; adding up line feeds gives the right count
        // wherever the pieces are cut.
        talk->bodyLines += QByteArrayView(data, qsizetype(size)).count('\n');
        break;
    default:
        break;
    }
    // libcurl expects zero from this callback.
    return 0;
}

// Accepts a host name or an IP address in square brackets. The name becomes the path of the URL,
// so slashes, blanks and line breaks must not get in.
bool isValidGreetingName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^([A-Za-z0-9_.-]+|\\[[0-9A-Fa-f:.]+\\])$"));
    return form.match(name).hasMatch();
}

bool addTextPart(curl_mime* mime, const QString& text, const char* type)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    const QByteArray data = ToCrlfText(text);
    // libcurl copies the bytes, so the local buffer may go away on return. Quoted-printable keeps
    // the lines short and in ASCII whatever the text holds. The part belongs to mime from the
    // start and needs no clean-up here on failure.
    return part && curl_mime_data(part, data.constData(), size_t(data.size())) == CURLE_OK
        && curl_mime_type(part, type) == CURLE_OK && curl_mime_encoder(part, "quoted-printable") == CURLE_OK;
}

bool addFilePart(curl_mime* mime, const MailFile& file, bool inlinePicture)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    if (!part)
        return false;
    // A path wins over bytes in memory. With a path libcurl reads the file itself, during the
    // transfer, so it must stay in place until then.
    const CURLcode data = file.filePath.isEmpty()
        ? curl_mime_data(part, file.data.constData(), size_t(file.data.size()))
        : curl_mime_filedata(part, QFile::encodeName(file.filePath).constData());
    const QString name = file.shownName();
    // The name is given twice, here as "name" and below as "filename", as some mail readers look
    // only at the content type.
    const QByteArray type = file.effectiveMimeType() + "; " + MimeParameter("name", name);
    CurlList headers;
    const bool listed = headers.append(QByteArray(QByteArray("Content-Disposition: ")
                                                  + (inlinePicture ? "inline; " : "attachment; ")
                                                  + MimeParameter("filename", name))
                                           .constData())
        && (!inlinePicture || headers.append(("Content-ID: <" + file.contentId.toLatin1() + '>').constData()));
    if (data != CURLE_OK || !listed || curl_mime_type(part, type.constData()) != CURLE_OK
        || curl_mime_encoder(part, "base64") != CURLE_OK)
        return false;
    curl_slist* list = headers.release();
    // The 1 hands the list over to the part, which then frees it. If the call fails the list is
    // still ours, and release() has already taken it from its holder, so it is freed by hand.
    if (curl_mime_headers(part, list, 1) != CURLE_OK) {
        curl_slist_free_all(list);
        return false;
    }
    return true;
}

// A part of `mime` holding a multipart of the given type; the new multipart,
// or nothing when libcurl ran out of memory.
curl_mime* addMultipart(CURL* curl, curl_mime* mime, const char* type)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime* inner = part ? curl_mime_init(curl) : nullptr;
    if (!inner)
        return nullptr;
    // Ownership changes here. Until this call succeeds the new multipart must be freed by hand;
    // afterwards it belongs to the part, and freeing it when the type cannot be set would free it
    // twice.
    if (curl_mime_subparts(part, inner) != CURLE_OK) {
        curl_mime_free(inner);
        return nullptr;
    }
    return curl_mime_type(part, type) == CURLE_OK ? inner : nullptr;
}

// multipart/mixed holding the text (plain and HTML as alternatives, the HTML
// with its pictures as multipart/related) and then the attachments.
bool buildBody(CURL* curl, curl_mime* mixed, const MailMessage& message)
{
    // With both bodies, one picture and one attachment the tree is mixed(alternative(plain,
    // related(HTML, picture)), attachment). With a single body no alternative is made and the text
    // goes straight into mixed.
    const bool both = !message.plainBody.isEmpty() && !message.htmlBody.isEmpty();
    curl_mime* textHolder = both ? addMultipart(curl, mixed, "multipart/alternative") : mixed;
    if (!textHolder)
        return false;
    // The plain text has to come first: in multipart/alternative the last form a reader can show
    // is the preferred one.
    if (!message.plainBody.isEmpty() && !addTextPart(textHolder, message.plainBody, "text/plain; charset=UTF-8"))
        return false;
    if (!message.htmlBody.isEmpty()) {
        curl_mime* htmlHolder = message.inlinePictures.isEmpty()
            ? textHolder
            : addMultipart(curl, textHolder, "multipart/related; type=\"text/html\"");
        // The HTML is added before its pictures, because the first part of multipart/related is
        // the one that is shown.
        if (!htmlHolder || !addTextPart(htmlHolder, message.htmlBody, "text/html; charset=UTF-8"))
            return false;
        for (const MailFile& picture : message.inlinePictures) {
            if (!addFilePart(htmlHolder, picture, true))
                return false;
        }
    }
    for (const MailFile& attachment : message.attachments) {
        if (!addFilePart(mixed, attachment, false))
            return false;
    }
    return true;
}

} // namespace

// Takes what follows the first "@", or the whole login name when there is none. A name ending in
// its only "@" gives an empty text.
QString SmtpGreetingName(const QString& loginName)
{
    const qsizetype at = loginName.indexOf(QLatin1Char('@'));
    return at < 0 ? loginName : loginName.mid(at + 1);
}

bool SmtpClient::send(const MailServerSettings& settings, const MailMessage& message, QString* failureText)
{
    QString ignored;
    QString& failure = failureText ? *failureText : ignored;
    // Cleared at once, so text from an earlier call does not survive a success.
    failure.clear();
    const QString& host = settings.host;
    auto fail = [&](Stage stage, const QString& why) {
        failure = stageFailure(stage, host, why);
        return false;
    };

    // Must stay ahead of all building: headerLines() is only meant for a message without a
    // problem.
    if (const QString problem = message.problem(); !problem.isEmpty())
        return fail(Stage::Send, problem);
    const bool implicitTls = settings.encryptionMethod == MailImplicitTls;
    QUrl url;
    url.setScheme(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    // Strict mode makes the URL invalid when the host holds characters a host name may not have,
    // instead of quietly correcting them.
    url.setHost(host.trimmed(), QUrl::StrictMode);
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        return fail(Stage::Connect, QStringLiteral("The mail server's name is not valid"));
    if (settings.port < 0 || settings.port > 65535)
        return fail(Stage::Connect, QStringLiteral("The port %1 is not valid").arg(settings.port));
    // Port 0 means the usual one: 465 when TLS starts with the connection, otherwise 25.
    url.setPort(settings.port > 0 ? settings.port : implicitTls ? 465 : 25);
    if (!settings.heloName.isEmpty()) {
        if (!isValidGreetingName(settings.heloName))
            return fail(Stage::Connect, QStringLiteral("The greeting name \"%1\" is not a valid host name").arg(settings.heloName));
        // libcurl sends the path of an SMTP URL as the name in its EHLO; without a path it picks a
        // name itself.
        url.setPath(QLatin1Char('/') + settings.heloName);
    }
    const bool authenticate = !settings.loginName.isEmpty();
    // A sealed password would be sent as it stands and be refused by the server, so it is reported
    // here. Without a login name the password is not used and not looked at.
    if (authenticate && SecretBox::isSealed(settings.password))
        return fail(Stage::Authenticate, QStringLiteral("The password must be opened with the installation key before use"));

    initialiseCurlOnce();
    CurlEasy curl(curl_easy_init());
    if (!curl)
        return fail(Stage::Connect, QStringLiteral("The mail client could not start"));
    CURL* h = curl.get();
    // libcurl keeps pointers to the body and to both lists rather than copies, so their holders
    // must stay in scope until the transfer has ended.
    CurlMime body(curl_mime_init(h));
    CurlList headers;
    CurlList recipients;
    bool prepared = body && buildBody(h, body.get(), message);
    // Once one step has failed, the "prepared &&" here and below skips the remaining appends, and
    // the single test after the loops covers them all.
    for (const QByteArray& line : message.headerLines(QDateTime::currentDateTime()))
        prepared = prepared && headers.append(line.constData());
    for (const QString& address : message.envelopeRecipients())
        prepared = prepared && recipients.append(('<' + address.toLatin1() + '>').constData());
    if (!prepared)
        return fail(Stage::Send, QStringLiteral("The message could not be prepared (out of memory)"));

    Conversation talk(settings);
    // Zeroed so that an empty text after the transfer means libcurl wrote no explanation of its
    // own.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlText = url.toEncoded();
    const QByteArray from = '<' + message.from.address.toLatin1() + '>';
    const QByteArray caFile = QFile::encodeName(settings.caFile);
    const QByteArray login = settings.loginName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const int connectMs = settings.connectTimeoutMs > 0 ? settings.connectTimeoutMs : kDefaultTimeoutMs;
    const int readMs = settings.readTimeoutMs > 0 ? settings.readTimeoutMs : kDefaultTimeoutMs;
    // Rounds up: 1,500 ms becomes 2 seconds and 1 ms becomes 1. Rounding down could give 0, which
    // libcurl takes as "no limit set" and not as a short one.
    const long readSeconds = long((readMs + 999) / 1000); // libcurl counts whole seconds here

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, urlText.constData());
    // Checked, unlike the options around it: if libcurl does not know the option or was built
    // without SMTP, sending stops before any connection is made.
    if (curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps") != CURLE_OK)
        return fail(Stage::Connect, QStringLiteral("The mail client cannot limit itself to SMTP"));
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, readSeconds);
    // A message that stops moving on its way out counts as a server that stopped answering.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, readSeconds);
    // STARTTLS is taken when offered (1), demanded (3), or not used (0 and any other value).
    const long useTls = settings.encryptionMethod == MailExplicitTls ? long(CURLUSESSL_TRY)
        : settings.encryptionMethod == MailRequiredTls || implicitTls ? long(CURLUSESSL_ALL)
                                                                       : long(CURLUSESSL_NONE);
    curl_easy_setopt(h, CURLOPT_USE_SSL, useTls);
    // Sets the lowest version accepted; newer ones may still be negotiated.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a file of its own the setting leaves libcurl's default certificate store in use.
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (authenticate) {
        curl_easy_setopt(h, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        // Limits the login to the LOGIN mechanism, where name and password travel as separate
        // base64 lines after the AUTH command.
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    // The envelope holds the bcc recipients as well, while the header lines below do not name
    // them.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, body.get());
    // The debug hook sees every protocol line; it tracks the step reached and
    // feeds the line log. Without it libcurl would print them on stderr.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onCurlDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &talk);
    // libcurl calls the debug hook only in verbose mode; without this line the stage would stay at
    // Connect and no reply would be kept.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(h);
    // Catches message text that was sent but not followed by another protocol line, as when the
    // connection breaks in the middle.
    talk.flushMessageCount();
    if (code == CURLE_OK)
        return true;

    // A refused login is recognised by its code even if no AUTH line was seen. Other errors take
    // the stage the conversation had reached, so a recipient refused after MAIL FROM counts as
    // Send.
    const Stage stage = code == CURLE_LOGIN_DENIED || code == CURLE_AUTH_ERROR ? Stage::Authenticate : talk.stage;
    QString why = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(code)).trimmed();
    // libcurl's text gives the reply code; the server's own words say more.
    if ((talk.lastReply.startsWith(QLatin1Char('4')) || talk.lastReply.startsWith(QLatin1Char('5')))
        && !why.contains(talk.lastReply))
        why += QStringLiteral(" (") + talk.lastReply + QLatin1Char(')');
    // Scrubbed as a whole, since libcurl's own text has not been through the masker yet.
    return fail(stage, talk.masker.scrub(why));
}

// Records each call, even one that then fails. A text in failWith comes first and is returned
// unchanged; otherwise a message with a problem fails with the same wording as in SmtpClient. On
// success failureText is set to an empty text.
bool RecordingMailTransport::send(const MailServerSettings& settings, const MailMessage& message, QString* failureText)
{
    sent.append({settings, message});
    QString failure = failWith;
    if (const QString problem = message.problem(); failure.isEmpty() && !problem.isEmpty())
        failure = stageFailure(Stage::Send, settings.host, problem);
    if (failureText)
        *failureText = failure;
    return failure.isEmpty();
}

} // namespace hlm
