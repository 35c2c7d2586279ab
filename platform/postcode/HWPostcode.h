#pragma once

#include <QChar>
#include <QStringView>

namespace hlm {

// "0".."9" and "A".."Z" only: lower case and other scripts do not count.
bool IsDigitChar(QChar c);
bool IsUpperChar(QChar c);

// A British postcode: two words separated by blanks (blanks before, between and
// after are allowed). The inward code is digit, letter, letter; the outward code
// is LD, LDD, LLD, LDL, LLDD or LLDL. Only capitals count as letters: callers
// that accept lower case upper-case the text first.
bool IsValidPostcode(QStringView text);

} // namespace hlm
