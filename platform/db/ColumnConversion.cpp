/*
 * Builds, without running anything, the SQL that carries a column's values into another type: a
 * converting expression and a condition that picks out values that would be lost. kindOf reduces
 * both type names to a kind with width and scale, and conversion then chooses by target kind first
 * and source kind second. PostgreSQL mostly gets explicit casts, while SQLite often gets the bare
 * column, leaving conversion to the receiving column. Some conditions also hold for NULL, such as
 * 1=1 or ELSE TRUE, so a caller that lets NULL through must exclude it itself.
 */
#include "platform/db/ColumnConversion.h"

#include <QPair>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace hlm {

namespace {

using Conversion = ValueConversion;

// The kind of value a column type holds, with its width or precision.
struct Kind {
    enum K { Text, SmallInt, Integer, BigInt, Real, Numeric, Boolean, Date, Time, Timestamp, Blob, Other } k = Other;
    int width = -1; // Text: characters (-1 unbounded); Numeric: precision
    int scale = -1;
    // Width and scale take part, so VARCHAR(40) to VARCHAR(20) is a real conversion with a length
    // check, while INT4 to INTEGER is none.
    bool operator==(const Kind&) const = default;
};

Kind kindOf(const QString& type)
{
    const QString t = type.simplified().toUpper();
    static const QRegularExpression sized(QStringLiteral("^([A-Z ]+?)\\s*\\((\\d+)(?:,\\s*(\\d+))?\\)$"));
    QString base = t;
    int a = -1;
    int b = -1;
    // Splits the size off the name: "numeric(10, 2)" gives base NUMERIC, a = 10, b = 2, and
    // "VARCHAR(40)" gives a = 40 with b left at -1.
    if (const auto m = sized.match(t); m.hasMatch()) {
        base = m.captured(1);
        a = m.captured(2).toInt();
        b = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
    }
    static const QStringList texts{"VARCHAR", "CHARACTER VARYING", "CHAR", "CHARACTER", "BPCHAR", "TEXT", "NVARCHAR"};
    if (texts.contains(base))
        return {Kind::Text, a, -1};
    if (base == QLatin1String("SMALLINT") || base == QLatin1String("INT2"))
        return {Kind::SmallInt};
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("INT4"))
        return {Kind::Integer};
    if (base == QLatin1String("BIGINT") || base == QLatin1String("INT8"))
        return {Kind::BigInt};
    if (base == QLatin1String("REAL") || base == QLatin1String("DOUBLE PRECISION") || base == QLatin1String("DOUBLE") ||
        base == QLatin1String("FLOAT") || base == QLatin1String("FLOAT8") || base == QLatin1String("FLOAT4"))
        return {Kind::Real};
    // A precision without a scale means scale 0, so NUMERIC(10) holds whole numbers; plain NUMERIC
    // keeps -1 for both and is unbounded.
    if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL"))
        return {Kind::Numeric, a, b < 0 && a >= 0 ? 0 : b};
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL"))
        return {Kind::Boolean};
    if (base == QLatin1String("DATE"))
        return {Kind::Date};
    if (base == QLatin1String("TIME") || base == QLatin1String("TIME WITHOUT TIME ZONE"))
        return {Kind::Time};
    if (base == QLatin1String("TIMESTAMP") || base == QLatin1String("DATETIME") ||
        base == QLatin1String("TIMESTAMP WITHOUT TIME ZONE"))
        return {Kind::Timestamp};
    if (base == QLatin1String("BLOB") || base == QLatin1String("BYTEA"))
        return {Kind::Blob};
    return {Kind::Other};
}

bool isIntegral(Kind::K k)
{
    return k == Kind::SmallInt || k == Kind::Integer || k == Kind::BigInt;
}

bool isFractional(Kind::K k)
{
    return k == Kind::Real || k == Kind::Numeric;
}

QPair<qint64, qint64> integerRange(Kind::K k)
{
    if (k == Kind::SmallInt)
        return {-32768, 32767};
    if (k == Kind::Integer)
        return {-2147483648LL, 2147483647LL};
    // Every kind but the two narrower ones gets the 64-bit range, so call this for integral kinds
    // only.
    return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
}

Conversion conversion(const QString& c, const Kind& from, const Kind& to, const QString& toSql, bool pg)
{
    const QString cast = pg ? QStringLiteral("CAST(%1 AS %2)").arg(c, toSql) : c;
    // Only empty values can go where nothing else survives.
    const Conversion refuse{QStringLiteral("1=1"), pg ? QStringLiteral("CAST(NULL AS %1)").arg(toSql) : QStringLiteral("NULL")};
    static const QString pgNumber = QStringLiteral("'^\\s*[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?\\s*$'");
    const QString num = QStringLiteral("CAST(%1 AS NUMERIC)").arg(c);
    if (from == to)
        return {{}, c};

    switch (to.k) {
    case Kind::Text:
        if (from.k == Kind::Blob)
            return refuse;
        // Without a width nothing can be cut off. With one, the check below matters because
        // PostgreSQL's explicit cast to VARCHAR(n) shortens silently. Numbers are measured as
        // text: -1234 takes five characters and does not fit VARCHAR(4).
        if (to.width < 0)
            return {{}, cast};
        return {(from.k == Kind::Text ? QStringLiteral("length(%1) > %2") : QStringLiteral("length(CAST(%1 AS TEXT)) > %2"))
                    .arg(c)
                    .arg(to.width),
                cast};
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::BigInt: {
        const auto [lo, hi] = integerRange(to.k);
        const QString range = QStringLiteral("%1 NOT BETWEEN %2 AND %3").arg(c).arg(lo).arg(hi);
        // The ranges are nested, so comparing lower bounds is enough: INTEGER to BIGINT needs no
        // check, BIGINT to SMALLINT does.
        if (isIntegral(from.k))
            return {integerRange(from.k).first < lo ? range : QString(), cast};
        // A fraction counts as loss: 12.5 differs from its rounded value, 12.0 does not.
        if (isFractional(from.k))
            return {QStringLiteral("(%1 OR %2 <> ROUND(%2))").arg(range, c), cast};
        // PostgreSQL casts BOOLEAN directly to INTEGER but not to the other number types, hence
        // the step through INTEGER here and in the cases below.
        if (from.k == Kind::Boolean)
            return {{}, pg ? QStringLiteral("CAST(CAST(%1 AS INTEGER) AS %2)").arg(c, toSql) : c};
        if (from.k == Kind::Text) {
            // CASE makes sure the number cast runs only on text that looks like an integer;
            // otherwise 'abc' would raise an error instead of counting as lost. For SMALLINT, ' 42
            // ' passes and '70000' is out of range.
            if (pg)
                return {QStringLiteral("CASE WHEN %1 ~ '^\\s*[-+]?[0-9]{1,18}\\s*$' THEN %2 NOT BETWEEN %3 AND %4 ELSE TRUE END")
                            .arg(c, num)
                            .arg(lo)
                            .arg(hi),
                        cast};
            // SQLite casts whatever leading number it finds, so the result is compared with the
            // original: '12abc' becomes 12 and differs, and '3.5' fails against its integer cast
            // 3.
            return {QStringLiteral("(%2 <> %1 OR %2 <> CAST(%1 AS INTEGER) OR CAST(%1 AS INTEGER) NOT BETWEEN %3 AND %4)")
                        .arg(c, num)
                        .arg(lo)
                        .arg(hi),
                    c};
        }
        return refuse;
    }
    case Kind::Real:
        if (isIntegral(from.k) || isFractional(from.k))
            return {{}, cast};
        if (from.k == Kind::Boolean)
            return {{}, pg ? QStringLiteral("CAST(CAST(%1 AS INTEGER) AS %2)").arg(c, toSql) : c};
        if (from.k == Kind::Text)
            return {pg ? QStringLiteral("NOT (%1 ~ %2)").arg(c, pgNumber) : QStringLiteral("%2 <> %1").arg(c, num), cast};
        return refuse;
    case Kind::Numeric: {
        QStringList checks;
        // PostgreSQL has a two-argument ROUND for NUMERIC only, so a REAL must be cast before the
        // scale check.
        const QString value = from.k == Kind::Real && !pg ? c : num;
        if (to.scale >= 0 && !isIntegral(from.k) && from.k != Kind::Boolean)
            checks << QStringLiteral("ROUND(%1, %2) <> %1").arg(value).arg(to.scale);
        // The digits left of the point are precision less scale: NUMERIC(5,2) allows three, so
        // 999.99 fits and 1000 is lost. The scale check above catches 1.239, which rounds to 1.24.
        if (to.width > 0)
            checks << QStringLiteral("ABS(%1) >= 1e%2").arg(value).arg(to.width - std::max(to.scale, 0));
        const QString loss = checks.isEmpty() ? QString() : QLatin1Char('(') + checks.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        if (isIntegral(from.k) || isFractional(from.k))
            return {loss, cast};
        if (from.k == Kind::Boolean)
            return {{}, pg ? QStringLiteral("CAST(CAST(%1 AS INTEGER) AS %2)").arg(c, toSql) : c};
        if (from.k == Kind::Text) {
            // The loss checks cast the text, so they too must stay behind the pattern test. With
            // no limits to check, any text that reads as a number survives.
            if (pg)
                return {QStringLiteral("CASE WHEN %1 ~ %2 THEN %3 ELSE TRUE END").arg(c, pgNumber, loss.isEmpty() ? QStringLiteral("FALSE") : loss),
                        cast};
            return {QStringLiteral("(%1 <> %2%3)").arg(num, c, loss.isEmpty() ? QString() : QStringLiteral(" OR ") + loss), c};
        }
        return refuse;
    }
    case Kind::Boolean:
        // Only 0 and 1 survive, so a 2 is reported rather than turned into true.
        if (isIntegral(from.k) || isFractional(from.k))
            return {QStringLiteral("%1 NOT IN (0, 1)").arg(c), pg ? QStringLiteral("(%1 <> 0)").arg(c) : c};
        return refuse;
    case Kind::Date:
        // Only midnight values survive, as a date cannot keep the time. On SQLite an unreadable
        // value makes time() NULL, which COALESCE turns into a loss; a readable one keeps its
        // first ten characters.
        if (from.k == Kind::Timestamp)
            return pg ? Conversion{QStringLiteral("CAST(%1 AS TIME) <> TIME '00:00:00'").arg(c), cast}
                      : Conversion{QStringLiteral("COALESCE(time(%1) <> '00:00:00', 1)").arg(c), QStringLiteral("substr(%1, 1, 10)").arg(c)};
        // SQLite's check is a round trip: date() must give back the very same text, so '2024-5-1'
        // is lost.
        if (from.k == Kind::Text)
            return pg ? Conversion{QStringLiteral("NOT (%1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$')").arg(c), cast}
                      : Conversion{QStringLiteral("COALESCE(date(%1) <> %1, 1)").arg(c), c};
        return refuse;
    case Kind::Time:
        // The engines differ here: PostgreSQL accepts '09:30' and its cast fills in the seconds,
        // while on SQLite time() returns '09:30:00', which differs from the text and counts as
        // lost.
        if (from.k == Kind::Text)
            return pg ? Conversion{QStringLiteral("NOT (%1 ~ '^[0-9]{2}:[0-9]{2}(:[0-9]{2})?$')").arg(c), cast}
                      : Conversion{QStringLiteral("COALESCE(time(%1) <> %1, 1)").arg(c), c};
        return refuse;
    case Kind::Timestamp:
        // Only a bare ten-character date gets midnight appended on SQLite, so a value that already
        // carries a time is not given a second one.
        if (from.k == Kind::Date)
            return {{}, pg ? cast : QStringLiteral("CASE WHEN length(%1) = 10 THEN %1 || ' 00:00:00' ELSE %1 END").arg(c)};
        if (from.k == Kind::Text)
            return pg ? Conversion{QStringLiteral("NOT (%1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}([ T][0-9]{2}:[0-9]{2}(:[0-9]{2}(\\.[0-9]+)?)?)?$')")
                                       .arg(c),
                                   cast}
                      : Conversion{QStringLiteral("datetime(%1) IS NULL").arg(c), c};
        return refuse;
    case Kind::Blob:
        // convert_to takes the text's UTF-8 bytes as they are; a plain cast to BYTEA would read
        // backslashes as escapes.
        if (from.k == Kind::Text)
            return {{}, pg ? QStringLiteral("convert_to(%1, 'UTF8')").arg(c) : QStringLiteral("CAST(%1 AS BLOB)").arg(c)};
        return refuse;
    case Kind::Other:
        return refuse;
    }
    return refuse;
}

} // namespace

ValueConversion valueConversion(const QString& column, const QString& fromType, const QString& toType, Engine engine)
{
    // toType goes along unparsed because the PostgreSQL casts need its exact spelling, size
    // included. The column text is placed in the SQL as given, so quote it beforehand if the name
    // needs it.
    return conversion(column, kindOf(fromType), kindOf(toType), toType, engine == Engine::PostgreSQL);
}

} // namespace hlm
