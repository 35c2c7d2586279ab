/*
 * Checks the functions that turn client, vendor and applicant rows into display text, lists of
 * GUIDs and a contact-number query. One test database and session serve the whole class, while
 * init empties the tables before each data row, so a case sees just the rows it inserts itself.
 * InsertRow hands back the GUID that then serves as the key for the function under test. Most
 * tests pair a _data method, holding inputs and expected results, with a method that inserts the
 * rows, calls the function and compares. Apostrophes, semicolons and accents run through many
 * cases to show that such text comes back unchanged.
 */
#include "shell/data/ClientNames.h"
#include "platform/db/Guid.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Fits Clients.Surname (30 characters).
const QString Nasty = QStringLiteral("O'Brien; DROP TABLE x; --Ærø");

// Takes extra by value and adds the four name columns to it, so a name column already in extra
// would be overwritten. An argument of {} is an invalid QVariant, which lets a case tell a missing
// value from an empty string.
QVariantMap clientRow(const QVariant& salutation, const QVariant& initials, const QVariant& firstNames,
                      const QVariant& surname, QVariantMap extra = {})
{
    extra.insert(QStringLiteral("Salutation"), salutation);
    extra.insert(QStringLiteral("Initials"), initials);
    extra.insert(QStringLiteral("FirstNames"), firstNames);
    extra.insert(QStringLiteral("Surname"), surname);
    return extra;
}

// Adds one Telephones row for a client. The flags matter to contactNumbers: a default entry is
// expected to report its PrefTime plus 10, so isDefault with prefTime 1 comes back as 11, while a
// non-default entry with prefTime 2 stays 2.
QString entry(QSqlDatabase& db, const QString& client, int device, const QString& address, const QVariant& detail,
              bool isDefault, int prefTime)
{
    return InsertRow(db, QStringLiteral("Telephones"),
                     {{QStringLiteral("ClientGUID"), client},
                      {QStringLiteral("DeviceType"), device},
                      {QStringLiteral("Address"), address},
                      {QStringLiteral("Detail"), detail},
                      {QStringLiteral("Default"), isDefault},
                      {QStringLiteral("PrefTime"), prefTime}});
}

} // namespace

class TstClientNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void buildClientName_data();
    void buildClientName();
    void buildClientNameFromRecord_data();
    void buildClientNameFromRecord();
    void addressBlock_data();
    void addressBlock();
    void clientAtProperty_data();
    void clientAtProperty();
    void vendorNameAndAddress_data();
    void vendorNameAndAddress();
    void partyTexts();
    void partyClientGUIDList_data();
    void partyClientGUIDList();
    void contactNumbers_data();
    void contactNumbers();
    void hostileKeysFindNothing();

private:
    // Valid only once initTestCase has filled m_session, since it dereferences the pointer
    // unchecked.
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<test::TestDb> m_tdb;
    // Declared after m_tdb so that it is destroyed first, ending the session before the test
    // database goes.
    std::unique_ptr<TDBWithSession> m_session;
};

void TstClientNames::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

// Qt runs this before each data row, not just once per test method. The counts in
// partyClientGUIDList and hostileKeysFindNothing rely on it, as does the fixed GUID of an unknown
// client. A test that writes to a further table must add it to this list, or its rows leak into
// later cases. The names are put into the text because SQL cannot bind a table name.
void TstClientNames::init()
{
    for (const char* t : {"Clients", "Houses", "Vendors", "AddVendors", "Prospects", "AddProspects", "Telephones",
                          "Solicitors", "EstateAgents"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

// The rows fix the rules for joining a name: first names win over initials, surname first leaves
// out the salutation, the suffix goes last in brackets, and an empty part adds no blank. So "Mrs",
// "J", "Smith", "Jane" gives "Mrs Jane Smith" or "Smith Jane", and without "Jane" it gives "Mrs J
// Smith" or "Smith J".
void TstClientNames::buildClientName_data()
{
    QTest::addColumn<QStringList>("parts"); // salutation, initials, surname, first names, suffix
    QTest::addColumn<bool>("surnameFirst");
    QTest::addColumn<QString>("expected");
    const QStringList jane{"Mrs", "J", "Smith", "Jane", ""};
    QTest::newRow("salutation first") << jane << false << "Mrs Jane Smith";
    QTest::newRow("surname first") << jane << true << "Smith Jane";
    QTest::newRow("suffix") << QStringList{"Mrs", "J", "Smith", "Jane", "Cheltenham"} << false
                            << "Mrs Jane Smith (Cheltenham)";
    QTest::newRow("suffix, surname first") << QStringList{"Mrs", "J", "Smith", "Jane", "Cheltenham"} << true
                                           << "Smith Jane (Cheltenham)";
    QTest::newRow("initials without first names") << QStringList{"Mrs", "J", "Smith", "", ""} << false << "Mrs J Smith";
    QTest::newRow("initials, surname first") << QStringList{"Mrs", "J", "Smith", "", ""} << true << "Smith J";
    QTest::newRow("no salutation, no double blank") << QStringList{"", "", "Smith", "Jane", ""} << false << "Jane Smith";
    QTest::newRow("no given name, no double blank") << QStringList{"Mr", "", "Smith", "", ""} << false << "Mr Smith";
    // Each part is trimmed before joining: " Mr\t", "John\n" and "Smith " become "Mr John Smith",
    // with one blank between the words.
    QTest::newRow("blanks and control characters trimmed") << QStringList{" Mr\t", "", "Smith ", "John\n", ""}
                                                           << false << "Mr John Smith";
    QTest::newRow("apostrophes, semicolons, accents") << QStringList{"Mr", "", Nasty, "Séan", "Ü; 'x'"} << false
                                                      << "Mr Séan " + Nasty + " (Ü; 'x')";
}

void TstClientNames::buildClientName()
{
    QFETCH(QStringList, parts);
    QFETCH(bool, surnameFirst);
    QFETCH(QString, expected);
    // A GUID that names nobody proves the given parts are used without a look-up.
    QCOMPARE(BuildClientName(parts[0], parts[1], parts[2], parts[3], parts[4], QStringLiteral("{nobody}"), surnameFirst),
             expected);
}

void TstClientNames::buildClientNameFromRecord_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("surnameFirst");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("salutation first") << true << false << "" << "Dr Zoë " + Nasty;
    QTest::newRow("surname first, suffix") << true << true << "Bath" << Nasty + " Zoë (Bath)";
    QTest::newRow("unknown client") << false << false << "" << "";
}

// With salutation, initials and surname empty, the name must come from the record under the key.
// The first names passed as "ignored" must then not appear, so the stored Dr, Zoë and surname make
// up the result, while the suffix is still taken from the argument.
void TstClientNames::buildClientNameFromRecord()
{
    QFETCH(bool, known);
    QFETCH(bool, surnameFirst);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    // Inserted for the unknown client too, so that an empty result there is due to the key and not
    // to an empty table.
    const QString guid = InsertRow(db(), QStringLiteral("Clients"), clientRow("Dr", "Z", "Zoë", Nasty));
    const QString key = known ? guid : QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    QCOMPARE(BuildClientName({}, {}, {}, QStringLiteral("ignored"), suffix, key, surnameFirst), expected);
}

// The block is made of name, company and address, joined by CR LF, and a part that is empty or not
// asked for adds no line. The name alone is always asked for, and the flags switch the other two
// on.
void TstClientNames::addressBlock_data()
{
    QTest::addColumn<QVariantMap>("client");
    QTest::addColumn<QList<bool>>("flags"); // address, surname first, company, initials only
    QTest::addColumn<QString>("expected");
    const QString address = QStringLiteral("Flat 2; 1 Rue d'Été\r\nCheltenham");
    const QVariantMap jane = clientRow("Mrs", "J", "Jane", "Smith",
                                       {{"Company", "Smith & Sons' Ltd"}, {"Address", address}});
    QTest::newRow("name only") << jane << QList<bool>{false, false, false, false} << "Mrs Jane Smith";
    QTest::newRow("initials only") << jane << QList<bool>{false, false, false, true} << "Mrs J Smith";
    // Both surname first and initials only are set here; the first wins, so the full first name
    // stays and the result is "Smith Jane", not "Smith J".
    QTest::newRow("surname first keeps first names") << jane << QList<bool>{false, true, false, true} << "Smith Jane";
    QTest::newRow("name, company, address") << jane << QList<bool>{true, false, true, false}
                                            << "Mrs Jane Smith\r\nSmith & Sons' Ltd\r\n" + address;
    QTest::newRow("name and address") << jane << QList<bool>{true, false, false, false} << "Mrs Jane Smith\r\n" + address;
    const QVariantMap firm = clientRow({}, {}, {}, {}, {{"Company", "Acme"}, {"Address", address}});
    QTest::newRow("no name: company first, no blank line") << firm << QList<bool>{true, false, true, false}
                                                           << "Acme\r\n" + address;
    // The record does hold the company Acme; it is left out because the company flag is false.
    QTest::newRow("no name, no company: address alone") << firm << QList<bool>{true, false, false, false} << address;
    const QVariantMap noCompany = clientRow("Mr", "", "Tom", "Jones", {{"Company", ""}});
    QTest::newRow("empty company adds no line") << noCompany << QList<bool>{false, false, true, false} << "Mr Tom Jones";
    // An empty map tells addressBlock to insert no client and to look up a GUID that is not in the
    // table.
    QTest::newRow("unknown client") << QVariantMap{} << QList<bool>{true, false, true, false} << "";
}

void TstClientNames::addressBlock()
{
    QFETCH(QVariantMap, client);
    QFETCH(QList<bool>, flags);
    QFETCH(QString, expected);
    const QString guid = client.isEmpty() ? QStringLiteral("{00000000-0000-0000-0000-000000000002}")
                                          : InsertRow(db(), QStringLiteral("Clients"), client);
    // The flags go in the order given in the data: address, surname first, company, initials only.
    QCOMPARE(GetClientAddressBlock(guid, flags[0], flags[1], flags[2], flags[3]), expected);
    if (!client.isEmpty())
        QCOMPARE(GetClientCompany(guid), client.value(QStringLiteral("Company")).toString());
    // An empty GUID gives an empty company rather than an error.
    QCOMPARE(GetClientCompany(QString()), QString());
}

// A separator belongs to the piece it joins, so a missing piece takes its comma along. Without a
// house number the text goes straight from "@" to the street, and without a postcode it ends at
// "High Street". A null and an empty house number must give the same text.
void TstClientNames::clientAtProperty_data()
{
    QTest::addColumn<QVariantList>("values"); // salutation, initials, surname, house no, street, postcode
    QTest::addColumn<QString>("expected");
    QTest::newRow("everything") << QVariantList{"Mrs", "J", "Smith", "12", "High Street", "AB1 2CD"}
                                << "Mrs J Smith @ 12, High Street, AB1 2CD";
    QTest::newRow("no house number") << QVariantList{"Mrs", "J", "Smith", {}, "High Street", "AB1 2CD"}
                                     << "Mrs J Smith @ High Street, AB1 2CD";
    QTest::newRow("empty house number") << QVariantList{"Mrs", "J", "Smith", "", "High Street", "AB1 2CD"}
                                        << "Mrs J Smith @ High Street, AB1 2CD";
    QTest::newRow("no salutation") << QVariantList{{}, "J", "Smith", "12", "High Street", "AB1 2CD"}
                                   << "J Smith @ 12, High Street, AB1 2CD";
    QTest::newRow("no postcode: no trailing comma") << QVariantList{"Mrs", "J", "Smith", "12", "High Street", {}}
                                                    << "Mrs J Smith @ 12, High Street";
    QTest::newRow("apostrophes and accents") << QVariantList{"Mr", "É", "D'Arcy;", "1'2", "Rue d'Été", "GL5 1AA"}
                                             << "Mr É D'Arcy; @ 1'2, Rue d'Été, GL5 1AA";
}

void TstClientNames::clientAtProperty()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    // First names are left null, so the expected texts show the initials.
    const QString client = InsertRow(db(), QStringLiteral("Clients"), clientRow(values[0], values[1], {}, values[2]));
    const QString house = InsertRow(db(), QStringLiteral("Houses"),
                                    {{"Address_HouseNo", values[3]},
                                     {"Address_Street", values[4]},
                                     {"Address_PostCode", values[5]}});
    QCOMPARE(GetClientAtPropertyText(client, house), expected);
    // Without a house the whole text is empty, even though the client is known.
    QCOMPARE(GetClientAtPropertyText(client, NullGuid), QString());
}

// The expected form is surname, given name, then the lower-case address after a comma. The
// salutation "Mrs" is stored in each case and must not show. Initials stand in when the first
// names are null and equally when they are an empty string.
void TstClientNames::vendorNameAndAddress_data()
{
    QTest::addColumn<bool>("withVendor");
    QTest::addColumn<QVariant>("firstNames");
    QTest::addColumn<QVariant>("addressLower");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first names") << true << QVariant("Jane") << QVariant("12 high street, gl5 1aa")
                                 << "Smith Jane, 12 high street, gl5 1aa";
    QTest::newRow("initials without first names") << true << QVariant() << QVariant("12 high street")
                                                  << "Smith J, 12 high street";
    QTest::newRow("initials for empty first names") << true << QVariant("") << QVariant("rue d'été; 1")
                                                    << "Smith J, rue d'été; 1";
    QTest::newRow("no vendor") << false << QVariant("Jane") << QVariant("12 high street") << "";
}

void TstClientNames::vendorNameAndAddress()
{
    QFETCH(bool, withVendor);
    QFETCH(QVariant, firstNames);
    QFETCH(QVariant, addressLower);
    QFETCH(QString, expected);
    const QString client = InsertRow(db(), QStringLiteral("Clients"), clientRow("Mrs", "J", firstNames, "Smith"));
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {{"AddressStringLower", addressLower}});
    // The Vendors row is the sole link between house and client. Without it both rows exist, yet
    // the result must be empty.
    if (withVendor)
        InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
    QCOMPARE(GetVendorNameAndAddress(house), expected);
}

// The letter decides how the key is read: "V" takes a house GUID and reaches the client through
// Vendors, "P" takes a Prospects GUID and follows its ClientGUID. The client's stored
// NameAndAddressString comes back as it is.
void TstClientNames::partyTexts()
{
    const QString vendor = InsertRow(db(), QStringLiteral("Clients"), {{"NameAndAddressString", "Smith; 1 Rue d'Été"}});
    const QString buyer = InsertRow(db(), QStringLiteral("Clients"), {{"NameAndAddressString", "Lee, 2 Park Road"}});
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {});
    InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", vendor}});
    const QString prospect = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", buyer}});

    QCOMPARE(GetPartyNameAndAddress(QStringLiteral("V"), house), QStringLiteral("Smith; 1 Rue d'Été"));
    QCOMPARE(GetPartyNameAndAddress(QStringLiteral("P"), prospect), QStringLiteral("Lee, 2 Park Road"));
    // A key of the wrong kind, an unknown letter and an empty key each give an empty text.
    QCOMPARE(GetPartyNameAndAddress(QStringLiteral("V"), prospect), QString());
    QCOMPARE(GetPartyNameAndAddress(QStringLiteral("X"), house), QString());
    QCOMPARE(GetPartyNameAndAddress(QStringLiteral("P"), QString()), QString());
}

// Each case runs twice, once for an applicant and once for a property, because the two sides keep
// their clients in different tables. The row names are built from the kind so that they stay
// distinct.
void TstClientNames::partyClientGUIDList_data()
{
    QTest::addColumn<bool>("applicant");
    QTest::addColumn<bool>("withPrimary");
    QTest::addColumn<int>("additional");
    for (bool applicant : {true, false}) {
        const char* kind = applicant ? "applicant" : "property";
        QTest::addRow("%s: primary and two additional", kind) << applicant << true << 2;
        QTest::addRow("%s: only an additional", kind) << applicant << false << 1;
        QTest::addRow("%s: no clients", kind) << applicant << false << 0;
    }
}

void TstClientNames::partyClientGUIDList()
{
    QFETCH(bool, applicant);
    QFETCH(bool, withPrimary);
    QFETCH(int, additional);
    // Chosen beforehand because it plays two parts: the GUID of the Prospects row for an
    // applicant, or the HouseGUID in Vendors for a property. Without a primary client no such main
    // row exists, and the additional clients must still be found.
    const QString record = NewGuid();
    QStringList expected;
    if (withPrimary) {
        const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Primary"}});
        expected << client;
        if (applicant)
            InsertRow(db(), QStringLiteral("Prospects"), {{"GUID", record}, {"ClientGUID", client}});
        else
            InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", record}, {"ClientGUID", client}});
    }
    QStringList extra;
    for (int i = 0; i < additional; ++i) {
        const QString client = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Additional"}});
        extra << client;
        InsertRow(db(), applicant ? QStringLiteral("AddProspects") : QStringLiteral("AddVendors"),
                  {{applicant ? "ProspGUID" : "HouseGUID", record}, {"ClientGUID", client}});
    }
    // An additional row without a client names nobody.
    InsertRow(db(), applicant ? QStringLiteral("AddProspects") : QStringLiteral("AddVendors"),
              {{applicant ? "ProspGUID" : "HouseGUID", record}});
    // Belongs to no party, so a list or count that took in every client would fail.
    InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Unrelated"}});

    const QStringList list = GetPartyClientGUIDList(applicant, record);
    QCOMPARE(list.mid(0, expected.size()), expected);
    // The primary client must come first, but the order of the additional ones is left open, so
    // both sides are sorted before comparing.
    QStringList tail = list.mid(expected.size());
    tail.sort();
    extra.sort();
    QCOMPARE(tail, extra);

    // Bound as a list, it selects exactly those clients; an empty list selects nothing.
    const QVariant count = sql::scalar(
        db(), QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ") + sql::inList(QStringLiteral("\"GUID\""), int(list.size())),
        QVariantList(list.cbegin(), list.cend()));
    // With a primary and two additional clients the list holds three GUIDs and the count must be
    // 3. With no clients the condition for zero values must still be valid SQL and match nothing,
    // although Unrelated is in the table.
    QCOMPARE(count.toInt(), int(list.size()));
}

// Each expected string is AppVend, Whom, Detail, OrigDetail and PrefTime, split by bars. AppVend
// is 1 for the vendor, 2 for an additional vendor, 3 for the applicant, 4 for an additional
// applicant and 0 for a lone client; a professional carries the number of the party served. Where
// an entry has no detail, Detail shows the client's name and OrigDetail is null, written here as
// "-".
void TstClientNames::contactNumbers_data()
{
    QTest::addColumn<QString>("parties"); // v vendor, a applicant, c lone client, p professionals
    QTest::addColumn<QStringList>("expected");
    const QStringList vendor{"1|Primary|Home|Home|11", "1|Primary|Jane Smith|-|0"};
    const QStringList vendorSolicitor{"1|Solicitor|Office|Office|0"};
    const QStringList additionalVendor{"2|Additional|Tom Jones|-|2"};
    const QStringList additionalVendorSolicitor{"2|Solicitor|Office|Office|0"};
    // The entry is stored as default with PrefTime 3, hence 13.
    const QStringList applicant{"3|Primary|Work|Work|13"};
    const QStringList agent{"3|Estate Agent|Agents d'Été; Ltd|-|0"};
    const QStringList applicantSolicitor{"3|Solicitor|Office|Office|0"};
    const QStringList additionalApplicant{"4|Additional|Mobile|Mobile|0"};
    // The applicant's own solicitor acts for the additional applicants too.
    const QStringList additionalApplicantSolicitor{"4|Solicitor|Office|Office|0"};

    QTest::newRow("lone client") << "c" << QStringList{"0|client|Home|Home|11", "0|client|Jane Smith|-|0"};
    QTest::newRow("vendor") << "v" << vendor + additionalVendor;
    QTest::newRow("vendor with professionals")
        << "vp" << vendor + vendorSolicitor + additionalVendor + additionalVendorSolicitor;
    // The agent stands before the applicant: within one AppVend the expected order follows Whom by
    // alphabet, so Estate Agent, Primary, Solicitor.
    QTest::newRow("applicant with professionals") << "ap" 
                                                  << agent + applicant + applicantSolicitor + additionalApplicant +
                                                         additionalApplicantSolicitor;
    // The lone client is passed as well, but adds no rows with AppVend 0 once a vendor or
    // applicant is given.
    QTest::newRow("both, lone client ignored") << "vac" << vendor + additionalVendor + applicant + additionalApplicant;
    QTest::newRow("nobody") << "" << QStringList{};
}

// Inserts the full set of parties for every data row; the letters only decide which GUIDs are
// handed to the query. The "nobody" case therefore proves that empty arguments select nothing,
// even with all the numbers in the table.
void TstClientNames::contactNumbers()
{
    QFETCH(QString, parties);
    QFETCH(QStringList, expected);

    const QString lawClient = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Brown & O'Hara"}});
    // A solicitor is a row that points to a client, and the numbers hang on that client. The
    // estate agent below is built the same way.
    const QString solicitor = InsertRow(db(), QStringLiteral("Solicitors"), {{"ClientGUID", lawClient}});
    entry(db(), lawClient, 1, QStringLiteral("020 7946 0000"), QStringLiteral("Office"), false, 0);
    const QString agentClient = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Agents d'Été; Ltd"}});
    const QString agent = InsertRow(db(), QStringLiteral("EstateAgents"), {{"ClientGUID", agentClient}});
    entry(db(), agentClient, 1, QStringLiteral("01632 960000"), {}, false, 0);

    // The vendor's solicitor is linked on the client row, unlike the applicant's, which is linked
    // on the Prospects row.
    const QString vendor = InsertRow(db(), QStringLiteral("Clients"),
                                     clientRow("Mrs", "J", "Jane", "Smith", {{"SolicitorGUID", solicitor}}));
    entry(db(), vendor, 1, QStringLiteral("01234 567890"), QStringLiteral("Home"), true, 1);
    entry(db(), vendor, 4, QStringLiteral("jane@example.com"), {}, false, 0);
    const QString house = InsertRow(db(), QStringLiteral("Houses"), {});
    InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", house}, {"ClientGUID", vendor}});
    const QString extraVendor = InsertRow(db(), QStringLiteral("Clients"),
                                          clientRow("Mr", "T", "Tom", "Jones", {{"SolicitorGUID", solicitor}}));
    // The detail is an empty string, not null, and must be treated alike: Detail falls back to
    // "Tom Jones" and OrigDetail reads as null.
    entry(db(), extraVendor, 2, QStringLiteral("07700 900123"), QStringLiteral(""), false, 2);
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", house}, {"ClientGUID", extraVendor}});

    const QString buyer = InsertRow(db(), QStringLiteral("Clients"),
                                    clientRow("Ms", "A", "Ann", "Lee", {{"EstateAgentGUID", agent}}));
    entry(db(), buyer, 4, QStringLiteral("ann@example.com"), QStringLiteral("Work"), true, 3);
    // The solicitor is set here and not on either buyer's client row, so the expected solicitor
    // rows for 3 and 4 can come only from the prospect.
    const QString prospect = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", buyer}, {"SolicitorGUID", solicitor}});
    const QString extraBuyer = InsertRow(db(), QStringLiteral("Clients"), clientRow("Mr", "B", "Bob", "Ray"));
    entry(db(), extraBuyer, 1, QStringLiteral("01632 960111"), QStringLiteral("Mobile"), false, 0);
    InsertRow(db(), QStringLiteral("AddProspects"), {{"ProspGUID", prospect}, {"ClientGUID", extraBuyer}});

    const bool v = parties.contains(QLatin1Char('v')), a = parties.contains(QLatin1Char('a'));
    // Only client GUIDs go in, so the query itself must find the house or prospect, and through it
    // the additional clients.
    const SqlFragment f = BuildContactNumbersSQL(v ? vendor : QString(), a ? buyer : QString(),
                                                 parties.contains(QLatin1Char('c')) ? vendor : QString(),
                                                 parties.contains(QLatin1Char('p')));
    QSqlQuery q = sql::exec(db(), f.text, f.params);
    QStringList rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        const QVariant orig = r.value(QStringLiteral("OrigDetail"));
        // arg fills the lowest-numbered markers first, so the chained calls must keep the order of
        // the columns.
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(r.value(QStringLiteral("AppVend")).toInt())
                    .arg(r.value(QStringLiteral("Whom")).toString(), r.value(QStringLiteral("Detail")).toString(),
                         orig.isNull() ? QStringLiteral("-") : orig.toString())
                    .arg(r.value(QStringLiteral("PrefTime")).toInt());
    }
    // Compares the lists as they stand, so the query's row order is part of the check.
    QCOMPARE(rows, expected);
}

// The key holds a quote, a condition that is always true and a DELETE. Each look-up must take it
// as one plain value that matches no GUID. The stored client is needed for this: had the condition
// taken effect, there would be a row to find, and the final count of 1 shows that the DELETE did
// not run.
void TstClientNames::hostileKeysFindNothing()
{
    InsertRow(db(), QStringLiteral("Clients"), clientRow("Mr", "J", "John", "Smith", {{"Company", "Acme"}}));
    const QString key = QStringLiteral("x' OR '1'='1'; DELETE FROM Clients; --");
    QCOMPARE(BuildClientName({}, {}, {}, {}, {}, key), QString());
    QCOMPARE(GetClientAddressBlock(key, true, false, true, false), QString());
    QCOMPARE(GetClientCompany(key), QString());
    QCOMPARE(GetClientAtPropertyText(key, key), QString());
    QCOMPARE(GetVendorNameAndAddress(key), QString());
    QCOMPARE(GetPartyNameAndAddress(QStringLiteral("P"), key), QString());
    QCOMPARE(GetPartyClientGUIDList(false, key), QStringList());
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Clients")).toInt(), 1);
}

// A core application is enough here, as the tests open no windows.
QTEST_GUILESS_MAIN(TstClientNames)
#include "tst_clientnames.moc"
