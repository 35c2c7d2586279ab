#pragma once

#include "Geocode.h"
#include "Money.h"
#include "Unit.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace hlm {

// A new property made from an existing one: every descriptive column of the
// source comes with it, none of its sale's history; it is a current Valuation
// with a new reference, a new address, sale type, asking price and vendor, and
// with the source's pictures only when asked.

// The Houses columns that a copy never takes from its source.
const QStringList& HouseCloneExcludedColumns();

// Where a copy differs from its source (the clone dialog's row).
struct TCloneRequest {
    QString sourceGUID;
    // HouseAddress and the split address columns (Address_HouseNo .. Address_Country).
    QVariantMap address;
    int saleType = 1;
    Money askPrice;
    QString clientGUID;     // the copy's vendor client
    bool includeImages = true;
    QString branchMnem;     // the branch whose reference the copy takes
    // The new address's place; 0 and 0 when it could not be found.
    double latitude = 0;
    double longitude = 0;
};

// The split address columns the dialog edits, HouseAddress first.
const QStringList& CloneAddressColumns();

// The place of the copy's postcode (with its country, else the United Kingdom)
// through geocode, which gives "0" for a place not found. Asked before the copy
// is written: it may wait on the network.
void PlaceClone(TCloneRequest& r, const TPostcodeLocator& geocode);

// Writes the copy inside the unit and returns its GUID: the Houses row, its
// vendor row (the source vendor's terms for the chosen client) and, when asked,
// the pictures and thumbnail. The copy names none of the source's own
// documents, and its landlord link follows its own vendor.
QString CloneProperty(db::Unit& unit, const TCloneRequest& r);

} // namespace hlm
