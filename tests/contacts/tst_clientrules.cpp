#include "ClientLookup.h"
#include "ClientRecord.h"
#include "ClientRules.h"
#include "Clock.h"
#include "DataModule.h"
#include "Database.h"
#include "DialogRunner.h"
#include "Geocode.h"
#include "HWMisc.h"
#include "ShellFixture.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Separates the lines of an address. The address tests compare it exactly, so a bare line feed in
// a cleaned address would fail them.
const QString CRLF = QStringLiteral("\r\n");

// Joins the parts without a trailing break and decodes them as UTF-8, which keeps literals such as
// "Köln" intact. The pointers are read before the call returns, so a caller may pass the data of a
// temporary.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList l;
    for (const char* p : parts)
        l << QString::fromUtf8(p);
    return l.join(CRLF);
}

// Counts the geocoder's calls and answers with a fixed position.
struct FakeLocator {
    // Swaps the locator shared by the whole process, keeping the earlier one in previous. The
    // lambda holds this, so the object must stay where it was built: a copy or move would leave
    // the locator pointing at the old address.
    FakeLocator()
    {
        previous = PostcodeLocator();
        // The answers are read at the moment of the call, so a test can change answerLat and
        // answerLng between two saves.
        PostcodeLocator() = [this](const QString&, const QString&, QString& lat, QString& lng) {
            ++calls;
            lat = answerLat;
            lng = answerLng;
        };
    }
    // Without this the next test would call a lambda whose object is gone. Tests declare the
    // locator before their records, so it is destroyed after them.
    ~FakeLocator() { PostcodeLocator() = previous; }
    int calls = 0;
    QString answerLat = QStringLiteral("51.5");
    QString answerLng = QStringLiteral("-0.12");
    TPostcodeLocator previous;
};

// Login and date are constants, so a stamp written during a save can be compared exactly whatever
// day the test runs.
TClientRecordSettings plainSettings(int category = 0)
{
    TClientRecordSettings s;
    s.Category = category;
    s.Stamp.LoginGUID = QStringLiteral("{00000000-0000-0000-0000-0000000000AA}");
    s.Stamp.ServerDate = QDate(2026, 6, 15);
    return s;
}

// Writes into the dataset's current row. On a row that is already saved, callers first call
// EnsureEditing; after OpenNew they write straight away.
void setField(TDataSet& ds, const char* name, const QVariant& value)
{
    ds.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data fills
// the table for the slot of the same name. The two slots init and initTestCase are called by the
// framework and are not tests themselves.
class TstClientRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nameAndAddress_data();
    void nameAndAddress();
    void cleanAddress_data();
    void cleanAddress();
    void greeting_data();
    void greeting();
    void positionLookup_data();
    void positionLookup();

    void savedRowIsCutToColumns();
    void greetingFollowsSavedEdits();
    void referralStamp();
    void positionOnSave();

    void surnameLookups_data();
    void surnameLookups();
    void duplicateSurname_data();
    void duplicateSurname();
    void lookupList();
    void surnameLookupUsesIndex();

    void twoUsersEditOneClient();
    void validation_data();
    void validation();

private:
    // Valid once initTestCase has filled m_session; before that it would dereference an empty
    // pointer.
    QSqlDatabase& db() { return m_session->db(); }
    QString addClient(const QString& surname, int category = 0, QVariantMap extra = {});
    QSet<QString> surnamesWhere(const SqlFragment& where);
    // Declared before m_session so that it is destroyed after it: the session ends while the test
    // database object still exists.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

// Runs once before the tests and fills both pointers, on which init and the helpers rely.
void TstClientRules::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

// Qt Test calls this before each data row as well as each plain test. surnameLookups depends on
// that: it adds 16 clients per data row and then expects a count of exactly 16.
void TstClientRules::init()
{
    // A table name cannot be bound as a parameter, so it is put into the text; the names come from
    // this list alone.
    for (const char* t : {"Clients", "Telephones", "Vendors", "Houses", "Prospects", "Solicitors"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

// Inserts straight into the table, past TClientRecord, so none of the save rules run and odd
// values stay as given. The surname and category arguments replace entries of the same name in
// extra, while a NameAndAddressString in extra is kept. The result serves the tests as the
// client's GUID.
QString TstClientRules::addClient(const QString& surname, int category, QVariantMap extra)
{
    extra.insert(QStringLiteral("Surname"), surname);
    extra.insert(QStringLiteral("Category"), category);
    if (!extra.contains(QStringLiteral("NameAndAddressString")))
        extra.insert(QStringLiteral("NameAndAddressString"), surname + QStringLiteral(",1 High Street"));
    return InsertRow(db(), QStringLiteral("Clients"), extra);
}

// Returns a set, so the order of the rows does not matter and equal surnames count once. The
// fragment holds the statement's sole placeholders, so its params bind in their own order.
QSet<QString> TstClientRules::surnamesWhere(const SqlFragment& where)
{
    QSet<QString> found;
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT Surname FROM Clients WHERE ") + where.text, where.params);
    while (q.next())
        found << q.value(0).toString();
    return found;
}

// --- the rules as values ------------------------------------------------------------------

void TstClientRules::nameAndAddress_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("firstNames");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // Two separators are in play: a plain comma between name, company and address, and a comma
    // with a space between address lines. The first row therefore gives "Smith John" + "," + "1
    // High Street, Town, AB1 2CD".
    const QString street = lines({"1 High Street", "Town", "AB1 2CD"});
    QTest::newRow("person") << 0 << "Smith" << "J" << "John" << "" << street << "Smith John,1 High Street, Town, AB1 2CD";
    QTest::newRow("person of a firm")
        << 0 << "Smith" << "" << "John" << "Acme Ltd" << street << "Smith John,Acme Ltd,1 High Street, Town, AB1 2CD";
    // Initials stand in when there are no first names; in the row "person" both are given and the
    // first names win.
    QTest::newRow("no first names: initials") << 0 << "Smith" << "J P" << "" << "" << street
                                              << "Smith J P,1 High Street, Town, AB1 2CD";
    // Initials hang on the surname: without one they are dropped, and no leading comma is left
    // behind.
    QTest::newRow("initials only, no surname") << 0 << "" << "J" << "" << "" << street << "1 High Street, Town, AB1 2CD";
    QTest::newRow("solicitor: initials, never first names")
        << 2 << "Brown" << "J" << "James" << "Law & Co" << street << "Brown J,Law & Co,1 High Street, Town, AB1 2CD";
    // The trailing blank of "Brown " goes, the first names are ignored for this category, and the
    // empty address adds no comma.
    QTest::newRow("accountant without initials") << 5 << "Brown " << "" << "James" << "Sums" << "" << "Brown,Sums";
    QTest::newRow("company only") << 1 << "" << "" << "" << "Acme Ltd" << "" << "Acme Ltd";
    QTest::newRow("nothing at all") << 0 << "" << "" << "" << "" << "" << "";
    // A surname of blanks counts as missing, so the first names and initials disappear with it.
    QTest::newRow("blank surname") << 0 << "   " << "J" << "John" << "" << "1 Lane" << "1 Lane";
    QTest::newRow("non-ASCII")
        << 0 << "Ærøskøbing" << "" << "Zoë" << "Café Łódź" << lines({"Straße 1", "Köln"})
        << "Ærøskøbing Zoë,Café Łódź,Straße 1, Köln";
    QTest::newRow("landlord named like a person") << 4 << "Jones" << "A" << "Ann" << "" << "2 Road" << "Jones Ann,2 Road";
    const QString longText(200, QLatin1Char('x'));
    // "Long," and 200 letters make 205 characters; the cut to 150 leaves 145 of the letters.
    QTest::newRow("longer than the column") << 0 << "Long" << "" << "" << "" << longText
                                            << (QStringLiteral("Long,") + longText).left(150);
}

void TstClientRules::nameAndAddress()
{
    QFETCH(int, category);
    QFETCH(QString, surname);
    QFETCH(QString, initials);
    QFETCH(QString, firstNames);
    QFETCH(QString, company);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    TClientNameValues v;
    v.Category = category;
    v.Surname = surname;
    v.Initials = initials;
    v.FirstNames = firstNames;
    v.Company = company;
    // The address is cleaned before the string is built, so these rows test the two functions
    // together; cleanAddress tests the first one alone.
    v.Address = CleanClientAddress(address);
    QCOMPARE(BuildNameAndAddressString(v), expected);
}

void TstClientRules::cleanAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clean") << lines({"1 High Street", "Town"}) << lines({"1 High Street", "Town"});
    // Runs of empty lines vanish altogether instead of shrinking to one, so three blank lines in a
    // row leave a single CRLF between the neighbours.
    QTest::newRow("blank lines between")
        << lines({"1 High Street", "", "", "", "Town", "", "AB1 2CD"}) << lines({"1 High Street", "Town", "AB1 2CD"});
    // The blanks around the one remaining line go too, and no CRLF is left at either end.
    QTest::newRow("blank lines around") << lines({"", "", " 1 Lane ", "", ""}) << "1 Lane";
    QTest::newRow("empty") << "" << "";
}

void TstClientRules::cleanAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(CleanClientAddress(address), expected);
}

void TstClientRules::greeting_data()
{
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("salutation");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("previousGreeting");
    QTest::addColumn<QString>("previousSalutation");
    QTest::addColumn<QString>("previousSurname");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new") << "" << "Mrs" << "Jones" << "" << "" << "" << "Dear Mrs Jones";
    // The two spaces are expected: the one after "Dear" and the one between title and surname both
    // stay when the values are empty.
    QTest::newRow("neither title nor surname") << "" << "" << "" << "" << "" << "" << "Dear  ";
    // The greeting still equals the previous one and contains the old surname, so that part is
    // replaced: Jones becomes Evans and the rest stays.
    QTest::newRow("surname changed") << "Dear Mrs Jones" << "Mrs" << "Evans" << "Dear Mrs Jones" << "Mrs" << "Jones"
                                     << "Dear Mrs Evans";
    QTest::newRow("surname found ignoring case") << "Dear Mrs JONES" << "Mrs" << "Evans" << "Dear Mrs JONES" << "Mrs"
                                                 << "jones" << "Dear Mrs Evans";
    QTest::newRow("title changed") << "Dear Mrs Jones" << "Ms" << "Jones" << "Dear Mrs Jones" << "Mrs" << "Jones"
                                   << "Dear Ms Jones";
    // The greeting is unchanged here too, but neither the old title nor the old surname occurs in
    // it, so there is nothing to replace.
    QTest::newRow("hand-made greeting keeps") << "Dear Sally" << "Mrs" << "Evans" << "Dear Sally" << "Mrs" << "Jones"
                                              << "Dear Sally";
    // The greeting differs from the previous one, which means it was typed in this edit. It wins
    // even though the surname changed at the same time.
    QTest::newRow("edited now stays as entered") << "Hello Bob" << "Mr" << "Evans" << "Dear Mr Jones" << "Mr"
                                                 << "Jones" << "Hello Bob";
    // "Dear Mr " is 8 characters, and with 30 more makes 38, which fits in the column's 50, so the
    // text is expected whole.
    QTest::newRow("cut to the column") << "" << "Mr" << QString(30, QLatin1Char('y')) << "" << "" << ""
                                       << QStringLiteral("Dear Mr ") + QString(30, QLatin1Char('y'));
    // 5 + 10 + 1 + 40 makes 56 characters; the cut to 50 keeps 34 of the 40 letters of the
    // surname.
    QTest::newRow("long title and surname cut")
        << "" << QString(10, QLatin1Char('t')) << QString(40, QLatin1Char('s')) << "" << "" << ""
        << (QStringLiteral("Dear ") + QString(10, QLatin1Char('t')) + QLatin1Char(' ') + QString(40, QLatin1Char('s'))).left(50);
}

void TstClientRules::greeting()
{
    QFETCH(QString, greeting);
    QFETCH(QString, salutation);
    QFETCH(QString, surname);
    QFETCH(QString, previousGreeting);
    QFETCH(QString, previousSalutation);
    QFETCH(QString, previousSurname);
    QFETCH(QString, expected);
    // The braces fill the members by position, so the order of fields in TGreetingValues matters.
    // All six are QStrings, and a swap there would compile without complaint.
    TGreetingValues v{greeting, salutation, surname, previousGreeting, previousSalutation, previousSurname};
    QCOMPARE(DeriveGreeting(v), expected);
}

void TstClientRules::positionLookup_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("expected");
    // A changed postcode asks for a new position even though the row already has one and no
    // country is given.
    QTest::newRow("postcode changed") << "AB1 2CD" << "AB1 9ZZ" << 51.0 << 1.0 << "" << true;
    QTest::newRow("placed, county changed only") << "AB1 2CD" << "AB1 2CD" << 51.0 << 1.0 << "UK" << false;
    // Latitude and longitude both 0 stand for "no position yet". With the postcode unchanged, the
    // country then decides: "UK" leads to a look-up, while an empty country in the next row does
    // not.
    QTest::newRow("not placed yet") << "AB1 2CD" << "AB1 2CD" << 0.0 << 0.0 << "UK" << true;
    QTest::newRow("not placed, no country") << "AB1 2CD" << "AB1 2CD" << 0.0 << 0.0 << "" << false;
}

void TstClientRules::positionLookup()
{
    QFETCH(QString, postcode);
    QFETCH(QString, previous);
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(QString, country);
    QFETCH(bool, expected);
    QCOMPARE(NeedsPositionLookup(postcode, previous, lat, lng, country), expected);
}

// --- the rules on a saved row -----------------------------------------------------------------

// Inputs of 255 characters are cut to their columns; every other value of the row is
// kept whole, on both engines.
void TstClientRules::savedRowIsCutToColumns()
{
    const FakeLocator locator;
    TDBWithSession s;
    TClientRecord r(s.db(), plainSettings());
    // The argument is the client reference, found again in ClientRef below; the result is the GUID
    // by which the saved row is read back.
    const QString guid = r.OpenNew(QStringLiteral("HOL0000001"));
    const QString long255(255, QChar(0x00E9)); // é: a two-byte character in UTF-8
    TDataSet& c = r.qClient();
    setField(c, "Surname", long255);
    setField(c, "FirstNames", long255);
    setField(c, "Initials", long255);
    setField(c, "Salutation", long255);
    setField(c, "Company", long255);
    setField(c, "Job_Position", long255);
    setField(c, "Address_Town", long255);
    // The empty middle line is there to be removed: saving must clean the address but leave the
    // 255-character line at full length.
    const QString address = lines({"1 High Street", "", long255.toUtf8().constData()});
    setField(c, "Address", address);
    setField(c, "Notes", long255);
    QVERIFY(r.Save());

    const QSqlRecord row = sql::firstRow(db(), QStringLiteral("SELECT * FROM Clients WHERE \"GUID\" = ?"), {guid});
    // Widths are counted in characters, not bytes: 30 of these letters take 60 bytes in UTF-8. A
    // cut by bytes would keep half as many and fail here.
    QCOMPARE(row.value("Surname").toString(), long255.left(30));
    QCOMPARE(row.value("FirstNames").toString(), long255.left(20));
    QCOMPARE(row.value("Initials").toString(), long255.left(10));
    QCOMPARE(row.value("Salutation").toString(), long255.left(10));
    QCOMPARE(row.value("Company").toString(), long255.left(50));
    QCOMPARE(row.value("Job_Position").toString(), long255.left(30));
    QCOMPARE(row.value("Address_Town").toString(), long255.left(50));
    QCOMPARE(row.value("Address").toString(), lines({"1 High Street", long255.toUtf8().constData()}));
    QCOMPARE(row.value("Notes").toString(), long255);
    QCOMPARE(row.value("ClientRef").toString(), QStringLiteral("HOL0000001"));
    QCOMPARE(row.value("NameAndAddressString").toString().size(), 150);
    // The space after 30 characters shows that the surname is cut before the string is built.
    // Built from the raw input, the first 150 characters would all be the same letter.
    QVERIFY(row.value("NameAndAddressString").toString().startsWith(long255.left(30) + QLatin1Char(' ')));
    // With title and surname already cut, the greeting has 5 + 10 + 1 + 30 = 46 characters, so the
    // limit of 50 takes nothing more away.
    QCOMPARE(row.value("Greeting").toString(), (QStringLiteral("Dear ") + long255.left(10) + QLatin1Char(' ') +
                                                long255.left(30)).left(50));
    // The test sets no ReviewFreq, so the 30 is a default that a new client gets on its way to the
    // table.
    QCOMPARE(row.value("ReviewFreq").toInt(), 30);
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), 1);
}

// Takes the greeting rule through real saves: derived for a new client, carried along when the
// surname changes, and left alone once it was written by hand.
void TstClientRules::greetingFollowsSavedEdits()
{
    const FakeLocator locator;
    TDBWithSession s;
    TClientRecord r(s.db(), plainSettings());
    const QString guid = r.OpenNew(QStringLiteral("HOL0000002"));
    setField(r.qClient(), "Salutation", "Mrs");
    setField(r.qClient(), "Surname", "Jones");
    QVERIFY(r.Save());
    QCOMPARE(r.Text("Greeting"), QStringLiteral("Dear Mrs Jones"));

    // A second record object loads the row from the database, so the previous greeting and surname
    // it compares with are the saved ones.
    TClientRecord again(s.db(), plainSettings());
    QVERIFY(again.OpenExisting(guid));
    again.EnsureEditing();
    setField(again.qClient(), "Surname", "Evans");
    QVERIFY(again.Save());
    QCOMPARE(sql::scalar(db(), "SELECT Greeting FROM Clients WHERE \"GUID\" = ?", {guid}).toString(),
             QStringLiteral("Dear Mrs Evans"));

    QVERIFY(again.OpenExisting(guid));
    again.EnsureEditing();
    setField(again.qClient(), "Greeting", "Dear Sally");
    QVERIFY(again.Save());
    // Editing goes on after the save without opening the row again. "Dear Sally" holds no "Evans",
    // so the change to Brown leaves it alone.
    again.EnsureEditing();
    setField(again.qClient(), "Surname", "Brown");
    QVERIFY(again.Save());
    QCOMPARE(sql::scalar(db(), "SELECT Greeting FROM Clients WHERE \"GUID\" = ?", {guid}).toString(),
             QStringLiteral("Dear Sally"));
}

// Setting the flag fills in who and when from the settings' stamp; clearing it must take both
// values out again.
void TstClientRules::referralStamp()
{
    const FakeLocator locator;
    TDBWithSession s;
    const TClientRecordSettings settings = plainSettings();
    TClientRecord r(s.db(), settings);
    const QString guid = r.OpenNew(QStringLiteral("HOL0000003"));
    setField(r.qClient(), "Surname", "Ref");
    setField(r.qClient(), "SolicitorReferred", true);
    QVERIFY(r.Save());
    // Reads the first row without a WHERE, which is right because init emptied the table and this
    // test saved one client.
    QSqlRecord row = sql::firstRow(db(), "SELECT SolicitorReferredBy, SolicitorReferredDate FROM Clients", {});
    QCOMPARE(row.value(0).toString(), settings.Stamp.LoginGUID);
    QCOMPARE(row.value(1).toDate(), settings.Stamp.ServerDate);

    r.EnsureEditing();
    setField(r.qClient(), "SolicitorReferred", false);
    QVERIFY(r.Save());
    row = sql::firstRow(db(), "SELECT SolicitorReferredBy, SolicitorReferredDate FROM Clients WHERE \"GUID\" = ?", {guid});
    // The cleared stamp has to be NULL; an empty text or some other date would not pass.
    QVERIFY(row.value(0).isNull());
    QVERIFY(row.value(1).isNull());
}

// Follows NeedsPositionLookup through three saves of one record by counting the locator's calls.
void TstClientRules::positionOnSave()
{
    FakeLocator locator;
    TDBWithSession s;
    TClientRecord r(s.db(), plainSettings());
    r.OpenNew(QStringLiteral("HOL0000004"));
    setField(r.qClient(), "Surname", "Map");
    setField(r.qClient(), "Address_PostCode", "AB1 2CD");
    QVERIFY(r.Save());
    // A new postcode costs exactly one call, and the locator's text "51.5" ends up as a number in
    // the row.
    QCOMPARE(locator.calls, 1);
    QCOMPARE(r.qClient().FieldByName("Latitude").AsFloat(), 51.5);

    r.EnsureEditing();
    setField(r.qClient(), "Address_County", "Kent");
    QVERIFY(r.Save());
    // The postcode is the same and the position is no longer 0, so the changed county must not
    // cause a second call.
    QCOMPARE(locator.calls, 1);

    // A service that finds nothing keeps the earlier position.
    locator.answerLat = locator.answerLng = QStringLiteral("0");
    r.EnsureEditing();
    setField(r.qClient(), "Address_PostCode", "ZZ9 9ZZ");
    QVERIFY(r.Save());
    // The count of 2 proves that the service was asked again; the old longitude below then shows
    // that its "0" was not stored. Without the count, a skipped look-up would pass as well.
    QCOMPARE(locator.calls, 2);
    QCOMPARE(r.qClient().FieldByName("Longtitude").AsFloat(), -0.12);
}

// --- look-ups by surname ----------------------------------------------------------------------

void TstClientRules::surnameLookups_data()
{
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // "OBrien" is among the stored names too and must not match: the quote counts as a letter of
    // the name.
    QTest::newRow("quote") << false << "o'brien" << QStringList{"O'Brien"};
    QTest::newRow("quote, prefix") << true << "O'" << QStringList{"O'Brien", "O'Neill"};
    // Taken as a LIKE wildcard, the percent sign would also find "Smith", "smithers" and
    // "Smith%son".
    QTest::newRow("percent is a character") << false << "Smith%" << QStringList{"Smith%"};
    QTest::newRow("percent prefix") << true << "smith%" << QStringList{"Smith%", "Smith%son"};
    // As a LIKE wildcard the underscore matches any one character and would bring in the stored
    // "x".
    QTest::newRow("underscore") << false << "_" << QStringList{"_"};
    QTest::newRow("underscore prefix") << true << "_" << QStringList{"_", "_x"};
    // The C++ literal is a single backslash after the a. It must be matched as itself, so "A\B" is
    // found and "AB" is not.
    QTest::newRow("backslash") << true << "a\\" << QStringList{"A\\B"};
    QTest::newRow("plain prefix ignores case") << true << "SMI" << QStringList{"Smith", "smithers", "Smith%", "Smith%son"};
    QTest::newRow("equal ignores case") << false << "SMITH" << QStringList{"Smith"};
    QTest::newRow("trailing text differs") << false << "Smit" << QStringList{};
    QTest::newRow("injection text") << false << "x' OR '1'='1" << QStringList{};
    // SQLite's built-in UPPER changes ASCII letters alone, so a plain UPPER on both sides would
    // not bring "ærø" and "Ærø" together there.
    QTest::newRow("non-ASCII ignores case") << true << "ærø" << QStringList{"Ærøskøbing"};
    QTest::newRow("non-ASCII equal ignores case") << false << "zoË" << QStringList{"Zoë"};
}

void TstClientRules::surnameLookups()
{
    QFETCH(bool, prefix);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    // Near misses stand beside the wanted names, such as "Smyth", "AB" and "Arosk", so that a
    // pattern that is too wide shows up as an extra result.
    for (const char* s : {"O'Brien", "O'Neill", "OBrien", "Smith", "smithers", "Smith%", "Smith%son", "Smyth", "_",
                          "_x", "x", "A\\B", "AB", "Ærøskøbing", "Arosk", "Zoë"})
        addClient(QString::fromUtf8(s));
    const Dialect& d = Database::dialect();
    const SqlFragment where = prefix ? SurnameStartsWith(d, "Surname", typed) : SurnameEquals(d, "Surname", typed);
    QCOMPARE(surnamesWhere(where), QSet<QString>(expected.begin(), expected.end()));
    // The 16 rows are those added above; the typed text, quotes included, must have changed
    // nothing in the table.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Clients").toInt(), 16);
}

void TstClientRules::duplicateSurname_data()
{
    QTest::addColumn<int>("existingCategory");
    QTest::addColumn<int>("newCategory");
    QTest::addColumn<bool>("found");
    // The first number is the category of the stored client, the second that of the one being
    // entered.
    QTest::newRow("applicant meets a landlord") << 4 << 0 << true;
    QTest::newRow("applicant meets an applicant") << 0 << 0 << true;
    QTest::newRow("applicant never meets a solicitor") << 2 << 0 << false;
    QTest::newRow("solicitor meets a solicitor") << 2 << 2 << true;
    QTest::newRow("solicitor never meets an applicant") << 0 << 2 << false;
    // The rule is not symmetric: a new applicant (0) is warned of a landlord (4), but a new
    // landlord is not warned of an applicant.
    QTest::newRow("landlord meets only landlords") << 0 << 4 << false;
}

void TstClientRules::duplicateSurname()
{
    QFETCH(int, existingCategory);
    QFETCH(int, newCategory);
    QFETCH(bool, found);
    const QString existing = addClient(QStringLiteral("SMITH"), existingCategory);
    // The stored name is in capitals and the typed one has blanks around it, so a hit needs both
    // trimming and a comparison that ignores case.
    QCOMPARE(FindDuplicateSurname(db(), QStringLiteral("  smith "), newCategory), found ? existing : QString());
    // A surname of blanks finds nothing, even where the category would have matched.
    QCOMPARE(FindDuplicateSurname(db(), QStringLiteral("   "), newCategory), QString());
}

// Builds clients that differ in category, sales and prospects, then loads the list under several
// filters. The letters A to F at the front of the names make the sorted results easy to predict.
void TstClientRules::lookupList()
{
    const QString both = addClient("Both", 0, {{"NameAndAddressString", "A Both"}});
    const QString seller = addClient("Seller", 0, {{"NameAndAddressString", "B Seller"}});
    const QString landlord = addClient("Lord", 4, {{"NameAndAddressString", "C Lord"}});
    addClient("Law", 2, {{"NameAndAddressString", "D Law"}});
    addClient("Other", 6, {{"NameAndAddressString", "E Other"}});
    const QString plain = addClient("Plain", 0, {{"NameAndAddressString", "F Plain"}});
    const QString h1 = InsertRow(db(), "Houses", {{"Archived", false}});
    const QString h2 = InsertRow(db(), "Houses", {{"Archived", true}});
    const QString h3 = InsertRow(db(), "Houses", {{"Archived", false}});
    // One client is a vendor and a live prospect at once and so gets the label "Both". The next
    // one sells two houses, one of them archived, and so appears once per house.
    InsertRow(db(), "Vendors", {{"HouseGUID", h1}, {"ClientGUID", both}});
    InsertRow(db(), "Prospects", {{"ClientGUID", both}, {"Archived", false}});
    InsertRow(db(), "Vendors", {{"HouseGUID", h2}, {"ClientGUID", seller}});
    InsertRow(db(), "Vendors", {{"HouseGUID", h3}, {"ClientGUID", seller}});

    // Loads a new list for each filter and turns a row into "name:type:house", with "-" where the
    // client has no house and HouseArchived is therefore null.
    const auto rows = [this](const TClientLookupFilter& f) {
        TClientLookupList list;
        list.Load(db(), Database::dialect(), f);
        QStringList out;
        for (list.First(); !list.Eof(); list.Next()) {
            const TField& house = list.FieldByName("HouseArchived");
            out << QStringLiteral("%1:%2:%3").arg(list.FieldByName("NameAndAddressString").AsString(),
                                                 ClientTypeLabel(list.FieldByName("ClientType").AsInteger()),
                                                 house.IsNull() ? "-" : house.AsBoolean() ? "arch" : "live");
        }
        out.sort(); // rows of one name come in either order
        return out;
    };
    TClientLookupFilter f;
    // The default filter leaves out the solicitor (2) and the client of category 6, but lists the
    // landlord beside the clients of category 0.
    QCOMPARE(rows(f), (QStringList{"A Both:Both:live", "B Seller:Vend:arch", "B Seller:Vend:live", "C Lord:Landlord:-",
                                   "F Plain::-"}));
    f.category = 2;
    QCOMPARE(rows(f), QStringList{"D Law:Solicitor:-"});
    // The category is still 2 here, yet the client of category 6 is found: a surname search
    // reaches past the category, and ignores case.
    f.surname = QStringLiteral("OTHER");
    QCOMPARE(rows(f), QStringList{"E Other:Others:-"});
    // Clears the category and surname, so that include is tested alone.
    f = {};
    f.include = {plain, landlord};
    QCOMPARE(rows(f), (QStringList{"C Lord:Landlord:-", "F Plain::-"}));
    // include is still set and must be overruled: six clients, with the seller counted twice, make
    // 7 rows.
    f.showAll = true;
    QCOMPARE(rows(f).size(), 7);
}

// The look-up by surname is answered from the upper-case surname index on both engines.
void TstClientRules::surnameLookupUsesIndex()
{
    for (int i = 0; i < 50; ++i)
        addClient(QStringLiteral("Name%1").arg(i));
    const Dialect& d = Database::dialect();
    for (const SqlFragment& where : {SurnameStartsWith(d, "Surname", "NAM"), SurnameEquals(d, "Surname", "name1")}) {
        // EXPLAIN cannot be prepared on PostgreSQL: the test's own values go in as text.
        QString text = where.text;
        // The first question mark left belongs to the next parameter, as the earlier ones are
        // already replaced. This holds while the values contain no question mark or quote, as with
        // "NAM" and "name1".
        for (const QVariant& v : where.params)
            text.replace(text.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + v.toString() + QLatin1Char('\''));
        QString plan;
        if (d.engine() == Engine::SQLite) {
            QSqlQuery q = sql::exec(db(), "EXPLAIN QUERY PLAN SELECT \"GUID\" FROM Clients WHERE " + text);
            // SQLite puts the readable description of a plan step in the fourth column.
            while (q.next())
                plan += q.value(3).toString() + '\n';
        } else {
            // For 50 rows PostgreSQL may well prefer to read the whole table. Turning that off
            // shows whether the condition can use the index at all; the setting belongs to the
            // shared session and is put back below.
            sql::exec(db(), "SET enable_seqscan = off");
            QSqlQuery q = sql::exec(db(), "EXPLAIN SELECT \"GUID\" FROM Clients WHERE " + text);
            while (q.next())
                plan += q.value(0).toString() + '\n';
            sql::exec(db(), "SET enable_seqscan = on");
        }
        // PostgreSQL folds unquoted names to lower case, so the index name is compared without
        // regard to case. The plan is printed when the test fails.
        QVERIFY2(plan.contains(QLatin1String("clients_surnameupperkey"), Qt::CaseInsensitive), qPrintable(plan));
    }
}

// --- two users at once --------------------------------------------------------------------------

// Two programs edit one client; the second save is told the record changed, and
// the first user's changes stay whole.
void TstClientRules::twoUsersEditOneClient()
{
    const FakeLocator locator;
    const QString guid = addClient("Shared", 0, {{"Salutation", "Mr"}, {"Notes", "original"}});
    THWDataModule dm; // the programs' optimistic post, which tells the user
    ScriptedDialogRunner dialogs;
    // Supplies the reply to the one message expected below, so that the failing save does not wait
    // for a user.
    dialogs.answer(mrOk);

    TDBWithSession first;
    TDBWithSession second;
    TClientRecord a(first.db(), plainSettings());
    TClientRecord b(second.db(), plainSettings());
    // Both records must be open before either saves; otherwise the second would load the first
    // user's changes and there would be no conflict.
    QVERIFY(a.OpenExisting(guid));
    QVERIFY(b.OpenExisting(guid));
    a.EnsureEditing();
    b.EnsureEditing();
    setField(a.qClient(), "Notes", "first user's notes");
    setField(a.qClient(), "FirstNames", "Alan");
    setField(b.qClient(), "Notes", "second user's notes");
    QVERIFY(a.Save());
    // The refusal must be reported as false as well as in the dialog, so that the caller knows
    // nothing was stored.
    QVERIFY(!b.Save());

    QCOMPARE(dialogs.seen().size(), 1);
    QVERIFY2(dialogs.seen().first().text.contains("Another user has updated the record"),
             qPrintable(dialogs.seen().first().text));
    const QSqlRecord row = sql::firstRow(db(), "SELECT Notes, FirstNames FROM Clients WHERE \"GUID\" = ?", {guid});
    QCOMPARE(row.value(0).toString(), QStringLiteral("first user's notes"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("Alan"));
    // The second program now shows the first user's row and can edit it again.
    QCOMPARE(b.Text("Notes"), QStringLiteral("first user's notes"));
    b.EnsureEditing();
    setField(b.qClient(), "Notes", "second try");
    // Succeeds because the failed save left the second record with the current row. FirstNames
    // stays "Alan", so this save does not bring back the old values.
    QVERIFY(b.Save());
    QCOMPARE(sql::scalar(db(), "SELECT FirstNames FROM Clients WHERE \"GUID\" = ?", {guid}).toString(),
             QStringLiteral("Alan"));
}

void TstClientRules::validation_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QVariantMap>("values"); // over a complete ordinary client
    QTest::addColumn<bool>("strict");        // consent, source and preferred times required
    QTest::addColumn<bool>("fromChain");
    QTest::addColumn<QString>("message");
    // An empty QVariant clears the field, which tests a value that was not given, unlike a 0 or a
    // text of blanks.
    const QVariant none;
    // An empty message means that the client is accepted.
    QTest::newRow("complete") << 0 << QVariantMap{} << true << false << "";
    QTest::newRow("no title") << 0 << QVariantMap{{"Salutation", none}} << false << false
                              << "Surname, Title or Initials/First Name cannot be blank";
    QTest::newRow("company stands for the name") << 0 << QVariantMap{{"Surname", none}, {"Company", "Acme"}} << false
                                                 << false << "";
    // For this category the company is what counts: the missing surname and title are not
    // reported, and the next row passes with a company alone.
    QTest::newRow("accountant needs a company") << 5 << QVariantMap{{"Surname", none}, {"Salutation", none}} << false
                                                << false << "Company cannot be blank";
    QTest::newRow("accountant with a company only")
        << 5 << QVariantMap{{"Surname", none}, {"Salutation", none}, {"Company", "Sums"}} << false << false << "";
    QTest::newRow("no address") << 0 << QVariantMap{{"Address", "  "}} << false << false << "Address cannot be blank";
    QTest::newRow("consent not answered") << 0 << QVariantMap{{"DPA", none}} << true << false
                                          << "GDPR -'Signed' must be set";
    QTest::newRow("consent without a date") << 0 << QVariantMap{{"DPADate", none}} << true << false
                                            << "GDPR - 'Date' must be set";
    // strict is off here, so the user category is demanded whatever the three optional checks say.
    QTest::newRow("no user category") << 0 << QVariantMap{{"UserCategory", 0}} << false << false
                                      << "A Category must be selected";
    QTest::newRow("unknown source") << 0 << QVariantMap{{"SourceInt", 0}} << true << false
                                    << "Response Monitoring - Cannot be set to 'Unknown'";
    // Three gaps, each refused for an ordinary client under these settings, are accepted together
    // when the client comes from a chain.
    QTest::newRow("chain: name and address only")
        << 0 << QVariantMap{{"UserCategory", 0}, {"DPA", none}, {"SourceInt", 0}} << true << true << "";
}

void TstClientRules::validation()
{
    QFETCH(int, category);
    QFETCH(QVariantMap, values);
    QFETCH(bool, strict);
    QFETCH(bool, fromChain);
    QFETCH(QString, message);
    TClientRecordSettings settings = plainSettings(category);
    // One column switches three checks at once, so a strict row needs consent, source and
    // preferred time all in order apart from the value it spoils.
    settings.GdprRequired = settings.ForceSource = settings.ValidatePrefTime = strict;
    settings.FromChain = fromChain;
    TDBWithSession s;
    TClientRecord r(s.db(), settings);
    r.OpenNew("HOL0000100");
    QVariantMap row{{"Surname", "Hill"}, {"Salutation", "Mr"}, {"FirstNames", "Tom"}, {"Address", "1 Lane"},
                    {"UserCategory", 1}, {"SourceInt", 2}, {"DPA", true}, {"DPADate", QDate(2026, 1, 2)}};
    // insert replaces the value under an existing key, so a data row names just what differs from
    // the complete client.
    for (auto it = values.begin(); it != values.end(); ++it)
        row.insert(it.key(), it.value());
    for (auto it = row.begin(); it != row.end(); ++it)
        setField(r.qClient(), qPrintable(it.key()), it.value());
    // Gives the client a telephone with a preferred time, which the strict rows need. It is posted
    // before Validate is called, so that the check meets a finished row.
    r.qTelephones().Append();
    setField(r.qTelephones(), "DeviceType", 2);
    setField(r.qTelephones(), "Address", "07700 900123");
    setField(r.qTelephones(), "PrefTime", 1);
    r.qTelephones().Post();
    QCOMPARE(r.Validate().Message, message);
    // The record was never saved; this gives up the new client instead of leaving it pending.
    r.CancelNew();
}

// Q_OBJECT stands in a .cpp file, so the generated moc code has to be included after the class, as
// the next line does.
QTEST_MAIN(TstClientRules)
#include "tst_clientrules.moc"
