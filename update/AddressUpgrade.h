#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class UpdateProgress;

// An address split into the columns of the current layout.
struct AddressParts {
    QString houseNo, street, line1, line2, town, county, postCode, country;
    bool isEmpty() const;
    bool operator==(const AddressParts&) const = default;
};

// The country names a free-text address may end with (English short names).
const QStringList& CountryNames();

// Splits a free-text address (lines separated by line breaks). Read from the
// last line up, the first line that is a country name (any case) or a United
// Kingdom postcode (any case) anchors the address: a country is taken with the
// line before it as its postcode, a postcode with "United Kingdom". The first
// line gives the house number and street ("12 High Street") or, when it does not
// begin with a digit 1 to 9, is the house name with the street on the next line;
// the lines before the postcode are, counting back, county, town, line 2 and
// line 1. A county of London is the town. Nothing anchors: every part empty.
// Each part is cut to the 50 characters its column holds.
AddressParts SplitAddressText(const QString& address);

// The one-line address of a property: line breaks become ", " and trailing
// commas and blanks go.
QString OneLineAddress(const QString& houseAddress);

// The upgrade's work on stored addresses, run after the tables are up to date.
class AddressUpgrade {
public:
    AddressUpgrade(QSqlDatabase& db, UpdateProgress& progress) : m_db(db), m_progress(progress) {}

    // Splits the free-text address of the rows of table that have none of the
    // split columns yet (no postcode and nothing typed into the others), all in
    // one transaction. Rows where something was entered by hand keep it.
    // Returns the number of rows split.
    int RestructureAddresses(const QString& table, const QString& addressColumn);
    // Rebuilds AddressString and AddressStringLower of every property whose
    // strings differ from its address, in one transaction.
    int UpdateNamesAndAddresses();

private:
    QSqlDatabase& m_db;
    UpdateProgress& m_progress;
};

} // namespace hlm
