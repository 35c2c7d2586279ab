#pragma once

#include "property/record/AppointmentPlan.h"
#include "shell/data/LogParams.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hlm {

class TDataSet;

// The outcomes a valuation is offered.
QStringList ValuationStatusList();

// The refusal of a valuation about to be saved; empty when it may be saved.
QString ValuationRefusal(const TDataSet& houses);

// What saving the valuation writes besides the row: the activities, the event
// of an appointment made or cancelled, and the diary appointment. Preparing it
// also sets (or clears) the row's ValuationBookedDate, as the save keeps it.
struct TValuationPostPlan {
    QList<TPropStatParams> Activities;
    std::optional<TEventParams> Event;
    TAppointmentPlan Appointment;
};
struct TValuationPostContext {
    QString HouseGUID;
    QString VendorName;
    QDate Today;
    bool DiaryExists = false;
    TAppointmentRequest Defaults;
};
// houses: the row being posted (in edit).
TValuationPostPlan PrepareValuationPost(TDataSet& houses, const TValuationPostContext& c);

// The valuation's appointment caption: "Valuation: " + house number + " " + street.
QString ValuationCaption(const QString& houseNo, const QString& street);

// Whether saving would make an existing appointment shared with a valuer it
// is not shared with yet: the question whether to replace or add the valuer.
bool ValuerJoinsExistingAppointment(const std::optional<TDiaryAppointment>& existing, const QString& valuer);

} // namespace hlm
