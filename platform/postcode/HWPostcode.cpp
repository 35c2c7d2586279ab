/*
 * Checks the written form of a British postcode by matching its two words against fixed letter and
 * digit shapes; whether the code exists is not looked up.
 */
#include "platform/postcode/HWPostcode.h"

#include "platform/text/HWText.h"

#include <QString>

namespace hlm {

bool IsDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsUpperChar(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

namespace {

// shape: 'L' a capital letter, 'D' a digit
bool hasShape(const QString& code, QStringView shape)
{
    if (code.size() != shape.size())
        return false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const bool ok = shape[i] == QLatin1Char('L') ? IsUpperChar(code[i]) : IsDigitChar(code[i]);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool IsValidPostcode(QStringView text)
{
    constexpr QStringView blank = u" ";
    if (text.isEmpty() || !text.contains(QLatin1Char(' ')) || CountDelimitedWords(text, blank) != 2)
        return false;
    // Cutting at 10 cannot make a wrong word pass, as the longest shape has four characters.
    const QString inward = GetDelimitedWord(2, text, blank).left(10);
    if (!hasShape(inward, u"DLL"))
        return false;
    const QString outward = GetDelimitedWord(1, text, blank).left(10);
    // "SW1A 1AA" passes: "SW1A" fails the shorter shapes on length and LLDD at its last character,
    // then fits LLDL.
    for (QStringView shape : {u"LD", u"LDD", u"LLD", u"LDL", u"LLDD", u"LLDL"}) {
        if (hasShape(outward, shape))
            return true;
    }
    return false;
}

} // namespace hlm
