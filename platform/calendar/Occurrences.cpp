/*
 * Works out which appointments show in a period that includes its start but not its end.
 * ExpandPeriod first notes which occurrences have rows of their own, then goes through the rows,
 * placing series by plain arithmetic where FixedStepOf allows it and by RecurrenceStarts
 * otherwise. Results point to rows by index, so they hold only for the list that was passed in.
 */
#include "platform/calendar/Occurrences.h"

#include "platform/calendar/Recurrence.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace hlm {

QDateTime OccurrenceEnd(const QDateTime& first, const QDateTime& firstEnd, const QDateTime& start)
{
    if (!first.isValid() || !firstEnd.isValid())
        return start;
    // A first occurrence from Monday 22:00 to Tuesday 02:00 gives 1, so one starting Friday 22:00
    // ends Saturday 02:00.
    const qint64 days = first.date().daysTo(firstEnd.date());
    QDateTime end(start.date().addDays(days), firstEnd.time(), start.timeSpec());
    // Same-day lengths count in seconds, so a 01:30 start moved by a clock
    // change still keeps its length.
    if (days == 0)
        end = start.addSecs(first.secsTo(firstEnd));
    return end < start ? start : end;
}

bool Overlaps(const QDateTime& start, const QDateTime& end, const QDateTime& from, const QDateTime& to)
{
    if (!start.isValid() || start >= to)
        return false;
    // An appointment that ends exactly at from is outside. An invalid end, or one not after the
    // start, counts as no length.
    if (end.isValid() && end > start)
        return end > from;
    return start >= from;
}

QDateTime OccurrenceStart(const QByteArray& info, const QDateTime& start, int index)
{
    if (index < 0)
        return {};
    // Walk far enough that index occurrences have passed: the series' own rule
    // decides where they fall.
    const QList<QDateTime> starts = RecurrenceStarts(info, start, QDateTime(QDate(9999, 12, 31), QTime(0, 0)), index + 1);
    // Index 3 needs four starts; a series that ends sooner gives a shorter list and so an invalid
    // time.
    return index < starts.size() ? starts.at(index) : QDateTime();
}

QList<TOccurrence> ExpandPeriod(const QList<TCalendarRow>& rows, const QDateTime& from, const QDateTime& to)
{
    // The occurrences the series' own rows stand in for.
    QHash<QString, QSet<int>> taken;
    for (const TCalendarRow& r : rows) {
        const auto type = TEventType(r.EventType);
        // Upper case here and in the lookup below, so GUIDs match whatever their letter case.
        if ((type == TEventType::Changed || type == TEventType::Deleted) && !r.ParentID.isEmpty())
            taken[r.ParentID.toUpper()].insert(r.RecurrenceIndex);
    }
    // Series mostly share a handful of rules: each is read once per weekday.
    QHash<QPair<QByteArray, int>, std::optional<TFixedStep>> steps;
    // The weekday is part of the key because FixedStepOf accepts a rule with a named weekday only
    // if it is the start's own. Rules without a fixed step are remembered too.
    auto fixedStep = [&steps](const TCalendarRow& r) {
        const QPair<QByteArray, int> key{r.RecurrenceInfo, r.Start.date().dayOfWeek()};
        auto it = steps.find(key);
        if (it == steps.end())
            it = steps.insert(key, FixedStepOf(r.RecurrenceInfo, r.Start));
        return *it;
    };
    QList<TOccurrence> out;
    for (int i = 0; i < rows.size(); ++i) {
        const TCalendarRow& r = rows.at(i);
        switch (TEventType(r.EventType)) {
        case TEventType::Deleted:
            break;
        case TEventType::Pattern: {
            const QSet<int> skip = taken.value(r.GUID.toUpper());
            // Occurrences that start before the period may still run into it.
            const qint64 reach = r.Start.isValid() && r.End.isValid() ? qMax<qint64>(0, r.Start.secsTo(r.End)) : 0;
            auto take = [&](int n, const QDateTime& s) {
                // Drops what ended well before the period, with two hours to spare for clock
                // changes: a one-hour entry is skipped when it starts more than three hours before
                // from.
                if (skip.contains(n) || s.secsTo(from) > reach + 2 * 3600)
                    return;
                const QDateTime e = OccurrenceEnd(r.Start, r.End, s);
                if (Overlaps(s, e, from, to))
                    out.append({i, n, s, e});
            };
            if (const std::optional<TFixedStep> step = fixedStep(r)) {
                // Straight to the occurrences near the period.
                const qint64 before = r.Start.date().daysTo(from.date()) - reach / 86400 - 2;
                for (qint64 n = qMax<qint64>(0, before / step->stepDays);; ++n) {
                    if (step->count > 0 && n >= step->count)
                        break;
                    const QDateTime s(r.Start.date().addDays(n * step->stepDays), r.Start.time(), r.Start.timeSpec());
                    if (s >= to || (step->until.isValid() && s > step->until))
                        break;
                    take(int(n), s);
                }
                break;
            }
            // One second less, because RecurrenceStarts includes its limit while to is excluded. A
            // row with an unreadable rule still gives its own start, as occurrence 0.
            const QList<QDateTime> starts = RecurrenceStarts(r.RecurrenceInfo, r.Start, to.addSecs(-1));
            for (int n = 0; n < starts.size(); ++n)
                take(n, starts.at(n));
            break;
        }
        default:
            if (Overlaps(r.Start, r.End, from, to))
                out.append({i, -1, r.Start, r.End});
        }
    }
    // Stable, so appointments with equal starts keep the order of their rows.
    std::stable_sort(out.begin(), out.end(), [](const TOccurrence& a, const TOccurrence& b) { return a.Start < b.Start; });
    return out;
}

} // namespace hlm
