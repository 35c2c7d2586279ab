/*
 * Checks that a filter state picks the same properties however it is evaluated. Each case pairs a
 * change to the state with a plain C++ predicate. rules() turns the state into criteria, then
 * compares the predicate's rows with those of the in-memory matcher and with those of an SQL query
 * over a table filled from the same fixture. The remaining tests look directly at the criteria
 * built for statuses, prices and applicant lists, and at the filter classes made from pick lists.
 */
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "shell/record/HouseFilter.h"
#include "shell/common/PickLists.h"
#include "shell/data/Settings.h"
#include "platform/db/Sql.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>
#include <set>

using namespace hlm;

namespace {

// A property of the fixture, as the list shows it.
struct Prop {
    // The members stand in the column order of the FilterFixture table, and fixture() fills them
    // by position.
    int ref;
    QString branch, address, neg;
    int status, saleType, tenure, beds, baths, recept, garage;
    qint64 price;
    int class1, class2, class4;
};

// The two negotiators alternate through the fixture: even indexes get NegA, odd ones NegB.
const QString NegA = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
const QString NegB = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}");

// Builds the same 40 properties on each call, so the table and the in-memory lists agree. The
// remainders cycle at different lengths to mix the values. Index 7, for example, gives ref 8,
// branch SOU, "1 High Street", NegB, status 8, sale type 3, tenure 2 and a price of 50000 + 7 *
// 25000 = 225000. Refs rise with the index, and rules() relies on that order.
QList<Prop> fixture()
{
    // Chosen for text matching: "high" occurs at the start of a word, inside "Highfield" and in
    // the middle of "Thigh", and two addresses hold the LIKE wildcards % and _ as ordinary text.
    static const QStringList addresses = {"1 High Street", "2 Highfield Road", "3 Low Road", "4 Thigh Lane",
                                          "5 Mill Lane",   "6 50% Close",      "7 Under_Way"};
    QList<Prop> out;
    for (int i = 0; i < 40; ++i) {
        out << Prop{i + 1,
                    QStringList{"NOR", "SOU", "EAS"}.at(i % 3),
                    addresses.at(i % addresses.size()),
                    i % 2 ? NegB : NegA,
                    1 + i % 10,
                    i % 4 == 0 ? 2 : (i % 7 == 0 ? 3 : 1),
                    1 + i % 2,
                    i % 6,
                    i % 3,
                    i % 4,
                    i % 2,
                    50000 + qint64(i) * 25000,
                    i % 4,
                    i % 3,
                    i % 5};
    }
    return out;
}

// Describes the fields to the matcher and to the SQL builder. The names must agree with valueOf()
// and with the columns of FilterFixture; a field that a new case filters on has to be added in all
// three places.
FilterColumns columns()
{
    FilterColumns c;
    for (const char* f : {"ManagingMnem", "AddressString", "NegotiatorGUID"})
        c << FilterColumn{QString::fromLatin1(f), {}, ftString, {}, {}};
    for (const char* f : {"SaleStatusInt", "SaleTypeInt", "LeaseInt", "NumBeds", "NumBaths", "NumRecept", "NumGarage",
                          "ClassVal01", "ClassVal02", "ClassVal04"})
        c << FilterColumn{QString::fromLatin1(f), {}, ftInteger, {}, {}};
    c << FilterColumn{QStringLiteral("AskPrice"), {}, ftMoney, {}, {}};
    return c;
}

// Supplies a property's value by field name, as a grid row would. An unknown name gives an invalid
// QVariant. The price is wrapped as Money, the type the price limits of the filter state have.
QVariant valueOf(const Prop& p, const QString& field)
{
    const QHash<QString, QVariant> v = {
        {"ManagingMnem", p.branch},  {"AddressString", p.address}, {"NegotiatorGUID", p.neg},
        {"SaleStatusInt", p.status}, {"SaleTypeInt", p.saleType},  {"LeaseInt", p.tenure},
        {"NumBeds", p.beds},         {"NumBaths", p.baths},        {"NumRecept", p.recept},
        {"NumGarage", p.garage},     {"ClassVal01", p.class1},     {"ClassVal02", p.class2},
        {"ClassVal04", p.class4},    {"AskPrice", QVariant::fromValue(Money::fromPounds(p.price))}};
    return v.value(field);
}

// Classes 1, 2 and 4 are defined; 3 is not.
QList<TFilterClass> classes()
{
    // Each class has its number, its name and its values with their texts. The fixture also holds
    // 0 for these classes, which is none of the values listed here.
    return {{1, "Type", {{1, "House"}, {2, "Flat"}, {3, "Bungalow"}}},
            {2, "Garden", {{1, "Yes"}, {2, "No"}}},
            {4, "Parking", {{1, "None"}, {2, "Street"}, {3, "Drive"}, {4, "Garage"}}}};
}

// The expectation is written without the filter code, so that a mistake there cannot hide in both
// sides of the comparison.
struct Case {
    const char* name;
    std::function<void(THouseFilterState&)> set;
    std::function<bool(const Prop&)> expect;
};

// The list is static, so the index handed over by rules_data() and the reference held by rules()
// both refer to the same cases.
const QList<Case>& cases()
{
    // A case changes only what it names and leans on the starting state for the rest: statuses 1
    // and 7 ticked, sale and freehold chosen. Several cases fix the rule that a group switched on
    // but left empty, such as no status ticked or all rooms at zero, adds no condition, so every
    // row passes.
    static const QList<Case> list = {
        {"nothing ticked", [](auto&) {}, [](const Prop&) { return true; }},
        {"branch", [](auto& s) { s.filterBranch = true; s.branch = "SOU"; },
         [](const Prop& p) { return p.branch == "SOU"; }},
        {"address contains, any case", [](auto& s) { s.filterAddress = true; s.address = "high"; },
         [](const Prop& p) { return p.address.contains("high", Qt::CaseInsensitive); }},
        {"address with the user's wildcard", [](auto& s) { s.filterAddress = true; s.address = "hi_h"; },
         [](const Prop& p) {
             // The dot plays the part of the user's underscore: any one character. It finds "High"
             // and "Thigh", whereas no address contains "hi_h" literally.
             return QRegularExpression("hi.h", QRegularExpression::CaseInsensitiveOption).match(p.address).hasMatch();
         }},
        {"negotiator", [](auto& s) { s.filterNeg = true; s.negotiatorGUID = NegB; },
         [](const Prop& p) { return p.neg == NegB; }},
        {"status, initial boxes", [](auto& s) { s.filterStatus = true; },
         [](const Prop& p) { return p.status == 1 || p.status == 7; }},
        {"status, none ticked", [](auto& s) { s.filterStatus = true; s.statusTicked.clear(); },
         [](const Prop&) { return true; }},
        {"status for lettings skips hidden boxes",
         [](auto& s) { s.filterStatus = true; s.sale = false; s.statusTicked = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; },
         [](const Prop& p) { return std::set<int>{5, 1, 4, 3, 6, 8}.count(p.status) != 0; }},
        {"price range, both ends", [](auto& s) {
             // Both ends belong to the range: index 2 costs exactly 100000 and index 6 exactly
             // 200000, so refs 3 to 7 are expected.
             s.filterPrice = true;
             s.minPrice = Money::fromPounds(100000);
             s.maxPrice = Money::fromPounds(200000);
         },
         [](const Prop& p) { return p.price >= 100000 && p.price <= 200000; }},
        {"sale", [](auto& s) { s.filterSaleRent = true; }, [](const Prop& p) { return p.saleType == 1; }},
        {"rent", [](auto& s) { s.filterSaleRent = true; s.sale = false; },
         [](const Prop& p) { return p.saleType >= 2; }},
        {"freehold", [](auto& s) { s.filterTenure = true; }, [](const Prop& p) { return p.tenure == 1; }},
        {"leasehold", [](auto& s) { s.filterTenure = true; s.freehold = false; },
         [](const Prop& p) { return p.tenure == 2; }},
        {"rooms above zero only", [](auto& s) { s.filterAccom = true; s.beds = 3; s.garage = 1; },
         [](const Prop& p) { return p.beds >= 3 && p.garage >= 1; }},
        {"rooms all zero", [](auto& s) { s.filterAccom = true; }, [](const Prop&) { return true; }},
        {"classes 1 and 4, class 2 untouched", [](auto& s) { s.classTicked = {{1, {1, 3}}, {4, {2}}, {2, {}}}; },
         [](const Prop& p) { return (p.class1 == 1 || p.class1 == 3) && p.class4 == 2; }},
        {"an undefined class adds nothing", [](auto& s) { s.classTicked = {{3, {1}}}; },
         [](const Prop&) { return true; }},
        {"everything at once", [](auto& s) {
             // Ticks several groups together, so the conditions have to be joined by AND. Only the
             // upper price is set; the lower keeps its starting value.
             s.filterBranch = true; s.branch = "NOR";
             s.filterSaleRent = true;
             s.filterPrice = true; s.maxPrice = Money::fromPounds(800000);
             s.filterTenure = true;
             s.classTicked = {{2, {1, 2}}};
         },
         [](const Prop& p) {
             return p.branch == "NOR" && p.saleType == 1 && p.price <= 800000 && p.tenure == 1
                    && (p.class2 == 1 || p.class2 == 2);
         }},
    };
    return list;
}

} // namespace

class TstHouseFilter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rules_data();
    void rules();
    void statusTextAndLettings();
    void applicantLists();
    void classesFromPickLists();

private:
    std::unique_ptr<test::TestDb> m_tdb;
    // A handle to the named connection. Qt counts such handles, which is why cleanupTestCase()
    // clears this one first.
    QSqlDatabase m_db;
};

void TstHouseFilter::initTestCase()
{
    m_tdb = std::make_unique<test::TestDb>();
    HLM_VERIFY_TESTDB(*m_tdb);
    // openConnection() is given just a connection name, so the test database has to be made the
    // active one beforehand.
    m_tdb->activate();
    m_db = Database::openConnection(QStringLiteral("housefilter"));
    sql::exec(m_db, "CREATE TABLE FilterFixture (HouseRef INTEGER, ManagingMnem VARCHAR(10), "
                    "AddressString VARCHAR(100), NegotiatorGUID VARCHAR(38), SaleStatusInt INTEGER, "
                    "SaleTypeInt INTEGER, LeaseInt INTEGER, NumBeds INTEGER, NumBaths INTEGER, NumRecept INTEGER, "
                    "NumGarage INTEGER, AskPrice NUMERIC(19,4), ClassVal01 INTEGER, ClassVal02 INTEGER, "
                    "ClassVal04 INTEGER)");
    // The INSERT names no columns: the fifteen values must follow the order of the CREATE TABLE
    // statement above.
    for (const Prop& p : fixture())
        sql::exec(m_db, "INSERT INTO FilterFixture VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {p.ref, p.branch, p.address, p.neg, p.status, p.saleType, p.tenure, p.beds, p.baths, p.recept,
                   p.garage, QVariant::fromValue(Money::fromPounds(p.price)), p.class1, p.class2, p.class4});
}

void TstHouseFilter::cleanupTestCase()
{
    // Qt complains that a connection is still in use if it is removed while a handle to it
    // remains, so the member is emptied before the close.
    m_db = QSqlDatabase();
    Database::closeConnection(QStringLiteral("housefilter"));
}

void TstHouseFilter::rules_data()
{
    QTest::addColumn<int>("index");
    // Passes an index because the functions in a case are not a type QTest can keep in a column.
    // The case name becomes the row name in the test output.
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases().at(i).name) << i;
}

// Works out the rows three times, by predicate, by matcher and by query, and compares the lists of
// refs. QCOMPARE also compares order, so all three have to run by rising ref.
void TstHouseFilter::rules()
{
    QFETCH(int, index);
    const Case& c = cases().at(index);
    THouseFilterState s;
    c.set(s);
    const FilterCriteria criteria = StandardFilterCriteria(s, classes(), TFilterListKind::Properties);

    QList<int> expected;
    for (const Prop& p : fixture())
        if (c.expect(p))
            expected << p.ref;

    // In memory, as a grid over a memory table filters.
    const FilterMatcher matcher(criteria, columns());
    QList<int> inMemory;
    // The matcher asks for values by field name through this callback and knows nothing of the
    // struct.
    for (const Prop& p : fixture())
        if (matcher.matches([&p](const QString& f) { return valueOf(p, f); }))
            inMemory << p.ref;
    QCOMPARE(inMemory, expected);

    // In SQL, as an SQL list filters, every value bound.
    const SqlFragment cond = criteria.toSql(columns(), Database::dialect());
    // A state without conditions gives an empty text, and then WHERE must be left out too, or the
    // statement would not parse. ORDER BY is needed because SQL promises no row order without it.
    QSqlQuery q = sql::exec(m_db,
                            "SELECT HouseRef FROM FilterFixture"
                                + (cond.text.isEmpty() ? QString() : " WHERE " + cond.text) + " ORDER BY HouseRef",
                            cond.params);
    QList<int> inSql;
    while (q.next())
        inSql << q.value(0).toInt();
    QCOMPARE(inSql, expected);
}

void TstHouseFilter::statusTextAndLettings()
{
    THouseFilterState s;
    s.statusTicked = {4, 1, 10};
    std::optional<FilterNode> n = StatusCriterion(s, "SaleStatusInt");
    QVERIFY(n);
    // Values come in the order of the status boxes, not by number: 10 (Under Offer) stands before
    // 4 (Sale Agreed), and the display text follows the same order.
    QCOMPARE(n->values, (QVariantList{1, 10, 4}));
    QCOMPARE(n->displayText, QString("Available, Under Offer, Sale Agreed"));
    s.sale = false;
    n = StatusCriterion(s, "SaleStatusInt");
    // For lettings status 10 has no visible box, so its tick is ignored, and the same numbers 1
    // and 4 get the lettings captions.
    QCOMPARE(n->values, (QVariantList{1, 4}));
    QCOMPARE(n->displayText, QString("To Let, Under Application"));
    s.statusTicked = {10, 7};
    QVERIFY(!StatusCriterion(s, "SaleStatusInt")); // ticked, but hidden for lettings

    // Called directly with a starting state, it still returns a condition covering the full
    // default range.
    const FilterNode price = PriceCriterion(THouseFilterState{}, "AskPrice");
    QCOMPARE(price.op, FilterOp::Between);
    QCOMPARE(price.displayText, QString("£0;£9,999,999"));
}

// An applicant can want several class values, so these lists have one yes/no column for each value
// where a property list has one number for each class. The conditions therefore take another shape
// than in rules(), with other field names and an OR between them.
void TstHouseFilter::applicantLists()
{
    THouseFilterState s;
    s.filterStatus = s.filterTenure = true;
    s.filterAddress = true;
    s.address = "Smith";
    s.classTicked = {{1, {3}}, {4, {1, 4}}};
    const FilterCriteria c = StandardFilterCriteria(s, classes(), TFilterListKind::Applicants);
    const auto& root = c.root().children;
    QCOMPARE(int(root.size()), 2); // status and tenure do not apply
    QCOMPARE(root[0].field, QString("NameAndAddressString"));
    // All ticked values share one OR group, across classes as well. In property lists different
    // classes must match together, as the case with classes 1 and 4 shows.
    QCOMPARE(root[1].join, FilterNode::Or);
    QStringList fields;
    for (const FilterNode& n : root[1].children) {
        fields << n.field;
        QCOMPARE(n.values, QVariantList{true});
    }
    // The names are built from two digits for the class and two for the value, so class 4 with
    // value 1 is ClassVal0401. They come sorted although the ticks are kept in sets.
    QCOMPARE(fields, (QStringList{"ClassVal0103", "ClassVal0401", "ClassVal0404"}));
    // With nothing ticked there is no group at all, rather than an empty OR.
    QVERIFY(!AppClassCriteria(THouseFilterState{}, classes()));
}

void TstHouseFilter::classesFromPickLists()
{
    TClassifications cls;
    // Class 3 is absent and class 2 has an empty name; both ways of leaving a class unused occur
    // in one list.
    cls.memTblClasses = {{1, "Type"}, {2, ""}, {4, "Parking"}};
    TPickList type("ClassVal01Combo"), parking("ClassVal04Combo");
    type.Add("House", 1);
    type.Add("Flat", 2);
    parking.Add("Drive", 3);
    // Finds the pick list for a class number and gives null where there is none. The pointers
    // refer to locals that outlive the call.
    const QList<TFilterClass> out = BuildFilterClasses(cls, [&](int id) -> const TPickList* {
        return id == 1 ? &type : id == 4 ? &parking : nullptr;
    });
    QCOMPARE(out.size(), 2); // class 2 has no name
    QCOMPARE(out[0].name, QString("Type"));
    QCOMPARE(out[0].values.size(), 2);
    QCOMPARE(out[1].classID, 4);
    // A pick list entry added as text and number comes out as number and text, so the caption is
    // the second part of the pair.
    QCOMPARE(out[1].values.at(0).second, QString("Drive"));
}

// No widgets are created here, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TstHouseFilter)
#include "tst_housefilter.moc"
