#pragma once

#include "platform/core/Money.h"
#include "shell/data/HLMTypes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace hlm {

// What an applicant wants of a property: the applicant window's values as they
// stand on screen for its "Match", or an applicant's saved requirements.
struct TPropertyCriteria {
    Money minPrice;
    Money maxPrice;
    int saleType = 1; // 1 a buyer; 2..5 a tenant paying per week, month, quarter, year
    int beds = 0;     // 0: any
    int baths = 0;
    int recept = 0;
    int garage = 0;
    bool exactMatch = false;   // the room numbers exactly, not as minimums
    QMap<int, QList<int>> classes; // class 1..10 -> the wanted values (SubIDs); none: any
    QList<int> searchAreas;        // the wanted search areas (HousesSearch.ID)
    QString areaText;              // the "Area" words (AreaWords.h)
    // Only the applicant window's own conditions: their status set and the area words.
    bool includeSaleAgreed = false;
    bool includeUnderOffer = false;
};

// The settings a run reads: the administrator's and the logged-in user's, and the
// classifications in use.
struct TMatchSettings {
    int minTolerance = 0; // percent below the applicant's minimum still matched
    int maxTolerance = 0; // percent above its maximum
    bool useAdditionalMatching = false;
    bool canViewOtherBranchesApps = true;
    QString thisBranchRef;
    bool newMatchingMethod = false; // matches are recorded only when the letter goes
    // The named classes 1..10 with their known values; a class missing here is not in use.
    QMap<int, QList<int>> namedClasses;
    // The sales search areas (SalesSearchCombo): the only areas the saved
    // requirements are compared on.
    QList<int> salesSearchAreas;
};

// The matching window's arguments: what to match, and how.
struct TMatchArgs {
    bool houseListIsProps = true;  // houseList holds properties, else applicants
    QStringList houseList;         // the records matched
    bool excludePreviousMatches = false; // with storeMatches: leave out pairs matched before
    bool storeMatches = false;           // record the matches in the history
    // The applicant window's conditions for its one applicant, in place of the
    // applicant's saved requirements.
    std::optional<TPropertyCriteria> passed;
    QString negotiatorGUID;        // only this negotiator's applicants; empty: all
    QStringList fixedApplicants;   // matched with every listed property, untested
    QStringList branches;          // only applicants managed by these branches; empty: all
    QList<int> excludedOwnStatuses; // applicant statuses left out (and then applicants without one)
    THLMScreenType fromScreen = stUnused;
    bool forceSaleAgreed = false;  // applicants for properties: Sale Agreed properties too
    bool addThumbnails = true;
};

} // namespace hlm
