/*
 * Keeps the pointer to the global diary window and turns appointments into Diary rows and back. A
 * record window's change typically goes through three steps: Find reads the stored row,
 * PrepareAppointment works out the new state without touching the database, and Post writes it in
 * the caller's unit. PeriodSql and DaySql only build a query with its bound values; running it is
 * left to the caller.
 */
#include "shell/main/DiaryAppointments.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"

#include <QPointer>
#include <QSqlRecord>
#include <QWidget>

namespace hlm {

namespace {

// A QPointer turns null by itself when the diary widget is destroyed, so the getters below then
// return null.
QPointer<QWidget> g_diary;

// Reads a time stamp that may arrive as a QDateTime or as text: the form with a space is tried
// first, then ISO. NULL and unreadable text both give an invalid QDateTime.
QDateTime dateTimeOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString text = v.toString();
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? dt : QDateTime::fromString(text, Qt::ISODate);
}

// Empty text is stored as NULL, not as an empty string; the overload below does the same for an
// invalid time.
QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QVariant orNull(const QDateTime& dt)
{
    return dt.isValid() ? QVariant(dt) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

void SetGlobalDiaryWindow(QWidget* diary)
{
    g_diary = diary;
}

QWidget* GlobalDiaryWindow()
{
    return g_diary;
}

IDiaryAppointments* GlobalDiaryAppointments()
{
    return dynamic_cast<IDiaryAppointments*>(g_diary.data());
}

namespace DiaryRows {

std::optional<TDiaryAppointment> Find(QSqlDatabase& db, const QString& parentGUID, const QString& appointType)
{
    // The values are read by position below, so the column order here and the indexes must change
    // together. If several rows match, the one with the lowest StartTime is taken.
    const QSqlRecord r = sql::firstRow(
        db,
        QStringLiteral("SELECT \"GUID\", ParentGUID, AppointType, HouseGUID, Resources, StartTime, EndTime, Subject, "
                       "Notes, State, EventType, RecurrenceIndex, Options, ReminderMinutesBefore, ProspGUID FROM Diary "
                       "WHERE ParentGUID = ? AND AppointType = ? ORDER BY StartTime LIMIT 1"),
        {parentGUID, appointType});
    if (r.isEmpty())
        return std::nullopt;
    TDiaryAppointment a;
    a.GUID = r.value(0).toString();
    a.ParentGUID = r.value(1).toString();
    a.AppointType = r.value(2).toString();
    a.HouseGUID = r.value(3).toString();
    a.Resources = DiaryResourcesFrom(r.value(4));
    a.Start = dateTimeOf(r.value(5));
    a.End = dateTimeOf(r.value(6));
    a.Subject = r.value(7).toString();
    a.Notes = r.value(8).toString();
    a.State = r.value(9).toInt();
    a.EventType = r.value(10).toInt();
    // toInt() would turn NULL into 0, which is a valid index; -1 stands for none.
    a.RecurrenceIndex = r.value(11).isNull() ? -1 : r.value(11).toInt();
    a.Reminder = (r.value(12).toInt() & 4) != 0; // the reminder bit, whatever else is set
    a.AllDay = (r.value(12).toInt() & 1) != 0;
    a.ReminderMinutesBefore = r.value(13).toInt();
    a.ProspGUID = r.value(14).toString();
    return a;
}

void Post(db::Unit& unit, TDiaryAppointment& a, const QDateTime& now)
{
    // Shared by the INSERT, which puts the GUID in front, and the UPDATE, which puts it last for
    // the WHERE; the order must match both column lists. ReminderDate is the start less the lead
    // time: 10:00 with 15 minutes gives 09:45, and NULL without a reminder.
    const QVariantList values{a.ParentGUID,     a.AppointType,         orNull(a.HouseGUID),  DiaryResourcesValue(a.Resources),
                              orNull(a.Start),  orNull(a.End),         a.Subject.left(80),   a.Notes,
                              a.State,          a.EventType,           a.RecurrenceIndex,    a.Options(),
                              a.ReminderMinutesBefore, orNull(a.Reminder ? a.Start.addSecs(-60LL * a.ReminderMinutesBefore) : QDateTime()),
                              now,             orNull(a.ProspGUID)};
    if (a.GUID.isEmpty()) {
        a.GUID = NewGuid();
        QVariantList params{a.GUID};
        params += values;
        sql::exec(unit.db(),
                  QStringLiteral("INSERT INTO Diary (\"GUID\", ParentGUID, AppointType, HouseGUID, Resources, "
                                 "StartTime, EndTime, Subject, Notes, State, EventType, RecurrenceIndex, Options, "
                                 "ReminderMinutesBefore, ReminderDate, DateTime2, ProspGUID) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  params);
        return;
    }
    QVariantList params = values;
    params << a.GUID;
    sql::exec(unit.db(),
              QStringLiteral("UPDATE Diary SET ParentGUID = ?, AppointType = ?, HouseGUID = ?, Resources = ?, "
                             "StartTime = ?, EndTime = ?, Subject = ?, Notes = ?, State = ?, EventType = ?, "
                             "RecurrenceIndex = ?, Options = ?, ReminderMinutesBefore = ?, ReminderDate = ?, "
                             "DateTime2 = ?, ProspGUID = ? WHERE \"GUID\" = ?"),
              params);
}

// Removes every row of this parent and type, where Find reads just one.
void Delete(db::Unit& unit, const QString& parentGUID, const QString& appointType)
{
    sql::exec(unit.db(), QStringLiteral("DELETE FROM Diary WHERE ParentGUID = ? AND AppointType = ?"),
              {parentGUID, appointType});
}

SqlFragment PeriodSql(const QDateTime& from, const QDateTime& to)
{
    // An old "no end" of -1 reads as a date before 1900 on one engine and as a
    // number below any date on the other: both compare at or below this day.
    const QDate noEnd(1899, 12, 30);
    // Holds three placeholders, matched by seriesParams, and is used twice: for the series
    // themselves and to find their occurrences. The end is compared with the date of from, so a
    // series whose last day is that day still counts.
    const QString series = QStringLiteral(
        "EventType = 1 AND StartTime < ? AND (LastOccurrenceDate IS NULL OR LastOccurrenceDate <= ? "
        "OR LastOccurrenceDate >= ?)");
    const QVariantList seriesParams{to, noEnd, from.date()};
    const QString select = QStringLiteral("SELECT ") + QLatin1String(PeriodColumns) + QStringLiteral(" FROM Diary WHERE ");
    // Each part on an index of its own: single entries by their end, those
    // without an end by their start, series and their occurrences by kind.
    QVariantList params{from, to, from, from, from, to};
    params += seriesParams;
    params += seriesParams;
    return {select + QStringLiteral("COALESCE(EventType, 0) NOT IN (1, 2, 3) AND EndTime >= ? AND StartTime < ? "
                                    "AND (EndTime > ? OR StartTime >= ?) UNION ALL ")
                + select + QStringLiteral("COALESCE(EventType, 0) NOT IN (1, 2, 3) AND EndTime IS NULL AND StartTime >= ? "
                                          "AND StartTime < ? UNION ALL ")
                + select + series + QStringLiteral(" UNION ALL ")
                + select + QStringLiteral("EventType IN (2, 3) AND ParentID IN (SELECT \"GUID\" FROM Diary WHERE ") + series
                + QStringLiteral(") ORDER BY StartTime"),
            params};
}

SqlFragment DaySql(const QDate& day)
{
    return PeriodSql(QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)));
}

} // namespace DiaryRows

TDiaryAppointment PrepareAppointment(const std::optional<TDiaryAppointment>& existing, const TAppointmentRequest& r)
{
    TDiaryAppointment a;
    const QDateTime defaultEnd = r.Start.addSecs(60LL * r.DefaultMinutes);
    if (existing) {
        a = *existing;
        // The user is added only when not yet listed; GUIDs are compared without regard to case.
        if (r.ReplaceUsers)
            a.Resources = {r.User};
        else if (!a.Resources.contains(r.User, Qt::CaseInsensitive))
            a.Resources << r.User;
        // The appointment keeps its length where it moves.
        const qint64 length = a.Start.isValid() && a.End.isValid() ? a.Start.secsTo(a.End) : -1;
        // a.Start is still the old start here, so it must not be overwritten earlier. 10:00 to
        // 11:30 moved to 14:00 ends at 15:30; an end before its start falls back to the default
        // length.
        a.End = length >= 0 && r.Start.isValid() ? r.Start.addSecs(length) : defaultEnd;
    } else {
        a.ParentGUID = r.ParentGUID;
        a.AppointType = r.AppointType;
        a.HouseGUID = r.HouseGUID;
        a.Resources = {r.User};
        a.End = defaultEnd;
    }
    a.Start = r.Start;
    a.Reminder = r.AlarmActive && r.Start > r.Now;
    // An existing appointment with a subject keeps its own subject, notes, state and reminder lead
    // time.
    if (!existing || a.Subject.isEmpty()) {
        a.Subject = r.Subject;
        a.Notes = r.Notes;
        a.State = 3;
        a.EventType = 0;
        a.RecurrenceIndex = -1;
        a.ReminderMinutesBefore = r.AlarmBefore;
    }
    return a;
}

} // namespace hlm
