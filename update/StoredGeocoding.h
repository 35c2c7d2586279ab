#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace hlm {

class UpdateProgress;

// What the geocoding service said of one address: a position, found nothing
// (a definite answer), or could not be asked (no connection, an error answer).
struct GeocodeAnswer {
    enum Kind { Found, NotFound, Failed } kind = Failed;
    double latitude = 0;
    double longitude = 0;
};
using GeocodeFunction = std::function<GeocodeAnswer(const QString& address)>;

// The service the installation names (Geocode.h); Failed when none is set up.
GeocodeAnswer GeocodeWithService(const QString& address);
bool GeocodingServiceSetUp();

// Gives a position to a few stored rows that have a postcode and country but no
// position (both 0): at most ten properties (not archived) and ten clients per
// run, and every branch, so that an upgrade of a large database does not wait
// on the service. Each row is asked for as postcode + "," + country.
//
// A row that can never be placed would otherwise be picked first again by every
// run and keep the others waiting: one whose postcode is the placeholder
// "XX1 1XX" or not a valid postcode as stored, and one the service definitely
// found nothing for, gets a null latitude, which no later run selects (saving
// its address in the program geocodes it again). A row whose request failed
// keeps its zeros and is tried by the next run. Returns the rows placed.
int GeocodeLatLng(QSqlDatabase& db, UpdateProgress& progress, const GeocodeFunction& geocode);

} // namespace hlm
