/*
 * Holds the rules of dated notes as free functions: checks, defaults and times take what they
 * depend on, such as the current time and the user's rights, as arguments and return plain values
 * for the caller to apply. The Insert functions instead write one row each, under a new GUID,
 * through the connection of the unit they are given.
 */
#include "shell/record/DatedNoteRules.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "shell/common/HWColour.h"

namespace hlm {

bool CanChangeDatedNote(bool hasText, bool inserting, bool canEditDatedNotes)
{
    return canEditDatedNotes || inserting || !hasText;
}

QString DatedNoteProblem(bool mandatory, int contactReason, int contactMethod)
{
    if (mandatory && (contactReason == 0 || contactMethod == 0))
        return QStringLiteral("Contact Reason and Method are mandatory!");
    return {};
}

QString DatedNoteTimeText(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString();
}

TCentralNotePost CentralNotePost(bool mandatory, int contactReason, int contactMethod, const QDateTime& now)
{
    // When the note is refused, amended stays an invalid QDateTime, so callers have to look at
    // problem first.
    TCentralNotePost p;
    p.problem = DatedNoteProblem(mandatory, contactReason, contactMethod);
    if (p.problem.isEmpty())
        p.amended = now;
    return p;
}

QColor ContactWhomColour(const TClassifications& classes, int contactWhom)
{
    if (contactWhom <= 0)
        return {};
    for (const TSubClassRow& s : classes.SubClassesOf(-31))
        // A Map of 0 is what an unset colour reads as; black rows with black
        // text would hide the note.
        if (s.SubID == contactWhom)
            return s.Map != 0 ? ColorFromTColor(s.Map) : QColor();
    return {};
}

TDatedNoteDefaults NewDatedNote(const QDateTime& now, const QString& initials, const QString& branchRef)
{
    // Initials and branch are cut to the width every notes table gives them.
    return TDatedNoteDefaults{now, initials.left(4), branchRef.left(3), 0, 0};
}

TNoteAppointment NoteAppointment(const QDate& noteDate, const QDateTime& now, bool defaultReminder)
{
    TNoteAppointment a;
    // Only the date is compared, so a note of earlier today still counts as today. At 14:20 the
    // hour is 15 and the note goes to 15:00 of its own day, also when that day is next week. At
    // 23:10 it is 24, which a QTime cannot hold; hence the seconds added to midnight.
    if (noteDate >= now.date()) {
        // Whole hours from midnight of the note's day; 24 runs into the next day.
        const int hour = now.time().hour() + 1;
        a.start = QDateTime(noteDate, QTime(0, 0)).addSecs(qint64(hour) * 3600);
        a.reminder = defaultReminder;
    } else {
        a.start = QDateTime(noteDate, QTime(9, 0));
    }
    return a;
}

QString NoteTaskText(const QString& note, const QString& vendor)
{
    return note + QStringLiteral(" Vendor: ") + vendor;
}

QString ApplicantNoteTaskText(const QString& note, const QString& applicant)
{
    return note + QStringLiteral(" Applicant: ") + applicant;
}

void InsertChainNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO CSVNotes (\"GUID\", HouseGUID, BranchRef, \"DateTime\", Comments, Initials) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {NewGuid(), copy.targetGUID, copy.branchRef, copy.now, copy.text, copy.initials});
}

void InsertApplicantNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy)
{
    // The values are bound by position and must keep the order of the column list. Here targetGUID
    // is the applicant and houseGUID the property; InsertPropertyNoteCopy has the property as
    // target and takes the applicant from prospGUID.
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO CSPNotes (\"GUID\", ProspGUID, BranchRef, \"DateTime\", Comments, Initials, "
                             "HouseGUID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {NewGuid(), copy.targetGUID, copy.branchRef, copy.now, copy.text, copy.initials, copy.houseGUID});
}

void InsertPropertyNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO CSVNotes (\"GUID\", HouseGUID, BranchRef, \"DateTime\", Comments, Initials, "
                             "ProspGUID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {NewGuid(), copy.targetGUID, copy.branchRef, copy.now, copy.text, copy.initials, copy.prospGUID});
}

void InsertToDo(db::Unit& unit, const QDate& date, const QString& userGUID, const QString& text)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO ToDo (\"GUID\", Complete, CreateDate, ResourceID, ToDo) VALUES (?, ?, ?, ?, ?)"),
              {NewGuid(), false, date, userGUID, text});
}

} // namespace hlm
