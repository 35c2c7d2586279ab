// What the property map reads and writes: the properties to show, an
// applicant's home, a corrected position and a picture of the map.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace hlm {

struct TMapHouse {
    QString GUID;
    QString AddressStringLower;
    double Latitude = 0.0;
    double Longtitude = 0.0;
};

// The properties among the GUIDs that have both coordinates, in the order of
// the GUIDs (a GUID given twice is shown once, at its first place); the first
// GUID is the main property, which may itself be missing when it has no
// position.
QList<TMapHouse> LoadMapHouses(QSqlDatabase& db, const QStringList& houseGUIDs);

// The home of an applicant: the client's name and address, and what the
// geocoder is asked for.
struct TApplicantHome {
    QString NameAndAddress;
    QString PostCode;
    QString Country;
};
// Nothing when the applicant is unknown or the client has no postcode.
std::optional<TApplicantHome> LoadApplicantHome(QSqlDatabase& db, const QString& prospGUID);

// Stores the property's position (one row, in one transaction); false when
// the property is gone.
bool SaveHouseLocation(QSqlDatabase& db, const QString& houseGUID, double latitude, double longtitude);

// Stores the picture as the property's next street-map image (kind 4),
// captioned "Google Map", with its 245-pixel thumbnail; returns its order.
int StoreMapImage(QSqlDatabase& db, const QString& houseGUID, const QImage& picture, const QDateTime& now);

// A coordinate as shown on the map's ribbon: eight decimals.
QString CoordinateText(double value);

} // namespace hlm
