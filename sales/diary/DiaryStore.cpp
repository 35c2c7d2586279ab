/*
 * Reads and writes the rows of the Diary table and keeps the records behind them in step. Loading
 * goes through LoadedEntry and saving through values(), which also works out the last occurrence
 * and the reminder date. Updates and deletions match on both GUID and RecRv, so an entry that
 * someone else has changed raises an exception instead of being overwritten. A single occurrence
 * of a series is changed or deleted by inserting a row that points to the series. MoveEntry joins
 * these steps for a move: diary row, hook, then the linked record. Nothing here commits; the
 * unit's owner does.
 */
#include "sales/diary/DiaryStore.h"

#include "platform/calendar/DiaryResources.h"
#include "platform/calendar/Recurrence.h"
#include "platform/db/Dataset.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"
#include "shell/main/DiaryAppointments.h"

namespace hlm::diary {

namespace {

// One hook for the whole program: setting another replaces it, and an empty one turns it off.
std::function<void()> g_afterDiaryWrite;

// Empty text is stored as NULL, not as an empty string; the overloads below do the same for an
// invalid time and an absent day.
QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QVariant orNull(const QDateTime& at)
{
    return at.isValid() ? QVariant(at) : QVariant(QMetaType(QMetaType::QString));
}

QVariant orNull(const std::optional<QDate>& day)
{
    return day ? QVariant(*day) : QVariant(QMetaType(QMetaType::QDate));
}

} // namespace

// Fields are read by position, so the query must select its columns in the order of
// DiaryRows::PeriodColumns, as LoadEntry does. A column inserted there shifts the numbers after
// it.
TDiaryEntry LoadedEntry(const QSqlQuery& q)
{
    TDiaryEntry e;
    e.GUID = q.value(0).toString();
    e.RecRv = q.value(1).toLongLong();
    e.ParentGUID = q.value(2).toString();
    e.Resources = DiaryResourcesFrom(q.value(3));
    e.Start = VariantToDateTime(q.value(4));
    e.End = VariantToDateTime(q.value(5));
    e.Subject = q.value(6).toString();
    e.Notes = q.value(7).toString();
    e.Colour = q.value(8).toInt();
    // A NULL here means an enabled entry, not one with no options set.
    e.Options = q.value(9).isNull() ? int(OptionEnabled) : q.value(9).toInt();
    e.State = q.value(10).toInt();
    // Index 0 is a real occurrence, so a missing index has to become -1.
    e.RecurrenceIndex = q.value(11).isNull() ? -1 : q.value(11).toInt();
    e.RecurrenceInfo = q.value(12).toByteArray();
    e.ReminderMinutesBefore = q.value(13).toInt();
    // Kind codes are compared exactly, with "V" for instance, so padding from the column would
    // stop them matching.
    e.AppointType = q.value(14).toString().trimmed();
    e.HouseGUID = q.value(15).toString();
    e.ProspGUID = q.value(16).toString();
    e.ParentID = q.value(17).toString();
    e.EventType = q.value(18).toInt();
    e.Location = q.value(19).toString();
    // NULL, an invalid date, and 30 December 1899 or earlier are all taken as having no last
    // occurrence.
    const QDate last = q.value(20).isNull() ? QDate() : VariantToDate(q.value(20));
    if (last.isValid() && last > QDate(1899, 12, 30))
        e.LastOccurrenceDate = last;
    return e;
}

namespace {

// The columns written, in the order of values().
const QString kColumns = QStringLiteral(
    "ParentGUID, Resources, StartTime, EndTime, Subject, Notes, Colour, Options, State, RecurrenceIndex, "
    "RecurrenceInfo, ReminderMinutesBefore, ReminderDate, AppointType, HouseGUID, ProspGUID, ParentID, EventType, "
    "Location, LastOccurrenceDate, DateTime2");

// Also updates the entry: LastOccurrenceDate is worked out afresh, so a value set by the caller is
// lost. The subject is cut to 80 characters in the row only; the entry in memory keeps its full
// text. The list must stay in step with kColumns, 21 values for 21 columns.
QVariantList values(TDiaryEntry& e, const QDateTime& now)
{
    e.LastOccurrenceDate = LastOccurrenceOf(e);
    const QDateTime reminder = ReminderDateOf(e, now);
    return {orNull(e.ParentGUID),
            DiaryResourcesValue(e.Resources),
            orNull(e.Start),
            orNull(e.End),
            e.Subject.left(80),
            e.Notes,
            e.Colour,
            e.Options,
            e.State,
            e.RecurrenceIndex,
            e.RecurrenceInfo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(e.RecurrenceInfo),
            e.ReminderMinutesBefore,
            orNull(reminder),
            orNull(e.AppointType),
            orNull(e.HouseGUID),
            orNull(e.ProspGUID),
            orNull(e.ParentID),
            e.EventType,
            e.Location,
            orNull(e.LastOccurrenceDate),
            now};
}

qint64 recRvOf(QSqlDatabase& db, const QString& guid)
{
    return sql::scalar(db, QStringLiteral("SELECT RecRv FROM Diary WHERE \"GUID\" = ?"), {guid}).toLongLong();
}

// Called when a write matched no single row. If the GUID is still there, its RecRv must have moved
// on; if not, the row is gone. It throws either way, so callers need no code after it.
[[noreturn]] void conflict(QSqlDatabase& db, const QString& guid)
{
    if (sql::scalar(db, QStringLiteral("SELECT 1 FROM Diary WHERE \"GUID\" = ?"), {guid}).isValid())
        throw ERecordChanged(QStringLiteral("Another user has changed the diary entry since it was read; nothing was saved."));
    throw ERecordDeleted(QStringLiteral("Another user has deleted the diary entry since it was read; nothing was saved."));
}

} // namespace

QList<TDiaryEntry> LoadPeriod(QSqlDatabase& db, const QDateTime& from, const QDateTime& to)
{
    const SqlFragment q = DiaryRows::PeriodSql(from, to);
    QSqlQuery rows = sql::exec(db, q.text, q.params);
    QList<TDiaryEntry> out;
    while (rows.next())
        out << LoadedEntry(rows);
    return out;
}

std::optional<TDiaryEntry> LoadEntry(QSqlDatabase& db, const QString& guid)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ") + QLatin1String(DiaryRows::PeriodColumns)
                                    + QStringLiteral(" FROM Diary WHERE \"GUID\" = ?"),
                            {guid});
    if (!q.next())
        return std::nullopt;
    return LoadedEntry(q);
}

// Keeps one row per entry in the same order, because callers use the row's index to get back to
// the entry.
QList<TCalendarRow> CalendarRows(const QList<TDiaryEntry>& entries)
{
    QList<TCalendarRow> rows;
    rows.reserve(entries.size());
    for (const TDiaryEntry& e : entries)
        rows.append({e.GUID, e.EventType, e.ParentID, e.RecurrenceIndex, e.Start, e.End, e.RecurrenceInfo});
    return rows;
}

std::optional<QDate> LastOccurrenceOf(const TDiaryEntry& entry)
{
    if (!entry.IsSeries())
        return std::nullopt;
    return RecurrenceReach(entry.RecurrenceInfo, entry.Start, entry.End).lastOccurrenceDate;
}

// For a plain entry this is the start less the lead time, even if that has passed. For a series it
// is the first occurrence whose reminder is not yet due: with 15 minutes' lead at 10:00, starts
// from 10:15 on count, and one at 10:10 is passed over because its reminder was at 09:55. An
// invalid result, stored as NULL, means there is no reminder to come.
QDateTime ReminderDateOf(const TDiaryEntry& entry, const QDateTime& now)
{
    if (!entry.Reminder() || !entry.Start.isValid())
        return {};
    const qint64 lead = 60LL * entry.ReminderMinutesBefore;
    if (!entry.IsSeries() || !now.isValid())
        return entry.Start.addSecs(-lead);
    const QDateTime from = now.addSecs(lead);
    if (entry.Start >= from)
        return entry.Start.addSecs(-lead);
    // The walk stops a year past the point sought.
    for (const QDateTime& start : RecurrenceStarts(entry.RecurrenceInfo, entry.Start, from.addDays(366)))
        if (start >= from)
            return start.addSecs(-lead);
    return {};
}

void InsertEntry(db::Unit& unit, TDiaryEntry& e, const QDateTime& now)
{
    // A GUID set by the caller is kept; the new one is written into e, so the caller knows the row
    // afterwards.
    if (e.GUID.isEmpty())
        e.GUID = NewGuid();
    QVariantList params{e.GUID};
    params += values(e, now);
    // The 21 placeholders are for kColumns alone; the GUID has its own in front.
    sql::exec(unit.db(), QStringLiteral("INSERT INTO Diary (\"GUID\", %1) VALUES (?, %2)").arg(kColumns, sql::placeholders(21)),
              params);
    e.RecRv = recRvOf(unit.db(), e.GUID);
}

void UpdateEntry(db::Unit& unit, TDiaryEntry& e, const QDateTime& now)
{
    QStringList sets;
    // The split relies on exactly a comma and one space between the names in kColumns.
    for (const QString& c : kColumns.split(QStringLiteral(", ")))
        sets << c + QStringLiteral(" = ?");
    QVariantList params = values(e, now);
    // GUID and RecRv come last because the WHERE clause follows the 21 assignments.
    params << e.GUID << e.RecRv;
    const int n = sql::execAffected(unit.db(),
                                    QStringLiteral("UPDATE Diary SET %1 WHERE \"GUID\" = ? AND RecRv = ?")
                                        .arg(sets.join(QStringLiteral(", "))),
                                    params);
    if (n != 1)
        conflict(unit.db(), e.GUID);
    // Read back so that e matches the stored row again and can be saved a second time without a
    // false conflict.
    e.RecRv = recRvOf(unit.db(), e.GUID);
}

void DeleteEntry(db::Unit& unit, const TDiaryEntry& e, const QDateTime& now)
{
    // A changed occurrence is marked as deleted and its row kept. Removing the row would also
    // remove the only record that this occurrence differs from its series.
    if (e.EventType == int(TEventType::Changed)) {
        const int n = sql::execAffected(
            unit.db(), QStringLiteral("UPDATE Diary SET EventType = ?, DateTime2 = ? WHERE \"GUID\" = ? AND RecRv = ?"),
            {int(TEventType::Deleted), now, e.GUID, e.RecRv});
        if (n != 1)
            conflict(unit.db(), e.GUID);
        return;
    }
    const int n = sql::execAffected(unit.db(), QStringLiteral("DELETE FROM Diary WHERE \"GUID\" = ? AND RecRv = ?"),
                                    {e.GUID, e.RecRv});
    if (n != 1)
        conflict(unit.db(), e.GUID);
    // The series' own changed and deleted occurrences go with it. This comes after the check
    // above, so a conflict throws before they are touched.
    if (e.IsSeries())
        sql::exec(unit.db(), QStringLiteral("DELETE FROM Diary WHERE ParentID = ? AND EventType IN (2, 3)"), {e.GUID});
}

// The series row itself is not written. The copy drops its GUID, so that InsertEntry gives it a
// new one, and its recurrence, so that it does not repeat; ParentID and index say which occurrence
// it replaces.
void DeleteOccurrence(db::Unit& unit, const TDiaryEntry& series, int index, const QDateTime& now)
{
    TDiaryEntry gone = series;
    gone.GUID.clear();
    gone.EventType = int(TEventType::Deleted);
    gone.ParentID = series.GUID;
    gone.RecurrenceIndex = index;
    gone.RecurrenceInfo.clear();
    gone.Start = OccurrenceStart(series.RecurrenceInfo, series.Start, index);
    gone.End = OccurrenceEnd(series.Start, series.End, gone.Start);
    InsertEntry(unit, gone, now);
}

// Whatever is not passed in, such as subject, notes and the linked record, is copied from the
// series. The result carries its own GUID and RecRv, ready for a later update.
TDiaryEntry ChangeOccurrence(db::Unit& unit, const TDiaryEntry& series, int index, const QDateTime& start,
                             const QDateTime& end, const QStringList& resources, const QDateTime& now)
{
    TDiaryEntry own = series;
    own.GUID.clear();
    own.EventType = int(TEventType::Changed);
    own.ParentID = series.GUID;
    own.RecurrenceIndex = index;
    own.RecurrenceInfo.clear();
    own.Start = start;
    own.End = end;
    own.Resources = resources;
    InsertEntry(unit, own, now);
    return own;
}

// Copies the new day, time and first user to the record the appointment belongs to. ParentGUID
// names that record, whereas ParentID names a series. An entry without such a record, without a
// valid start or of another kind is left alone.
void WriteBack(db::Unit& unit, const TDiaryEntry& e)
{
    if (e.ParentGUID.isEmpty() || !e.Start.isValid())
        return;
    const QDate day = e.Start.date();
    const QTime time = e.Start.time();
    const QString user = e.FirstUser();
    QString table, dateColumn, timeColumn, userColumn;
    if (e.AppointType == QLatin1String("V"))
        table = QStringLiteral("Viewings"), dateColumn = QStringLiteral("\"Date\""), timeColumn = QStringLiteral("\"Time\""),
        userColumn = QStringLiteral("ResourceID");
    else if (e.AppointType == QLatin1String("L"))
        table = QStringLiteral("Houses"), dateColumn = QStringLiteral("ValuationDate"),
        timeColumn = QStringLiteral("ValuationTime"), userColumn = QStringLiteral("ValuersResourceID");
    else if (e.AppointType == QLatin1String("S"))
        table = QStringLiteral("Surveys"), dateColumn = QStringLiteral("FinalDate"), timeColumn = QStringLiteral("FinalTime"),
        userColumn = QStringLiteral("AccompaniedBy");
    else if (e.AppointType == QLatin1String("C"))
        table = QStringLiteral("Houses"), dateColumn = QStringLiteral("EstCompletionDate");
    else
        return;
    QStringList sets{dateColumn + QStringLiteral(" = ?")};
    QVariantList params{day};
    // A column name left empty above means the table takes no such value: a completion sets its
    // date only.
    if (!timeColumn.isEmpty()) {
        sets << timeColumn + QStringLiteral(" = ?");
        params << time;
    }
    // An entry without a user leaves the one in the record as it was.
    if (!userColumn.isEmpty() && !user.isEmpty()) {
        sets << userColumn + QStringLiteral(" = ?");
        params << user;
    }
    params << e.ParentGUID;
    const int n = sql::execAffected(unit.db(), QStringLiteral("UPDATE %1 SET %2 WHERE \"GUID\" = ?")
                                                   .arg(table, sets.join(QStringLiteral(", "))),
                                    params);
    // A record that no longer exists is not an error; it is just not reported as written.
    if (n > 0)
        unit.wrote(table, e.ParentGUID);
}

// With an index of 0 or more on a series, only that occurrence moves, and entry then becomes the
// new row instead of the series. Otherwise the entry itself moves, which for a series means the
// whole of it.
void MoveEntry(db::Unit& unit, TDiaryEntry& entry, int index, const TEntryMove& move, const QDateTime& now)
{
    if (index >= 0 && entry.IsSeries()) {
        entry = ChangeOccurrence(unit, entry, index, move.Start, move.End, move.Resources, now);
    } else {
        entry.Start = move.Start;
        entry.End = move.End;
        entry.Resources = move.Resources;
        UpdateEntry(unit, entry, now);
    }
    // Reported after the write, because a moved occurrence gets its GUID only then. A conflict
    // throws earlier, so neither the hook nor the linked record is reached.
    unit.wrote(QStringLiteral("Diary"), entry.GUID);
    if (g_afterDiaryWrite)
        g_afterDiaryWrite();
    WriteBack(unit, entry);
}

void SetAfterDiaryWriteHook(std::function<void()> hook)
{
    g_afterDiaryWrite = std::move(hook);
}

} // namespace hlm::diary
