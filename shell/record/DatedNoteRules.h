#pragma once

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

} // namespace hlm
