/*
 * Checks the letter merge fields against a test database holding one linked set of agency records:
 * a property, its parties, an applicant, an offer, viewings and events. The setup slot builds
 * those records, fixes the clock and makes the resolver that most tests share. A test asks the
 * resolver for a field by name within a context of record keys, and shown() flattens the value to
 * a string to compare with the expected text. Later tests also cover the field picker, the contact
 * fields, the party lookup and a whole letter merged twice. The database is not rebuilt between
 * tests, so a test that changes shared rows or settings has to put them back.
 */
#include "letters/api/MergeFields.h"
#include "letters/MergeCatalogue.h"
#include "letters/MergeInsert.h"

#include "ShellFixture.h"
#include "Shots.h"
#include "TestHelpers.h"
#include "platform/core/Money.h"
#include "platform/db/Sql.h"
#include "platform/system/Clock.h"
#include "platform/text/LetterDocument.h"
#include "schema/Catalogue.h"
#include "schema/StoredRoutines.h"
#include "schema/Triggers.h"
#include "shell/data/ClientNames.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTimeZone>
#include <QTextTable>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// One recognisable value planted in the password, e-mail login and alarm code columns of the
// fixture. Because they share it, credentialsNeverShow can search a field's output for a single
// text. It must not occur in any ordinary fixture value, or that search would fail for the wrong
// reason.
const QString Marker = QStringLiteral("SECRET42");

// What a value shows, as one text: tables as rows of cells joined by " | ",
// links as "text <url>", pictures by their name.
QString shown(const std::optional<MergeValue>& v)
{
    if (!v)
        return QStringLiteral("<none>");
    auto cellText = [](const MergeCell& cell) {
        QStringList parts;
        for (const MergeParagraph& p : cell)
            parts << (p.jpeg.isEmpty() ? p.text : QStringLiteral("[picture]")) + (p.url.isEmpty() ? QString() : " <" + p.url + ">")
                         + (p.bold ? QStringLiteral("*") : QString());
        return parts.join(QLatin1Char('/'));
    };
    // The header line starts with "#", so a table without a header can be told from one whose
    // first row looks like a header. Plain rows come before rich rows, whatever order they were
    // filled in.
    auto tableText = [&](const MergeTable& t) {
        QStringList lines;
        if (!t.header.isEmpty())
            lines << QStringLiteral("#") + t.header.join(QStringLiteral(" | "));
        for (const QStringList& r : t.rows)
            lines << r.join(QStringLiteral(" | "));
        // A "~" in front of a rich row stands for a valid background colour. The shade list may be
        // shorter than the row list: value(i) then gives an invalid colour and no mark, where
        // at(i) would be out of range.
        for (int i = 0; i < t.richRows.size(); ++i) {
            QStringList cells;
            for (const MergeCell& c : t.richRows.at(i))
                cells << cellText(c);
            lines << (t.richShades.value(i).isValid() ? QStringLiteral("~") : QString()) + cells.join(QStringLiteral(" | "));
        }
        return lines.join(QLatin1Char('\n'));
    };
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. Until it gets a case, a new kind falls through to the final
    // return and looks like an empty text.
    switch (v->kind) {
    case MergeValue::Kind::Text:
        return v->text;
    case MergeValue::Kind::Fragment:
        return v->html;
    case MergeValue::Kind::Link:
        return v->text + " <" + v->url + ">";
    case MergeValue::Kind::Picture:
        // Only the name is shown and not the image data. A picture without a name therefore reads
        // "[picture ]", with the space left in, which is what the image fields of the catalogue
        // expect.
        return QStringLiteral("[picture %1]").arg(v->name);
    case MergeValue::Kind::Table:
        return tableText(v->table);
    case MergeValue::Kind::Tables: {
        QStringList parts;
        // Tables are separated by a line holding "--", so the number and order of the tables can
        // be read from the one expected string.
        for (const MergeTable& t : v->tables)
            parts << tableText(t);
        return parts.join(QStringLiteral("\n--\n"));
    }
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and pairs a slot with the one named the same plus "_data". The tests share
// one database, so tests that need other records add their own houses and clients, and those that
// alter the Admin row or the main property's viewings undo it.
class TstMergeFields : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void catalogueIsData();
    void wholeCatalogue_data();
    void wholeCatalogue();
    void edgeCases_data();
    void edgeCases();
    void grammarWords_data();
    void grammarWords();
    void primaryAndAdditional_data();
    void primaryAndAdditional();
    void vendorReport();
    void viewerPeriods();
    void todayAtNight();
    void defaultLogin();
    void emailContext();
    void hostileValues_data();
    void hostileValues();
    void credentialsNeverShow();
    void matchingFromCaller();
    void partyClients_data();
    void partyClients();
    void picker();
    void contactFamily_data();
    void contactFamily();
    void mergedLetter();

private:
    // Dereferences the session, so it may be called only between the setup and cleanup slots.
    QSqlDatabase& db() { return m_session->db(); }
    TMergeContext context(const QString& kind) const;
    // The default context has all the records of the main fixture in it. A test that wants to see
    // a field fail to resolve has to name a poorer kind.
    std::optional<MergeValue> resolve(const QString& name, const QString& kind = QStringLiteral("full"));

    // Members are destroyed in reverse order, so the test database outlives the session opened on
    // it and the resolver built from that session. Keep the order when adding members.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // Not handed to the resolver or to any other object here: its existence is what fixes the time
    // for the code under test. todayAtNight puts other clocks over it for the length of one test.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TMergeResolver> m_resolver;
    QString m_user, m_house, m_bare, m_prosp, m_vendor, m_addVendor, m_applicant, m_offer, m_viewing;
    // Two sorts of key are mixed here. m_solicitor, m_applicantSolicitor and m_agentClient are
    // keys of Clients rows, while m_landlord, m_estateAgent and m_surveyor are keys of the party's
    // own table, whose row points to a client. Passing one where the other is wanted finds
    // nothing.
    QString m_vendorSolicitor, m_applicantSolicitor, m_agentClient, m_landlord, m_estateAgent, m_solicitor, m_surveyor;
};

TMergeContext TstMergeFields::context(const QString& kind) const
{
    TMergeContext c;
    c.BranchMnem = QStringLiteral("HOL");
    if (kind == QLatin1String("email"))
        return c;
    if (kind == QLatin1String("full") || kind == QLatin1String("house") || kind == QLatin1String("addvendor"))
        c.HouseGUID = m_house;
    if (kind == QLatin1String("full") || kind == QLatin1String("prosp") || kind == QLatin1String("addvendor"))
        c.ProspGUID = m_prosp;
    if (kind == QLatin1String("full") || kind == QLatin1String("addvendor")) {
        // The property stays the same in both kinds and only the vendor client changes. That lets
        // the edge cases separate fields that follow the chosen vendor from those that go back to
        // the primary one.
        c.VendorClientGUID = kind == QLatin1String("full") ? m_vendor : m_addVendor;
        c.ApplicantClientGUID = m_applicant;
        c.OfferGUID = m_offer;
        c.ViewingGUID = m_viewing;
    }
    if (kind == QLatin1String("bare"))
        c.HouseGUID = m_bare;
    return c;
}

// Uses the shared resolver and so the logged-in user of the fixture. Tests that need another user,
// or keys that context() does not offer, call a resolver directly.
std::optional<MergeValue> TstMergeFields::resolve(const QString& name, const QString& kind)
{
    return m_resolver->ResolveMergeField(name, context(kind));
}

void TstMergeFields::initTestCase()
{
    // As the program does at start: the SQL functions on every SQLite connection.
    RegisterSqliteRoutines();
    // Fills m_tdb and m_session, which db() relies on from here on. It has to follow the
    // registration above, so that the connection opened here has the SQL functions.
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // 15 June 2026, mid-morning.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    // Clears any branches the test database came with, leaving the one added next as the only one.
    sql::exec(db(), QStringLiteral("DELETE FROM Branches"));
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true,
                    {{"BranchAddress", "1 Market Place\r\nHollowmere\r\nHM1 1AA"},
                     {"BranchManager", "Ann Lee"},
                     {"VATRate", 17.5},
                     {"SoleCommRate", 1.5},
                     {"DualCommRate", 2.25},
                     {"BranchReference", "HC-1"},
                     {"BranchTel", "01000 100100"},
                     {"BranchFax", "01000 100101"},
                     {"BranchDX", "DX 100 Hollowmere"},
                     {"BranchEmail", "central@hollowmere.example"},
                     {"ValidatedEmailUsername", Marker},
                     {"ValidatedEmailPassword", Marker}});
    sql::exec(db(), QStringLiteral("UPDATE Admin SET CompanyName = ?, VATNo = ?, CompanyWebAddress = ?, WebPropLink = ?, "
                                   "TMPassword = ?, PrintPassword = ?"),
              {QStringLiteral("Hollowmere Homes"), QStringLiteral("GB123"), QStringLiteral("https://hollowmere.example"),
               QStringLiteral("https://hollowmere.example/p/"), Marker, Marker});
    // The login name NEG and the initials JQP differ on purpose of the checks: a field that
    // returned the login where initials are wanted would show NEG and fail.
    m_user = test::AddUser(db(), QStringLiteral("NEG"), QStringLiteral("HOL"), QString(),
                           {{"Initials", "JQP"},
                            {"FullName", "Jo Q Public"},
                            {"Title", "Negotiator"},
                            {"Mobile", "07700 900001"},
                            {"DirectDial", "01000 100102"},
                            {"Qualifications", "MNAEA"},
                            {"UserEmail", "jo@hollowmere.example"},
                            {"Signature", test::Jpeg(Qt::black, 20, 8)},
                            {"Password", Marker},
                            {"ValidatedEmailPassword", Marker}});
    // A second user, so that the valuer, the sales negotiator and the person accompanying a
    // viewing can be told from the logged-in user, who is the property's negotiator.
    const QString valuer = test::AddUser(db(), QStringLiteral("VAL"), QStringLiteral("HOL"), QString(),
                                         {{"Initials", "VAL"}, {"FullName", "Val Uer"}});
    // Returns the key of the new Clients row, which the rows of the party tables below refer to.
    auto client = [&](QVariantMap values) { return InsertRow(db(), QStringLiteral("Clients"), values); };
    m_solicitor = client({{"Salutation", "Mr"}, {"Initials", "S"}, {"Surname", "Law"}, {"FirstNames", "Sam"}, {"Greeting", "Dear Sam"},
                          {"Company", "Law & Co"}, {"Address", "2 Court St\r\nHollowmere"}});
    // A solicitor takes two rows: the person in Clients and a Solicitors row pointing to it. The
    // SolicitorGUID columns of clients and applicants hold the key of this second row, so finding
    // a solicitor's name takes two steps.
    const QString solicitorRow = InsertRow(db(), QStringLiteral("Solicitors"), {{"ClientGUID", m_solicitor}});
    m_applicantSolicitor = client({{"Salutation", "Ms"}, {"Initials", "R"}, {"Surname", "Brief"}, {"FirstNames", "Rita"},
                                   {"Greeting", "Dear Rita"}, {"Company", "Brief LLP"}, {"Address", "3 Bar Lane"}});
    const QString applicantSolicitorRow = InsertRow(db(), QStringLiteral("Solicitors"), {{"ClientGUID", m_applicantSolicitor}});
    m_agentClient = client({{"Surname", "Agent"}, {"Company", "Other Agents Ltd"}, {"Address", "4 Agency Row\r\nElsewhere"}});
    m_estateAgent = InsertRow(db(), QStringLiteral("EstateAgents"), {{"ClientGUID", m_agentClient}});
    // The address ends in a comma and a line break deliberately left in the data. The block fields
    // must return it unchanged, whereas the string field joins the lines with ", " and drops the
    // loose end, giving "1 High Street, Hollowmere".
    m_vendor = client({{"Salutation", "Mr & Mrs"}, {"Initials", "J"}, {"Surname", "Smith"}, {"FirstNames", "John"},
                       {"Greeting", "Dear Mr and Mrs Smith"}, {"Address", "1 High Street\r\nHollowmere,\r\n"}, {"SourceInt", 2},
                       {"SolicitorGUID", solicitorRow}, {"EstateAgentGUID", m_estateAgent}});
    // Has neither an address nor telephone entries. The edge cases use this to show which vendor
    // fields go back to the primary vendor (the primary address) and which come out empty (the
    // contact details).
    m_addVendor = client({{"Salutation", "Mrs"}, {"Initials", "A"}, {"Surname", "Adams"}, {"FirstNames", "Ann"}});
    // This client has a different solicitor from the one set on the applicant's Prospects row
    // further down. Which of the two a field reports therefore tells which path it took.
    // NameAndAddressString is the text that the lists of viewers show for the applicant.
    m_applicant = client({{"Salutation", "Miss"}, {"Initials", "K"}, {"Surname", "Jones"}, {"FirstNames", "Kay"},
                          {"Greeting", "Dear Kay"}, {"Address", "9 Low Road\r\nDale"}, {"SolicitorGUID", applicantSolicitorRow},
                          {"EstateAgentGUID", m_estateAgent},
                          {"NameAndAddressString", "Miss K Jones, 9 Low Road"}});
    const QString landlordClient = client({{"Salutation", "Dr"}, {"Initials", "L"}, {"Surname", "Lord"}, {"FirstNames", "Lee"},
                                           {"Greeting", "Dear Dr Lord"}, {"Address", "5 Manor"}});
    m_landlord = InsertRow(db(), QStringLiteral("Landlord"), {{"ClientGUID", landlordClient}});
    const QString surveyorClient = client({{"Surname", "Survey"}, {"Company", "Measure Ltd"}});
    m_surveyor = InsertRow(db(), QStringLiteral("Surveyors"), {{"ClientGUID", surveyorClient}});
    // The device type decides what an entry is. As the expected contact details show, 1 is a
    // telephone, 2 a mobile, 3 a fax, 4 an e-mail address and 6 a DX number. The detail text is
    // what marks a telephone as home or work.
    auto tel = [&](const QString& who, int kind, const QString& address, const QString& detail, bool def = false) {
        InsertRow(db(), QStringLiteral("Telephones"),
                  {{"ClientGUID", who}, {"DeviceType", kind}, {"Address", address}, {"Detail", detail}, {"Default", def}});
    };
    tel(m_vendor, 1, "01000 200200", "Home", true);
    // The details are written "Home" and "work" here but "HOME" and "Work" for the applicant, so
    // the home and work fields pass only if they ignore case.
    tel(m_vendor, 1, "01000 200201", "work");
    tel(m_vendor, 4, "smith@example.com", "");
    tel(m_vendor, 2, "07700 900200", "");
    tel(m_vendor, 3, "01000 200202", "");
    tel(m_vendor, 6, "DX 200", "");
    tel(m_applicant, 1, "01000 300300", "HOME", true);
    tel(m_applicant, 1, "01000 300301", "Work");
    tel(m_applicant, 4, "kay@example.com", "", true);
    tel(m_applicant, 4, "kay.old@example.com", "");
    tel(m_applicant, 2, "07700 900300", "");
    tel(m_applicant, 3, "01000 300302", "");
    tel(m_applicant, 6, "DX 300", "");
    for (const auto& [who, base] : QList<QPair<QString, QString>>{{m_solicitor, "01000 4"}, {m_applicantSolicitor, "01000 5"},
                                                                   {m_agentClient, "01000 6"}, {landlordClient, "01000 7"}}) {
        tel(who, 1, base + "00001", "");
        tel(who, 3, base + "00003", "");
        tel(who, 6, "DX " + base.right(1), "");
        tel(who, 4, base.right(1) + "@pro.example", "");
        tel(who, 2, "07700 " + base.right(1) + "00002", "");
    }
    // Classification names are looked up by class and value. The house below has ClassVal03 = 2,
    // which leads to class 3, value 2 and "Semi-detached". Vendor classes have negative numbers:
    // VendVal02 = 1 finds class -22, value 1, "Cash buyer".
    InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", 3}, {"SubID", 2}, {"SubName", "Semi-detached"}});
    InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", -22}, {"SubID", 1}, {"SubName", "Cash buyer"}});
    // Names the vendor's SourceInt of 2, which is what the response monitoring field returns as
    // "Website".
    InsertRow(db(), QStringLiteral("SubClasses"), {{"ClassID", -2}, {"SubID", 2}, {"SubName", "Website"}});
    InsertRow(db(), QStringLiteral("Phrases"), {{"PhraseName", "Welcome"}, {"Phrase", "Thank you for your interest."}});

    // Nearly every column holds a different value, so a field reading the wrong one fails.
    // UserPriceDetails holds a placeholder that the price fields fill with the asking price, while
    // FilledUserPriceDetails is the ready text that the matching tables show; the first gives
    // "£250,000.00" and the second "£250,000". ClassVal04 is 0 to stand for a classification left
    // unset, and NumGarage is 0 because a count of nought must still print.
    m_house = InsertRow(
        db(), QStringLiteral("Houses"),
        {{"HouseRef", "HOL0000001"},
         {"AskPrice", Money::fromPounds(250000).toVariant()},
         {"SalePrice", Money::fromPounds(245000).toVariant()},
         {"UserPriceDetails", "Offers over <PRICE>"},
         {"FilledUserPriceDetails", "Offers over \u00A3250,000"},
         {"LeaseInt", 1},
         {"SaleTypeInt", 1},
         {"Town", "Hollowmere"},
         {"HouseAddress", "1 High Street\r\nHollowmere\r\nHM1 2BB"},
         {"AddressString", "1 HIGH STREET, HOLLOWMERE, HM1 2BB"},
         {"AddressStringLower", "1 High Street, Hollowmere, HM1 2BB"},
         {"Address_Town", "Hollowmere"},
         {"BrochureLink", "https://hollowmere.example/b/1"},
         {"FloorplanLink", "https://hollowmere.example/f/1"},
         {"VirtualTourLink", "https://hollowmere.example/t/1"},
         {"HIPLink", "https://hollowmere.example/e/1"},
         {"Vacant", true},
         {"DependentPurchase", false},
         {"FullStructSurveyReqd", true},
         {"SpecialConditions", "None"},
         {"FixturesAndFittings", "Carpets"},
         {"AccommodationText", "Three bedrooms"},
         {"OverviewText", "A fine house"},
         {"ValuerDirections", QByteArray("Park at the back")},
         {"SaleAgreedDate", QDate(2026, 5, 1)},
         {"ExchangeDate", QDate(2026, 6, 1)},
         {"EstExchangeDate", QDate(2026, 5, 28)},
         {"CompletionDate", QDate(2026, 6, 12)},
         {"EstCompletionDate", QDate(2026, 6, 10)},
         {"ValuationDate", QDate(2026, 3, 5)},
         {"ValuationTime", QTime(9, 5)},
         {"RegistrationDate", QDate(2026, 3, 1)},
         {"NumBeds", 3},
         {"NumBaths", 2},
         {"NumRecept", 1},
         {"NumGarage", 0},
         {"SqFeet", 1200},
         {"LocalAuthority", "Hollowmere DC"},
         {"ClassVal03", 2},
         {"ClassVal04", 0},
         {"VendVal02", 1},
         {"ValuersResourceID", valuer},
         {"NegotiatorGUID", m_user},
         {"SalesNegotiatorGUID", valuer},
         {"TaxBand", "D"},
         {"EPCCertNo", "1234-5678"},
         {"EPCValidUntil", QDate(2030, 1, 31)},
         {"LandlordGUID", m_landlord},
         {"InvoiceNo", "INV-9"},
         {"OwnRefNo", "OWN-9"},
         {"ValuationAmount", Money::fromPounds(255000).toVariant()},
         {"MaxEstimate", Money::fromPounds(260000).toVariant()},
         {"MinEstimate", Money::fromPounds(240000).toVariant()},
         {"LetBond", Money::fromPounds(1200).toVariant()},
         {"LetAvailableFrom", QDate(2026, 7, 1)},
         {"WithdrawnDate", QDate(2026, 2, 1)},
         {"InstructionDate", QDate(2026, 3, 10)},
         {"PaidDate", QDate(2026, 6, 14)},
         {"UploadToWeb", true},
         {"Thumbnail", test::Jpeg(Qt::red, 12, 8)},
         {"Advertisement", "<p>Lovely <b>home</b></p>"},
         {"AlarmCode", Marker}});
    // A property with no vendor, price, wording, pictures or events. It shows what fields give
    // when the record exists but the data does not. The different LeaseInt and SaleTypeInt yield
    // "Leasehold" and "Rent" where the main property yields "Freehold" and "Sale".
    m_bare = InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000002"}, {"LeaseInt", 3}, {"SaleTypeInt", 2}});
    // Ties the vendor client to the property. Contexts that hold just the property rely on this
    // row to reach the vendor's name, address and situation.
    InsertRow(db(), QStringLiteral("Vendors"),
              {{"HouseGUID", m_house},
               {"ClientGUID", m_vendor},
               {"CommissionRate", 1.5},
               {"VendorSituation", "Moving abroad"},
               {"ViewingArrangements", "Call first"},
               {"VendorAgreedWeeks", 12},
               {"AgencyType", 1},
               {"AgencyAgreementDate", QDate(2026, 3, 9)}});
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", m_house}, {"ClientGUID", m_addVendor}});
    // Two pictures for five "Images - Additional" fields: numbers 1 and 2 must give a picture, and
    // 3 to 5 an empty text.
    for (int order : {1, 2})
        InsertRow(db(), QStringLiteral("NewImages"),
                  {{"HouseGUID", m_house}, {"ImageType", 1}, {"Order", order}, {"SmallImage", test::Jpeg(Qt::blue, 10, 10)}});
    // The solicitor here is the vendor's one, Sam, although the applicant's client row names
    // Rita's. With just this record in the context the solicitor fields give Sam; with the
    // applicant client there too they give Rita.
    m_prosp = InsertRow(db(), QStringLiteral("Prospects"),
                        {{"ClientGUID", m_applicant},
                         {"SolicitorGUID", solicitorRow},
                         {"RegistrationDate", QDate(2026, 4, 2)},
                         {"DependentSale", true},
                         {"MortgageRequired", false},
                         {"SaleTypeInt", 1}});
    // No initials, so the joined name must read "Mr Brown" without a double space.
    const QString addApplicant = client({{"Salutation", "Mr"}, {"Surname", "Brown"}});
    InsertRow(db(), QStringLiteral("AddProspects"), {{"ProspGUID", m_prosp}, {"ClientGUID", addApplicant}});
    // The price of an offer and its finance company sit in different tables. Price fields need the
    // key of this OffersDet row, whereas the finance company is in the Offers row inserted next,
    // which is tied to the property and the applicant.
    m_offer = InsertRow(db(), QStringLiteral("OffersDet"),
                        {{"HouseGUID", m_house}, {"ProspGUID", m_prosp}, {"Price", Money::fromPounds(240500).toVariant()}});
    InsertRow(db(), QStringLiteral("Offers"), {{"HouseGUID", m_house}, {"ProspGUID", m_prosp}, {"FinanceCo", "Big Bank"}});
    // Five days before the fixed date, so it falls within all the periods that the viewer fields
    // offer. Accompanied by the valuer and not by the logged-in user, so the two people cannot be
    // confused in the output.
    m_viewing = InsertRow(db(), QStringLiteral("Viewings"),
                          {{"HouseGUID", m_house},
                           {"ProspGUID", m_prosp},
                           {"Date", QDate(2026, 6, 10)},
                           {"Time", QTime(14, 30)},
                           {"Comments", "Liked the garden"},
                           {"WhereToMeet", "At the house"},
                           {"ResourceID", valuer}});
    // Added after the later viewing although its date is earlier, so lists in date order cannot
    // come from the order of insertion. At 26 days before the fixed date it is inside one month
    // but outside two weeks.
    InsertRow(db(), QStringLiteral("Viewings"),
              {{"HouseGUID", m_house}, {"ProspGUID", m_prosp}, {"Date", QDate(2026, 5, 20)}, {"Time", QTime(9, 5)},
               {"Comments", "Second look"}});
    // The survey line takes the firm, "Measure Ltd", from the client behind SurveyorGUID and the
    // person, "Tom", from the Surveyor column, so both have to be set.
    InsertRow(db(), QStringLiteral("Surveys"),
              {{"HouseGUID", m_house}, {"SurveyorGUID", m_surveyor}, {"FinalDate", QDate(2026, 6, 20)}, {"FinalTime", QTime(11, 0)},
               {"Survey Type", "Homebuyer"}, {"Lender", "Big Bank"}, {"Surveyor", "Tom"}});
    // The applicant's key is stored for type 8 alone, the match event. The other types carry at
    // most a name as text.
    auto event = [&](int type, const QDate& date, const QString& prospName, const QString& comments, const QString& paper = {}) {
        InsertRow(db(), QStringLiteral("Events"),
                  {{"HouseGUID", m_house}, {"ProspGUID", type == 8 ? m_prosp : QString()}, {"EventType", type}, {"Date", date},
                   {"Time", QTime(12, 0)}, {"ProspName", prospName}, {"Comments", comments}, {"Newspaper", paper}});
    };
    // The dates are placed around the report limits. Counted from 15 June 2026, the events from 9
    // to 14 June are within a week, the match of 1 June is within a month, and the viewing of 10
    // May appears only in the full report.
    event(2, QDate(2026, 6, 12), {}, "Half page", "Hollowmere Gazette");
    event(8, QDate(2026, 6, 1), "Miss K Jones", {});
    event(12, QDate(2026, 6, 13), {}, "Vendor called");
    event(1, QDate(2026, 5, 10), "Miss K Jones", "Viewed");
    event(3, QDate(2026, 6, 14), {}, "Reduced");
    event(5, QDate(2026, 6, 11), {}, "Board up");
    // An event without name, comments or newspaper. It lies within the last week, yet none of the
    // expected vendor reports has a line for it, even with no option set.
    event(16, QDate(2026, 6, 9), {}, {});
    sql::exec(db(), QStringLiteral("UPDATE SyncOptions SET Password = ?"), {Marker});
    // The last argument is the VAT rate the invoice fields use. It differs from the 17.5 stored on
    // the branch, which appears only in the branch's own VAT field, so an invoice worked out with
    // the wrong rate would be noticed.
    m_resolver = std::make_unique<TMergeResolver>(db(), TMergeUser{m_user, QStringLiteral("NEG")}, 20.0);
}

// The resolver was built from the session's database, so it goes first.
void TstMergeFields::cleanupTestCase()
{
    m_resolver.reset();
    m_session.reset();
}

// Checks the catalogue itself, without resolving anything. Names must be unique because fields are
// looked up by name, and the number of placeholders must equal the number of bound values, or a
// statement would run with values missing or left over.
void TstMergeFields::catalogueIsData()
{
    // Every name once; every statement a fixed text with one value per '?'.
    QSet<QString> names;
    for (const MergeFieldDef& d : MergeCatalogue()) {
        QVERIFY2(!names.contains(d.name), qPrintable(d.name));
        names.insert(d.name);
        QCOMPARE(d.sql.count(QLatin1Char('?')), d.binds.size());
        // Allows a quote mark only in statements that also contain the empty literal ''. A
        // statement with a written-out text value and no such literal fails here, which pushes
        // values towards bound parameters.
        QVERIFY2(!d.sql.contains(QLatin1Char('\'')) || d.sql.contains(QLatin1String("''")), qPrintable(d.name));
    }
    QVERIFY(names.size() > 250);
    // The list of names has one entry fewer than the catalogue, so a change to either has to keep
    // this difference.
    QCOMPARE(MergeFieldNames().size(), names.size() - 1);
}

void TstMergeFields::wholeCatalogue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    int rows = 0;
    auto row = [&rows](const char* name, const QString& expected) {
        QTest::newRow(name) << QString::fromUtf8(name) << expected;
        ++rows;
    };
    // The fixture agency with every record in the context: the property with
    // its vendor, additional vendor, solicitor, estate agent and landlord, the
    // applicant with an additional applicant and a solicitor, an offer and a
    // viewing.
    row("User - Signature", QStringLiteral("[picture SignatureBlock]"));
    row("Todays Date", QStringLiteral("15/06/2026"));
    // The ordinal is a raised ending, so this value is a piece of HTML and not plain text.
    row("Todays Date In Full", QStringLiteral("15<sup>th</sup> June 2026"));
    row("Todays Date + 7 Days", QStringLiteral("22/06/2026"));
    row("Todays Date + 14 Days", QStringLiteral("29/06/2026"));
    row("Todays Date + 21 Days", QStringLiteral("06/07/2026"));
    row("Todays Date + 28 Days", QStringLiteral("13/07/2026"));
    row("Todays Date + 35 Days", QStringLiteral("20/07/2026"));
    row("Todays Date + 42 Days", QStringLiteral("27/07/2026"));
    // Crosses two month ends: 15 days to 30 June, 31 in July and 31 in August make 77, and 7 more
    // give 7 September.
    row("Todays Date + 84 Days", QStringLiteral("07/09/2026"));
    row("Company - Name", QStringLiteral("Hollowmere Homes"));
    row("Company - VAT Number", QStringLiteral("GB123"));
    row("Company - Website", QStringLiteral("https://hollowmere.example"));
    row("User - Full Name", QStringLiteral("Jo Q Public"));
    row("User - Title", QStringLiteral("Negotiator"));
    row("User - Mobile", QStringLiteral("07700 900001"));
    row("User - Direct Dial", QStringLiteral("01000 100102"));
    row("User - Qualifications", QStringLiteral("MNAEA"));
    row("User - Email", QStringLiteral("jo@hollowmere.example"));
    row("User - Initials", QStringLiteral("JQP"));
    // The lists of viewings run from the oldest to the newest, the reverse of how the fixture
    // inserted them.
    row("Applicant - Properties Viewed", QStringLiteral("#Date | Time | Property\n20/05/2026 | 09:05 | 1 High Street, Hollowmere, HM1 2BB\n10/06/2026 | 14:30 | 1 High Street, Hollowmere, HM1 2BB"));
    row("Applicants Who Viewed", QStringLiteral("#Date | Time | Applicant\n20/05/2026 | 09:05 | Miss K Jones, 9 Low Road\n10/06/2026 | 14:30 | Miss K Jones, 9 Low Road"));
    row("Applicants Who Viewed and Comments: All", QStringLiteral("#Date | Time | Applicant | Comments\n20/05/2026 | 09:05 | Miss K Jones, 9 Low Road | Second look\n10/06/2026 | 14:30 | Miss K Jones, 9 Low Road | Liked the garden"));
    // The forms limited to a period have no header line, unlike the "All" form above.
    row("Applicants Who Viewed and Comments: 1 Week", QStringLiteral("10/06/2026 | 14:30 | Miss K Jones, 9 Low Road | Liked the garden"));
    row("Applicants Who Viewed and Comments: 2 Weeks", QStringLiteral("10/06/2026 | 14:30 | Miss K Jones, 9 Low Road | Liked the garden"));
    // The limit is 15 May, so the viewing of 20 May joins the one of 10 June. The two shorter
    // periods start on 8 June and 1 June and leave it out.
    row("Applicants Who Viewed and Comments: 1 Month", QStringLiteral("20/05/2026 | 09:05 | Miss K Jones, 9 Low Road | Second look\n10/06/2026 | 14:30 | Miss K Jones, 9 Low Road | Liked the garden"));
    // Entries follow the device type, not the order of insertion: the fixture adds the e-mail
    // addresses before the mobile and the fax. The detail is put in brackets and left out with its
    // brackets when empty.
    row("Applicant - Contact Details", QStringLiteral("Telephone: 01000 300300 (HOME)\r\nTelephone: 01000 300301 (Work)\r\nMobile: 07700 900300\r\nFax: 01000 300302\r\nEmail: kay@example.com\r\nEmail: kay.old@example.com\r\nDX: DX 300"));
    row("Vendor - Contact Details", QStringLiteral("Telephone: 01000 200200 (Home)\r\nTelephone: 01000 200201 (work)\r\nMobile: 07700 900200\r\nFax: 01000 200202\r\nEmail: smith@example.com\r\nDX: DX 200"));
    row("Applicant Solicitor - Contact Details", QStringLiteral("Telephone: 01000 500001\r\nMobile: 07700 500002\r\nFax: 01000 500003\r\nEmail: 5@pro.example\r\nDX: DX 5"));
    row("Vendor Solicitor - Contact Details", QStringLiteral("Telephone: 01000 400001\r\nMobile: 07700 400002\r\nFax: 01000 400003\r\nEmail: 4@pro.example\r\nDX: DX 4"));
    row("Applicant Estate Agent - Contact Details", QStringLiteral("Telephone: 01000 600001\r\nMobile: 07700 600002\r\nFax: 01000 600003\r\nEmail: 6@pro.example\r\nDX: DX 6"));
    row("Survey - Details", QStringLiteral("20/06/2026 11:00:00 Homebuyer Big Bank Measure Ltd Tom"));
    row("Branch - Name", QStringLiteral("Hollowmere Central"));
    row("This Branch", QStringLiteral("Hollowmere Central"));
    row("Branch - Manager", QStringLiteral("Ann Lee"));
    row("Branch - VAT Rate", QStringLiteral("17.5"));
    row("Branch - Reference", QStringLiteral("HC-1"));
    row("Branch - Commission Rate: Dual", QStringLiteral("2.25"));
    row("Branch - Commission Rate: Sole", QStringLiteral("1.5"));
    row("Branch - Address String", QStringLiteral("1 Market Place, Hollowmere, HM1 1AA"));
    row("Branch - Address Block", QStringLiteral("1 Market Place\r\nHollowmere\r\nHM1 1AA"));
    row("Branch - Telephone", QStringLiteral("01000 100100"));
    row("Branch - Fax", QStringLiteral("01000 100101"));
    row("Branch - DX", QStringLiteral("DX 100 Hollowmere"));
    row("Branch - Email", QStringLiteral("central@hollowmere.example"));
    row("Offers Finance - Company", QStringLiteral("Big Bank"));
    // Yes and no columns come out as box characters, one for true and another for false, and not
    // as words or as an empty text.
    row("Property - Vacant", QStringLiteral("☑"));
    row("Property - Dependent Purchase", QStringLiteral("☒"));
    row("Property Status - Special Conditions", QStringLiteral("None"));
    row("Property Status - Fixtures and Fittings", QStringLiteral("Carpets"));
    row("Property - Sale Dependent on Survey", QStringLiteral("☑"));
    row("Property - Reference Number", QStringLiteral("HOL0000001"));
    row("Property Address - Block", QStringLiteral("1 High Street\r\nHollowmere\r\nHM1 2BB"));
    row("Property Address - String (Mixed Case)", QStringLiteral("1 High Street, Hollowmere, HM1 2BB"));
    row("Property Address - String", QStringLiteral("1 HIGH STREET, HOLLOWMERE, HM1 2BB"));
    // A link value: the mixed-case address is the text that shows and the brochure address is the
    // target.
    row("Property - Brochure Hyperlink", QStringLiteral("1 High Street, Hollowmere, HM1 2BB <https://hollowmere.example/b/1>"));
    row("Property Address - First Line", QStringLiteral("1 High Street"));
    row("Accommodation - Details", QStringLiteral("Three bedrooms"));
    row("Property Date - Agreed", QStringLiteral("01/05/2026"));
    row("Property Date - Exchange (Actual)", QStringLiteral("01/06/2026"));
    row("Property Date - Exchange (Provisional)", QStringLiteral("28/05/2026"));
    row("Property Date - Completion (Actual)", QStringLiteral("12/06/2026"));
    row("Property Date - Completion (Provisional)", QStringLiteral("10/06/2026"));
    row("Particulars - Summary Details", QStringLiteral("A fine house"));
    // The column was filled with bytes and must still come out as readable text.
    row("Valuation - Directions", QStringLiteral("Park at the back"));
    row("Valuation - Date", QStringLiteral("05/03/2026"));
    // Times have several forms that have to be kept apart: with seconds here, hours and minutes in
    // the tables, and "2:30 PM" for the viewing's own time field.
    row("Valuation - Time", QStringLiteral("09:05:00"));
    row("Vendor - Date Registered", QStringLiteral("01/03/2026"));
    row("Accommodation - Bedrooms", QStringLiteral("3"));
    row("Accommodation - Bathrooms", QStringLiteral("2"));
    row("Accommodation - Receptions", QStringLiteral("1"));
    row("Accommodation - Garages", QStringLiteral("0"));
    row("Accommodation - Square Footage", QStringLiteral("1200"));
    row("Property - Local Authority", QStringLiteral("Hollowmere DC"));
    // A classification without a value resolves to an empty text, so the letter shows nothing in
    // its place. This differs from a number beyond the known columns, which the edge cases expect
    // not to resolve at all.
    row("Property Classification - 01", QString());
    row("Property Classification - 02", QString());
    row("Property Classification - 03", QStringLiteral("Semi-detached"));
    row("Property Classification - 04", QString());
    row("Property Classification - 05", QString());
    row("Property Classification - 06", QString());
    row("Property Classification - 07", QString());
    row("Property Classification - 08", QString());
    row("Property Classification - 09", QString());
    row("Property Classification - 10", QString());
    row("Vendor Classification - 01", QString());
    row("Vendor Classification - 02", QStringLiteral("Cash buyer"));
    row("Vendor Classification - 03", QString());
    row("Vendor Classification - 04", QString());
    row("Vendor Classification - 05", QString());
    row("Valuation - Valuer", QStringLiteral("VAL"));
    row("Vendor - Situation", QStringLiteral("Moving abroad"));
    row("Property Address - First Line Plus Town", QStringLiteral("1 High Street, Hollowmere"));
    row("Vendor Name - Full", QStringLiteral("Mr & Mrs J Smith"));
    // Joins the primary vendor with the one from AddVendors, whereas the fields around it name a
    // single client.
    row("Vendor Name - Primary and Additional", QStringLiteral("Mr & Mrs J Smith and Mrs A Adams"));
    row("Vendor Name - Full (Primary)", QStringLiteral("Mr & Mrs J Smith"));
    row("Vendor Name - Title", QStringLiteral("Mr & Mrs"));
    row("Vendor - Response Monitoring", QStringLiteral("Website"));
    row("Vendor Name - Initials", QStringLiteral("J"));
    row("Vendor Name - Surname", QStringLiteral("Smith"));
    row("Vendor Name - First", QStringLiteral("John"));
    row("Vendor Name - Greeting", QStringLiteral("Dear Mr and Mrs Smith"));
    row("Vendor Address - Block", QStringLiteral("1 High Street\r\nHollowmere,\r\n"));
    row("Vendor Address - String", QStringLiteral("1 High Street, Hollowmere"));
    row("Vendor Address - Primary", QStringLiteral("1 High Street\r\nHollowmere,\r\n"));
    row("Agency Agreement - Weeks Agreed", QStringLiteral("12"));
    row("Agency Agreement - Type", QStringLiteral("1"));
    row("Agency Agreement - Date Received", QStringLiteral("09/03/2026"));
    row("Property - Tax Band", QStringLiteral("D"));
    row("Property - EPC Certificate Number", QStringLiteral("1234-5678"));
    row("Property - EPC Valid Until", QStringLiteral("31/01/2030"));
    row("Landlord - Title", QStringLiteral("Dr"));
    row("Landlord - Initials", QStringLiteral("L"));
    row("Landlord - Surname", QStringLiteral("Lord"));
    row("Landlord - Address Block", QStringLiteral("5 Manor"));
    row("Landlord - Full Name", QStringLiteral("Dr L Lord"));
    row("Landlord - First Name", QStringLiteral("Lee"));
    row("Landlord - Greeting", QStringLiteral("Dear Dr Lord"));
    row("Landlord - Tel", QStringLiteral("01000 700001"));
    row("Landlord - Fax", QStringLiteral("01000 700003"));
    row("Landlord - DX", QStringLiteral("DX 7"));
    row("Landlord - Email", QStringLiteral("7@pro.example"));
    row("Landlord - Mobile", QStringLiteral("07700 700002"));
    row("Price - Asking", QStringLiteral("£250,000"));
    // The words have no "and" fault line to hide behind at a round number, so the offer of
    // £240,500 further down is the harder case: its hundreds follow a comma, as in "forty
    // thousand, five hundred".
    row("Price - Asking in Words", QStringLiteral("Two hundred and fifty thousand pounds"));
    // The placeholder in the wording is replaced by the price with pence, and the tenure is added
    // at the end. The qualifier fields give the same text in capitals, and the "No Tenure" forms
    // stop after the price.
    row("Price - Details", QStringLiteral("Offers over £250,000.00 Freehold"));
    row("Price - Details (No Tenure)", QStringLiteral("Offers over £250,000.00"));
    row("Price - Qualifier", QStringLiteral("OFFERS OVER £250,000.00 FREEHOLD"));
    row("Price - Qualifier (No Tenure)", QStringLiteral("OFFERS OVER £250,000.00"));
    row("Price - Agreed", QStringLiteral("£245,000"));
    row("Price - Agreed in Words", QStringLiteral("Two hundred and forty five thousand pounds"));
    row("Property - Sale/Rent", QStringLiteral("Sale"));
    row("Invoice - Number", QStringLiteral("INV-9"));
    row("Invoice - Own Reference No.", QStringLiteral("OWN-9"));
    // The commission is 1.5 per cent of the sale price of £245,000, which is £3,675.00. VAT at the
    // resolver's 20 per cent is £735.00, and the two together make £4,410.00. Working from the
    // asking price of £250,000 would give £3,750.00 instead.
    row("Invoice - VAT Amount", QStringLiteral("£735.00"));
    row("Invoice - Total Amount", QStringLiteral("£4,410.00"));
    row("Invoice - Commission Amount", QStringLiteral("£3,675.00"));
    row("Property Classification - Tenure", QStringLiteral("Freehold"));
    // The vendor's salutation is "Mr & Mrs", so these six fields take the plural words. The
    // applicant, "Miss", takes the singular feminine ones further down.
    row("Vendor - Client/Clients", QStringLiteral("clients"));
    row("Vendor - is/are", QStringLiteral("are"));
    row("Vendor - his/her/their", QStringLiteral("their"));
    row("Vendor - he/she/they", QStringLiteral("they"));
    row("Vendor - has/have", QStringLiteral("have"));
    row("Vendor - or Vendors", QStringLiteral("Vendors"));
    row("Price - Offer", QStringLiteral("£240,500"));
    row("Price - Offer in Words", QStringLiteral("Two hundred and forty thousand, five hundred pounds"));
    row("Images - Main (Thumbnail)", QStringLiteral("[picture ]"));
    row("Images - Additional 1", QStringLiteral("[picture ]"));
    row("Images - Additional 2", QStringLiteral("[picture ]"));
    row("Images - Additional 3", QString());
    row("Images - Additional 4", QString());
    row("Images - Additional 5", QString());
    row("Vendor Solicitor - Tel", QStringLiteral("01000 400001"));
    row("Vendor Solicitor - Fax", QStringLiteral("01000 400003"));
    row("Vendor Solicitor - DX", QStringLiteral("DX 4"));
    row("Vendor Solicitor - Email", QStringLiteral("4@pro.example"));
    row("Vendor Solicitor - Mobile", QStringLiteral("07700 400002"));
    row("Vendor Estate Agent - Tel", QStringLiteral("01000 600001"));
    row("Vendor Estate Agent - Fax", QStringLiteral("01000 600003"));
    row("Vendor Estate Agent - DX", QStringLiteral("DX 6"));
    row("Vendor Estate Agent - Email", QStringLiteral("6@pro.example"));
    row("Vendor Estate Agent - Mobile", QStringLiteral("07700 600002"));
    row("Vendor - Tel (Home)", QStringLiteral("01000 200200"));
    row("Vendor - Tel (Work)", QStringLiteral("01000 200201"));
    row("Vendor - Fax", QStringLiteral("01000 200202"));
    row("Vendor - DX", QStringLiteral("DX 200"));
    row("Vendor - Email", QStringLiteral("smith@example.com"));
    row("Vendor - Mobile", QStringLiteral("07700 900200"));
    row("Vendor Solicitor - Title", QStringLiteral("Mr"));
    row("Vendor Solicitor - Initials", QStringLiteral("S"));
    row("Vendor Solicitor - Greeting", QStringLiteral("Dear Sam"));
    row("Vendor Solicitor - Surname", QStringLiteral("Law"));
    row("Vendor Solicitor - First Name", QStringLiteral("Sam"));
    row("Vendor Solicitor - Company", QStringLiteral("Law & Co"));
    row("Vendor Solicitor - Address Block", QStringLiteral("2 Court St\r\nHollowmere"));
    row("Vendor Solicitor - Name", QStringLiteral("Mr S Law"));
    row("Vendor - Commission Rate", QStringLiteral("1.5"));
    // The fixture gives the vendor a commission rate and no amount, so this field is empty while
    // the total below is worked out from the rate. That total is a bare number, without the pound
    // sign and comma of the invoice fields.
    row("Vendor - Commission Amount", QString());
    row("Vendor - Commission Total", QStringLiteral("3675"));
    row("Vendor - Viewing Arrangements", QStringLiteral("Call first"));
    row("Valuation - Price", QStringLiteral("£255,000"));
    row("Valuation - Maximum Price", QStringLiteral("£260,000"));
    row("Valuation - Minimum Price", QStringLiteral("£240,000"));
    row("Price - Bond", QStringLiteral("£1,200"));
    row("Property Date - Available From", QStringLiteral("01/07/2026"));
    row("Vendor Date - Withdrawn", QStringLiteral("01/02/2026"));
    row("Vendor Date - Instructed to Market", QStringLiteral("10/03/2026"));
    row("Invoice - Date Paid", QStringLiteral("14/06/2026"));
    row("Online Doc - Brochure", QStringLiteral("https://hollowmere.example/b/1"));
    row("Online Doc - Floorplan", QStringLiteral("https://hollowmere.example/f/1"));
    row("Online Doc - VirtualTour", QStringLiteral("https://hollowmere.example/t/1"));
    row("Online Doc - HIP/EPC", QStringLiteral("https://hollowmere.example/e/1"));
    row("Advertising - Advertised in...", QStringLiteral("#Date | Publication | Comments\n12/06/2026 | Hollowmere Gazette | Half page"));
    // The note of 13 June and the "Board up" event of 11 June fall within the week but are left
    // out by the report options in force. vendorReport shows them appearing when no option is set.
    row("Vendor Report - 1 Week", QStringLiteral("#Date | Event | Detail\n12/06/2026 | Advertisement | Hollowmere Gazette Half page\n14/06/2026 | Price | Reduced"));
    row("Vendor Report - 1 Month", QStringLiteral("#Date | Event | Detail\n01/06/2026 | Match | Miss K Jones\n12/06/2026 | Advertisement | Hollowmere Gazette Half page\n14/06/2026 | Price | Reduced"));
    row("Vendor Report - All", QStringLiteral("#Date | Event | Detail\n10/05/2026 | Viewing | Miss K Jones Viewed\n01/06/2026 | Match | Miss K Jones\n12/06/2026 | Advertisement | Hollowmere Gazette Half page\n14/06/2026 | Price | Reduced"));
    row("Property - Negotiator Initials", QStringLiteral("JQP"));
    // These are the valuer's initials, which happen to equal the login name; the row above, with
    // JQP against NEG, is the one that proves initials are used.
    row("Property - Sales Negotiator Initials", QStringLiteral("VAL"));
    row("Viewing - Date", QStringLiteral("10/06/2026"));
    row("Viewing - Time", QStringLiteral("2:30 PM"));
    row("Viewing - Neg", QStringLiteral("JQP"));
    row("Viewing - Accomp By", QStringLiteral("Val Uer"));
    row("Viewing - Comments", QStringLiteral("Liked the garden"));
    row("Viewing - Arrangements", QStringLiteral("Call first"));
    row("Viewing - Meet", QStringLiteral("At the house"));
    row("Applicant Address - Block", QStringLiteral("9 Low Road\r\nDale"));
    row("Applicant Address - String", QStringLiteral("9 Low Road, Dale"));
    row("Applicant Address - Primary", QStringLiteral("9 Low Road\r\nDale"));
    row("Applicant - Title", QStringLiteral("Miss"));
    row("Applicant - Full Name", QStringLiteral("Miss K Jones"));
    row("Applicant - Full Name (Primary)", QStringLiteral("Miss K Jones"));
    row("Applicant - Initials", QStringLiteral("K"));
    row("Applicant - Surname", QStringLiteral("Jones"));
    row("Applicant - First Name", QStringLiteral("Kay"));
    row("Applicant - Greeting", QStringLiteral("Dear Kay"));
    row("Applicant - Date Registered", QStringLiteral("02/04/2026"));
    row("Applicant Solicitor - Tel", QStringLiteral("01000 500001"));
    row("Applicant Solicitor - Fax", QStringLiteral("01000 500003"));
    row("Applicant Solicitor - DX", QStringLiteral("DX 5"));
    row("Applicant Solicitor - Email", QStringLiteral("5@pro.example"));
    row("Applicant Solicitor - Mobile", QStringLiteral("07700 500002"));
    row("Applicant Estate Agent - Tel", QStringLiteral("01000 600001"));
    row("Applicant Estate Agent - Fax", QStringLiteral("01000 600003"));
    row("Applicant Estate Agent - DX", QStringLiteral("DX 6"));
    row("Applicant Estate Agent - Email", QStringLiteral("6@pro.example"));
    row("Applicant Estate Agent - Mobile", QStringLiteral("07700 600002"));
    row("Applicant - Tel (Home)", QStringLiteral("01000 300300"));
    row("Applicant - Tel (Work)", QStringLiteral("01000 300301"));
    row("Applicant - Fax", QStringLiteral("01000 300302"));
    row("Applicant - DX", QStringLiteral("DX 300"));
    // Picks the default address; the older one without the default mark must not appear here.
    row("Applicant - Email", QStringLiteral("kay@example.com"));
    row("Applicant - Mobile", QStringLiteral("07700 900300"));
    row("Applicant Solicitor - Title", QStringLiteral("Ms"));
    row("Applicant Solicitor - Initials", QStringLiteral("R"));
    row("Applicant Solicitor - Greeting", QStringLiteral("Dear Rita"));
    row("Applicant Solicitor - Surname", QStringLiteral("Brief"));
    row("Applicant Solicitor - First Name", QStringLiteral("Rita"));
    row("Applicant Solicitor - Company", QStringLiteral("Brief LLP"));
    row("Applicant Solicitor - Address Block", QStringLiteral("3 Bar Lane"));
    row("Applicant Solicitor - Name", QStringLiteral("Ms R Brief"));
    row("Applicant - Dependent Sale", QStringLiteral("☑"));
    row("Applicant Mortgage - Required", QStringLiteral("☒"));
    row("Applicant - Primary and Additional", QStringLiteral("Miss K Jones and Mr Brown"));
    row("Applicant - client/clients", QStringLiteral("client"));
    row("Applicant - is/are", QStringLiteral("is"));
    row("Applicant - his/her/their", QStringLiteral("her"));
    row("Applicant - he/she/they", QStringLiteral("she"));
    row("Applicant - has/have", QStringLiteral("has"));
    row("Applicant - or Applicants", QStringLiteral("Applicant"));
    row("Applicant - Purchase/Rent", QStringLiteral("purchase"));
    row("Applicant Estate Agent - Company", QStringLiteral("Other Agents Ltd"));
    row("Applicant Estate Agent - Address Block", QStringLiteral("4 Agency Row\r\nElsewhere"));
    // Without rows from a caller, the table is built from the stored match events: the date and
    // time are those of the event of type 8 and the text is the property's ready price wording.
    // matchingFromCaller covers the other source.
    row("Matching Properties", QStringLiteral("#Date | Time | Property\n01/06/2026 | 12:00 | Offers over £250,000"));
    row("Matching Properties - Hyperlink", QStringLiteral("#Date | Time | Property\n01/06/2026 | 12:00 | Offers over £250,000 <https://hollowmere.example/p/HOL0000001>"));
    row("Matching Properties - Brochure Hyperlink", QStringLiteral("#Date | Time | Property\n01/06/2026 | 12:00 | Offers over £250,000 <https://hollowmere.example/b/1>"));
    // The table covers the whole vocabulary.
    QCOMPARE(rows, MergeCatalogue().size());
}

void TstMergeFields::wholeCatalogue()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(shown(resolve(name)), expected);
}

void TstMergeFields::edgeCases_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* tag, const char* name, const char* kind, const QString& expected) {
        QTest::newRow(tag) << QString::fromUtf8(name) << QString::fromLatin1(kind) << expected;
    };
    const QString none = QStringLiteral("<none>");
    row("names are exact", "todays date", "full", none);
    row("no trailing space", "Todays Date ", "full", none);
    row("a stored phrase", "Phrase - Welcome", "email", "Thank you for your interest.");
    row("a phrase not stored", "Phrase - Goodbye", "email", QString());
    row("phrase names are exact", "Phrase - welcome", "email", QString());
    // A value of 0 means not set and gives an empty text. The rows after it have suffixes that
    // match no column, either too high, not numeric or with one digit, and these must not resolve.
    row("classification set to 0", "Property Classification - 04", "full", QString());
    row("classification without a column", "Property Classification - 11", "full", none);
    row("classification suffix not a number", "Property Classification - AB", "full", none);
    row("classification suffix of one digit", "Property Classification - 3", "full", none);
    row("vendor classification without a column", "Vendor Classification - 06", "full", none);
    row("tenure is its own field", "Property Classification - Tenure", "bare", "Leasehold");
    row("rent", "Property - Sale/Rent", "bare", "Rent");
    // The name follows the vendor client in the context, while the "(Primary)" field and the
    // primary address go back to the property's main vendor.
    row("additional vendor's name", "Vendor Name - Full", "addvendor", "Mrs A Adams");
    row("primary vendor beside an additional one", "Vendor Name - Full (Primary)", "addvendor", "Mr & Mrs J Smith");
    row("additional vendor's address", "Vendor Address - Primary", "addvendor", "1 High Street\r\nHollowmere,\r\n");
    // The property alone would be enough to find a vendor, but the telephone-type fields ask for
    // the vendor client itself to be in the context and otherwise do not resolve.
    row("vendor entries need the vendor client", "Vendor - Fax", "house", none);
    row("vendor's solicitor entries need the vendor client", "Vendor Solicitor - Tel", "house", none);
    row("applicant entries need the applicant client", "Applicant - Email", "prosp", none);
    // The two solicitors set up in the fixture meet here. With just the applicant record the
    // answer comes from its own SolicitorGUID; once the applicant client is in the context, that
    // client's solicitor is used.
    row("applicant's solicitor through the applicant", "Applicant Solicitor - Greeting", "prosp", "Dear Sam");
    row("applicant's solicitor through the client", "Applicant Solicitor - Greeting", "full", "Dear Rita");
    // The estate agent is stored on the client and not on the applicant record, yet the field must
    // reach it from the applicant record alone.
    row("estate agent without the applicant client", "Applicant Estate Agent - Company", "prosp", "Other Agents Ltd");
    row("estate agent's address", "Applicant Estate Agent - Address Block", "prosp", "4 Agency Row\r\nElsewhere");
    row("contact details of the main client", "Applicant - Contact Details", "prosp",
        "Telephone: 01000 300300 (HOME)\r\nTelephone: 01000 300301 (Work)\r\nMobile: 07700 900300\r\nFax: 01000 300302\r\n"
        "Email: kay@example.com\r\nEmail: kay.old@example.com\r\nDX: DX 300");
    row("contact details need the applicant", "Applicant - Contact Details", "house", none);
    row("solicitor's contact details through the applicant", "Applicant Solicitor - Contact Details", "prosp",
        "Telephone: 01000 400001\r\nMobile: 07700 400002\r\nFax: 01000 400003\r\nEmail: 4@pro.example\r\nDX: DX 4");
    row("no solicitor gives an empty list", "Vendor Solicitor - Contact Details", "bare", QString());
    row("additional vendor's contact details", "Vendor - Contact Details", "addvendor", QString());
    // Despite its name the field also resolves from a property without an applicant. With neither
    // record, as in the next row, it does not.
    row("viewings of the property", "Applicant - Properties Viewed", "house",
        "#Date | Time | Property\n20/05/2026 | 09:05 | 1 High Street, Hollowmere, HM1 2BB\n10/06/2026 | 14:30 | 1 High Street, "
        "Hollowmere, HM1 2BB");
    row("viewings need a record", "Applicant - Properties Viewed", "email", none);
    row("viewers need the property", "Applicants Who Viewed", "prosp", none);
    row("surveys need the property", "Survey - Details", "prosp", none);
    row("matches need the property", "Matching Properties", "prosp", none);
    row("offer fields need the offer", "Price - Offer", "house", none);
    row("viewing fields need the viewing", "Viewing - Time", "house", none);
    row("finance needs the applicant", "Offers Finance - Company", "house", none);
    row("branch fields in an e-mail", "Branch - Commission Rate: Sole", "email", "1.5");
    row("this branch", "This Branch", "email", "Hollowmere Central");
    row("user fields in an e-mail", "User - Initials", "email", "JQP");
    row("company fields in an e-mail", "Company - Name", "email", "Hollowmere Homes");
    row("property fields not in an e-mail", "Property - Reference Number", "email", none);
    row("applicant fields not in an e-mail", "Applicant - Full Name", "email", none);
    // A price that was never set prints as nought pounds, unlike a missing date, which prints
    // nothing.
    row("money of zero", "Price - Asking", "bare", QStringLiteral("\u00A30"));
    row("a false box", "Property - Vacant", "bare", QStringLiteral("\u2612"));
    row("a null date", "Property Date - Agreed", "bare", QString());
    row("no vendor", "Vendor Name - Full", "bare", QString());
    // Without a vendor there is no salutation to judge by, and no word is given. An existing
    // vendor with an empty salutation gets the masculine words instead, as grammarWords checks.
    row("no vendor, no grammar word", "Vendor - his/her/their", "bare", QString());
    row("no wording", "Price - Details", "bare", QString());
    row("no commission", "Invoice - Total Amount", "bare", QString());
    row("no pictures", "Images - Main (Thumbnail)", "bare", QString());
    row("no first line", "Property Address - First Line Plus Town", "bare", QString());
}

void TstMergeFields::edgeCases()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QCOMPARE(shown(resolve(name, kind)), expected);
}

// The couple is the case to watch, since "Mr & Mrs" contains both single titles and must still
// give the plural. A missing salutation is treated like "Mr", and case does not matter.
void TstMergeFields::grammarWords_data()
{
    QTest::addColumn<QString>("salutation");
    QTest::addColumn<QStringList>("words");
    // client/clients, is/are, his/her/their, he/she/they, has/have, or Vendors
    QTest::newRow("a couple") << "Mr & Mrs" << QStringList{"clients", "are", "their", "they", "have", "Vendors"};
    QTest::newRow("Mrs") << "Mrs" << QStringList{"client", "is", "her", "she", "has", "Vendor"};
    QTest::newRow("Ms") << "Ms" << QStringList{"client", "is", "her", "she", "has", "Vendor"};
    QTest::newRow("miss in lower case") << "miss" << QStringList{"client", "is", "her", "she", "has", "Vendor"};
    QTest::newRow("Mr") << "Mr" << QStringList{"client", "is", "his", "he", "has", "Vendor"};
    QTest::newRow("no salutation") << QString() << QStringList{"client", "is", "his", "he", "has", "Vendor"};
}

// Adds a new client and property for each data row. They are left in the database, which does no
// harm because the property is found by its key and not by the reference, which repeats.
void TstMergeFields::grammarWords()
{
    QFETCH(QString, salutation);
    QFETCH(QStringList, words);
    const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"Salutation", salutation}, {"Surname", "Grey"}});
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000070"}});
    InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
    // Holds just the property, so the vendor has to be found through the Vendors row inserted
    // above.
    TMergeContext c;
    c.HouseGUID = house;
    // The order must match that of the word lists in the data function, because the loop below
    // pairs them by position.
    const QStringList fields = {"Vendor - Client/Clients", "Vendor - is/are", "Vendor - his/her/their",
                                "Vendor - he/she/they", "Vendor - has/have", "Vendor - or Vendors"};
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(shown(m_resolver->ResolveMergeField(fields.at(i), c)), words.at(i));
}

void TstMergeFields::primaryAndAdditional_data()
{
    QTest::addColumn<int>("additional");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << "Mr P Main";
    QTest::newRow("one") << 1 << "Mr P Main and Mrs A One";
    QTest::newRow("three") << 3 << "Mr P Main, Mrs A One, Mrs A Two and Mrs A Three";
}

// Makes the same client both the vendor of a new property and the applicant of a new record, with
// the same additional people on both sides. One expected text can then check both fields.
void TstMergeFields::primaryAndAdditional()
{
    QFETCH(int, additional);
    QFETCH(QString, expected);
    const QString main = InsertRow(db(), QStringLiteral("Clients"), {{"Salutation", "Mr"}, {"Initials", "P"}, {"Surname", "Main"}});
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000080"}});
    const QString prosp = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", main}});
    InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", main}});
    const QStringList names = {"One", "Two", "Three"};
    // GUIDs in order, so that the additional parties come in the order made.
    for (int i = 0; i < additional; ++i) {
        const QString add = InsertRow(db(), QStringLiteral("Clients"), {{"Salutation", "Mrs"}, {"Initials", "A"}, {"Surname", names.at(i)}});
        // For i = 0 to 2 the key ends in 1, 2 or 3. Generated keys would put the additional names
        // in an unpredictable order.
        const QString key = QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(i + 1);
        // The keys are fixed while the database lives on between data rows. The "three" row uses
        // key 1 again after the "one" row, so the earlier link rows have to go first.
        sql::exec(db(), QStringLiteral("DELETE FROM AddVendors WHERE \"GUID\" = ?"), {key});
        sql::exec(db(), QStringLiteral("DELETE FROM AddProspects WHERE \"GUID\" = ?"), {key});
        InsertRow(db(), QStringLiteral("AddVendors"), {{"GUID", key}, {"HouseGUID", house}, {"ClientGUID", add}});
        InsertRow(db(), QStringLiteral("AddProspects"), {{"GUID", key}, {"ProspGUID", prosp}, {"ClientGUID", add}});
    }
    TMergeContext c;
    c.HouseGUID = house;
    c.ProspGUID = prosp;
    QCOMPARE(shown(m_resolver->ResolveMergeField(QStringLiteral("Vendor Name - Primary and Additional"), c)), expected);
    QCOMPARE(shown(m_resolver->ResolveMergeField(QStringLiteral("Applicant - Primary and Additional"), c)), expected);
}

// Runs the same report with and without the option filter, then checks the helper functions for
// types, groups and detail texts directly.
void TstMergeFields::vendorReport()
{
    // No option bit set: every event type, notes and other events too.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET VendorReportOptions = 0"));
    const QString all = shown(resolve(QStringLiteral("Vendor Report - 1 Week")));
    // Sets the option value back before anything is compared. QCOMPARE leaves the function when it
    // fails, and a later restore would then be skipped, letting the unfiltered report upset the
    // tests that follow.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET VendorReportOptions = 8151"));
    QCOMPARE(all, QStringLiteral("#Date | Event | Detail\n11/06/2026 | Other | Board up\n12/06/2026 | Advertisement | Hollowmere "
                                 "Gazette Half page\n13/06/2026 | Note | Vendor called\n14/06/2026 | Price | Reduced"));
    QCOMPARE(shown(resolve(QStringLiteral("Vendor Report - 1 Week"))),
             QStringLiteral("#Date | Event | Detail\n12/06/2026 | Advertisement | Hollowmere Gazette Half page\n14/06/2026 | Price | Reduced"));
    // A property without events gives the empty text, not a header alone.
    QCOMPARE(shown(resolve(QStringLiteral("Vendor Report - All"), QStringLiteral("bare"))), QString());
    // The option bits and the groups.
    QCOMPARE(VendorReportTypes(0), QList<int>());
    // The empty list for 0 just above means that no filter applies, as the first report showed,
    // and not that no type is wanted. For 8151, types 12 and 5 are missing from the list, which
    // explains why the note and the "Other" event disappear.
    QVERIFY(!VendorReportTypes(8151).contains(12) && !VendorReportTypes(8151).contains(5));
    QVERIFY(VendorReportTypes(8151).contains(47) && VendorReportTypes(8151).contains(31));
    QCOMPARE(VendorReportGroup(50), QStringLiteral("Archive"));
    // A type number without a group of its own falls into "Other", so a report line still gets a
    // label.
    QCOMPARE(VendorReportGroup(99), QStringLiteral("Other"));
    // For this type the comment comes before the name, the reverse of the viewing line "Miss K
    // Jones Viewed". The next check makes sure that an empty name leaves no stray space.
    QCOMPARE(VendorReportDetail(33, QStringLiteral("Kay"), QStringLiteral("Chased"), {}), QStringLiteral("Chased Kay"));
    QCOMPARE(VendorReportDetail(46, {}, QStringLiteral("Raised"), {}), QStringLiteral("Raised"));
}

void TstMergeFields::viewerPeriods()
{
    // A viewing exactly a week ago is not after the limit.
    const QString v = InsertRow(db(), QStringLiteral("Viewings"),
                                {{"HouseGUID", m_house}, {"ProspGUID", m_prosp}, {"Date", QDate(2026, 6, 8)}, {"Time", QTime(8, 0)}});
    // The three results are read while the extra viewing exists and compared after it is deleted.
    // A failed comparison therefore cannot leave the row behind for later tests.
    const QString week = shown(resolve(QStringLiteral("Applicants Who Viewed and Comments: 1 Week")));
    const QString twoWeeks = shown(resolve(QStringLiteral("Applicants Who Viewed and Comments: 2 Weeks")));
    // Any name holding the words lists every viewing, three columns.
    const QString other = shown(resolve(QStringLiteral("Our Applicants Who Viewed")));
    sql::exec(db(), QStringLiteral("DELETE FROM Viewings WHERE \"GUID\" = ?"), {v});
    QCOMPARE(week, QStringLiteral("10/06/2026 | 14:30 | Miss K Jones, 9 Low Road | Liked the garden"));
    // 8 June lies within the two weeks and is the oldest of them, so it comes first, and the line
    // starts with a date because the period forms have no header.
    QVERIFY(twoWeeks.startsWith(QStringLiteral("08/06/2026 | 08:00 | ")));
    QVERIFY(other.startsWith(QStringLiteral("#Date | Time | Applicant\n20/05/2026")));
    // Three line breaks mean four lines: the header and the three viewings of the property.
    QCOMPARE(other.count(QLatin1Char('\n')), 3);
}

void TstMergeFields::todayAtNight()
{
    // Late in a summer evening the date is still the agency's day; just after
    // midnight it is the next day, although it is still the day before in UTC.
    const FixedClock late(QDateTime(QDate(2026, 6, 15), QTime(23, 30), QTimeZone("Europe/London")));
    QCOMPARE(shown(resolve(QStringLiteral("Todays Date"), QStringLiteral("email"))), QStringLiteral("15/06/2026"));
    // Made while the first clock still exists, and the one that counts from here on. At 00:30 in
    // London it is 23:30 UTC on 15 June, so a date taken from UTC would be a day behind.
    // contactFamily expects 15 June again, so the setup clock must be back in force once these two
    // are gone.
    const FixedClock early(QDateTime(QDate(2026, 6, 16), QTime(0, 30), QTimeZone("Europe/London")));
    QCOMPARE(shown(resolve(QStringLiteral("Todays Date"), QStringLiteral("email"))), QStringLiteral("16/06/2026"));
    QCOMPARE(shown(resolve(QStringLiteral("Todays Date + 84 Days"), QStringLiteral("email"))), QStringLiteral("08/09/2026"));
    QCOMPARE(shown(resolve(QStringLiteral("Todays Date In Full"), QStringLiteral("email"))), QStringLiteral("16<sup>th</sup> June 2026"));
}

void TstMergeFields::defaultLogin()
{
    // A valid user key with the login name "Default". The user fields must stay unresolved, so
    // that a shared login does not put a person's details in a letter, and the remaining fields
    // must work as before.
    TMergeResolver silent(db(), TMergeUser{m_user, QStringLiteral("Default")}, 20.0);
    for (const MergeFieldDef& d : MergeCatalogue()) {
        const std::optional<MergeValue> v = silent.ResolveMergeField(d.name, context(QStringLiteral("full")));
        if (d.name.startsWith(QLatin1String("User - ")))
            QVERIFY2(!v, qPrintable(d.name));
        else
            QVERIFY2(v.has_value(), qPrintable(d.name));
    }
    // Without a user logged in at all, the same.
    TMergeResolver nobody(db(), TMergeUser{QString::fromLatin1(NoPartyGUID), QStringLiteral("NEG")}, 20.0);
    // The reverse case: an ordinary login name with the key that stands for no party.
    QVERIFY(!nobody.ResolveMergeField(QStringLiteral("User - Full Name"), context(QStringLiteral("email"))));
}

void TstMergeFields::emailContext()
{
    // With only the branch known, the dates, user, company, branch and phrase
    // fields resolve and nothing else does.
    static const QStringList resolving = {"Todays", "User - ", "Company - ", "Branch - ", "This Branch"};
    // Compares in both directions: a field with one of the prefixes must resolve, and one without
    // must not. A new catalogue field that needs no record has to get a prefix in the list above.
    for (const MergeFieldDef& d : MergeCatalogue()) {
        bool expected = false;
        for (const QString& prefix : resolving)
            expected = expected || d.name.startsWith(prefix);
        QVERIFY2(resolve(d.name, QStringLiteral("email")).has_value() == expected, qPrintable(d.name));
    }
    // Phrases come from a table and are not catalogue entries, so the loop above does not reach
    // them.
    QVERIFY(resolve(QStringLiteral("Phrase - Welcome"), QStringLiteral("email")).has_value());
}

// Names and stored values full of quotes and SQL text. They must come back character for
// character, or find nothing, and must not take effect as SQL.
void TstMergeFields::hostileValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("phrase name") << "Phrase - x'; DROP TABLE Houses; --" << QString();
    QTest::newRow("phrase with quotes stored") << "Phrase - O'Brien \"q\"" << "It's \"fine\"; DROP TABLE Phrases; --";
    QTest::newRow("surname") << "Vendor Name - Surname" << "O'Hara'); DROP TABLE Clients--";
    QTest::newRow("full name") << "Vendor Name - Full" << "Mr O'Hara'); DROP TABLE Clients--";
    QTest::newRow("grammar") << "Vendor - is/are" << "are";
}

void TstMergeFields::hostileValues()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // No initials are given, so the full name is just "Mr" and the surname.
    const QString client = InsertRow(db(), QStringLiteral("Clients"),
                                     {{"Salutation", "Mr"}, {"Surname", "O'Hara'); DROP TABLE Clients--"}});
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000090"}});
    InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
    // This function runs once for each data row, so the phrase of the previous run is removed to
    // leave a single one to find.
    sql::exec(db(), QStringLiteral("DELETE FROM Phrases WHERE PhraseName = ?"), {QStringLiteral("O'Brien \"q\"")});
    InsertRow(db(), QStringLiteral("Phrases"), {{"PhraseName", "O'Brien \"q\""}, {"Phrase", "It's \"fine\"; DROP TABLE Phrases; --"}});
    TMergeContext c;
    c.HouseGUID = house;
    c.BranchMnem = QStringLiteral("HOL'--");
    // Pasted into a statement, this text would make the condition true for every property. Bound
    // as a value it is a key that no property has, so the field comes out empty. The expected text
    // of that data row is set aside for the same reason.
    if (name == QLatin1String("Vendor - is/are"))
        c.HouseGUID = QStringLiteral("x' OR '1'='1");
    const QString value = shown(m_resolver->ResolveMergeField(name, c));
    QCOMPARE(value, name == QLatin1String("Vendor - is/are") ? QString() : expected);
    // The tables are all there.
    QVERIFY(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Houses")).toInt() > 0);
    QVERIFY(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt() > 0);
    QVERIFY(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Phrases")).toInt() > 0);
    // A branch mnemonic with SQL in it finds no branch.
    QCOMPARE(shown(m_resolver->ResolveMergeField(QStringLiteral("Branch - Name"), c)), QString());
}

// Looks at the matter from both ends: the text of the catalogue statements, and the values that
// come out of the resolver. The second check also covers values that reach a field by some way
// other than a column named in its statement.
void TstMergeFields::credentialsNeverShow()
{
    // No statement names a credential column, and the marker put in every one
    // of them never comes out of any field in any context.
    static const QStringList secrets = {"TMPassword", "PrintPassword", "ValidatedEmailPassword", "Password", "AlarmCode"};
    // A search for part of a word that ignores case, so "Password" also catches any longer column
    // name containing it. A harmless column with such a name would fail too.
    for (const MergeFieldDef& d : MergeCatalogue())
        for (const QString& s : secrets)
            QVERIFY2(!d.sql.contains(s, Qt::CaseInsensitive), qPrintable(d.name));
    QVERIFY(IsCredentialColumn(QStringLiteral("Users"), QStringLiteral("Password")));
    for (const QString& kind : {QStringLiteral("full"), QStringLiteral("addvendor"), QStringLiteral("email"), QStringLiteral("prosp")})
        for (const MergeFieldDef& d : MergeCatalogue())
            QVERIFY2(!shown(resolve(d.name, kind)).contains(Marker), qPrintable(d.name));
}

namespace {

// Stands in for the window that supplies the matching rows. It returns whatever the list holds at
// the time of the call, so a test can change the rows after the context has been set up.
class StubRows : public IMatchRows {
public:
    QList<TMatchRow> rows;
    QList<TMatchRow> matchRows() const override { return rows; }
};

} // namespace

void TstMergeFields::matchingFromCaller()
{
    // The price also makes the address, so a row can be recognised: 100000 gives "100 Mill Lane".
    // The wording has the price without a comma, which shows that the table uses this stored text
    // and does not format the price again.
    auto house = [&](const char* ref, int price, const QVariant& thumbnail, const char* brochure) {
        return InsertRow(db(), QStringLiteral("Houses"),
                         {{"HouseRef", ref},
                          {"AskPrice", Money::fromPounds(price).toVariant()},
                          {"AddressStringLower", QStringLiteral("%1 Mill Lane").arg(price / 1000)},
                          {"FilledUserPriceDetails", QStringLiteral("Guide price \u00A3%1").arg(price)},
                          {"UploadToWeb", true},
                          {"Thumbnail", thumbnail},
                          {"BrochureLink", brochure},
                          {"Advertisement", "<p>Bright <i>and</i> airy</p>"}});
    };
    const QString cheap = house("HOL0000101", 100000, test::Jpeg(Qt::green, 6, 4), "https://b.example/1");
    // Has no thumbnail, to bring out the "No Image Available" text, and a brochure address that is
    // not a web address. The next property has the same kind of address but a picture.
    const QString middle = house("HOL0000102", 200000, QVariant(QMetaType(QMetaType::QByteArray)), "ftp://b.example/2");
    const QString dear = house("HOL0000103", 300000, test::Jpeg(Qt::green, 6, 4), "ftp://b.example/3");
    const QString unticked = house("HOL0000104", 150000, QVariant(), "");
    StubRows list;
    // Given out of price order, with the dearest first. Three rows must drop out: one not ticked,
    // one for another applicant and one without a property key. That leaves three of the six.
    list.rows = {{m_prosp, dear, true}, {m_prosp, cheap, true}, {m_prosp, middle, true}, {m_prosp, unticked, false},
                 {QStringLiteral("{11111111-1111-1111-1111-111111111111}"), unticked, true}, {m_prosp, QString(), true}};
    TMergeContext c = context(QStringLiteral("prosp"));
    // The context holds a pointer, so the list must live as long as the context is used.
    c.CallerRows = &list;
    const std::optional<MergeValue> v = m_resolver->ResolveMergeField(QStringLiteral("Matching Properties - Brochure Hyperlink"), c);
    QVERIFY(v && v->kind == MergeValue::Kind::Tables);
    // With rows from a caller the value is one table per property, and the property itself need
    // not be in the context, unlike the list built from stored events.
    QCOMPARE(v->tables.size(), 3);
    // The tables run from the cheapest to the dearest. The picture stands on the left in the first
    // and third and on the right in the second, which is also shaded. The wording is in capitals,
    // the HTML of the advertisement is reduced to plain text, and the ftp addresses produce no
    // link.
    QCOMPARE(shown(v),
             QStringLiteral("[picture] <https://b.example/1> | GUIDE PRICE \u00A3100000*/100 Mill Lane <https://b.example/1>*/Bright and airy\n--\n"
                            "~GUIDE PRICE \u00A3200000*/200 Mill Lane*/Bright and airy | No Image Available\n--\n"
                            "[picture] | GUIDE PRICE \u00A3300000*/300 Mill Lane*/Bright and airy"));
    // The widths are percentages that add up to 100 and change sides together with the picture, so
    // the picture column stays the narrow one.
    QCOMPARE(v->tables.at(0).widths, (QList<double>{31.40, 68.60}));
    QCOMPARE(v->tables.at(1).widths, (QList<double>{68.60, 31.40}));
    QCOMPARE(v->tables.at(1).richShades.value(0), QColor(218, 218, 218));
    // The web link: the link setting followed by the reference.
    const QString web = shown(m_resolver->ResolveMergeField(QStringLiteral("Matching Properties - Hyperlink"), c));
    QVERIFY(web.startsWith(QStringLiteral("[picture] <https://hollowmere.example/p/HOL0000101>")));
    // With a classification chosen for the links, the stored function picks the link.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET WebPropClass = 3, WebPropVal = 5, WebPropVal2 = 0, WebPropLink2 = ?"),
              {QStringLiteral("https://second.example/")});
    // The reference again follows the link directly, but now the link is the second one. These
    // houses have no value for classification 3, so they do not match the chosen value of 5.
    const QString chosen = shown(m_resolver->ResolveMergeField(QStringLiteral("Matching Properties - Hyperlink"), c));
    // Puts the settings back before the check, so that a failure does not carry the second link
    // into later tests.
    sql::exec(db(), QStringLiteral("UPDATE Admin SET WebPropClass = 0, WebPropVal = 0, WebPropLink2 = NULL"));
    QVERIFY2(chosen.startsWith(QStringLiteral("[picture] <https://second.example/HOL0000101>")), qPrintable(chosen));
    // Nothing ticked for the applicant: the empty text.
    list.rows = {{m_prosp, cheap, false}};
    QCOMPARE(shown(m_resolver->ResolveMergeField(QStringLiteral("Matching Properties"), c)), QString());
}

void TstMergeFields::partyClients_data()
{
    // A row holds a letter, a name for the key to look up and a name for the client expected.
    // partyClients turns both names into keys through its maps. The letter decides what the key
    // means: for P it is the applicant record, for V the property, and for the others the row in
    // the party's own table.
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("expected");
    QTest::newRow("applicant") << "P" << "prosp" << "applicant";
    QTest::newRow("vendor") << "V" << "house" << "vendor";
    QTest::newRow("estate agent") << "E" << "agent" << "agentClient";
    QTest::newRow("landlord") << "L" << "landlord" << "landlordClient";
    QTest::newRow("surveyor") << "Y" << "surveyor" << "surveyorClient";
    QTest::newRow("solicitor") << "S" << "solicitor" << "solicitorClient";
    QTest::newRow("another letter") << "X" << "house" << "";
    QTest::newRow("empty key") << "S" << "" << "";
    QTest::newRow("no such party") << "L" << "house" << "";
}

void TstMergeFields::partyClients()
{
    QFETCH(QString, party);
    QFETCH(QString, which);
    QFETCH(QString, expected);
    // The setup slot keeps the solicitor's client key but not the key of the Solicitors row, which
    // is what the lookup takes, so it is fetched here. The next two queries go the other way, from
    // the party's row to its client.
    const QString solicitorRow = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM Solicitors WHERE ClientGUID = ?"), {m_solicitor}).toString();
    const QString surveyorClient = sql::scalar(db(), QStringLiteral("SELECT ClientGUID FROM Surveyors WHERE \"GUID\" = ?"), {m_surveyor}).toString();
    const QString landlordClient = sql::scalar(db(), QStringLiteral("SELECT ClientGUID FROM Landlord WHERE \"GUID\" = ?"), {m_landlord}).toString();
    const QMap<QString, QString> keys = {{"prosp", m_prosp},        {"house", m_house},         {"agent", m_estateAgent},
                                         {"landlord", m_landlord},  {"surveyor", m_surveyor},   {"solicitor", solicitorRow}};
    const QMap<QString, QString> clients = {{"applicant", m_applicant},          {"vendor", m_vendor},
                                            {"agentClient", m_agentClient},      {"landlordClient", landlordClient},
                                            {"surveyorClient", surveyorClient},  {"solicitorClient", m_solicitor}};
    const char letter = party.at(0).toLatin1();
    // value() gives an empty string for a name that is not in the map. That is how the "empty key"
    // row passes an empty key and how the rows without a result expect an empty answer.
    QCOMPARE(GetPartyClientGUID(db(), letter, keys.value(which)), clients.value(expected));
    // The form without a database argument must give the same answer as the one above.
    QCOMPARE(GetPartyClientGUID(letter, keys.value(which)), clients.value(expected));
}

void TstMergeFields::picker()
{
    // Passes two class numbers and one stored phrase. As with the SubClasses rows, a positive
    // number belongs to a property classification and a negative one to the vendor: 4 brings in
    // number 04, and -22 brings in vendor number 02 but not 01.
    const QStringList vendor = PickerFieldNames('V', {4, -22}, {QStringLiteral("Welcome")});
    QVERIFY(vendor.contains(QStringLiteral("Advertising - Advertised in...")));
    QVERIFY(vendor.contains(QStringLiteral("Property Classification - 03")));
    QVERIFY(vendor.contains(QStringLiteral("Property Classification - 04")));
    QVERIFY(!vendor.contains(QStringLiteral("Property Classification - 05")));
    QVERIFY(vendor.contains(QStringLiteral("Vendor Classification - 02")));
    QVERIFY(!vendor.contains(QStringLiteral("Vendor Classification - 01")));
    // Both names resolve as fields, but the picker does not offer them. Being in the catalogue is
    // therefore not enough to be listed.
    QVERIFY(!vendor.contains(QStringLiteral("This Branch")) && !vendor.contains(QStringLiteral("Vendor Solicitor - Mobile")));
    QVERIFY(vendor.contains(QStringLiteral("Phrase - Welcome")));
    QVERIFY(!vendor.contains(QStringLiteral("Contact - Surname")));
    // The applicant's list has the matching properties and lacks the advertising table, which
    // belongs to the vendor's list.
    const QStringList applicant = PickerFieldNames('B', {}, {});
    QVERIFY(!applicant.contains(QStringLiteral("Advertising - Advertised in...")));
    QVERIFY(applicant.contains(QStringLiteral("Matching Properties - Hyperlink")));
    // The contact fields are offered for this letter and were absent from the vendor's list above.
    QVERIFY(PickerFieldNames('M', {}, {}).contains(QStringLiteral("Contact - Email")));
    // The e-mail header offers only what resolves without a record.
    for (const QString& name : PickerFieldNames('H', {}, {QStringLiteral("Welcome")}))
        QVERIFY2(resolve(name, QStringLiteral("email")).has_value(), qPrintable(name));
    // Makes sure that the loop above had something to check, as an empty list would pass it.
    QVERIFY(PickerFieldNames('H', {}, {}).contains(QStringLiteral("Branch - Email")));
}

// Contact fields work from a client key alone. Names that lead to a column are accepted in any
// case, but the telephone entries need the exact name, so "contact - tel" gives nothing.
void TstMergeFields::contactFamily_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("surname") << "Contact - Surname" << "Smith";
    QTest::newRow("columns in any case") << "contact - GREETING" << "Dear Mr and Mrs Smith";
    QTest::newRow("town not set") << "Contact Address - Town" << "";
    // Uses the first name, unlike the vendor's full name field, which has the initial: "Mr & Mrs
    // John Smith" against "Mr & Mrs J Smith".
    QTest::newRow("full name") << "Contact - Full Name" << "Mr & Mrs John Smith";
    QTest::newRow("default telephone first") << "Contact - Tel" << "01000 200200";
    QTest::newRow("e-mail") << "Contact - Email" << "smith@example.com";
    QTest::newRow("entries by exact name") << "contact - tel" << "<none>";
    QTest::newRow("today") << "Todays Date" << "15/06/2026";
    // An ordinary merge field is not handled by this function and comes back unresolved, which
    // leaves it to the caller to try elsewhere.
    QTest::newRow("other fields go on") << "Vendor Name - Full" << "<none>";
}

void TstMergeFields::contactFamily()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(shown(ResolveContactField(db(), name, m_vendor)), expected);
    QCOMPARE(ContactFieldNames().size(), 18);
}

void TstMergeFields::mergedLetter()
{
    // A letter with a vendor report and the matching properties merged twice:
    // the second merge replaces the tables instead of adding to them.
    StubRows list;
    // The main property has a thumbnail and the bare one has not, so the letter gets both a
    // picture and the "No Image Available" text.
    list.rows = {{m_prosp, m_house, true}, {m_prosp, m_bare, true}};
    TMergeContext c = context(QStringLiteral("full"));
    c.CallerRows = &list;
    // The fields are placed as the HTML that marks a merge field, with ordinary text around them.
    // The last one sits in a span with its own font, so the test can see whether the report's
    // table takes it over.
    LetterDocument letter = LetterDocument::fromHtml(QStringLiteral("<p>%1,</p><p>%2</p><p>%3</p><p>Yours</p>")
                                                         .arg(MergeFieldHtml(QStringLiteral("Vendor Name - Greeting")),
                                                              MergeFieldHtml(QStringLiteral("Matching Properties - Hyperlink")),
                                                              QStringLiteral("<span style=\"font-family:'DejaVu Serif'; "
                                                                             "font-size:14pt\">%1</span>")
                                                                  .arg(MergeFieldHtml(QStringLiteral("Vendor Report - All")))));
    // Counts the tables directly under the root frame. Other frames also appear among its
    // children, so the cast sorts out the tables.
    auto tables = [&] {
        int n = 0;
        for (QTextFrame* f : letter.body().rootFrame()->childFrames())
            n += qobject_cast<QTextTable*>(f) ? 1 : 0;
        return n;
    };
    // The merge returns the number of fields, three. That there are three tables as well is a
    // coincidence: one for each of the two properties and one for the report, while the greeting
    // makes none.
    QCOMPARE(MergeLetter(letter.body(), m_resolver->handler(c)), 3);
    QCOMPARE(tables(), 3);
    // The report's table takes the font of its field.
    QTextTable* report = nullptr;
    // Keeps the last table found, which is the report's, as its field comes after the matching
    // properties.
    for (QTextFrame* f : letter.body().rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            report = t;
    QVERIFY(report);
    // Row 0 is the header, so this is the detail of the first event. A body cell is taken, since a
    // header could have formatting of its own.
    const QTextCharFormat cell = report->cellAt(1, 2).firstCursorPosition().charFormat();
    QCOMPARE(cell.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    QCOMPARE(cell.fontPointSize(), 14.0);
    // The text put in must not remain a link, even though the field it replaces was marked up in
    // the letter.
    QVERIFY(!cell.isAnchor());
    // Kept so that the second merge can be compared with the first character by character.
    const QString first = letter.body().toPlainText();
    QVERIFY(first.contains(QStringLiteral("Dear Mr and Mrs Smith,")));
    QVERIFY(first.contains(QStringLiteral("No Image Available")));
    // The letter as it prints: the shaded row of the second property shows.
    QTextEdit view;
    // The view only borrows the document, which still belongs to the letter.
    view.setDocument(&letter.body());
    view.resize(760, 900);
    const QImage shot = view.grab().toImage();
    QVERIFY(test::SaveShot(shot, QStringLiteral("letters/merged-letter")));
    bool shaded = false;
    // Looks at every second pixel in both directions and stops at the first hit. The shade fills a
    // wide area, so the coarser steps do not miss it. The colour is compared exactly and is the
    // same 218 grey that matchingFromCaller expects.
    for (int y = 0; y < shot.height() && !shaded; y += 2)
        for (int x = 0; x < shot.width() && !shaded; x += 2)
            shaded = shot.pixelColor(x, y) == QColor(218, 218, 218);
    QVERIFY(shaded);
    // Takes the document away from the view before it is merged again, so the widget does not
    // follow the changes.
    view.setDocument(nullptr);
    // The fields must still be recognisable after the first merge for this one to find them. If
    // the old tables stayed, the count would rise above three and the text would grow.
    MergeLetter(letter.body(), m_resolver->handler(c));
    QCOMPARE(tables(), 3);
    QCOMPARE(letter.body().toPlainText(), first);
    // The closing line after the last field shows that replacing the report's table did not remove
    // the text behind it.
    QVERIFY(letter.body().toPlainText().endsWith(QStringLiteral("Yours")));
}

// Provides the main function with an application object, which the text view in mergedLetter
// needs. The test class is declared in a source file and not in a header, so its moc output has to
// be included below it.
QTEST_MAIN(TstMergeFields)
#include "tst_mergefields.moc"
