/*
 * Makes a new property out of an existing one for a chosen vendor client. PlaceClone puts
 * coordinates on the request from its postcode and has to run before CloneProperty, which reads
 * them. CloneProperty inserts a copy of the source row, overwrites the columns that must differ,
 * then adds a vendor row and, on request, the images. Two column lists keep the plain copy from
 * carrying over what belongs to the source alone, and copyRow builds its statement from the
 * built-in catalogue. The writes go through the caller's unit of work, and no commit is issued
 * here.
 */
#include "property/record/HouseClone.h"

#include "schema/Catalogue.h"
#include "platform/db/DbError.h"
#include "platform/db/Guid.h"
#include "shell/data/GuidParam.h"
#include "property/record/HouseRules.h"
#include "shell/data/RefNumbers.h"
#include "platform/db/Sql.h"

namespace hlm {

namespace {

// Columns the copy sets itself, after the plain copy.
const QStringList& setByCopy()
{
    // Built once, on first use. The copy skips these names because the bound keys or the UPDATE in
    // CloneProperty give them their value; a name added here without a value there would leave the
    // column at the table's default.
    static const QStringList columns = [] {
        QStringList c = CloneAddressColumns();
        c << QStringLiteral("GUID") << QStringLiteral("HouseRef") << QStringLiteral("Archived")
          << QStringLiteral("DraftDetails") << QStringLiteral("ValuationCancelled") << QStringLiteral("SaleBoardType")
          << QStringLiteral("SaleStatusInt") << QStringLiteral("ManagingMnem") << QStringLiteral("SaleTypeInt")
          << QStringLiteral("AskPrice") << QStringLiteral("AddressString") << QStringLiteral("AddressStringLower")
          << QStringLiteral("Latitude") << QStringLiteral("Longtitude") << QStringLiteral("PropertyPDFGUID")
          << QStringLiteral("LandlordGUID");
        return c;
    }();
    return columns;
}

// The columns of table copied as they are: all but the row version, counters and the skipped ones.
QStringList copiedColumns(const QString& table, const QStringList& skip)
{
    // The names come from the catalogue, not from the live table, so a column unknown to the
    // catalogue is not copied.
    const TableDef* def = Catalogue::builtIn().find(table);
    if (!def)
        throw DbError(QStringLiteral("There is no table %1.").arg(table));
    QStringList names;
    for (const ColumnDef& c : def->columns) {
        // The new row must get its own row version and counter instead of the source's. The skip
        // test ignores case.
        if (c.type == ColumnType::RecRev || c.type == ColumnType::AutoInc || skip.contains(c.name, Qt::CaseInsensitive))
            continue;
        names << c.sqlName();
    }
    return names;
}

// INSERT ... SELECT of the copied columns from the source row, the new row's
// own key columns bound first.
void copyRow(QSqlDatabase& db, const QString& table, const QStringList& keyColumns, const QVariantList& keys,
             const QStringList& skip, const QString& sourceCondition, const QVariant& source)
{
    // The key columns join the skip list because they already stand in the target list; copied as
    // well, they would be named twice in the INSERT.
    const QStringList columns = copiedColumns(table, skip + keyColumns);
    QStringList targets;
    for (const QString& k : keyColumns)
        targets << sql::ident(table, k);
    const QString list = columns.join(QStringLiteral(", "));
    // One column list serves both the INSERT and the SELECT, which keeps columns and values in
    // step. Values bind in text order: the keys fill the placeholders of the SELECT, then source
    // fills the condition, so sourceCondition must hold exactly one placeholder.
    const int n = sql::execAffected(db,
                                    QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %4, %3 FROM %1 WHERE %5")
                                        .arg(sql::ident(table), targets.join(QStringLiteral(", ")), list,
                                             sql::placeholders(int(keys.size())), sourceCondition),
                                    keys + QVariantList{source});
    // No row means that the source has gone; more than one means that the condition was not
    // unique. Either ends the copy with an exception.
    if (n != 1)
        throw DbError(QStringLiteral("The property to copy is no longer in the database."));
}

} // namespace

const QStringList& HouseCloneExcludedColumns()
{
    // The split does not trim, so the names must stand without spaces around the commas. A line
    // that continues the list must end in a comma, or two names would run together and neither
    // would be skipped.
    static const QStringList columns = QStringLiteral(
        "HouseRef,RecRv,GUID,ProspGUID,InstructionDate,SaleAgreedDate,EstExchangeDate,ExchangeDate,"
        "EstCompletionDate,CompletionDate,SaleNotes,SalePrice,FallThroughDate,ValuationDate,SaleStatusInt,"
        "OrigEstExchangeDate,PaidDate,OwnRefNo,SaleBoardDate,SaleBoardComments,PriceChangeTime,SaleBoardType,"
        "Thumbnail,UserPriceDetails,FilledUserPriceDetails,PriceChangeDate,LastAskPrice,WithdrawnDate")
                                          .split(QLatin1Char(','));
    return columns;
}

const QStringList& CloneAddressColumns()
{
    static const QStringList columns = {
        QStringLiteral("HouseAddress"),   QStringLiteral("Address_HouseNo"), QStringLiteral("Address_Street"),
        QStringLiteral("Address_Line1"),  QStringLiteral("Address_Line2"),   QStringLiteral("Address_Town"),
        QStringLiteral("Address_County"), QStringLiteral("Address_PostCode"), QStringLiteral("Address_Country")};
    return columns;
}

void PlaceClone(TCloneRequest& r, const TPostcodeLocator& geocode)
{
    // Cleared first, so that the early returns below leave 0 and 0 instead of coordinates from an
    // earlier call.
    r.latitude = r.longitude = 0;
    const QString postcode = r.address.value(QStringLiteral("Address_PostCode")).toString().trimmed();
    if (postcode.isEmpty() || !geocode)
        return;
    const QString country = r.address.value(QStringLiteral("Address_Country")).toString().trimmed();
    QString lat, lon;
    geocode(postcode, country.isEmpty() ? QStringLiteral("UK") : country, lat, lon);
    // A "0" in either text counts as no position: "51.5" with "-0.12" is stored as 51.5 and -0.12,
    // while "51.5" with "0" leaves both at 0.
    if (lat == QLatin1String("0") || lon == QLatin1String("0"))
        return;
    bool okLat = false, okLon = false;
    const double la = lat.toDouble(&okLat), lo = lon.toDouble(&okLon);
    // Both texts must parse, so half a position is never stored.
    if (okLat && okLon) {
        r.latitude = la;
        r.longitude = lo;
    }
}

QString CloneProperty(db::Unit& unit, const TCloneRequest& r)
{
    QSqlDatabase& db = unit.db();
    const QVariant source = GuidParam(r.sourceGUID);
    const QVariant client = GuidParam(r.clientGUID);
    // Tested before the reference number is drawn, so a request lacking either GUID fails before
    // anything is written.
    if (source.isNull() || client.isNull())
        throw DbError(QStringLiteral("A copy needs its source property and its vendor client."));
    const QString guid = NewGuid();
    // The first three characters also become ManagingMnem below: a reference starting with ABC
    // gives ABC.
    const QString ref = GetNextRefNo(unit, r.branchMnem, QStringLiteral("H")).left(10);

    copyRow(db, QStringLiteral("Houses"), {QStringLiteral("GUID"), QStringLiteral("HouseRef")}, {guid, ref},
            HouseCloneExcludedColumns() + setByCopy(), QStringLiteral("\"GUID\" = ?"), source);

    const QString address = r.address.value(QStringLiteral("HouseAddress")).toString();
    const QString oneLine = OneLineAddress(address);
    // A letting's landlord is the new vendor's landlord row; a sale has none.
    QVariant landlord{QMetaType(QMetaType::QString)};
    // The value stays a typed null unless a landlord row is found, so a letting for a client
    // without one is stored with no landlord.
    if (r.saleType != 1) {
        const QVariant found =
            sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Landlord WHERE ClientGUID = ? LIMIT 1"), {client});
        if (found.isValid() && !found.isNull())
            landlord = found;
    }
    QStringList sets;
    QVariantList values;
    // Adds an assignment and its value together, so placeholders and bound values keep the same
    // order; the GUID for the WHERE clause is appended last.
    auto set = [&](const QString& column, const QVariant& value) {
        sets << sql::ident(QStringLiteral("Houses"), column) + QStringLiteral(" = ?");
        values << value;
    };
    for (const QString& c : CloneAddressColumns()) {
        // An address part missing from the request is written as null.
        const QVariant v = r.address.value(c);
        set(c, v.isValid() ? v : QVariant(QMetaType(QMetaType::QString)));
    }
    set(QStringLiteral("Archived"), false);
    set(QStringLiteral("DraftDetails"), true);
    set(QStringLiteral("ValuationCancelled"), false);
    set(QStringLiteral("SaleBoardType"), 5);
    set(QStringLiteral("SaleStatusInt"), 5);
    set(QStringLiteral("ManagingMnem"), ref.left(3));
    set(QStringLiteral("SaleTypeInt"), r.saleType);
    set(QStringLiteral("AskPrice"), r.askPrice.toVariant());
    set(QStringLiteral("AddressString"), oneLine.toUpper());
    set(QStringLiteral("AddressStringLower"), oneLine);
    set(QStringLiteral("Latitude"), r.latitude);
    set(QStringLiteral("Longtitude"), r.longitude);
    // The particulars PDF is one of the source's own stored documents.
    set(QStringLiteral("PropertyPDFGUID"), QVariant(QMetaType(QMetaType::QString)));
    set(QStringLiteral("LandlordGUID"), landlord);
    sql::execAffected(db,
                      QStringLiteral("UPDATE Houses SET %1 WHERE \"GUID\" = ?").arg(sets.join(QStringLiteral(", "))),
                      values << guid);

    // The vendor row: the source vendor's terms, for the chosen client.
    const QVariant vendor =
        sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Vendors WHERE HouseGUID = ? ORDER BY \"GUID\" LIMIT 1"),
                    {source});
    const QString vendorGUID = NewGuid();
    // With several vendor rows the lowest GUID is taken, so repeated copies start from the same
    // one. The copy skips no columns beyond its keys and so brings the source's client and archive
    // flag along; the UPDATE after it must replace both. Without a source row a bare vendor row is
    // inserted.
    if (vendor.isValid() && !vendor.isNull()) {
        copyRow(db, QStringLiteral("Vendors"), {QStringLiteral("GUID"), QStringLiteral("HouseGUID")},
                {vendorGUID, guid}, {}, QStringLiteral("\"GUID\" = ?"), vendor);
        sql::execAffected(db, QStringLiteral("UPDATE Vendors SET Archived = ?, ClientGUID = ? WHERE \"GUID\" = ?"),
                          {false, client, vendorGUID});
    } else {
        sql::execAffected(db,
                          QStringLiteral("INSERT INTO Vendors (\"GUID\", HouseGUID, ClientGUID, Archived) "
                                         "VALUES (?, ?, ?, ?)"),
                          {vendorGUID, guid, client, false});
    }

    // Thumbnail is among the excluded columns, so the copy gets the source's only here. A source
    // without images simply adds no rows.
    if (r.includeImages) {
        sql::execAffected(db,
                          QStringLiteral("INSERT INTO NewImages (HouseGUID, ImageType, SmallImage, LargeImage, "
                                         "\"Order\", Caption) SELECT ?, ImageType, SmallImage, LargeImage, "
                                         "\"Order\", Caption FROM NewImages WHERE HouseGUID = ?"),
                          {guid, source});
        sql::execAffected(db,
                          QStringLiteral("UPDATE Houses SET Thumbnail = (SELECT Thumbnail FROM Houses "
                                         "WHERE \"GUID\" = ?) WHERE \"GUID\" = ?"),
                          {source, guid});
    }
    return guid;
}

} // namespace hlm
