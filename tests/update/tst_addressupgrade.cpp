/*
 * Tests how stored addresses are upgraded: free text split into columns, one-line address strings
 * built, and properties given coordinates. The split and one-line functions are tested as plain
 * text functions from data tables; the other tests fill a fresh database with rows, run an upgrade
 * step and compare the rows afterwards, often running the step again to see that nothing more
 * changes. Geocoding goes either to a loopback HTTPS stub, set up once for the whole program, or
 * to a lambda given to UpgradeSteps that answers in its place.
 */
#include "update/AddressUpgrade.h"
#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "platform/net/Geocode.h"
#include "HttpsStub.h"
#include "OlderDatabase.h"
#include "platform/db/Sql.h"
#include "update/StoredGeocoding.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"
#include "update/UpgradeSteps.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

// Lets QTest keep the expected parts in a data table column, which stores its values by meta type.
Q_DECLARE_METATYPE(hlm::AddressParts)

namespace {

QString house(int n)
{
    // Padded to the twelve digits of a GUID's last group: house(1) ends in 000000000001.
    return QStringLiteral("{33333333-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

void addHouse(QSqlDatabase& db, int n, const QString& postcode, const QString& country = QStringLiteral("United Kingdom"),
              bool archived = false)
{
    // A Latitude of 0 marks a property as still to be placed, which is what the geocoding step
    // looks for.
    insert(db, "Houses", {{"\"GUID\"", house(n)}, {"HouseRef", QStringLiteral("ABC%1").arg(n, 7, 10, QLatin1Char('0'))},
                          {"Address_PostCode", postcode}, {"Address_Country", country}, {"Archived", archived},
                          {"Latitude", 0}, {"Longtitude", 0}});
}

// HouseRef fixes the row order, so results can be compared as a list.
const QString kSplit = "SELECT Address_HouseNo, Address_Street, Address_Line1, Address_Line2, Address_Town, Address_County, "
                       "Address_PostCode, Address_Country FROM Houses ORDER BY HouseRef";

} // namespace

class TstAddressUpgrade : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void splitAddress_data();
    void splitAddress();
    void oneLineAddress_data();
    void oneLineAddress();
    void storedAddressesSplitOnceKeepingHandEntries();
    void addressStringsOfEveryProperty();
    void geocoding_data();
    void geocoding();
    void geocodingTenAtATime();

private:
    // One server for all tests. Its request log runs on from test to test, so a test that counts
    // requests clears it first.
    HttpsStub m_stub;
};

void TstAddressUpgrade::initTestCase()
{
    // Started without a key, so the stub demands none and the settings below carry none.
    QVERIFY2(m_stub.start(), qPrintable(m_stub.errorString()));
    GeocoderSettings settings;
    settings.serviceUrl = m_stub.url("/search").toString();
    // The stub's certificate signs itself, so the client has to be given it as the authority to
    // trust.
    settings.caFile = m_stub.caFile();
    Geocoder::configure(settings);
}

void TstAddressUpgrade::cleanupTestCase()
{
    Geocoder::configure({});
}

void TstAddressUpgrade::splitAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<AddressParts>("parts");
    QTest::newRow("number and street, postcode") << "12 High Street\r\nAB1 2CD"
        << AddressParts{"12", "High Street", "", "", "", "", "AB1 2CD", "United Kingdom"};
    // With a postcode last, the lines run house, street, town, county. A first line without a
    // leading number goes whole into the house number.
    QTest::newRow("house name, five lines") << "Rose Cottage\nMill Lane\nLittle Hampton\nKent\nAB1 2CD"
        << AddressParts{"Rose Cottage", "Mill Lane", "", "", "Little Hampton", "Kent", "AB1 2CD", "United Kingdom"};
    // The line before the postcode is normally the county, as Old Town is below; London is the
    // exception and goes to the town.
    QTest::newRow("London is a town") << "4 Acacia Avenue\nLondon\nSW1A 1AA"
        << AddressParts{"4", "Acacia Avenue", "", "", "London", "", "SW1A 1AA", "United Kingdom"};
    // A known country on the last line is stored in its usual spelling and the line before it
    // becomes the postcode, in upper case, whatever its form. Paris, the line left before that,
    // lands in the county.
    QTest::newRow("country: the line before is the postcode") << "1 Rue Haute\nParis\n75001 Paris\nfrance"
        << AddressParts{"1", "Rue Haute", "", "", "", "Paris", "75001 PARIS", "France"};
    // Without a postcode or country at the end no part is filled, not even the default country.
    QTest::newRow("nothing recognised") << "Somewhere\nNowhere" << AddressParts{};
    QTest::newRow("lower-case postcode, blank lines and trailing blanks") << "7 Mill Row\r\n\r\nOld Town\nab1 2cd \n\n  "
        << AddressParts{"7", "Mill Row", "", "", "", "Old Town", "AB1 2CD", "United Kingdom"};
    // Four lines remain between house and postcode: street, one extra line, town and county. The
    // extra line has to end up in line1, with line2 empty.
    QTest::newRow("line 2 moves up to line 1") << "Flat 2\nThe Mansions\nUpper Road\nBath\nSomerset\nBA1 1AA"
        << AddressParts{"Flat 2", "The Mansions", "Upper Road", "", "Bath", "Somerset", "BA1 1AA", "United Kingdom"};
    QTest::newRow("a zero is no house number") << "0 Court\nLane\nTown\nAB1 2CD"
        << AddressParts{"0 Court", "Lane", "", "", "", "Town", "AB1 2CD", "United Kingdom"};
    // The street keeps 50 of its 80 characters.
    QTest::newRow("long lines cut to their columns") << "9 " + QString(80, 'x') + "\nAB1 2CD"
        << AddressParts{"9", QString(50, 'x'), "", "", "", "", "AB1 2CD", "United Kingdom"};
}

void TstAddressUpgrade::splitAddress()
{
    QFETCH(QString, address);
    QFETCH(AddressParts, parts);
    const AddressParts got = SplitAddressText(address);
    // Compared as lists, so a failure names the position and the two values that differ.
    QCOMPARE(QStringList({got.houseNo, got.street, got.line1, got.line2, got.town, got.county, got.postCode, got.country}),
             QStringList({parts.houseNo, parts.street, parts.line1, parts.line2, parts.town, parts.county, parts.postCode,
                          parts.country}));
}

void TstAddressUpgrade::oneLineAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("line");
    QTest::newRow("lines") << "12 High Street\r\nTown\nAB1 2CD" << "12 High Street, Town, AB1 2CD";
    QTest::newRow("trailing breaks and commas") << "Rose Cottage,\r\n\r\n" << "Rose Cottage";
    QTest::newRow("empty") << "" << "";
}

void TstAddressUpgrade::oneLineAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, line);
    QCOMPARE(OneLineAddress(address), line);
}

void TstAddressUpgrade::storedAddressesSplitOnceKeepingHandEntries()
{
    // Comes before the session because it configures the database for the process. Being declared
    // first, tdb is also destroyed last, after the session has gone.
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    insert(db, "Houses", {{"\"GUID\"", house(1)}, {"HouseRef", "ABC0000001"}, {"HouseAddress", "12 High Street\r\nAB1 2CD"}});
    // Typed in by hand without a postcode: kept.
    insert(db, "Houses", {{"\"GUID\"", house(2)}, {"HouseRef", "ABC0000002"}, {"HouseAddress", "3 Low Road\nAB1 2CD"},
                          {"Address_HouseNo", "3A"}, {"Address_Street", "Low Road"}});
    // Nothing can be recognised in this text, so all eight columns must stay null.
    insert(db, "Houses", {{"\"GUID\"", house(3)}, {"HouseRef", "ABC0000003"}, {"HouseAddress", "Somewhere"}});
    insert(db, "Clients", {{"\"GUID\"", "{88888888-0000-0000-0000-000000000001}"}, {"\"Address\"", "Rose Cottage\nMill Lane\nKent\nAB1 2CD"}});
    insert(db, "Branches", {{"\"GUID\"", "{44444444-0000-0000-0000-000000000001}"}, {"BranchAddress", "1 Market Place\nLondon\nSW1A 1AA"}});
    LogProgress progress;
    UpgradeSteps steps(progress, [](const QString&) { return GeocodeAnswer{}; });
    QVERIFY(steps.RestructureAddresses(db));
    // The six columns from Address_Line1 to Address_Country.
    const QString none = "null|null|null|null|null|null";
    QCOMPARE(rows(db, kSplit), QStringList({"12|High Street|null|null|null|null|AB1 2CD|United Kingdom", "3A|Low Road|" + none,
                                            "null|null|" + none}));
    QCOMPARE(rows(db, "SELECT Address_HouseNo, Address_Street, Address_County, Address_PostCode FROM Clients"),
             QStringList{"Rose Cottage|Mill Lane|Kent|AB1 2CD"});
    QCOMPARE(rows(db, "SELECT Address_HouseNo, Address_Town, Address_County FROM Branches"), QStringList{"1|London|null"});
    QVERIFY(!progress.log.filter("Processing Houses").isEmpty());

    const QStringList before = rows(db, kSplit);
    steps.RestructureAddresses(db);
    QCOMPARE(rows(db, kSplit), before);
}

void TstAddressUpgrade::addressStringsOfEveryProperty()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    // The accented letter and the apostrophe check upper-casing beyond ASCII and the quoting of
    // values; the trailing break must leave no comma behind.
    insert(db, "Houses", {{"\"GUID\"", house(1)}, {"HouseRef", "ABC0000001"}, {"HouseAddress", "12 Zoë's Street\r\nAB1 2CD\r\n"}});
    insert(db, "Houses", {{"\"GUID\"", house(2)}, {"HouseRef", "ABC0000002"}, {"HouseAddress", "Rose Cottage"},
                          {"AddressString", "OLD"}, {"AddressStringLower", "old"}});
    LogProgress progress;
    AddressUpgrade addresses(db, progress);
    // The result counts the rows changed: both here, the second because its old strings no longer
    // match its address, and none on the repeat below.
    QCOMPARE(addresses.UpdateNamesAndAddresses(), 2);
    // AddressStringLower keeps the capitals as typed; only AddressString is changed in case.
    QCOMPARE(rows(db, "SELECT AddressString, AddressStringLower FROM Houses ORDER BY HouseRef"),
             QStringList({"12 ZOË'S STREET, AB1 2CD|12 Zoë's Street, AB1 2CD", "ROSE COTTAGE|Rose Cottage"}));
    QCOMPARE(addresses.UpdateNamesAndAddresses(), 0);
}

void TstAddressUpgrade::geocoding_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("archived");
    // A null Latitude means the row was dealt with without a place and is not picked again; 0|0
    // means it was never picked.
    QTest::addColumn<QString>("after");   // Latitude|Longtitude
    QTest::addColumn<int>("requests");
    QTest::newRow("placed") << "AB1 2CD" << "United Kingdom" << false << "52.4862|-1.8904" << 1;
    QTest::newRow("placeholder never asked, not picked again") << "XX1 1XX" << "United Kingdom" << false << "null|0" << 0;
    QTest::newRow("lower case never asked") << "ab1 2cd" << "United Kingdom" << false << "null|0" << 0;
    QTest::newRow("service found nothing: not picked again") << "AB1 2CD" << "Atlantis" << false << "null|0" << 1;
    QTest::newRow("archived left alone") << "AB1 2CD" << "United Kingdom" << true << "0|0" << 0;
    QTest::newRow("no country left alone") << "AB1 2CD" << "" << false << "0|0" << 0;
}

void TstAddressUpgrade::geocoding()
{
    QFETCH(QString, postcode);
    QFETCH(QString, country);
    QFETCH(bool, archived);
    QFETCH(QString, after);
    QFETCH(int, requests);
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    addHouse(db, 1, postcode, country, archived);
    m_stub.clearRequests();
    LogProgress progress;
    // Without a lookup of its own, UpgradeSteps asks the configured Geocoder, and so the stub.
    UpgradeSteps steps(progress);
    QVERIFY(steps.GeocodeStoredRows(db));
    QCOMPARE(m_stub.requests().size(), requests);
    // The query is postcode and country joined by a bare comma, as in "AB1 2CD,United Kingdom".
    if (requests > 0)
        QCOMPARE(m_stub.requests().first().value("query").toObject().value("q").toString(), postcode + "," + country);
    const QStringList r = rows(db, "SELECT Latitude, Longtitude FROM Houses");
    const QStringList parts = r.value(0).split('|');
    // Four decimals with trailing zeros removed, so 0.0000 becomes 0 and the printed form of a
    // double does not matter. Null stays as it is, to be told from 0.
    const auto rounded = [](const QString& v) { return v == "null" ? v : QString::number(v.toDouble(), 'f', 4).remove(QRegularExpression("\\.?0+$")); };
    QCOMPARE(rounded(parts.value(0)) + "|" + rounded(parts.value(1)), after);
    // A second run asks nothing more of the service.
    m_stub.clearRequests();
    steps.GeocodeStoredRows(db);
    QCOMPARE(m_stub.requests().size(), 0);
}

void TstAddressUpgrade::geocodingTenAtATime()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    makeCurrentDatabase(db);
    for (int n = 1; n <= 25; ++n)
        addHouse(db, n, "AB1 2CD");
    // A service that cannot be reached changes nothing.
    int asked = 0;
    LogProgress failing;
    UpgradeSteps(failing, [&](const QString&) { ++asked; return GeocodeAnswer{GeocodeAnswer::Failed}; }).GeocodeStoredRows(db);
    // One run takes ten properties at most. Each is looked up, though all share a postcode, and a
    // failed answer does not end the run early.
    QCOMPARE(asked, 10);
    QVERIFY(failing.log.contains("10 Properties without Lat/Lng"));
    QVERIFY(failing.log.contains("    0 Lat/Lng updated"));
    // Unlike an answer that found nothing, a failure leaves Latitude at 0, so a later run tries
    // the row again.
    QCOMPARE(sql::scalar(db, "SELECT COUNT(*) FROM Houses WHERE Latitude = 0").toInt(), 25);

    LogProgress progress;
    UpgradeSteps steps(progress, [](const QString&) { return GeocodeAnswer{GeocodeAnswer::Found, 51.5, -0.12}; });
    for (int run = 1; run <= 3; ++run)
        steps.GeocodeStoredRows(db);
    // The log gathers all three runs: 25 properties go as 10, 10 and 5.
    QCOMPARE(progress.log.filter("Properties without Lat/Lng"),
             QStringList({"10 Properties without Lat/Lng", "10 Properties without Lat/Lng", "5 Properties without Lat/Lng"}));
    QCOMPARE(sql::scalar(db, "SELECT COUNT(*) FROM Houses WHERE Latitude = 0").toInt(), 0);
}

QTEST_GUILESS_MAIN(TstAddressUpgrade)
#include "tst_addressupgrade.moc"
