#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace hlm {

// How a diary row takes part in a series (Diary.EventType).
enum class TEventType : int {
    Single = 0,    // a plain appointment
    Pattern = 1,   // a recurring series: its own start..end is the first occurrence
    Changed = 2,   // one occurrence of a series, moved or edited: a row of its own
    Deleted = 3,   // one occurrence of a series taken out; the row is never shown
};

// The part of a diary row the expansion needs. Rows of occurrences point to
// their series by ParentID and say which occurrence they stand for by
// RecurrenceIndex (the first occurrence is 0).
struct TCalendarRow {
    QString GUID;
    int EventType = 0;
    QString ParentID;
    int RecurrenceIndex = -1;
    QDateTime Start;
    QDateTime End;
    QByteArray RecurrenceInfo;
};

// One appointment as the diary shows it: the row it comes from and, for an
// occurrence of a series, its index and its own times.
struct TOccurrence {
    int Row = -1;             // index into the rows expanded
    int RecurrenceIndex = -1; // -1 for a single entry and a changed occurrence's row
    QDateTime Start;
    QDateTime End;
};

// The end of an occurrence that starts at start, for a series whose first
// occurrence runs first..firstEnd: the same number of days later, at the same
// wall-clock time, so an occurrence across a clock change keeps its hours.
QDateTime OccurrenceEnd(const QDateTime& first, const QDateTime& firstEnd, const QDateTime& start);

// True when an appointment from start to end lies at least in part in
// [from, to); an appointment of no length counts when it starts in it.
bool Overlaps(const QDateTime& start, const QDateTime& end, const QDateTime& from, const QDateTime& to);

// Every appointment that shows in [from, to): the single rows that overlap it,
// the occurrences of each series that do (less those a Changed or Deleted row
// stands for), and the Changed rows that do. Sorted by start.
QList<TOccurrence> ExpandPeriod(const QList<TCalendarRow>& rows, const QDateTime& from, const QDateTime& to);

// The start of occurrence index of a series; invalid when it has none.
QDateTime OccurrenceStart(const QByteArray& info, const QDateTime& start, int index);

} // namespace hlm
