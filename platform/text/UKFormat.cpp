/*
 * Turns dates, times and money into fixed United Kingdom text, and reads dates and times back from
 * typed text or from variants. Invalid input never raises an error: the date and time formatters
 * give an empty string, the readers a null value or nullopt. VariantToDate and VariantToTime
 * handle their own native types first and fall back on VariantToDateTime for the rest.
 */
#include "platform/text/UKFormat.h"

#include <QLocale>
#include <QRegularExpression>

namespace hlm {

namespace {
const QLocale& ukLocale()
{
    static const QLocale l(QLocale::English, QLocale::UnitedKingdom);
    return l;
}
} // namespace

QString DateToStrUK(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString DateToStrUK(const QDateTime& dateTime)
{
    return DateToStrUK(dateTime.date());
}

QString DateTimeToStrUK(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

QString TimeToStrUK(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString TimeToStrUK(const QDateTime& dateTime)
{
    return TimeToStrUK(dateTime.time());
}

QString LongDateToStrUK(const QDate& date)
{
    // The month is written as a name, so the locale is fixed to keep it English whatever the
    // system language.
    return date.isValid() ? ukLocale().toString(date, QStringLiteral("dd MMMM yyyy")) : QString();
}

QString ShortTimeToStrUK(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
}

std::optional<QDate> StrToDateUK(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks just the digits and slashes; 31/02/2026 passes it and is turned away by
    // isValid.
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString FormatMoneyUK(Money amount, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    // After the loop this is the number of units in the last shown place. If Scale were 10000, two
    // decimals would give 100, and 12345 units would become (12345 + 50) / 100 = 123, shown as
    // £1.23.
    std::int64_t div = Money::Scale;
    for (int i = 0; i < decimals; ++i)
        div /= 10;
    // Rounding works on the magnitude, so halves move away from zero for both signs.
    std::int64_t a = amount.units() < 0 ? -amount.units() : amount.units();
    a = (a + div / 2) / div; // rounded to the shown places
    std::int64_t pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    const std::int64_t whole = a / pow;
    const std::int64_t frac = a % pow;
    QString digits = QString::number(whole);
    // Working from the right keeps the remaining positions valid: 1234567 becomes 1234,567 and
    // then 1,234,567.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    // The sign is dropped when the amount rounds to zero, so "-£0.00" is never shown.
    QString out = (amount.units() < 0 && a != 0 ? QStringLiteral("-") : QString()) + QChar(0x00A3) + digits;
    if (decimals > 0)
        out += QLatin1Char('.') + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    return out;
}

QDateTime VariantToDateTime(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // Lets ISO text with a T match the patterns below, which have a space there.
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    // Longest pattern first: the text is cut to each pattern's length, so the bare date would
    // match any of these forms and lose the time. The cut also drops extra fraction digits or a
    // zone suffix after the milliseconds.
    for (const char* fmt : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s.left(int(qstrlen(fmt))), QString::fromLatin1(fmt));
        if (dt.isValid())
            return dt;
    }
    return {};
}

QDate VariantToDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return VariantToDateTime(v).date();
}

QTime VariantToTime(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    const QString s = v.toString().trimmed();
    for (const char* fmt : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(s.left(int(qstrlen(fmt))), QString::fromLatin1(fmt));
        if (t.isValid())
            return t;
    }
    // Text holding a full date and time fails the patterns above and is read here; a bare date
    // gives midnight.
    const QDateTime dt = VariantToDateTime(v);
    return dt.isValid() ? dt.time() : QTime();
}

} // namespace hlm
