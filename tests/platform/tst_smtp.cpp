/*
 * Sends mail through SmtpClient to stub servers on the local machine and compares what arrives
 * with what was sent. It also covers login, encryption, time-outs, refused messages and the debug
 * log with its masking of passwords. The servers are started once in initTestCase and shared by
 * the tests, and their lists of received messages keep growing. A test therefore reads the last
 * message after a success, and compares the count with an earlier one when nothing may have
 * arrived. Failure texts are checked as a fixed start followed by a reason.
 */
#include "platform/net/MailLog.h"
#include "platform/net/MailMessage.h"
#include "platform/net/SmtpClient.h"
#include "SmtpStub.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QtTest>

using namespace hlm;
using test::SmtpStub;

namespace {

// The part after the @ is also the greeting name that the authentication test expects.
const QString kUser = QStringLiteral("negotiator@agency.test");
// The umlauts take two bytes each in UTF-8, so a login that encoded the password in another way
// would not match.
const QString kPassword = QStringLiteral("S3cr3t-Pässwörd!");

// A valid message that tests alter in one place at a time. The log test searches for its sender
// address and for words of its body, so changes here must be carried over there.
MailMessage simpleMessage(const QString& subject = QStringLiteral("Viewing confirmed"))
{
    MailMessage message;
    message.from = {QStringLiteral("Lettings"), QStringLiteral("lettings@agency.test")};
    message.to = {{QStringLiteral("Ann Buyer"), QStringLiteral("ann@example.test")}};
    message.subject = subject;
    message.plainBody = QStringLiteral("Your viewing is confirmed.");
    return message;
}

// The stub reports the content of a part as base64, which lets arbitrary bytes pass through JSON
// unchanged.
QByteArray partData(const QJsonObject& part)
{
    return QByteArray::fromBase64(part.value(QLatin1String("data")).toString().toLatin1());
}

// Each address arrives as a pair of name and address and is joined as "name|address", with nothing
// before the bar when there is no name. A header that is absent gives an empty list.
QStringList mailboxes(const QJsonObject& mail, const QString& header)
{
    QStringList out;
    for (const QJsonValue& pair : mail.value(QLatin1String("addresses")).toObject().value(header).toArray())
        out << pair[0].toString() + QLatin1Char('|') + pair[1].toString();
    return out;
}

} // namespace

class TestSmtp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageArrivesIntact();
    void authentication_data();
    void authentication();
    void encryptionMethods_data();
    void encryptionMethods();
    void unreachableServerFails_data();
    void unreachableServerFails();
    void headerInjectionRefused_data();
    void headerInjectionRefused();
    void logNeverHoldsThePassword();
    void maskerHidesAuthExchange_data();
    void maskerHidesAuthExchange();
    void emailDebugLogLines();

private:
    // Fills in the address alone. Login, encryption and time-outs keep their defaults until a test
    // sets them, and the stub must have been started so that its port is known.
    MailServerSettings settingsFor(const SmtpStub& stub) const
    {
        MailServerSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = stub.port();
        return settings;
    }
    // Turns a name from a data row into one of the shared servers. Any name not listed gives the
    // plain server, so a misspelt one would go unnoticed here.
    SmtpStub& stubNamed(const QString& name)
    {
        return name == QLatin1String("auth") ? m_auth
            : name == QLatin1String("starttls") ? m_startTls
            : name == QLatin1String("implicit") ? m_implicit
            : name == QLatin1String("silent") ? m_silent
                                              : m_plain;
    }

    SmtpStub m_plain, m_auth, m_startTls, m_implicit, m_silent;
};

// Qt Test runs this before the other tests and skips them if it fails. The start options are user,
// password, kind of TLS and whether the server stays silent.
void TestSmtp::initTestCase()
{
    QVERIFY2(m_plain.start({}), qPrintable(m_plain.errorString()));
    QVERIFY2(m_auth.start({kUser, kPassword}), qPrintable(m_auth.errorString()));
    QVERIFY2(m_startTls.start({kUser, kPassword, SmtpStub::Tls::StartTls}), qPrintable(m_startTls.errorString()));
    QVERIFY2(m_implicit.start({kUser, kPassword, SmtpStub::Tls::Implicit}), qPrintable(m_implicit.errorString()));
    QVERIFY2(m_silent.start({{}, {}, SmtpStub::Tls::None, true}), qPrintable(m_silent.errorString()));
}

void TestSmtp::messageArrivesIntact()
{
    QTemporaryDir dir;
    // The loop goes through all 256 byte values more than eleven times, including NUL, CR and LF,
    // so any text conversion on the way would show.
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 3000; ++i)
        pdf.append(char(i % 256));
    const QString pdfPath = dir.filePath(QStringLiteral("brochure.pdf"));
    QFile file(pdfPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();
    // The length is given so that exactly the eight bytes of the signature are taken. The tail
    // holds a dot alone on a line, which ends an SMTP message if it is sent unencoded.
    QByteArray picture("\x89PNG\r\n\x1a\n", 8);
    picture.append(QByteArray(500, '\0')).append("\r\n.\r\nend");

    MailMessage message;
    message.from = {QStringLiteral("Zoë at Hollowmere Lettings"), QStringLiteral("lettings@agency.test")};
    message.replyTo = {QStringLiteral("Smith, John \"JJ\""), QStringLiteral("jj@agency.test")};
    // These 12 recipients, one copy and one blind copy make the 14 envelope recipients checked
    // below.
    for (int i = 0; i < 12; ++i)
        message.to.append({QStringLiteral("Applicant %1").arg(i), QStringLiteral("applicant%1@example.test").arg(i)});
    message.cc = {{QString(), QStringLiteral("landlord@example.test")}};
    message.bcc = {{QStringLiteral("Archive"), QStringLiteral("archive@agency.test")}};
    // Too long for one encoded word of a header, so it has to be split. The last character is a
    // surrogate pair in QString, and a split between its halves would destroy it.
    message.subject = QStringLiteral("Viewing at Ørsted Close – 3 bedrooms, £250,000 – please confirm your time 😀");
    // Mixes both kinds of line end, has a line that starts with a dot, which SMTP needs doubled in
    // transit, and one line of 200 characters.
    message.plainBody = QStringLiteral("Dear Ann,\n.A line starting with a dot\r\nFrom here on, é and ü.\n")
        + QString(200, QLatin1Char('x')) + QStringLiteral("\nRegards");
    message.htmlBody = QStringLiteral("<p>Dear Ann, <img src=\"cid:logo.png\"> é</p>");
    // The last field is the content id and has to equal the name after cid: in the HTML body, or
    // the picture could not be found from there.
    message.inlinePictures = {{QStringLiteral("logo.png"), {}, picture, "image/png", QStringLiteral("logo.png")}};
    // Each of the 70 letters takes two bytes in UTF-8, 140 bytes before any encoding, so the file
    // name does not fit on one header line either.
    const QString longName = QString(70, QChar(0x00D8)) + QStringLiteral(" brochure.pdf");
    // An attachment takes its content from a file path or from bytes in memory. The first one uses
    // the path, the second the bytes.
    message.attachments = {{longName, pdfPath, {}, "application/pdf", {}},
                           {QStringLiteral("notes.txt"), {}, QByteArray("plain notes\n"), "text/plain", {}}};
    message.priority = MailPriority::High;

    SmtpClient client;
    QString failure;
    QVERIFY2(client.send(settingsFor(m_plain), message, &failure), qPrintable(failure));
    QVERIFY(failure.isEmpty());

    const QList<QJsonObject> received = m_plain.messages();
    QVERIFY(!received.isEmpty());
    const QJsonObject mail = received.last();
    QCOMPARE(mail.value("subject").toString(), message.subject);
    QCOMPARE(mail.value("mailFrom").toString(), QStringLiteral("lettings@agency.test"));
    QCOMPARE(mail.value("rcptTos").toArray().size(), 14);
    // The blind copy must be in the envelope, or it would not be delivered, and must be absent
    // from the headers, where the other recipients could see it.
    QVERIFY(mail.value("rcptTos").toArray().contains(QStringLiteral("archive@agency.test")));
    QCOMPARE(mailboxes(mail, "From"), QStringList{"Zoë at Hollowmere Lettings|lettings@agency.test"});
    // Unquoted, the comma would split this name into two addresses, and the inner quotes need
    // escaping of their own.
    QCOMPARE(mailboxes(mail, "Reply-To"), QStringList{"Smith, John \"JJ\"|jj@agency.test"});
    QCOMPARE(mailboxes(mail, "To").size(), 12);
    QCOMPARE(mailboxes(mail, "To").at(11), QStringLiteral("Applicant 11|applicant11@example.test"));
    QCOMPARE(mailboxes(mail, "Cc"), QStringList{"|landlord@example.test"});
    const QJsonObject headers = mail.value("headers").toObject();
    QVERIFY(!headers.contains("Bcc"));
    // MailPriority::High is sent as 2.
    QCOMPARE(headers.value("X-Priority").toString(), QStringLiteral("2"));
    QVERIFY(headers.contains("Date") && headers.contains("Message-ID"));
    QCOMPARE(mail.value("topType").toString(), QStringLiteral("multipart/mixed"));

    const QJsonArray parts = mail.value("parts").toArray();
    // The stub lists the parts in message order without their containers: two bodies, the inline
    // picture and two attachments.
    QCOMPARE(parts.size(), 5);
    const QJsonObject plain = parts[0].toObject(), html = parts[1].toObject(), logo = parts[2].toObject();
    const QJsonObject pdfPart = parts[3].toObject(), notes = parts[4].toObject();
    QCOMPARE(plain.value("contentType").toString(), QStringLiteral("text/plain"));
    // Text travels with CRLF line ends, so the expected body is converted in the same way.
    // Pictures and files are compared byte for byte.
    QCOMPARE(partData(plain), ToCrlfText(message.plainBody));
    QCOMPARE(html.value("contentType").toString(), QStringLiteral("text/html"));
    QCOMPARE(partData(html), ToCrlfText(message.htmlBody));
    // The header puts angle brackets around the id, while the cid: link in the HTML has none.
    QCOMPARE(logo.value("contentId").toString(), QStringLiteral("<logo.png>"));
    QCOMPARE(logo.value("disposition").toString(), QStringLiteral("inline"));
    QCOMPARE(partData(logo), picture);
    QCOMPARE(pdfPart.value("fileName").toString(), longName);
    QCOMPARE(pdfPart.value("disposition").toString(), QStringLiteral("attachment"));
    QCOMPARE(pdfPart.value("contentType").toString(), QStringLiteral("application/pdf"));
    QCOMPARE(partData(pdfPart), pdf);
    QCOMPARE(notes.value("fileName").toString(), QStringLiteral("notes.txt"));
    QCOMPARE(partData(notes), QByteArray("plain notes\n"));
}

void TestSmtp::authentication_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("failurePrefix"); // empty: sent
    QTest::addColumn<QString>("failureDetail");
    // Ends in a space because the reason follows directly, for example the server's reply code.
    const QString authFailed = QStringLiteral("Failed to authenticate SMTP Host \"127.0.0.1\" ");
    QTest::newRow("right password") << kUser << kPassword << QString() << QString();
    QTest::newRow("wrong password") << kUser << QStringLiteral("guess") << authFailed << QStringLiteral("535");
    QTest::newRow("unknown user") << QStringLiteral("nobody@agency.test") << kPassword << authFailed
                                  << QStringLiteral("535");
    // A password that still has its sealed prefix could not be opened. The failure must point to
    // the installation key and not to a rejected login.
    QTest::newRow("sealed password") << kUser << QStringLiteral("enc:v1:AAAA") << authFailed
                                     << QStringLiteral("installation key");
    // Without a login name no authentication is tried. The server refuses the mail itself with
    // 530, so the failure reads as a failed sending.
    QTest::newRow("no login") << QString() << QString() << QStringLiteral("Failed to send email ")
                              << QStringLiteral("530");
}

void TestSmtp::authentication()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, failurePrefix);
    QFETCH(QString, failureDetail);
    MailServerSettings settings = settingsFor(m_auth);
    settings.loginName = login;
    settings.password = password;
    settings.heloName = SmtpGreetingName(login);
    const qsizetype before = m_auth.messages().size();

    // Starts with old text to prove that a successful send clears it.
    QString failure = QStringLiteral("left over");
    const bool sent = SmtpClient().send(settings, simpleMessage(), &failure);
    // An empty prefix in the row means that the mail has to go out.
    QCOMPARE(sent, failurePrefix.isEmpty());
    if (sent) {
        QVERIFY(failure.isEmpty());
        const QJsonObject mail = m_auth.messages().last();
        QCOMPARE(mail.value("login").toString(), login);
        QCOMPARE(mail.value("helo").toString(), QStringLiteral("agency.test"));
    } else {
        QVERIFY2(failure.startsWith(failurePrefix), qPrintable(failure));
        QVERIFY2(failure.contains(failureDetail), qPrintable(failure));
        // Failure texts may be shown or stored, so the password must not be part of them.
        QVERIFY(!failure.contains(kPassword));
        QCOMPARE(m_auth.messages().size(), before);
    }
}

void TestSmtp::encryptionMethods_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("trusted");
    // The stub records whether a message came over TLS, which separates the first two outcomes.
    // Any other text means that the connection must fail.
    QTest::addColumn<QString>("outcome"); // "clear", "tls" or the start of the failure text
    const QString connectFailed = QStringLiteral("Failed to connect to SMTP Host \"127.0.0.1\" ");
    QTest::newRow("0 none") << "plain" << 0 << true << "clear";
    // Method 1 uses TLS if the server offers it and goes on in the clear if not. Method 3 fails in
    // the same situation.
    QTest::newRow("1 explicit, not offered: in the clear") << "plain" << 1 << true << "clear";
    QTest::newRow("1 explicit, offered: TLS") << "starttls" << 1 << true << "tls";
    QTest::newRow("2 implicit") << "implicit" << 2 << true << "tls";
    // The client starts a TLS handshake at once, but this server speaks plain SMTP, so the
    // handshake cannot succeed.
    QTest::newRow("2 implicit on a plain server") << "plain" << 2 << true << connectFailed;
    QTest::newRow("3 required, offered") << "starttls" << 3 << true << "tls";
    QTest::newRow("3 required, not offered") << "plain" << 3 << true << connectFailed;
    QTest::newRow("3 required, certificate not trusted") << "starttls" << 3 << false << connectFailed;
    // Once TLS has been offered, a certificate that cannot be verified ends the attempt, even
    // though this method accepts a server without TLS.
    QTest::newRow("1 explicit, certificate not trusted") << "starttls" << 1 << false << connectFailed;
    // A number outside 0 to 3 behaves like 0.
    QTest::newRow("unknown method: none") << "plain" << 7 << true << "clear";
}

void TestSmtp::encryptionMethods()
{
    QFETCH(QString, server);
    QFETCH(int, method);
    QFETCH(bool, trusted);
    QFETCH(QString, outcome);
    SmtpStub& stub = stubNamed(server);
    MailServerSettings settings = settingsFor(stub);
    settings.encryptionMethod = method;
    // The two TLS servers were started with a user and password, so a mail to them needs the
    // login. The plain server has none.
    if (server != QLatin1String("plain")) {
        settings.loginName = kUser;
        settings.password = kPassword;
    }
    // Leaving the CA file unset is what makes the certificate untrusted, since the stub's own
    // authority is then unknown to the client.
    if (trusted && server != QLatin1String("plain"))
        settings.caFile = stub.caFile();
    // Keeps the rows with a failing handshake short.
    settings.connectTimeoutMs = 3000;
    const qsizetype before = stub.messages().size();

    QString failure;
    const bool sent = SmtpClient().send(settings, simpleMessage(), &failure);
    if (outcome == QLatin1String("clear") || outcome == QLatin1String("tls")) {
        QVERIFY2(sent, qPrintable(failure));
        const QJsonObject mail = stub.messages().last();
        QCOMPARE(mail.value("tls").toBool(), outcome == QLatin1String("tls"));
    } else {
        QVERIFY(!sent);
        QVERIFY2(failure.startsWith(outcome), qPrintable(failure));
        // Something must follow the fixed start, so that the user learns a reason.
        QVERIFY2(failure.size() > outcome.size(), qPrintable(failure));
        QCOMPARE(stub.messages().size(), before);
    }
}

void TestSmtp::unreachableServerFails_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // -1: the silent server's
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("failurePrefix");
    const QString connectFailed = QStringLiteral("Failed to connect to SMTP Host \"%1\" ");
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it should be refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const int refusedPort = closed.serverPort();
    closed.close();
    QTest::newRow("refused") << "127.0.0.1" << refusedPort << "ann@example.test" << connectFailed.arg("127.0.0.1");
    QTest::newRow("never answers") << "127.0.0.1" << -1 << "ann@example.test" << connectFailed.arg("127.0.0.1");
    // Port 0 stands for the plain server. It accepts the connection and stops answering during the
    // mail, so the read time-out has to end the wait and the failure belongs to the sending.
    QTest::newRow("stops answering after the sender") << "127.0.0.1" << 0 << "hang@example.test"
                                                      << "Failed to send email ";
    // The expected text includes the refused command, the reply code and the server's own words.
    QTest::newRow("recipient refused") << "127.0.0.1" << 0 << "reject@example.test"
                                       << "Failed to send email RCPT failed: 550 (550 5.1.1 No such mailbox";
    // A slash cannot be part of a host name, so this has to fail as a connection error that
    // repeats the name as it was given.
    QTest::newRow("not a host name") << "mail.agency.test/x" << 25 << "ann@example.test"
                                     << connectFailed.arg("mail.agency.test/x");
    // The top-level name invalid is reserved and does not resolve.
    QTest::newRow("unknown host") << "no-such-host.invalid" << 25 << "ann@example.test"
                                  << connectFailed.arg("no-such-host.invalid");
}

void TestSmtp::unreachableServerFails()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, recipient);
    QFETCH(QString, failurePrefix);
    MailServerSettings settings;
    settings.host = host;
    // Resolves the codes of the data rows: -1 is the silent server, 0 the plain one, and any other
    // number is used as it is.
    settings.port = port == -1 ? m_silent.port() : port == 0 ? m_plain.port() : port;
    // Both limits are needed: the silent server runs into the connect limit, while the hanging
    // recipient is reached after connecting and runs into the read limit.
    settings.connectTimeoutMs = 1500;
    settings.readTimeoutMs = 1500;
    MailMessage message = simpleMessage();
    message.to = {{QString(), recipient}};

    QElapsedTimer timer;
    timer.start();
    QString failure;
    QVERIFY(!SmtpClient().send(settings, message, &failure));
    QVERIFY2(failure.startsWith(failurePrefix), qPrintable(failure));
    QVERIFY2(failure.size() > failurePrefix.size() + 3, qPrintable(failure)); // says why
    // Bounded by the time-outs, not by the server: far below a minute.
    QVERIFY(timer.elapsed() < 30000);
}

void TestSmtp::headerInjectionRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("complaint");
    // If the line break reached the header, the text after it would become a header of its own and
    // add a hidden recipient.
    QTest::newRow("subject") << "subject" << "Hello\r\nBcc: victim@example.test" << "subject contains a line break";
    QTest::newRow("subject, bare LF") << "subject" << "Hello\nX-Spam: yes" << "subject contains a line break";
    QTest::newRow("sender name") << "fromName" << "Agency\nBcc: v@example.test" << "line break";
    // Here the break would end the RCPT command and start a second one for another address.
    QTest::newRow("recipient address") << "to" << "ann@example.test>\r\nRCPT TO:<v@example.test"
                                       << "line break";
    // Has no line break, but the bracket would close the address and let a second one follow.
    QTest::newRow("recipient address with bracket") << "to" << "ann@example.test>, <v@example.test"
                                                    << "not a valid e-mail address";
    QTest::newRow("blind copy address") << "bcc" << "a b@example.test" << "not a valid e-mail address";
    QTest::newRow("attachment name") << "attachment" << "a.pdf\r\nContent-Type: text/html"
                                     << "name of an attachment contains a line break";
    QTest::newRow("content id") << "contentId" << "logo>\r\nX: y" << "no valid content id";
    QTest::newRow("mime type") << "mimeType" << "text/html\r\nX: y" << "content type that is not valid";
}

void TestSmtp::headerInjectionRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, complaint);
    MailMessage message = simpleMessage();
    // Puts the row's value into the one named field and leaves the rest of the message valid, so a
    // complaint can come from that field alone.
    if (field == QLatin1String("subject"))
        message.subject = value;
    else if (field == QLatin1String("fromName"))
        message.from.name = value;
    else if (field == QLatin1String("to"))
        message.to = {{QString(), value}};
    else if (field == QLatin1String("bcc"))
        message.bcc = {{QString(), value}};
    else if (field == QLatin1String("attachment"))
        message.attachments = {{value, {}, "x", "application/pdf", {}}};
    else if (field == QLatin1String("mimeType"))
        message.attachments = {{QStringLiteral("a.html"), {}, "x", value.toLatin1(), {}}};
    else if (field == QLatin1String("contentId")) {
        // An inline picture belongs to an HTML body, so the message gets one before its content id
        // is set to the bad value.
        message.htmlBody = QStringLiteral("<img src=\"cid:logo\">");
        message.inlinePictures = {{QStringLiteral("logo.png"), {}, "x", "image/png", value}};
    }
    QVERIFY2(message.problem().contains(complaint), qPrintable(message.problem()));

    const qsizetype before = m_plain.messages().size();
    QString failure;
    QVERIFY(!SmtpClient().send(settingsFor(m_plain), message, &failure));
    // The client passes on the message's own complaint after its fixed start, and the unchanged
    // count shows that the server received no mail.
    QCOMPARE(failure, QStringLiteral("Failed to send email ") + message.problem());
    QCOMPARE(m_plain.messages().size(), before);

    // The recording transport has to refuse the same messages with the same text, or tests that
    // use it would accept mail that cannot be sent.
    RecordingMailTransport recorder;
    QVERIFY(!recorder.send(settingsFor(m_plain), message, &failure));
    QCOMPARE(failure, QStringLiteral("Failed to send email ") + message.problem());
}

void TestSmtp::logNeverHoldsThePassword()
{
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("user-temp"));
    // The settings hold a pointer to this log, so it has to outlive both sends.
    EmailDebugFileLog log(folder);
    MailServerSettings settings = settingsFor(m_auth);
    settings.loginName = kUser;
    settings.lineLog = &log;
    QString failure;
    settings.password = kPassword;
    QVERIFY2(SmtpClient().send(settings, simpleMessage(), &failure), qPrintable(failure));
    settings.password = kPassword + QStringLiteral("x"); // a failed attempt logs its lines too
    QVERIFY(!SmtpClient().send(settings, simpleMessage(), &failure));

    QFile file(EmailDebugLogFile(folder));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Makes sure there is a conversation to search, since the loop below would pass on an empty
    // log.
    QVERIFY(lines.size() > 10);
    const QRegularExpression form(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d (Sent|Rcvd): "));
    QStringList forbidden;
    // Base64 padding depends on the length. The password has 18 bytes in UTF-8 and encodes to 24
    // characters without padding, while with the extra x it has 19 bytes and ends in two equals
    // signs. The form without the signs is searched for as well.
    for (const QString& password : {kPassword, kPassword + QStringLiteral("x")}) {
        const QByteArray b64 = password.toUtf8().toBase64();
        forbidden << password << QString::fromLatin1(b64) << QString::fromLatin1(b64).remove(QLatin1Char('='));
    }
    // The login name is kept out in its encoded form, the one in which AUTH LOGIN sends it.
    forbidden << QString::fromLatin1(kUser.toUtf8().toBase64());
    for (const QString& line : lines) {
        QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        for (const QString& secret : forbidden)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    // One AUTH LOGIN for each of the two attempts. Each is followed by two masked lines, user name
    // and password, which makes the four counted next.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(" Sent: AUTH LOGIN$"))).size(), 2);
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(" Sent: \\*\\*\\*\\*$"))).size(), 4);
    // Reply 235 comes from the accepted login and 535 from the refused one, so both attempts are
    // in the log.
    QVERIFY(!lines.filter(QStringLiteral("Rcvd: 235")).isEmpty());
    QVERIFY(!lines.filter(QStringLiteral("Rcvd: 535")).isEmpty());
    QVERIFY(!lines.filter(QStringLiteral("Sent: MAIL FROM:<lettings@agency.test>")).isEmpty());
    // The message itself is counted, not logged.
    QVERIFY(!lines.filter(QStringLiteral("Sent: (message text: ")).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("viewing is confirmed")).isEmpty());
}

void TestSmtp::maskerHidesAuthExchange_data()
{
    // Lines of one conversation: "C: " from the client, "S: " from the server.
    QTest::addColumn<QStringList>("conversation");
    QTest::addColumn<QStringList>("logged");
    const QString b64User = QString::fromLatin1(kUser.toUtf8().toBase64());
    const QString b64Pass = QString::fromLatin1(kPassword.toUtf8().toBase64());
    // AUTH PLAIN sends everything in one piece: an empty first field, the user and the password,
    // separated by NUL bytes.
    const QString plainBlob = QString::fromLatin1(QByteArray('\0' + kUser.toUtf8() + '\0' + kPassword.toUtf8()).toBase64());
    // The server's challenges stay readable and the client's answers are masked. After the 235
    // reply the exchange is over, so MAIL FROM is logged in full.
    QTest::newRow("LOGIN") << QStringList{"C: EHLO agency.test", "S: 250 AUTH LOGIN PLAIN", "C: AUTH LOGIN",
                                          "S: 334 VXNlcm5hbWU6", "C: " + b64User, "S: 334 UGFzc3dvcmQ6",
                                          "C: " + b64Pass, "S: 235 2.7.0 Authentication successful",
                                          "C: MAIL FROM:<" + kUser + ">"}
                           << QStringList{"EHLO agency.test", "250 AUTH LOGIN PLAIN", "AUTH LOGIN", "334 VXNlcm5hbWU6",
                                          "****", "334 UGFzc3dvcmQ6", "****", "235 2.7.0 Authentication successful",
                                          "MAIL FROM:<" + kUser + ">"};
    // The command is recognised in lower case. AUTH is logged in capitals, the method as it was
    // typed, and the argument is masked.
    QTest::newRow("LOGIN with the user on the AUTH line")
        << QStringList{"C: auth login " + b64User, "S: 334 UGFzc3dvcmQ6", "C: " + b64Pass, "S: 535 5.7.8 No"}
        << QStringList{"AUTH login ****", "334 UGFzc3dvcmQ6", "****", "535 5.7.8 No"};
    QTest::newRow("PLAIN with initial response")
        << QStringList{"C: AUTH PLAIN " + plainBlob, "S: 235 ok", "C: RCPT TO:<a@b.test>"}
        << QStringList{"AUTH PLAIN ****", "235 ok", "RCPT TO:<a@b.test>"};
    // The challenge is empty, so the client's next line is the secret although the AUTH line had
    // no argument. The trailing space of the reply is trimmed by the test.
    QTest::newRow("PLAIN answering an empty challenge")
        << QStringList{"C: AUTH PLAIN", "S: 334 ", "C: " + plainBlob, "S: 235 ok"}
        << QStringList{"AUTH PLAIN", "334", "****", "235 ok"};
    // The lone star that cancels is masked like any answer. The 501 reply ends the exchange, so
    // QUIT is readable again.
    QTest::newRow("cancelled exchange") << QStringList{"C: AUTH LOGIN", "S: 334 VXNlcm5hbWU6", "C: *", "S: 501 cancelled",
                                                       "C: QUIT"}
                                        << QStringList{"AUTH LOGIN", "334 VXNlcm5hbWU6", "****", "501 cancelled", "QUIT"};
    // Masking also works outside an AUTH exchange: the password is replaced wherever a reply
    // contains it, plain or as base64.
    QTest::newRow("password echoed by a server") << QStringList{"S: 500 unknown command " + kPassword,
                                                                "S: 500 unknown " + b64Pass}
                                                 << QStringList{"500 unknown command ****", "500 unknown ****"};
}

void TestSmtp::maskerHidesAuthExchange()
{
    QFETCH(QStringList, conversation);
    QFETCH(QStringList, logged);
    // One masker sees the whole conversation in order, because whether a client line is secret
    // depends on the lines before it.
    SmtpLogMasker masker(kUser, kPassword);
    QStringList out;
    for (const QString& line : conversation) {
        // Drops the three characters of the "C: " or "S: " mark and adds the line end that the
        // line would have on the wire.
        const QByteArray text = line.mid(3).toUtf8() + "\r\n";
        out << (line.startsWith(QLatin1String("C:")) ? masker.sent(text) : masker.received(text).trimmed());
    }
    QCOMPARE(out, logged);
}

void TestSmtp::emailDebugLogLines()
{
    QTemporaryDir temp;
    // None of the three levels exists yet, so the first write has to create the whole path.
    const QString folder = temp.filePath(QStringLiteral("made/when/missing"));
    // Day, month, minute and second are below ten and the day differs from the month, so the check
    // below shows both the zero padding and that the day comes first.
    const QDateTime when(QDate(2024, 6, 5), QTime(14, 3, 9));
    EmailDebugLog(folder, QStringLiteral("Sent: EHLO agency.test"), when);
    // A text of 1025 characters is left out entirely, not shortened, while 1024 is the longest
    // that is written. The y line therefore comes directly after the first one.
    EmailDebugLog(folder, QString(1025, QLatin1Char('x')), when);
    EmailDebugLog(folder, QString(1024, QLatin1Char('y')), when);
    QFile file(EmailDebugLogFile(folder));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the end after the last
    QCOMPARE(lines[0], QByteArray("05-06-2024 14:03:09 Sent: EHLO agency.test"));
    QCOMPARE(lines[1], "05-06-2024 14:03:09 " + QByteArray(1024, 'y'));
}

// Sockets need an event loop but no display, so an application object without GUI is enough.
QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
