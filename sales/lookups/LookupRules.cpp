/*
 * Builds the query behind the solicitors-instructed list and runs the reads behind the caller
 * look-up. SolicitorsInstructedSelect only composes text, which its caller opens; CallerName and
 * CallerRows query the given database straight away. In the look-up the category number decides
 * whether a company is added to the name and which link tables are searched, and a number outside
 * the known ones gives an empty result, not an error. CallerRows joins a column list to a WHERE
 * clause for the category and passes them to read, which appends to one shared list.
 */
#include "sales/lookups/LookupRules.h"

#include "platform/db/GuidListTable.h"
#include "platform/db/Sql.h"
#include "shell/data/ClientNames.h"
#include "shell/data/GuidParam.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace hlm::lookups {

namespace {

// Builds SQL for the Clients alias a, surname first. The space is joined to the surname inside the
// COALESCE, so a null surname takes it away too: Smith and J give "Smith J", a null surname gives
// "J", and TRIM drops the space left over when the initials are null.
QString solicitorName(const QString& a)
{
    return QStringLiteral("TRIM(COALESCE(%1.Surname || ' ', '') || COALESCE(%1.Initials, ''))").arg(a);
}

} // namespace

SqlFragment SolicitorsInstructedSelect(const TSolicitorsChoice& choice)
{
    const QString applicants =
        QStringLiteral("SELECT 2 AS AppVend, PC.NameAndAddressString AS Client, H.AddressStringLower AS Property, "
                       "H.SolicitorInstructedDt AS InstructionDate, 0 AS SaleStatusInt, PSC.Company AS SolicitorCompany, "
                       "%1 AS SolicitorName FROM Prospects P JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID "
                       "JOIN Houses H ON H.ProspGUID = P.\"GUID\" JOIN Solicitors PS ON PS.\"GUID\" = PC.SolicitorGUID "
                       "LEFT JOIN Clients PSC ON PSC.\"GUID\" = PS.ClientGUID WHERE P.Archived = FALSE")
            .arg(solicitorName(QStringLiteral("PSC")));
    // The solicitor shown is the vendor row's own, else its client's: a row is
    // listed whenever that solicitor exists.
    QString vendors =
        QStringLiteral("SELECT 1 AS AppVend, VC.NameAndAddressString AS Client, H.AddressStringLower AS Property, "
                       "H.SolicitorInstructedDt AS InstructionDate, H.SaleStatusInt, VSC.Company AS SolicitorCompany, "
                       "%1 AS SolicitorName FROM Vendors V JOIN Houses H ON H.\"GUID\" = V.HouseGUID "
                       "JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID "
                       "JOIN Solicitors VS ON VS.\"GUID\" = COALESCE(NULLIF(V.SolicitorGUID, ''), VC.SolicitorGUID) "
                       "LEFT JOIN Clients VSC ON VSC.\"GUID\" = VS.ClientGUID WHERE ")
            .arg(solicitorName(QStringLiteral("VSC")));
    // A list replaces the archive test instead of adding to it, so archived properties named in
    // the list are included. The condition refers to the temporary table, which must be filled
    // before the query runs.
    vendors += choice.houses ? choice.houses->Condition(QStringLiteral("H.\"GUID\"")) : QStringLiteral("H.Archived = FALSE");
    // The two halves have the same seven columns in the same order, as UNION needs. UNION also
    // drops identical rows, and AppVend keeps an applicant row from merging with a vendor row.
    // With neither side chosen, WHERE 1 = 0 gives no rows but keeps the columns for the grid.
    SqlFragment f;
    if (choice.applicants && choice.vendors)
        f.text = QStringLiteral("SELECT * FROM (%1 UNION %2) S").arg(applicants, vendors);
    else if (choice.applicants)
        f.text = QStringLiteral("SELECT * FROM (%1) S").arg(applicants);
    else if (choice.vendors)
        f.text = QStringLiteral("SELECT * FROM (%1) S").arg(vendors);
    else
        f.text = QStringLiteral("SELECT * FROM (%1) S WHERE 1 = 0").arg(applicants);
    f.text += QStringLiteral(" ORDER BY Client");
    return f;
}

QString CallerCategoryText(int category)
{
    switch (category) {
    case 0: return QStringLiteral("Existing Client");
    case 1: return QStringLiteral("Estate Agent");
    case 2: return QStringLiteral("Solicitor");
    case 3: return QStringLiteral("Surveyor");
    case 4: return QStringLiteral("Landlord");
    case 5: return QStringLiteral("Accountant");
    case 6: return QStringLiteral("Others");
    }
    return {};
}

QString CallerName(QSqlDatabase& db, const QString& clientGUID, int category)
{
    // The caption doubles as the test for a known category, so 7 or -1 returns here before any
    // query.
    if (CallerCategoryText(category).isEmpty())
        return {};
    const QSqlRecord r =
        sql::firstRow(db,
                      QStringLiteral("SELECT Salutation, Initials, Surname, FirstNames, Company FROM Clients "
                                     "WHERE \"GUID\" = ?"),
                      {GuidParam(clientGUID)});
    if (r.isEmpty())
        return {};
    const auto s = [&r](int i) { return r.value(i).toString().trimmed(); };
    QString name = s(0).isEmpty() && s(1).isEmpty() && s(2).isEmpty()
                       ? s(3)
                       : BuildClientName(s(0), s(1), s(2), s(3));
    if (category == 0)
        return name;
    const QString company = s(4);
    if (company.isEmpty())
        return name;
    return name.isEmpty() ? company : name + QStringLiteral(", ") + company;
}

namespace {

// Properties: GUID, Archived, HouseRef, AddressStringLower. Applicants: GUID,
// Archived, ProspRef, the client's NameAndAddressString.
const char* const HouseColumns = "SELECT DISTINCT H.\"GUID\", H.Archived, H.HouseRef, H.AddressStringLower FROM Houses H ";
const char* const ProspColumns =
    "SELECT DISTINCT P.\"GUID\", P.Archived, P.ProspRef, PC.NameAndAddressString FROM Prospects P "
    "LEFT JOIN Clients PC ON PC.\"GUID\" = P.ClientGUID ";

// Runs one query and appends its rows to out, so the order of the calls is the order of the list.
// The text must select the four columns in the order above and end with its WHERE clause, since
// the sort on the third, the reference, is added here. links is the number of ? marks, each bound
// to the same client GUID.
void read(QSqlDatabase& db, const QString& text, int links, const QString& client, bool isProp, QList<TCallerRow>& out)
{
    QVariantList params;
    for (int i = 0; i < links; ++i)
        params << GuidParam(client);
    QSqlQuery q = sql::exec(db, text + QStringLiteral(" ORDER BY 3"), params);
    while (q.next()) {
        TCallerRow r;
        r.GUID = q.value(0).toString();
        r.Archived = q.value(1).toBool();
        r.IsProp = isProp;
        r.Ref = q.value(2).toString();
        QString address = q.value(3).toString();
        if (!isProp) {
            // The applicant's name-and-address text after its name.
            const qsizetype comma = address.indexOf(QLatin1Char(','));
            // "J Smith, 1 High Street" becomes "1 High Street". Without a comma indexOf gives -1,
            // mid starts at 0 and the whole text stays. At most 255 characters are kept.
            address = address.mid(comma + 1).trimmed().left(255);
        }
        r.Address = address;
        out << r;
    }
}

} // namespace

QList<TCallerRow> CallerRows(QSqlDatabase& db, const QString& clientGUID, int category)
{
    QList<TCallerRow> out;
    const QString houses = QLatin1String(HouseColumns);
    const QString prosps = QLatin1String(ProspColumns);
    // Categories 5 and 6 have captions but no links to search, so they fall to default with the
    // unknown ones and return an empty list.
    switch (category) {
    case 0:
        read(db, houses + QStringLiteral("WHERE H.\"GUID\" IN (SELECT HouseGUID FROM Vendors WHERE ClientGUID = ?) "
                                         "OR H.\"GUID\" IN (SELECT HouseGUID FROM AddVendors WHERE ClientGUID = ?)"),
             2, clientGUID, true, out);
        read(db, prosps + QStringLiteral("WHERE P.ClientGUID = ? "
                                         "OR P.\"GUID\" IN (SELECT ProspGUID FROM AddProspects WHERE ClientGUID = ?)"),
             2, clientGUID, false, out);
        break;
    case 1:
        read(db, prosps + QStringLiteral("WHERE P.Archived = FALSE AND PC.EstateAgentGUID IN "
                                         "(SELECT \"GUID\" FROM EstateAgents WHERE ClientGUID = ?)"),
             1, clientGUID, false, out);
        break;
    case 2:
        // A property with two vendors who use this solicitor joins twice; DISTINCT in the column
        // list folds it back to one row.
        read(db, houses + QStringLiteral("JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
                                         "JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID WHERE H.Archived = FALSE AND "
                                         "VC.SolicitorGUID IN (SELECT \"GUID\" FROM Solicitors WHERE ClientGUID = ?)"),
             1, clientGUID, true, out);
        read(db, prosps + QStringLiteral("WHERE P.Archived = FALSE AND PC.SolicitorGUID IN "
                                         "(SELECT \"GUID\" FROM Solicitors WHERE ClientGUID = ?)"),
             1, clientGUID, false, out);
        break;
    case 3:
        read(db, houses + QStringLiteral("WHERE H.Archived = FALSE AND H.\"GUID\" IN (SELECT HouseGUID FROM Surveys "
                                         "WHERE SurveyorGUID IN (SELECT \"GUID\" FROM Surveyors WHERE ClientGUID = ?))"),
             1, clientGUID, true, out);
        break;
    case 4:
        read(db, houses + QStringLiteral("WHERE H.Archived = FALSE AND H.LandlordGUID IN "
                                         "(SELECT \"GUID\" FROM Landlord WHERE ClientGUID = ?)"),
             1, clientGUID, true, out);
        break;
    default:
        break;
    }
    return out;
}

} // namespace hlm::lookups
