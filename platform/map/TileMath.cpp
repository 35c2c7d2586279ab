/*
 * Converts between degrees and the pixels of a square world map, and picks the zoom and centre
 * that show a set of places. Each zoom step doubles the world, so both fitting functions try zooms
 * from the largest down and compare projected distances with the view. Nothing here holds state.
 */
#include "platform/map/TileMath.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace hlm::tilemath {

double worldSize(int zoom)
{
    return TileSize * std::ldexp(1.0, zoom);
}

QPointF toWorld(const TGeoPoint& place, int zoom)
{
    const double size = worldSize(zoom);
    // The clamp keeps tan and 1 / cos away from 90 degrees, where they grow without bound.
    const double lat = std::clamp(place.latitude, -MaxLatitude, MaxLatitude) * M_PI / 180.0;
    const double x = (place.longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * size;
    return {x, y};
}

TGeoPoint fromWorld(const QPointF& pixel, int zoom)
{
    const double size = worldSize(zoom);
    // fmod keeps the sign: at zoom 0, x -64 becomes 192, which is longitude 90.
    double x = std::fmod(pixel.x(), size);
    if (x < 0)
        x += size;
    const double y = std::clamp(pixel.y(), 0.0, size);
    const double n = M_PI - 2.0 * M_PI * y / size;
    return {std::atan(std::sinh(n)) * 180.0 / M_PI, x / size * 360.0 - 180.0};
}

int zoomToFit(const QList<TGeoPoint>& places, const QSizeF& view, double margin, int minZoom, int maxZoom)
{
    if (places.size() < 2)
        return maxZoom;
    const double width = std::max(1.0, view.width() - 2 * margin);
    const double height = std::max(1.0, view.height() - 2 * margin);
    for (int zoom = maxZoom; zoom > minZoom; --zoom) {
        QRectF box;
        for (const TGeoPoint& place : places) {
            const QPointF p = toWorld(place, zoom);
            // The tiny size keeps the box from being null; united() ignores null rectangles and
            // would lose the place.
            box = box.isNull() ? QRectF(p, QSizeF(0.0001, 0.0001)) : box.united(QRectF(p, QSizeF(0.0001, 0.0001)));
        }
        if (box.width() <= width && box.height() <= height)
            return zoom;
    }
    // Returned untested, so at this zoom the places may still not fit.
    return minZoom;
}

int zoomToFitAround(const TGeoPoint& centre, const QList<TGeoPoint>& places, const QSizeF& view, double margin,
                    int minZoom, int maxZoom)
{
    const double halfWidth = std::max(1.0, view.width() / 2 - margin);
    const double halfHeight = std::max(1.0, view.height() / 2 - margin);
    for (int zoom = maxZoom; zoom > minZoom; --zoom) {
        const QPointF middle = toWorld(centre, zoom);
        // True for an empty list, which gives maxZoom.
        const bool fits = std::all_of(places.begin(), places.end(), [&](const TGeoPoint& place) {
            const QPointF d = toWorld(place, zoom) - middle;
            return std::abs(d.x()) <= halfWidth && std::abs(d.y()) <= halfHeight;
        });
        if (fits)
            return zoom;
    }
    return minZoom;
}

TGeoPoint boxCentre(const QList<TGeoPoint>& places)
{
    if (places.isEmpty())
        return {};
    double top = places.first().latitude, bottom = top, left = places.first().longitude, right = left;
    for (const TGeoPoint& place : places) {
        top = std::max(top, place.latitude);
        bottom = std::min(bottom, place.latitude);
        left = std::min(left, place.longitude);
        right = std::max(right, place.longitude);
    }
    // The middle in projected terms, so that the box sits centred on screen.
    const QPointF a = toWorld({top, left}, 20), b = toWorld({bottom, right}, 20);
    // Latitudes 0 and 80 meet at about 57 this way, not at 40. The zoom cancels out.
    return fromWorld((a + b) / 2.0, 20);
}

} // namespace hlm::tilemath
