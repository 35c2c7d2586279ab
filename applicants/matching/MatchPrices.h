#pragma once

#include "platform/core/Money.h"

#include <cstdint>

namespace hlm {

// Prices compared in matching are made yearly: a sale price (1) as it is, a rent
// per week (2) x 52, per month (3) x 12, per quarter (4) x 4, per year (5) as it is.
int YearFactor(int saleType);
Money YearlyPrice(Money price, int saleType);

// A price band in hundredths of Money units, so that a bound widened by a whole
// percentage stays exact: a yearly price p lies in the band when
// p.units() * 100 is between low and high, both included.
struct TPriceBand {
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool holds(Money yearly) const { return yearly.units() * 100 >= low && yearly.units() * 100 <= high; }
};

// An applicant's saved band: its yearly minimum less minTolerance percent, its
// yearly maximum plus maxTolerance percent, exactly.
TPriceBand SavedPriceBand(Money minPrice, Money maxPrice, int saleType, int minTolerance, int maxTolerance);
// The applicant window's band: the same bounds, each rounded to the nearest
// whole pound (halves away from zero).
TPriceBand WindowPriceBand(Money minPrice, Money maxPrice, int saleType, int minTolerance, int maxTolerance);

// A yearly price rounded to whole pounds, halves to even (as a property's price
// is rounded before an applicant's band is applied to it).
Money RoundedToPoundsHalfEven(Money price);

} // namespace hlm
