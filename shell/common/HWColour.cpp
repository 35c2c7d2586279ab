/*
 * Derives colours channel by channel in 8-bit RGB. Lightening and darkening share the same
 * clamping and rounding, and ContrastShade only chooses between them. Results are opaque, as alpha
 * is not carried over.
 */
#include "shell/common/HWColour.h"

#include <algorithm>
#include <cmath>

namespace hlm {

namespace {

// share of amount for percent, rounded half up (both are non-negative)
int shareOf(int amount, int percent)
{
    // Adding 50 before the division does the rounding: 5 percent of 255 is (1275 + 50) / 100 = 13.
    return (amount * percent + 50) / 100;
}

int clampPercent(int percent)
{
    return std::clamp(percent, 0, 100);
}

} // namespace

QColor LightenColour(const QColor& colour, int percent)
{
    if (!colour.isValid())
        return QColor(255, 255, 255);
    const int p = clampPercent(percent);
    const auto up = [p](int c) { return c + shareOf(255 - c, p); };
    return QColor(up(colour.red()), up(colour.green()), up(colour.blue()));
}

QColor DarkenColour(const QColor& colour, int percent)
{
    if (!colour.isValid())
        return QColor(0, 0, 0);
    const int p = clampPercent(percent);
    const auto down = [p](int c) { return c - shareOf(c, p); };
    return QColor(down(colour.red()), down(colour.green()), down(colour.blue()));
}

QColor ContrastShade(const QColor& colour)
{
    if (!colour.isValid())
        return QColor(192, 192, 192);
    const double r = colour.red();
    const double g = colour.green();
    const double b = colour.blue();
    // Green weighs most and blue least. Pure green comes to about 195 and is darkened to (0, 242,
    // 0); pure blue comes to about 86 and is lightened to (13, 13, 255).
    const double brightness = std::sqrt(0.299 * r * r + 0.587 * g * g + 0.114 * b * b);
    return brightness <= 127.5 ? LightenColour(colour, 5) : DarkenColour(colour, 5);
}

QColor ColorFromTColor(qint64 value)
{
    // Red is the lowest byte, so 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored.
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor StatusTextColor(const QColor& background)
{
    // A background of (200, 30, 30) gives the text colour (0, 255, 255).
    auto part = [](int c) { return c < 65 ? 255 : 0; };
    return QColor(part(background.red()), part(background.green()), part(background.blue()));
}

} // namespace hlm
