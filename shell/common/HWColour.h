#pragma once

#include <QColor>

namespace hlm {

// Shades for painted controls. Each channel moves by percent/100 of its way
// towards white (Lighten) or black (Darken), rounded to the nearest integer;
// percent is taken within 0..100. An invalid colour gives white, black or
// silver respectively.
QColor LightenColour(const QColor& colour, int percent);
QColor DarkenColour(const QColor& colour, int percent);

// A colour 5 percent lighter when the colour is dark (perceived brightness at
// or below 127.5), else 5 percent darker: the second shade of banded rows.
QColor ContrastShade(const QColor& colour);

// A colour stored in the settings tables (0x00BBGGRR).
QColor ColorFromTColor(qint64 value);
// Text on a status background: per component 255 where the background's is below 65, else 0.
QColor StatusTextColor(const QColor& background);

} // namespace hlm
