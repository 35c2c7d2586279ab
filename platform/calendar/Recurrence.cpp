/*
 * Answers questions about iCalendar recurrence rules by way of libical: whether a rule can be
 * read, when its series ends, where its occurrences start, and whether they lie a fixed number of
 * days apart. Each question goes through parse first; those that need the actual occurrences then
 * step through them with walk. A rule that cannot be read is no failure for RecurrenceReach and
 * RecurrenceStarts, which treat the entry as a single appointment.
 */
#include "platform/calendar/Recurrence.h"

#include <libical/ical.h>

#include <memory>

namespace hlm {

namespace {

// A walk over a series never goes on for ever: a count beyond this is cut.
constexpr int kLongestWalk = 100000;

QString ruleText(const QByteArray& info)
{
    // The prefix is optional and may be in any case: "rrule:FREQ=DAILY" and "FREQ=DAILY" give the
    // same rule.
    QString text = QString::fromUtf8(info).trimmed();
    if (text.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        text = text.mid(6);
    return text;
}

// Parses without leaving the library's error state set for the next caller.
std::optional<icalrecurrencetype> parse(const QByteArray& info)
{
    const QString text = ruleText(info);
    if (text.isEmpty() || text.size() > 1000)
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    // The error number is shared library state; without clearing it, an earlier failure elsewhere
    // would make a good rule look bad.
    icalerror_clear_errno();
    const icalerrorstate saved = icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR);
    // libical can be set to abort on errors, so malformed text is made non-fatal for this one call
    // and the former state is put back straight after.
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    icalrecurrencetype r = icalrecurrencetype_from_string(utf8.constData());
    icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, saved);
    const bool bad = icalerrno != ICAL_NO_ERROR || r.freq == ICAL_NO_RECURRENCE;
    icalerror_clear_errno();
    if (bad)
        return std::nullopt;
    return r;
}

// Carries the wall-clock time without a zone, so a 09:00 series is stepped at 09:00 on both sides
// of a clock change. Milliseconds are lost.
icaltimetype toIcal(const QDateTime& t)
{
    icaltimetype v = icaltime_null_time();
    const QDate d = t.date();
    const QTime c = t.time();
    v.year = d.year();
    v.month = d.month();
    v.day = d.day();
    v.hour = c.hour();
    v.minute = c.minute();
    v.second = c.second();
    v.is_date = 0;
    return v;
}

QDateTime fromIcal(const icaltimetype& v, const QDateTime& like)
{
    QDateTime t(QDate(v.year, v.month, v.day), v.is_date ? QTime(0, 0) : QTime(v.hour, v.minute, v.second));
    // Puts back the time spec that toIcal left out, taken from the start of the series.
    t.setTimeSpec(like.timeSpec());
    return t;
}

struct IteratorFree {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

// Calls visit(start) for each occurrence until it returns false.
template <typename Visit>
void walk(const icalrecurrencetype& rule, const QDateTime& start, Visit visit)
{
    // Without an iterator visit is never called, so callers must cope with a series that yields
    // nothing.
    std::unique_ptr<icalrecur_iterator, IteratorFree> it(icalrecur_iterator_new(rule, toIcal(start)));
    if (!it)
        return;
    for (int n = 0; n < kLongestWalk; ++n) {
        const icaltimetype next = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(next))
            return;
        if (!visit(fromIcal(next, start)))
            return;
    }
}

} // namespace

// Only trims; whether the text is a usable rule is for IsValidRecurrence to tell.
QByteArray RecurrenceInfoFromRule(const QString& rule)
{
    return rule.trimmed().toUtf8();
}

bool IsValidRecurrence(const QByteArray& info)
{
    return parse(info).has_value();
}

TRecurrenceReach RecurrenceReach(const QByteArray& info, const QDateTime& start, const QDateTime& end)
{
    // An end before the start counts as no length.
    const qint64 length = start.isValid() && end.isValid() ? qMax<qint64>(0, start.secsTo(end)) : 0;
    const std::optional<icalrecurrencetype> rule = start.isValid() ? parse(info) : std::nullopt;
    if (!rule) {
        const QDateTime finish = end.isValid() ? end : start;
        // With no valid time at all the result is empty, just as for a series without end.
        if (!finish.isValid())
            return {};
        return {finish, finish.date()};
    }
    TRecurrenceReach reach;
    if (rule->count <= 0 && icaltime_is_null_time(rule->until))
        return reach; // never ends
    QDateTime last;
    walk(*rule, start, [&](const QDateTime& at) {
        last = at;
        return true;
    });
    if (last.isValid())
        reach.lastFinish = last.addSecs(length);
    if (rule->count > 0) {
        // A counted rule that yields nothing still ends: with its own entry.
        if (!reach.lastFinish)
            reach.lastFinish = start.addSecs(length);
        reach.lastOccurrenceDate = reach.lastFinish->date();
    } else {
        // The rule's own end date, even if the last occurrence is earlier: a Monday series until a
        // Friday gives that Friday.
        reach.lastOccurrenceDate = QDate(rule->until.year, rule->until.month, rule->until.day);
        if (!reach.lastFinish) // an end before the first start: the entry alone
            reach.lastFinish = start.addSecs(length);
    }
    return reach;
}

QList<QDateTime> RecurrenceStarts(const QByteArray& info, const QDateTime& start, const QDateTime& until, int limit)
{
    QList<QDateTime> starts;
    const std::optional<icalrecurrencetype> rule = start.isValid() ? parse(info) : std::nullopt;
    if (!rule) {
        if (start.isValid() && start <= until)
            starts << start;
        return starts;
    }
    walk(*rule, start, [&](const QDateTime& at) {
        // A start exactly at until still counts. Returning false ends the walk, which is what
        // stops an endless rule here.
        if (at > until || starts.size() >= limit)
            return false;
        starts << at;
        return true;
    });
    return starts;
}

std::optional<TFixedStep> FixedStepOf(const QByteArray& info, const QDateTime& start)
{
    const std::optional<icalrecurrencetype> rule = start.isValid() ? parse(info) : std::nullopt;
    // Months and years vary in length, so only daily and weekly rules can have a fixed step.
    if (!rule || (rule->freq != ICAL_DAILY_RECURRENCE && rule->freq != ICAL_WEEKLY_RECURRENCE) || rule->rscale)
        return std::nullopt;
    // libical closes each list with this mark, so finding it in first place means the list is
    // empty.
    auto none = [](const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    // Any of these parts can add or drop occurrences, and occurrence n would no longer lie n steps
    // after the start.
    if (!none(rule->by_second) || !none(rule->by_minute) || !none(rule->by_hour) || !none(rule->by_month_day)
        || !none(rule->by_year_day) || !none(rule->by_week_no) || !none(rule->by_month) || !none(rule->by_set_pos))
        return std::nullopt;
    if (!none(rule->by_day)) {
        // Weekly on the start's own weekday alone is still one step a week.
        const int own = start.date().dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
        // A Wednesday start gives 3 % 7 + 1 = 4 and a Sunday one 7 % 7 + 1 = 1, as libical numbers
        // them. A second weekday or a position such as "2MO" rules the fixed step out.
        if (rule->freq != ICAL_WEEKLY_RECURRENCE || rule->by_day[1] != ICAL_RECURRENCE_ARRAY_MAX
            || icalrecurrencetype_day_position(rule->by_day[0]) != 0
            || int(icalrecurrencetype_day_day_of_week(rule->by_day[0])) != own)
            return std::nullopt;
    }
    TFixedStep step;
    // Every second week gives 2 * 7 = 14 days.
    step.stepDays = qMax(1, int(rule->interval)) * (rule->freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
    step.count = qMax(0, rule->count);
    // An end given as a date alone includes that whole day, hence 23:59:59. Without an end, until
    // stays invalid, and a count of 0 likewise means no limit.
    if (!icaltime_is_null_time(rule->until))
        step.until = QDateTime(QDate(rule->until.year, rule->until.month, rule->until.day),
                               rule->until.is_date ? QTime(23, 59, 59)
                                                   : QTime(rule->until.hour, rule->until.minute, rule->until.second),
                               start.timeSpec());
    return step;
}

} // namespace hlm
