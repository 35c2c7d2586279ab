#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace hlm::letters {

// The vocabulary of merge fields as data: each entry names its field, the
// stage in which the resolver tests it, the context it needs, a fixed
// statement with the values it binds, and how its value is shown. Nothing of
// a field's name ever reaches the SQL.

// The resolver's stages: no record, the branch, the property, the applicant.
enum class MergeStage { NoRecord = 1, Branch = 2, Property = 3, Applicant = 4 };

// What a field needs besides its stage's record.
enum MergeNeed : unsigned {
    NeedNothing = 0,
    NeedHouse = 1,
    NeedProsp = 2,
    NeedHouseOrProsp = 4,
    NeedVendorClient = 8,     // VendorClientGUID given
    NeedApplicantClient = 16, // ApplicantClientGUID given
    NeedOffer = 32,
    NeedViewing = 64,
    NeedUser = 128, // a real login, not "Default"
};

// A value a statement binds: from the context, derived from it, or a constant.
enum class MergeArg {
    Const,
    House,
    Prosp,
    Branch,
    Offer,
    Viewing,
    User,
    AdminOptions,        // the key of the settings row of Admin
    VendorClient,        // VendorClientGUID, else the main vendor's client
    MainVendorClient,    // the main vendor's client
    ApplicantClient,     // ApplicantClientGUID, else the applicant's main client
    MainApplicantClient, // the applicant's main client
    LandlordClient,      // the client of the property's landlord
    VendorSolicitorClient,       // the client of the vendor's solicitor
    VendorClientSolicitorClient, // of the solicitor of the Vendors row of VendorClientGUID
    VendorClientAgentClient,     // of the estate agent of the vendor client
    ApplicantSolicitorClient,    // of the applicant's solicitor
    ApplicantAgentClient,        // of the estate agent of the applicant client
};

struct MergeBind {
    MergeArg arg = MergeArg::Const;
    QVariant value; // Const only
    MergeBind(MergeArg a) : arg(a) {}
    MergeBind(const char* text) : value(QString::fromLatin1(text)) {}
    MergeBind(int number) : value(number) {}
};

// Where a value comes from when more than one statement's first column.
enum class MergeSource {
    Query,               // the statement's first column (or its rows for lists and tables)
    Phrase,              // the phrase family
    Today,               // the program's clock, plus days
    PrimaryAndAdditional,// the main party's name and the additional parties
    ContactDetails,      // every contact entry of a client
    PropertiesViewed,    // viewings of the applicant, else of the property
    ApplicantsWhoViewed, // viewings of the property with their applicants
    VendorReport,        // the property's history by the report's options
    MatchingProperties,  // the matching properties
    Invoice,             // the commission, its VAT and total
};

// How a value shows.
enum class MergeShow {
    Text, Date, Time, Time12, Money, MoneyPence, Number, YesNo, OneLine, JoinedLines, Words, DateInFull,
    Picture, Table, List, PriceText, PriceTextTenure, Link, ResponseSource, PlainNumber,
    FirstLine,     // the text before the first comma (all of it without a comma)
    FirstLineTown, // the text up to and including the first comma, a space, the town
    Formatted      // stored formatted text
};

struct MergeFieldDef {
    QString name;
    MergeStage stage = MergeStage::NoRecord;
    unsigned needs = NeedNothing;
    MergeSource source = MergeSource::Query;
    QString sql; // a fixed statement; '?' for each bind
    QList<MergeBind> binds;
    MergeShow show = MergeShow::Text;
    int extra = 0; // days for Today; the period for viewer lists and reports; the invoice part
};

// The whole vocabulary in the resolver's order of testing.
const QList<MergeFieldDef>& MergeCatalogue();
// The entry of a name (exact), or null.
const MergeFieldDef* FindMergeField(const QString& name);

// A client's full name in SQL: salutation, initials and surname, each part
// present followed by one space (the surname without).
QString ClientFullNameSql(const char* alias);

// The phrase family: "Phrase - " and the phrase's name.
inline constexpr char PhrasePrefix[] = "Phrase - ";
// Any name that contains this lists the property's viewers.
inline constexpr char ApplicantsWhoViewed[] = "Applicants Who Viewed";
// Stands in for a party that is not set, so that a statement finds no row.
inline constexpr char NoPartyGUID[] = "{99999999-9999-9999-9999-999999999999}";

// Periods of the viewer lists and the vendor report (MergeFieldDef::extra).
enum MergePeriod { PeriodAll = 0, PeriodWeek = 1, PeriodTwoWeeks = 2, PeriodMonth = 3 };
// Parts of the invoice (MergeFieldDef::extra).
enum InvoicePart { InvoiceCommission = 0, InvoiceVAT = 1, InvoiceTotal = 2, CommissionTotal = 3 };
// Matching properties' link column (MergeFieldDef::extra).
enum MatchingLink { MatchingNoLink = 0, MatchingWebLink = 1, MatchingBrochureLink = 2 };

} // namespace hlm::letters
