/*
 * Sends texts from the matching window to a local HTTPS stub, then compares what the stub
 * received, the window's counts and the rows filed in the database. The stub and the client that
 * trusts its certificate are set up once; init() then resets the tables, gateway settings and
 * recorded requests for each test. Each test stores a letter, gets its data from agency(), scripts
 * the dialog's answer and calls TextAllIncluded().
 */
#include "applicants/matching/ApplicantMatchFrm.h"
#include "letters/TMFrm.h"
#include "letters/api/LettersModules.h"
#include "platform/net/HttpClient.h"
#include "platform/security/InstallSettings.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/ModuleRegistry.h"
#include "HttpsStub.h"
#include "MatchFixture.h"

#include <QFile>
#include <QJsonObject>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// "Text" "All" of the matching window: each text goes to the gateway as an
// XML message and is filed for the applicant's client.
class tst_MatchTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase()
    {
        // The transport was set from a raw pointer to the client that m_client owns, so it is
        // withdrawn while that client still exists.
        letters::SetTextMessageTransport(nullptr);
        f.dropDatabase();
    }
    void init();
    void cleanup()
    {
        ModuleRegistry::instance().clear();
        f.stop();
    }

    void textsReachTheGatewayWellFormed();
    void aReplyWithoutStatusZeroIsNotSent();

private:
    TMatchArgs agency();
    // Picks the text messages out of all recorded requests, in the order the stub lists them; a
    // request without an "sms" entry is skipped.
    QList<QJsonObject> texts() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_stub.requests())
            if (r.contains(QStringLiteral("sms")))
                out << r.value(QStringLiteral("sms")).toObject();
        return out;
    }
    MatchFixture f;
    HttpsStub m_stub;
    std::unique_ptr<HttpClient> m_client;
};

void tst_MatchTexts::initTestCase()
{
    f.createDatabase();
    // The stub must be running before its certificate file is used. If it fails to start, QVERIFY2
    // leaves this method and Qt Test runs none of the tests.
    QVERIFY2(m_stub.start(), qPrintable(m_stub.errorString()));
    m_client = std::make_unique<HttpClient>(HttpClientOptions{m_stub.caFile()});
    letters::SetTextMessageTransport(m_client.get());
}

void tst_MatchTexts::init()
{
    f.start();
    // Both tests count CustomerLetters from zero: two rows left by the first would break the
    // second's expected 0.
    for (const char* t : {"CustomerLetters", "CustomerLettersAtt"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    TAdminSettings& a = f.dm->AdminSettings;
    a.TMUserName = QStringLiteral("agency-1");
    a.TMPassword = QStringLiteral("secret");
    a.TMOA = QStringLiteral("Hollowmere");
    a.TMIP = QStringLiteral("gateway");
    // Needs f.start() to have run, for DataFolder, and the stub to be up, for its address.
    // Truncate replaces the whole settings file, so TextMessageGatewayUrl is its only entry.
    QFile ini(InstallSettings::fileName(f.dm->DataFolder));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[General]\nTextMessageGatewayUrl=%1\n").arg(m_stub.url(QString()).toString()).toUtf8());
    ini.close();
    m_stub.clearRequests();
    RegisterLettersModules();
}

// Inserts one property and three applicants with their clients, and returns arguments listing the
// property, so the window matches applicants to it. It writes to the database, so it must run
// after init().
TMatchArgs tst_MatchTexts::agency()
{
    TMatchArgs args;
    args.houseList << f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 250000}});
    int i = 0;
    for (const char* name : {"Able", "Baker", "Carter"}) {
        const QString client = f.client(QLatin1String(name));
        // The increment here comes before i is tested below: Able gets 07700 900121 with i = 1,
        // Baker 900122 with i = 2 and Carter 900123 with i = 3. Only Baker's i != 2 is false,
        // which leaves two applicants to text.
        f.contact(client, 2, QStringLiteral("07700 90012%1").arg(++i), true);
        // Baker takes no texts.
        f.applicant(QLatin1String(name), {{"MaxPrice", 300000}, {"AllowMatchingText", i != 2}}, {}, client);
    }
    return args;
}

void tst_MatchTexts::textsReachTheGatewayWellFormed()
{
    // Holds all five characters that XML reserves. The text is stored as escaped HTML, sent as XML
    // and read back by the stub, and must come out unchanged; escaping missed or done twice on the
    // way would show as a difference.
    const QString message = QStringLiteral("Fish & Chips <Mill> \"Lane\" O'Neil");
    InsertRow(f.db(), QStringLiteral("StandardLetters"),
              {{"Desc", "Text"}, {"CustomerType", "B"}, {"LetterMode", 4},
               {"Letter", (QStringLiteral("<p>") + message.toHtmlEscaped() + QStringLiteral("</p>")).toUtf8()}});
    TApplicantMatchForm w(nullptr, agency(), f.settings());
    QVERIFY(w.aTextAllApplicants->isEnabled());
    ScriptedDialogRunner runner;
    // The answer is queued first because TextAllIncluded() shows its dialog before it returns.
    runner.click(QStringLiteral("OK"));
    w.TextAllIncluded();
    QCOMPARE(w.LastRun.tried, 2);
    QCOMPARE(w.LastRun.sent, 2);
    const QList<QJsonObject> sent = texts();
    QCOMPARE(sent.size(), 2);
    for (const QJsonObject& sms : sent)
        QCOMPARE(sms.value(QStringLiteral("Message")).toString(), message);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE Method = 3 AND \"Desc\" = 'Text'")), 2);
    // The letter says it is not to be kept.
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT Letter FROM CustomerLetters LIMIT 1")).toByteArray(),
             QByteArray("Letter not stored"));
    // Filed for the client alone: no history event.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events")), 0);
}

void tst_MatchTexts::aReplyWithoutStatusZeroIsNotSent()
{
    // The applicants and the gateway settings are those of the other test; the STATUS1 wording of
    // the letter goes with the opposite outcome, none sent instead of two.
    InsertRow(f.db(), QStringLiteral("StandardLetters"),
              {{"Desc", "Text"}, {"CustomerType", "B"}, {"Letter", QByteArray("<p>STATUS1 no credit</p>")}});
    TApplicantMatchForm w(nullptr, agency(), f.settings());
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    w.TextAllIncluded();
    // One summary only: the failures are named in it, not shown one by one.
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(w.LastRun.sent, 0);
    QCOMPARE(w.LastRun.failed.size(), 2);
    // These are the numbers of Able and Carter. Baker's 900122 is absent because he was never
    // tried, which also keeps the failed count at 2.
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Not sent to: 07700 900121, 07700 900123")));
    // A failed text must neither mark the applicant as sent in the list nor leave a filed letter.
    QCOMPARE(w.List().sent(), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters")), 0);
}

QTEST_MAIN(tst_MatchTexts)
#include "tst_matchtexts.moc"
