/*
 * Builds the fixed table of merge fields that a letter can name. Each entry ties a field name to a
 * stage, the record it needs, a source, SQL text with the values to bind, and the way the result
 * is shown. The group functions fill one Builder, whose helpers turn short descriptions into
 * entries and pass them to add. MergeCatalogue runs this once and keeps the list for the life of
 * the program; FindMergeField puts a name index over that same list. Nothing here runs a query:
 * the entries only describe what is to be fetched.
 */
#include "letters/MergeCatalogue.h"

#include <QHash>

namespace hlm::letters {

namespace {

using S = MergeShow;
using A = MergeArg;

// Collects definitions in the order they are added. Table names, expressions and key columns are
// pasted into the SQL text, so they must be literals from this code; anything that varies at run
// time belongs in the binds.
class Builder {
public:
    QList<MergeFieldDef> list;
    // Stamped on each entry by add, so a group function must set it before its first field. A
    // field added earlier would carry the stage of the group before it.
    MergeStage stage = MergeStage::NoRecord;

    // Every helper ends here. The binds must stand in the same order as the question marks in the
    // SQL. The returned reference points into the list, and the next add may move the elements, so
    // it must not be kept across calls.
    MergeFieldDef& add(const QString& name, unsigned needs, const QString& sql, QList<MergeBind> binds, S show,
                       MergeSource source = MergeSource::Query, int extra = 0)
    {
        MergeFieldDef d;
        d.name = name;
        d.stage = stage;
        d.needs = needs;
        d.source = source;
        d.sql = sql;
        d.binds = std::move(binds);
        d.show = show;
        d.extra = extra;
        list.append(d);
        return list.last();
    }

    // A column of a row found by its GUID (or another key).
    void column(const QString& name, const char* table, const char* expr, MergeArg key, S show = S::Text,
                unsigned needs = NeedNothing, const char* keyColumn = "\"GUID\"")
    {
        // The three-argument form of arg fills the markers in one pass. For the asking price this
        // gives SELECT AskPrice FROM Houses WHERE "GUID" = ? LIMIT 1, with the house key bound.
        // The expression may also be several columns separated by commas, as long as the chosen
        // show expects them.
        add(name, needs,
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1")
                .arg(QLatin1String(expr), QLatin1String(table), QLatin1String(keyColumn)),
            {key}, show);
    }
    // Passes NeedNothing unless told otherwise, even though the house key is bound; the property
    // fields are set apart by their stage, not by this flag.
    void house(const QString& name, const char* expr, S show = S::Text, unsigned needs = NeedNothing)
    {
        column(name, "Houses", expr, A::House, show, needs);
    }
    // The main vendor's Vendors row of the property.
    void vendorRow(const QString& name, const char* expr, S show = S::Text)
    {
        // The key is still the house, but it is matched against HouseGUID, because the vendor row
        // is looked up by the property it belongs to and not by its own GUID.
        column(name, "Vendors", expr, A::House, show, NeedNothing, "HouseGUID");
    }
    // The table text carries the alias c, so expressions passed in should use c. as their prefix.
    // This lets an expression hold a subquery with columns of its own, as the response monitoring
    // field does, without the names clashing.
    void client(const QString& name, const char* expr, MergeArg who, S show = S::Text, unsigned needs = NeedNothing)
    {
        column(name, "Clients c", expr, who, show, needs, "c.\"GUID\"");
    }
    void clientName(const QString& name, MergeArg who, unsigned needs = NeedNothing)
    {
        // The alias given to ClientFullNameSql must be the one used in the FROM part, here c;
        // otherwise the name expression refers to a table the query does not have.
        add(name, needs, QStringLiteral("SELECT %1 FROM Clients c WHERE c.\"GUID\" = ? LIMIT 1").arg(ClientFullNameSql("c")), {who}, S::Text);
    }
    // The first contact entry of a kind, the default entry first.
    void entry(const QString& name, MergeArg who, int kind, unsigned needs = NeedNothing)
    {
        // A NULL in "Default" counts as FALSE, so it sorts with the ordinary entries and not by
        // the database's own rule for NULLs. The GUID breaks ties, so the same entry is picked
        // each time when several are marked as default or none is.
        add(name, needs,
            QStringLiteral("SELECT \"Address\" FROM Telephones WHERE ClientGUID = ? AND DeviceType = ? "
                           "ORDER BY COALESCE(\"Default\", FALSE) DESC, \"GUID\" LIMIT 1"),
            {who, kind}, S::Text);
    }
    // The telephone entry whose detail is HOME or WORK in any case.
    void detailEntry(const QString& name, MergeArg who, const char* detail, unsigned needs)
    {
        // Only the column is put in upper case, not the bound word, so detail must be passed in
        // capitals. "Home" as an argument would match nothing. Device type 1 is the number that
        // entries uses for Tel.
        add(name, needs,
            QStringLiteral("SELECT \"Address\" FROM Telephones WHERE ClientGUID = ? AND DeviceType = 1 AND UPPER(Detail) = ? "
                           "ORDER BY COALESCE(\"Default\", FALSE) DESC, \"GUID\" LIMIT 1"),
            {who, detail}, S::Text);
    }
    // Tel, Fax, DX, Email and Mobile of a party.
    void entries(const QString& family, MergeArg who, unsigned needs)
    {
        // The numbers are the DeviceType values stored in Telephones. The item is joined straight
        // onto the family, so the family must end with its own separator: "Landlord - " and
        // {"Fax", 3} give "Landlord - Fax", looked up with type 3.
        static const QList<QPair<const char*, int>> kinds = {{"Tel", 1}, {"Fax", 3}, {"DX", 6}, {"Email", 4}, {"Mobile", 2}};
        for (const auto& [item, kind] : kinds)
            entry(family + QLatin1String(item), who, kind, needs);
    }
    // A word chosen by the salutation of a party's client: plural for a couple
    // ("&"), feminine when it holds an S, else singular. The words are bound.
    void grammar(const QString& name, MergeArg who, const char* plural, const char* feminine, const char* singular)
    {
        // The tests run in order, so "Mr & Mrs" is plural although it also holds an S; "Ms" is
        // feminine and "Mr" singular. A NULL salutation matches neither pattern and falls to ELSE,
        // the singular. The party is bound last because its question mark comes after the five of
        // the CASE.
        add(name, NeedNothing,
            QStringLiteral("SELECT CASE WHEN c.Salutation LIKE ? THEN ? WHEN UPPER(c.Salutation) LIKE ? THEN ? ELSE ? END "
                           "FROM Clients c WHERE c.\"GUID\" = ? LIMIT 1"),
            {"%&%", plural, "%S%", feminine, singular, who}, S::Text);
    }
    // The flag changes the spelling of the first name, the name of the last one, and the words the
    // last one yields. The names are looked up exactly, so "Applicant - client/clients" and
    // "Vendor - Client/Clients" must keep their different capitals.
    void grammarFamily(const QString& prefix, MergeArg who, bool applicant)
    {
        grammar(prefix + (applicant ? QStringLiteral("client/clients") : QStringLiteral("Client/Clients")), who, "clients",
                "client", "client");
        grammar(prefix + QStringLiteral("is/are"), who, "are", "is", "is");
        grammar(prefix + QStringLiteral("his/her/their"), who, "their", "her", "his");
        grammar(prefix + QStringLiteral("he/she/they"), who, "they", "she", "he");
        grammar(prefix + QStringLiteral("has/have"), who, "have", "has", "has");
        if (applicant)
            grammar(prefix + QStringLiteral("or Applicants"), who, "Applicants", "Applicant", "Applicant");
        else
            grammar(prefix + QStringLiteral("or Vendors"), who, "Vendors", "Vendor", "Vendor");
    }
    // Title, initials, greeting, surname, first name, company, address and
    // name of a professional's client.
    void professional(const QString& family, MergeArg who)
    {
        // These item names do not overlap with those made by entries, so both helpers can be
        // called with the same family, as is done for the solicitors, without one field hiding
        // another.
        client(family + QStringLiteral("Title"), "c.Salutation", who);
        client(family + QStringLiteral("Initials"), "c.Initials", who);
        client(family + QStringLiteral("Greeting"), "c.Greeting", who);
        client(family + QStringLiteral("Surname"), "c.Surname", who);
        client(family + QStringLiteral("First Name"), "c.FirstNames", who);
        client(family + QStringLiteral("Company"), "c.Company", who);
        client(family + QStringLiteral("Address Block"), "c.\"Address\"", who);
        clientName(family + QStringLiteral("Name"), who);
    }
    void contactDetails(const QString& name, MergeArg who, unsigned needs)
    {
        // There is no LIMIT, since each telephone entry of the party becomes part of the list.
        // Rows come grouped by device type with the default entry first in each group. The source
        // is ContactDetails, not Query, although SQL is supplied.
        add(name, needs,
            QStringLiteral("SELECT DeviceType, Detail, \"Address\" FROM Telephones WHERE ClientGUID = ? "
                           "ORDER BY DeviceType, COALESCE(\"Default\", FALSE) DESC, \"GUID\""),
            {who}, S::List, MergeSource::ContactDetails);
    }
    void users(const QString& name, const char* table, const char* userKey, MergeArg key, const char* column,
               unsigned needs = NeedNothing)
    {
        // Goes from a record to a user in one query: the row is found by its GUID, and the user by
        // the GUID held in that row's userKey column. It is an inner join, so a record with no
        // matching user gives no row. The column is prefixed with u., so it must be a plain column
        // of Users.
        add(name, needs,
            QStringLiteral("SELECT u.%1 FROM %2 r JOIN Users u ON u.\"GUID\" = r.%3 WHERE r.\"GUID\" = ? LIMIT 1")
                .arg(QLatin1String(column), QLatin1String(table), QLatin1String(userKey)),
            {key}, S::Text);
    }
};

void noRecordFields(Builder& b)
{
    b.stage = MergeStage::NoRecord;
    b.column(QStringLiteral("User - Signature"), "Users", "Signature", A::User, S::Picture, NeedUser);
    // Fields whose source is not Query may leave the SQL and binds empty; for Today, the last
    // argument carries the day offset, zero here.
    b.add(QStringLiteral("Todays Date"), NeedNothing, {}, {}, S::Date, MergeSource::Today, 0);
    b.add(QStringLiteral("Todays Date In Full"), NeedNothing, {}, {}, S::DateInFull, MergeSource::Today, 0);
    // The number goes into both the name and the offset, so the two cannot drift apart: 14 gives
    // "Todays Date + 14 Days" with extra 14. A new interval only needs adding to this list.
    for (int days : {7, 14, 21, 28, 35, 42, 84})
        b.add(QStringLiteral("Todays Date + %1 Days").arg(days), NeedNothing, {}, {}, S::Date, MergeSource::Today, days);
    // The company fields come from the Admin row whose Options column matches the bound key, so
    // the usual GUID key column is replaced.
    b.column(QStringLiteral("Company - Name"), "Admin", "CompanyName", A::AdminOptions, S::Text, NeedNothing, "Options");
    b.column(QStringLiteral("Company - VAT Number"), "Admin", "VATNo", A::AdminOptions, S::Text, NeedNothing, "Options");
    b.column(QStringLiteral("Company - Website"), "Admin", "CompanyWebAddress", A::AdminOptions, S::Text, NeedNothing, "Options");
    // Pairs of the item shown in the field name and the Users column behind it. They differ in
    // places, for example "Email" reads UserEmail.
    static const QList<QPair<const char*, const char*>> user = {
        {"Full Name", "FullName"}, {"Title", "Title"},   {"Mobile", "Mobile"},     {"Direct Dial", "DirectDial"},
        {"Qualifications", "Qualifications"}, {"Email", "UserEmail"}, {"Initials", "Initials"}};
    for (const auto& [item, column] : user)
        b.column(QStringLiteral("User - ") + QLatin1String(item), "Users", column, A::User, S::Text, NeedUser);
    // Takes either a house or an applicant, unlike the viewing tables below, which need a house.
    b.add(QStringLiteral("Applicant - Properties Viewed"), NeedHouseOrProsp, {}, {}, S::Table, MergeSource::PropertiesViewed);
    // Any name containing "Applicants Who Viewed" takes this rule; these are the ones offered.
    b.add(QLatin1String(ApplicantsWhoViewed), NeedHouse, {}, {}, S::Table, MergeSource::ApplicantsWhoViewed, PeriodAll);
    // Same period as the plain name above, so the two entries differ only in name. FindMergeField
    // matches whole names, so the looser rule in the note above is not applied by the lookup in
    // this code.
    b.add(QStringLiteral("Applicants Who Viewed and Comments: All"), NeedHouse, {}, {}, S::Table, MergeSource::ApplicantsWhoViewed, PeriodAll);
    b.add(QStringLiteral("Applicants Who Viewed and Comments: 1 Week"), NeedHouse, {}, {}, S::Table, MergeSource::ApplicantsWhoViewed, PeriodWeek);
    b.add(QStringLiteral("Applicants Who Viewed and Comments: 2 Weeks"), NeedHouse, {}, {}, S::Table, MergeSource::ApplicantsWhoViewed, PeriodTwoWeeks);
    b.add(QStringLiteral("Applicants Who Viewed and Comments: 1 Month"), NeedHouse, {}, {}, S::Table, MergeSource::ApplicantsWhoViewed, PeriodMonth);
    // In these five, the party and the need go together: applicant-side parties ask for NeedProsp
    // and vendor-side parties for NeedHouse. Change both when copying a line.
    b.contactDetails(QStringLiteral("Applicant - Contact Details"), A::ApplicantClient, NeedProsp);
    b.contactDetails(QStringLiteral("Vendor - Contact Details"), A::VendorClient, NeedHouse);
    b.contactDetails(QStringLiteral("Applicant Solicitor - Contact Details"), A::ApplicantSolicitorClient, NeedProsp);
    b.contactDetails(QStringLiteral("Vendor Solicitor - Contact Details"), A::VendorSolicitorClient, NeedHouse);
    b.contactDetails(QStringLiteral("Applicant Estate Agent - Contact Details"), A::ApplicantAgentClient, NeedProsp);
    // LEFT JOINs keep a survey in the list when its surveyor, or the surveyor's client row, cannot
    // be found; SurveyorCompany is then NULL. The GUID at the end of the ordering keeps surveys
    // with equal date and time in a steady order.
    b.add(QStringLiteral("Survey - Details"), NeedHouse,
          QStringLiteral("SELECT s.FinalDate, s.FinalTime, s.\"Survey Type\", s.Lender, c.Company AS SurveyorCompany, s.Surveyor "
                         "FROM Surveys s LEFT JOIN Surveyors v ON v.\"GUID\" = s.SurveyorGUID "
                         "LEFT JOIN Clients c ON c.\"GUID\" = v.ClientGUID WHERE s.HouseGUID = ? "
                         "ORDER BY s.FinalDate, s.FinalTime, s.\"GUID\""),
          {A::House}, S::List);
}

void branchFields(Builder& b)
{
    b.stage = MergeStage::Branch;
    // Holds the field name, the column and the show. A column may appear more than once:
    // BranchAddress serves both the block, as stored, and the string, with its lines joined.
    static const QList<std::tuple<const char*, const char*, S>> fields = {
        {"Branch - Name", "BranchName", S::Text},
        {"This Branch", "BranchName", S::Text},
        {"Branch - Manager", "BranchManager", S::Text},
        {"Branch - VAT Rate", "VATRate", S::Number},
        {"Branch - Reference", "BranchReference", S::Text},
        {"Branch - Commission Rate: Dual", "DualCommRate", S::Number},
        {"Branch - Commission Rate: Sole", "SoleCommRate", S::Number},
        {"Branch - Address String", "BranchAddress", S::JoinedLines},
        {"Branch - Address Block", "BranchAddress", S::Text},
        {"Branch - Telephone", "BranchTel", S::Text},
        {"Branch - Fax", "BranchFax", S::Text},
        {"Branch - DX", "BranchDX", S::Text},
        {"Branch - Email", "BranchEmail", S::Text}};
    // Branches are found by Mnem and not by a GUID, so A::Branch has to supply that value.
    for (const auto& [name, column, show] : fields)
        b.column(QLatin1String(name), "Branches", column, A::Branch, show, NeedNothing, "Mnem");
}

void propertyFields(Builder& b)
{
    b.stage = MergeStage::Property;
    // An offer is picked out by the house and the applicant together, so this property field also
    // needs NeedProsp. The binds follow the order of the WHERE clause: house, then applicant.
    b.add(QStringLiteral("Offers Finance - Company"), NeedProsp,
          QStringLiteral("SELECT FinanceCo FROM Offers WHERE HouseGUID = ? AND ProspGUID = ? LIMIT 1"), {A::House, A::Prosp}, S::Text);
    b.house(QStringLiteral("Property - Vacant"), "Vacant", S::YesNo);
    b.house(QStringLiteral("Property - Dependent Purchase"), "DependentPurchase", S::YesNo);
    b.house(QStringLiteral("Property Status - Special Conditions"), "SpecialConditions");
    b.house(QStringLiteral("Property Status - Fixtures and Fittings"), "FixturesAndFittings");
    b.house(QStringLiteral("Property - Sale Dependent on Survey"), "FullStructSurveyReqd", S::YesNo);
    b.house(QStringLiteral("Property - Reference Number"), "HouseRef");
    b.house(QStringLiteral("Property Address - Block"), "HouseAddress");
    b.house(QStringLiteral("Property Address - String (Mixed Case)"), "HouseAddress", S::OneLine);
    b.house(QStringLiteral("Property Address - String"), "AddressString");
    // Selects two columns, the address and the link, which S::Link needs together. Changing their
    // order or dropping one would change what the show receives.
    b.house(QStringLiteral("Property - Brochure Hyperlink"), "AddressStringLower, BrochureLink", S::Link);
    b.house(QStringLiteral("Property Address - First Line"), "AddressStringLower", S::FirstLine);
    b.house(QStringLiteral("Accommodation - Details"), "AccommodationText");
    b.house(QStringLiteral("Property Date - Agreed"), "SaleAgreedDate", S::Date);
    b.house(QStringLiteral("Property Date - Exchange (Actual)"), "ExchangeDate", S::Date);
    b.house(QStringLiteral("Property Date - Exchange (Provisional)"), "EstExchangeDate", S::Date);
    b.house(QStringLiteral("Property Date - Completion (Actual)"), "CompletionDate", S::Date);
    b.house(QStringLiteral("Property Date - Completion (Provisional)"), "EstCompletionDate", S::Date);
    b.house(QStringLiteral("Particulars - Summary Details"), "OverviewText");
    b.house(QStringLiteral("Valuation - Directions"), "ValuerDirections", S::Formatted);
    b.house(QStringLiteral("Valuation - Date"), "ValuationDate", S::Date);
    b.house(QStringLiteral("Valuation - Time"), "ValuationTime", S::Time);
    b.house(QStringLiteral("Vendor - Date Registered"), "RegistrationDate", S::Date);
    b.house(QStringLiteral("Accommodation - Bedrooms"), "NumBeds", S::Number);
    b.house(QStringLiteral("Accommodation - Bathrooms"), "NumBaths", S::Number);
    b.house(QStringLiteral("Accommodation - Receptions"), "NumRecept", S::Number);
    b.house(QStringLiteral("Accommodation - Garages"), "NumGarage", S::Number);
    b.house(QStringLiteral("Accommodation - Square Footage"), "SqFeet", S::Number);
    b.house(QStringLiteral("Property - Local Authority"), "LocalAuthority");
    // The numbered classifications: only the typed columns exist, so only
    // these names resolve; any other number or suffix gives no value.
    for (int n = 1; n <= 10; ++n)
        b.add(QStringLiteral("Property Classification - %1").arg(n, 2, 10, QLatin1Char('0')), NeedNothing,
              QStringLiteral("SELECT s.SubName FROM Houses h JOIN SubClasses s ON s.ClassID = ? AND s.SubID = h.ClassVal%1 "
                             "WHERE h.\"GUID\" = ? AND h.ClassVal%1 >= 1 LIMIT 1")
                  .arg(n, 2, 10, QLatin1Char('0')),
              {n, A::House}, S::Text);
    // Works like the property loop above, but with negative class numbers: n = 3 gives "Vendor
    // Classification - 03", column VendVal03 and ClassID -23, where the property loop binds plain
    // 3. The one arg call fills both %1 markers in the SQL. A column that is NULL or below 1 gives
    // no row, so the field has no value.
    for (int n = 1; n <= 5; ++n)
        b.add(QStringLiteral("Vendor Classification - %1").arg(n, 2, 10, QLatin1Char('0')), NeedNothing,
              QStringLiteral("SELECT s.SubName FROM Houses h JOIN SubClasses s ON s.ClassID = ? AND s.SubID = h.VendVal%1 "
                             "WHERE h.\"GUID\" = ? AND h.VendVal%1 >= 1 LIMIT 1")
                  .arg(n, 2, 10, QLatin1Char('0')),
              {-(n + 20), A::House}, S::Text);
    b.users(QStringLiteral("Valuation - Valuer"), "Houses", "ValuersResourceID", A::House, "Initials");
    b.vendorRow(QStringLiteral("Vendor - Situation"), "VendorSituation");
    // Another two-column field: the address comes first and the town second, for S::FirstLineTown
    // to combine.
    b.house(QStringLiteral("Property Address - First Line Plus Town"), "AddressStringLower, Address_Town", S::FirstLineTown);

    // The vendor's names and address.
    b.clientName(QStringLiteral("Vendor Name - Full"), A::VendorClient);
    // Has no SQL of its own. The last argument tells the sides apart: 0 for the vendor here, 1 for
    // the applicant in applicantFields.
    b.add(QStringLiteral("Vendor Name - Primary and Additional"), NeedNothing, {}, {}, S::Text, MergeSource::PrimaryAndAdditional, 0);
    b.clientName(QStringLiteral("Vendor Name - Full (Primary)"), A::MainVendorClient);
    b.client(QStringLiteral("Vendor Name - Title"), "c.Salutation", A::VendorClient);
    // Returns the stored number together with its name from SubClasses. The name comes from a
    // subquery and not a join, so the client row is still returned, with a NULL name, when the
    // number has no match.
    b.client(QStringLiteral("Vendor - Response Monitoring"),
             "c.SourceInt, (SELECT s.SubName FROM SubClasses s WHERE s.ClassID = -2 AND s.SubID = c.SourceInt LIMIT 1)",
             A::VendorClient, S::ResponseSource);
    b.client(QStringLiteral("Vendor Name - Initials"), "c.Initials", A::VendorClient);
    b.client(QStringLiteral("Vendor Name - Surname"), "c.Surname", A::VendorClient);
    b.client(QStringLiteral("Vendor Name - First"), "c.FirstNames", A::VendorClient);
    b.client(QStringLiteral("Vendor Name - Greeting"), "c.Greeting", A::VendorClient);
    b.client(QStringLiteral("Vendor Address - Block"), "c.\"Address\"", A::VendorClient);
    b.client(QStringLiteral("Vendor Address - String"), "c.\"Address\"", A::VendorClient, S::OneLine);
    b.client(QStringLiteral("Vendor Address - Primary"), "c.\"Address\"", A::MainVendorClient);
    b.vendorRow(QStringLiteral("Agency Agreement - Weeks Agreed"), "VendorAgreedWeeks", S::Number);
    b.vendorRow(QStringLiteral("Agency Agreement - Type"), "AgencyType", S::Number);
    b.vendorRow(QStringLiteral("Agency Agreement - Date Received"), "AgencyAgreementDate", S::Date);
    b.house(QStringLiteral("Property - Tax Band"), "TaxBand");
    b.house(QStringLiteral("Property - EPC Certificate Number"), "EPCCertNo");
    b.house(QStringLiteral("Property - EPC Valid Until"), "EPCValidUntil", S::Date);

    // The landlord.
    b.client(QStringLiteral("Landlord - Title"), "c.Salutation", A::LandlordClient);
    b.client(QStringLiteral("Landlord - Initials"), "c.Initials", A::LandlordClient);
    b.client(QStringLiteral("Landlord - Surname"), "c.Surname", A::LandlordClient);
    b.client(QStringLiteral("Landlord - Address Block"), "c.\"Address\"", A::LandlordClient);
    b.clientName(QStringLiteral("Landlord - Full Name"), A::LandlordClient);
    b.client(QStringLiteral("Landlord - First Name"), "c.FirstNames", A::LandlordClient);
    b.client(QStringLiteral("Landlord - Greeting"), "c.Greeting", A::LandlordClient);
    // The landlord's entries pass NeedNothing, unlike the solicitor and agent families further
    // down, which ask for the vendor's client.
    b.entries(QStringLiteral("Landlord - "), A::LandlordClient, NeedNothing);

    // Price and invoice.
    b.house(QStringLiteral("Price - Asking"), "AskPrice", S::Money);
    // Reads the same column as the field above; only the show differs. The agreed price and the
    // offer price are paired in the same way.
    b.house(QStringLiteral("Price - Asking in Words"), "AskPrice", S::Words);
    // Shared by the four price fields. The marker takes the price text, plain or in capitals,
    // while the two tenure words are bound ahead of the house. LeaseInt = 1 picks the first word;
    // any other value, NULL included, picks the second.
    const QString price = QStringLiteral("SELECT %1 AS PriceDetails, AskPrice, CASE WHEN LeaseInt = 1 THEN ? ELSE ? END AS Tenure "
                                         "FROM Houses WHERE \"GUID\" = ? LIMIT 1");
    b.add(QStringLiteral("Price - Details"), NeedNothing, price.arg(QLatin1String("UserPriceDetails")),
          {"Freehold", "Leasehold", A::House}, S::PriceTextTenure);
    // Both tenure words are still bound although this show leaves the tenure out, because the
    // shared SQL has three question marks and needs three values.
    b.add(QStringLiteral("Price - Details (No Tenure)"), NeedNothing, price.arg(QLatin1String("UserPriceDetails")),
          {"Freehold", "Leasehold", A::House}, S::PriceText);
    // The capitals come from two places: UPPER in the SQL for the price text, and the bound words
    // for the tenure, which UPPER does not reach.
    b.add(QStringLiteral("Price - Qualifier"), NeedNothing, price.arg(QLatin1String("UPPER(UserPriceDetails)")),
          {"FREEHOLD", "LEASEHOLD", A::House}, S::PriceTextTenure);
    b.add(QStringLiteral("Price - Qualifier (No Tenure)"), NeedNothing, price.arg(QLatin1String("UPPER(UserPriceDetails)")),
          {"FREEHOLD", "LEASEHOLD", A::House}, S::PriceText);
    b.house(QStringLiteral("Price - Agreed"), "SalePrice", S::Money);
    b.house(QStringLiteral("Price - Agreed in Words"), "SalePrice", S::Words);
    // Only SaleTypeInt = 1 gives "Sale"; a NULL or any other value gives "Rent".
    b.add(QStringLiteral("Property - Sale/Rent"), NeedNothing,
          QStringLiteral("SELECT CASE WHEN SaleTypeInt = 1 THEN ? ELSE ? END FROM Houses WHERE \"GUID\" = ? LIMIT 1"),
          {"Sale", "Rent", A::House}, S::Text);
    b.house(QStringLiteral("Invoice - Number"), "InvoiceNo");
    b.house(QStringLiteral("Invoice - Own Reference No."), "OwnRefNo");
    // Fetches the raw figures shared by the invoice fields and by "Vendor - Commission Total": the
    // amount, the rate and the sale price. The sums are not done in SQL; the last argument of each
    // field says which result is wanted.
    const QString commission = QStringLiteral("SELECT v.CommissionAmount, v.CommissionRate, h.SalePrice FROM Vendors v "
                                              "JOIN Houses h ON h.\"GUID\" = v.HouseGUID WHERE v.HouseGUID = ? LIMIT 1");
    b.add(QStringLiteral("Invoice - VAT Amount"), NeedNothing, commission, {A::House}, S::MoneyPence, MergeSource::Invoice, InvoiceVAT);
    b.add(QStringLiteral("Invoice - Total Amount"), NeedNothing, commission, {A::House}, S::MoneyPence, MergeSource::Invoice, InvoiceTotal);
    b.add(QStringLiteral("Invoice - Commission Amount"), NeedNothing, commission, {A::House}, S::MoneyPence, MergeSource::Invoice,
          InvoiceCommission);
    // Makes the same LeaseInt test as the price SQL above, so a change to the tenure rule has to
    // be made in both places.
    b.add(QStringLiteral("Property Classification - Tenure"), NeedNothing,
          QStringLiteral("SELECT CASE WHEN LeaseInt = 1 THEN ? ELSE ? END FROM Houses WHERE \"GUID\" = ? LIMIT 1"),
          {"Freehold", "Leasehold", A::House}, S::Text);
    b.grammarFamily(QStringLiteral("Vendor - "), A::MainVendorClient, false);
    // The offer is a row of OffersDet found by its own GUID, not the Offers row used by "Offers
    // Finance - Company".
    b.column(QStringLiteral("Price - Offer"), "OffersDet", "Price", A::Offer, S::Money, NeedOffer);
    b.column(QStringLiteral("Price - Offer in Words"), "OffersDet", "Price", A::Offer, S::Words, NeedOffer);

    // Pictures and the vendor's contact entries.
    b.house(QStringLiteral("Images - Main (Thumbnail)"), "Thumbnail", S::Picture);
    // The loop number is both the suffix of the name and the "Order" value looked up: "Images -
    // Additional 3" binds the house and then 3. A position with no picture gives no row. "Order"
    // is quoted because it is a reserved word in SQL.
    for (int n = 1; n <= 5; ++n)
        b.add(QStringLiteral("Images - Additional %1").arg(n), NeedNothing,
              QStringLiteral("SELECT SmallImage FROM NewImages WHERE HouseGUID = ? AND ImageType = 1 AND \"Order\" = ? LIMIT 1"),
              {A::House, n}, S::Picture);
    // These entries reach the solicitor through VendorClientSolicitorClient, while the name and
    // address fields of the same family, added below by professional, use VendorSolicitorClient.
    // The shared prefix does not mean a shared key.
    b.entries(QStringLiteral("Vendor Solicitor - "), A::VendorClientSolicitorClient, NeedVendorClient);
    b.entries(QStringLiteral("Vendor Estate Agent - "), A::VendorClientAgentClient, NeedVendorClient);
    // For the vendor, telephone numbers are offered by detail, home or work, so there is no plain
    // "Vendor - Tel". The other kinds are added one by one below with the same type numbers as in
    // entries.
    b.detailEntry(QStringLiteral("Vendor - Tel (Home)"), A::VendorClient, "HOME", NeedVendorClient);
    b.detailEntry(QStringLiteral("Vendor - Tel (Work)"), A::VendorClient, "WORK", NeedVendorClient);
    b.entry(QStringLiteral("Vendor - Fax"), A::VendorClient, 3, NeedVendorClient);
    b.entry(QStringLiteral("Vendor - DX"), A::VendorClient, 6, NeedVendorClient);
    b.entry(QStringLiteral("Vendor - Email"), A::VendorClient, 4, NeedVendorClient);
    b.entry(QStringLiteral("Vendor - Mobile"), A::VendorClient, 2, NeedVendorClient);

    // The vendor's solicitor, commission, valuation and dates.
    b.professional(QStringLiteral("Vendor Solicitor - "), A::VendorSolicitorClient);
    b.vendorRow(QStringLiteral("Vendor - Commission Rate"), "CommissionRate", S::Number);
    b.vendorRow(QStringLiteral("Vendor - Commission Amount"), "CommissionAmount", S::Money);
    // Uses the invoice figures again, but shows the result as a plain number where the invoice
    // fields use S::MoneyPence.
    b.add(QStringLiteral("Vendor - Commission Total"), NeedNothing, commission, {A::House}, S::PlainNumber, MergeSource::Invoice,
          CommissionTotal);
    b.vendorRow(QStringLiteral("Vendor - Viewing Arrangements"), "ViewingArrangements");
    b.house(QStringLiteral("Valuation - Price"), "ValuationAmount", S::Money);
    b.house(QStringLiteral("Valuation - Maximum Price"), "MaxEstimate", S::Money);
    b.house(QStringLiteral("Valuation - Minimum Price"), "MinEstimate", S::Money);
    b.house(QStringLiteral("Price - Bond"), "LetBond", S::Money);
    b.house(QStringLiteral("Property Date - Available From"), "LetAvailableFrom", S::Date);
    b.house(QStringLiteral("Vendor Date - Withdrawn"), "WithdrawnDate", S::Date);
    b.house(QStringLiteral("Vendor Date - Instructed to Market"), "InstructionDate", S::Date);
    b.house(QStringLiteral("Invoice - Date Paid"), "PaidDate", S::Date);
    b.house(QStringLiteral("Online Doc - Brochure"), "BrochureLink");
    b.house(QStringLiteral("Online Doc - Floorplan"), "FloorplanLink");
    b.house(QStringLiteral("Online Doc - VirtualTour"), "VirtualTourLink");
    b.house(QStringLiteral("Online Doc - HIP/EPC"), "HIPLink");
    // Gives one table row for each matching event, in date and time order, so it has no LIMIT.
    b.add(QStringLiteral("Advertising - Advertised in..."), NeedNothing,
          QStringLiteral("SELECT \"Date\", Newspaper, Comments FROM Events WHERE HouseGUID = ? AND EventType = 2 "
                         "ORDER BY \"Date\", \"Time\", \"GUID\""),
          {A::House}, S::Table);
    // The report has no SQL here; the three entries differ only in name and in the period they
    // pass on.
    b.add(QStringLiteral("Vendor Report - 1 Week"), NeedNothing, {}, {}, S::Table, MergeSource::VendorReport, PeriodWeek);
    b.add(QStringLiteral("Vendor Report - 1 Month"), NeedNothing, {}, {}, S::Table, MergeSource::VendorReport, PeriodMonth);
    b.add(QStringLiteral("Vendor Report - All"), NeedNothing, {}, {}, S::Table, MergeSource::VendorReport, PeriodAll);
    b.users(QStringLiteral("Property - Negotiator Initials"), "Houses", "NegotiatorGUID", A::House, "Initials");
    b.users(QStringLiteral("Property - Sales Negotiator Initials"), "Houses", "SalesNegotiatorGUID", A::House, "Initials");
    b.column(QStringLiteral("Viewing - Date"), "Viewings", "\"Date\"", A::Viewing, S::Date, NeedViewing);
    b.column(QStringLiteral("Viewing - Time"), "Viewings", "\"Time\"", A::Viewing, S::Time12, NeedViewing);
    // Gives the negotiator of the viewed house, reached from the viewing through Houses. "Viewing
    // - Accomp By" below instead takes the user named on the viewing itself, so the two can be
    // different people.
    b.add(QStringLiteral("Viewing - Neg"), NeedViewing,
          QStringLiteral("SELECT u.Initials FROM Viewings w JOIN Houses h ON h.\"GUID\" = w.HouseGUID "
                         "JOIN Users u ON u.\"GUID\" = h.NegotiatorGUID WHERE w.\"GUID\" = ? LIMIT 1"),
          {A::Viewing}, S::Text);
    b.users(QStringLiteral("Viewing - Accomp By"), "Viewings", "ResourceID", A::Viewing, "FullName", NeedViewing);
    b.column(QStringLiteral("Viewing - Comments"), "Viewings", "Comments", A::Viewing, S::Text, NeedViewing);
    // The arrangements are stored on the vendor row, not on the viewing, so the query goes across
    // by the house the two have in common.
    b.add(QStringLiteral("Viewing - Arrangements"), NeedViewing,
          QStringLiteral("SELECT v.ViewingArrangements FROM Viewings w JOIN Vendors v ON v.HouseGUID = w.HouseGUID "
                         "WHERE w.\"GUID\" = ? LIMIT 1"),
          {A::Viewing}, S::Text);
    b.column(QStringLiteral("Viewing - Meet"), "Viewings", "WhereToMeet", A::Viewing, S::Text, NeedViewing);
}

void applicantFields(Builder& b)
{
    b.stage = MergeStage::Applicant;
    b.client(QStringLiteral("Applicant Address - Block"), "c.\"Address\"", A::ApplicantClient);
    b.client(QStringLiteral("Applicant Address - String"), "c.\"Address\"", A::ApplicantClient, S::OneLine);
    b.client(QStringLiteral("Applicant Address - Primary"), "c.\"Address\"", A::MainApplicantClient);
    b.client(QStringLiteral("Applicant - Title"), "c.Salutation", A::ApplicantClient);
    b.clientName(QStringLiteral("Applicant - Full Name"), A::ApplicantClient);
    b.clientName(QStringLiteral("Applicant - Full Name (Primary)"), A::MainApplicantClient);
    b.client(QStringLiteral("Applicant - Initials"), "c.Initials", A::ApplicantClient);
    b.client(QStringLiteral("Applicant - Surname"), "c.Surname", A::ApplicantClient);
    b.client(QStringLiteral("Applicant - First Name"), "c.FirstNames", A::ApplicantClient);
    b.client(QStringLiteral("Applicant - Greeting"), "c.Greeting", A::ApplicantClient);
    // Applicant fields draw on two records: those of the applicant itself come from Prospects by
    // A::Prosp, and names and addresses come from a client row.
    b.column(QStringLiteral("Applicant - Date Registered"), "Prospects", "RegistrationDate", A::Prosp, S::Date);
    // Unlike on the vendor side, these entries and the professional call below use the same party,
    // ApplicantSolicitorClient.
    b.entries(QStringLiteral("Applicant Solicitor - "), A::ApplicantSolicitorClient, NeedApplicantClient);
    b.entries(QStringLiteral("Applicant Estate Agent - "), A::ApplicantAgentClient, NeedApplicantClient);
    b.detailEntry(QStringLiteral("Applicant - Tel (Home)"), A::ApplicantClient, "HOME", NeedApplicantClient);
    b.detailEntry(QStringLiteral("Applicant - Tel (Work)"), A::ApplicantClient, "WORK", NeedApplicantClient);
    b.entry(QStringLiteral("Applicant - Fax"), A::ApplicantClient, 3, NeedApplicantClient);
    b.entry(QStringLiteral("Applicant - DX"), A::ApplicantClient, 6, NeedApplicantClient);
    b.entry(QStringLiteral("Applicant - Email"), A::ApplicantClient, 4, NeedApplicantClient);
    b.entry(QStringLiteral("Applicant - Mobile"), A::ApplicantClient, 2, NeedApplicantClient);
    b.professional(QStringLiteral("Applicant Solicitor - "), A::ApplicantSolicitorClient);
    b.column(QStringLiteral("Applicant - Dependent Sale"), "Prospects", "DependentSale", A::Prosp, S::YesNo);
    b.column(QStringLiteral("Applicant Mortgage - Required"), "Prospects", "MortgageRequired", A::Prosp, S::YesNo);
    // The 1 marks the applicant side; the vendor's field of this source passes 0.
    b.add(QStringLiteral("Applicant - Primary and Additional"), NeedNothing, {}, {}, S::Text, MergeSource::PrimaryAndAdditional, 1);
    b.grammarFamily(QStringLiteral("Applicant - "), A::MainApplicantClient, true);
    b.add(QStringLiteral("Applicant - Purchase/Rent"), NeedNothing,
          QStringLiteral("SELECT CASE WHEN SaleTypeInt = 1 THEN ? ELSE ? END FROM Prospects WHERE \"GUID\" = ? LIMIT 1"),
          {"purchase", "Rent", A::Prosp}, S::Text);
    b.client(QStringLiteral("Applicant Estate Agent - Company"), "c.Company", A::ApplicantAgentClient);
    b.client(QStringLiteral("Applicant Estate Agent - Address Block"), "c.\"Address\"", A::ApplicantAgentClient);
    // The three matching tables have the same source and show; the last argument selects the kind
    // of link: none, web or brochure.
    b.add(QStringLiteral("Matching Properties"), NeedNothing, {}, {}, S::Table, MergeSource::MatchingProperties, MatchingNoLink);
    b.add(QStringLiteral("Matching Properties - Hyperlink"), NeedNothing, {}, {}, S::Table, MergeSource::MatchingProperties,
          MatchingWebLink);
    b.add(QStringLiteral("Matching Properties - Brochure Hyperlink"), NeedNothing, {}, {}, S::Table,
          MergeSource::MatchingProperties, MatchingBrochureLink);
}

} // namespace

// Builds an SQL expression, not a name, for use inside a query where alias is the client table.
// Joining NULL with || gives NULL, so a missing title or initials drops out together with its
// space: title "Mr", no initials and surname "Smith" give "Mr Smith". The alias is pasted in at
// every %1, so it must be a literal.
QString ClientFullNameSql(const char* alias)
{
    return QStringLiteral("COALESCE(NULLIF(%1.Salutation, '') || ' ', '') || COALESCE(NULLIF(%1.Initials, '') || ' ', '') "
                          "|| COALESCE(%1.Surname, '')")
        .arg(QLatin1String(alias));
}

// The list is built on the first call, and C++ makes that start-up happen once even if several
// threads call together. It is constant and lives until the program ends, so callers may keep
// pointers to its entries.
const QList<MergeFieldDef>& MergeCatalogue()
{
    static const QList<MergeFieldDef> catalogue = [] {
        Builder b;
        // The order of these calls is the order of the finished list. Each function sets its own
        // stage first, so none depends on the stage left by the one before.
        noRecordFields(b);
        branchFields(b);
        propertyFields(b);
        applicantFields(b);
        return b.list;
    }();
    return catalogue;
}

// Finds a field by its whole name, with capitals and spaces counting, and returns nullptr if there
// is none. The caller must test for that and must not delete the result, which belongs to the
// catalogue.
const MergeFieldDef* FindMergeField(const QString& name)
{
    static const QHash<QString, const MergeFieldDef*> byName = [] {
        QHash<QString, const MergeFieldDef*> h;
        // The loop must take each entry by reference, since the address stored has to be that of
        // the catalogue's own element and not of a passing copy. If two entries shared a name,
        // insert would replace the first, so the later one would be found.
        for (const MergeFieldDef& d : MergeCatalogue())
            h.insert(d.name, &d);
        return h;
    }();
    return byName.value(name, nullptr);
}

} // namespace hlm::letters
