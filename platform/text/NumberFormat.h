#pragma once

#include <QString>

namespace hlm {

// A number written by a display format of the kind the list footers and grid
// columns are described with: "0" a digit always shown, "#" a digit shown when
// needed, "." the decimal point, "," anywhere: thousands separated by commas;
// text in single or double quotes, and any other character, stands as written.
// Up to three sections separated by ";" for positive, negative and zero values
// (a negative value in the first section gets a leading "-").
//   FormatNumberPattern(1234, "0, Properties") == "1,234 Properties"
//   FormatNumberPattern(250000, "£,0")          == "£250,000"
//   FormatNumberPattern(2.5, "0.00%")           == "2.50%"
// An empty format gives the plain number.
QString FormatNumberPattern(double value, const QString& format);

} // namespace hlm
