#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlDatabase;

namespace hlm {

class AFDRecord;

// The split address columns every address table holds.
struct TAddressParts {
    QString HouseNo, Street, Line1, Line2, Town, County, PostCode, Country;

    bool operator==(const TAddressParts&) const = default;
};

// The split columns' names, in the order of TAddressParts.
const QStringList& AddressColumnNames();
QList<QString*> AddressPartList(TAddressParts& parts);

// The free-text address rebuilt from the parts, one line per part, each
// line ending in CR LF: the house (a number joins the street on its line;
// "Flat 2, 15" gives "Flat 2" and "15 <street>"), street, additional line,
// locality, town, county, postcode, and the country unless it is the UK.
QString BuildAddressText(const TAddressParts& parts);

// Whether the postcode of an address in this country is checked on saving:
// always for "United Kingdom", for "UK" only when validatePostcode is on,
// never for another country (letter case ignored).
bool PostcodeCheckedFor(const QString& country, bool validatePostcode);
// Whether the address's postcode may be saved without asking.
bool AddressPostcodeAcceptable(const TAddressParts& parts, bool validatePostcode);

// Typing rules: a letter typed at the start or after a blank is made upper
// case in the address boxes; the find box takes only capitals a-z.
QString CapitaliseTypedAddress(const QString& text);
QString UpperCaseFindText(const QString& text);

// A typed text may be added to a list of defaults: at least 3 characters (2 for
// a country) and not yet in the list (letter case ignored).
bool CanAddAddressDefault(const QString& text, const QStringList& list, bool country);
// Stores a new default: 1 town, 2 county, 3 country. Database errors reach the caller.
void InsertAddressDefault(QSqlDatabase& db, int addressType, const QString& text);

// --- look-up ----------------------------------------------------------------

// Which county of the kit an address takes: 0 postal (else traditional),
// 1 administrative, 2 postal, 3 traditional.
QString KitCounty(const AFDRecord& record, int afdCounty);
// The address parts of a kit result. The additional line is kept from before.
// A house left empty takes the number at the start of a street such as
// "12 High Street"; a county equal to the town is left out.
TAddressParts AddressFromKit(const AFDRecord& record, int afdCounty, const QString& keepLine1);

enum class TAddressSearchType { Postcode = 0, General = 1 };

// One row of the results list.
struct TAddressResult {
    int ID = 0;
    QString Address;
    QString Postcode;
    QString Key;
};

inline constexpr int AddressResultLimit = 1000;
// What the address entry says when there is no address data to look up in.
inline const QString MsgNoAddressData = QStringLiteral(
    "No address data is loaded, so addresses cannot be looked up by postcode. An administrator loads the "
    "address data file under Administration > Address Data.");

// What a search found and what to tell the user.
struct TAddressSearchOutcome {
    QList<TAddressResult> Results;
    int ErrorCode = 0;     // the first result when negative (nothing listed)
    QString PostcodeMoved; // "Postcode has changed from ..." when the kit says so
    QString Status;        // " Found n" or " Limited to 1000 results"
    bool FieldSearch = false; // the postcode column is shown only then
};

// The kit's entry point, replaceable in tests.
using AFDCall = std::function<int(int operation, AFDRecord& record)>;
AFDCall DefaultAFDCall();

// A postcode search on findText (a valid postcode is looked up, any other
// text searched as the start of a postcode), or a general search on the
// house, street, locality, town and postcode of the address. Stops at
// AddressResultLimit results.
TAddressSearchOutcome RunAddressSearch(TAddressSearchType type, const QString& findText,
                                       const TAddressParts& address, const AFDCall& call);

// The address of a chosen result: the kit's error code in *error (0 when fine).
TAddressParts FetchKitAddress(const QString& key, int afdCounty, const QString& keepLine1, const AFDCall& call,
                              int* error);

} // namespace hlm
