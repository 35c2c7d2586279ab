/*
 * Sends messages to six local SMTP stubs (plain, STARTTLS and implicit TLS, each with and without
 * a login) and checks what arrived or which failure text came back. The stubs start once and keep
 * their messages for the whole run, so tests compare with an earlier count or look at the last
 * message. Before each data row the branches and users are cleared and one user is added;
 * setBranch then points the branch at a stub, and context supplies the CA file and timeout. Two
 * tests need no SMTP traffic: one reads the account from the tables, the other turns an account
 * into server settings.
 */
#include "MailLog.h"
#include "SendSMTP.h"
#include "ShellFixture.h"
#include "SmtpStub.h"
#include "Sql.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using test::SmtpStub;

namespace {

// The part after the @ matters too: it is the name the client is expected to give in its HELO.
const QString kLogin = QStringLiteral("lettings@agency.test");
// Contains a character outside ASCII, so its UTF-8 bytes differ from its Latin-1 bytes and a wrong
// encoding would break the login.
const QString kPassword = QStringLiteral("S3cr3t-P\u00E4ss!");

MailMessage simpleMessage(const QString& to = QStringLiteral("ann@example.test"))
{
    MailMessage m;
    m.from.address = QStringLiteral("oxford@agency.test");
    m.to.append({QString(), to});
    m.subject = QStringLiteral("Viewing");
    m.plainBody = QStringLiteral("See you at ten.");
    return m;
}

} // namespace

class TstSendSmtp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void account();
    void connectionPolicy_data();
    void connectionPolicy();
    void methodsAgainstServers_data();
    void methodsAgainstServers();
    void failures_data();
    void failures();
    void logOnlyWhenAsked();

private:
    QSqlDatabase& db() { return m_session->db(); }
    void setBranch(const SmtpStub& stub, const QString& login, int method);
    TMailSendContext context(const SmtpStub* stub) const;
    SmtpStub& stubNamed(const QString& name, bool auth);

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // The first three are started without a login, the Auth ones with kLogin and kPassword. Each
    // keeps its port between tests, which is why setBranch can ask for it at any time.
    SmtpStub m_plain, m_startTls, m_implicit, m_plainAuth, m_startTlsAuth, m_implicitAuth;
    // Set again by init for each data row, because the Users table is emptied and the user added
    // anew.
    QString m_user;
};

void TstSendSmtp::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // A stub that can't start fails initTestCase, and Qt then skips the tests instead of letting
    // each one time out.
    QVERIFY2(m_plain.start({}), qPrintable(m_plain.errorString()));
    QVERIFY2(m_startTls.start({{}, {}, SmtpStub::Tls::StartTls}), qPrintable(m_startTls.errorString()));
    QVERIFY2(m_implicit.start({{}, {}, SmtpStub::Tls::Implicit}), qPrintable(m_implicit.errorString()));
    QVERIFY2(m_plainAuth.start({kLogin, kPassword}), qPrintable(m_plainAuth.errorString()));
    QVERIFY2(m_startTlsAuth.start({kLogin, kPassword, SmtpStub::Tls::StartTls}), qPrintable(m_startTlsAuth.errorString()));
    QVERIFY2(m_implicitAuth.start({kLogin, kPassword, SmtpStub::Tls::Implicit}), qPrintable(m_implicitAuth.errorString()));
}

void TstSendSmtp::init()
{
    sql::exec(db(), QStringLiteral("DELETE FROM Branches"));
    sql::exec(db(), QStringLiteral("DELETE FROM Users"));
    m_user = test::AddUser(db(), QStringLiteral("ANN"), QStringLiteral("OXF"), QString());
}

void TstSendSmtp::setBranch(const SmtpStub& stub, const QString& login, int method)
{
    // Replaces the branch that is there, so a test ends up with exactly one OXF row to read the
    // server from.
    sql::exec(db(), QStringLiteral("DELETE FROM Branches"));
    test::AddBranch(db(), QStringLiteral("Oxford"), QStringLiteral("OXF"), true,
                    {{"EmailServer", "127.0.0.1"},
                     {"SMTPPort", stub.port()},
                     {"ValidatedEmailUsername", login},
                     {"ValidatedEmailPassword", login.isEmpty() ? QString() : kPassword},
                     {"ValidatedEncryptionMethod", method}});
}

// The stub may be null. The context names the branch but not the server, which is read from the
// branch row, so setBranch must have been called with the same stub.
TMailSendContext TstSendSmtp::context(const SmtpStub* stub) const
{
    TMailSendContext c;
    c.ThisBranchRef = QStringLiteral("OXF");
    // Only a TLS stub has its CA file passed on, so that the client can check the certificate. For
    // the two plain stubs and for null the path is empty.
    c.CaFile = stub && stub != &m_plain && stub != &m_plainAuth ? stub->caFile() : QString();
    // Some pairs fail by waiting: a client that expects a plain greeting hears nothing from a
    // server that waits for a TLS handshake. Two seconds keep those rows short.
    c.TimeoutMs = 2000;
    return c;
}

SmtpStub& TstSendSmtp::stubNamed(const QString& name, bool auth)
{
    if (name == QLatin1String("starttls"))
        return auth ? m_startTlsAuth : m_startTls;
    if (name == QLatin1String("implicit"))
        return auth ? m_implicitAuth : m_implicit;
    // Any other name, not just "plain", ends up here.
    return auth ? m_plainAuth : m_plain;
}

void TstSendSmtp::account()
{
    setBranch(m_plain, QStringLiteral("branch@agency.test"), 2);
    // A user without a login of his own sends with the branch's, whatever his
    // other columns hold.
    sql::exec(db(), QStringLiteral("UPDATE Users SET ValidatedEmailPassword = 'x', ValidatedEncryptionMethod = 3"));
    // The user's login is still empty, so his password 'x' and method 3 must not leak into the
    // branch's account.
    TMailAccount a = ReadMailAccount(db(), QStringLiteral("OXF"), m_user);
    QCOMPARE(a.Host, QStringLiteral("127.0.0.1"));
    QCOMPARE(a.Port, m_plain.port());
    QCOMPARE(a.LoginName, QStringLiteral("branch@agency.test"));
    QCOMPARE(a.SealedPassword, kPassword);
    QCOMPARE(a.Method, 2);
    // With a login of his own, his login, password and method, the branch's server.
    sql::exec(db(), QStringLiteral("UPDATE Users SET ValidatedEmailUsername = 'ann@agency.test'"));
    // Only the login was added since the last read. The password and method that were ignored
    // before now count, which shows that the three switch over as a set.
    a = ReadMailAccount(db(), QStringLiteral("OXF"), m_user);
    QCOMPARE(a.LoginName, QStringLiteral("ann@agency.test"));
    QCOMPARE(a.SealedPassword, QStringLiteral("x"));
    QCOMPARE(a.Method, 3);
    QCOMPARE(a.Port, m_plain.port());
}

void TstSendSmtp::connectionPolicy_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("method");
    // The method column is what the account stores; this one is what the connection must use after
    // the login has been taken into account.
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("helo");
    QTest::newRow("no login, none") << "" << 0 << 0 << "";
    QTest::newRow("no login, explicit stays opportunistic") << "" << 1 << 1 << "";
    QTest::newRow("no login, implicit honoured") << "" << 2 << 2 << "";
    QTest::newRow("no login, required honoured") << "" << 3 << 3 << "";
    // With a login, methods 0 and 1 are both raised to 3, so a server that offers no STARTTLS is
    // refused before the password could go out in clear.
    QTest::newRow("login, none: STARTTLS demanded") << "ann@agency.test" << 0 << 3 << "agency.test";
    QTest::newRow("login, explicit: STARTTLS demanded") << "ann@agency.test" << 1 << 3 << "agency.test";
    QTest::newRow("login, implicit") << "ann@agency.test" << 2 << 2 << "agency.test";
    // A login without an @ serves as the HELO name in full.
    QTest::newRow("login, required") << "ann" << 3 << 3 << "ann";
    // An unknown method falls back to 3, the strict STARTTLS one. The HELO name starts after the
    // first @, so "a@b@c" gives "b@c".
    QTest::newRow("login, unknown method") << "a@b@c" << 9 << 3 << "b@c";
}

void TstSendSmtp::connectionPolicy()
{
    QFETCH(QString, login);
    QFETCH(int, method);
    QFETCH(int, used);
    QFETCH(QString, helo);
    // The account carries the sealed password and the opened one is handed over separately, so the
    // two texts show which of them reaches the settings.
    const MailServerSettings s = MailServerFor({QStringLiteral("mail.test"), 587, login, QStringLiteral("sealed"), method},
                                               QStringLiteral("open"), QString());
    QCOMPARE(s.encryptionMethod, used);
    QCOMPARE(s.heloName, helo);
    QCOMPARE(s.loginName, login);
    // The opened password is dropped when there is no login, although it was passed in.
    QCOMPARE(s.password, login.isEmpty() ? QString() : QStringLiteral("open"));
}

void TstSendSmtp::methodsAgainstServers_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("outcome"); // clear, tls or fail
    // The order must match the three columns of both tables below, which are read with the same
    // index.
    const char* servers[] = {"plain", "starttls", "implicit"};
    // method -> outcome per server, without and with a login
    const char* withoutLogin[4][3] = {{"clear", "clear", "fail"},
                                      {"clear", "tls", "fail"},
                                      {"fail", "fail", "tls"},
                                      {"fail", "tls", "fail"}};
    // Rows 0 and 1 are where a login makes the difference. Method 1 on the plain server is sent in
    // clear without a login, but fails with one because STARTTLS is then demanded.
    const char* withLogin[4][3] = {{"fail", "tls", "fail"},
                                   {"fail", "tls", "fail"},
                                   {"fail", "fail", "tls"},
                                   {"fail", "tls", "fail"}};
    for (int method = 0; method < 4; ++method)
        for (int s = 0; s < 3; ++s) {
            // Four methods, three servers and two login states make 24 rows. The name is built
            // from all three so that each row can be run alone.
            QTest::addRow("method %d, no login, %s", method, servers[s])
                << method << false << servers[s] << withoutLogin[method][s];
            QTest::addRow("method %d, login, %s", method, servers[s])
                << method << true << servers[s] << withLogin[method][s];
        }
}

void TstSendSmtp::methodsAgainstServers()
{
    QFETCH(int, method);
    QFETCH(bool, login);
    QFETCH(QString, server);
    QFETCH(QString, outcome);
    SmtpStub& stub = stubNamed(server, login);
    setBranch(stub, login ? kLogin : QString(), method);
    // The stubs are shared by all rows, so a refused send is recognised by an unchanged count, not
    // by an empty list.
    const qsizetype before = stub.messages().size();
    // Starts with text in it, so a successful send has to clear it and not merely leave it alone.
    QString failure = QStringLiteral("not emptied");
    SmtpClient smtp;
    const bool sent = SendSMTPMessage(db(), context(&stub), m_user, simpleMessage(), &failure, smtp);
    if (outcome == QLatin1String("fail")) {
        QVERIFY(!sent);
        // Even with a login the failure is one of connecting, not of authenticating: the attempt
        // ends before the login is tried.
        QVERIFY2(failure.startsWith(QStringLiteral("Failed to connect to SMTP Host \"127.0.0.1\" ")), qPrintable(failure));
        QCOMPARE(stub.messages().size(), before);
        return;
    }
    QVERIFY2(sent, qPrintable(failure));
    QVERIFY(failure.isEmpty());
    const QJsonObject mail = stub.messages().last();
    QCOMPARE(mail.value("tls").toBool(), outcome == QLatin1String("tls"));
    if (login) {
        // The login only ever travels under TLS.
        QCOMPARE(mail.value("login").toString(), kLogin);
        QVERIFY(mail.value("tls").toBool());
        QCOMPARE(mail.value("helo").toString(), QStringLiteral("agency.test"));
    }
}

void TstSendSmtp::failures_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("start");
    // Each expected start ends in a space, since the cause follows it. The test checks that
    // something does follow.
    QTest::newRow("unreachable") << "unreachable" << "Failed to connect to SMTP Host \"127.0.0.1\" ";
    QTest::newRow("bad password") << "password" << "Failed to authenticate SMTP Host \"127.0.0.1\" ";
    QTest::newRow("refused recipient") << "recipient" << "Failed to send email ";
}

void TstSendSmtp::failures()
{
    QFETCH(QString, what);
    QFETCH(QString, start);
    // Method 1 with a login becomes a demanded STARTTLS, which this stub offers. Each case then
    // spoils just one thing in a setup that would otherwise work.
    setBranch(m_startTlsAuth, kLogin, 1);
    if (what == QLatin1String("unreachable")) {
        // A port nobody listens on.
        QTcpServer probe;
        // Listening without a port number lets the system pick a free one. After the close below
        // nothing answers there, so the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        sql::exec(db(), QStringLiteral("UPDATE Branches SET SMTPPort = ?"), {port});
    }
    // Only the stored password changes. The stub still expects the right one, so the connection
    // succeeds and the login is what fails.
    if (what == QLatin1String("password"))
        sql::exec(db(), QStringLiteral("UPDATE Branches SET ValidatedEmailPassword = 'wrong'"));
    SmtpClient smtp;
    QString failure;
    QElapsedTimer timer;
    timer.start();
    // The refused recipient gets past the connection and the login, so its failure text has to
    // come from the sending step.
    QVERIFY(!SendSMTPMessage(db(), context(&m_startTlsAuth), m_user,
                             simpleMessage(what == QLatin1String("recipient") ? QStringLiteral("reject@example.test")
                                                                               : QStringLiteral("ann@example.test")),
                             &failure, smtp));
    QVERIFY2(failure.startsWith(start), qPrintable(failure));
    QVERIFY2(failure.size() > start.size(), qPrintable(failure));
    QVERIFY(!failure.contains(kPassword));
    // Well above the 2000 ms timeout, because a send consists of several steps, but low enough to
    // catch one that hangs.
    QVERIFY(timer.elapsed() < 10000);
}

void TstSendSmtp::logOnlyWhenAsked()
{
    setBranch(m_startTlsAuth, kLogin, 3);
    QTemporaryDir temp;
    SmtpClient smtp;
    QString failure;
    TMailSendContext c = context(&m_startTlsAuth);
    QVERIFY2(SendSMTPMessage(db(), c, m_user, simpleMessage(), &failure, smtp), qPrintable(failure));
    QVERIFY(!QFile::exists(EmailDebugLogFile(temp.path())));

    // Called with the login and password so that the log knows what to mask. It captures the
    // temporary folder by reference, so the folder has to outlive the sends.
    c.NewLineLog = [&](const QString& login, const QString& password) -> std::unique_ptr<MailLineLog> {
        return std::make_unique<MaskedFileLog>(temp.path(), login, password);
    };
    QVERIFY2(SendSMTPMessage(db(), c, m_user, simpleMessage(), &failure, smtp), qPrintable(failure));
    QFile log(EmailDebugLogFile(temp.path()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    // Shows that the login exchange was logged at all; without it the two checks for a missing
    // password would also pass on an empty log.
    QVERIFY(lines.contains(QStringLiteral("AUTH LOGIN")));
    QVERIFY(!lines.contains(kPassword));
    // AUTH LOGIN sends the password as Base64 of its UTF-8 bytes, which anyone can turn back, so
    // the encoded form must be masked as well.
    QVERIFY(!lines.contains(QString::fromLatin1(kPassword.toUtf8().toBase64())));
}

QTEST_MAIN(TstSendSmtp)
#include "tst_sendsmtp.moc"
