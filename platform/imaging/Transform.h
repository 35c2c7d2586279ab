#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace hlm::imaging {

// The picture turned by angle degrees, counter-clockwise for a positive angle,
// on a canvas grown to hold all of it; corners the picture leaves uncovered
// take the background. Multiples of 90 degrees are exact quarter turns. With
// antialias each pixel is sampled bilinearly, otherwise the nearest is taken.
QImage Rotate(const QImage& src, double angle, const QColor& background, bool antialias = true);

// Quarter turns, counter-clockwise for positive counts: exact pixel moves.
QImage Turn(const QImage& src, int quarterTurns);

// Mirrored left to right (horizontal) or top to bottom (vertical).
QImage Flip(const QImage& src, Qt::Orientation direction);

// The part of the picture inside rect (clipped to the picture); null when
// nothing of rect lies on it.
QImage Crop(const QImage& src, const QRect& rect);

} // namespace hlm::imaging
