#pragma once

#include "platform/calendar/Occurrences.h"
#include "platform/db/Unit.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <optional>

namespace hlm::diary {

// Option bits of a diary entry (Diary.Options).
enum TEntryOption : int {
    OptionAllDay = 1,
    OptionEnabled = 2,
    OptionReminder = 4,
};

// One Diary row, whole.
struct TDiaryEntry {
    QString GUID; // empty until stored
    qint64 RecRv = 0;
    QString ParentGUID;
    QStringList Resources;
    QDateTime Start;
    QDateTime End;
    QString Subject;
    QString Notes;
    int Colour = 0;
    int Options = OptionEnabled;
    int State = 2; // busy
    int RecurrenceIndex = -1;
    QByteArray RecurrenceInfo;
    int ReminderMinutesBefore = 15;
    QString AppointType;
    QString HouseGUID;
    QString ProspGUID;
    QString ParentID;
    int EventType = int(TEventType::Single);
    QString Location;
    std::optional<QDate> LastOccurrenceDate;

    bool AllDay() const { return Options & OptionAllDay; }
    bool Reminder() const { return Options & OptionReminder; }
    bool IsSeries() const { return EventType == int(TEventType::Pattern); }
    QString FirstUser() const { return Resources.value(0); }
};

// A row read with DiaryRows::PeriodColumns first, in that order.
TDiaryEntry LoadedEntry(const QSqlQuery& q);

// The rows needed to show [from, to), read in one statement.
QList<TDiaryEntry> LoadPeriod(QSqlDatabase& db, const QDateTime& from, const QDateTime& to);
std::optional<TDiaryEntry> LoadEntry(QSqlDatabase& db, const QString& guid);
QList<TCalendarRow> CalendarRows(const QList<TDiaryEntry>& entries);

// The last day of a series as the loader looks it up: none for a series
// without end. Single entries carry none.
std::optional<QDate> LastOccurrenceOf(const TDiaryEntry& entry);

// When the entry's reminder is due as stored on a write at now: for a single
// entry its start less the lead time; for a series that of its first
// occurrence still to be reminded of (none when the series is over). Invalid
// when the entry has no reminder.
QDateTime ReminderDateOf(const TDiaryEntry& entry, const QDateTime& now);

// Writes of the diary, inside the caller's unit, every value bound. Each stamps
// DateTime2 with now. Updates and deletes are optimistic: a row another program
// changed or deleted since it was read raises ERecordChanged or ERecordDeleted.
void InsertEntry(db::Unit& unit, TDiaryEntry& entry, const QDateTime& now);
void UpdateEntry(db::Unit& unit, TDiaryEntry& entry, const QDateTime& now);
// A series goes with the rows of its changed and deleted occurrences; a changed
// occurrence stays as a deleted one, so its series does not show it again.
void DeleteEntry(db::Unit& unit, const TDiaryEntry& entry, const QDateTime& now);
// One occurrence of a series taken out, or given a row of its own (returned).
void DeleteOccurrence(db::Unit& unit, const TDiaryEntry& series, int index, const QDateTime& now);
TDiaryEntry ChangeOccurrence(db::Unit& unit, const TDiaryEntry& series, int index, const QDateTime& start,
                             const QDateTime& end, const QStringList& resources, const QDateTime& now);

// Writes the entry's start, and its first user where it has one, to the record
// it belongs to (viewing, valuation, survey or completion). Nothing for a plain
// appointment; nothing changes when the record is gone.
void WriteBack(db::Unit& unit, const TDiaryEntry& entry);

// Where an entry is moved to in the diary.
struct TEntryMove {
    QDateTime Start;
    QDateTime End;
    QStringList Resources;
};
// Moves an entry (or, with index >= 0, that occurrence of a series) and writes
// the move back to its record, all in the unit. The entry comes back as stored.
void MoveEntry(db::Unit& unit, TDiaryEntry& entry, int index, const TEntryMove& move, const QDateTime& now);

// Runs between the diary's write and the record's in MoveEntry; tests make it
// fail there.
void SetAfterDiaryWriteHook(std::function<void()> hook);

} // namespace hlm::diary
