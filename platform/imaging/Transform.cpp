/*
 * Turns, mirrors and crops pictures. Rotate() hands multiples of 90 degrees to Turn(), which only
 * moves pixels; for other angles it walks the result and maps each pixel back into the source, so
 * no result pixel is left unfilled. Pixels outside the source take the background, and
 * workingFormat() chooses a format with alpha when either the source or the background needs one.
 */
#include "platform/imaging/Transform.h"

#include <QTransform>
#include <cmath>

namespace hlm::imaging {

namespace {

QImage::Format workingFormat(const QImage& src, const QColor& background)
{
    return src.hasAlphaChannel() || background.alpha() < 255 ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32;
}

// Rounds to nearest by adding 128 before the shift, and f = 256 gives exactly b. With 100, 200 and
// f = 64: (19200 + 12800 + 128) >> 8 = 125.
inline QRgb lerp(QRgb a, QRgb b, int f) // f in 0..256
{
    const int g = 256 - f;
    return qRgba((qRed(a) * g + qRed(b) * f + 128) >> 8, (qGreen(a) * g + qGreen(b) * f + 128) >> 8,
                 (qBlue(a) * g + qBlue(b) * f + 128) >> 8, (qAlpha(a) * g + qAlpha(b) * f + 128) >> 8);
}

} // namespace

QImage Turn(const QImage& src, int quarterTurns)
{
    // Brings negative counts into 0 to 3, since % keeps the sign: -1 becomes 3.
    const int q = ((quarterTurns % 4) + 4) % 4;
    if (src.isNull() || q == 0)
        return src;
    // QTransform turns clockwise on screen for positive angles (y grows down).
    return src.transformed(QTransform().rotate(-90.0 * q), Qt::FastTransformation);
}

QImage Flip(const QImage& src, Qt::Orientation direction)
{
    return direction == Qt::Horizontal ? src.mirrored(true, false) : src.mirrored(false, true);
}

QImage Crop(const QImage& src, const QRect& rect)
{
    const QRect r = rect.normalized() & src.rect();
    // Must come before copy(), which takes a null rectangle to mean the whole picture.
    if (r.isEmpty())
        return {};
    return src.copy(r);
}

QImage Rotate(const QImage& source, double angle, const QColor& background, bool antialias)
{
    if (source.isNull())
        return {};
    const double turns = angle / 90.0;
    if (std::fabs(turns - std::round(turns)) < 1e-9)
        return Turn(source, int(std::lround(turns)));

    const QImage::Format format = workingFormat(source, background);
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    const double t = angle * M_PI / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const int w = src.width(), h = src.height();
    // The bounding box of the turned picture: 100 x 50 at 30 degrees needs 111.6 x 93.3, so 112 x
    // 94. The 1e-6 keeps rounding noise from adding an extra column or row.
    const int W = std::max(1, int(std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-6)));
    const int H = std::max(1, int(std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-6)));
    QImage dst(W, H, format);
    if (dst.isNull())
        return {};
    // Premultiplied like the pixels it is blended with.
    const QRgb bg = background.rgba64().premultiplied().toArgb32();
    const double cx = w / 2.0, cy = h / 2.0, CX = W / 2.0, CY = H / 2.0;

    for (int Y = 0; Y < H; ++Y) {
        QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(Y));
        const double dy = Y + 0.5 - CY;
        for (int X = 0; X < W; ++X) {
            const double dx = X + 0.5 - CX;
            // Inverse of a counter-clockwise turn on a y-down picture.
            const double x = dx * c - dy * s + cx - 0.5;
            const double y = dx * s + dy * c + cy - 0.5;
            if (!antialias) {
                const int ix = int(std::floor(x + 0.5)), iy = int(std::floor(y + 0.5));
                out[X] = (ix >= 0 && iy >= 0 && ix < w && iy < h)
                             ? reinterpret_cast<const QRgb*>(src.constScanLine(iy))[ix]
                             : bg;
                continue;
            }
            const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
            // An index of -1 is let through so that the edge blends with the background: x = -0.25
            // gives fx = 192, a quarter background and three quarters column 0.
            if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h) {
                out[X] = bg;
                continue;
            }
            auto at = [&](int px, int py) -> QRgb {
                if (px < 0 || py < 0 || px >= w || py >= h)
                    return bg;
                return reinterpret_cast<const QRgb*>(src.constScanLine(py))[px];
            };
            const int fx = int((x - x0) * 256.0 + 0.5), fy = int((y - y0) * 256.0 + 0.5);
            out[X] = lerp(lerp(at(x0, y0), at(x0 + 1, y0), fx), lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
        }
    }
    if (format == QImage::Format_RGB32)
        for (int Y = 0; Y < H; ++Y) { // keep the unused byte opaque
            QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(Y));
            for (int X = 0; X < W; ++X)
                out[X] |= 0xff000000u;
        }
    return dst;
}

} // namespace hlm::imaging
