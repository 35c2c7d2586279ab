/*
 * Turns text and database values into amounts counted in ten-thousandths of a pound, and gives
 * them back as whole pence, SQL text or a rational multiple. Text goes through parse: parseEntry
 * calls it after taking off a trailing k, and fromVariant falls back to it for values that are not
 * numbers. Unreadable text is nullopt from the two parsers but zero from fromVariant.
 */
#include "Money.h"

#include <QRegularExpression>
#include <limits>

namespace hlm {

std::optional<Money> Money::parse(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QChar(0x00A3)); // pound sign
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    QString frac = m.captured(3);
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    // Fourteen digits times Scale stay below 10^18, inside the 64-bit range; longer text is
    // refused rather than overflowing.
    if (whole.size() > 14)
        return std::nullopt;
    std::int64_t units = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    // Beyond four places the amount is rounded half away from zero.
    bool roundUp = false;
    if (frac.size() > 4) {
        roundUp = frac.at(4) >= QLatin1Char('5');
        frac.truncate(4);
    }
    // Padding makes the digits count ten-thousandths: "5" becomes 5000, so "1.5" is 15000 units.
    while (frac.size() < 4)
        frac += QLatin1Char('0');
    units += frac.toLongLong() + (roundUp ? 1 : 0);
    if (m.captured(1) == QLatin1String("-"))
        units = -units;
    return fromUnits(units);
}

std::optional<Money> Money::parseEntry(const QString& text)
{
    QString t = text.trimmed();
    if (!t.endsWith(QLatin1Char('k'), Qt::CaseInsensitive))
        return parse(t);
    t.chop(1);
    const auto m = parse(t);
    // Tested before multiplying, since signed overflow is undefined.
    if (!m || m->units() > std::numeric_limits<std::int64_t>::max() / 1000 ||
        m->units() < std::numeric_limits<std::int64_t>::min() / 1000)
        return std::nullopt;
    return fromUnits(m->units() * 1000);
}

Money Money::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // A field's typed value carries the amount itself.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromPounds(v.toLongLong());
    case QMetaType::Double: {
        const double d = v.toDouble() * Scale;
        return fromUnits(static_cast<std::int64_t>(d < 0 ? d - 0.5 : d + 0.5));
    }
    default:
        return parse(v.toString()).value_or(Money());
    }
}

// The half is added to the magnitude because integer division truncates towards zero: 150 units
// give 2 pence and -150 give -2.
std::int64_t Money::roundedPence() const
{
    const std::int64_t half = 50;
    return m_units >= 0 ? (m_units + half) / 100 : -((-m_units + half) / 100);
}

QString Money::toSqlText() const
{
    const std::int64_t a = m_units < 0 ? -m_units : m_units;
    return QStringLiteral("%1%2.%3")
        .arg(m_units < 0 ? QStringLiteral("-") : QString())
        .arg(a / Scale)
        .arg(a % Scale, 4, 10, QLatin1Char('0'));
}

Money Money::mulDiv(std::int64_t num, std::int64_t den) const
{
    if (den == 0)
        return {};
    // A product of two 64-bit values needs 128 bits. The signs are set aside so that halves round
    // away from zero: 5 units times 1/2 is (5 + 1) / 2 = 3.
    const __int128 p = static_cast<__int128>(m_units) * num;
    const bool neg = (p < 0) != (den < 0);
    const __int128 ap = p < 0 ? -p : p;
    const __int128 ad = den < 0 ? -static_cast<__int128>(den) : den;
    const __int128 q = (ap + ad / 2) / ad;
    return fromUnits(static_cast<std::int64_t>(neg ? -q : q));
}

} // namespace hlm
