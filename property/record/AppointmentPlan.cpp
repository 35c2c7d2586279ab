/*
 * Builds the parts of a diary appointment and carries out the plan made from them. The caller
 * starts from AppointmentDefaults, adds its own details to the request and passes the finished
 * plan to WriteAppointmentPlan during the save.
 */
#include "property/record/AppointmentPlan.h"

#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"

namespace hlm {

TAppointmentRequest AppointmentDefaults(const THWDataModule& dm, const QDateTime& now)
{
    TAppointmentRequest r;
    r.DefaultMinutes = dm.AdminSettings.DefValuationTime;
    r.AlarmActive = dm.AdminSettings.DefAlarmActive;
    r.AlarmBefore = dm.AdminSettings.DefAlarmBefore;
    r.Now = now;
    return r;
}

QString MeetAtPropertyText(const QString& vendorName, const QString& address)
{
    return QStringLiteral("Meet at property: \r\n") + vendorName + QStringLiteral("\r\n") + address;
}

QString VendorNameForDiary(const QString& vendorClientGUID)
{
    if (vendorClientGUID.isEmpty())
        return {};
    return GetClientAddressBlock(vendorClientGUID, false, false, false, false).trimmed();
}

// Keep looks up the event for the same parent and type first and hands the result to
// PrepareAppointment, so the request is worked into what the diary already holds. The action None
// falls through both branches and writes nothing.
void WriteAppointmentPlan(db::Unit& unit, IDiaryAppointments* diary, const TAppointmentPlan& plan)
{
    if (!diary)
        return;
    const TAppointmentRequest& r = plan.Request;
    if (plan.Action == TDiaryAction::Remove) {
        diary->DeleteSchedulerEvents(unit, r.ParentGUID, r.AppointType);
    } else if (plan.Action == TDiaryAction::Keep) {
        TDiaryAppointment a = PrepareAppointment(diary->FindSchedulerEvent(unit.db(), r.ParentGUID, r.AppointType), r);
        diary->PostAppointment(unit, a);
    }
}

} // namespace hlm
