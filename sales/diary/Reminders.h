#pragma once

#include "sales/diary/DiaryStore.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>

namespace hlm::diary {

// A reminder due: the entry and the occurrence it is for (the entry's own
// times for a single entry).
struct TDueReminder {
    TDiaryEntry Entry;
    QDateTime Start;
    QDateTime End;
    int RecurrenceIndex = -1; // the occurrence of a series; -1 otherwise
};

// What is due by now. Only the user's own entries are reminded of; the
// reminders of other users' entries are left as they are, for their owners.
struct TReminderCheck {
    QList<TDueReminder> Due;
    // Series of the user whose due occurrence has a row of its own (changed,
    // with its own reminder, or taken out): nothing to show, the reminder moves
    // on to the next occurrence.
    QList<TDiaryEntry> MoveOn;
};

// One statement on the indexed ReminderDate (plus, rarely, one for a due
// series' own occurrences). By when due.
TReminderCheck CheckReminders(QSqlDatabase& db, const QString& userGUID, const QDateTime& now);

// The reminder put away: a single entry's reminder is switched off; a series'
// moves to its next occurrence after now (none once the series is over).
// Optimistic: a row changed meanwhile raises ERecordChanged or ERecordDeleted.
void DismissReminder(db::Unit& unit, const TDiaryEntry& entry, const QDateTime& now);
// The reminder shown again at until.
void SnoozeReminder(db::Unit& unit, const TDiaryEntry& entry, const QDateTime& until);

} // namespace hlm::diary
