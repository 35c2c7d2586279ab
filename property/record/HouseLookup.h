#pragma once

#include "platform/db/FilterCriteria.h"
#include "platform/db/SqlFragment.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

namespace hlm {

class Dialect;
struct TPropertyLookupRequest;

// Which properties the property look-up lists and in what order: the caller's
// conditions as criteria over HouseLookupColumns() (never SQL text), and the
// order as names of the list's own columns (';' between them, each optionally
// " DESC"), e.g. "AddressStringLower".
struct THouseLookupRequest {
    FilterCriteria criteria;
    QString order = QStringLiteral("AddressStringLower");
};

// What another subsystem's request for the look-up lists: the properties of the
// market asked for (sales or lettings; of either market the ones it names
// when it names some), archived ones only when asked, of the statuses asked
// for, without those left out; by address.
THouseLookupRequest HouseLookupFor(const TPropertyLookupRequest& request);

// The property columns a caller's criteria may name: Archived, SaleStatusInt,
// SaleTypeInt, HouseGUID, ManagingMnem, NegotiatorGUID, HouseRef, AskPrice,
// NumBeds, UploadToWeb, AddressStringLower.
FilterColumns HouseLookupColumns();

// The texts of the sale status as the look-up shows them: sales (sale type 1)
// and lettings (above 1) have their own words; a status without a word (and
// any sale type below 1) shows none.
QString HouseLookupStatusText(int saleType, int saleStatus);

// The look-up's statement: every property with its vendor, the vendor's client
// and the managing branch; the name of each property's value of classification
// 1 from the sub-classes given (SubID, SubName, in their order), the caller's
// criteria as the condition. Every value bound. Throws EDataSetError when the
// criteria do not fit HouseLookupColumns().
SqlFragment HouseLookupStatement(const QList<QPair<int, QString>>& classOneValues,
                                           const FilterCriteria& criteria, const Dialect& dialect);

// Dates on or before this day are not real dates (kept by old imports) and show empty.
inline QDate HouseLookupFirstDate()
{
    return QDate(1900, 1, 1);
}

} // namespace hlm
