/*
 * Turns prices into yearly amounts and tolerance bands in integer arithmetic, so that comparisons
 * at a bound are exact. WindowPriceBand starts from the exact band of SavedPriceBand and rounds
 * its two ends.
 */
#include "applicants/matching/MatchPrices.h"

namespace hlm {

int YearFactor(int saleType)
{
    switch (saleType) {
    case 2:
        return 52;
    case 3:
        return 12;
    case 4:
        return 4;
    default:
        return 1;
    }
}

Money YearlyPrice(Money price, int saleType)
{
    return price * YearFactor(saleType);
}

TPriceBand SavedPriceBand(Money minPrice, Money maxPrice, int saleType, int minTolerance, int maxTolerance)
{
    // A monthly rent of 1,000 to 1,200 with 10 percent either way becomes 12,000 and 14,400 a
    // year, giving bounds worth 10,800 and 15,840.
    return {YearlyPrice(minPrice, saleType).units() * (100 - minTolerance),
            YearlyPrice(maxPrice, saleType).units() * (100 + maxTolerance)};
}

namespace {

// Hundredths of units rounded to whole pounds (halves away from zero), again
// in hundredths of units.
std::int64_t roundedToPounds(std::int64_t hundredthUnits)
{
    constexpr std::int64_t pound = Money::Scale * 100;
    // Working on the magnitude sends halves away from zero on both sides: 2.50 gives 3 and -2.50
    // gives -3.
    const std::int64_t sign = hundredthUnits < 0 ? -1 : 1;
    const std::int64_t magnitude = hundredthUnits * sign;
    return sign * ((magnitude + pound / 2) / pound) * pound;
}

} // namespace

TPriceBand WindowPriceBand(Money minPrice, Money maxPrice, int saleType, int minTolerance, int maxTolerance)
{
    const TPriceBand exact = SavedPriceBand(minPrice, maxPrice, saleType, minTolerance, maxTolerance);
    return {roundedToPounds(exact.low), roundedToPounds(exact.high)};
}

Money RoundedToPoundsHalfEven(Money price)
{
    const std::int64_t units = price.units();
    std::int64_t pounds = units / Money::Scale;
    std::int64_t rest = units % Money::Scale;
    // Division truncates towards zero, so a negative price is restated from the pound below: -2.50
    // becomes -3 plus a half, and the odd -3 then goes up to -2.
    if (rest < 0) {
        rest += Money::Scale;
        --pounds;
    }
    if (rest > Money::Scale / 2 || (rest == Money::Scale / 2 && pounds % 2 != 0))
        ++pounds;
    return Money::fromPounds(pounds);
}

} // namespace hlm
