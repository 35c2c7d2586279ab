#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace hlm {

// An amount of money in ten-thousandths of a pound, the precision of the
// database's money columns. Arithmetic stays in integers.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t tenThousandths) { Money m; m.m_units = tenThousandths; return m; }
    static constexpr Money fromPounds(std::int64_t pounds) { return fromUnits(pounds * Scale); }
    static constexpr Money fromPence(std::int64_t pence) { return fromUnits(pence * 100); }
    // "1234.5", "£1,234.56", "-12", " 3 " ; nothing when the text is not an amount.
    static std::optional<Money> parse(const QString& text);
    // What a user types in a money edit: as parse, and a trailing k or K for
    // thousands ("325k" is 325,000); nothing when the text is not an amount.
    static std::optional<Money> parseEntry(const QString& text);
    // A value read from the database (number or numeric text); invalid or null is zero.
    static Money fromVariant(const QVariant& v);

    constexpr std::int64_t units() const { return m_units; }
    // Rounded half away from zero to whole pence.
    std::int64_t roundedPence() const;
    double toDouble() const { return double(m_units) / Scale; }
    // Plain decimal text with four places, as bound to a money column.
    QString toSqlText() const;
    QVariant toVariant() const { return toSqlText(); }

    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    constexpr Money operator-() const { return fromUnits(-m_units); }
    constexpr Money operator*(std::int64_t k) const { return fromUnits(m_units * k); }
    Money& operator+=(Money o) { m_units += o.m_units; return *this; }
    Money& operator-=(Money o) { m_units -= o.m_units; return *this; }
    // Multiplies by a rational factor num/den, rounding half away from zero.
    Money mulDiv(std::int64_t num, std::int64_t den) const;
    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool isZero() const { return m_units == 0; }

private:
    std::int64_t m_units = 0;
};

} // namespace hlm
