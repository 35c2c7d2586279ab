/*
 * Turns a recurrence pattern into iCalendar RRULE text and back. Both ways use the same two name
 * tables, whose order must follow the Frequency enum and the WeekDays bits. Reading skips keys it
 * does not know, so a rule read and written again can come out shorter.
 */
#include "sales/diary/RecurrencePattern.h"

#include <QStringList>

namespace hlm::diary {

namespace {
const char* const kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
// The empty name keeps the index in step with None; neither method uses it.
const char* const kFreqs[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
} // namespace

// Weekly, every 2, with WeekDays 5 and a count of 10 gives
// FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10.
QByteArray TRecurrencePattern::ToRule() const
{
    if (Freq == None)
        return {};
    QStringList parts{QStringLiteral("FREQ=") + QLatin1String(kFreqs[Freq])};
    if (Interval > 1)
        parts << QStringLiteral("INTERVAL=%1").arg(Interval);
    if (Freq == Weekly && WeekDays) {
        QStringList days;
        for (int d = 0; d < 7; ++d)
            if (WeekDays & (1 << d))
                days << QLatin1String(kDays[d]);
        parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
    }
    // An end date is written as the last second of its day, so an occurrence later that day still
    // belongs.
    if (End == AfterCount)
        parts << QStringLiteral("COUNT=%1").arg(qMax(1, Count));
    else if (End == ByDate && Until.isValid())
        parts << QStringLiteral("UNTIL=") + Until.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959");
    return parts.join(QLatin1Char(';')).toUtf8();
}

TRecurrencePattern TRecurrencePattern::FromRule(const QByteArray& rule)
{
    TRecurrencePattern p;
    QString text = QString::fromUtf8(rule).trimmed();
    if (text.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        text = text.mid(6);
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        const QString value = part.section(QLatin1Char('='), 1).trimmed().toUpper();
        if (key == QLatin1String("FREQ")) {
            for (int f = Daily; f <= Yearly; ++f)
                if (value == QLatin1String(kFreqs[f]))
                    p.Freq = Frequency(f);
        } else if (key == QLatin1String("INTERVAL")) {
            // Zero, negative or unreadable numbers become 1.
            p.Interval = qMax(1, value.toInt());
        } else if (key == QLatin1String("BYDAY")) {
            // A day with a number before it, such as 1MO, matches no name and sets no bit.
            for (const QString& day : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                for (int d = 0; d < 7; ++d)
                    if (day == QLatin1String(kDays[d]))
                        p.WeekDays |= 1 << d;
        } else if (key == QLatin1String("COUNT")) {
            p.End = AfterCount;
            p.Count = qMax(1, value.toInt());
        } else if (key == QLatin1String("UNTIL")) {
            // Only the date's eight digits are read; an unreadable date leaves Until invalid, and
            // ToRule then writes no end.
            p.End = ByDate;
            p.Until = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
        }
    }
    return p;
}

} // namespace hlm::diary
