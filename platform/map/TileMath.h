#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>

namespace hlm {

// A place on the earth in degrees (WGS 84).
struct TGeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;
    friend bool operator==(const TGeoPoint&, const TGeoPoint&) = default;
};

// The spherical Mercator projection of the common XYZ tile servers: at zoom z
// the world is a square of 256 * 2^z pixels, x growing east from longitude
// -180, y growing south from the top latitude (about 85.05 degrees).
namespace tilemath {

inline constexpr int TileSize = 256;
inline constexpr double MaxLatitude = 85.0511287798;

double worldSize(int zoom);
// The pixel of the world at this zoom for a place (latitudes beyond the
// projection's edge are held at the edge).
QPointF toWorld(const TGeoPoint& place, int zoom);
// The place at a world pixel (x wraps round the world, y is held inside it).
TGeoPoint fromWorld(const QPointF& pixel, int zoom);
// The largest zoom in [minZoom, maxZoom] at which all the places fit into the
// view with the margin (pixels) on each side; maxZoom for a single place.
int zoomToFit(const QList<TGeoPoint>& places, const QSizeF& view, double margin, int minZoom, int maxZoom);
// The largest zoom in [minZoom, maxZoom] at which all the places show with
// the margin in a view centred on the given place.
int zoomToFitAround(const TGeoPoint& centre, const QList<TGeoPoint>& places, const QSizeF& view, double margin,
                    int minZoom, int maxZoom);
// The centre of the places' bounding box (longitudes taken as they are).
TGeoPoint boxCentre(const QList<TGeoPoint>& places);

} // namespace tilemath
} // namespace hlm
