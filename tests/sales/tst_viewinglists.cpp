/*
 * Runs the viewing lists, the viewing book report and the caller lookups on a test database and
 * compares what comes back with rows the tests put in themselves. Before a test or data row,
 * init() empties six tables and makes one property and one applicant, whose GUIDs the tests share
 * through house and prosp. The list queries arrive as an SqlFragment, text and parameters apart,
 * which column() or the test itself runs. Where the order of rows is not under test, both sides
 * are sorted before they are compared.
 */
#include "OfferFixture.h"
#include "platform/db/DbError.h"
#include "platform/db/GuidListTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/Unit.h"
#include "sales/lookups/LookupRules.h"
#include "sales/viewings/RepViewingBookFrm.h"
#include "sales/viewings/ViewingListRules.h"
#include "shell/main/MainQueries.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::viewings;
using namespace hlm::lookups;

namespace {
// A fixed day in place of the system date, so the ranges give the same rows whenever the tests
// run. Today.addDays(-10), for example, is 5 June 2026.
const QDate Today(2026, 6, 15);

// Returns one field of the result as text, in the order the engine delivers the rows. A NULL turns
// into an empty string, so "" in an expected list matches both NULL and empty text.
QStringList column(QSqlDatabase& db, const SqlFragment& f, const QString& name)
{
    QStringList out;
    QSqlQuery q = sql::exec(db, f.text, f.params);
    // A query that has just run stands before its first row, so the first next() moves onto it. An
    // empty result gives an empty list.
    while (q.next())
        out << q.value(name).toString();
    return out;
}
} // namespace

// Qt Test runs the private slots as tests and feeds a test from the slot of the same name ending
// in _data. The helpers stand under plain private, or they would be taken for tests too.
class TstViewingLists : public QObject {
    Q_OBJECT

private slots:
    // If this check fails, Qt Test skips the test functions, so none of them runs without a
    // started fixture.
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    // Runs again for each data row, not just once per test: the eight rows of callerByCategory()
    // start from eight newly made properties and applicants.
    void init();
    // Runs after a failed test as well, so begin() gets its end() even when a QCOMPARE has
    // returned early.
    void cleanup() { f.end(); }

    void guidListTableTakesAnyLength();
    void errorsList();
    void viewingBookRanges_data();
    void viewingBookRanges();
    void viewingBookNeedsVendorAndClient();
    void appStatusText();
    void reportHoldsExactlyTheList();
    void solicitorsInstructed_data();
    void solicitorsInstructed();
    void callerByCategory_data();
    void callerByCategory();
    void findEmailIgnoresCaseOnly();
    void injectionFindsNothing();

private:
    QString addViewing(const QString& house, const QString& prosp, const QDate& date, const QDate& entered,
                       const QVariantMap& extra = {});
    QString addClient(const QString& surname, int category, const QVariantMap& extra = {});
    test::OfferFixture f;
    // GUIDs of the property and applicant made by init(), which replaces them before the next test
    // or data row.
    QString house, prosp;
};

void TstViewingLists::init()
{
    f.begin();
    // Rows left in these tables could turn up in the lists, whose contents the tests compare
    // exactly. A table name cannot be a bound value, so it is put into the text from this fixed
    // list.
    for (const char* t : {"AutomatedViewings", "AddVendors", "AddProspects", "Surveys", "Surveyors", "Landlord"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    house = f.addProperty(QStringLiteral("5 Book Lane"));
    prosp = f.addApplicant(QStringLiteral("Able"));
}

// Adds a viewing and returns its GUID. The house, applicant and both dates come from the arguments
// even if extra names them too; the time and the five flags come from extra when it has them.
QString TstViewingLists::addViewing(const QString& h, const QString& p, const QDate& date, const QDate& entered,
                                    const QVariantMap& extra)
{
    QVariantMap row = extra;
    row.insert(QStringLiteral("HouseGUID"), h);
    row.insert(QStringLiteral("ProspGUID"), p);
    row.insert(QStringLiteral("Date"), date);
    // Reads the map's own value back, with 10:00 as the fallback: a Time given in extra stays, a
    // missing one becomes ten o'clock.
    row.insert(QStringLiteral("Time"), row.value(QStringLiteral("Time"), QTime(10, 0)));
    row.insert(QStringLiteral("DateEntered"), entered);
    // A flag missing from extra is written as false, so the row does not lean on the column's
    // default.
    for (const char* flag : {"AppointMade", "AppointConfirmed", "VendorInformed", "Cancelled", "Accompanied"})
        row.insert(QLatin1String(flag), row.value(QLatin1String(flag), false));
    return test::InsertRow(f.db(), QStringLiteral("Viewings"), row);
}

// Adds a client and returns its GUID, which the tests use as ClientGUID elsewhere. Surname,
// category and address text win over extra; "Law" gets the address text "Law, 9 High St".
QString TstViewingLists::addClient(const QString& surname, int category, const QVariantMap& extra)
{
    QVariantMap row = extra;
    row.insert(QStringLiteral("Surname"), surname);
    row.insert(QStringLiteral("Category"), category);
    row.insert(QStringLiteral("NameAndAddressString"), surname + QStringLiteral(", 9 High St"));
    return test::InsertRow(f.db(), QStringLiteral("Clients"), row);
}

void TstViewingLists::guidListTableTakesAnyLength()
{
    // Past both engines' limits on bound values in one statement.
    QStringList guids;
    for (int i = 0; i < 70000; ++i)
        guids << QUuid::createUuid().toString();
    // The list now has 70002 texts, but Fill() is to report 70000: the repeated first GUID counts
    // once and the text that is no GUID is left out.
    guids << guids.first() << QStringLiteral("not a guid");
    // The quotes are part of the name, because the counting queries below spell the table the same
    // way.
    db::TGuidListTable list(QStringLiteral("\"#TestList\""));
    QCOMPARE(list.Fill(f.db(), guids), 70000);
    // Counts in the table as well, since the number returned by Fill() does not by itself show
    // that the rows arrived.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"#TestList\"")), 70000);
    // Filled again: the old rows go.
    QCOMPARE(list.Fill(f.db(), guids.mid(0, 3)), 3);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"#TestList\"")), 3);
}

// One AutomatedViewings row with a message on each side gives two list rows, the vendor's first.
// The second viewing gives none: its house has no vendor to go with "lost", and its applicant
// message is empty.
void TstViewingLists::errorsList()
{
    // Both sides failed on one viewing; an applicant error on a property
    // without a vendor row; the vendor's client has an e-mail entry, the
    // applicant's none.
    const QString v1 = addViewing(house, prosp, Today.addDays(-1), Today.addDays(-3));
    // Inserted directly, because a property from addProperty() comes with a vendor and a vendor's
    // client.
    const QString bare = test::InsertRow(f.db(), QStringLiteral("Houses"),
                                         {{"AddressStringLower", "no vendor"}, {"Archived", false}});
    const QString v2 = addViewing(bare, prosp, Today.addDays(-2), Today.addDays(-3));
    // A sent time on the applicant's side, there to show at the end that clearing the vendor's
    // error leaves it alone.
    const QDateTime sent(Today.addDays(-1), QTime(9, 0));
    const QString av1 = test::InsertRow(f.db(), QStringLiteral("AutomatedViewings"),
                                        {{"ViewingGUID", v1}, {"VErrorMsg", "mailbox full"}, {"PErrorMsg", "no such user"},
                                         {"PConfEmailSent", sent}});
    test::InsertRow(f.db(), QStringLiteral("AutomatedViewings"),
                    {{"ViewingGUID", v2}, {"VErrorMsg", "lost"}, {"PErrorMsg", ""}});
    const QString vc = f.vendorClientOf(house);
    test::InsertRow(f.db(), QStringLiteral("Telephones"),
                    {{"ClientGUID", vc}, {"DeviceType", 4}, {"Address", "other@example.com"}, {"Default", false}});
    test::InsertRow(f.db(), QStringLiteral("Telephones"),
                    {{"ClientGUID", vc}, {"DeviceType", 4}, {"Address", "victor@example.com"}, {"Default", true}});

    // Holds the query and not its result: each column() call runs it afresh, which is why the same
    // q shows the change after the error is cleared.
    const SqlFragment q = AVErrorsSelect();
    QCOMPARE(column(f.db(), q, QStringLiteral("ErrorMsg")), (QStringList{"mailbox full", "no such user"}));
    QCOMPARE(column(f.db(), q, QStringLiteral("Email")), (QStringList{"victor@example.com", ""}));
    // The vendor's row carries the property's GUID here, the applicant's row the applicant's.
    QCOMPARE(column(f.db(), q, QStringLiteral("ThisGUID")), (QStringList{house, prosp}));

    {
        db::Unit unit(f.db());
        // The true picks the vendor's side: "mailbox full" goes and "no such user" stays.
        ClearViewingEmailError(unit, av1, true);
        unit.commit();
    }
    QCOMPARE(column(f.db(), q, QStringLiteral("ErrorMsg")), QStringList{"no such user"});
    QCOMPARE(f.value("SELECT PConfEmailSent FROM AutomatedViewings WHERE \"GUID\" = ?", {av1}).toDateTime(), sent);
}

void TstViewingLists::viewingBookRanges_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // 0 applies the range to the date entered, 1 to the date of the viewing.
    QTest::addColumn<int>("applied");
    QTest::addColumn<QStringList>("expected");
    // A entered 10 days ago for in 5 days; B entered today for 20 days ago.
    QTest::newRow("entered, both ends inclusive") << Today.addDays(-10) << Today << 0 << QStringList{"A", "B"};
    // A was entered on 5 June and falls out. B shows that a range of a single day includes that
    // day.
    QTest::newRow("entered, one day") << Today << Today << 0 << QStringList{"B"};
    // B's viewing on 26 May lies exactly on the lower bound; A's on 20 June is past the upper one.
    QTest::newRow("viewing date") << Today.addDays(-20) << Today << 1 << QStringList{"B"};
    // Here A's viewing on 20 June lies exactly on the upper bound.
    QTest::newRow("viewing date ahead") << Today << Today.addDays(5) << 1 << QStringList{"A"};
    // The bounds are not swapped: from 16 May to 15 June the list would hold both A and B, so an
    // empty list shows they were taken as given.
    QTest::newRow("from after to") << Today << Today.addDays(-30) << 0 << QStringList{};
}

void TstViewingLists::viewingBookRanges()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, applied);
    QFETCH(QStringList, expected);
    // Comments serves as the label by which the expected lists tell the two viewings apart.
    addViewing(house, prosp, Today.addDays(5), Today.addDays(-10), {{"Comments", "A"}});
    addViewing(house, prosp, Today.addDays(-20), Today, {{"Comments", "B"}});
    const SqlFragment q = ViewingBookSelect(from, to, applied == 0 ? TBookDate::Entered : TBookDate::Viewing);
    // Not sorted first, so the order counts: where both are listed, A, entered earlier, must come
    // before B.
    QCOMPARE(column(f.db(), q, QStringLiteral("Comments")), expected);
}

void TstViewingLists::viewingBookNeedsVendorAndClient()
{
    addViewing(house, prosp, Today, Today, {{"Comments", "listed"}});
    const QString bare = test::InsertRow(f.db(), QStringLiteral("Houses"),
                                         {{"AddressStringLower", "no vendor"}, {"Archived", false}});
    addViewing(bare, prosp, Today, Today, {{"Comments", "no vendor"}});
    // An applicant without a ClientGUID, so there is no client from which the list could take a
    // name.
    const QString lone = test::InsertRow(f.db(), QStringLiteral("Prospects"), {{"Archived", false}});
    addViewing(house, lone, Today, Today, {{"Comments", "no client"}});
    const SqlFragment q = ViewingBookSelect(Today, Today, TBookDate::Entered);
    QCOMPARE(column(f.db(), q, QStringLiteral("Comments")), QStringList{"listed"});
    // Surname, first names, salutation; the vendor's likewise.
    QCOMPARE(column(f.db(), q, QStringLiteral("ProspName")), QStringList{"Able Jane Mrs"});
    QCOMPARE(column(f.db(), q, QStringLiteral("VendFullName")), QStringList{"Vendor Victor Mr"});
}

void TstViewingLists::appStatusText()
{
    TPickList own(QStringLiteral("OwnStatusCombo"));
    own.Add(QStringLiteral("First time buyer"), 1);
    own.Add(QStringLiteral("Chain free"), 2);
    QCOMPARE(AppStatusText(own, 2), QStringLiteral("Chain free"));
    // A number missing from the list gives "Unknown" instead of an empty text.
    QCOMPARE(AppStatusText(own, 7), QStringLiteral("Unknown"));
    // A null value, as read from an empty column, ends the same way. No entry here has the number
    // 0, to which a null QVariant converts.
    QCOMPARE(AppStatusText(own, QVariant()), QStringLiteral("Unknown"));
    QCOMPARE(AppStatusText(TPickList(QStringLiteral("Empty")), 1), QStringLiteral("Unknown"));
}

void TstViewingLists::reportHoldsExactlyTheList()
{
    const QString a = addViewing(house, prosp, Today, Today, {{"Comments", "first"}});
    addViewing(house, prosp, Today, Today, {{"Comments", "not asked for"}});
    const QString c = addViewing(house, prosp, Today, Today, {{"Comments", "third"}});
    TRepViewingBookForm rep(nullptr, false);
    // The three viewings share house, applicant, day and time, so the GUIDs handed over are what
    // keeps the second one out.
    rep.OpenReport({a, c});
    QStringList seen;
    for (rep.qRep->First(); !rep.qRep->Eof(); rep.qRep->Next())
        seen << rep.qRep->FieldByName(QStringLiteral("Comments")).AsString();
    seen.sort();
    QCOMPARE(seen, (QStringList{"first", "third"}));
    // Both rows have the same applicant, so it does not matter on which of them the dataset stands
    // after the loop. The report puts the salutation first, where the viewing book list puts the
    // surname first.
    QCOMPARE(rep.qRep->FieldByName(QStringLiteral("ProspName")).AsString(), QStringLiteral("Mrs Jane Able"));
    QCOMPARE(rep.qRep->FieldByName(QStringLiteral("AppStatusString")).AsString(), QStringLiteral("Unknown"));
    rep.CloseReport();
}

void TstViewingLists::solicitorsInstructed_data()
{
    QTest::addColumn<bool>("applicants");
    QTest::addColumn<bool>("vendors");
    QTest::addColumn<bool>("withList");
    // The number before the colon is the side: 1 for the vendor, 2 for the applicant.
    QTest::addColumn<QStringList>("expected"); // AppVend:Property
    QTest::newRow("both sides") << true << true << false
                                << QStringList{"1:5 book lane", "1:own solicitor only", "2:5 book lane"};
    QTest::newRow("applicants") << true << false << false << QStringList{"2:5 book lane"};
    QTest::newRow("vendors") << false << true << false << QStringList{"1:5 book lane", "1:own solicitor only"};
    // Naming the properties brings in the archived one, which the rows without a list leave out.
    // "Own solicitor only" is not among those named and drops out.
    QTest::newRow("vendors of a list, archived inside") << false << true << true
                                                        << QStringList{"1:5 book lane", "1:archived"};
}

void TstViewingLists::solicitorsInstructed()
{
    QFETCH(bool, applicants);
    QFETCH(bool, vendors);
    QFETCH(bool, withList);
    QFETCH(QStringList, expected);
    // Supplies the firm's details checked on each row: Company as SolicitorCompany, and surname
    // with initials as "Law J".
    const QString firmClient = addClient(QStringLiteral("Law"), 2, {{"Company", "Law & Co"}, {"Initials", "J"}});
    const QString firm = test::InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", firmClient}});
    // The purchaser's client and the vendor's client of 5 Book Lane have the firm.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = ? WHERE \"GUID\" IN (?, ?)"),
              {firm, f.clientOfApplicant(prosp), f.vendorClientOf(house)});
    // Makes Able the purchaser of 5 Book Lane, the link behind the expected row "2:5 book lane".
    sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = ? WHERE \"GUID\" = ?"), {prosp, house});
    // An archived property with a vendor who has the firm.
    const QString archived = f.addProperty(QStringLiteral("Archived"), {{"Archived", true}});
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = ? WHERE \"GUID\" = ?"),
              {firm, f.vendorClientOf(archived)});
    // A vendor row with its own solicitor, its client none: listed.
    const QString own = f.addProperty(QStringLiteral("Own solicitor only"));
    // Sets the solicitor on the vendor row and not on the client, so the list has to look in both
    // places.
    sql::exec(f.db(), QStringLiteral("UPDATE Vendors SET SolicitorGUID = ? WHERE HouseGUID = ?"), {firm, own});
    // A sale-agreed property whose purchaser's client has no solicitor: no row.
    const QString other = f.addProperty(QStringLiteral("No solicitor"));
    const QString buyer = f.addApplicant(QStringLiteral("Nosol"));
    sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = ? WHERE \"GUID\" = ?"), {buyer, other});
    // Cleared explicitly, so the property stays out of the vendors' side whatever addProperty()
    // gave its client.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = NULL WHERE \"GUID\" = ?"),
              {f.vendorClientOf(other)});

    // Declared ahead of choice, which may keep a pointer to it and so must not outlive it.
    db::TGuidListTable list(QStringLiteral("\"#SolicitorHouses\""));
    TSolicitorsChoice choice{.applicants = applicants, .vendors = vendors};
    // Without a list, houses keeps its default and the result is not narrowed to named properties.
    if (withList) {
        list.Fill(f.db(), {house, archived, other});
        choice.houses = &list;
    }
    const SqlFragment q = SolicitorsInstructedSelect(choice);
    QStringList seen;
    QSqlQuery r = sql::exec(f.db(), q.text, q.params);
    while (r.next()) {
        seen << r.value(QStringLiteral("AppVend")).toString() + QLatin1Char(':') + r.value(QStringLiteral("Property")).toString();
        QCOMPARE(r.value(QStringLiteral("SolicitorCompany")).toString(), QStringLiteral("Law & Co"));
        QCOMPARE(r.value(QStringLiteral("SolicitorName")).toString(), QStringLiteral("Law J"));
    }
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

void TstViewingLists::callerByCategory_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // P marks a property and A an applicant, each followed by its reference.
    QTest::addColumn<QStringList>("rows"); // P:ref or A:ref
    // A plain client is found as vendor, additional vendor, applicant and additional applicant,
    // archived records included. The company is left out of the name, though the client has one.
    QTest::newRow("client") << 0 << "Mr Carl Caller" << "Existing Client"
                            << QStringList{"P:HOL0000001", "P:HOL0000002", "A:HOL0000005", "A:HOL0000006"};
    QTest::newRow("estate agent") << 1 << "Mr Carl Caller, Caller Ltd" << "Estate Agent" << QStringList{"A:HOL0000007"};
    // The solicitor acts for the vendor of property 3 and for applicant 7. The archived 4 and 8
    // have the same links and are left out, unlike in the client's list.
    QTest::newRow("solicitor") << 2 << "Mr Carl Caller, Caller Ltd" << "Solicitor"
                               << QStringList{"P:HOL0000003", "A:HOL0000007"};
    QTest::newRow("surveyor") << 3 << "Mr Carl Caller, Caller Ltd" << "Surveyor" << QStringList{"P:HOL0000003"};
    QTest::newRow("landlord") << 4 << "Mr Carl Caller, Caller Ltd" << "Landlord" << QStringList{"P:HOL0000003"};
    QTest::newRow("accountant") << 5 << "Mr Carl Caller, Caller Ltd" << "Accountant" << QStringList{};
    QTest::newRow("other") << 6 << "Mr Carl Caller, Caller Ltd" << "Others" << QStringList{};
    // A category outside the known ones gives empty texts and no rows, not an error.
    QTest::newRow("unknown") << 9 << "" << "" << QStringList{};
}

// Builds the same set of links whatever the category, so the differences between the expected
// lists come from the category passed to the lookups.
void TstViewingLists::callerByCategory()
{
    QFETCH(int, category);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QStringList, rows);
    const QString c = addClient(QStringLiteral("Caller"), category,
                                {{"Salutation", "Mr"}, {"FirstNames", "Carl"}, {"Company", "Caller Ltd"}});
    // Writes a known reference over the one addProperty() gave, so the expected lists can name it.
    // Table and column go into the text, as they cannot be bound; the values are bound.
    const auto ref = [this](const QString& table, const QString& guid, const QString& r) {
        sql::exec(f.db(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"GUID\" = ?")
                              .arg(table, table == QLatin1String("Houses") ? QStringLiteral("HouseRef")
                                                                           : QStringLiteral("ProspRef")),
                  {r, guid});
    };
    // As a client: vendor of 1 (and of the archived 2 as additional vendor),
    // applicant 5 and additional applicant of 6.
    const QString h1 = f.addProperty(QStringLiteral("One"));
    const QString h2 = f.addProperty(QStringLiteral("Two"), {{"Archived", true}});
    ref(QStringLiteral("Houses"), h1, QStringLiteral("HOL0000001"));
    ref(QStringLiteral("Houses"), h2, QStringLiteral("HOL0000002"));
    // Takes property One away from the client the fixture gave it and makes the caller its vendor.
    sql::exec(f.db(), QStringLiteral("UPDATE Vendors SET ClientGUID = ? WHERE HouseGUID = ?"), {c, h1});
    test::InsertRow(f.db(), QStringLiteral("AddVendors"), {{"ClientGUID", c}, {"HouseGUID", h2}});
    const QString p5 = test::InsertRow(f.db(), QStringLiteral("Prospects"),
                                       {{"ClientGUID", c}, {"ProspRef", "HOL0000005"}, {"Archived", false}});
    const QString p6 = f.addApplicant(QStringLiteral("Six"), {{"ProspRef", "HOL0000006"}, {"Archived", true}});
    test::InsertRow(f.db(), QStringLiteral("AddProspects"), {{"ClientGUID", c}, {"ProspGUID", p6}});
    Q_UNUSED(p5);
    // As a professional: property 3 (and archived 4) and applicant 7 (and archived 8).
    const QString h3 = f.addProperty(QStringLiteral("Three"));
    const QString h4 = f.addProperty(QStringLiteral("Four"), {{"Archived", true}});
    ref(QStringLiteral("Houses"), h3, QStringLiteral("HOL0000003"));
    ref(QStringLiteral("Houses"), h4, QStringLiteral("HOL0000004"));
    const QString p7 = f.addApplicant(QStringLiteral("Seven"), {{"ProspRef", "HOL0000007"}});
    const QString p8 = f.addApplicant(QStringLiteral("Eight"), {{"ProspRef", "HOL0000008"}, {"Archived", true}});
    // The caller gets a row in each of the four professional tables, so a lookup that read the
    // wrong one would find links and show up in the result.
    const QString ea = test::InsertRow(f.db(), QStringLiteral("EstateAgents"), {{"ClientGUID", c}});
    const QString sol = test::InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", c}});
    const QString sur = test::InsertRow(f.db(), QStringLiteral("Surveyors"), {{"ClientGUID", c}});
    const QString lan = test::InsertRow(f.db(), QStringLiteral("Landlord"), {{"ClientGUID", c}});
    // Estate agent and solicitor hang on the applicant's client. The vendors' clients below get a
    // solicitor but no estate agent from here, which is why the estate agent's list has no
    // property.
    for (const QString& p : {p7, p8})
        sql::exec(f.db(), QStringLiteral("UPDATE Clients SET EstateAgentGUID = ?, SolicitorGUID = ? WHERE \"GUID\" = ?"),
                  {ea, sol, f.clientOfApplicant(p)});
    for (const QString& h : {h3, h4}) {
        sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = ? WHERE \"GUID\" = ?"),
                  {sol, f.vendorClientOf(h)});
        test::InsertRow(f.db(), QStringLiteral("Surveys"), {{"HouseGUID", h}, {"SurveyorGUID", sur}});
        sql::exec(f.db(), QStringLiteral("UPDATE Houses SET LandlordGUID = ? WHERE \"GUID\" = ?"), {lan, h});
    }

    QCOMPARE(CallerName(f.db(), c, category), name);
    QCOMPARE(CallerCategoryText(category), caption);
    QStringList seen;
    for (const TCallerRow& r : CallerRows(f.db(), c, category))
        seen << (r.IsProp ? QStringLiteral("P:") : QStringLiteral("A:")) + r.Ref;
    // Compared unsorted: properties come before applicants, each group in order of reference.
    QCOMPARE(seen, rows);
}

void TstViewingLists::findEmailIgnoresCaseOnly()
{
    const QString agent = addClient(QStringLiteral("Agent"), 1);
    const QString client = addClient(QStringLiteral("Plain"), 0);
    // The agent's address goes in first, so an owner picked by order of entry would be the wrong
    // one.
    for (const QString& c : {agent, client})
        test::InsertRow(f.db(), QStringLiteral("Telephones"),
                        {{"ClientGUID", c}, {"DeviceType", 4}, {"Address", "Shared@Example.com"}, {"Detail", "Home"}});
    const std::optional<TEmailOwner> found = FindClientByEmail(f.db(), QStringLiteral("shared@EXAMPLE.com"));
    QVERIFY(found.has_value());
    // The plain client before the estate agent.
    QCOMPARE(found->ClientGUID, client);
    QCOMPARE(found->Category, 0);
    QVERIFY(!FindClientByEmail(f.db(), QStringLiteral("nobody@example.com")).has_value());
}

void TstViewingLists::injectionFindsNothing()
{
    // Has a quote and a second statement in it. As a bound value it is compared character by
    // character and matches no address.
    const QString evil = QStringLiteral("'; DROP TABLE Viewings; --");
    addViewing(house, prosp, Today, Today);
    QVERIFY(!FindClientByEmail(f.db(), evil).has_value());
    // A text that is no GUID never reaches the engine.
    QVERIFY_THROWS_EXCEPTION(DbError, CallerRows(f.db(), evil, 0));
    db::TGuidListTable list(QStringLiteral("\"#TestList\""));
    // Dropped like any other text that is no GUID, so the table stays empty and no error is
    // raised.
    QCOMPARE(list.Fill(f.db(), {evil}), 0);
    // The one viewing added above is still there, which also shows that the table exists.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Viewings")), 1);
}

// Supplies main(). The .moc include after it is needed because the class with Q_OBJECT is declared
// in a .cpp file.
QTEST_MAIN(TstViewingLists)
#include "tst_viewinglists.moc"
