/*
 * Reads and writes the map's data: properties with a location, an applicant's home address, a
 * property's coordinates and its map pictures. The functions do not depend on one another and keep
 * no state. The two that write do so in a unit that is committed before they return.
 */
#include "MapRules.h"

#include "Guid.h"
#include "ImageFile.h"
#include "ImageStore.h"
#include "Sql.h"
#include "Unit.h"

#include <QHash>
#include <QSqlQuery>

namespace hlm {

QList<TMapHouse> LoadMapHouses(QSqlDatabase& db, const QStringList& houseGUIDs)
{
    // Drops empty and repeated GUIDs but keeps the order of first mention, which the result
    // follows.
    QStringList guids;
    for (const QString& g : houseGUIDs) {
        if (!g.isEmpty() && !guids.contains(g))
            guids.append(g);
    }
    if (guids.isEmpty())
        return {};
    QVariantList params;
    for (const QString& g : guids)
        params.append(g);
    // A coordinate of 0 stands for "no location", so a property with either one at 0 or NULL is
    // left out. The number of parameters must match the size given to inList.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT \"GUID\", AddressStringLower, Longtitude, Latitude FROM Houses WHERE ")
                                + sql::inList(QStringLiteral("\"GUID\""), int(guids.size()))
                                + QStringLiteral(" AND Longtitude<>0 AND Latitude<>0"),
                            params);
    QHash<QString, TMapHouse> found;
    while (q.next()) {
        TMapHouse h;
        h.GUID = q.value(0).toString();
        h.AddressStringLower = q.value(1).toString();
        h.Longtitude = q.value(2).toDouble();
        h.Latitude = q.value(3).toDouble();
        found.insert(h.GUID, h);
    }
    // The query promises no order, so the result is rebuilt in the order asked for. Asking for C,
    // A, B when A has no location gives C, B.
    QList<TMapHouse> result;
    for (const QString& g : guids) {
        if (found.contains(g))
            result.append(found.value(g));
    }
    return result;
}

std::optional<TApplicantHome> LoadApplicantHome(QSqlDatabase& db, const QString& prospGUID)
{
    if (prospGUID.isEmpty())
        return std::nullopt;
    const QSqlRecord row = sql::firstRow(
        db,
        QStringLiteral("SELECT C.NameAndAddressString, C.Address_Country, C.Address_PostCode FROM Prospects P "
                       "JOIN Clients C ON C.\"GUID\"=P.ClientGUID WHERE P.\"GUID\"=?"),
        {prospGUID});
    // Without a postcode the home counts as unknown; one made of blanks is treated the same.
    if (row.isEmpty() || row.value(2).toString().trimmed().isEmpty())
        return std::nullopt;
    // The post code, column 2, goes before the country, column 1, unlike in the query.
    return TApplicantHome{row.value(0).toString(), row.value(2).toString().trimmed(), row.value(1).toString()};
}

bool SaveHouseLocation(QSqlDatabase& db, const QString& houseGUID, double latitude, double longtitude)
{
    hlm::db::Unit unit(db);
    const int rows = sql::execAffected(db, QStringLiteral("UPDATE Houses SET Latitude=?, Longtitude=? WHERE \"GUID\"=?"),
                                       {latitude, longtitude, houseGUID});
    unit.commit();
    // An unknown GUID changes no row and gives false.
    return rows == 1;
}

int StoreMapImage(QSqlDatabase& db, const QString& houseGUID, const QImage& picture, const QDateTime& now)
{
    hlm::db::Unit unit(db);
    // MAX over no rows is NULL, which toInt turns into 0, so the first map picture gets 1. After
    // orders 1 and 4 the next is 5.
    const int order = sql::scalar(db,
                                  QStringLiteral("SELECT MAX(\"Order\") FROM NewImages WHERE HouseGUID=? AND ImageType=?"),
                                  {houseGUID, int(ikStreetMap)})
                          .toInt()
                      + 1;
    sql::exec(db,
              QStringLiteral("INSERT INTO NewImages (\"GUID\", HouseGUID, ImageType, \"Order\", LargeImage, SmallImage, "
                             "Caption, AmendDateTime) VALUES (?,?,?,?,?,?,?,?)"),
              {NewGuid(), houseGUID, int(ikStreetMap), order, imaging::EncodeJpeg(picture), ThumbnailJpeg(picture),
               QStringLiteral("Google Map"), now});
    unit.commit();
    return order;
}

// Gives a fixed eight decimals: 51.5 becomes "51.50000000".
QString CoordinateText(double value)
{
    return QString::asprintf("%.8f", value);
}

} // namespace hlm
