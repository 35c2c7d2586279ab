/*
 * // Checks the rules for a property's vendors: the commission scale, the style of e-mail entries,
 * what a save logs, the defaults of a new row and the copying of a primary vendor. The first two
 * are plain functions fed from tables of values; the others run against a test database. A save
 * goes from an edited Vendors row through PrepareVendorPost to a plan, which WriteVendorPostPlan
 * writes while OptimisticPostAll posts the row, and the tests then count the resulting rows.
 * Before each test init() empties the tables, fixes the clock and opens a new data module, so no
 * test depends on another.
 */
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/db/Dataset.h"
#include "property/record/HouseRules.h"
#include "shell/data/RefNumbers.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"
#include "property/record/VendorRules.h"

#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

// // The database and its session last for the whole run, while the data module and the clock are
// made anew for each test. The functions ending in _data supply the rows for the test of the same
// name.
class TstVendorRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void commissionScale_data();
    void commissionScale();
    void vendorEmailStyle_data();
    void vendorEmailStyle();
    void receivedDocumentsAndFees_data();
    void receivedDocumentsAndFees();
    void newVendorDefaults();
    void addVendorFromPrimaryCopiesAllButTheName();
    void addVendorFromPrimaryIsOneTransaction();
    void clientReads();

private:
    // // Usable only once initTestCase() has filled m_session.
    QSqlDatabase& db() { return m_session->db(); }
    int count(const QString& sql, const QVariantList& params = {})
    {
        // // A result that is null or not a number reads as 0, so an expected 0 alone does not
        // show that the query found its table rows.
        return sql::scalar(db(), sql, params).toInt();
    }
    QString addHouse(Money askPrice, QVariantMap vendor, QString* client = nullptr);

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

void TstVendorRules::initTestCase()
{
    // // Fills both members, which the rest of the class dereferences without a check.
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // // Written before the first init(), which creates a data module on this same folder.
    test::WriteConnectionSettings(*m_tdb);
}

void TstVendorRules::cleanupTestCase()
{
    // // The session is released before the database it was opened on.
    m_session.reset();
    m_tdb.reset();
}

void TstVendorRules::init()
{
    // // Several tests count whole tables or search without a house, so rows left by an earlier
    // test would change their results. Table names can't be bound as parameters and are therefore
    // put into the text.
    for (const char* t : {"Events", "PropStat2", "Houses", "Vendors", "AddVendors", "Clients", "Telephones", "MaxRefs",
                          "Branches", "Prospects"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    // // The branch has to exist before LoadBranches() below, and its code HOL is the one the
    // copying tests pass on.
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    // // The expected dates in receivedDocumentsAndFees_data() are written for this day, 15 June
    // 2026; change both together.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 30)));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), m_tdb->folder()});
    // // The branches and settings are loaded from the database, so it must be open first.
    QVERIFY(m_dm->DatabaseOpen());
    m_dm->Session.LoginInits = QStringLiteral("JQP");
    m_dm->LoadBranches();
    m_dm->LoadAdminSettings();
}

void TstVendorRules::cleanup()
{
    // // The reverse of init(): the data module goes while the fixed clock still exists.
    m_dm.reset();
    m_clock.reset();
}

// // Inserts a client, a house and the vendor row that joins them, and returns the house's GUID;
// the client's GUID goes to the optional pointer. The map is taken by value because both GUIDs are
// added to it, replacing any the caller gave. The house reference is fixed, so a second call in
// one test would repeat it.
QString TstVendorRules::addHouse(Money askPrice, QVariantMap vendor, QString* client)
{
    const QString c = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Owner"}});
    const QString house = InsertRow(db(), QStringLiteral("Houses"),
                                    {{"HouseRef", "HOL0000001"}, {"AskPrice", askPrice.toVariant()}, {"SaleTypeInt", 1}});
    vendor.insert(QStringLiteral("HouseGUID"), house);
    vendor.insert(QStringLiteral("ClientGUID"), c);
    InsertRow(db(), QStringLiteral("Vendors"), vendor);
    if (client)
        *client = c;
    return house;
}

void TstVendorRules::commissionScale_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("bands");
    QTest::addColumn<int>("sale");
    QTest::addColumn<int>("ask");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("expected"); // 0: no change

    // Bands above 0 (1%), 100,000 (1.5%) and 250,000 (2%).
    QTest::newRow("sale price on a threshold takes the band below") << false << true << 250000 << 0 << 1.0 << 1.5;
    // // A band applies only when the price is above its threshold. 250,000 is not above 250,000
    // and stays at 1.5, while one pound more gives 2.0.
    QTest::newRow("just above the top threshold") << false << true << 250001 << 0 << 1.0 << 2.0;
    // // 90,000 gives 1.0. Had the asking price of 300,000 been used, the result would be 2.0, the
    // current rate, and so no change.
    QTest::newRow("sale price wins over the asking price") << false << true << 90000 << 300000 << 2.0 << 1.0;
    // // A sale price of 0 counts as none, so 120,000 decides: above 100,000 but not above
    // 250,000.
    QTest::newRow("asking price without a sale price") << false << true << 0 << 120000 << 1.0 << 1.5;
    // // Zero is not above the lowest threshold of 0 either, so even the first band does not
    // apply.
    QTest::newRow("no price: no band applies") << false << true << 0 << 0 << 1.0 << 0.0;
    // // 120,000 leads to 1.5, which is already the current rate, so nothing is returned.
    QTest::newRow("already the scale's rate") << false << true << 0 << 120000 << 1.5 << 0.0;
    // // By its price this row would get 2.0; the fixed commission overrides the scale.
    QTest::newRow("fixed commission") << true << true << 0 << 300000 << 1.0 << 0.0;
    QTest::newRow("branch without bands") << false << false << 0 << 300000 << 1.0 << 0.0;
}

void TstVendorRules::commissionScale()
{
    QFETCH(bool, fixed);
    QFETCH(bool, bands);
    QFETCH(int, sale);
    QFETCH(int, ask);
    QFETCH(double, current);
    QFETCH(double, expected);
    QList<TCommissionBand> list;
    if (bands)
        list = {{0, 1.0}, {100000, 1.5}, {250000, 2.0}};
    // // The result is empty when the rate should stay as it is. If it is empty where a rate was
    // expected, value_or gives -1, which equals no expected rate, and the comparison fails with
    // both values shown.
    const auto rate = CommissionScaleRate(list, fixed, Money::fromPounds(sale), Money::fromPounds(ask), current);
    if (expected == 0)
        QVERIFY(!rate);
    else
        QCOMPARE(rate.value_or(-1), expected);
}

void TstVendorRules::vendorEmailStyle_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("appVend");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<bool>("hasDefault");
    QTest::addColumn<bool>("styled");

    // // The first three rows differ only in the two flags: an e-mail is styled if it is the
    // preferred one, or if the vendor has no preferred one at all.
    QTest::newRow("the preferred e-mail of a vendor with one") << 4 << 1 << true << true << true;
    QTest::newRow("another e-mail of a vendor with a preferred one") << 4 << 1 << false << true << false;
    QTest::newRow("every e-mail of a vendor without a preferred one") << 4 << 1 << false << false << true;
    // // Here appVend is 2 while the test passes 1 as the value to match, so the entry is not
    // styled although it is marked as the default.
    QTest::newRow("an additional vendor's e-mail") << 4 << 2 << true << false << false;
    QTest::newRow("a phone") << 1 << 1 << true << true << false;
}

void TstVendorRules::vendorEmailStyle()
{
    QFETCH(int, deviceType);
    QFETCH(int, appVend);
    QFETCH(bool, isDefault);
    QFETCH(bool, hasDefault);
    QFETCH(bool, styled);
    // // The third argument stays at 1 for all rows, so appVend alone decides whether the two
    // agree.
    QCOMPARE(UsesPrimaryEmailStyle(deviceType, appVend, 1, isDefault, hasDefault), styled);
}

void TstVendorRules::receivedDocumentsAndFees_data()
{
    QTest::addColumn<QVariantMap>("stored");  // the vendor row as saved before
    QTest::addColumn<QVariantMap>("edit");    // what the user changes
    QTest::addColumn<int>("askPrice");
    QTest::addColumn<QDate>("agreementDate"); // after the save
    QTest::addColumn<int>("agreementEvents");
    QTest::addColumn<int>("misdescriptionEvents");
    // QTest::addColumn<int>("feeChanges");
    QTest::addColumn<int>("feeChanges");

    // // Must equal the day set on the clock in init(), since the first row expects a missing date
    // to be filled with it.
    const QDate today(2026, 6, 15);
    const QDate march(2026, 3, 1);
    QTest::newRow("agreement ticked without a date: today, one event")
        << QVariantMap{} << QVariantMap{{"ReceivedSignedAgencyAgreement", true}} << 0 << today << 1 << 0 << 0;
    // // The edit touches only the notes. The tick and the date are the same before and after, so
    // the agreement is not logged a second time.
    QTest::newRow("saved again unchanged: no event")
        << QVariantMap{{"ReceivedSignedAgencyAgreement", true}, {"AgencyAgreementDate", today}}
        << QVariantMap{{"Notes", "called"}} << 0 << today << 0 << 0 << 0;
    // // The stored row is inserted directly, without a save and so without an event. The one
    // event expected here therefore comes from the change of date alone.
    QTest::newRow("agreement date changed: logged again")
        << QVariantMap{{"ReceivedSignedAgencyAgreement", true}, {"AgencyAgreementDate", today}}
        << QVariantMap{{"AgencyAgreementDate", march}} << 0 << march << 1 << 0 << 0;
    // // An invalid QDate stands for an empty column after the save.
    QTest::newRow("agreement unticked: the date goes")
        << QVariantMap{{"ReceivedSignedAgencyAgreement", true}, {"AgencyAgreementDate", march}}
        << QVariantMap{{"ReceivedSignedAgencyAgreement", false}} << 0 << QDate() << 0 << 0 << 0;
    QTest::newRow("misdescriptions questionnaire returned")
        << QVariantMap{} << QVariantMap{{"ReceivedMisDescriptionsQuestion", true}} << 0 << QDate() << 0 << 1 << 0;
    // // The same change of rate as in the next row, but with an asking price of 0, which leaves
    // no fee change to record.
    QTest::newRow("rate changed without an asking price: no fee change")
        << QVariantMap{{"CommissionRate", 1.0}} << QVariantMap{{"CommissionRate", 1.5}} << 0 << QDate() << 0 << 0 << 0;
    QTest::newRow("rate changed with an asking price")
        << QVariantMap{{"CommissionRate", 1.0}} << QVariantMap{{"CommissionRate", 1.5}} << 300000 << QDate() << 0 << 0
        << 1;
    QTest::newRow("amount set with an asking price")
        << QVariantMap{} << QVariantMap{{"CommissionAmount", Money::fromPounds(3000).toVariant()}} << 300000 << QDate()
        << 0 << 0 << 1;
    // // The rate does change, from 1.0 to 0, and there is an asking price, yet a new value of 0
    // is not recorded.
    QTest::newRow("rate cleared to 0: no fee change")
        << QVariantMap{{"CommissionRate", 1.0}} << QVariantMap{{"CommissionRate", 0.0}} << 300000 << QDate() << 0 << 0
        << 0;
}

void TstVendorRules::receivedDocumentsAndFees()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, edit);
    QFETCH(int, askPrice);
    QFETCH(QDate, agreementDate);
    QFETCH(int, agreementEvents);
    QFETCH(int, misdescriptionEvents);
    QFETCH(int, feeChanges);

    const QString house = addHouse(Money::fromPounds(askPrice), stored);
    TTable v(m_dm->dbHollowmere(), QStringLiteral("Vendors"));
    // // Limits the table to the one vendor row of this house; it must be set before Open(), and
    // Edit() must precede the SetValue calls.
    v.SetWhere(QStringLiteral("HouseGUID = ?"), {house});
    v.Open();
    v.Edit();
    for (auto it = edit.cbegin(); it != edit.cend(); ++it)
        v.FieldByName(it.key()).SetValue(it.value());
    // // The asking price is not a column of the vendor row, so it reaches the rules through this
    // context.
    TVendorPostContext c;
    c.houseGUID = house;
    c.askPrice = Money::fromPounds(askPrice);
    c.now = ServerNow();
    // // The plan is made while the edit is still pending, before the post turns the new values
    // into the stored ones.
    const TVendorPostPlan plan = PrepareVendorPost(v, c);
    // // The callback receives the unit of the post, so the events and statistics of the plan are
    // written together with the vendor row.
    QVERIFY(m_dm->OptimisticPostAll(m_dm->dbHollowmere(), {&v},
                                    [&](db::Unit& unit) { WriteVendorPostPlan(unit, *m_dm, plan, ServerDate()); }));

    // // Read back with a query instead of from v, so that the stored row is what gets checked.
    const QVariant stamped =
        sql::scalar(db(), QStringLiteral("SELECT AgencyAgreementDate FROM Vendors WHERE HouseGUID = ?"), {house});
    QCOMPARE(VariantToDate(stamped), agreementDate);
    // // Event type and wording must both match, so a changed comment text makes this count 0.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ? AND Comments = ?"),
                   {house, int(etAgreement), QStringLiteral("Received signed agency agreement")}),
             agreementEvents);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ? AND Comments = ?"),
                   {house, int(etMisdescriptions), QStringLiteral("Received Misdescriptions Questionnaire")}),
             misdescriptionEvents);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = ?"),
                   {house, int(ps2FeeChanged)}),
             feeChanges);
}

void TstVendorRules::newVendorDefaults()
{
    // // Neither this GUID nor the client's below belongs to an existing row; the defaults and the
    // save work without them.
    const QString house = QStringLiteral("{00000000-0000-0000-0000-0000000000A1}");
    TTable v(m_dm->dbHollowmere(), QStringLiteral("Vendors"));
    // // No row matches, so the table opens empty and the appended row is the only one in it.
    v.SetWhere(QStringLiteral("1 = 0"));
    v.Open();
    v.Append();
    ApplyNewVendorDefaults(v, {house, QStringLiteral("{00000000-0000-0000-0000-0000000000B2}"), 1.75, true});
    QVERIFY(!v.FieldByName(QStringLiteral("GUID")).AsString().isEmpty());
    // // Null means not yet answered, which must stay distinct from "no".
    QVERIFY(v.FieldByName(QStringLiteral("MtgRefMade")).IsNull());
    QCOMPARE(v.FieldByName(QStringLiteral("CommissionRate")).AsFloat(), 1.75);
    QCOMPARE(v.FieldByName(QStringLiteral("AgencyType")).AsInteger(), 1);
    QVERIFY(v.FieldByName(QStringLiteral("ReviewWhenArchived")).AsBoolean());
    QVERIFY(!v.FieldByName(QStringLiteral("FixedComm")).AsBoolean());
    QCOMPARE(v.FieldByName(QStringLiteral("ClientGUID")).AsString(), QStringLiteral("{00000000-0000-0000-0000-0000000000B2}"));
    // Saved, the referral stays unanswered although the column's default is "no".
    TVendorPostContext c;
    c.houseGUID = house;
    c.now = ServerNow();
    const TVendorPostPlan plan = PrepareVendorPost(v, c);
    QVERIFY(m_dm->OptimisticPostAll(m_dm->dbHollowmere(), {&v},
                                    [&](db::Unit& unit) { WriteVendorPostPlan(unit, *m_dm, plan, ServerDate()); }));
    // // The rate is enough to find the row, as init() emptied Vendors and this test saves just
    // one.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Vendors WHERE MtgRefMade IS NULL AND CommissionRate = ?"), {1.75}),
             1);
}

void TstVendorRules::addVendorFromPrimaryCopiesAllButTheName()
{
    QString primary;
    const QString house = addHouse(Money(), {}, &primary);
    // // The quote, the ampersand and the line break show that values are copied character for
    // character. The names and the look-up text are filled in so that their absence from the copy
    // proves something.
    sql::exec(db(),
              QStringLiteral("UPDATE Clients SET Company = ?, \"Address\" = ?, Address_PostCode = ?, Latitude = ?, "
                             "Longtitude = ?, FirstNames = ?, NameAndAddressString = ?, ClientRef = ? "
                             "WHERE \"GUID\" = ?"),
              {QStringLiteral("O'Neill & Sons"), QStringLiteral("1 Mill Lane\r\nHollowmere"), QStringLiteral("HM1 1AA"),
               51.5, -1.25, QStringLiteral("Ann"), QStringLiteral("Owner Ann, 1 Mill Lane"), QStringLiteral("HOL0000007"),
               primary});
    // // One number with the preferred mark and one e-mail without it: both must be copied, the
    // mark must not.
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", primary}, {"DeviceType", 1}, {"Address", "01632 960000"}, {"Default", true}});
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", primary}, {"DeviceType", 4}, {"Address", "owner@example.test"}});

    std::optional<TCopiedVendor> copy;
    {
        // // The block ends this unit before the checks read the tables and before another unit is
        // opened further down.
        db::Unit unit(m_dm->dbHollowmere());
        copy = AddVendorFromPrimary(unit, primary, house, QStringLiteral("HOL"));
        unit.commit();
    }
    QVERIFY(copy);
    const QSqlRecord c = sql::firstRow(db(),
                                       QStringLiteral("SELECT ClientRef, Company, \"Address\", Address_PostCode, Latitude, "
                                                      "Surname, FirstNames, NameAndAddressString FROM Clients "
                                                      "WHERE \"GUID\" = ?"),
                                       {copy->clientGUID});
    // // The copy gets a reference of its own with the branch's code in front, not the primary
    // vendor's HOL0000007.
    QVERIFY(c.value(0).toString().startsWith(QStringLiteral("HOL")));
    QVERIFY(c.value(0).toString() != QStringLiteral("HOL0000007"));
    QCOMPARE(c.value(1).toString(), QStringLiteral("O'Neill & Sons"));
    QCOMPARE(c.value(2).toString(), QStringLiteral("1 Mill Lane\r\nHollowmere"));
    QCOMPARE(c.value(3).toString(), QStringLiteral("HM1 1AA"));
    QCOMPARE(c.value(4).toDouble(), 51.5);
    QVERIFY(c.value(5).toString().isEmpty());
    QVERIFY(c.value(6).toString().isEmpty());
    QVERIFY(c.value(7).toString().isEmpty()); // no look-up text until the name is entered
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ?"), {copy->clientGUID}), 2);
    // The preferred mark stays with the primary vendor.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Telephones WHERE ClientGUID = ? AND \"Default\" = ?"),
                   {copy->clientGUID, true}),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AddVendors WHERE HouseGUID = ? AND ClientGUID = ? AND \"GUID\" = ?"),
                   {house, copy->clientGUID, copy->addVendorGUID}),
             1);
    // // The new vendor is listed even though it has no name yet.
    QCOMPARE(AdditionalVendorNames(db(), house).size(), 1);

    // // An empty GUID and one that no client has both give an empty result. This unit is never
    // committed.
    db::Unit unit(m_dm->dbHollowmere());
    QVERIFY(!AddVendorFromPrimary(unit, QString(), house, QStringLiteral("HOL")));
    QVERIFY(!AddVendorFromPrimary(unit, QStringLiteral("{00000000-0000-0000-0000-000000000099}"), house,
                                  QStringLiteral("HOL")));
}

void TstVendorRules::addVendorFromPrimaryIsOneTransaction()
{
    QString primary;
    const QString house = addHouse(Money(), {}, &primary);
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", primary}, {"DeviceType", 2}, {"Address", "07700 900000"}});
    // // Counted after addHouse(), so the primary vendor's client is already included and any
    // increase would come from the copy.
    const int clients = count(QStringLiteral("SELECT COUNT(*) FROM Clients"));
    {
        // A unit left without its commit (a failure after the copy) keeps nothing.
        db::Unit unit(m_dm->dbHollowmere());
        // // The copy itself must succeed here; otherwise the unchanged counts below would prove
        // nothing.
        QVERIFY(AddVendorFromPrimary(unit, primary, house, QStringLiteral("HOL")));
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Clients")), clients);
    // // The one that remains is the primary vendor's own number, inserted above outside the unit.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Telephones")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AddVendors")), 0);
}

void TstVendorRules::clientReads()
{
    QString client;
    addHouse(Money(), {}, &client);
    // // Three stages: no e-mail at all, one without the preferred mark, then one with it. Only
    // the last counts as having a default.
    QVERIFY(!ClientHasDefaultEmail(db(), client));
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", client}, {"DeviceType", 4}, {"Address", "a@example.test"}, {"Default", false}});
    QVERIFY(!ClientHasDefaultEmail(db(), client));
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", client}, {"DeviceType", 4}, {"Address", "b@example.test"}, {"Default", true}});
    QVERIFY(ClientHasDefaultEmail(db(), client));
    // // An empty GUID answers false.
    QVERIFY(!ClientHasDefaultEmail(db(), QString()));

    QCOMPARE(ClientApplicantCount(db(), client), 0);
    // // An archived applicant is left out of the count, and the GUID found below must be that of
    // the live one.
    InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", client}, {"Archived", true}});
    QCOMPARE(ClientApplicantCount(db(), client), 0);
    const QString live = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", client}, {"Archived", false}});
    QCOMPARE(ClientApplicantCount(db(), client), 1);
    QCOMPARE(ClientApplicantGUID(db(), client), live);
    // // Builds text only: the old name and address come first, then the user's initials in
    // brackets.
    QCOMPARE(VendorChangedComment(QStringLiteral("Smith, 1 High Street"), QStringLiteral("JQP")),
             QStringLiteral("The vendor was changed from Smith, 1 High Street (JQP)"));
}

// // As the class is declared in this source file, its .moc file must be included here for the
// program to link.
QTEST_MAIN(TstVendorRules)
#include "tst_vendorrules.moc"
