/*
 * Turns client records into display names, address blocks and contact lists. Most functions open
 * their own database session, read one row and join the filled parts; the overloads that take a
 * database run on the caller's session instead. A party is named by a letter and a record GUID,
 * and PartyClientSql is the single place that maps the letter to the table holding its client. The
 * contact list is put together as SQL text with its parameters and left for the caller to run, and
 * the report helpers work as a pair that must agree on column names.
 */
#include "shell/data/ClientNames.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QSqlQuery>

namespace hlm {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Trims characters below 33 (blanks and control characters) at both ends.
QString trimLow(const QString& s)
{
    // The inner limits keep first from passing last, so a string made only of blanks gives an
    // empty result.
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() < 33)
        ++first;
    while (last > first && s.at(last - 1).unicode() < 33)
        --last;
    return s.mid(first, last - first);
}

// "Mrs Jane Smith" or "Smith Jane": the given name is the first names, or the
// initials when there are none (or when only initials are wanted, salutation first).
QString nameLine(const QString& salutation, const QString& initials, const QString& surname,
                 const QString& firstNames, bool surnameFirst, bool initialsOnly)
{
    // This order leaves out the salutation and takes no notice of initialsOnly.
    if (surnameFirst)
        return trimLow(trimLow(surname) + QLatin1Char(' ') + (firstNames.isEmpty() ? initials : firstNames));
    const QString given = initialsOnly || firstNames.isEmpty() ? initials : firstNames;
    // Trimming after each join avoids double blanks where a part is missing: "Mrs", no given name
    // and "Smith" give "Mrs Smith". With "J" and "Jane" the result is "Mrs Jane Smith", or "Mrs J
    // Smith" when only initials are wanted.
    return trimLow(trimLow(trimLow(salutation) + QLatin1Char(' ') + given) + QLatin1Char(' ') + surname);
}

// The client of a party's record: "P" the applicant's client, "V" the client of the
// property's first vendor row. Empty when there is none.
} // namespace

// Each statement takes one GUID. For 'V' that is the property's GUID, for the other letters the
// record's own. An unknown letter gives a null pointer, which callers must test before making a
// string of it.
const char* PartyClientSql(char party)
{
    switch (party) {
    case 'P':
        return "SELECT ClientGUID FROM Prospects WHERE \"GUID\" = ? LIMIT 1";
    case 'V':
        return "SELECT ClientGUID FROM Vendors WHERE HouseGUID = ? LIMIT 1";
    case 'E':
        return "SELECT ClientGUID FROM EstateAgents WHERE \"GUID\" = ? LIMIT 1";
    case 'L':
        return "SELECT ClientGUID FROM Landlord WHERE \"GUID\" = ? LIMIT 1";
    case 'Y':
        return "SELECT ClientGUID FROM Surveyors WHERE \"GUID\" = ? LIMIT 1";
    case 'S':
        return "SELECT ClientGUID FROM Solicitors WHERE \"GUID\" = ? LIMIT 1";
    default:
        return nullptr;
    }
}

namespace {

QString primaryClientGUID(QSqlDatabase& db, char party, const QString& recordGUID)
{
    const char* sql = PartyClientSql(party);
    // An empty GUID or an unknown letter means no client, without asking the database.
    if (recordGUID.isEmpty() || !sql)
        return {};
    return sql::scalar(db, QString::fromLatin1(sql), {recordGUID}).toString();
}

// For callers that know only the two sides of a sale: true stands for 'P', false for 'V'.
QString primaryClientGUID(QSqlDatabase& db, bool applicant, const QString& recordGUID)
{
    return primaryClientGUID(db, applicant ? 'P' : 'V', recordGUID);
}

// The contact entries of the client(s) that the rest of a query names.
constexpr const char* EntryColumns =
    "T.ClientGUID, T.\"GUID\", T.DeviceType, T.\"Address\", T.Detail, T.\"Default\", T.PrefTime";

// Collects the SELECTs of the contact list along with their parameters. Both lists grow together
// in add(), so the n-th placeholder in the joined text belongs to the n-th parameter.
class ContactUnion {
public:
    // from: the tables and condition after FROM; one '?' bound to guid.
    void add(const char* whom, int appVend, const QString& from, const QString& guid)
    {
        // whom and from go into the text as they are, so they must be fixed SQL from this code;
        // values from outside go through the placeholder.
        m_parts << QStringLiteral("SELECT %1, '%2' AS Whom, %3 AS AppVend FROM %4")
                       .arg(QLatin1String(EntryColumns), QLatin1String(whom))
                       .arg(appVend)
                       .arg(from);
        m_params << guid;
    }
    // UNION drops rows that are equal in every column. The same entry reached under another Whom
    // or AppVend stays as a row of its own.
    QString text() const { return m_parts.join(QStringLiteral(" UNION ")); }
    const QVariantList& params() const { return m_params; }

private:
    QStringList m_parts;
    QVariantList m_params;
};

// A professional's entries: S is the Solicitors or EstateAgents row, T its client's entries.
QString professional(const QString& table, const QString& joins, const QString& key, const QString& where)
{
    // joins must bring in whatever key and where refer to, as it stands before the join to S. The
    // inner joins drop a party that has no such professional, or one without entries.
    return QStringLiteral("%1 JOIN %2 S ON S.\"GUID\" = %3 JOIN Telephones T ON T.ClientGUID = S.ClientGUID WHERE %4")
        .arg(joins, table, key, where);
}

// The alias T is required, because EntryColumns names its columns through it.
constexpr const char* OwnEntries = "Telephones T WHERE T.ClientGUID = ?";

// The records of one side of a sale that name a client (R), and how their additional
// clients (A) hang from them.
struct PartyTables {
    const char* records;
    const char* additional;
    int primaryGroup; // the additional clients' group follows it
};
// The groups become AppVend and so the order of the list: 1 vendor, 2 additional vendors, 3
// applicant, 4 additional applicants. Group 0 is left for a client on its own.
constexpr PartyTables vendorParties{"Vendors", "AddVendors A ON A.HouseGUID = R.HouseGUID", 1};
constexpr PartyTables applicantParties{"Prospects", "AddProspects A ON A.ProspGUID = R.\"GUID\"", 3};

// The client's own entries, those of the additional clients of every record of the
// client, and with professionals the solicitors of both: the record's own, else the
// client's.
void addParty(ContactUnion& u, const PartyTables& t, const QString& clientGUID, bool professionals)
{
    const QString records = QString::fromLatin1(t.records) + QStringLiteral(" R");
    // For vendors this reads "Vendors R JOIN AddVendors A ON A.HouseGUID = R.HouseGUID".
    const QString withAdditional = records + QStringLiteral(" JOIN ") + QString::fromLatin1(t.additional);
    const QString ofClient = QStringLiteral("R.ClientGUID = ?");
    u.add("Primary", t.primaryGroup, QString::fromLatin1(OwnEntries), clientGUID);
    // The condition is on the main client R, while the entries are those of A, so additional
    // clients of all the client's records are found from one GUID.
    u.add("Additional", t.primaryGroup + 1,
          withAdditional + QStringLiteral(" JOIN Telephones T ON T.ClientGUID = A.ClientGUID WHERE ") + ofClient,
          clientGUID);
    if (!professionals)
        return;
    const QString solicitors = QStringLiteral("Solicitors");
    // COALESCE moves on to the client's solicitor only when the record's is null.
    const QString solicitor = QStringLiteral("COALESCE(R.SolicitorGUID, C.SolicitorGUID)");
    u.add("Solicitor", t.primaryGroup,
          professional(solicitors, records + QStringLiteral(" JOIN Clients C ON C.\"GUID\" = R.ClientGUID"), solicitor,
                       ofClient),
          clientGUID);
    // C is the additional client here, but R is still the shared record: its solicitor comes
    // first, and the additional client's own is used only when the record names none.
    u.add("Solicitor", t.primaryGroup + 1,
          professional(solicitors, withAdditional + QStringLiteral(" JOIN Clients C ON C.\"GUID\" = A.ClientGUID"),
                       solicitor, ofClient),
          clientGUID);
}

} // namespace

// Builds the name from the parts given, or reads them from Clients when salutation, initials and
// surname are all empty. First names alone do not count as a name here, so with a GUID they are
// replaced by the stored ones. The suffix is added in brackets: "Mrs Jane Smith (Vendor)".
QString BuildClientName(const QString& salutation, const QString& initials, const QString& surname,
                        const QString& firstNames, const QString& suffix, const QString& clientGUID,
                        bool surnameFirst)
{
    QString name;
    if (!(salutation + initials + surname).isEmpty()) {
        name = nameLine(salutation, initials, surname, firstNames, surnameFirst, false);
    } else if (!clientGUID.isEmpty()) {
        TDBWithSession s;
        QSqlQuery q = sql::exec(s.db(),
                                QStringLiteral("SELECT Salutation, Initials, FirstNames, Surname FROM Clients "
                                               "WHERE \"GUID\" = ?"),
                                {clientGUID});
        if (q.next())
            name = nameLine(q.value(0).toString(), q.value(1).toString(), q.value(3).toString(),
                            q.value(2).toString(), surnameFirst, false);
    }
    if (!suffix.isEmpty())
        name += QStringLiteral(" (") + suffix + QLatin1Char(')');
    return name;
}

// Name, company and address, joined by CRLF. An unknown client gives an empty string.
QString GetClientAddressBlock(const QString& clientGUID, bool includeAddress, bool surnameFirst,
                              bool includeCompany, bool initialsOnly)
{
    TDBWithSession s;
    const QSqlRecord r = sql::firstRow(s.db(),
                                       QStringLiteral("SELECT Salutation, Initials, FirstNames, Surname, Company, "
                                                      "\"Address\" FROM Clients WHERE \"GUID\" = ?"),
                                       {clientGUID});
    if (r.isEmpty())
        return {};
    QString block = nameLine(r.value(0).toString(), r.value(1).toString(), r.value(3).toString(),
                             r.value(2).toString(), surnameFirst, initialsOnly);
    const QString company = r.value(4).toString();
    // A blank name is replaced by the company rather than leaving an empty first line; the address
    // below follows the same rule.
    if (includeCompany && !company.isEmpty())
        block = trimLow(block).isEmpty() ? company : block + CRLF + company;
    if (includeAddress) {
        const QString address = r.value(5).toString();
        block = trimLow(block).isEmpty() ? address : block + CRLF + address;
    }
    return block;
}

QString GetClientCompany(const QString& clientGUID)
{
    if (clientGUID.isEmpty())
        return {};
    TDBWithSession s;
    return sql::scalar(s.db(), QStringLiteral("SELECT Company FROM Clients WHERE \"GUID\" = ?"), {clientGUID}).toString();
}

// Gives a line such as "Mrs J Smith @ 12, High Street". The two tables are not joined to each
// other, each is picked by its own GUID, so the client need not be linked to the property; if
// either is missing there is no row and the result is empty.
QString GetClientAtPropertyText(const QString& clientGUID, const QString& houseGUID)
{
    TDBWithSession s;
    QSqlQuery q = sql::exec(s.db(),
                            QStringLiteral("SELECT C.Salutation, C.Initials, C.Surname, H.Address_HouseNo, "
                                           "H.Address_Street, H.Address_PostCode FROM Clients C, Houses H "
                                           "WHERE C.\"GUID\" = ? AND H.\"GUID\" = ?"),
                            {clientGUID, houseGUID});
    if (!q.next())
        return {};
    QString text;
    // Columns 0 and 1 are salutation and initials, 2 is the surname that brings the "@", and 3 to
    // 5 are the address parts. Empty ones leave no separator behind.
    for (int i = 0; i < 2; ++i) {
        if (!q.value(i).toString().isEmpty())
            text += q.value(i).toString() + QLatin1Char(' ');
    }
    if (!q.value(2).toString().isEmpty())
        text += q.value(2).toString() + QStringLiteral(" @ ");
    QStringList address;
    for (int i = 3; i < 6; ++i) {
        if (!q.value(i).toString().isEmpty())
            address << q.value(i).toString();
    }
    return trimLow(text + address.join(QStringLiteral(", ")));
}

// Gives "Smith Jane, " followed by the stored address, with initials when there are no first
// names. The inner joins need a vendor row with an existing client; without one, or with a null
// address, the result is empty.
QString GetVendorNameAndAddress(const QString& houseGUID)
{
    TDBWithSession s;
    QSqlQuery q = sql::exec(s.db(),
                            QStringLiteral("SELECT C.Surname, C.FirstNames, C.Initials, H.AddressStringLower "
                                           "FROM Houses H JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
                                           "JOIN Clients C ON C.\"GUID\" = V.ClientGUID WHERE H.\"GUID\" = ? LIMIT 1"),
                            {houseGUID});
    if (!q.next() || q.value(3).isNull())
        return {};
    QString text;
    if (!q.value(0).toString().isEmpty())
        text += q.value(0).toString() + QLatin1Char(' ');
    const QString given = q.value(1).toString().isEmpty() ? q.value(2).toString() : q.value(1).toString();
    if (!given.isEmpty())
        text += given + QStringLiteral(", ");
    return text + q.value(3).toString();
}

QString GetPartyNameAndAddress(const QString& partyKind, const QString& recordGUID)
{
    // Only these two kinds are served, although PartyClientSql knows more letters.
    if (partyKind != QLatin1String("P") && partyKind != QLatin1String("V"))
        return {};
    TDBWithSession s;
    const QString client = primaryClientGUID(s.db(), partyKind == QLatin1String("P"), recordGUID);
    if (client.isEmpty())
        return {};
    return sql::scalar(s.db(), QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"), {client})
        .toString();
}

// Works on the parts alone, without the database. First names made only of blanks count as
// missing, so "Mr", " ", "J", "Smith" gives "Mr J Smith"; each part is trimmed and blank ones are
// skipped.
QString VendorFullName(const QString& salutation, const QString& firstNames, const QString& initials,
                       const QString& surname)
{
    QStringList kept;
    for (const QString& p : {salutation, firstNames.trimmed().isEmpty() ? initials : firstNames, surname})
        if (!p.trimmed().isEmpty())
            kept.append(p.trimmed());
    return kept.join(QLatin1Char(' '));
}

QString GetPartyClientGUID(QSqlDatabase& db, bool applicant, const QString& recordGUID)
{
    return primaryClientGUID(db, applicant, recordGUID);
}

QString GetPartyClientGUID(QSqlDatabase& db, char party, const QString& guid)
{
    return primaryClientGUID(db, party, guid);
}

QString GetPartyClientGUID(char party, const QString& guid)
{
    // The same tests as in primaryClientGUID, made first so that no session is opened when there
    // is nothing to look up.
    if (guid.isEmpty() || !PartyClientSql(party))
        return {};
    TDBWithSession s;
    return primaryClientGUID(s.db(), party, guid);
}

// The main client comes first when there is one, then the additional clients in whatever order the
// database returns them. Duplicates are kept. recordGUID is the applicant's GUID, or the
// property's GUID for vendors.
QStringList GetPartyClientGUIDList(bool applicant, const QString& recordGUID)
{
    TDBWithSession s;
    QStringList list;
    const QString primary = primaryClientGUID(s.db(), applicant, recordGUID);
    if (!primary.isEmpty())
        list << primary;
    QSqlQuery q = sql::exec(s.db(),
                            applicant ? QStringLiteral("SELECT ClientGUID FROM AddProspects WHERE ProspGUID = ?")
                                      : QStringLiteral("SELECT ClientGUID FROM AddVendors WHERE HouseGUID = ?"),
                            {recordGUID});
    while (q.next()) {
        // A row without a client names nobody.
        const QString client = q.value(0).toString();
        if (!client.isEmpty())
            list << client;
    }
    return list;
}

// Builds the contact list of a sale's two sides, or of one client when neither side is given;
// clientGUID is ignored as soon as one side is. The number of parameters follows the parts: with
// professionals a vendor adds 4 and an applicant 5, without them each adds 2.
SqlFragment BuildContactNumbersSQL(const QString& vendorClientGUID, const QString& applicantClientGUID,
                                   const QString& clientGUID, bool includeProfessionals)
{
    ContactUnion u;
    if (vendorClientGUID.isEmpty() && applicantClientGUID.isEmpty())
        u.add("client", 0, QString::fromLatin1(OwnEntries), clientGUID);
    if (!vendorClientGUID.isEmpty())
        addParty(u, vendorParties, vendorClientGUID, includeProfessionals);
    if (!applicantClientGUID.isEmpty()) {
        addParty(u, applicantParties, applicantClientGUID, includeProfessionals);
        if (includeProfessionals)
            u.add("Estate Agent", 3,
                  professional(QStringLiteral("EstateAgents"), QStringLiteral("Clients C"),
                               QStringLiteral("C.EstateAgentGUID"), QStringLiteral("C.\"GUID\" = ?")),
                  applicantClientGUID);
    }

    // An entry without a detail shows whose it is; the default entry's PrefTime is
    // raised by 10 so that the grid shows it with a picture of its own.
    SqlFragment f;
    // OrigDetail is null where Detail was empty, so a reader can tell a typed detail from a name
    // filled in. A default entry with PrefTime 2 comes out as 12. The sort columns also have to
    // stay in the select list, as DISTINCT demands on common databases.
    f.text = QStringLiteral(
                 "SELECT DISTINCT COALESCE(NULLIF(xxx.Detail, ''), COALESCE(NULLIF(C.FirstNames, '') || ' ', '') "
                 "|| C.Surname) AS Detail, "
                 "CASE WHEN xxx.Detail = '' THEN CAST(NULL AS VARCHAR(25)) ELSE xxx.Detail END AS OrigDetail, "
                 "CASE WHEN xxx.\"Default\" THEN xxx.PrefTime + 10 ELSE xxx.PrefTime END AS PrefTime, "
                 "xxx.Whom, xxx.AppVend, xxx.ClientGUID, xxx.\"GUID\", xxx.DeviceType, xxx.\"Address\", "
                 "xxx.\"Default\" FROM (%1) xxx JOIN Clients C ON C.\"GUID\" = xxx.ClientGUID "
                 "ORDER BY xxx.AppVend, xxx.Whom, xxx.DeviceType")
                 .arg(u.text());
    // Text and parameters must travel together, since the placeholders are matched by position.
    f.params = u.params();
    return f;
}

QString ContactKindName(int deviceType)
{
    switch (deviceType) {
    case 1: return QStringLiteral("Phone");
    case 2: return QStringLiteral("Mobile");
    case 3: return QStringLiteral("Fax");
    case 4: return QStringLiteral("Email");
    case 5: return QStringLiteral("Pager");
    case 6: return QStringLiteral("DX");
    case 7: return QStringLiteral("Web");
    }
    // Any other number has no name, and callers get an empty string.
    return {};
}

// Select-list text for a client's name parts and address under prefixed names, so that several
// clients fit in one row: alias C and prefix Vendor give "C.Surname AS VendorSurname".
// ClientReportName reads the name columns back with the same prefix.
QString ClientReportColumns(const QString& alias, const QString& prefix)
{
    QStringList cols;
    for (const char* c : {"Salutation", "Initials", "Surname", "FirstNames", "Company"})
        cols << QStringLiteral("%1.%2 AS %3%2").arg(alias, QLatin1String(c), prefix);
    cols << QStringLiteral("%1.\"Address\" AS %2Address").arg(alias, prefix);
    return cols.join(QStringLiteral(", "));
}

QString ClientReportName(const TDataSet& ds, const QString& prefix)
{
    const auto s = [&](const char* n) { return ds.FieldByName(prefix + QLatin1String(n)).AsString(); };
    const QString sal = s("Salutation"), ini = s("Initials"), sur = s("Surname"), first = s("FirstNames");
    // First names alone are returned here because BuildClientName does not take them for a name.
    // Past this test one of the three parts is filled, so that call never goes to the database.
    if (sal.trimmed().isEmpty() && ini.trimmed().isEmpty() && sur.trimmed().isEmpty())
        return first.trimmed();
    return BuildClientName(sal, ini, sur, first);
}

} // namespace hlm
