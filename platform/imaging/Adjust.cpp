/*
 * Recolours pictures pixel by pixel, and measures their mean colour and number of colours.
 * Contrast and channel shifts look at one channel at a time, so they are worked out once for the
 * 256 values and then looked up. Hue, saturation, value and luminosity need all three channels
 * together and are computed in floating point for each pixel. Both routes end in perPixel, which
 * works on a copy and keeps the alpha. ColourAdjustment holds one choice of operation with its
 * numbers and hands them to these functions.
 */
#include "platform/imaging/Adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace hlm::imaging {

namespace {

// Gives perPixel a picture of its own in a 32-bit format, since it reads each row as an array of
// QRgb.
QImage working(const QImage& src)
{
    const QImage::Format format = src.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return src.format() == format ? src.copy() : src.convertToFormat(format);
}

inline int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline int clampByte(double v)
{
    // Rounds before clamping, so 144.6 gives 145 rather than 144.
    return clampByte(int(std::lround(v)));
}

// Applies f(r, g, b) -> rgb to every pixel, alpha kept.
template <typename F>
QImage perPixel(const QImage& src, F f)
{
    QImage img = working(src);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = p[x];
            const QRgb out = f(qRed(px), qGreen(px), qBlue(px));
            // The qRgb results carry an opaque alpha, so the top byte is taken from the old pixel
            // instead.
            p[x] = (out & 0x00ffffffu) | (px & 0xff000000u);
        }
    }
    return img;
}

// Channel look-up tables: a curve per channel makes per-pixel work three loads.
template <typename F>
QImage byTables(const QImage& src, F curve)
{
    // The curve must return 0..255, since the cast to uchar would wrap anything else.
    std::array<std::array<uchar, 256>, 3> t{};
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v)
            t[size_t(ch)][size_t(v)] = uchar(curve(ch, v));
    return perPixel(src, [&](int r, int g, int b) { return qRgb(t[0][size_t(r)], t[1][size_t(g)], t[2][size_t(b)]); });
}

double shiftHue(double h, int hue)
{
    // The result stays within one circle: 350 turned by 30 gives 20. fmod keeps the sign, so 10
    // turned by -30 gives -20 and needs the added 360 to become 340.
    h += hue;
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

double scaleTowards(double v, int amount) // v in 0..1, amount -100..100
{
    // Moves v by a share of the room left on that side, so it cannot leave 0..1: 0.4 becomes 0.7
    // with 50 and 0.2 with -50.
    return amount >= 0 ? v + (1.0 - v) * amount / 100.0 : v * (100.0 + amount) / 100.0;
}

// Hue (0..360) and chroma parts back to red, green and blue in 0..1.
void fromHueChroma(double h, double chroma, double m, double& r, double& g, double& b)
{
    // hp counts sixths of the circle. At hue 90 it is 1.5 and x is half the chroma, so case 1
    // gives full green with half red; m then lifts all three channels equally.
    const double hp = h / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    r = g = b = 0;
    // The remainder takes a hue that rounding has brought to exactly 360 back to the red sector.
    switch (int(hp) % 6) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    default: r = chroma; b = x; break;
    }
    r += m;
    g += m;
    b += m;
}

double hueOf(double r, double g, double b, double max, double chroma)
{
    // A grey has no hue, and its zero chroma must not reach the divisions below.
    if (chroma <= 0)
        return 0;
    double h;
    // max is a copy of one of the channels, so exact comparison works. Red 1, green 0 and blue 0.5
    // give -0.5, that is -30 degrees, returned as 330.
    if (max == r)
        h = std::fmod((g - b) / chroma, 6.0);
    else if (max == g)
        h = (b - r) / chroma + 2.0;
    else
        h = (r - g) / chroma + 4.0;
    h *= 60.0;
    return h < 0 ? h + 360.0 : h;
}

} // namespace

QColor MeanColour(const QImage& src)
{
    if (src.isNull())
        return Qt::black;
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            r += qRed(p[x]);
            g += qGreen(p[x]);
            b += qBlue(p[x]);
        }
    }
    const qint64 n = qint64(img.width()) * img.height();
    // Adding n / 2 rounds to the nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2, not 1.
    return QColor(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
}

qint64 CountColours(const QImage& src)
{
    if (src.isNull())
        return 0;
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    std::vector<quint64> seen((1u << 24) / 64, 0); // one bit per colour: 2 MB
    qint64 n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const quint32 c = p[x] & 0xffffffu;
            // The upper bits of the colour pick the word and the lower six the bit: colour 65 is
            // bit 1 of word 1.
            quint64& word = seen[c >> 6];
            const quint64 bit = quint64(1) << (c & 63);
            if (!(word & bit)) {
                word |= bit;
                ++n;
            }
        }
    }
    return n;
}

QImage Contrast(const QImage& src, int contrast, const QColor& mean)
{
    contrast = std::clamp(contrast, -100, 100);
    const double k = std::pow((100.0 + contrast) / 100.0, 2.0);
    const std::array<int, 3> m{mean.red(), mean.green(), mean.blue()};
    // With contrast 50, k is 2.25: about a mean of 100, 120 becomes 145 and 80 becomes 55.
    return byTables(src, [&](int ch, int v) { return clampByte(m[size_t(ch)] + (v - m[size_t(ch)]) * k); });
}

QImage IntensityRGB(const QImage& src, int red, int green, int blue)
{
    const std::array<int, 3> add{std::clamp(red, -255, 255), std::clamp(green, -255, 255), std::clamp(blue, -255, 255)};
    return byTables(src, [&](int ch, int v) { return clampByte(v + add[size_t(ch)]); });
}

QImage AdjustHSV(const QImage& src, int hue, int saturation, int value)
{
    hue = std::clamp(hue, -180, 180);
    saturation = std::clamp(saturation, -100, 100);
    value = std::clamp(value, -100, 100);
    return perPixel(src, [&](int R, int G, int B) {
        const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
        const double max = std::max({r, g, b}), min = std::min({r, g, b});
        const double chroma = max - min;
        const double h = shiftHue(hueOf(r, g, b, max, chroma), hue);
        // The test of max keeps black from dividing by zero. A grey has saturation 0 and stays
        // grey however far it is scaled.
        const double s = std::clamp((max > 0 ? chroma / max : 0.0) * (100.0 + saturation) / 100.0, 0.0, 1.0);
        const double v = scaleTowards(max, value);
        double nr, ng, nb;
        fromHueChroma(h, v * s, v - v * s, nr, ng, nb);
        return qRgb(clampByte(nr * 255.0), clampByte(ng * 255.0), clampByte(nb * 255.0));
    });
}

QImage AdjustHSL(const QImage& src, int hue, int saturation, int luminosity)
{
    hue = std::clamp(hue, -180, 180);
    saturation = std::clamp(saturation, -100, 100);
    luminosity = std::clamp(luminosity, -100, 100);
    return perPixel(src, [&](int R, int G, int B) {
        const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
        const double max = std::max({r, g, b}), min = std::min({r, g, b});
        const double chroma = max - min;
        const double l0 = (max + min) / 2.0;
        // Any chroma above 0 puts l0 strictly between 0 and 1, so the divisor is not zero. Red 1
        // with green and blue 0.5 has l0 = 0.75 and s0 = 0.5 / 0.5 = 1.
        const double s0 = chroma <= 0 ? 0.0 : chroma / (1.0 - std::fabs(2.0 * l0 - 1.0));
        const double h = shiftHue(hueOf(r, g, b, max, chroma), hue);
        const double s = std::clamp(s0 * (100.0 + saturation) / 100.0, 0.0, 1.0);
        const double l = scaleTowards(l0, luminosity);
        // Reverses the formula of s0. The chroma shrinks to 0 as l reaches 0 or 1, so luminosity
        // -100 gives black and 100 white.
        const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
        double nr, ng, nb;
        fromHueChroma(h, c, l - c / 2.0, nr, ng, nb);
        return qRgb(clampByte(nr * 255.0), clampByte(ng * 255.0), clampByte(nb * 255.0));
    });
}

QImage ColourAdjustment::apply(const QImage& src) const
{
    switch (kind) {
    case None:
        return src;
    case ContrastBrightness:
        // The order matters, as each step clamps. With mean 128, contrast 100 and brightness -55,
        // 200 goes to 255 and then 200; brightness first would give 145 and then 196.
        return IntensityRGB(Contrast(src, a, mean), b, b, b);
    case HSV:
        return AdjustHSV(src, a, b, c);
    case HSL:
        return AdjustHSL(src, a, b, c);
    case RGB:
        return IntensityRGB(src, a, b, c);
    }
    return src;
}

QString ColourAdjustment::text() const
{
    switch (kind) {
    case None:
        return {};
    case ContrastBrightness:
        return QStringLiteral("Contrast %1 Brightness %2").arg(a).arg(b);
    case HSV:
        return QStringLiteral("HSV %1 %2 %3").arg(a).arg(b).arg(c);
    case HSL:
        return QStringLiteral("HSL %1 %2 %3").arg(a).arg(b).arg(c);
    case RGB:
        return QStringLiteral("RGB %1 %2 %3").arg(a).arg(b).arg(c);
    }
    return {};
}

bool ColourAdjustment::isIdentity() const
{
    // The mean plays no part: contrast 0 gives a factor of 1 about any mean.
    return kind == None || (a == 0 && b == 0 && c == 0);
}

} // namespace hlm::imaging
