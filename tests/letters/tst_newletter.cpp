/*
 * Tests the letter window and the functions behind it: which recipients a calling form yields,
 * which standard letters it offers, what a letter is merged with and where the result is filed.
 * The stub mail server and stub text gateway start once, while init() fills the same small agency
 * before each test: one house with three vendors and an applicant made of two clients. setup()
 * joins a window to the stubs through callbacks, so a triggered action runs through merging,
 * sending and filing. Dialog answers are queued before the action that opens the dialogs, and
 * results are read from the rows' Sent marks, LastRunText, the stub's messages and the
 * CustomerLetters table.
 */
#include "HttpsStub.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "SmtpStub.h"
#include "letters/LetterStore.h"
#include "letters/NewLetterFrm.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "shell/data/ChangeHub.h"
#include "platform/net/HttpClient.h"
#include "platform/net/SmtpClient.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HLMMessageFrm.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "shell/common/LetterTextEdit.h"
#include "shell/data/DataModule.h"
#include "shell/data/SendSMTP.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlRecord>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using CF = TCallingForm;

namespace {

// Has pdftotext write to standard output and folds all white space into single blanks, so text
// broken over lines in the page can be searched as one string. If the tool cannot be started the
// result is empty, so a test must look for text that should be there before it relies on text
// being absent.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Letters in these tests get their merge fields from the same function the program offers, so a
// change in the field markup needs no change here.
QString field(const QString& name)
{
    return MergeFieldHtml(name);
}

} // namespace

// QtTest runs the slots in the order they are declared, with init() and cleanup() around each test
// and each data row. The stubs and the temporary folder last for the whole run, so what one test
// leaves in them is there for the next.
class TstNewLetter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fx.stop(); }
    void init();
    // Pairs with the begin() in init(), and runs after a failed test as well as after a passed
    // one.
    void cleanup() { m_fx.end(); }

    void callers_data();
    void callers();
    void countsTexts();
    void opensForThreeVendors();
    void remergeKeepsTypedEdit();
    void worksAsATabbedDocument();
    void contactsChangedElsewhere();
    void emailRunSkipsDuplicates();
    void emailSelectedMarksOnlyTheFocusedRow();
    void emailRunStopsAtADeadServer();
    void emailRunStopsWhenFilingFails();
    // Must stay ahead of the two tests that print to a PDF: it expects no PDF at all in the shared
    // temporary folder, and those tests put their own output there.
    void sendAsArrivesAsLetterPdf();
    void textRunCounts();
    void printAllGivesEachRecipientsLetter();
    void failedMergeIsNotProduced();
    void documentsKeepEveryKind();
    void hyperlinkEdited();
    void draftIsFiledWithItsAttachments();

private:
    QSqlDatabase& db() { return m_fx.db(); }
    QString client(const QString& surname, const QString& email, const QString& mobile);
    QString letter(const QString& type, const QString& desc, const QString& html = QStringLiteral("<p>Letter</p>"));
    TNewLetterSetup setup();
    QString uid(const QString& code) const;
    int lettersStored() { return m_fx.count(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters")); }

    test::WindowFixture m_fx;
    test::SmtpStub m_smtp;
    test::HttpsStub m_gateway;
    // Owned here and lent to each setup as a raw pointer, so it has to outlive every window a test
    // opens. It is a pointer because its options need the CA file of the stub, which is started
    // first.
    std::unique_ptr<HttpClient> m_http;
    // One client serves all sends; the Send callback made in setup() reaches it through this.
    SmtpClient m_transport;
    QTemporaryDir m_temp;
    // Refilled by init() for each test, as the inserted rows get new keys. The offer and viewing
    // keys are fixed texts instead.
    QString m_user, m_v1, m_v2, m_v3, m_a1, m_a2, m_house, m_prosp, m_offer, m_viewing;
    // Key of the "Marketing" letter, kept so that a test can rewrite that letter's body.
    QString m_contactLetter;
};

void TstNewLetter::initTestCase()
{
    QVERIFY(m_fx.start());
    QVERIFY2(m_smtp.start({}), qPrintable(m_smtp.errorString()));
    QVERIFY2(m_gateway.start(), qPrintable(m_gateway.errorString()));
    m_http = std::make_unique<HttpClient>(HttpClientOptions{m_gateway.caFile()});
    QVERIFY(m_temp.isValid());
}

// Adds a client and, for each address that is not empty, a Telephones row: device type 4 for
// e-mail and 2 for a mobile. An empty argument leaves the row out, which is how the tests get
// people who cannot be e-mailed or texted. The postal address has two lines, while
// NameAndAddressString is a separate stored text that the recipient rows show.
QString TstNewLetter::client(const QString& surname, const QString& email, const QString& mobile)
{
    const QString c = test::InsertRow(db(), QStringLiteral("Clients"),
                                      {{"Surname", surname},
                                       {"FirstNames", "Pat"},
                                       {"Address", surname + QStringLiteral(" House\r\n1 High Street")},
                                       {"NameAndAddressString", QStringLiteral("Pat %1, 1 High Street").arg(surname)}});
    if (!email.isEmpty())
        test::InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", c}, {"DeviceType", 4}, {"Address", email}});
    if (!mobile.isEmpty())
        test::InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", c}, {"DeviceType", 2}, {"Address", mobile}});
    return c;
}

// The type decides who is offered the letter: V for vendors, B for applicants, M for the client
// and landlord forms. The body is stored as UTF-8 bytes, and the default body has no merge fields,
// so it reads the same for each recipient.
QString TstNewLetter::letter(const QString& type, const QString& desc, const QString& html)
{
    return test::InsertRow(db(), QStringLiteral("StandardLetters"),
                           {{"CustomerType", type}, {"Desc", desc}, {"Letter", html.toUtf8()}, {"LetterMode", 0}});
}

void TstNewLetter::init()
{
    QVERIFY(m_fx.begin({"Clients", "Telephones", "Houses", "Vendors", "AddVendors", "Prospects", "AddProspects",
                        "StandardLetters", "CustomerLetters", "CustomerLettersAtt", "Events", "OffersDet", "Viewings",
                        "StoredDocs", "PDFDocs", "Phrases"}));
    // Points the branch at the stub server. As this is done before each test, a test may change
    // the port, as emailRunStopsAtADeadServer does, without harming the next one.
    sql::exec(db(), QStringLiteral("UPDATE Branches SET EmailServer = ?, SMTPPort = ?, BranchEmail = ?"),
              {QStringLiteral("127.0.0.1"), m_smtp.port(), QStringLiteral("central@agency.test")});
    m_user = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM Users LIMIT 1")).toString();
    // The gaps in these contact details carry expected counts in later tests. Vendortwo has no
    // mobile, so a text run over the three vendors sends 2 of 3; Buyertwo has neither address, so
    // an e-mail run passes that client by.
    m_v1 = client(QStringLiteral("Vendorone"), QStringLiteral("v1@home.test"), QStringLiteral("07700 900001"));
    m_v2 = client(QStringLiteral("Vendortwo"), QStringLiteral("v2@home.test"), QString());
    m_v3 = client(QStringLiteral("Vendorthree"), QStringLiteral("v3@home.test"), QStringLiteral("07700 900003"));
    m_a1 = client(QStringLiteral("Buyerone"), QStringLiteral("a1@home.test"), QString());
    m_a2 = client(QStringLiteral("Buyertwo"), QString(), QString());
    // The main party sits in Prospects or Vendors and the further ones in AddProspects or
    // AddVendors, which recipients later show as Type 0 and Type 1. The house also points to the
    // applicant, so a vendor report given nothing but the house key can still find the applicant.
    m_prosp = test::InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", m_a1}});
    test::InsertRow(db(), QStringLiteral("AddProspects"), {{"ProspGUID", m_prosp}, {"ClientGUID", m_a2}});
    m_house = test::InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000001"}, {"ProspGUID", m_prosp}});
    test::InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", m_house}, {"ClientGUID", m_v1}});
    test::InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", m_house}, {"ClientGUID", m_v2}});
    test::InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", m_house}, {"ClientGUID", m_v3}});
    // No offer or viewing row is inserted for these keys. They are handed in with a request and
    // expected back in the merge context.
    m_offer = QStringLiteral("{0FFE0000-0000-0000-0000-000000000001}");
    m_viewing = QStringLiteral("{0FFE0000-0000-0000-0000-000000000002}");

    // The descriptions matter as well as the types: callers() expects an offer form to find "Offer
    // accepted" for vendors and "offer letter b" for applicants, the latter in spite of its small
    // letter. Renaming one of them changes what the forms are expected to offer.
    letter(QStringLiteral("V"), QStringLiteral("Vendor letter"));
    letter(QStringLiteral("V"), QStringLiteral("Offer accepted"));
    letter(QStringLiteral("V"), QStringLiteral("Memorandum of sale"));
    letter(QStringLiteral("V"), QStringLiteral("Viewing feedback"));
    letter(QStringLiteral("B"), QStringLiteral("Applicant letter"));
    letter(QStringLiteral("B"), QStringLiteral("offer letter b"));
    letter(QStringLiteral("B"), QStringLiteral("Viewing confirmation"));
    // The paragraph in braces gives the e-mail subject and holds a merge field of its own. For
    // Vendorone the subject becomes "News for Vendorone", and the paragraph is taken out of the
    // letter's text.
    m_contactLetter = letter(QStringLiteral("M"), QStringLiteral("Marketing"),
                             QStringLiteral("<p>Dear ") + field(QStringLiteral("Contact - Surname")) +
                                 QStringLiteral(",</p><p>{EmailSubject: News for ") +
                                 field(QStringLiteral("Contact - Surname")) + QStringLiteral("}</p><p>") +
                                 field(QStringLiteral("Contact Address - Block")) +
                                 QStringLiteral("</p><p>We have news.</p>"));
}

// Builds a window's settings around the stubs and returns them by value, so a test can replace one
// callback, such as Store or Resolve, before it opens the window. The Send callback keeps a
// pointer to the fixture's database and to this object, so a setup must not outlive them.
TNewLetterSetup TstNewLetter::setup()
{
    TNewLetterSetup s;
    s.BranchMnem = QStringLiteral("HOL");
    s.CompanyName = QStringLiteral("Hollow Estates");
    s.TempFolder = m_temp.path();
    s.Mail.ThisEmail = QStringLiteral("central@agency.test");
    s.Mail.LoginUserName = QStringLiteral("JANE");
    s.Mail.BranchMnem = QStringLiteral("HOL");
    s.Mail.TempFolder = m_temp.path();
    QSqlDatabase* database = &db();
    const QString user = m_user;
    s.Mail.Send = [database, user, this](const MailMessage& m, QString* failure) {
        TMailSendContext context;
        context.ThisBranchRef = QStringLiteral("HOL");
        // Three seconds, in milliseconds, so that a server which does not answer holds a test up
        // only briefly.
        context.TimeoutMs = 3000;
        return SendSMTPMessage(*database, context, user, m, failure, m_transport);
    };
    // The program's own filing function, so a sent letter ends up as a row in CustomerLetters that
    // the tests can count.
    s.Mail.Store = [](const TCustomerLetter& item) { return StoreCustomerLetter(item); };
    s.Text = {TTextGatewayAccount{QStringLiteral("agency-1"), QStringLiteral("pw"), QStringLiteral("Hollow Estates"),
                                  QStringLiteral("gateway")},
              m_gateway.url(QLatin1String(TextGatewaySendPath)), m_http.get()};
    return s;
}

// Turns a short code from the data table into the key of the current test. A code that is not
// listed, such as "-", gives an empty string, which the checks read as "no key expected".
QString TstNewLetter::uid(const QString& code) const
{
    // The table is static and so built once, while the keys change with each init(). It therefore
    // holds pointers to the members and not their values, which would stay those of the first data
    // row.
    static const QHash<QString, QString TstNewLetter::*> codes{
        {"V1", &TstNewLetter::m_v1}, {"V2", &TstNewLetter::m_v2}, {"V3", &TstNewLetter::m_v3},
        {"A1", &TstNewLetter::m_a1}, {"A2", &TstNewLetter::m_a2}, {"H", &TstNewLetter::m_house},
        {"P", &TstNewLetter::m_prosp}, {"O", &TstNewLetter::m_offer}, {"W", &TstNewLetter::m_viewing}};
    return codes.contains(code) ? this->*codes.value(code) : QString();
}

// One row for each way of opening the window. Codes are split at blanks and letter descriptions at
// bars, and "-" stands for no key, so a row must keep the number of codes that callers() picks out
// by position.
void TstNewLetter::callers_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("list");   // codes of the recipients' keys
    QTest::addColumn<QString>("keys");   // house, applicant, offer or viewing in hand
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("rowKeys"); // the first row's house and applicant
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("printed"); // party client and record filed under; "row" the row's client
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("context"); // vendor and applicant clients, offer and viewing merged for the first row
    // "Offer accepted" is a vendor letter too but is missing here on purpose of the check: the
    // forms that use this list are expected not to offer it.
    const QString vendorLetters = QStringLiteral("Memorandum of sale|Vendor letter|Viewing feedback");
    const QString buyerLetters = QStringLiteral("Applicant letter|Viewing confirmation|offer letter b");
    // Read as an example: three vendors are listed, the first row carries the house and its
    // applicant, and both a sent letter and a draft are filed under Vendorone and the house. The
    // merge gets Vendorone as vendor, Buyerone as applicant, and no offer or viewing.
    QTest::newRow("property, vendors") << int(CF::cfHouseDetailsForm) << "Vendor" << "V1 V2 V3" << "H P -" << 3 << "H P"
                                       << vendorLetters << true << "V1 H" << "V1 H" << "V1 A1 - -";
    // The list holds an applicant record here, not clients, so there is one row although the
    // applicant has two clients. The merge has Buyerone in the vendor's place as well, while
    // filing still goes to Vendorone and the house.
    QTest::newRow("property, who viewed") << int(CF::cfHouseDetailsForm) << "Applicant" << "P" << "H - -" << 1 << "H P"
                                          << buyerLetters << false << "V1 H" << "V1 H" << "A1 A1 - -";
    QTest::newRow("sales progression") << int(CF::cfPurchaserForm) << "Vendor" << "V1 V2 V3" << "H P -" << 3 << "H P"
                                       << "Memorandum of sale" << true << "V1 H" << "V1 H" << "V1 A1 - -";
    // Sent letters and drafts part ways here: a sent letter is filed under the row's client with
    // no house, a draft under the main vendor and the house.
    QTest::newRow("property review") << int(CF::cfPropertyReviewForm) << "Vendor" << "V1 V2 V3" << "H - -" << 3 << "H -"
                                     << vendorLetters << true << "row -" << "V1 H" << "V1 - - -";
    // The third key is the viewing for this form and the offer for the offer form, so W is
    // expected in the last place of the context and O in the one before it.
    QTest::newRow("viewing") << int(CF::cfViewingDetailsForm) << "Applicant" << "A1 A2" << "H P W" << 2 << "H P"
                             << "Viewing confirmation" << true << "row -" << "row -" << "V1 A1 - W";
    QTest::newRow("landlord") << int(CF::cfLandlordForm) << "Landlord" << "V1" << "- - -" << 1 << "- -" << "Marketing"
                              << false << "row -" << "row -" << "V1 - - -";
    QTest::newRow("client review, vendor") << int(CF::cfClientReviewForm) << "Vendor" << "V1 V2 V3" << "H - -" << 3
                                           << "H -" << vendorLetters << true << "row -" << "V1 H" << "V1 - - -";
    QTest::newRow("client review, applicant") << int(CF::cfClientReviewForm) << "Applicant" << "A1 A2" << "- P -" << 2
                                              << "- P" << "Applicant letter|Viewing confirmation" << true << "row -"
                                              << "A1 P" << "- A1 - -";
    QTest::newRow("matches review") << int(CF::cfMatchesReviewForm) << "Applicant" << "A1 A2" << "H P -" << 2 << "H P"
                                    << buyerLetters << true << "row -" << "A1 P" << "V1 A1 - -";
    // A report passes houses, or applicants in the next row, and gets one recipient for each key.
    // The applicant in the row's keys was not passed in: it is found through the house.
    QTest::newRow("report, vendors") << int(CF::cfReportForm) << "Vendor" << "H" << "- - -" << 1 << "H P"
                                     << vendorLetters << false << "row -" << "row -" << "V1 A1 - -";
    QTest::newRow("report, applicants") << int(CF::cfReportForm) << "Applicant" << "P" << "- - -" << 1 << "- P"
                                        << "Applicant letter|Viewing confirmation" << false << "row -" << "row -" << "- A1 - -";
    // With no house or applicant in hand, the recipient takes the vendor's place in the merge,
    // even a client who is an applicant elsewhere. failedMergeIsNotProduced relies on this to tell
    // recipients apart.
    QTest::newRow("client") << int(CF::cfClientForm) << "client" << "A2" << "- - -" << 1 << "- -" << "Marketing" << false
                            << "row -" << "row -" << "A2 - - -";
    QTest::newRow("offer, vendors") << int(CF::cfOfferForm) << "Vendor" << "V1 V2 V3" << "H P O" << 3 << "H P"
                                    << "Offer accepted" << true << "row -" << "row -" << "V1 A1 O -";
    QTest::newRow("offer, applicants") << int(CF::cfOfferForm) << "Applicant" << "A1 A2" << "H P O" << 2 << "H P"
                                       << "offer letter b" << true << "row -" << "row -" << "V1 A1 O -";
    QTest::newRow("applicant") << int(CF::cfProspPurchaserForm) << "Applicant" << "A1 A2" << "H P -" << 2 << "H P"
                               << buyerLetters << true << "A1 P" << "A1 P" << "V1 A1 - -";
}

// Follows one request through the functions the window is built on, without opening a window:
// recipients, letters on offer, merge context, then filing. Merge and filing are checked for the
// first recipient.
void TstNewLetter::callers()
{
    QFETCH(int, form);
    QFETCH(QString, caption);
    QFETCH(QString, list);
    QFETCH(QString, keys);
    QFETCH(int, rows);
    QFETCH(QString, rowKeys);
    QFETCH(QString, letters);
    QFETCH(bool, grouped);
    QFETCH(QString, printed);
    QFETCH(QString, draft);
    QFETCH(QString, context);

    TNewLetterRequest r;
    r.callingForm = CF(form);
    r.recipientsCaption = caption;
    for (const QString& code : list.split(QLatin1Char(' ')))
        r.recipients << uid(code).toLower(); // keys in any case
    const QStringList k = keys.split(QLatin1Char(' '));
    r.houseGUID = uid(k[0]);
    r.prospGUID = uid(k[1]);
    // One field carries either key; the calling form decides whether it becomes the merge's offer
    // or its viewing.
    r.offerOrViewingGUID = uid(k[2]);
    const TLetterCaller caller = CallerOf(r);

    const QList<TRecipient> read = ReadRecipients(db(), caller);
    QCOMPARE(read.size(), rows);
    QCOMPARE(read.first().Type, 0);
    // The main party has Type 0 and those after it Type 1. With a single recipient the last row is
    // also the first, hence 0.
    QCOMPARE(read.last().Type, rows > 1 ? 1 : 0);
    QCOMPARE(read.first().HouseGUID, uid(rowKeys.section(QLatin1Char(' '), 0, 0)));
    QCOMPARE(read.first().ProspGUID, uid(rowKeys.section(QLatin1Char(' '), 1, 1)));
    // The report form is left out because it passes houses, so there is no order of clients to
    // keep.
    if (caption == QLatin1String("Vendor") && form != int(CF::cfReportForm))
        QCOMPARE(read.first().ClientGUID, m_v1); // the caller's order, main vendor first

    QStringList offered;
    for (const TStandardLetter& l : ReadLetters(db(), caller))
        offered << l.Desc;
    offered.sort(Qt::CaseSensitive); // the engines order descriptions by their own collations
    QStringList expected = letters.split(QLatin1Char('|'));
    expected.sort(Qt::CaseSensitive);
    QCOMPARE(offered, expected);
    // Expected to be true where the list can hold a main party with further clients beside it.
    // Reports, landlords, single clients and the applicants who viewed a property come ungrouped.
    QCOMPARE(LettersSql(caller).Grouped, grouped);

    const TMergeContext merged = MergeContextFor(db(), caller, read.first(), QStringLiteral("HOL"));
    const QStringList c = context.split(QLatin1Char(' '));
    QCOMPARE(merged.VendorClientGUID, uid(c[0]));
    QCOMPARE(merged.ApplicantClientGUID, uid(c[1]));
    QCOMPARE(merged.OfferGUID, uid(c[2]));
    QCOMPARE(merged.ViewingGUID, uid(c[3]));
    QCOMPARE(merged.HouseGUID, read.first().HouseGUID);

    // Files the same row twice, first as a sent letter and then as a draft, since the two can go
    // to different places. For the property review the first pass expects the row's own client and
    // no record, the second Vendorone and the house.
    for (const auto& [want, isDraft] : {std::pair{printed, false}, std::pair{draft, true}}) {
        const TFiling f = ItemFiling(db(), caller, read.first(), isDraft);
        const QString party = want.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(f.CustGUID, party == QLatin1String("row") ? read.first().ClientGUID : uid(party));
        const QString filed = want.section(QLatin1Char(' '), 1, 1);
        // A letter is expected under the house, under the applicant or under neither, but not
        // under both, so the key that is not named must come back empty.
        QCOMPARE(f.HouseGUID, filed == QLatin1String("H") ? m_house : QString());
        QCOMPARE(f.ProspGUID, filed == QLatin1String("P") ? m_prosp : QString());
    }
}

// Pins the wording shown after a run, down to its spacing, since other tests compare LastRunText
// with the same sentences.
void TstNewLetter::countsTexts()
{
    // The arguments are sent, total and skipped. A skipped duplicate is not part of the total, so
    // one sent and one skipped still reads "out of a total of 1". With none skipped the second
    // sentence is dropped.
    QCOMPARE(EmailRunText(1, 1, 1), QStringLiteral("Sent 1 emails out of a total of 1. 1  were skipped as the letter "
                                                   "would have been sent to the same underlying client more than once!"));
    QCOMPARE(EmailRunText(3, 4, 0), QStringLiteral("Sent 3 emails out of a total of 4"));
    QCOMPARE(TextRunText(2, 3, 0), QStringLiteral("Sent 2 out of a total of 3"));
    // Once something was skipped, both runs use the same sentence, the word "emails" included, so
    // a change to one wording has to be made in the other.
    QCOMPARE(TextRunText(1, 1, 1), EmailRunText(1, 1, 1));
    // An empty list selects nothing, on both engines.
    QVERIFY(ReadRecipients(db(), CallerOf(TNewLetterRequest{.callingForm = CF::cfReportForm,
                                                            .recipientsCaption = QStringLiteral("Vendor")}))
                .isEmpty());
}

// Opens the window on a property with three vendors and checks what it shows at once, after a move
// to another recipient, and after the marks are cleared.
void TstNewLetter::opensForThreeVendors()
{
    // Done before the window is made, because the window opens with this letter already merged.
    // The body mixes vendor fields with the date and a subject paragraph.
    sql::exec(db(), QStringLiteral("UPDATE StandardLetters SET Letter = ? WHERE \"Desc\" = ?"),
              {(QStringLiteral("<p>") + field(QStringLiteral("Vendor Name - Full")) + QStringLiteral("<br>") +
                field(QStringLiteral("Vendor Address - Block")) + QStringLiteral("</p><p>") +
                field(QStringLiteral("Todays Date In Full")) + QStringLiteral("</p><p>{EmailSubject: Your sale, ") +
                field(QStringLiteral("Vendor Name - Surname")) + QStringLiteral("}</p><p>Dear ") +
                field(QStringLiteral("Vendor Name - Full")) +
                QStringLiteral(",</p><p>We are pleased to confirm that a sale has been agreed. The memorandum of "
                               "sale is enclosed for your records.</p><p>Yours sincerely,</p><p>Hollow Estates</p>"))
                   .toUtf8(),
               QStringLiteral("Memorandum of sale")});
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfHouseDetailsForm,
                                          .recipients = {m_v1, m_v2, m_v3},
                                          .houseGUID = m_house,
                                          .prospGUID = m_prosp,
                                          .recipientsCaption = QStringLiteral("Vendor")},
                        setup());
    form.resize(1024, 768);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QList<TRecipient> rows = form.Recipients();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].NameAndAddressString, QStringLiteral("Pat Vendorone, 1 High Street"));
    QCOMPARE(form.gSearch->GroupColumn(), QStringLiteral("Type"));
    QCOMPARE(form.FocusedRecipient(), 0);
    // The footer counts the rows marked for inclusion, and each recipient starts out marked.
    QCOMPARE(form.gSearch->FooterText(QStringLiteral("Include")), QStringLiteral("3"));
    // The first of the three offered descriptions in alphabetical order is the one selected on
    // opening.
    QCOMPARE(form.cbFindLetter->currentText(), QStringLiteral("Memorandum of sale"));
    QCOMPARE(form.cbFindLetter->count(), 3);
    QVERIFY(form.aEmailAllApplicants->isEnabled());
    QVERIFY(form.aTextApplicant->isEnabled()); // Vendorone has a mobile
    QVERIFY(!form.aSaveDraft->isEnabled());
    // The letter is merged by the program's resolver for the focused vendor.
    QString text = form.StandardLetter->toPlainText();
    // For these clients the full-name field is expected to give the surname alone, although a
    // first name is stored.
    QVERIFY2(text.contains(QStringLiteral("Dear Vendorone,")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Vendorone House")));
    QCOMPARE(form.EmailSubject, QStringLiteral("Your sale, Vendorone"));
    QVERIFY(test::SaveShot(form.grab().toImage(), QStringLiteral("communications/three_vendors")));
    // Moving the focus merges the letter again before the call returns, so text and subject can be
    // checked with no wait in between.
    form.FocusRecipient(2);
    text = form.StandardLetter->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Dear Vendorthree,")), qPrintable(text));
    QCOMPARE(form.EmailSubject, QStringLiteral("Your sale, Vendorthree"));

    // The Include header clears every mark when the first row is included.
    form.IncHeaderClick();
    QCOMPARE(form.NumIncludes(), 0);
    QCOMPARE(form.gSearch->FooterText(QStringLiteral("Include")), QStringLiteral("0"));
    // With nobody marked, the actions that work on the marked rows have nothing to do and must be
    // disabled.
    QVERIFY(!form.aAddressLabels->isEnabled());
    QVERIFY(!form.aPrintAll->isEnabled());
}

// The window must also work as a child inside a tabbed area, and closing it there must really
// destroy it.
void TstNewLetter::worksAsATabbedDocument()
{
    QMdiArea area;
    area.setViewMode(QMdiArea::TabbedView);
    area.resize(1024, 768);
    // Made on the heap without a parent, because the area takes it over and the attribute set
    // below deletes it on closing. An object on the stack would be destroyed a second time.
    auto* form = new TNewLetterForm(nullptr, TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1}},
                                    setup());
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    sub->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(!form->isWindow());
    QVERIFY(form->isVisible());
    QCOMPARE(area.subWindowList().size(), 1);
    QPointer<TNewLetterForm> alive(form);
    form->close();
    // Qt deletes a closed window later, from the event loop, so the check has to keep events
    // running until the guarded pointer turns null.
    QTRY_VERIFY(!alive);
}

// A mobile number added elsewhere in the program must reach a window that is already open, without
// moving its focus.
void TstNewLetter::contactsChangedElsewhere()
{
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2}}, setup());
    form.FocusRecipient(1);
    QVERIFY(!form.aTextApplicant->isEnabled()); // Vendortwo has no mobile yet
    {
        // The unit is told the table and key of the new row and is committed and gone before the
        // changes are delivered, so the window reads finished data.
        db::Unit unit(db());
        unit.wrote(QStringLiteral("Telephones"), test::InsertRow(db(), QStringLiteral("Telephones"),
                                                                  {{"ClientGUID", m_v2}, {"DeviceType", 2},
                                                                   {"Address", "07700 900002"}}));
        unit.commit();
    }
    TChangeHub::deliverPending();
    QCOMPARE(form.Recipients()[1].Mobile, QStringLiteral("07700 900002"));
    // The rows were read again, yet the second one is still in focus. Falling back to the first
    // would leave the user writing to somebody else.
    QCOMPARE(form.FocusedRecipient(), 1);
    QVERIFY(form.aTextApplicant->isEnabled());
    // The e-mail address from init() and the new mobile.
    QCOMPARE(form.gTels->DataSet()->RecordCount(), 2);
}

// Text typed by the user must survive a change of recipient, while the merged values around it are
// replaced.
void TstNewLetter::remergeKeepsTypedEdit()
{
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2}}, setup());
    form.show();
    QCOMPARE(form.EmailSubject, QStringLiteral("News for Vendorone"));
    QString text = form.StandardLetter->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Dear Vendorone,")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("EmailSubject")));
    // A cursor at the end makes the typed words follow "We have news.", with their leading blank
    // as the gap. The joined sentence is looked for after the next merge.
    QTextCursor end(form.StandardLetter->document());
    end.movePosition(QTextCursor::End);
    form.StandardLetter->setTextCursor(end);
    QTest::keyClicks(form.StandardLetter, QStringLiteral(" Typed by hand."));
    QVERIFY(form.LetterChanged);
    QVERIFY(form.aSaveDraft->isEnabled());

    form.FocusRecipient(1);
    text = form.StandardLetter->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Dear Vendortwo,")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Vendortwo House")));
    QVERIFY(text.contains(QStringLiteral("We have news. Typed by hand.")));
    // Greeting and address block must both have changed; one value left over from the first
    // recipient would fail here.
    QVERIFY(!text.contains(QStringLiteral("Vendorone")));
    // The subject's own field follows the recipient, though the paragraph left the letter.
    QCOMPARE(form.EmailSubject, QStringLiteral("News for Vendortwo"));
}

// Of the five rows, Vendorone, Vendortwo and Vendorthree get an e-mail, Buyertwo has no address,
// and the last row repeats Vendortwo. That gives 3 sent out of 3 with 1 skipped: the row without
// an address counts neither in the total nor as skipped.
void TstNewLetter::emailRunSkipsDuplicates()
{
    // A report's five properties: the second and the fifth have one vendor;
    // the fourth's vendor has no e-mail address.
    QStringList houses;
    const QStringList vendors{m_v1, m_v2, m_v3, m_a2, m_v2};
    for (int i = 0; i < 5; ++i) {
        houses << test::InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", QStringLiteral("HOL100000%1").arg(i)}});
        test::InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", houses.last()}, {"ClientGUID", vendors[i]}});
    }
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfReportForm,
                                          .recipients = houses,
                                          .recipientsCaption = QStringLiteral("Vendor")},
                        setup());
    QCOMPARE(form.Recipients().size(), 5);
    form.cbNoDupes->setChecked(true);
    // The stub runs on from test to test, so its messages are counted from here and not from zero.
    const qsizetype before = m_smtp.messages().size();
    ScriptedDialogRunner runner;
    // The answers are queued in the order the dialogs come up: first the question before the run,
    // then the counts after it. They must be in place before trigger(), which returns when the run
    // is over.
    runner.click(QStringLiteral("Send"));
    runner.answer(mrOk);
    form.aEmailAllApplicants->trigger();
    QCOMPARE(runner.faults(), 0);
    const QString expected = QStringLiteral("Sent 3 emails out of a total of 3. 1  were skipped as the letter would have "
                                            "been sent to the same underlying client more than once!");
    QCOMPARE(form.LastRunText, expected);
    QVERIFY(runner.seen().last().text.contains(expected));
    QCOMPARE(m_smtp.messages().size(), before + 3);
    const QList<TRecipient> rows = form.Recipients();
    QCOMPARE(rows[4].Sent, true);  // skipped as a duplicate
    QCOMPARE(rows[3].Sent, false); // no address
    // One letter is filed for each e-mail that went out, and none for the duplicate, although its
    // row is marked as sent.
    QCOMPARE(lettersStored(), 3);
}

// Sending to the selected recipient must leave the other rows unmarked, whether it is started by
// the action or by calling EmailSelected(). The marks belong to one letter and are cleared when
// another is chosen.
void TstNewLetter::emailSelectedMarksOnlyTheFocusedRow()
{
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2, m_v3}}, setup());
    ScriptedDialogRunner runner;
    // Sends from inside the editor as its own button would. The cast is unchecked, so the next
    // dialog to open has to be the mail editor.
    runner.expect([](QDialog& d) { static_cast<TMailEditorForm&>(d).aSendExecute(); });
    form.aEmailApplicant->trigger();
    QCOMPARE(runner.faults(), 0);
    const QList<TRecipient> rows = form.Recipients();
    QVERIFY(rows[0].Sent);
    QVERIFY(!rows[1].Sent);
    QVERIFY(!rows[2].Sent);
    const QJsonObject mail = m_smtp.messages().last();
    QCOMPARE(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("News for Vendorone"));

    // Another letter starts with nobody written to.
    const QString other = letter(QStringLiteral("M"), QStringLiteral("Another"));
    TNewLetterForm again(m_fx.mainWindow(),
                         TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2, m_v3}}, setup());
    runner.expect([](QDialog& d) { static_cast<TMailEditorForm&>(d).aSendExecute(); });
    again.EmailSelected();
    QVERIFY(again.Recipients()[0].Sent);
    test::Choose(again.cbFindLetter, other);
    QCOMPARE(again.LetterName, QStringLiteral("Another"));
    for (const TRecipient& r : again.Recipients())
        QVERIFY(!r.Sent);
}

// A server that cannot be reached ends the run at the first recipient, so the user does not sit
// through the same failure for each of the rest.
void TstNewLetter::emailRunStopsAtADeadServer()
{
    sql::exec(db(), QStringLiteral("UPDATE Branches SET SMTPPort = ?"), {1}); // nothing listens there
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2, m_v3}}, setup());
    int tries = 0;
    // Counts progress above zero, so setting the bar back to zero at the start of a run is not
    // taken for a row done.
    connect(form.SendAllPB, &QProgressBar::valueChanged, this, [&](int v) { tries += v > 0 ? 1 : 0; });
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Send"));
    runner.answer(mrOk); // the counts
    runner.answer(mrOk); // what was not sent
    form.aEmailAllApplicants->trigger();
    // The total counts the recipients tried, not those listed: the run gave up on the first of
    // three.
    QCOMPARE(form.LastRunText, QStringLiteral("Sent 0 emails out of a total of 1"));
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("Failed to connect to SMTP Host")));
    for (const TRecipient& r : form.Recipients())
        QVERIFY(!r.Sent);
    QCOMPARE(tries, 0); // stopped before the first row's progress
}

// Here the e-mail leaves but its record cannot be written. The run has to stop, since further
// e-mails would go out with no trace in the history.
void TstNewLetter::emailRunStopsWhenFilingFails()
{
    TNewLetterSetup s = setup();
    // The return type is spelled out because a body that does nothing but throw would otherwise
    // make the lambda return void.
    s.Mail.Store = [](const TCustomerLetter&) -> QString { throw std::runtime_error("the history is locked"); };
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2, m_v3}}, s);
    const qsizetype before = m_smtp.messages().size();
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Send"));
    runner.answer(mrOk);
    runner.answer(mrOk);
    form.aEmailAllApplicants->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(m_smtp.messages().size(), before + 1);
    // An e-mail that went out counts as sent even though filing it failed, and the two recipients
    // not reached are missing from the total.
    QCOMPARE(form.LastRunText, QStringLiteral("Sent 1 emails out of a total of 1"));
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("the history is locked")));
    const QList<TRecipient> rows = form.Recipients();
    QVERIFY(rows[0].Sent); // it went: a run again must not repeat it
    QVERIFY(!rows[1].Sent && !rows[2].Sent);
}

// With the letter sent as an attachment and one stored document ticked, the message must carry
// both files, the letter first.
void TstNewLetter::sendAsArrivesAsLetterPdf()
{
    test::InsertRow(db(), QStringLiteral("StoredDocs"), {{"HouseGUID", m_house}, {"StoredName", "Particulars"},
                                                        {"IsPDF", true}, {"StoredDoc", QByteArray("%PDF-1.4 particulars")}});
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfMatchesReviewForm,
                                          .recipients = {m_a1},
                                          .houseGUID = m_house,
                                          .prospGUID = m_prosp,
                                          .recipientsCaption = QStringLiteral("Applicant")},
                        setup());
    QCOMPARE(form.Documents().size(), 1);
    form.SetDocumentTicked(0, true);
    form.cbAsAttachment->setChecked(true);
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) { static_cast<TMailEditorForm&>(d).aSendExecute(); });
    form.EmailSelected();
    QCOMPARE(runner.faults(), 0);
    const QJsonObject mail = m_smtp.messages().last();
    QStringList files;
    // Parts with a file name are the attachments; the others, such as the message text, are passed
    // over.
    for (const QJsonValue& part : mail.value(QStringLiteral("parts")).toArray())
        if (!part.toObject().value(QStringLiteral("fileName")).toString().isEmpty())
            files << part.toObject().value(QStringLiteral("fileName")).toString();
    QCOMPARE(files, (QStringList{QStringLiteral("Letter.pdf"), QStringLiteral("Particulars.pdf")}));
    // The PDF and the fetched document lived only for the e-mail.
    QCOMPARE(QDir(m_temp.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
}

// Unlike the e-mail run, a text run counts a recipient it cannot reach in its total: Vendortwo has
// no mobile, so 2 out of 3 are sent and that row stays unmarked.
void TstNewLetter::textRunCounts()
{
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2, m_v3}}, setup());
    QList<int> progress;
    connect(form.SendAllPB, &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Send"));
    runner.answer(mrOk);
    form.aTextAllApplicants->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(form.LastRunText, QStringLiteral("Sent 2 out of a total of 3"));
    // One row of three in whole percent; the bar must move during the run and end at 100.
    QVERIFY(progress.contains(33));
    QVERIFY(progress.contains(100));
    const QList<TRecipient> rows = form.Recipients();
    QVERIFY(rows[0].Sent && !rows[1].Sent && rows[2].Sent);
    // Method 3 marks letters sent as texts, and the description is that of the standard letter, so
    // the two sent texts are counted apart from other filings.
    QCOMPARE(m_fx.count(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE Method = 3 AND \"Desc\" = ?"),
                        {QStringLiteral("Marketing")}),
             2);
}

// A run over three recipients must merge the letter anew for each of them, and file and mark each
// one.
void TstNewLetter::printAllGivesEachRecipientsLetter()
{
    const QString pdf = m_temp.filePath(QStringLiteral("all.pdf"));
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2, m_v3}}, setup());
    PdfPrinterRunner printer(pdf);
    form.aPrintAll->trigger();
    const QString text = pdfText(pdf);
    for (const QString& name : {QStringLiteral("Vendorone"), QStringLiteral("Vendortwo"), QStringLiteral("Vendorthree")}) {
        QVERIFY2(text.contains(QStringLiteral("Dear %1,").arg(name)), qPrintable(text));
        // The address is stored on two lines; pdfText() has folded the break into a blank.
        QVERIFY(text.contains(QStringLiteral("%1 House 1 High Street").arg(name)));
    }
    // Method 1 marks printed letters. They are filed as sent letters, not as drafts.
    QCOMPARE(m_fx.count(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE Method = 1 AND Draft = FALSE")), 3);
    for (const TRecipient& r : form.Recipients())
        QVERIFY(r.Sent);
}

// When a recipient's values cannot be read, no letter may be made for that person, least of all
// one still holding the previous recipient's values. The run must carry on with the others and
// name the one left out.
void TstNewLetter::failedMergeIsNotProduced()
{
    // Two fields from different sources: the contact's surname still comes out as the client's
    // real name below, while the vendor field is the one that calls the replaced resolver and so
    // brings in the failure.
    sql::exec(db(), QStringLiteral("UPDATE StandardLetters SET Letter = ? WHERE \"GUID\" = ?"),
              {(QStringLiteral("<p>Dear ") + field(QStringLiteral("Contact - Surname")) + QStringLiteral(" (") +
                field(QStringLiteral("Vendor Name - Full")) + QStringLiteral(")</p>"))
                   .toUtf8(),
               m_contactLetter});
    const QString failing = m_v3;
    TNewLetterSetup s = setup();
    // In a window opened for clients the recipient stands in the vendor's place of the merge
    // context, so this fails for Vendorthree alone.
    s.Resolve = [failing](const QString& name, const TMergeContext& c) -> std::optional<MergeValue> {
        if (c.VendorClientGUID == failing)
            throw std::runtime_error("the database went away");
        return MergeValue::plain(QStringLiteral("resolved ") + name);
    };
    const QString pdf = m_temp.filePath(QStringLiteral("failing.pdf"));
    // The failing recipient is third of four, so there is a letter before it that could be
    // repeated by mistake and one after it that must still be printed.
    TNewLetterForm form(m_fx.mainWindow(),
                        TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1, m_v2, m_v3, m_a1}}, s);
    PdfPrinterRunner printer(pdf);
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form.aPrintAll->trigger();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("Pat Vendorthree")));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Dear Vendorone")) && text.contains(QStringLiteral("Dear Buyerone")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Vendorthree")));
    QCOMPARE(text.count(QStringLiteral("Dear Vendortwo")), 1); // never again for the failed row
    const QList<TRecipient> rows = form.Recipients();
    QVERIFY(rows[0].Sent && rows[1].Sent && !rows[2].Sent && rows[3].Sent);
    // The failed row is neither marked nor filed, which leaves three letters.
    QCOMPARE(lettersStored(), 3);

    // Outside a run the failure is told, and the letter keeps the values it had.
    form.FocusRecipient(1);
    // Queued after the second row was merged without a message and just before the third, whose
    // failure opens a dialog inside FocusRecipient().
    runner.answer(mrOk);
    form.FocusRecipient(2);
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("could not be merged for Pat Vendorthree")));
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("the database went away")));
    QVERIFY(form.StandardLetter->toPlainText().contains(QStringLiteral("Dear Vendortwo")));
    // ... so nothing can go to Vendorthree with Vendortwo's letter.
    for (QAction* a : {form.aPrintLetter, form.aEmailApplicant, form.aTextApplicant, form.aLabel})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // A merge that succeeds lifts the block again, so one failure does not lock the window.
    form.FocusRecipient(0);
    QVERIFY(form.aPrintLetter->isEnabled());
}

// Checks which kinds of document each form lists, how they are labelled, and the file names they
// get when attached.
void TstNewLetter::documentsKeepEveryKind()
{
    test::InsertRow(db(), QStringLiteral("StoredDocs"), {{"HouseGUID", m_house}, {"StoredName", "Brochure"}, {"IsPDF", true}});
    // Not marked as a PDF, so it must be missing from each of the lists below.
    test::InsertRow(db(), QStringLiteral("StoredDocs"), {{"HouseGUID", m_house}, {"StoredName", "Draft"}, {"IsPDF", false}});
    test::InsertRow(db(), QStringLiteral("PDFDocs"), {{"HouseGUID", m_house}, {"PDFType", 0}});
    // LetterGUID holds the key of the house here, and of the applicant in the next row, in place
    // of a letter's key. That is how a file belongs to a party and not to a letter.
    test::InsertRow(db(), QStringLiteral("CustomerLettersAtt"), {{"LetterGUID", m_house}, {"Filename", "survey.docx"}});
    test::InsertRow(db(), QStringLiteral("CustomerLettersAtt"), {{"LetterGUID", m_prosp}, {"Filename", "id.jpg"}});
    // Joins the descriptions in the order they are read, so the checks below fix the order of the
    // kinds as well as their presence.
    const auto shown = [this](CF form) {
        QStringList out;
        for (const TLetterDoc& d : ReadLetterDocuments(db(), CallerOf(TNewLetterRequest{.callingForm = form,
                                                                                          .houseGUID = m_house,
                                                                                          .prospGUID = m_prosp})))
            out << d.Description;
        return out.join(QLatin1Char('|'));
    };
    QCOMPARE(shown(CF::cfHouseDetailsForm), QStringLiteral("Stored Doc: Brochure|Stored EPC PDF|Vendor Doc: survey.docx"));
    // The applicant's form drops the house's EPC and the vendor's file and shows the applicant's
    // own; the offer form below has neither party's files.
    QCOMPARE(shown(CF::cfProspPurchaserForm), QStringLiteral("Stored Doc: Brochure|Applicant Doc: id.jpg"));
    QCOMPARE(shown(CF::cfOfferForm), QStringLiteral("Stored Doc: Brochure"));
    const TLetterDoc epc{dkEpcPdf, QString(), QStringLiteral("EPC")};
    QCOMPARE(LetterDocFileName(epc), QStringLiteral("EPC.pdf"));
    // Folders in a stored name are dropped and the last part is kept with its own ending, while
    // the EPC above gets ".pdf" added to its description.
    QCOMPARE(LetterDocFileName(TLetterDoc{dkVendorDoc, QString(), QStringLiteral("../x/survey.docx")}),
             QStringLiteral("survey.docx"));
}

// Saves a draft for an applicant with two clients and one outside file, then checks the filed row
// after the window has closed itself.
void TstNewLetter::draftIsFiledWithItsAttachments()
{
    const QString file = m_temp.filePath(QStringLiteral("plan.txt"));
    QFile f(file);
    // The text is six bytes long, so a short write fails the test here. The file is closed before
    // the window is given its path, so that its content is on disk.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("a plan") == 6);
    f.close();
    // On the heap, because saving the draft closes the window and the attribute set below then
    // deletes it.
    auto* form = new TNewLetterForm(m_fx.mainWindow(),
                                    TNewLetterRequest{.callingForm = CF::cfProspPurchaserForm,
                                                      .recipients = {m_a1, m_a2},
                                                      .houseGUID = m_house,
                                                      .prospGUID = m_prosp,
                                                      .recipientsCaption = QStringLiteral("Applicant")},
                                    setup());
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TNewLetterForm> alive(form);
    form->show();
    form->ExternalAttachmentList << file;
    // An attachment alone does not make the letter worth saving; typing in the text is what
    // enables the action.
    QVERIFY(!form->aSaveDraft->isEnabled());
    QTest::keyClicks(form->StandardLetter, QStringLiteral("Draft words "));
    QVERIFY(form->aSaveDraft->isEnabled());
    form->aSaveDraft->trigger();
    QTRY_VERIFY(!alive);
    // Read without a condition, as the draft is the one letter filed in this test. Two recipients
    // were given, yet it goes under the first, who is also the applicant's main client.
    const QSqlRecord row = sql::firstRow(db(), QStringLiteral("SELECT ClientGUID, CustGUID, Draft, HasAtts FROM CustomerLetters"), {});
    QCOMPARE(row.value(0).toString(), m_a1);
    QCOMPARE(row.value(1).toString(), m_a1); // the applicant's client
    QVERIFY(row.value(2).toBool());
    QVERIFY(row.value(3).toBool());
    QCOMPARE(m_fx.count(QStringLiteral("SELECT COUNT(*) FROM Events")), 0); // a draft writes no event
}

// Changes a link twice, first to an address that must be refused and then to one that is accepted,
// and checks the text's own format after each.
void TstNewLetter::hyperlinkEdited()
{
    TNewLetterForm form(m_fx.mainWindow(), TNewLetterRequest{.callingForm = CF::cfClientForm, .recipients = {m_v1}},
                        setup());
    QTextCursor end(form.StandardLetter->document());
    end.movePosition(QTextCursor::End);
    form.StandardLetter->setTextCursor(end);
    QVERIFY(form.StandardLetter->insertLink(QStringLiteral("https://old.test"), QStringLiteral("our site")));
    // Three characters into the link's text, so the edit starts from the middle of the link and
    // must still find both its ends.
    const int at = form.StandardLetter->toPlainText().indexOf(QStringLiteral("our site")) + 3;
    // Qt gives the format of the character before the cursor, so a position one past the start of
    // the link reads its first letter.
    const auto hrefAt = [&](int pos) {
        QTextCursor c(form.StandardLetter->document());
        c.setPosition(pos);
        return c.charFormat().anchorHref();
    };
    // Position 1 lies in the greeting. The call returns false, and no answers are queued yet
    // because no dialog is expected.
    QVERIFY(!form.EditHyperlink(1)); // no link there

    // Makes a dialog handler that first checks that the editor starts with the old address. In the
    // second round this also shows that the refused address was not kept. The text is copied into
    // the handler, which runs later.
    const auto typeAddress = [](const QString& address) {
        return [address](QDialog& d) {
            auto& m = dynamic_cast<THLMMessageForm&>(d);
            QCOMPARE(m.editor()->toPlainText(), QStringLiteral("https://old.test"));
            m.editor()->setPlainText(address);
            m.done(mrOk);
        };
    };
    ScriptedDialogRunner runner;
    // The order of the dialogs is the question whether to edit, the address editor, and then the
    // message that the address was refused.
    runner.answer(mrYes);
    runner.expect(typeAddress(QStringLiteral("javascript:alert(1)")));
    runner.answer(mrOk); // refused
    // True although the address was refused: the result says that a link was found there, not that
    // it was changed.
    QVERIFY(form.EditHyperlink(at));
    QCOMPARE(hrefAt(at), QStringLiteral("https://old.test"));
    runner.answer(mrYes);
    runner.expect(typeAddress(QStringLiteral("https://new.test")));
    QVERIFY(form.EditHyperlink(at));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(hrefAt(at), QStringLiteral("https://new.test"));
    // Reads the first letter of the link, ahead of the place that was edited, to show that the
    // whole link changed and not just the part from there on.
    QCOMPARE(hrefAt(form.StandardLetter->toPlainText().indexOf(QStringLiteral("our site")) + 1),
             QStringLiteral("https://new.test"));
}

// Supplies main() with an application object fit for widgets. The moc output is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(TstNewLetter)
#include "tst_newletter.moc"
