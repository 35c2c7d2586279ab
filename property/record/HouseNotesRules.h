#pragma once

#include "platform/db/Unit.h"
#include "shell/record/DatedNoteRules.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace hlm {

// Where a note put in the diary goes: a note of today or later at the next full
// hour after now with the user's default reminder; an older note at 09:00 of
// its day without one. Half an hour either way. After 23:00 the next full hour
// is midnight, the start of the following day.
struct TNoteAppointment {
    QDateTime start;
    int durationMinutes = 30;
    bool reminder = false;
};
TNoteAppointment NoteAppointment(const QDate& noteDate, const QDateTime& now, bool defaultReminder);

// The task made from a note: its text and the vendor it is about.
QString NoteTaskText(const QString& note, const QString& vendor);

// A note copied to another record, stamped now with the note's branch and initials.
struct TDatedNoteCopy {
    QString targetGUID; // the chain's property, or the applicant
    QString houseGUID;  // the property the note comes from (applicant copies)
    QString branchRef;
    QString initials;
    QString text;
    QDateTime now;
};
// A new dated note of the chain's property.
void InsertChainNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy);
// A new dated note of the applicant, naming the property.
void InsertApplicantNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy);

// A new to-do of the diary.
void InsertToDo(db::Unit& unit, const QDate& date, const QString& userGUID, const QString& text);

} // namespace hlm
