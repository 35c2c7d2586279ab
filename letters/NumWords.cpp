/*
 * Spells numbers and money amounts in English words. An amount is rounded to whole pence, stripped
 * of its sign and split into units and hundredths; the units are then spelled in groups of three
 * digits, each by the same routine that spells the hundredths. The currency symbol selects only
 * the names of the units.
 */
#include "NumWords.h"

#include <cstdlib>

namespace hlm {

namespace {

struct CurrencyNames {
    QString major, majorOne, minor, minorOne;
};

CurrencyNames namesOf(const QString& symbol)
{
    if (symbol == QStringLiteral("\u00A3"))
        return {QStringLiteral("pounds"), QStringLiteral("pound"), QStringLiteral("pence"), QStringLiteral("penny")};
    if (symbol == QStringLiteral("\u20AC"))
        return {QStringLiteral("euros"), QStringLiteral("euro"), QStringLiteral("cents"), QStringLiteral("cent")};
    // Any other symbol, an empty one included, gets the dollar names.
    return {QStringLiteral("dollars"), QStringLiteral("dollar"), QStringLiteral("cents"), QStringLiteral("cent")};
}

} // namespace

// Leaves the result untouched for 0 or anything above 9, so callers pass in an empty string and
// find it still empty for a zero digit.
void DigitToWord(int digit, QString& result)
{
    static const char* const words[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    if (digit >= 1 && digit <= 9)
        result = QString::fromLatin1(words[digit - 1]);
}

// Spells the last three digits, ignoring the sign. With useAnd, 342 gives "three hundred and forty
// two"; 0 gives an empty string.
QString HundredsToWords(int value, bool useAnd)
{
    static const char* const teens[] = {"eleven", "twelve", "thirteen", "fourteen", "fifteen",
                                        "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tens[] = {"twenty ", "thirty ", "forty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety "};
    value = std::abs(value) % 1000;
    const int r = value % 100;
    QString result;
    // 11 to 19 have words of their own; 10 is left to the other branch, where a tens digit of 1
    // can only mean 10.
    if (r > 10 && r < 20) {
        result = QString::fromLatin1(teens[r - 11]);
    } else {
        DigitToWord(value % 10, result);
        const int t = (value / 10) % 10;
        if (t == 1)
            result = QStringLiteral("ten");
        else if (t >= 2)
            result.prepend(QString::fromLatin1(tens[t - 2]));
        // The tens words end in a space for the digit after them, which has to go when there is
        // none, as in 40.
        result = result.trimmed();
    }
    const int h = (value / 100) % 10;
    // The "and" needs something on both sides: 300 and 42 both go without it.
    if (!result.isEmpty() && useAnd && h > 0)
        result.prepend(QStringLiteral("and "));
    if (h > 0) {
        QString digit;
        DigitToWord(h, digit);
        result.prepend(digit + QStringLiteral(" hundred "));
    }
    return result.trimmed();
}

QString NumberToWords(qint64 value)
{
    // Three groups reach 999,999,999, so anything larger gets a fixed text instead of losing its
    // upper digits.
    if (value >= 1000000000)
        return QStringLiteral("Too large to express in words");
    if (value <= 0)
        return QString();
    static const char* const groupNames[] = {"", " thousand", " million"};
    QString result;
    // Works from the lowest group upwards, putting each in front: 1,234,005 gives "five", then
    // "two hundred and thirty four thousand, five", then "one million, " before that. Groups of
    // zero are skipped, name and comma included.
    for (int group = 0; group < 3 && value > 0; ++group, value /= 1000) {
        const int part = int(value % 1000);
        if (part == 0)
            continue;
        if (group > 0 && !result.isEmpty())
            result.prepend(QStringLiteral(", "));
        result.prepend(HundredsToWords(part, true) + QString::fromLatin1(groupNames[group]));
    }
    return result;
}

QString CurrencyToWords(qint64 units, int hundredths, const QString& currencySymbol)
{
    const CurrencyNames names = namesOf(currencySymbol);
    // NumberToWords returns an empty string for 0, so zero is worded here.
    QString result = units != 0 ? NumberToWords(units) : QStringLiteral("zero");
    result += QLatin1Char(' ') + (units == 1 ? names.majorOne : names.major);
    // Hundredths of zero are not mentioned: 1 and 0 in pounds give "one pound", while 1 and 1 give
    // "one pound and one penny".
    if (hundredths != 0)
        result += QStringLiteral(" and ") + HundredsToWords(hundredths, false) + QLatin1Char(' ')
                  + (hundredths == 1 ? names.minorOne : names.minor);
    return result;
}

QString AmountToWords(Money amount, const QString& currencySymbol)
{
    // The sign is taken off first because NumberToWords gives nothing for negative values: -1205
    // pence becomes 12 and 5, then "minus twelve pounds and five pence".
    const qint64 pence = amount.roundedPence();
    const qint64 magnitude = pence < 0 ? -pence : pence;
    const QString words = CurrencyToWords(magnitude / 100, int(magnitude % 100), currencySymbol);
    return pence < 0 ? QStringLiteral("minus ") + words : words;
}

} // namespace hlm
