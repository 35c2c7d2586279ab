/*
 * Builds the property lookup: its SQL statement, the columns it can be filtered on and the words
 * for sale statuses. HouseLookupFor turns a caller's request into filter criteria, and
 * HouseLookupStatement turns criteria into SQL with bound parameters. HouseLookupColumns links the
 * two by mapping field names to SQL names. The two word tables serve both the SQL and
 * HouseLookupStatusText, so a status reads the same in either.
 */
#include "property/record/HouseLookup.h"

#include "property/api/PropertyLookup.h"

#include "platform/db/Dialect.h"
#include "shell/data/SqlFragments.h"

#include <QStringList>

namespace hlm {

namespace {

struct StatusWord {
    int status;
    const char* text;
};

// The same number can mean different things by sale type: 3 is "Exchanged" for a sale and "Let"
// for a letting. Lettings have no word for 2, 9 and 10, and use "To Let" for both 1 and 7.
constexpr StatusWord SaleWords[] = {{1, "Available"},       {2, "Completed"},     {3, "Exchanged"},
                                    {4, "Sale Agreed"},     {5, "Valuation"},     {6, "Withdrawn"},
                                    {7, "Available Again"}, {8, "Not Released"},  {9, "Completed (Paid)"},
                                    {10, "Under Offer"}};
constexpr StatusWord LettingWords[] = {{1, "To Let"},    {3, "Let"},       {4, "Under Application"},
                                       {5, "Valuation"}, {6, "Withdrawn"}, {7, "To Let"},
                                       {8, "Not Released"}};

// LettingWords gives "CASE H.SaleStatusInt WHEN 1 THEN 'To Let' WHEN 3 THEN 'Let'" and so on up to
// END. There is no ELSE, so an unlisted status yields NULL. The words go between single quotes as
// they are, so a word added to the tables must not contain one.
template <size_t N>
QString statusCase(const StatusWord (&words)[N])
{
    // Words and numbers written here come from this code, never from outside.
    QString out = QStringLiteral("CASE H.SaleStatusInt");
    for (const StatusWord& w : words)
        out += QStringLiteral(" WHEN %1 THEN '%2'").arg(w.status).arg(QLatin1String(w.text));
    return out + QStringLiteral(" END");
}

FilterColumn column(const QString& field, TFieldType type, const QString& sqlName)
{
    FilterColumn c;
    c.field = field;
    c.caption = field;
    c.type = type;
    c.sqlName = sqlName;
    return c;
}

} // namespace

// A field used in the criteria has to be listed here under the same name. The SQL names carry the
// alias H from the statement's FROM clause; HouseGUID maps to the real column because a WHERE
// clause cannot rely on a SELECT alias.
FilterColumns HouseLookupColumns()
{
    return {column(QStringLiteral("Archived"), ftBoolean, QStringLiteral("H.Archived")),
            column(QStringLiteral("SaleStatusInt"), ftInteger, QStringLiteral("H.SaleStatusInt")),
            column(QStringLiteral("SaleTypeInt"), ftInteger, QStringLiteral("H.SaleTypeInt")),
            column(QStringLiteral("HouseGUID"), ftString, QStringLiteral("H.\"GUID\"")),
            column(QStringLiteral("ManagingMnem"), ftString, QStringLiteral("H.ManagingMnem")),
            column(QStringLiteral("NegotiatorGUID"), ftString, QStringLiteral("H.NegotiatorGUID")),
            column(QStringLiteral("HouseRef"), ftString, QStringLiteral("H.HouseRef")),
            column(QStringLiteral("AskPrice"), ftMoney, QStringLiteral("H.AskPrice")),
            column(QStringLiteral("NumBeds"), ftInteger, QStringLiteral("H.NumBeds")),
            column(QStringLiteral("UploadToWeb"), ftBoolean, QStringLiteral("H.UploadToWeb")),
            column(QStringLiteral("AddressStringLower"), ftString, QStringLiteral("H.AddressStringLower"))};
}

// Follows the SalesStatus expression of the statement: type 1 uses the sale words, higher types
// the letting words. Type 0 or below, or a status without a word, gives an empty string where the
// SQL gives NULL.
QString HouseLookupStatusText(int saleType, int saleStatus)
{
    auto find = [saleStatus](const auto& words) {
        for (const StatusWord& w : words)
            if (w.status == saleStatus)
                return QString::fromLatin1(w.text);
        return QString();
    };
    if (saleType == 1)
        return find(SaleWords);
    if (saleType > 1)
        return find(LettingWords);
    return {};
}

// The parameters must follow the order of their places in the text: those of the classification
// CASE in the SELECT list come first, those of the WHERE clause after them.
SqlFragment HouseLookupStatement(const QList<QPair<int, QString>>& classOneValues,
                                           const FilterCriteria& criteria, const Dialect& dialect)
{
    // The type: the name of the property's classification 1 value, bound like every
    // name the users typed. Without any value defined there is no type to show.
    const SqlFragment classVal = ValueNameCase(QStringLiteral("H.ClassVal01"), classOneValues);
    SqlFragment out;
    out.params = classVal.params;
    // The left joins keep a property that lacks a vendor, client or branch. In FullName an empty
    // part also loses its space: "Mr", no first names, initials "J" and surname "Smith" give "Mr J
    // Smith", while first names, when present, replace the initials. The three-argument arg()
    // fills all places in one pass, so a percent sign in an inserted text is not taken for a
    // place.
    out.text = QStringLiteral(
                  "SELECT H.Archived, H.\"GUID\" AS HouseGUID, H.AskPrice, "
                  "CASE WHEN H.SaleTypeInt = 1 THEN 'Sale' ELSE 'Rent' END AS SaleRent, "
                  "H.ValuationDate, H.InstructionDate, H.SaleAgreedDate, "
                  "CASE WHEN H.SaleTypeInt = 1 THEN %1 WHEN H.SaleTypeInt > 1 THEN %2 END AS SalesStatus, "
                  "B.BranchName, H.AddressStringLower, %3 AS ClassVal, H.NumBeds, H.NumBaths, H.NumRecept, "
                  "TRIM(COALESCE(NULLIF(C.Salutation, '') || ' ', '') || "
                  "CASE WHEN COALESCE(C.FirstNames, '') = '' THEN COALESCE(NULLIF(C.Initials, '') || ' ', '') "
                  "ELSE C.FirstNames || ' ' END || COALESCE(C.Surname, '')) AS FullName "
                  "FROM Houses H LEFT JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
                  "LEFT JOIN Clients C ON C.\"GUID\" = V.ClientGUID "
                  "LEFT JOIN Branches B ON B.Mnem = H.ManagingMnem")
                  .arg(statusCase(SaleWords), statusCase(LettingWords), classVal.text);
    if (!criteria.isEmpty()) {
        const SqlFragment where = criteria.toSql(HouseLookupColumns(), dialect);
        // Criteria may come out as empty text, and a bare WHERE would break the statement.
        if (!where.text.isEmpty()) {
            out.text += QStringLiteral(" WHERE ") + where.text;
            out.params += where.params;
        }
    }
    return out;
}

// Conditions are added only for what the request narrows down. Archived properties are left out
// unless asked for.
THouseLookupRequest HouseLookupFor(const TPropertyLookupRequest& request)
{
    THouseLookupRequest r;
    auto& where = r.criteria.root().children;
    if (!request.withArchived)
        where.push_back(FilterNode::condition(QStringLiteral("Archived"), FilterOp::Equal, {false}));
    if (!request.saleStatuses.isEmpty()) {
        QVariantList statuses;
        for (int s : request.saleStatuses)
            statuses << s;
        where.push_back(FilterNode::condition(QStringLiteral("SaleStatusInt"), FilterOp::InList, statuses));
    }
    // A given include list takes the place of the sale type test, so listed properties are found
    // whether for sale or to let. Without one, lettings are taken as any type other than 1.
    if (request.include) {
        QVariantList included;
        for (const QString& g : *request.include)
            included << g;
        where.push_back(FilterNode::condition(QStringLiteral("HouseGUID"), FilterOp::InList, included));
    } else if (!request.anySaleType) {
        where.push_back(request.sales ? FilterNode::condition(QStringLiteral("SaleTypeInt"), FilterOp::Equal, {1})
                                      : FilterNode::condition(QStringLiteral("SaleTypeInt"), FilterOp::NotEqual, {1}));
    }
    // Applied besides the include list, so a GUID in both lists is left out.
    if (!request.ignore.isEmpty()) {
        QVariantList ignored;
        for (const QString& g : request.ignore)
            ignored << g;
        where.push_back(FilterNode::condition(QStringLiteral("HouseGUID"), FilterOp::NotInList, ignored));
    }
    // The order is handed back as a field name of its own, since HouseLookupStatement writes no
    // ORDER BY.
    r.order = QStringLiteral("AddressStringLower");
    return r;
}

} // namespace hlm
