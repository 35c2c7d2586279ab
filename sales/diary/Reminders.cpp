/*
 * Finds the reminders due for one user and stores the result of dismissing or snoozing them.
 * CheckReminders only reads: due entries go to Due, and series whose stored date has come with no
 * occurrence to show go to MoveOn. Both writes pass through setReminder, which matches the row
 * version, so they need the entry as last read. Committing is the caller's.
 */
#include "sales/diary/Reminders.h"

#include "platform/calendar/Recurrence.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"
#include "shell/main/DiaryAppointments.h"

#include <QSet>
#include <QSqlQuery>

namespace hlm::diary {

namespace {

// An invalid date is bound as null, which the ReminderDate <= ? test in CheckReminders does not
// match, so the entry is no longer picked up.
QVariant orNull(const QDateTime& at)
{
    return at.isValid() ? QVariant(at) : QVariant(QMetaType(QMetaType::QString));
}

// The series' occurrences that were changed or deleted; the series must not remind of these
// itself.
QSet<int> ownOccurrences(QSqlDatabase& db, const QString& series)
{
    QSet<int> out;
    for (const QString& index :
         sql::firstColumn(db, QStringLiteral("SELECT RecurrenceIndex FROM Diary WHERE ParentID = ? AND EventType IN (?, ?)"),
                          {series, int(TEventType::Changed), int(TEventType::Deleted)}))
        out.insert(index.toInt());
    return out;
}

void setReminder(db::Unit& unit, const TDiaryEntry& entry, const QDateTime& at, int options)
{
    const int n = sql::execAffected(
        unit.db(), QStringLiteral("UPDATE Diary SET ReminderDate = ?, Options = ? WHERE \"GUID\" = ? AND RecRv = ?"),
        {orNull(at), options, entry.GUID, entry.RecRv});
    if (n == 1) {
        unit.wrote(QStringLiteral("Diary"), entry.GUID);
        return;
    }
    // No row matched both GUID and RecRv; whether the GUID still exists tells a changed row from a
    // deleted one.
    if (sql::scalar(unit.db(), QStringLiteral("SELECT 1 FROM Diary WHERE \"GUID\" = ?"), {entry.GUID}).isValid())
        throw ERecordChanged(QStringLiteral("Another user has changed the diary entry since it was read; nothing was saved."));
    throw ERecordDeleted(QStringLiteral("Another user has deleted the diary entry since it was read; nothing was saved."));
}

} // namespace

TReminderCheck CheckReminders(QSqlDatabase& db, const QString& userGUID, const QDateTime& now)
{
    TReminderCheck out;
    if (userGUID.isEmpty() || !now.isValid())
        return out;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT ") + QLatin1String(DiaryRows::PeriodColumns)
                                + QStringLiteral(", ReminderDate FROM Diary WHERE ReminderDate <= ? "
                                                 "AND (EventType IS NULL OR EventType <> ?) "
                                                 "ORDER BY ReminderDate"),
                            {now, int(TEventType::Deleted)});
    // ReminderDate is selected last because LoadedEntry needs the period columns first.
    const int reminderColumn = q.record().count() - 1;
    // All rows are read before ownOccurrences runs its own query for each series.
    QList<QPair<TDiaryEntry, QDateTime>> rows;
    while (q.next()) {
        TDiaryEntry e = LoadedEntry(q);
        if (!e.Reminder() || !e.Resources.contains(userGUID, Qt::CaseInsensitive))
            continue; // another user's: theirs to see
        rows.append({e, VariantToDateTime(q.value(reminderColumn))});
    }
    for (const auto& [e, remindAt] : rows) {
        const qint64 lead = 60LL * e.ReminderMinutesBefore;
        if (!e.IsSeries()) {
            out.Due.append({e, e.Start, e.End, -1});
            continue;
        }
        // The latest occurrence due that has no row of its own, from the one
        // the stored date stands for.
        const QSet<int> own = ownOccurrences(db, e.GUID);
        const QList<QDateTime> starts = RecurrenceStarts(e.RecurrenceInfo, e.Start, now.addSecs(lead));
        int due = -1;
        for (int i = int(starts.size()) - 1; i >= 0; --i) {
            const QDateTime at = starts.at(i).addSecs(-lead);
            // Walking back from the latest, earlier starts can only be due earlier still, so the
            // search ends here. With a lead of 15 minutes a 10:00 occurrence is due at 09:45 and
            // still matches a stored date up to 59 seconds later.
            if (at < remindAt.addSecs(-59))
                break;
            if (at <= now && !own.contains(i)) {
                due = i;
                break;
            }
        }
        if (due < 0) {
            out.MoveOn.append(e);
            continue;
        }
        out.Due.append({e, starts.at(due), OccurrenceEnd(e.Start, e.End, starts.at(due)), due});
    }
    return out;
}

void DismissReminder(db::Unit& unit, const TDiaryEntry& entry, const QDateTime& now)
{
    // A single entry loses both date and reminder bit: Options 6 becomes 2. A series keeps the bit
    // for its later occurrences.
    if (!entry.IsSeries()) {
        setReminder(unit, entry, {}, entry.Options & ~int(OptionReminder));
        return;
    }
    // The next occurrence whose reminder is still to come.
    setReminder(unit, entry, ReminderDateOf(entry, now.addSecs(60)), entry.Options);
}

void SnoozeReminder(db::Unit& unit, const TDiaryEntry& entry, const QDateTime& until)
{
    // Only the date moves; the options are written back as read.
    setReminder(unit, entry, until, entry.Options);
}

} // namespace hlm::diary
