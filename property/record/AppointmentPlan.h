#pragma once

#include "shell/main/DiaryAppointments.h"

#include <QDateTime>
#include <QString>

namespace hlm {

class THWDataModule;

// What a record window's save does to its diary appointment.
enum class TDiaryAction { None, Keep, Remove };

// The appointment a save keeps in the diary, worked out before the save so
// that any question is asked before the transaction starts.
struct TAppointmentPlan {
    TDiaryAction Action = TDiaryAction::None;
    TAppointmentRequest Request;
};

// The texts and defaults every kept appointment shares: the default length,
// the reminder settings and the time now, from the data module's settings.
TAppointmentRequest AppointmentDefaults(const THWDataModule& dm, const QDateTime& now);

// "Meet at property: " CR LF, the vendor's name, CR LF, the address.
QString MeetAtPropertyText(const QString& vendorName, const QString& address);
// The vendor's name as the diary shows it (no company, no address); empty without a client.
QString VendorNameForDiary(const QString& vendorClientGUID);

// Carries out the plan inside the save's unit through the diary; nothing
// without a diary.
void WriteAppointmentPlan(db::Unit& unit, IDiaryAppointments* diary, const TAppointmentPlan& plan);

} // namespace hlm
