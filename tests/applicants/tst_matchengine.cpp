/*
 * Runs the matching engine on small hand-built markets and checks which pairs come back, in both
 * directions: properties for applicants and applicants for properties. Two data tables drive the
 * rule-by-rule tests through FindMatches, where a row changes a few values of a default case. The
 * storing tests go through RunMatching, RecordMatches and ForgetMatches and then count rows in
 * Matches and Events, moving the fixture's clock where the day matters. Those counts hold only if
 * no other test's rows are present, so the fixture is started and stopped around each test while
 * the database is created once.
 */
#include "applicants/matching/MatchEngine.h"
#include "MatchFixture.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// Lets a QVariant carry the lists of wanted types and styles that the criteria maps hold.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Base for the dates of earlier events and for the steps of the clock, so that "the next day" is a
// fixed date.
const QDate Today(2026, 6, 15);

// Sorted as text, so a comparison does not depend on the order of the rows; "11 month mews"
// therefore comes before "9 rent row".
QStringList addresses(const TMatchList& list)
{
    QStringList out;
    for (const TMatchRow& r : list.rows)
        out << r.propertyText;
    out.sort();
    return out;
}

// The engine's property text is expected in lower case, while the tables keep readable capitals.
// Sorting comes after lowering because capitals would sort differently.
QStringList lower(QStringList l)
{
    for (QString& s : l)
        s = s.toLower();
    l.sort();
    return l;
}

} // namespace

class tst_MatchEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { f.createDatabase(); }
    void cleanupTestCase() { f.dropDatabase(); }
    // Qt Test calls init() and cleanup() around each data row too, so a row of a table sees only
    // the properties and applicants it created itself.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void propertiesForApplicant_data();
    void propertiesForApplicant();
    void vendorAndPreviousMatchesLeftOut();
    void applicantNotIncludedGetsNothing();
    void applicantsForProperty_data();
    void applicantsForProperty();
    void savedRequirementsFromTheReportGenerator();
    void matchesStoredOnceADay();
    void reportGeneratorDirections();
    void tickingRecordsAndUntickingForgets();
    void groupingAndFixedList();
    void propertyWithTwoVendorsListedOnce();

private:
    MatchFixture f;
};

// The applicant window's criteria against a small market.
void tst_MatchEngine::propertiesForApplicant_data()
{
    // A key missing from the criteria reads as zero, false or empty, and the sale type as 1, so a
    // row names only what it changes.
    QTest::addColumn<QVariantMap>("criteria");
    QTest::addColumn<int>("minTol");
    QTest::addColumn<int>("maxTol");
    QTest::addColumn<QStringList>("expected");

    const QVariantMap buyer{{"min", 200000}, {"max", 250000}};
    // Adds the buyer's price range without overwriting a price the row has set itself.
    auto with = [&](QVariantMap m) {
        for (auto it = buyer.cbegin(); it != buyer.cend(); ++it)
            if (!m.contains(it.key()))
                m.insert(it.key(), it.value());
        return m;
    };
    // What is for sale between 180,000 and 262,500, the range of 200,000 to 250,000 widened by 10
    // and 5 percent. Numbers 1 and 3 sit exactly on the edges; 2 and 4 miss them by one pound.
    const QStringList band{"1 High Street, Oxford", "3 Bridge Road, Witney", "5 Old Road, Headington, Oxford",
                           "6 Banbury Road, Kidlington, Oxford"};
    QTest::newRow("tolerances 10 and 5: 180,000 to 262,500 included") << buyer << 10 << 5 << band;
    // Without tolerance the range is 200,000 to 250,000, which leaves 220,000 and 230,000.
    QTest::newRow("no tolerance") << buyer << 0 << 0
                                  << QStringList{"5 Old Road, Headington, Oxford", "6 Banbury Road, Kidlington, Oxford"};
    // Number 7 is well inside the range at 200,000 and is held back by its status alone, so
    // ticking the box adds just that one. The next row does the same for number 8.
    QTest::newRow("sale agreed ticked") << with({{"sa", true}}) << 10 << 5
                                        << band + QStringList{"7 O'Neill Close, Oxford"};
    QTest::newRow("under offer ticked") << with({{"uo", true}}) << 10 << 5
                                        << band + QStringList{"8 Under_Way 50%, Oxford"};
    // Rents are compared by the year: 1,000 a month is 12,000, exactly the limit, 230 a week is
    // 11,960 and 240 a week 12,480.
    QTest::newRow("tenant 1,000 a month: 230 a week in, 240 out")
        << QVariantMap{{"min", 0}, {"max", 1000}, {"saleType", 3}} << 0 << 0
        << QStringList{"11 Month Mews, Oxford", "9 Rent Row, Oxford"};
    // The four have 3, 4, 3 and 3 bedrooms, so all stay; the exact row below loses Bridge Road
    // with its 4.
    QTest::newRow("3 bedrooms or more") << with({{"beds", 3}}) << 10 << 5 << band;
    QTest::newRow("exactly 3 bedrooms") << with({{"beds", 3}, {"exact", true}}) << 10 << 5
                                        << QStringList{"1 High Street, Oxford", "5 Old Road, Headington, Oxford",
                                                       "6 Banbury Road, Kidlington, Oxford"};
    QTest::newRow("2 bathrooms or more") << with({{"baths", 2}}) << 10 << 5 << QStringList{"3 Bridge Road, Witney"};
    // Wanted values of one class are alternatives. Old Road, of type 4, drops out.
    QTest::newRow("two of four types") << with({{"class1", QVariant::fromValue(QList<int>{1, 3})}}) << 10 << 5
                                       << QStringList{"1 High Street, Oxford", "3 Bridge Road, Witney",
                                                      "6 Banbury Road, Kidlington, Oxford"};
    // Only number 6 has a style. Once a style is wanted, a property without one does not pass.
    QTest::newRow("style wanted: properties without one out")
        << with({{"class2", QVariant::fromValue(QList<int>{2})}}) << 10 << 5
        << QStringList{"6 Banbury Road, Kidlington, Oxford"};
    QTest::newRow("Oxford") << with({{"area", "Oxford"}}) << 10 << 5
                            << QStringList{"1 High Street, Oxford", "5 Old Road, Headington, Oxford",
                                           "6 Banbury Road, Kidlington, Oxford"};
    // Lines are alternatives and case is ignored, so "witney" finds Witney. The line break here is
    // a carriage return and a line feed, and the return must not stick to the first word.
    QTest::newRow("Oxford / Witney on two lines") << with({{"area", "Oxford\r\nwitney"}}) << 10 << 5 << band;
    QTest::newRow("Oxford AND NOT Headington")
        << with({{"area", "Oxford AND NOT Headington"}}) << 10 << 5
        << QStringList{"1 High Street, Oxford", "6 Banbury Road, Kidlington, Oxford"};
    // Unlike a line break, a semicolon asks for both words: numbers 1 and 5 are in Oxford but lack
    // Kidlington.
    QTest::newRow("Oxford;Kidlington") << with({{"area", "Oxford;Kidlington"}}) << 10 << 5
                                       << QStringList{"6 Banbury Road, Kidlington, Oxford"};
    // Quotes keep a phrase with a blank in it together as one term.
    QTest::newRow("quoted words") << with({{"area", "\"Banbury Road\" OR \"Bridge Road\""}}) << 10 << 5
                                  << QStringList{"3 Bridge Road, Witney", "6 Banbury Road, Kidlington, Oxford"};
    // The apostrophe has to reach the database as plain text and not end a string there. The one
    // address containing it is sale agreed, hence the tick.
    QTest::newRow("a single apostrophe") << with({{"area", "'"}, {"sa", true}}) << 10 << 5
                                         << QStringList{"7 O'Neill Close, Oxford"};
    // Taken literally, this pair of characters is in none of the four addresses; as wildcards it
    // accepts any text that is not empty, so all four stay.
    QTest::newRow("%_ are wildcards") << with({{"area", "%_"}}) << 10 << 5 << band;
    // Number 8 is the one address with 50 in it and is under offer, so that box has to be ticked
    // for it to appear.
    QTest::newRow("a word with 50%") << with({{"area", "50%"}, {"uo", true}}) << 10 << 5
                                     << QStringList{"8 Under_Way 50%, Oxford"};
    // Blank parts are dropped and the condition vanishes with them, instead of becoming one that
    // no address meets.
    QTest::newRow("only ; and blanks: no area condition") << with({{"area", " ; ;"}}) << 10 << 5 << band;
}

void tst_MatchEngine::propertiesForApplicant()
{
    QFETCH(QVariantMap, criteria);
    QFETCH(int, minTol);
    QFETCH(int, maxTol);
    QFETCH(QStringList, expected);

    // The price is added to whatever other columns the property is given.
    auto prop = [&](const char* address, int price, QVariantMap extra = {}) {
        extra.insert(QStringLiteral("AskPrice"), price);
        f.property(QString::fromUtf8(address), extra);
    };
    prop("1 High Street, Oxford", 180000, {{"NumBeds", 3}, {"ClassVal01", 1}, {"NumBaths", 1}});
    prop("2 Mill Lane, Oxford", 179999, {{"NumBeds", 2}, {"ClassVal01", 2}});
    prop("3 Bridge Road, Witney", 262500, {{"NumBeds", 4}, {"ClassVal01", 3}, {"NumBaths", 2}});
    prop("4 Church Lane, Witney", 262501, {{"NumBeds", 3}, {"ClassVal01", 1}});
    prop("5 Old Road, Headington, Oxford", 220000, {{"NumBeds", 3}, {"ClassVal01", 4}});
    prop("6 Banbury Road, Kidlington, Oxford", 230000, {{"NumBeds", 3}, {"ClassVal01", 1}, {"ClassVal02", 2}});
    prop("7 O'Neill Close, Oxford", 200000, {{"SaleStatusInt", 4}});
    prop("8 Under_Way 50%, Oxford", 210000, {{"SaleStatusInt", 10}});
    prop("9 Rent Row, Oxford", 230, {{"SaleTypeInt", 2}});
    prop("10 Dear Row, Oxford", 240, {{"SaleTypeInt", 2}});
    prop("11 Month Mews, Oxford", 1000, {{"SaleTypeInt", 3}});
    // Priced inside the range like the archived one below, so status and archiving alone keep
    // these two out, in every row of the table.
    prop("12 Withdrawn Way, Oxford", 200000, {{"SaleStatusInt", 6}});
    prop("13 Archived Alley, Oxford", 200000, {{"Archived", true}});

    TPropertyCriteria c;
    c.minPrice = Money::fromPounds(criteria.value("min").toLongLong());
    c.maxPrice = Money::fromPounds(criteria.value("max").toLongLong());
    c.saleType = criteria.value("saleType", 1).toInt();
    c.beds = criteria.value("beds").toInt();
    c.baths = criteria.value("baths").toInt();
    c.exactMatch = criteria.value("exact").toBool();
    c.includeSaleAgreed = criteria.value("sa").toBool();
    c.includeUnderOffer = criteria.value("uo").toBool();
    c.areaText = criteria.value("area").toString();
    // A class is entered only when the row names it, so a class without a wish stays absent and is
    // not passed as an empty list.
    for (int cls : {1, 2}) {
        const QVariant v = criteria.value(QStringLiteral("class%1").arg(cls));
        if (v.isValid())
            c.classes[cls] = v.value<QList<int>>();
    }
    TMatchArgs args;
    // With this flag off, houseList holds applicants' GUIDs despite its name.
    args.houseListIsProps = false;
    args.houseList = {f.applicant(QStringLiteral("Buyer"))};
    // Criteria passed here count in place of the applicant's saved requirements, which is why the
    // applicant is created with a name only.
    args.passed = c;
    args.fromScreen = stAppMatches;
    const TMatchList list = FindMatches(f.db(), args, f.settings(minTol, maxTol));
    QCOMPARE(addresses(list), lower(expected));
    // One applicant matched from the applicant screen gives a list grouped by applicant that shows
    // asking prices. applicantsForProperty() expects the reverse of both.
    QCOMPARE(list.grouping, TMatchGrouping::ByApplicant);
    QVERIFY(list.singleApplicant);
    QVERIFY(list.showAskPrice);
}

// Three properties of the same price, so price cannot separate them: one is sold by the buyer
// himself, one was matched 30 days ago and one is new.
void tst_MatchEngine::vendorAndPreviousMatchesLeftOut()
{
    const QString buyerClient = f.client(QStringLiteral("Buyer"));
    const QString own = f.property(QStringLiteral("1 Own House"), {{"AskPrice", 200000}}, buyerClient);
    const QString earlier = f.property(QStringLiteral("2 Seen Before"), {{"AskPrice", 200000}});
    const QString fresh = f.property(QStringLiteral("3 New One"), {{"AskPrice", 200000}});
    // Giving the applicant the same client as the first property's vendor is what makes him the
    // vendor of his own match.
    const QString prosp = f.applicant(QStringLiteral("Buyer"), {}, {}, buyerClient);
    // An event of type 8 marks the pair as matched before; it needs no row in Matches for that.
    InsertRow(f.db(), QStringLiteral("Events"), {{"HouseGUID", earlier}, {"ProspGUID", prosp}, {"EventType", 8},
                                                 {"Date", Today.addDays(-30)}});
    TPropertyCriteria c;
    c.maxPrice = Money::fromPounds(300000);
    TMatchArgs args;
    args.houseListIsProps = false;
    args.houseList = {prosp};
    args.passed = c;

    // Both flags are needed to drop the earlier match. The buyer's own house stays out whatever
    // they say, as the second call shows.
    args.storeMatches = true;
    args.excludePreviousMatches = true;
    QCOMPARE(addresses(FindMatches(f.db(), args, f.settings())), QStringList{"3 new one"});
    // Earlier matches are left out only where matches are stored.
    args.storeMatches = false;
    QCOMPARE(addresses(FindMatches(f.db(), args, f.settings())), (QStringList{"2 seen before", "3 new one"}));
    Q_UNUSED(own);
    Q_UNUSED(fresh);
}

// The price of 100 fits the limit of 1,000 both in the passed criteria and in the saved
// requirements, so IncInSearch alone decides. Both routes are tried.
void tst_MatchEngine::applicantNotIncludedGetsNothing()
{
    f.property(QStringLiteral("1 Any Road"), {{"AskPrice", 100}});
    TMatchArgs args;
    args.houseListIsProps = false;
    args.houseList = {f.applicant(QStringLiteral("Out"), {{"IncInSearch", false}, {"MaxPrice", 1000}})};
    args.passed = TPropertyCriteria{.maxPrice = Money::fromPounds(1000)};
    const TMatchList list = FindMatches(f.db(), args, f.settings());
    QVERIFY(list.rows.isEmpty());
    // An applicant who is left out does not count as handled either.
    QCOMPARE(list.counted, 0);
    // Without passed criteria the engine turns to the saved requirements, which must respect the
    // flag as well.
    args.passed.reset();
    QVERIFY(FindMatches(f.db(), args, f.settings()).rows.isEmpty());
}

// One property against one applicant a row; the property at 200,000, 3 bedrooms,
// type 1 (House) unless the row says otherwise.
void tst_MatchEngine::applicantsForProperty_data()
{
    // A row changes the property, the applicant or the call's options. Tolerances missing from the
    // options are zero.
    QTest::addColumn<QVariantMap>("house");
    QTest::addColumn<QVariantMap>("prosp");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<bool>("matched");

    const QVariantMap none;
    const QVariantMap band{{"MinPrice", 200000}, {"MaxPrice", 300000}};
    const QVariantMap tol{{"minTol", 10}, {"maxTol", 10}};
    // The trailing underscore is needed because "and" is an operator in C++. The second map wins
    // where both have a key, the opposite of with() in the other table.
    auto and_ = [](QVariantMap a, const QVariantMap& b) {
        for (auto it = b.cbegin(); it != b.cend(); ++it)
            a.insert(it.key(), it.value());
        return a;
    };
    // With 10 percent each way, 200,000 to 300,000 becomes 180,000 to 330,000; the rows here test
    // both edges and one pound beyond them.
    QTest::newRow("180,000 at the lower edge") << QVariantMap{{"AskPrice", 180000}} << band << tol << true;
    QTest::newRow("179,999 below") << QVariantMap{{"AskPrice", 179999}} << band << tol << false;
    QTest::newRow("330,000 at the upper edge") << QVariantMap{{"AskPrice", 330000}} << band << tol << true;
    // In this direction the price is rounded to whole pounds first, halves to the even one, so
    // 330,000.50 counts as 330,000 and is still in.
    QTest::newRow("330,000.50 rounds to even: in") << QVariantMap{{"AskPrice", 330000.5}} << band << tol << true;
    QTest::newRow("330,001 above") << QVariantMap{{"AskPrice", 330001}} << band << tol << false;
    // By the year the tenant's range is 12,000 to 14,400, with tolerance 10,800 to 15,840. A
    // weekly 250 makes 13,000 and fits; 320 makes 16,640 and does not.
    const QVariantMap tenant{{"MinPrice", 1000}, {"MaxPrice", 1200}, {"SaleTypeInt", 3}};
    QTest::newRow("250 a week for 1,000 to 1,200 a month: in")
        << QVariantMap{{"AskPrice", 250}, {"SaleTypeInt", 2}} << tenant << tol << true;
    QTest::newRow("320 a week: out") << QVariantMap{{"AskPrice", 320}, {"SaleTypeInt", 2}} << tenant << tol << false;
    QTest::newRow("a buyer never gets a letting") << QVariantMap{{"AskPrice", 250}, {"SaleTypeInt", 2}} << band << tol
                                                  << false;
    // A property without an asking price skips the price test, however high the applicant's
    // minimum.
    QTest::newRow("no asking price: any range") << QVariantMap{{"AskPrice", 0}}
                                                << QVariantMap{{"MinPrice", 900000}, {"MaxPrice", 950000}} << none
                                                << true;
    // The default property costs 200,000, exactly the lower end of the range, so rows with no
    // options pass on price without any tolerance.
    QTest::newRow("0 bedrooms: any") << none << and_(band, {{"NumBeds", 0}}) << none << true;
    QTest::newRow("2 bedrooms or more") << none << and_(band, {{"NumBeds", 2}}) << none << true;
    QTest::newRow("exactly 2 bedrooms") << none << and_(band, {{"NumBeds", 2}, {"ExactMatch", true}}) << none
                                        << false;
    QTest::newRow("4 garages") << none << and_(band, {{"NumGarage", 4}}) << none << false;
    // An empty "classes" means no type is ticked. Leaving the key out is different: the applicant
    // then gets types 1 and 2.
    QTest::newRow("no type ticked: a typed property is not offered") << none << band << QVariantMap{{"classes", ""}}
                                                                    << false;
    QTest::newRow("House ticked") << none << band << QVariantMap{{"classes", "1:1"}} << true;
    QTest::newRow("Flat ticked") << none << band << QVariantMap{{"classes", "1:2"}} << false;
    // Only a property with a known type demands that the applicant wants it; 0 here and 9 in the
    // next row demand nothing.
    QTest::newRow("untyped property: no type condition") << QVariantMap{{"ClassVal01", 0}} << band
                                                         << QVariantMap{{"classes", ""}} << true;
    QTest::newRow("an unknown type: no condition") << QVariantMap{{"ClassVal01", 9}} << band
                                                   << QVariantMap{{"classes", ""}} << true;
    // The address contains FLAT, yet KENT is found, and one alternative that holds is enough.
    QTest::newRow("KENT or NOT FLAT: a property in Kent")
        << QVariantMap{{"address", "3 Hill Road, Flat 2, Kent"}} << and_(band, {{"SearchString", "kent\nNOT FLAT"}})
        << none << true;
    // Neither alternative holds: no KENT, and FLAT is found in the street's name, since the search
    // looks at the text and not at the property's type.
    QTest::newRow("KENT or NOT FLAT: a flat in Surrey")
        << QVariantMap{{"address", "1 Flat Lane, Surrey"}} << and_(band, {{"SearchString", "kent\nNOT FLAT"}})
        << none << false;
    QTest::newRow("KENT or NOT FLAT: a house in Surrey")
        << QVariantMap{{"address", "2 The Road, Surrey"}} << and_(band, {{"SearchString", "kent\nNOT FLAT"}})
        << none << true;
    QTest::newRow("the free text ; alone") << none << and_(band, {{"SearchString", ";"}}) << none << true;
    // The option makes the property's vendor the applicant's client too.
    QTest::newRow("the vendor himself") << none << band << QVariantMap{{"vendor", true}} << false;
    QTest::newRow("not included") << none << and_(band, {{"IncInSearch", false}}) << none << false;
    QTest::newRow("archived") << none << and_(band, {{"Archived", true}}) << none << false;
    QTest::newRow("another negotiator's") << none << and_(band, {{"NegotiatorGUID", "{00000000-0000-0000-0000-000000000001}"}})
                                          << QVariantMap{{"negotiator", "{00000000-0000-0000-0000-000000000002}"}}
                                          << false;
    QTest::newRow("the negotiator's own") << none << and_(band, {{"NegotiatorGUID", "{00000000-0000-0000-0000-000000000002}"}})
                                          << QVariantMap{{"negotiator", "{00000000-0000-0000-0000-000000000002}"}}
                                          << true;
    // With branches chosen, the applicant's managing branch has to be one of them; WIT is in the
    // list, OXF is not.
    QTest::newRow("managed by another branch") << none << and_(band, {{"ManagingMnem", "OXF"}})
                                               << QVariantMap{{"branches", "HOL,WIT"}} << false;
    QTest::newRow("managed by a chosen branch") << none << and_(band, {{"ManagingMnem", "WIT"}})
                                                << QVariantMap{{"branches", "HOL,WIT"}} << true;
    // Where other branches' applicants may not be seen, the letters that open the applicant's
    // reference decide: HOL passes as this branch, OXF does not.
    QTest::newRow("another branch's applicant, unseen") << none << and_(band, {{"ProspRef", "OXF0000001"}})
                                                        << QVariantMap{{"noOtherBranches", true}} << false;
    QTest::newRow("this branch's applicant") << none << and_(band, {{"ProspRef", "HOL0000001"}})
                                             << QVariantMap{{"noOtherBranches", true}} << true;
    QTest::newRow("status left out") << none << and_(band, {{"OwnStatusInt", 2}})
                                     << QVariantMap{{"excluded", "2,3"}} << false;
    QTest::newRow("status kept") << none << and_(band, {{"OwnStatusInt", 1}}) << QVariantMap{{"excluded", "2,3"}}
                                 << true;
    // As soon as any status is excluded, an applicant without a status is left out as well, though
    // he has none of those listed.
    QTest::newRow("no status, some left out") << none << band << QVariantMap{{"excluded", "2"}} << false;
    // Sale agreed needs forcing here, while under offer passes without an option. In the applicant
    // window's criteria both have to be ticked.
    QTest::newRow("sale agreed property") << QVariantMap{{"SaleStatusInt", 4}} << band << none << false;
    QTest::newRow("sale agreed, forced") << QVariantMap{{"SaleStatusInt", 4}} << band << QVariantMap{{"force", true}}
                                         << true;
    QTest::newRow("under offer") << QVariantMap{{"SaleStatusInt", 10}} << band << none << true;
}

// One property meets one applicant, so the list has one row or none, and a failure points at the
// rule its row names.
void tst_MatchEngine::applicantsForProperty()
{
    QFETCH(QVariantMap, house);
    QFETCH(QVariantMap, prosp);
    QFETCH(QVariantMap, options);
    QFETCH(bool, matched);

    // Values from the row replace these defaults. The address is kept out of the map because it
    // goes to the fixture as a separate argument.
    QVariantMap h{{"AskPrice", 200000}, {"NumBeds", 3}, {"ClassVal01", 1}};
    for (auto it = house.cbegin(); it != house.cend(); ++it)
        if (it.key() != QLatin1String("address"))
            h.insert(it.key(), it.value());
    const QString vendor = f.client(QStringLiteral("Vendor"));
    const QString guid = f.property(house.value("address", "1 High Street, Oxford").toString(), h, vendor);
    // Each entry is a class and a value joined by a colon: "1:2" becomes class 1, value 2.
    QList<QPair<int, int>> classes;
    for (const QString& c : options.value("classes").toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        classes << qMakePair(c.section(QLatin1Char(':'), 0, 0).toInt(), c.section(QLatin1Char(':'), 1, 1).toInt());
    if (!options.contains("classes"))
        classes << qMakePair(1, 1) << qMakePair(1, 2);
    f.applicant(QStringLiteral("Hopeful"), prosp, classes, options.value("vendor").toBool() ? vendor : QString());

    TMatchArgs args;
    args.houseList = {guid};
    args.negotiatorGUID = options.value("negotiator").toString();
    args.branches = options.value("branches").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& s : options.value("excluded").toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        args.excludedOwnStatuses << s.toInt();
    args.forceSaleAgreed = options.value("force").toBool();
    TMatchSettings s = f.settings(options.value("minTol").toInt(), options.value("maxTol").toInt());
    s.canViewOtherBranchesApps = !options.value("noOtherBranches").toBool();
    const TMatchList list = FindMatches(f.db(), args, s);
    QCOMPARE(list.rows.size(), matched ? 1 : 0);
    QCOMPARE(list.grouping, TMatchGrouping::ByProperty);
    QVERIFY(!list.groupFooters);
    QVERIFY(!list.showAskPrice);
}

// Without the window's conditions the saved requirements count, compared exactly.
void tst_MatchEngine::savedRequirementsFromTheReportGenerator()
{
    // Able's 200,000 to 300,000 widens to 180,000 to 315,000, so 1 and 4 lie on the edges. Number
    // 3 is a penny over and stays out, as prices are not rounded in this direction. Number 2 has
    // the right price but a type Able does not want.
    f.property(QStringLiteral("1 Edge"), {{"AskPrice", 180000}, {"ClassVal01", 1}});
    f.property(QStringLiteral("2 Flat"), {{"AskPrice", 200000}, {"ClassVal01", 2}});
    f.property(QStringLiteral("3 Over"), {{"AskPrice", 315000.01}, {"ClassVal01", 1}});
    f.property(QStringLiteral("4 Upper"), {{"AskPrice", 315000}, {"ClassVal01", 3}});
    const QString a = f.applicant(QStringLiteral("Able"), {{"MinPrice", 200000}, {"MaxPrice", 300000}},
                                  {{1, 1}, {1, 3}, {1, 99}});
    // Baker's range widens to 171,000 to 220,500, and with no type wished for he gets both the
    // first and the second property.
    const QString b = f.applicant(QStringLiteral("Baker"), {{"MinPrice", 190000}, {"MaxPrice", 210000}});
    TMatchArgs args;
    args.houseListIsProps = false;
    // Passed in reverse, so that the order by name cannot simply come from the order of the call.
    args.houseList = {b, a};
    const TMatchList list = FindMatches(f.db(), args, f.settings(10, 5));
    QStringList pairs;
    for (const TMatchRow& r : list.rows)
        pairs << r.applicantText.section(QLatin1Char(','), 0, 0) + QLatin1Char('/') + r.propertyText;
    // In the order of the applicants' names; a value no class has is no wish.
    QCOMPARE(pairs, (QStringList{"Able/1 edge", "Able/4 upper", "Baker/1 edge", "Baker/2 flat"}));
    // Counts the two applicants, not the four rows.
    QCOMPARE(list.counted, 2);
    QCOMPARE(list.grouping, TMatchGrouping::ByProperty);
    QVERIFY(!list.singleApplicant);
}

void tst_MatchEngine::matchesStoredOnceADay()
{
    const QString house = f.property(QStringLiteral("1 Any Road"), {{"AskPrice", 100000}});
    const QString prosp = f.applicant(QStringLiteral("Keen"), {{"MaxPrice", 200000}});
    // A second applicant of the same means, so each run has two rows while the checks below follow
    // one of them.
    f.applicant(QStringLiteral("Other"), {{"MaxPrice", 200000}});
    TMatchArgs args;
    args.houseList = {house};
    args.storeMatches = true;
    args.fromScreen = stHousesMatch;
    QCOMPARE(RunMatching(args, f.settings()).rows.size(), 2);
    args.fromScreen = stReportsMatchingAppsToProps;
    // Running again on the same day from another screen still returns both rows but stores nothing
    // more, and the first screen stays on record.
    QCOMPARE(RunMatching(args, f.settings()).rows.size(), 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE ProspGUID = ?"), {prosp}), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT FromScreen FROM Matches WHERE ProspGUID = ?"), {prosp}), int(stHousesMatch));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventType = 8 AND ProspGUID = ?"), {prosp}), 1);
    // Named as the event service names an applicant.
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT ProspName FROM Events WHERE ProspGUID = ?"), {prosp}).toString(),
             QStringLiteral("Mr K Keen (Hollowmere Central)"));

    // The next day: left out when earlier matches are to be, else matched again.
    f.clock->set(QDateTime(Today.addDays(1), QTime(9, 0)));
    args.excludePreviousMatches = true;
    QVERIFY(RunMatching(args, f.settings()).rows.isEmpty());
    args.excludePreviousMatches = false;
    QCOMPARE(RunMatching(args, f.settings()).rows.size(), 2);
    // Two applicants on two days. The run that left out earlier matches added none.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches")), 4);

    // Kept for when the letter goes: nothing recorded now.
    f.clock->set(QDateTime(Today.addDays(2), QTime(9, 0)));
    // With this setting the run returns its rows as before but stores nothing, though it is a new
    // day and another two would otherwise be due.
    TMatchSettings later = f.settings();
    later.newMatchingMethod = true;
    QCOMPARE(RunMatching(args, later).rows.size(), 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches")), 4);
}

void tst_MatchEngine::reportGeneratorDirections()
{
    // The report generator's two directions: its selected properties (screen 9)
    // and its selected applicants on their saved requirements (screen 10).
    const QString house = f.property(QStringLiteral("1 Any Road"), {{"AskPrice", 100000}});
    const QString prosp = f.applicant(QStringLiteral("Keen"), {{"MaxPrice", 200000}});
    TMatchArgs apps;
    apps.houseList = {house};
    apps.storeMatches = true;
    apps.fromScreen = stReportsMatchingAppsToProps;
    QCOMPARE(RunMatching(apps, f.settings()).rows.size(), 1);
    // The second run finds the same pair. On the same day it would not be stored again and no row
    // for screen 10 would exist, so the clock has to move on.
    f.clock->set(QDateTime(Today.addDays(1), QTime(9, 0)));
    TMatchArgs props;
    props.houseListIsProps = false;
    props.houseList = {prosp};
    props.storeMatches = true;
    props.fromScreen = stReportsMatchingPropsToApps;
    const TMatchList found = RunMatching(props, f.settings());
    QCOMPARE(found.rows.size(), 1);
    QCOMPARE(found.rows.first().houseGUID, house);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE FromScreen = 9")), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE FromScreen = 10")), 1);
}

// Goes through the two calls behind a tick on a single pair: ForgetMatches removes what is
// recorded and RecordMatches writes it anew.
void tst_MatchEngine::tickingRecordsAndUntickingForgets()
{
    const QString house = f.property(QStringLiteral("1 Any Road"), {{"AskPrice", 100000}});
    const QString prosp = f.applicant(QStringLiteral("Keen"), {{"MaxPrice", 200000}});
    InsertRow(f.db(), QStringLiteral("Events"), {{"HouseGUID", house}, {"ProspGUID", prosp}, {"EventType", 8},
                                                 {"Date", Today.addDays(-3)}});
    TMatchRow row;
    row.houseGUID = house;
    row.prospGUID = prosp;
    // The event is three days old, so forgetting is not limited to today's matches.
    ForgetMatches({row});
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events")), 0);
    // The same pair passed twice is recorded once.
    RecordMatches({row, row}, stAppManuallyAdded);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventType = 8")), 1);
    // The count helper returns the first value of the query, which here is the screen of the one
    // stored row.
    QCOMPARE(f.count(QStringLiteral("SELECT FromScreen FROM Matches")), int(stAppManuallyAdded));
}

// Applicants named by the caller skip the tests for inclusion and archiving that would rule out
// both of these, but the properties are still tested.
void tst_MatchEngine::groupingAndFixedList()
{
    const QString h1 = f.property(QStringLiteral("1 First"), {{"AskPrice", 100000}});
    const QString h2 = f.property(QStringLiteral("2 Agreed"), {{"AskPrice", 100000}, {"SaleStatusInt", 4}});
    const QString a = f.applicant(QStringLiteral("Able"), {{"MaxPrice", 200000}, {"IncInSearch", false}});
    const QString b = f.applicant(QStringLiteral("Baker"), {{"MaxPrice", 200000}, {"Archived", true}});
    TMatchArgs args;
    args.houseList = {h1, h2};
    args.fixedApplicants = {a, b};
    const TMatchList fixed = FindMatches(f.db(), args, f.settings());
    // Untested applicants, but only available properties.
    QCOMPARE(fixed.rows.size(), 2);
    // One property is counted although it has two rows: the sale agreed one drops out and the
    // other pairs with both applicants.
    QCOMPARE(fixed.counted, 1);
    QVERIFY(!fixed.groupFooters);
    QVERIFY(!fixed.rows.at(0).clientGUID.isEmpty());
    // With only the sale agreed property left there is nothing to pair the fixed applicants with.
    args.houseList = {h2};
    QVERIFY(FindMatches(f.db(), args, f.settings()).rows.isEmpty());
}

// Two vendors on a property must not double its row, so one of them has to be picked, and the same
// one each time.
void tst_MatchEngine::propertyWithTwoVendorsListedOnce()
{
    const QString first = QStringLiteral("{00000000-0000-0000-0000-00000000000A}");
    const QString second = QStringLiteral("{00000000-0000-0000-0000-00000000000B}");
    // Inserted directly because the vendors are added by hand below. The address therefore has to
    // be given in lower case here.
    const QString house = InsertRow(f.db(), QStringLiteral("Houses"),
                                    {{"AskPrice", 100000}, {"SaleTypeInt", 1}, {"SaleStatusInt", 1},
                                     {"AddressStringLower", "1 shared house"}});
    // The vendor with the higher GUID goes in first, so the expected "First" follows from the
    // lower GUID and not from the order of insertion.
    InsertRow(f.db(), QStringLiteral("Vendors"), {{"GUID", second}, {"HouseGUID", house}, {"ClientGUID", f.client("Second")}});
    InsertRow(f.db(), QStringLiteral("Vendors"), {{"GUID", first}, {"HouseGUID", house}, {"ClientGUID", f.client("First")}});
    const QString buyer = f.client(QStringLiteral("Buyer"));
    // Contacts of type 4 supply the email and type 2 the mobile number. The address marked as
    // preferred wins although another was added before it.
    f.contact(buyer, 4, QStringLiteral("second@example.com"));
    f.contact(buyer, 4, QStringLiteral("preferred@example.com"), true);
    f.contact(buyer, 2, QStringLiteral("07700 900001"));
    const QString prosp = f.applicant(QStringLiteral("Buyer"), {{"MaxPrice", 200000}}, {}, buyer);
    TMatchArgs args;
    args.houseListIsProps = false;
    args.houseList = {prosp};
    const TMatchList list = FindMatches(f.db(), args, f.settings());
    QCOMPARE(list.rows.size(), 1);
    const TMatchRow& r = list.rows.at(0);
    QCOMPARE(r.vendFullName, QStringLiteral("Mr F First"));
    QCOMPARE(r.appEmail, QStringLiteral("preferred@example.com"));
    QCOMPARE(r.appMobile, QStringLiteral("07700 900001"));
    QCOMPARE(r.clientGUID, buyer);
    QCOMPARE(r.appMaxPrice, Money::fromPounds(200000));
}

// The engine needs no windows, so the test runs without a GUI application. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_MatchEngine)
#include "tst_matchengine.moc"
