#pragma once

#include "Money.h"

#include <QString>

namespace hlm {

// Whole numbers and money amounts in English words, lower case, for the
// price-in-words merge fields (which change the case themselves).

// 1 "one" to 9 "nine"; any other digit leaves result as it is.
void DigitToWord(int digit, QString& result);
// The words of the last three digits of value ("one hundred and fifteen";
// without useAnd "one hundred fifteen"); 0 gives the empty text.
QString HundredsToWords(int value, bool useAnd);
// The words of a whole number below one thousand million, its groups joined
// by ", " ("one thousand, fifty"); 0 or less gives the empty text, one
// thousand million or more "Too large to express in words".
QString NumberToWords(qint64 value);
// The amount in words with the currency's names, rounded half away from zero
// to hundredths: "one pound", "zero pounds and one penny",
// "minus ten pounds and ten pence".
QString AmountToWords(Money amount, const QString& currencySymbol = QStringLiteral("\u00A3"));
// Units and hundredths in words with the currency's names.
QString CurrencyToWords(qint64 units, int hundredths, const QString& currencySymbol = QStringLiteral("\u00A3"));

} // namespace hlm
