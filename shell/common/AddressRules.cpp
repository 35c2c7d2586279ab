/*
 * Rebuilds free-text addresses from split parts, decides when a postcode must be valid, and drives
 * the postcode kit through an AFDCall function. RunAddressSearch makes one opening call and then
 * repeats a "next" call on the same record, so the kit's state travels in that record. Each row it
 * lists carries a Key, which FetchKitAddress exchanges for the full address, mapped by
 * AddressFromKit. The sign of the kit's return code steers both: negative ends or fails, zero
 * gives no row, positive gives a row.
 */
#include "shell/common/AddressRules.h"

#include "platform/postcode/AFDData.h"
#include "platform/postcode/HWPostcode.h"
#include "platform/db/Sql.h"

namespace hlm {

// Entry i here names the column of entry i in AddressPartList, so a new part has to go into both
// lists at the same place.
const QStringList& AddressColumnNames()
{
    static const QStringList names = {
        QStringLiteral("Address_HouseNo"), QStringLiteral("Address_Street"), QStringLiteral("Address_Line1"),
        QStringLiteral("Address_Line2"),   QStringLiteral("Address_Town"),   QStringLiteral("Address_County"),
        QStringLiteral("Address_PostCode"), QStringLiteral("Address_Country")};
    return names;
}

// The pointers lead into p itself: writing through them changes p, and they are valid only while p
// exists.
QList<QString*> AddressPartList(TAddressParts& p)
{
    return {&p.HouseNo, &p.Street, &p.Line1, &p.Line2, &p.Town, &p.County, &p.PostCode, &p.Country};
}

namespace {

// Only the first character counts, so "12A" passes, while "0" and an empty text do not.
bool startsWithDigit1To9(const QString& text)
{
    return !text.isEmpty() && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9');
}

bool isWholeNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isUnitedKingdom(const QString& country)
{
    const QString c = country.trimmed().toUpper();
    return c == QLatin1String("UK") || c == QLatin1String("UNITED KINGDOM");
}

} // namespace

// Lines are collected first and the CR LF added at the end, so empty parts leave no blank lines
// and an address without parts gives an empty text. House "12A" with street "High Street" gives
// the line "12A High Street"; house "Rose Cottage" gets a line of its own above the street.
QString BuildAddressText(const TAddressParts& parts)
{
    QStringList lines;
    QString numberPrefix; // a house number that joins the street on its line
    const QString house = parts.HouseNo.trimmed();
    if (!house.isEmpty()) {
        const qsizetype comma = house.indexOf(QLatin1Char(','));
        if (comma < 0) {
            if (startsWithDigit1To9(house))
                numberPrefix = house + QLatin1Char(' ');
            else
                lines << house;
        } else {
            // Everything after the first comma must be digits for the split. "Flat 2, 15A" fails
            // that test and stays whole on its own line, with the street on the next.
            const QString number = house.mid(comma + 1).trimmed();
            if (isWholeNumber(number)) {
                lines << house.left(comma).trimmed();
                numberPrefix = number + QLatin1Char(' ');
            } else {
                lines << house;
            }
        }
    }
    const QString street = parts.Street.trimmed();
    if (!street.isEmpty())
        lines << numberPrefix + street;
    else if (!numberPrefix.isEmpty())
        lines << numberPrefix.trimmed();
    for (const QString& part : {parts.Line1, parts.Line2, parts.Town, parts.County, parts.PostCode})
        if (!part.trimmed().isEmpty())
            lines << part.trimmed();
    if (!parts.Country.trimmed().isEmpty() && !isUnitedKingdom(parts.Country))
        lines << parts.Country.trimmed();
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

bool PostcodeCheckedFor(const QString& country, bool validatePostcode)
{
    const QString c = country.trimmed().toUpper();
    return c == QLatin1String("UNITED KINGDOM") || (c == QLatin1String("UK") && validatePostcode);
}

bool AddressPostcodeAcceptable(const TAddressParts& parts, bool validatePostcode)
{
    // An unchecked country accepts any postcode, an empty one included, because IsValidPostcode is
    // then not called.
    return !PostcodeCheckedFor(parts.Country, validatePostcode) || IsValidPostcode(parts.PostCode);
}

// Letters are only ever raised, never lowered, and only a blank starts a new word: "o'neill-smith
// road" becomes "O'neill-smith Road". Letters are replaced in place, so the length does not
// change.
QString CapitaliseTypedAddress(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out.at(i).isLower() && (i == 0 || out.at(i - 1) == QLatin1Char(' ')))
            out[i] = out.at(i).toUpper();
    return out;
}

// Digits, blanks and accented letters pass through unchanged.
QString UpperCaseFindText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

bool CanAddAddressDefault(const QString& text, const QStringList& list, bool country)
{
    return text.size() >= (country ? 2 : 3) && !list.contains(text, Qt::CaseInsensitive);
}

void InsertAddressDefault(QSqlDatabase& db, int addressType, const QString& text)
{
    sql::exec(db, QStringLiteral("INSERT INTO DefAddresses (AddressType, DefAddress) VALUES (?, ?)"),
              {addressType, text});
}

QString KitCounty(const AFDRecord& r, int afdCounty)
{
    switch (afdCounty) {
    case 1: return r.field("AdministrativeCounty");
    case 2: return r.field("PostalCounty");
    case 3: return r.field("TraditionalCounty");
    // Any code other than 1 to 3 lands here, and only here does an empty county fall back to
    // another; codes 2 and 3 return their field even when empty.
    default: {
        const QString postal = r.field("PostalCounty");
        return postal.isEmpty() ? r.field("TraditionalCounty") : postal;
    }
    }
}

TAddressParts AddressFromKit(const AFDRecord& r, int afdCounty, const QString& keepLine1)
{
    TAddressParts a;
    a.HouseNo = r.field("Property");
    a.Street = r.field("Street");
    // "7 Mill Lane" has its blank at 1, giving house "7" and street "Mill Lane". A street of just
    // "7" becomes the house and leaves the street empty. A Property from the kit is never
    // overwritten.
    if (a.HouseNo.isEmpty() && startsWithDigit1To9(a.Street)) {
        const qsizetype blank = a.Street.indexOf(QLatin1Char(' '));
        a.HouseNo = blank < 0 ? a.Street : a.Street.left(blank);
        a.Street = blank < 0 ? QString() : a.Street.mid(blank + 1);
    }
    a.Line1 = keepLine1;
    a.Line2 = r.field("Locality");
    a.Town = r.field("Town");
    a.PostCode = r.field("Postcode");
    a.Country = r.field("Country");
    a.County = KitCounty(r, afdCounty);
    if (a.County.compare(a.Town, Qt::CaseInsensitive) == 0)
        a.County.clear();
    return a;
}

AFDCall DefaultAFDCall()
{
    return [](int operation, AFDRecord& record) { return AFDData(operation, record); };
}

TAddressSearchOutcome RunAddressSearch(TAddressSearchType type, const QString& findText,
                                       const TAddressParts& address, const AFDCall& call)
{
    TAddressSearchOutcome out;
    AFDRecord r;
    int rc = 0;
    const QString find = findText.trimmed();
    // A general search ignores the find text. Otherwise a complete postcode uses the direct
    // look-up, and anything else goes into a field search, which also decides the "next" operation
    // below.
    if (type == TAddressSearchType::General) {
        r.setField("Property", address.HouseNo);
        r.setField("Street", address.Street);
        r.setField("Locality", address.Line2);
        r.setField("Town", address.Town);
        r.setField("Postcode", address.PostCode);
        out.FieldSearch = true;
        rc = call(AFDSearchFields, r);
    } else if (IsValidPostcode(find)) {
        r.setField("Lookup", find);
        rc = call(AFDLookupPostcode, r);
    } else {
        r.setField("Postcode", find);
        out.FieldSearch = true;
        rc = call(AFDSearchFields, r);
    }
    // Only the opening call reports a negative code as an error; in the loop below a negative code
    // just ends the list.
    if (rc < 0) {
        out.ErrorCode = rc;
        return out;
    }
    if (!out.FieldSearch && !r.field("PostcodeFrom").isEmpty())
        out.PostcodeMoved = QStringLiteral("Postcode has changed from ") + r.field("PostcodeFrom")
            + QStringLiteral(" to ") + r.field("Postcode");
    // The continuing operation has to match the kind of search that was opened.
    const int next = out.FieldSearch ? AFDNextSearch : AFDNextPostcode;
    while (rc >= 0 && out.Results.size() < AddressResultLimit) {
        // A zero code adds no row but does not end the search, so the loop goes on to the next
        // call.
        if (rc > 0) {
            const int number = int(out.Results.size()) + 1;
            out.Results.append({number, r.field("List").mid(12, 243), r.field("Postcode"), r.field("Key")});
            out.Status = QStringLiteral(" Found ") + QString::number(number);
        }
        rc = call(next, r);
    }
    // Replaces the " Found n" text left by the last row.
    if (out.Results.size() >= AddressResultLimit)
        out.Status = QStringLiteral(" Limited to ") + QString::number(AddressResultLimit) + QStringLiteral(" results");
    return out;
}

// error must not be null, since it is written on success too. On failure all parts come back
// empty, keepLine1 included, so the caller checks error before using them.
TAddressParts FetchKitAddress(const QString& key, int afdCounty, const QString& keepLine1, const AFDCall& call,
                              int* error)
{
    AFDRecord r;
    r.setField("Key", key);
    const int rc = call(AFDFetchKey, r);
    *error = rc < 0 ? rc : 0;
    return rc < 0 ? TAddressParts() : AddressFromKit(r, afdCounty, keepLine1);
}

} // namespace hlm
