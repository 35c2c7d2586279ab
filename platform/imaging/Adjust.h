#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace hlm::imaging {

// Colour adjustments. Each returns a new picture (RGB32, or ARGB32 when the
// source has an alpha channel, which is kept as it was); values outside their
// range are clamped to it.

// The mean red, green and blue of the picture (black for a null picture).
QColor MeanColour(const QImage& src);

// The number of distinct red-green-blue colours in the picture.
qint64 CountColours(const QImage& src);

// Contrast -100..100 about the mean colour: every channel moves away from (or
// towards) the mean by the factor ((100 + contrast) / 100) squared, so -100
// gives a flat picture of the mean colour, 0 leaves it and 100 quadruples the
// distances.
QImage Contrast(const QImage& src, int contrast, const QColor& mean);

// Adds red, green and blue (each -255..255) to every pixel; the brightness of
// the contrast page adds one value to all three.
QImage IntensityRGB(const QImage& src, int red, int green, int blue);

// Hue (degrees, -180..180) turns every colour round the colour wheel.
// Saturation -100..100 scales the saturation by (100 + s) / 100 (-100 gives
// grey). Value or luminosity -100..100 moves towards black (negative) or
// towards full value / white (positive) in proportion.
QImage AdjustHSV(const QImage& src, int hue, int saturation, int value);
QImage AdjustHSL(const QImage& src, int hue, int saturation, int luminosity);

// One adjustment of the colour dialog, kept so that it can be applied to a
// reduced preview first and to the full picture once at the end.
struct ColourAdjustment {
    enum Kind { None, ContrastBrightness, HSV, HSL, RGB };
    Kind kind = None;
    int a = 0, b = 0, c = 0; // contrast/brightness; hue/sat/value; hue/sat/lum; red/green/blue
    QColor mean;             // the mean colour the contrast works about

    // The picture with the adjustment applied.
    QImage apply(const QImage& src) const;
    // The operation's text ("Contrast 10 Brightness -5", "HSV 0 20 0", ...).
    QString text() const;
    // True when applying changes nothing.
    bool isIdentity() const;
};

} // namespace hlm::imaging
