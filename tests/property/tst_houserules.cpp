/*
 * Tests the rules of a property record against a test database, with no window. Captions,
 * questions and checks are plain functions called directly, many from data rows. The save rules
 * are tested by adding a house, opening it with houseTable(), changing fields between Edit and
 * Post, and calling PrepareHousePost. That call sets derived fields in the open row and returns a
 * plan of events, price activity and review, which the tests inspect and one of them writes with
 * WriteHousePostPlan. The database is opened once, while init() empties the tables and fixes the
 * clock before each test and each data row.
 */
#include "platform/system/Clock.h"
#include "platform/text/UKFormat.h"
#include <QSqlField>
#include "shell/data/DataModule.h"
#include "property/record/HouseRules.h"
#include "platform/core/Money.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

// The rules of a property record without its window: captions, checks, the
// defaults of a new property and what a save derives and logs.
class TstHouseRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneLineAddress_data();
    void oneLineAddress();
    void caption_data();
    void caption();
    void priceCaptions();
    void askPriceQuestion_data();
    void askPriceQuestion();
    void classifications_data();
    void classifications();
    void financialServices_data();
    void financialServices();

    void newHouseDefaults();
    void initialPriceThenChange();
    void priceDetailsOnly();
    void geocoding_data();
    void geocoding();
    void notReleasedPromotion();
    void archivedOnlyClearsBoardDate();
    void landlordLink();

private:
    // Valid only once initTestCase() has filled m_session.
    QSqlDatabase& db() { return m_session->db(); }
    QString addHouse(const QVariantMap& values);
    std::unique_ptr<TTable> houseTable(const QString& guid);
    THousePostContext context();
    int count(const QString& sql, const QVariantList& params = {})
    {
        // A result that is null or not a number comes back as 0.
        return sql::scalar(db(), sql, params).toInt();
    }

    // Members are destroyed in reverse order, so the session goes before the test database
    // declared above it.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    int m_geocodes = 0;
};

void TstHouseRules::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

// Qt Test runs this before every data row as well as every plain test, so rows cannot see each
// other's data.
void TstHouseRules::init()
{
    // Clears whole tables, so a count in a test sees only what that test wrote. A table name
    // cannot be bound as a parameter, so it is put into the text from this fixed list.
    for (const char* t : {"Events", "PropStat2", "Houses", "Vendors", "Clients", "Landlord"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The price change tests expect this date, 15 June 2026, in the fields and plans they check.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(10, 30)));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->Branch.ThisBranch = QStringLiteral("Central");
    m_dm->Branch.ThisBranchRef = QStringLiteral("HOL");
    m_dm->Session.LoginInits = QStringLiteral("JQP");
    m_geocodes = 0;
}

void TstHouseRules::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

// Inserts a house and returns its GUID. Sale type and address are filled in only when the caller
// left them out, so landlordLink() keeps its 3 while other tests get 1.
QString TstHouseRules::addHouse(const QVariantMap& values)
{
    QVariantMap row = values;
    row.insert(QStringLiteral("SaleTypeInt"), row.value(QStringLiteral("SaleTypeInt"), 1));
    row.insert(QStringLiteral("HouseAddress"), row.value(QStringLiteral("HouseAddress"), "1 High Street\r\nHollowmere"));
    // Always replaces the caller's value. It is the default address in upper case on one line.
    row.insert(QStringLiteral("AddressString"), QStringLiteral("1 HIGH STREET, HOLLOWMERE"));
    return InsertRow(db(), QStringLiteral("Houses"), row);
}

std::unique_ptr<TTable> TstHouseRules::houseTable(const QString& guid)
{
    auto t = std::make_unique<TTable>(db(), QStringLiteral("Houses"));
    // The filter must be set before Open, so that the table holds just this house and Edit works
    // on it.
    t->SetWhere(QStringLiteral("\"GUID\" = ?"), {guid});
    t->Open();
    return t;
}

// Builds the surroundings a save needs without any outside service. Tests add what they need to
// the result, such as a commission rate, a client or a signed agreement.
THousePostContext TstHouseRules::context()
{
    THousePostContext c;
    c.now = ServerNow();
    // Only statuses 1 and 8 have names here, which notReleasedPromotion() looks for in its events.
    // Any other status turns into its number.
    c.statusText = [](int, int status) {
        return status == 1 ? QStringLiteral("Available") : status == 8 ? QStringLiteral("Not Released")
                                                                       : QString::number(status);
    };
    // Hands back fixed coordinates as text and counts the call, so geocoding() can tell whether a
    // lookup took place. It captures this, so the context must not outlive the test object.
    c.geocode = [this](const QString&, const QString&, QString& lat, QString& lon) {
        ++m_geocodes;
        lat = QStringLiteral("52.5");
        lon = QStringLiteral("-1.25");
    };
    return c;
}

void TstHouseRules::oneLineAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("line");
    QTest::newRow("lines") << "1 High Street\r\nHollowmere\r\nHM1 1AA" << "1 High Street, Hollowmere, HM1 1AA";
    // Line breaks become ", ", but those at the end are dropped and leave no trailing comma.
    QTest::newRow("trailing blank lines") << "1 High Street\r\n\r\n" << "1 High Street";
    QTest::newRow("trailing commas and blanks") << "Flat 2, , " << "Flat 2";
    // A line feed without a carriage return also parts two lines, and the apostrophe stays as it
    // is.
    QTest::newRow("bare line feeds") << "O'Brien's Cottage\nMill Lane" << "O'Brien's Cottage, Mill Lane";
    QTest::newRow("empty") << "" << "";
}

void TstHouseRules::oneLineAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, line);
    QCOMPARE(OneLineAddress(address), line);
}

void TstHouseRules::caption_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("town");
    QTest::addColumn<QString>("caption");
    // The town is matched without regard to case, and the caption keeps the address's own spelling
    // up to and including it. Wessex and the postcode fall away, then the reference is added.
    QTest::newRow("cut after the town") << "1 High Street, Hollowmere, Wessex, HM1 1AA" << "HOLLOWMERE"
                                        << "1 High Street, Hollowmere (HOL0000001)";
    // The first match decides, even inside a street name: "2 Leeds Road, Leeds, LS1" is cut after
    // "2 Leeds".
    QTest::newRow("town twice: first occurrence") << "2 Leeds Road, Leeds, LS1" << "Leeds"
                                                  << "2 Leeds (HOL0000001)";
    // A town that is not found leaves the address whole.
    QTest::newRow("town missing") << "3 Mill Lane, Hollowmere" << "Elsewhere" << "3 Mill Lane, Hollowmere (HOL0000001)";
    QTest::newRow("no town") << "3 Mill Lane" << "" << "3 Mill Lane (HOL0000001)";
}

void TstHouseRules::caption()
{
    QFETCH(QString, address);
    QFETCH(QString, town);
    QFETCH(QString, caption);
    QCOMPARE(HouseWindowCaption(address, town, QStringLiteral("HOL0000001")), caption);
}

// Sale type 1 gives the sale wording; the other types tried here, 2, 3 and 5, give the letting
// wording.
void TstHouseRules::priceCaptions()
{
    QCOMPARE(AskPriceCaption(1), QStringLiteral("Ask Price"));
    QCOMPARE(SalePriceCaption(1), QStringLiteral("Sale price"));
    QCOMPARE(AskPriceCaption(3), QStringLiteral("Rental Price"));
    QCOMPARE(SalePriceCaption(2), QStringLiteral("Let Price"));
    QCOMPARE(VendorPageCaption(1), QStringLiteral("Vendor"));
    QCOMPARE(VendorPageCaption(5), QStringLiteral("Landlord"));
    // Only the first line of the last argument is used, so the street does not reach the caption.
    QCOMPARE(VendorPageCaption(1, QString(), QStringLiteral("Mr A Smith\n1 High Street")),
             QStringLiteral("Vendor: Mr A Smith"));
    // With both names given, the first leads and the other follows in brackets. The ampersand is
    // doubled because Qt reads a single one in a caption as a shortcut mark.
    QCOMPARE(VendorPageCaption(2, QStringLiteral("Smith & Sons"), QStringLiteral("Mr A Smith")),
             QStringLiteral("Landlord: Smith && Sons (Mr A Smith)"));
    // Statuses 2, 3, 4 and 9 lock the asking price. The loop covers 1 to 10, so a change to any of
    // these shows up.
    for (int status = 1; status <= 10; ++status)
        QCOMPARE(AskPriceEditable(status), status != 2 && status != 3 && status != 4 && status != 9);
}

void TstHouseRules::askPriceQuestion_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QString>("question");
    // The question quotes the old price first and then the new one, in pounds with thousands
    // separators.
    QTest::newRow("250,000 to 240,000")
        << false << qint64(250000) << qint64(240000)
        << "The asking price has been changed from £250,000 To £240,000. Please confirm that this is correct?";
    // An empty question means the user is not asked. That holds for an unchanged price, for a
    // first price where the old one is 0, and for a new property even though its two prices
    // differ.
    QTest::newRow("unchanged") << false << qint64(250000) << qint64(250000) << "";
    QTest::newRow("first price") << false << qint64(0) << qint64(240000) << "";
    QTest::newRow("new property") << true << qint64(250000) << qint64(240000) << "";
}

void TstHouseRules::askPriceQuestion()
{
    QFETCH(bool, inserting);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(QString, question);
    QCOMPARE(AskPriceChangeQuestion(inserting, Money::fromPounds(before), Money::fromPounds(after)), question);
}

void TstHouseRules::classifications_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("validate");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<int>("missing");
    // The expected number is an index into the list in classifications(), or -1 when nothing needs
    // to be set.
    QTest::newRow("available fails on first empty visible") << 1 << true << false << 1;
    QTest::newRow("setting off") << 1 << false << false << -1;
    QTest::newRow("archive") << 1 << true << true << -1;
    // Statuses 5, 6 and 8 ask for no classes, although the same list fails for 1 and 4.
    QTest::newRow("valuation") << 5 << true << false << -1;
    QTest::newRow("withdrawn") << 6 << true << false << -1;
    QTest::newRow("not released") << 8 << true << false << -1;
    QTest::newRow("sale agreed") << 4 << true << false << 1;
}

void TstHouseRules::classifications()
{
    QFETCH(int, status);
    QFETCH(bool, validate);
    QFETCH(bool, archive);
    QFETCH(int, missing);
    // Style holds 0, which counts as not set, so the answer is index 1. Hidden is empty but not
    // visible and is passed over. Area at index 3 is empty too, but only the first gap is
    // reported.
    const QList<TClassItem> items{{QStringLiteral("Type"), true, 3},
                                  {QStringLiteral("Style"), true, 0},
                                  {QStringLiteral("Hidden"), false, QVariant()},
                                  {QStringLiteral("Area"), true, QVariant()}};
    QCOMPARE(FirstMissingClassification(items, status, validate, archive), missing);
    QCOMPARE(MissingClassificationText(QStringLiteral("Style")),
             QStringLiteral("Property Classification \"Style\" must be set"));
}

void TstHouseRules::financialServices_data()
{
    QTest::addColumn<QVariant>("required");
    QTest::addColumn<QVariant>("referred");
    QTest::addColumn<int>("nonReferral");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("cancellation");
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("yellow");
    const QString guid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    // An empty QVariant means the question was never answered, which is not the same as false.
    // Here the missing answer is the only fault, since the referral has an answer and a reason.
    QTest::newRow("required not set") << QVariant() << QVariant(false) << 1 << false << 0 << guid
                                      << "Mortgage Required must be set" << true;
    QTest::newRow("referral not set") << QVariant(true) << QVariant() << 1 << false << 0 << guid
                                      << "Referral Made must be set!" << true;
    // A false answer is accepted as an answer, but it then calls for a reason, and 0 means none
    // was given.
    QTest::newRow("no reason for non-referral")
        << QVariant(true) << QVariant(false) << 0 << false << 0 << ""
        << "When the Referral Made checkbox is unchecked a Reason for Non-Referral must be given" << false;
    // The non-referral reason is filled in with 2, so the missing cancellation reason is the fault
    // left to report.
    QTest::newRow("cancelled without reason") << QVariant(true) << QVariant(false) << 2 << true << 0 << ""
                                              << "A reason for the cancellation must be given" << false;
    // No reason for non-referral is needed once a referral was made; the referrer is needed
    // instead.
    QTest::newRow("referred without referrer")
        << QVariant(true) << QVariant(true) << 0 << false << 0 << ""
        << "When the Referral Made checkbox is checked the Referrers Initials must be entered" << true;
    QTest::newRow("complete") << QVariant(true) << QVariant(true) << 0 << false << 0 << guid << "" << false;
}

void TstHouseRules::financialServices()
{
    QFETCH(QVariant, required);
    QFETCH(QVariant, referred);
    QFETCH(int, nonReferral);
    QFETCH(bool, cancelled);
    QFETCH(int, cancellation);
    QFETCH(QString, referrer);
    QFETCH(QString, message);
    QFETCH(bool, yellow);
    TFSValues v;
    v.mortgageReqd = required;
    v.mtgRefMade = referred;
    v.nonReferral = nonReferral;
    v.cancelled = cancelled;
    v.cancellation = cancellation;
    v.referrerGUID = referrer;
    // The result is empty when all is in order, which is compared as an empty message. The yellow
    // flag exists only with a problem, so its value in the "complete" row is not tested.
    const auto problem = CheckFinancialServices(v);
    QCOMPARE(problem ? problem->message : QString(), message);
    if (problem)
        QCOMPARE(problem->yellow, yellow);
}

void TstHouseRules::newHouseDefaults()
{
    TTable t(db(), QStringLiteral("Houses"));
    // A condition that is never true opens the table with its columns but no rows, ready for
    // Append.
    t.SetWhere(QStringLiteral("1 = 0"));
    t.Open();
    t.Append();
    TNewHouseContext c;
    c.guid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    c.houseRef = QStringLiteral("HOL0000042");
    // Late in the evening on purpose for the date checks below: taken as UTC, 23:15 would become
    // 00:15 on 31 March in summer time, and stored as UTC it would read 22:15.
    c.now = QDateTime(QDate(2026, 3, 30), QTime(23, 15)); // local time in British Summer Time
    c.loginGUID = QStringLiteral("{99999999-0000-0000-0000-000000000001}");
    c.defSaleType = 3;
    c.localAuthority = QStringLiteral("Wessex");
    c.admin.ProspectReviewFreq = 14;
    c.admin.WebEnabledByDefault = true;
    c.admin.DefaultPriceDetails = QStringLiteral("Offers over [PRICE]");
    c.admin.DefaultBrochureLink = QStringLiteral("https://example.invalid/b");
    // The defaults and the client's address both go into the appended row before Post, so the
    // house is written by a single insert.
    ApplyNewHouseDefaults(t, c);
    // A record built by hand takes the place of a client row, with just the address and the
    // postcode.
    QSqlRecord client;
    client.append(QSqlField(QStringLiteral("Address"), QMetaType(QMetaType::QString)));
    client.append(QSqlField(QStringLiteral("Address_PostCode"), QMetaType(QMetaType::QString)));
    client.setValue(QStringLiteral("Address"), QStringLiteral("O'Brien's Cottage\r\nMill Lane\r\n"));
    client.setValue(QStringLiteral("Address_PostCode"), QStringLiteral("HM1 1AA"));
    CopyClientAddress(t, client);
    t.Post();

    // Reads the row back with a query, so the checks see what the database holds and not what the
    // table still has in memory.
    const QSqlRecord r = sql::firstRow(db(), QStringLiteral("SELECT * FROM Houses WHERE \"GUID\" = ?"), {c.guid});
    QCOMPARE(r.value(QStringLiteral("HouseRef")).toString(), c.houseRef);
    QCOMPARE(r.value(QStringLiteral("ManagingMnem")).toString(), QStringLiteral("HOL"));
    QCOMPARE(r.value(QStringLiteral("UploadMnem")).toString(), QStringLiteral("HOL"));
    // A new property starts at status 5, for which FirstMissingClassification asks for no classes.
    QCOMPARE(r.value(QStringLiteral("SaleStatusInt")).toInt(), 5);
    QCOMPARE(r.value(QStringLiteral("SaleTypeInt")).toInt(), 3);
    QCOMPARE(r.value(QStringLiteral("SaleBoardType")).toInt(), 5);
    QCOMPARE(r.value(QStringLiteral("LeaseInt")).toInt(), 1);
    QCOMPARE(VariantToDate(r.value(QStringLiteral("RegistrationDate"))), QDate(2026, 3, 30));
    // 30 March plus the 14 days of ProspectReviewFreq is 13 April.
    QCOMPARE(VariantToDate(r.value(QStringLiteral("NextReviewDate"))), QDate(2026, 4, 13));
    QCOMPARE(VariantToTime(r.value(QStringLiteral("PriceChangeTime"))), QTime(23, 15));
    QCOMPARE(r.value(QStringLiteral("NegotiatorGUID")).toString(), c.loginGUID);
    QCOMPARE(r.value(QStringLiteral("LocalAuthority")).toString(), QStringLiteral("Wessex"));
    // The default text is stored with its [PRICE] mark still in place.
    QCOMPARE(r.value(QStringLiteral("UserPriceDetails")).toString(), c.admin.DefaultPriceDetails);
    QCOMPARE(r.value(QStringLiteral("BrochureLink")).toString(), c.admin.DefaultBrochureLink);
    QVERIFY(r.value(QStringLiteral("TaxBand")).isNull());
    // Despite its name this field keeps the case as typed; AddressString holds the same line in
    // upper case. The line break that ends the client's address is gone from both.
    QCOMPARE(r.value(QStringLiteral("AddressStringLower")).toString(), QStringLiteral("O'Brien's Cottage, Mill Lane"));
    QCOMPARE(r.value(QStringLiteral("AddressString")).toString(), QStringLiteral("O'BRIEN'S COTTAGE, MILL LANE"));
    QCOMPARE(r.value(QStringLiteral("Address_PostCode")).toString(), QStringLiteral("HM1 1AA"));
    // UploadToWeb is expected here with WebEnabledByDefault switched on above. The flag name is
    // passed as the message, so a failure tells which one it was.
    for (const char* flag : {"EPCNewStyle", "DraftDetails", "DependentPurchase", "UploadToWeb"})
        QVERIFY2(r.value(QString::fromLatin1(flag)).toBool(), flag);
    // A null field also reads as false here, so these checks do not tell the two apart.
    for (const char* flag : {"ValuationCancelled", "AvailOnWeb", "Vacant", "Alarmed"})
        QVERIFY2(!r.value(QString::fromLatin1(flag)).toBool(), flag);
}

void TstHouseRules::initialPriceThenChange()
{
    // The house begins with an empty price, so that the first amount entered counts as the initial
    // price and not as a change.
    const QString guid = addHouse({{"SaleStatusInt", 1}, {"AskPrice", Money().toVariant()}});
    auto t = houseTable(guid);
    THousePostContext c = context();
    c.commissionRate = 1.5;

    // The first price: an event, no activity.
    t->Edit();
    t->FieldByName(QStringLiteral("AskPrice")).SetAsMoney(Money::fromPounds(250000));
    // Must run after the fields are changed and before Post, since it compares the new values with
    // the old ones and adds derived fields to the same edit.
    THousePostPlan plan = PrepareHousePost(*t, db(), c);
    QVERIFY(!plan.priceChange);
    QCOMPARE(plan.events.size(), 1);
    QCOMPARE(plan.events[0].EventType, int(etPriceChange));
    QCOMPARE(plan.events[0].Comments, QStringLiteral("Initial price £250,000"));
    // Makes 250,000 the stored price, which the next step needs as its old value. The plan itself
    // is not written, so its event never reaches the database.
    t->Post();

    // 250,000 to 240,000: an activity, the last price kept, no event.
    t->Edit();
    t->FieldByName(QStringLiteral("AskPrice")).SetAsMoney(Money::fromPounds(240000));
    plan = PrepareHousePost(*t, db(), c);
    QVERIFY(plan.priceChange);
    QCOMPARE(plan.priceChange->ActionType, ps2PriceChange);
    QCOMPARE(plan.priceChange->ActionPrice, Money::fromPounds(240000));
    QCOMPARE(plan.priceChange->ActionDate, QDate(2026, 6, 15));
    QVERIFY(plan.priceChange->UseDate);
    QCOMPARE(plan.priceChange->CommRate.toDouble(), 1.5);
    QVERIFY(plan.events.isEmpty());
    // The price before this edit moves to LastAskPrice, and the change is dated by the fixed
    // clock.
    QCOMPARE(t->FieldByName(QStringLiteral("LastAskPrice")).AsMoney(), Money::fromPounds(250000));
    QCOMPARE(t->FieldByName(QStringLiteral("PriceChangeDate")).AsDate(), QDate(2026, 6, 15));
    {
        // The activity and the house row are written inside one unit and committed together, so
        // the record of the change goes with the new price.
        db::Unit unit(db());
        WriteHousePostPlan(unit, *m_dm, plan, QDate(2026, 6, 15));
        t->Post();
        unit.commit();
    }
    // The 9 is the stored value of ps2PriceChange and has to follow it if it changes.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 9"), {guid}),
             1);
}

// Changes only the wording around the price. That raises no event and no price activity, but it
// does ask for a review of the client given in the context.
void TstHouseRules::priceDetailsOnly()
{
    const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Smith"}});
    const QString guid = addHouse({{"AskPrice", Money::fromPounds(300000).toVariant()}});
    auto t = houseTable(guid);
    THousePostContext c = context();
    c.vendorClientGUID = client;
    t->Edit();
    t->FieldByName(QStringLiteral("UserPriceDetails")).SetValue(QStringLiteral("  Offers over [PRICE]  "));
    const THousePostPlan plan = PrepareHousePost(*t, db(), c);
    QVERIFY(plan.events.isEmpty());
    QVERIFY(!plan.priceChange);
    QVERIFY(plan.pushReview);
    QCOMPARE(plan.reviewClientGUID, client);
    // The blanks at both ends are trimmed in the user's own text, which keeps [PRICE]. The filled
    // copy has the amount in its place, here 300,000.
    QCOMPARE(t->FieldByName(QStringLiteral("UserPriceDetails")).AsString(), QStringLiteral("Offers over [PRICE]"));
    QVERIFY(t->FieldByName(QStringLiteral("FilledUserPriceDetails")).AsString().contains(QStringLiteral("300,000")));
}

void TstHouseRules::geocoding_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<QString>("newPostcode");
    QTest::addColumn<int>("lookups");
    QTest::newRow("unchanged with coordinates") << 51.0 << "HM1 1AA" << 0;
    // Coordinates of 0 count as missing, so a lookup is made although the postcode stays the same.
    QTest::newRow("unchanged without coordinates") << 0.0 << "HM1 1AA" << 1;
    // A new postcode makes the old coordinates worthless, so they are looked up again even though
    // they were set.
    QTest::newRow("postcode changed") << 51.0 << "HM2 2BB" << 1;
}

void TstHouseRules::geocoding()
{
    QFETCH(double, lat);
    QFETCH(QString, newPostcode);
    QFETCH(int, lookups);
    const QString guid = addHouse({{"Address_PostCode", "HM1 1AA"}, {"Latitude", lat}, {"Longtitude", lat ? -1.0 : 0.0}});
    auto t = houseTable(guid);
    t->Edit();
    // In two of the rows this writes the value already there. What counts is whether the postcode
    // differs, not whether the field was assigned.
    t->FieldByName(QStringLiteral("Address_PostCode")).SetValue(newPostcode);
    // Gives every row a real change to save, including those where the postcode stays the same.
    t->FieldByName(QStringLiteral("NumBeds")).SetValue(3);
    PrepareHousePost(*t, db(), context());
    QCOMPARE(m_geocodes, lookups);
    if (lookups)
        QCOMPARE(t->FieldByName(QStringLiteral("Latitude")).AsFloat(), 52.5);
}

// Setting status 8 when the agreement is already signed moves the property straight on to 1. Both
// steps are logged in order, 5 to 8 and then 8 to 1, although only the last one stays in the
// field.
void TstHouseRules::notReleasedPromotion()
{
    const QString guid = addHouse({{"SaleStatusInt", 5}});
    auto t = houseTable(guid);
    THousePostContext c = context();
    c.signedAgreement = true;
    c.agreementDate = QDate(2024, 3, 1);
    t->Edit();
    t->FieldByName(QStringLiteral("SaleStatusInt")).SetValue(8);
    const THousePostPlan plan = PrepareHousePost(*t, db(), c);
    QCOMPARE(t->FieldByName(QStringLiteral("SaleStatusInt")).AsInteger(), 1);
    // The instruction date is the date of the agreement, not the current date of the clock.
    QCOMPARE(t->FieldByName(QStringLiteral("InstructionDate")).AsDate(), QDate(2024, 3, 1));
    QCOMPARE(plan.events.size(), 2);
    QCOMPARE(plan.events[0].Comments, QStringLiteral("Property status changed to \"Not Released\""));
    QCOMPARE(plan.events[1].Comments, QStringLiteral("Property status changed to \"Available\""));
    for (const TEventParams& e : plan.events)
        QCOMPARE(e.EventType, int(etStatusChange));
}

// The edit changes status and price, which on a live property would be logged. On an archived one
// the plan stays empty and no price text is filled in; the board date is still cleared.
void TstHouseRules::archivedOnlyClearsBoardDate()
{
    const QString guid = addHouse({{"Archived", true}, {"SaleBoardDate", QDate(2026, 1, 1)}, {"SaleStatusInt", 1}});
    auto t = houseTable(guid);
    t->Edit();
    t->FieldByName(QStringLiteral("SaleStatusInt")).SetValue(6);
    t->FieldByName(QStringLiteral("AskPrice")).SetAsMoney(Money::fromPounds(100000));
    const THousePostPlan plan = PrepareHousePost(*t, db(), context());
    QVERIFY(plan.events.isEmpty());
    QVERIFY(!plan.priceChange);
    QVERIFY(t->FieldByName(QStringLiteral("SaleBoardDate")).IsNull());
    QVERIFY(t->FieldByName(QStringLiteral("FilledUserPriceDetails")).IsNull());
    QCOMPARE(m_geocodes, 0);
}

// Finds the landlord through the vendor's client, and only for a letting. Both calls work on the
// same open edit, and the client stays the same, so the switch to sale type 1 is what clears the
// link.
void TstHouseRules::landlordLink()
{
    const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Landlord"}});
    const QString landlord = InsertRow(db(), QStringLiteral("Landlord"), {{"ClientGUID", client}});
    const QString rent = addHouse({{"SaleTypeInt", 3}});
    auto t = houseTable(rent);
    THousePostContext c = context();
    c.vendorClientGUID = client;
    t->Edit();
    PrepareHousePost(*t, db(), c);
    QCOMPARE(t->FieldByName(QStringLiteral("LandlordGUID")).AsString(), landlord);
    t->FieldByName(QStringLiteral("SaleTypeInt")).SetValue(1);
    PrepareHousePost(*t, db(), c);
    QVERIFY(t->FieldByName(QStringLiteral("LandlordGUID")).IsNull());
}

QTEST_MAIN(TstHouseRules)
#include "tst_houserules.moc"
