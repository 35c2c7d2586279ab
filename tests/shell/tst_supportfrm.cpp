/*
 * Tests the technical support form, from the plain functions beneath it up to the main window's
 * action that opens it. A TSupportRequest is checked, turned into text and mailed; these steps are
 * tried alone, then through TSupportForm with a recording transport, then with a real SmtpClient
 * talking to a local stub server. The database, the session and the stub are set up once and
 * shared by the tests, while the account name is put back before each one. A ScriptedDialogRunner
 * answers the message boxes, so no test waits for a user.
 */
#include "DialogRunner.h"
#include "HWMisc.h"
#include "Main.h"
#include "MailLog.h"
#include "ShellFixture.h"
#include "SmtpStub.h"
#include "Sql.h"
#include "SupportFrm.h"
#include "TDBWithSession.h"
#include "TestDb.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace hlm;
using test::SmtpStub;

namespace {

// The same login and password are given to the stub and stored in the branch row, so the client
// can log in with what it finds in the database.
const QString kLogin = QStringLiteral("oxford@agency.test");
const QString kPassword = QStringLiteral("Sup3r-S3cret!");
const QString kSupport = QStringLiteral("help@maker.test");

// Every message Qt logs while a test runs, to prove no password reaches a log.
QStringList g_logged;
// The text is kept and not passed on, so Qt's own messages no longer show in the test output once
// this handler is installed.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged.append(text);
}

// A request that passes all the checks, so that a test can spoil one field and know which rule
// answered.
TSupportRequest goodRequest()
{
    TSupportRequest r;
    r.UserName = QStringLiteral("oxf-account");
    r.Version = QStringLiteral("3.1.0.7");
    r.When = QDateTime(QDate(2026, 7, 1), QTime(14, 5, 9));
    r.Email = QStringLiteral("ann@agency.test");
    r.Contact = QStringLiteral("Ann Negotiator");
    r.Software = 1;
    r.Severity = 2;
    r.Module = 3;
    r.Property = QStringLiteral("OXF0000012");
    r.Description = QStringLiteral("Reports print blank pages.");
    return r;
}

void selectData(QComboBox* combo, const QVariant& value)
{
    // A value missing from the list gives index -1, which leaves the combo with nothing selected.
    combo->setCurrentIndex(combo->findData(value));
}

} // namespace

class TestSupportFrm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void checks_data();
    void checks();
    void requestText();
    void formStartsFromTheSettings();
    void refusedUntilSetUp();
    void requestReachesSupport();
    void failedSendStaysOpen();
    void supportActionConfirms();

private:
    TSupportSettings settings(int port) const
    {
        TSupportSettings s;
        s.ThisEmail = QStringLiteral("oxford@agency.test");
        s.CompanyName = QStringLiteral("Hollowmere Homes");
        s.ThisBranch = QStringLiteral("OXF");
        s.UserFullName = QStringLiteral("Ann Negotiator");
        s.SupportAddress = kSupport;
        Q_UNUSED(port);
        // Neither server nor login is set here. They stand in the Branches row with this
        // reference, which initTestCase adds.
        s.Mail.ThisBranchRef = QStringLiteral("OXF");
        // The client needs the stub's authority file to verify its certificate when the connection
        // turns to TLS.
        s.Mail.CaFile = m_smtp.caFile();
        s.Mail.TimeoutMs = 3000;
        return s;
    }
    void setAccount(const QString& domainName)
    {
        // ReadSupportAccount returns this column as the user name, and an empty one means the
        // agency has no account. There is no WHERE clause, so whatever rows the table has are all
        // set.
        sql::exec(m_session->db(), QStringLiteral("UPDATE SyncOptions SET DomainName = ?"), {domainName});
    }
    // Picks values that differ from what the form starts with (severity 1, no module), so that
    // Severity=3 and Module=2 in a mail prove that the controls were read. The description has two
    // lines to show what becomes of the line break.
    void fillIn(TSupportForm& f)
    {
        f.edEmail->setText(QStringLiteral("ann@agency.test"));
        selectData(f.edSeverity, 3);
        selectData(f.edModule, 2);
        selectData(f.edProperty, QStringLiteral("OXF0000002"));
        f.edDetail->setPlainText(QStringLiteral("The applicant list\nwill not open."));
    }

    // Members are destroyed from the last to the first, so the session goes before the database it
    // was opened on.
    std::unique_ptr<test::TestDb> m_db;
    std::unique_ptr<TDBWithSession> m_session;
    SmtpStub m_smtp;
    QTemporaryDir m_settings;
};

void TestSupportFrm::initTestCase()
{
    // Test mode and the temporary path keep the tests away from the settings of whoever runs them.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    HLM_REQUIRE_FULL_TESTDB(m_db, m_session);
    QSqlDatabase& db = m_session->db();
    sql::exec(db, QStringLiteral("UPDATE Admin SET Version = ?"), {QStringLiteral("3.10.100.999")});
    // The references run against the order of the addresses, and one house is archived, so the
    // property list can show both its sorting and its filter.
    const QList<QVariantList> houses{{"OXF0000001", "9 the close, abingdon", false},
                                     {"OXF0000002", "1 acacia avenue, oxford", false},
                                     {"OXF0000003", "5 archived row, witney", true}};
    for (const QVariantList& h : houses)
        test::InsertRow(db, QStringLiteral("Houses"),
                        {{"HouseRef", h.at(0)}, {"AddressStringLower", h.at(1)}, {"Archived", h.at(2)}});
    // The stub has to be running before the branch is added, because the row stores the port the
    // stub listens on.
    QVERIFY2(m_smtp.start({kLogin, kPassword, SmtpStub::Tls::StartTls}), qPrintable(m_smtp.errorString()));
    // This branch's server, with the branch's login; the user has none of his own.
    sql::exec(db, QStringLiteral("DELETE FROM Branches"));
    test::AddBranch(db, QStringLiteral("Oxford"), QStringLiteral("OXF"), true,
                    {{"EmailServer", "127.0.0.1"},
                     {"SMTPPort", m_smtp.port()},
                     {"ValidatedEmailUsername", kLogin},
                     {"ValidatedEmailPassword", kPassword},
                     {"ValidatedEncryptionMethod", 1}});
    // Installed last, so messages from the set-up above are not collected.
    qInstallMessageHandler(keepMessage);
}

void TestSupportFrm::init()
{
    // refusedUntilSetUp blanks the account and could stop half-way; setting it here keeps the
    // tests independent of each other.
    setAccount(QStringLiteral("oxf-account"));
}

void TestSupportFrm::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("all well") << "" << "" << "";
    QTest::newRow("no exchange account") << "UserName" << ""
                                         << "You must be setup on our system before you can use this mechanism to contact support!";
    QTest::newRow("no @ in From") << "Email" << "ann.agency.test" << "A return email address must be entered!";
    QTest::newRow("no name") << "Contact" << "" << "Your name must be entered!";
    // The module is compulsory for software 1, which goodRequest chooses. The next row sends the
    // same module 0 with software 2, and that passes.
    QTest::newRow("Hollowmere without module") << "Module" << "0" << "The Hollowmere Module must be selected!";
    QTest::newRow("Synchronisation without module") << "Software2Module" << "0" << "";
    // Ten characters is the shortest description accepted, so nine and ten stand on either side of
    // the limit.
    QTest::newRow("nine characters") << "Description" << "123456789" << "A relevant description must be entered!";
    QTest::newRow("ten characters") << "Description" << "1234567890" << "";
    // The checks come in order: the account first.
    QTest::newRow("everything missing") << "All" << "" << "You must be setup on our system before you can use this mechanism to contact support!";
}

void TestSupportFrm::checks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    // The row "all well" names no field, so it falls through the whole chain and the request is
    // checked as it came.
    TSupportRequest r = goodRequest();
    if (field == QLatin1String("UserName"))
        r.UserName = value;
    else if (field == QLatin1String("Email"))
        r.Email = value;
    else if (field == QLatin1String("Contact"))
        r.Contact = value;
    else if (field == QLatin1String("Module"))
        r.Module = value.toInt();
    else if (field == QLatin1String("Software2Module")) {
        r.Software = 2;
        r.Module = value.toInt();
    } else if (field == QLatin1String("Description"))
        r.Description = value;
    else if (field == QLatin1String("All"))
        r = TSupportRequest{};
    QCOMPARE(CheckSupportRequest(r), refusal);
}

void TestSupportFrm::requestText()
{
    // The order of the lines is part of the format, with Severity before Software, and the
    // description starts on a line of its own.
    QCOMPARE(SupportRequestText(goodRequest()),
             QStringLiteral("Username=oxf-account\nVersion=3.1.0.7\nDate/Time=2026-07-01 14:05:09\n"
                            "Email=ann@agency.test\nContact=Ann Negotiator\nSeverity=2\nSoftware=1\nModule=3\n"
                            "Property=OXF0000012\nDescription=\nReports print blank pages."));
    TSupportRequest none = goodRequest();
    // Without a property the key stays and its value is empty, so the number of lines before the
    // description does not change.
    none.Property.clear();
    QVERIFY(SupportRequestText(none).contains(QStringLiteral("\nProperty=\nDescription=\n")));

    // Both values come from the database and not from the request: the name that init stored and
    // the version that initTestCase wrote to Admin.
    TDBWithSession s;
    const TSupportAccount a = ReadSupportAccount(s.db());
    QCOMPARE(a.UserName, QStringLiteral("oxf-account"));
    QCOMPARE(a.Version, QStringLiteral("3.10.100.999"));
}

void TestSupportFrm::formStartsFromTheSettings()
{
    RecordingMailTransport transport;
    TSupportForm f(nullptr, settings(m_smtp.port()), transport);
    QCOMPARE(f.windowTitle(), QStringLiteral("Technical Support"));
    QCOMPARE(f.edEmail->text(), QStringLiteral("oxford@agency.test"));
    QCOMPARE(f.edCompany->text(), QStringLiteral("Hollowmere Homes"));
    QVERIFY(f.edCompany->isReadOnly() && f.edBranch->isReadOnly());
    QCOMPARE(f.edBranch->text(), QStringLiteral("OXF"));
    QCOMPARE(f.edContact->text(), QStringLiteral("Ann Negotiator"));
    QCOMPARE(f.edSoftware->currentText(), QStringLiteral("Hollowmere"));
    QCOMPARE(f.edSeverity->currentData().toInt(), 1);
    // No module is chosen at first, although the software shown needs one, so the user has to make
    // the choice before sending.
    QCOMPARE(f.edModule->currentIndex(), -1);
    QCOMPARE(f.edModule->itemText(6), QStringLiteral("Carousel"));
    QCOMPARE(f.btnSend->text(), QStringLiteral("Submit"));
    // Unarchived properties by address, after an empty choice.
    QCOMPARE(f.edProperty->count(), 3);
    // Sorted by reference, OXF0000001 would come first; by address it is second, since "1 acacia"
    // sorts before "9 the close".
    QCOMPARE(f.edProperty->itemText(1), QStringLiteral("1 acacia avenue, oxford"));
    QCOMPARE(f.edProperty->itemData(1).toString(), QStringLiteral("OXF0000002"));
    QCOMPARE(f.edProperty->itemText(2), QStringLiteral("9 the close, abingdon"));
    QCOMPARE(f.edProperty->currentData().toString(), QString());
    QCOMPARE(f.edProperty->maxVisibleItems(), 15);
}

void TestSupportFrm::refusedUntilSetUp()
{
    // Blanked before the form is built, so the form starts without an account.
    setAccount(QString());
    RecordingMailTransport transport;
    TSupportForm f(nullptr, settings(m_smtp.port()), transport);
    fillIn(f);
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    runner.answer(mrOk);
    f.btnSendClick();
    // The form is still the same one. Its next click gets past the account check, which shows that
    // the account is read at each click and not once when the form is made.
    setAccount(QStringLiteral("oxf-account"));
    // Nine characters, one short of the limit.
    f.edDetail->setPlainText(QStringLiteral("too short"));
    f.btnSendClick();
    QCOMPARE(runner.seen().size(), 2);
    QVERIFY(runner.seen().at(0).text.contains(
        QStringLiteral("You must be setup on our system before you can use this mechanism to contact support!")));
    QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("A relevant description must be entered!")));
    QVERIFY(transport.sent.isEmpty());
    // Neither refusal closed the form, so what the user typed is still there to correct.
    QCOMPARE(f.result(), 0);
}

void TestSupportFrm::requestReachesSupport()
{
    // The stub keeps its messages from one test to the next, so the new mail is counted from here.
    const int before = int(m_smtp.messages().size());
    g_logged.clear();
    SmtpClient smtp;
    TSupportSettings s = settings(m_smtp.port());
    QTemporaryDir userTemp;
    // The factory is handed the login and password so that the log knows what to mask. It holds
    // userTemp by reference, so the folder has to outlive the sending.
    s.Mail.NewLineLog = [&](const QString& login, const QString& password) -> std::unique_ptr<MailLineLog> {
        return std::make_unique<MaskedFileLog>(userTemp.path(), login, password);
    };
    // The form asks this function for the time, which fixes the Date/Time line of the mail.
    TSupportForm f(nullptr, s, smtp, [] { return QDateTime(QDate(2026, 7, 1), QTime(9, 0)); });
    fillIn(f);
    ScriptedDialogRunner runner;
    f.btnSendClick();
    // The form itself reports no success. The message that thanks the user comes from the main
    // window, as supportActionConfirms shows.
    QCOMPARE(runner.seen().size(), 0);
    QCOMPARE(f.result(), int(QDialog::Accepted));

    const QList<QJsonObject> mail = m_smtp.messages();
    QCOMPARE(mail.size(), before + 1);
    const QJsonObject m = mail.last();
    QCOMPARE(m.value("subject").toString(), QStringLiteral("Hollowmere Homes (OXF)"));
    QCOMPARE(m.value("mailFrom").toString(), QStringLiteral("ann@agency.test"));
    QCOMPARE(m.value("rcptTos").toArray().first().toString(), kSupport);
    QCOMPARE(m.value("login").toString(), kLogin);
    // The body arrives in base64, and its line breaks, plain \n in the request text, have become
    // \r\n.
    const QString body = QString::fromUtf8(
        QByteArray::fromBase64(m.value("parts").toArray().first().toObject().value("data").toString().toLatin1()));
    QVERIFY2(body.contains(QStringLiteral("Username=oxf-account\r\nVersion=3.10.100.999\r\n"
                                          "Date/Time=2026-07-01 09:00:00\r\nEmail=ann@agency.test\r\n"
                                          "Contact=Ann Negotiator\r\nSeverity=3\r\nSoftware=1\r\nModule=2\r\n"
                                          "Property=OXF0000002\r\nDescription=\r\nThe applicant list\r\nwill not open.")),
             qPrintable(body));
    // The password reaches the server and no log.
    QFile debugLog(EmailDebugLogFile(userTemp.path()));
    QVERIFY(debugLog.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(debugLog.readAll());
    // Proves that the login was logged at all; in an empty log the checks for the password would
    // pass without meaning anything.
    QVERIFY(lines.contains(QStringLiteral("AUTH LOGIN")));
    const QString everything = lines + g_logged.join(QLatin1Char('\n'));
    QVERIFY(!everything.contains(kPassword));
    // AUTH LOGIN sends the password in base64, so that form must be missing as well as the plain
    // one.
    QVERIFY(!everything.contains(QString::fromLatin1(kPassword.toUtf8().toBase64())));
}

void TestSupportFrm::failedSendStaysOpen()
{
    g_logged.clear();
    SmtpClient smtp;
    TSupportSettings s = settings(m_smtp.port());
    // Sending to this address has to fail after the request itself passed its checks, so the
    // refusal comes from the mail and not from the form.
    s.SupportAddress = QStringLiteral("reject@maker.test");
    TSupportForm f(nullptr, s, smtp);
    fillIn(f);
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    f.btnSendClick();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(
        QStringLiteral("The email to support failed - this may be because you have no internet connection!")));
    // The form was not accepted, so the user can try again without typing everything anew.
    QCOMPARE(f.result(), 0);
    QVERIFY(!g_logged.join(QLatin1Char('\n')).contains(kPassword));
}

void TestSupportFrm::supportActionConfirms()
{
    THollowmere w;
    // The window is given its parts one by one: the maker's address, a provider for the settings
    // and a transport. The provider is counted to show that one trigger asks for the settings
    // once.
    w.enableRibbon(true);
    w.setMakerInfo({kSupport, QStringLiteral("www.maker.test")});
    int asked = 0;
    w.setSupportSettingsProvider([&] {
        ++asked;
        TSupportSettings s = settings(m_smtp.port());
        s.SupportAddress.clear(); // the installation's address is taken
        return s;
    });
    RecordingMailTransport transport;
    w.setMailTransport(&transport);
    ScriptedDialogRunner runner;
    // Runs while the form is open inside trigger(). The cast to a reference throws if some other
    // dialog comes up first.
    runner.expect([this](QDialog& dlg) {
        auto& f = dynamic_cast<TSupportForm&>(dlg);
        fillIn(f);
        f.btnSend->click();
    });
    // Answers the second dialog, the confirmation that follows the form.
    runner.answer(mrOk);
    w.action(QStringLiteral("aSupport"))->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(asked, 1);
    QCOMPARE(transport.sent.size(), 1);
    QCOMPARE(transport.sent.first().message.to.first().address, kSupport);
    // The recording transport sees the settings too, so this shows the branch's login was read
    // from its row.
    QCOMPARE(transport.sent.first().settings.loginName, kLogin);
    QCOMPARE(runner.seen().size(), 2);
    QVERIFY(runner.seen().at(1).text.contains(
        QStringLiteral("Your message has been sent to technical support. You will shortly receive an automated "
                       "confirmation to this effect and we will be in contact as soon as possible.")));
}

// The tests show widgets, so a full QApplication is needed. The moc output is included below
// because the class is declared in a source file.
QTEST_MAIN(TestSupportFrm)
#include "tst_supportfrm.moc"
