#pragma once

#include "applicants/matching/MatchCriteria.h"
#include "applicants/matching/MatchPrices.h"
#include "platform/db/SqlFragment.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>

namespace hlm {

struct TMatchRow;

// The records a run matches, read once into memory, and the temporary tables
// they go into so that one statement can match them all against the other side.

inline const QString MatchAppsTable = QStringLiteral("\"#MatchApps\"");
inline const QString MatchAppClassesTable = QStringLiteral("\"#MatchAppClasses\"");
inline const QString MatchAppAreasTable = QStringLiteral("\"#MatchAppAreas\"");
inline const QString MatchHousesTable = QStringLiteral("\"#MatchHouses\"");

// A listed applicant with its client and its saved requirements.
struct TMatchApplicant {
    QString guid;
    QString clientGUID;
    QString nameAndAddress;
    QString email;
    QString mobile;
    bool allowMatchingText = false;
    bool incInSearch = false;
    Money maxPrice;
    TPropertyCriteria criteria; // the saved one; the known values and sales areas only
    TPriceBand band;
    // The applicant's columns of a row.
    void fill(TMatchRow& row) const;
};

// A listed property with its first vendor (the vendor row with the lowest key).
struct TMatchProperty {
    QString guid;
    Money askPrice;
    int saleType = 0;
    QVariant beds, baths, recept, garage;
    std::array<QVariant, 10> classVals; // ClassVal01..10 as stored
    QString address;                    // AddressStringLower
    double latitude = 0;
    double longtitude = 0;
    QString vendClientGUID;
    QString vendFullName;
    // The property's columns of a row.
    void fill(TMatchRow& row) const;
};

// The applicants among guids (each once, their order of name and address), with
// their clients (an applicant without one is left out); live: archived ones left out.
QList<TMatchApplicant> LoadMatchApplicants(QSqlDatabase& db, const QStringList& guids, const TMatchSettings& settings,
                                           bool live = true);
// The properties among guids (each once, in the order given) that are not archived,
// have one of the statuses and a vendor with a client.
QList<TMatchProperty> LoadMatchProperties(QSqlDatabase& db, const QStringList& guids, const QList<int>& statuses,
                                          const TMatchSettings& settings, bool forMatching);

// Where the listed records are for the matching statement: a WITH clause of
// bound values to put in front of it (few records), or temporary tables of the
// same names made on db (many), to be dropped afterwards.
struct TMatchSource {
    SqlFragment with;
    bool tables = false;
};

// "#MatchApps" (Pos: the index in applicants, ProspGUID, ClientGUID, Kind 1 buyer
// 2 tenant, PriceLo/PriceHi in hundredths of money units, BedsLo/BedsHi ... for
// the four rooms (null: any), Wants01..10: a value of the class is wanted), with
// "#MatchAppClasses" (ProspGUID, ClassID, SubID) and "#MatchAppAreas" (ProspGUID, ID).
TMatchSource PlaceMatchApplicants(QSqlDatabase& db, const QList<TMatchApplicant>& applicants,
                                  const TMatchSettings& settings);
// "#MatchHouses" (Pos, HouseGUID, VendClientGUID, Kind, Price: the yearly price
// rounded to whole pounds in hundredths of money units, null when not above 0,
// Beds, Baths, Recept, Garage, ClassVal01..10: a known value of a named class, else null).
TMatchSource PlaceMatchProperties(QSqlDatabase& db, const QList<TMatchProperty>& houses);
void DropMatchTables(QSqlDatabase& db, const TMatchSource& source);

// The vendor row V is its property's first (the lowest key): a property with
// several vendor rows is matched once.
QString FirstVendorCondition();

// A price column made yearly by a sale-type column, in money units (an integer).
QString YearlyUnitsExpr(const QString& price, const QString& saleType);

} // namespace hlm
