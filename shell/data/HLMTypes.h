#pragma once

namespace hlm {

// The kinds of history row (Events.EventType).
enum THLMEventType {
    etViewing = 1,
    etNewspaper = 2,
    etPriceChange = 3,
    etSaleBoard = 4,
    etAgreement = 5,
    etMisdescriptions = 7,
    etMatch = 8,
    etProperty = 10,
    etOfferAddDel = 11,
    etLetter = 13,
    etGeneral = 14,
    etValuation = 15,
    etStatusChange = 16,
    // 17 to 31: the vendor's sales-progress events; 32 to 43: the purchaser's.
    etSalesChasing = 44,
    etOfferChanged = 46,
    etViewingVendInf = 47,
    etPrintOrder = 48,
    etArchived = 50,
    etUnArchived = 51,
    etSMS = 60,
    // E-mails are stored as 61.
};

// The activities of a property (PropStat2.ActionType, PMActions.ActionID).
enum THLMPropStat {
    ps2Instruction = 1,
    ps2Valuation = 2,
    ps2SaleAgreed = 3,
    ps2Exchange = 4,
    ps2Completion = 5,
    ps2Fallen = 6,
    ps2Withdrawn = 7,
    ps2UnderOffer = 8,
    ps2PriceChange = 9,
    ps2OfferRejected = 10,
    ps2OfferWithdrawn = 11,
    ps2FeeChanged = 12,
    ps2ValuationBooked = 13,
    ps2AMLVendorReferred = 14,
};

// Where a match was made (Matches.FromScreen).
enum THLMScreenType {
    stUnused = 0,
    stLandlordLetters = 1,
    stVendorLetters = 2,
    stHousesMatchJustOld = 3,
    stHousesMatch = 4,
    stHousesAppsWhoViewed = 5,
    stAppMatches = 6,
    stAppLetters = 7,
    stReportsAppLetters = 8,
    stReportsMatchingAppsToProps = 9,
    stReportsMatchingPropsToApps = 10,
    stReportsVendorLetters = 11,
    stAppManuallyAdded = 12,
    stPropManuallyAdded = 13,
};

// The kinds of contact entry (Telephones.DeviceType).
enum TContactDeviceType { dtPhone = 1, dtMobile = 2, dtFax = 3, dtEmail = 4, dtPager = 5, dtDX = 6, dtWeb = 7 };

} // namespace hlm
