#pragma once

#include "platform/db/Unit.h"
#include "shell/data/Settings.h"

#include <QColor>

#include <QDate>
#include <QDateTime>
#include <QString>

namespace hlm {

// The rules every dated-notes grid keeps (the notes of properties, applicants,
// sales and offers).

// A note's text, time and author may be changed by anyone until it has text
// and is saved; afterwards only by users with the right to edit old notes.
bool CanChangeDatedNote(bool hasText, bool inserting, bool canEditDatedNotes);

// The refusal of a note without contact reason or method where the
// administrator made them mandatory; empty when the note may be saved.
QString DatedNoteProblem(bool mandatory, int contactReason, int contactMethod);

// A note's date and time as the notes grids show and edit it ("Date" of the
// sales notes, "Amended" of the central notes); empty for none.
QString DatedNoteTimeText(const QDateTime& dt);

// What posting a central note (CSHNotes) gives: the refusal where reason and
// method are mandatory and one is missing, else the amend stamp (now).
struct TCentralNotePost {
    QString problem;
    QDateTime amended;
};
TCentralNotePost CentralNotePost(bool mandatory, int contactReason, int contactMethod, const QDateTime& now);

// The background of a central note: the colour held by the "whom" sub-class
// (class -31) the note names, with black text; invalid (the grid's own
// colours) when it names none or the sub-class holds no colour.
QColor ContactWhomColour(const TClassifications& classes, int contactWhom);

// What a new note starts with: now, the logged-in user's initials, this
// branch's reference, and no contact reason or method.
struct TDatedNoteDefaults {
    QDateTime dateTime;
    QString initials;
    QString branchRef;
    int contactReason = 0;
    int contactMethod = 0;
};
TDatedNoteDefaults NewDatedNote(const QDateTime& now, const QString& initials, const QString& branchRef);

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

// The task made from a note: its text and the vendor, or the applicant, it is about.
QString NoteTaskText(const QString& note, const QString& vendor);
QString ApplicantNoteTaskText(const QString& note, const QString& applicant);

// A note copied to another record, stamped now with the note's branch and initials.
struct TDatedNoteCopy {
    QString targetGUID; // the chain's property, the applicant, or the property
    QString houseGUID;  // the property the note comes from (applicant copies)
    QString branchRef;
    QString initials;
    QString text;
    QDateTime now;
    QString prospGUID;  // the applicant the note comes from (property copies)
};
// A new dated note of the property (the chain's, or a match's), naming no applicant.
void InsertChainNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy);
// A new dated note of the applicant, naming the property.
void InsertApplicantNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy);
// A new dated note of the property, naming the applicant.
void InsertPropertyNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy);

// A new to-do of the diary.
void InsertToDo(db::Unit& unit, const QDate& date, const QString& userGUID, const QString& text);

} // namespace hlm
