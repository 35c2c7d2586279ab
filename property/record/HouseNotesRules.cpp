/*
 * Works out when a note goes into the diary and writes the rows made from notes. The inserts give
 * each row a new GUID and run on the connection of the caller's unit, so whether they are kept is
 * decided there.
 */
#include "property/record/HouseNotesRules.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"

namespace hlm {

// The hour comes from now even for a later day: at 10:20 a note dated three days ahead starts at
// 11:00 on that day, and at exactly 10:00 it is 11:00 too. Seconds are added to midnight because
// QTime has no hour 24.
TNoteAppointment NoteAppointment(const QDate& noteDate, const QDateTime& now, bool defaultReminder)
{
    TNoteAppointment a;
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

// The target is the property itself here; houseGUID is not written.
void InsertChainNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO CSVNotes (\"GUID\", HouseGUID, BranchRef, \"DateTime\", Comments, Initials) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {NewGuid(), copy.targetGUID, copy.branchRef, copy.now, copy.text, copy.initials});
}

void InsertApplicantNoteCopy(db::Unit& unit, const TDatedNoteCopy& copy)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO CSPNotes (\"GUID\", ProspGUID, BranchRef, \"DateTime\", Comments, Initials, "
                             "HouseGUID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {NewGuid(), copy.targetGUID, copy.branchRef, copy.now, copy.text, copy.initials, copy.houseGUID});
}

void InsertToDo(db::Unit& unit, const QDate& date, const QString& userGUID, const QString& text)
{
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO ToDo (\"GUID\", Complete, CreateDate, ResourceID, ToDo) VALUES (?, ?, ?, ?, ?)"),
              {NewGuid(), false, date, userGUID, text});
}

} // namespace hlm
