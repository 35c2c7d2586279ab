#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

namespace hlm::imaging {

// Whether two colours lie within tolerance of each other: no red, green, blue
// or alpha difference above it (0 exact, 255 any colour).
bool WithinTolerance(QRgb a, QRgb b, int tolerance);

// The pixels joined to start (edge to edge, not corner to corner) whose colour
// is within tolerance of start's own, as a mask of the picture's size
// (Format_Grayscale8: 255 in, 0 out). Only pixels inside limit (a mask of the
// same kind; null for the whole picture) are taken. A start outside the
// picture or outside limit gives an empty mask. Uses a stack of row spans, so
// memory stays near the mask's own size.
QImage RegionMask(const QImage& src, QPoint start, int tolerance, const QImage& limit = {});

// The magic wand: the region around start, tolerance as for RegionMask.
inline QImage MagicWand(const QImage& src, QPoint start, int tolerance)
{
    return RegionMask(src, start, tolerance);
}

// Paints the region around start (see RegionMask) with colour; returns the
// number of pixels painted.
qint64 FloodFill(QImage& img, QPoint start, const QColor& colour, int tolerance, const QImage& limit = {});

// Paints every pixel inside mask with colour.
void FillMask(QImage& img, const QImage& mask, const QColor& colour);

// The bounding rectangle of the mask's set pixels (empty when none).
QRect MaskBounds(const QImage& mask);

} // namespace hlm::imaging
