/*
 * Finds the connected region of similar colour around a point and paints it. RegionMask grows the
 * region into a mask of one byte per pixel, and FillMask writes the colour wherever a mask is set.
 * FloodFill runs the two in turn, so the region is settled before any pixel changes. MaskBounds
 * measures such a mask.
 */
#include "platform/imaging/Fill.h"

#include <cstdlib>
#include <vector>

namespace hlm::imaging {

bool WithinTolerance(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QImage RegionMask(const QImage& source, QPoint start, int tolerance, const QImage& limit)
{
    QImage mask(source.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        return mask;
    mask.fill(0);
    if (!source.rect().contains(start))
        return mask;
    // A limit of another size counts as none, which keeps the look-ups below within its rows.
    const bool limited = !limit.isNull() && limit.size() == source.size();
    if (limited && limit.constScanLine(start.y())[start.x()] == 0)
        return mask;
    const QImage src = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
                           ? source
                           : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                             : QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    // Every pixel is compared with this one, not with its neighbour, so a gradient cannot creep
    // on: with seed 100 and tolerance 10, 108 is taken but 116 is not.
    const QRgb seed = reinterpret_cast<const QRgb*>(src.constScanLine(start.y()))[start.x()];
    auto takes = [&](int x, int y) {
        // The mask doubles as the record of visited pixels, which is what brings the loop to an
        // end.
        if (mask.constScanLine(y)[x])
            return false;
        if (limited && limit.constScanLine(y)[x] == 0)
            return false;
        return WithinTolerance(reinterpret_cast<const QRgb*>(src.constScanLine(y))[x], seed, tolerance);
    };
    // Scan-line fill: each stacked point grows into a whole span of its row,
    // then seeds the rows above and below once per run of candidates.
    std::vector<QPoint> stack{start};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const int y = p.y();
        // A span filled since this point was stacked may already have covered it.
        if (!takes(p.x(), y))
            continue;
        int left = p.x(), right = p.x();
        while (left > 0 && takes(left - 1, y))
            --left;
        while (right < w - 1 && takes(right + 1, y))
            ++right;
        uchar* m = mask.scanLine(y);
        for (int x = left; x <= right; ++x)
            m[x] = 255;
        // The span must be marked before this, so that the rows it seeds do not take it again.
        // Candidates yes, yes, no, yes stack two points, the first and the fourth.
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            bool inRun = false;
            for (int x = left; x <= right; ++x) {
                const bool t = takes(x, ny);
                if (t && !inRun)
                    stack.emplace_back(x, ny);
                inRun = t;
            }
        }
    }
    return mask;
}

void FillMask(QImage& img, const QImage& mask, const QColor& colour)
{
    if (img.isNull() || mask.size() != img.size())
        return;
    const QImage::Format original = img.format();
    // The caller's picture stays in the converted format afterwards.
    if (original != QImage::Format_ARGB32 && original != QImage::Format_RGB32)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The colour replaces the pixel without blending, so its alpha is stored as given; RGB32 needs
    // the top byte at 255.
    const QRgb c = img.format() == QImage::Format_RGB32 ? (colour.rgb() | 0xff000000u) : colour.rgba();
    for (int y = 0; y < img.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        QRgb* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (m[x])
                p[x] = c;
    }
}

qint64 FloodFill(QImage& img, QPoint start, const QColor& colour, int tolerance, const QImage& limit)
{
    const QImage mask = RegionMask(img, start, tolerance, limit);
    qint64 n = 0;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            n += m[x] ? 1 : 0;
    }
    // With nothing to paint, img keeps its format too. Otherwise n counts the whole region,
    // including pixels that already had the colour.
    if (n > 0)
        FillMask(img, mask, colour);
    return n;
}

QRect MaskBounds(const QImage& mask)
{
    // The bounds start inside out, so the first set pixel fixes all four, and right stays -1 when
    // there is none.
    int left = mask.width(), right = -1, top = mask.height(), bottom = -1;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            if (m[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    // Both corners are inclusive: columns 2 to 5 give a width of 4.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace hlm::imaging
