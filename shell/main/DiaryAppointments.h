#pragma once

#include "platform/calendar/DiaryResources.h"
#include "platform/widgets/SchedulerView.h"
#include "shell/data/SqlFragments.h"
#include "platform/db/Unit.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace hlm {

// One appointment of the shared diary as the record windows keep it: a Diary
// row tied to its record by ParentGUID and AppointType ("S" a survey, "L" a
// property's valuation, "V" a viewing, "C" a completion).
struct TDiaryAppointment {
    QString GUID; // empty until stored
    QString ParentGUID;
    QString AppointType;
    QString HouseGUID;
    QString ProspGUID;
    QStringList Resources; // the users' GUIDs
    QDateTime Start;
    QDateTime End;
    QString Subject;
    QString Notes;
    int State = 3;     // out of office
    int EventType = 0; // a single appointment
    int RecurrenceIndex = -1;
    bool Reminder = false;
    int ReminderMinutesBefore = 15;
    bool AllDay = false;
    // Enabled (2), with the reminder (4) and all day (1) when so.
    int Options() const { return 2 | (Reminder ? 4 : 0) | (AllDay ? 1 : 0); }
};

// What the record windows ask of the diary to keep their appointments. The
// diary window implements it beside QWidget; while no diary is registered the
// windows diarise nothing and their appointments live only in their own rows.
// Writes run inside the caller's unit, so an appointment is kept together with
// the record it belongs to.
class IDiaryAppointments {
public:
    virtual ~IDiaryAppointments() = default;
    virtual std::optional<TDiaryAppointment> FindSchedulerEvent(QSqlDatabase& db, const QString& parentGUID,
                                                                const QString& appointType) = 0;
    // Stores a new appointment (GUID empty: it gets one) or a changed one.
    virtual void PostAppointment(db::Unit& unit, TDiaryAppointment& appointment) = 0;
    virtual void DeleteSchedulerEvents(db::Unit& unit, const QString& parentGUID, const QString& appointType) = 0;
    // After a save that changed appointments: the diary shows them again.
    virtual void AppointmentsChanged() {}
    // What other windows' appointment panels borrow: the diary's users as
    // columns, and the pictures of the appointment kinds (viewing, valuation,
    // survey, completion, plain appointment).
    virtual QList<TSchedulerResource> DiaryUsers() const { return {}; }
    virtual QList<QPixmap> EventImages() const { return {}; }
};

// The program's one hidden diary window (the main window sets it when the
// diary's module made one); null when there is none.
void SetGlobalDiaryWindow(QWidget* diary);
QWidget* GlobalDiaryWindow();
// The global diary as the appointment keeper; null when there is none.
IDiaryAppointments* GlobalDiaryAppointments();

// The Diary rows themselves, for a diary that keeps its appointments in the
// database: every value bound. Resources are stored as the users' GUIDs
// separated by commas.
namespace DiaryRows {
std::optional<TDiaryAppointment> Find(QSqlDatabase& db, const QString& parentGUID, const QString& appointType);
// Inserts or updates; DateTime2 (the time stamp the calendar exchange compares)
// becomes now.
void Post(db::Unit& unit, TDiaryAppointment& appointment, const QDateTime& now);
void Delete(db::Unit& unit, const QString& parentGUID, const QString& appointType);
// The rows the diary needs to show [from, to): the single appointments that
// overlap it, the series that may run over it, and every changed or deleted
// occurrence of those series (wherever it was moved to, it takes its original
// out). A series has no end when its LastOccurrenceDate is empty or a date up to
// 30/12/1899, the form an older database kept for "no end". The columns are
// PeriodColumns, in that order.
SqlFragment PeriodSql(const QDateTime& from, const QDateTime& to);
inline constexpr const char* PeriodColumns =
    "\"GUID\", RecRv, ParentGUID, Resources, StartTime, EndTime, Subject, Notes, Colour, Options, State, "
    "RecurrenceIndex, RecurrenceInfo, ReminderMinutesBefore, AppointType, HouseGUID, ProspGUID, ParentID, "
    "EventType, Location, LastOccurrenceDate";
// The agenda of one day: PeriodSql of that day.
SqlFragment DaySql(const QDate& day);
} // namespace DiaryRows

// What a record window wants of its appointment.
struct TAppointmentRequest {
    QString ParentGUID;
    QString AppointType;
    QString HouseGUID;
    QString User;        // the user to share it with
    bool ReplaceUsers = false; // the user becomes its only resource
    QDateTime Start;
    int DefaultMinutes = 60;
    bool AlarmActive = false;
    int AlarmBefore = 15;
    QDateTime Now;
    QString Subject; // for a new appointment or one without caption
    QString Notes;
};

// The appointment to post: an existing one moved to the new start keeping its
// length (the default length when its own cannot be read), shared with the
// user; or a new one of the default length. A reminder only for a start still
// ahead and while reminders are on.
TDiaryAppointment PrepareAppointment(const std::optional<TDiaryAppointment>& existing, const TAppointmentRequest& r);

} // namespace hlm
