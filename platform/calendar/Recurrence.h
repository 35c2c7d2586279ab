#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <optional>

namespace hlm {

// The pattern of a recurring diary entry as Diary.RecurrenceInfo keeps it: an
// iCalendar recurrence rule (RFC 5545) as UTF-8 text, for example
// "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=10" or
// "FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20271231T235959". The series' first
// occurrence is the pattern entry's own StartTime..EndTime; each occurrence
// lasts as long. A leading "RRULE:" is accepted.
QByteArray RecurrenceInfoFromRule(const QString& rule);
bool IsValidRecurrence(const QByteArray& info);

// How far a series reaches.
struct TRecurrenceReach {
    // The finish of the last occurrence; empty for a series without end.
    std::optional<QDateTime> lastFinish;
    // The day the series is over as the diary's day look-ups use it: the end
    // date of a rule that ends by date, the date of the last occurrence's
    // finish for one that ends after a number of occurrences (the entry's own
    // when the count yields none); empty when the series has no end.
    std::optional<QDate> lastOccurrenceDate;
};

// The reach of the series that starts at start..end under info. A pattern
// that cannot be read counts as a single occurrence (the entry itself), so a
// damaged row never fills every day of the diary.
TRecurrenceReach RecurrenceReach(const QByteArray& info, const QDateTime& start, const QDateTime& end);

// The occurrences' starts from the series' start up to (and including) until,
// at most limit of them.
QList<QDateTime> RecurrenceStarts(const QByteArray& info, const QDateTime& start, const QDateTime& until, int limit = 10000);

// A series whose occurrences lie a fixed number of days apart at the start's
// wall-clock time (daily, or weekly on the start's own weekday, at any
// interval): where a period lies far from the series' start, the diary finds
// the occurrences there without walking to them.
struct TFixedStep {
    int stepDays = 1;
    int count = 0;   // 0: not counted
    QDateTime until; // invalid: no end date
};
std::optional<TFixedStep> FixedStepOf(const QByteArray& info, const QDateTime& start);

} // namespace hlm
