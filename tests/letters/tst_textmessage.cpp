/*
 * Tests sending a text message, from tidying the number and sender, through the HTTPS request, to
 * the window that reports the outcome. A local stub plays the gateway: it is started once, records
 * what it receives, and picks its answer from words in the message. The client is created after
 * the stub, since it needs the stub's certificate file to accept the connection. The record of
 * requests is shared by all tests, so a test that looks at it must either read from the end or
 * clear it first.
 */
#include "DialogRunner.h"
#include "HttpClient.h"
#include "HttpsStub.h"
#include "InstallSettings.h"
#include "Shots.h"
#include "TMFrm.h"
#include "TextMessage.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;

namespace {

// The password holds "&", "<" and ">", which have a meaning in XML and, for the first, in form
// data. It arrives whole only if the escaping is right at both levels.
const TTextGatewayAccount Account{QStringLiteral("agency-1"), QStringLiteral("s3cret&<pass>"),
                                  QStringLiteral("Hollow Estates"), QStringLiteral("gateway")};

} // namespace

class TstTextMessage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void number_data();
    void number();
    void sender_data();
    void sender();
    void sendUrl_data();
    void sendUrl();
    void messageArrivesExactly();
    void replies_data();
    void replies();
    void sendNeedsTheWholeAccount_data();
    void sendNeedsTheWholeAccount();
    void windowSends();
    void windowRefusesABlankMessage();
    void windowStaysOpenOnFailure();
    void hiddenWindowClosesOnFailure();

private:
    // Searches backwards, because not every recorded entry has an "sms" part. Gives an empty
    // object when none has, so comparisons on its fields then fail instead of crashing.
    QJsonObject lastSms() const;
    // Builds a fresh copy on each call, so a test may blank out parts of it without affecting the
    // others. Valid only after initTestCase, which starts the stub and creates the client.
    TTextMessageSetup setup() { return {Account, m_stub.url(QLatin1String(TextGatewaySendPath)), m_client.get()}; }
    test::HttpsStub m_stub;
    std::unique_ptr<HttpClient> m_client;
};

void TstTextMessage::initTestCase()
{
    QVERIFY2(m_stub.start(), qPrintable(m_stub.errorString()));
    m_client = std::make_unique<HttpClient>(HttpClientOptions{m_stub.caFile()});
}

QJsonObject TstTextMessage::lastSms() const
{
    const QList<QJsonObject> requests = m_stub.requests();
    for (auto it = requests.crbegin(); it != requests.crend(); ++it)
        if (it->contains(QStringLiteral("sms")))
            return it->value(QStringLiteral("sms")).toObject();
    return {};
}

void TstTextMessage::number_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("spaces and brackets") << "(07700) 900 123" << "07700900123";
    // Plus, hyphen and dot are kept and only the spaces go, whereas the brackets in the row above
    // are dropped.
    QTest::newRow("international") << "+44 7700-900.123" << "+447700-900.123";
    QTest::newRow("letters dropped") << "Mob: 07700 900123 ext" << "07700900123";
    QTest::newRow("nothing") << "" << "";
}

void TstTextMessage::number()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QCOMPARE(TextMessageNumber(typed), sent);
}

void TstTextMessage::sender_data()
{
    QTest::addColumn<QString>("oa");
    QTest::addColumn<QString>("sent");
    // The spaces go first, giving 01234567890; then the leading 0 is replaced by 44.
    QTest::newRow("number with spaces and leading zero") << "01234 567 890" << "441234567890";
    QTest::newRow("name with spaces") << "Hollow Estates" << "Hollow_Estates";
    QTest::newRow("name in lower case") << "hollow estates" << "hollow_estates";
    // A number that already starts with "+" keeps it and gets no second country code.
    QTest::newRow("international number") << "+44 1234 567" << "+441234567";
    // Only a zero at the very start is replaced; this one comes second once the spaces are gone.
    QTest::newRow("zero inside kept") << "1 0 2" << "102";
}

void TstTextMessage::sender()
{
    QFETCH(QString, oa);
    QFETCH(QString, sent);
    QCOMPARE(TextMessageSender(oa), sent);
}

void TstTextMessage::sendUrl_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("url");
    QTest::newRow("host") << "https://sms.example.org" << "https://sms.example.org/prod/click/sms/send";
    // The slash at the end of the setting must not be doubled when the path is added.
    QTest::newRow("trailing slash") << "https://sms.example.org/" << "https://sms.example.org/prod/click/sms/send";
    // The account's password travels in the request, so an address without encryption gives an
    // empty URL, the same as no setting at all.
    QTest::newRow("plain http refused") << "http://sms.example.org" << "";
    QTest::newRow("not set") << "" << "";
}

void TstTextMessage::sendUrl()
{
    QFETCH(QString, setting);
    QFETCH(QString, url);
    QTemporaryDir dir;
    QFile ini(InstallSettings::fileName(dir.path()));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[General]\nTextMessageGatewayUrl=%1\n").arg(setting).toUtf8());
    ini.close();
    QCOMPARE(TextGatewaySendUrl(InstallSettings(dir.path())).toString(), url);
}

void TstTextMessage::messageArrivesExactly()
{
    // Mixes characters special to XML, to form encoding and to neither, with a pound sign outside
    // ASCII and a line break. An escape missed or applied twice would change the text that
    // arrives.
    const QString message = QStringLiteral("Offer: & < > \" ' % + = \u00A3250,000\nSecond line");
    const TTextGatewayReply reply = PostTextMessage(*m_client, setup().SendUrl, Account, message, QStringLiteral("(07700) 900 123"));
    QVERIFY2(reply.sent, qPrintable(reply.statusText));
    QCOMPARE(reply.statusText, QStringLiteral("OK"));
    const QJsonObject sms = lastSms();
    QCOMPARE(sms.value("Txn").toString(), QStringLiteral("submitsms"));
    QCOMPARE(sms.value("Message").toString(), message);
    QCOMPARE(sms.value("AccountID").toString(), Account.UserName);
    QCOMPARE(sms.value("Password").toString(), Account.Password);
    QCOMPARE(sms.value("MobileNo").toString(), QStringLiteral("07700900123"));
    QCOMPARE(sms.value("SenderID").toString(), QStringLiteral("Hollow_Estates"));
    // The lines of the message are parts of the form of their own, and the
    // password is in the body alone.
    const QJsonObject raw = m_stub.requests().at(m_stub.requests().size() - 2);
    // This is "</Message>" in percent-encoding: the XML must be encoded as a form value, not
    // placed in the body as it stands.
    QVERIFY(raw.value("body").toString().contains(QStringLiteral("%3C%2FMessage%3E")));
    // Ten separators make eleven form parts. An "&" from the message or the password that was not
    // encoded would raise the count.
    QCOMPARE(raw.value("body").toString().count(QLatin1Char('&')), 10);
    QVERIFY(raw.value("rawQuery").toString().isEmpty());
    QCOMPARE(raw.value("headers").toObject().value("Content-Type").toString(),
             QStringLiteral("application/x-www-form-urlencoded"));
}

void TstTextMessage::replies_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("status");
    QTest::newRow("status 0") << "Hello" << true << "OK";
    QTest::newRow("status 1") << "STATUS1" << false << "Insufficient credit";
    QTest::newRow("garbage") << "GARBAGE" << false << "the gateway's answer could not be read";
    QTest::newRow("HTTP 500") << "HTTP500" << false << "HTTP status 500";
    QTest::newRow("hang") << "HANG" << false << "";
}

void TstTextMessage::replies()
{
    QFETCH(QString, message);
    QFETCH(bool, sent);
    QFETCH(QString, status);
    const TTextGatewayReply reply = PostTextMessage(*m_client, setup().SendUrl, Account, message, QStringLiteral("07700900123"));
    QCOMPARE(reply.sent, sent);
    // An empty status in the table stands for "some reason, whatever its wording", which is all
    // that is asked of the time-out row.
    if (status.isEmpty())
        QVERIFY2(!reply.statusText.isEmpty(), "a time-out says why");
    else
        QCOMPARE(reply.statusText, status);
}

void TstTextMessage::sendNeedsTheWholeAccount_data()
{
    // 0 to 3 are positions in the array of account fields used by the test below; 4 stands for the
    // address, which is not a string and is cleared separately.
    QTest::addColumn<int>("missing"); // -1: none
    QTest::newRow("complete") << -1;
    QTest::newRow("no user name") << 0;
    QTest::newRow("no password") << 1;
    QTest::newRow("no sender") << 2;
    QTest::newRow("no host name") << 3;
    QTest::newRow("no gateway address") << 4;
}

void TstTextMessage::sendNeedsTheWholeAccount()
{
    QFETCH(int, missing);
    TTextMessageSetup s = setup();
    QString* fields[] = {&s.Account.UserName, &s.Account.Password, &s.Account.SenderOA, &s.Account.HostName};
    if (missing >= 0 && missing < 4)
        fields[missing]->clear();
    if (missing == 4)
        s.SendUrl = QUrl();
    // Built after the fields have been cleared, so the form sees the incomplete account from the
    // start.
    TTMForm form(nullptr, QStringLiteral("07700900123"), s);
    QCOMPARE(form.btnSend->isEnabled(), missing < 0);
    // The tooltip is empty exactly when the button works, so a disabled button always has some
    // text to explain itself.
    QCOMPARE(form.btnSend->toolTip().isEmpty(), missing < 0);
    // A number handed in by the caller is locked, while an empty one can be typed. Neither depends
    // on whether the account is complete.
    QVERIFY(!form.MobileNo->isEnabled());
    TTMForm blank(nullptr, QString(), s);
    QVERIFY(blank.MobileNo->isEnabled());
}

void TstTextMessage::windowSends()
{
    TTMForm form(nullptr, QStringLiteral("07700 900123"), setup());
    form.show();
    QTest::keyClicks(form.Memo, QStringLiteral("Viewing at 10am"));
    // 7 + 1 + 2 + 1 + 4 = 15: spaces count as characters.
    QCOMPARE(form.Label2->text(), QStringLiteral("15 characters"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Text Messaging"));
    test::Shoot(form, QStringLiteral("text_messaging"));
    ScriptedDialogRunner runner;
    // Queued before the click, because the message box comes up, and must be answered, while
    // click() is still running.
    runner.answer(1);
    form.btnSend->click();
    QCOMPARE(runner.seen().size(), 1);
    // Compares a whole line of the box, so extra words on the same line would fail the test.
    QVERIFY(runner.seen().at(0).text.split(QLatin1Char('\n')).contains(QStringLiteral("Text Message Sent: OK")));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(lastSms().value("Message").toString(), QStringLiteral("Viewing at 10am"));
}

void TstTextMessage::windowRefusesABlankMessage()
{
    // Earlier tests have left their requests in the stub; without this the check for an empty list
    // at the end could not hold.
    m_stub.clearRequests();
    TTMForm form(nullptr, QStringLiteral("07700 900123"), setup());
    form.show();
    ScriptedDialogRunner runner;
    runner.answer(1);
    form.btnSend->click();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().at(0).text.split(QLatin1Char('\n')).contains(QStringLiteral("Cannot send a blank message")));
    QVERIFY(form.isVisible());
    QVERIFY(m_stub.requests().isEmpty());
}

void TstTextMessage::windowStaysOpenOnFailure()
{
    TTMForm form(nullptr, QStringLiteral("07700 900123"), setup());
    form.show();
    // The stub reacts to the marker even with other words after it.
    form.Memo->setPlainText(QStringLiteral("STATUS1 please"));
    ScriptedDialogRunner runner;
    runner.answer(1);
    form.btnSend->click();
    QVERIFY(runner.seen().at(0).text.split(QLatin1Char('\n')).contains(QStringLiteral("Text Message not sent. Response was: Insufficient credit")));
    QVERIFY(form.isVisible());
    // QDialog::Rejected is also 0, so it is the visibility check above that shows the window has
    // not closed.
    QCOMPARE(form.result(), 0);
}

void TstTextMessage::hiddenWindowClosesOnFailure()
{
    TTMForm form(nullptr, QStringLiteral("07700 900123"), setup());
    // The form is never shown here. With no window for the user to correct the message in, a
    // failure has to end it instead of leaving it open.
    form.Memo->setPlainText(QStringLiteral("HTTP500"));
    ScriptedDialogRunner runner;
    runner.answer(1);
    form.btnSend->click();
    QVERIFY(runner.seen().at(0).text.split(QLatin1Char('\n')).contains(QStringLiteral("Text Message not sent. Response was: HTTP status 500")));
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TstTextMessage)
#include "tst_textmessage.moc"
