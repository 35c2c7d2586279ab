#include "property/subwindows/HouseValuationRules.h"

#include "platform/db/Dataset.h"

namespace hlm {

namespace {
const QString kDate = QStringLiteral("ValuationDate");
const QString kTime = QStringLiteral("ValuationTime");
const QString kValuer = QStringLiteral("ValuersResourceID");
const QString kCancelled = QStringLiteral("ValuationCancelled");
const QString kAmount = QStringLiteral("ValuationAmount");
const QString kBooked = QStringLiteral("ValuationBookedDate");

bool changed(const TField& f)
{
    return !fieldValuesEqual(f.DataType(), f.OldValue(), f.AsVariant());
}
} // namespace

QStringList ValuationStatusList()
{
    return {QStringLiteral("Instruct < 1 Month"),   QStringLiteral("Instruct < 1 Week"),
            QStringLiteral("Instruct Other Agent"), QStringLiteral("Not Released"),
            QStringLiteral("Other (See Notes)"),    QStringLiteral("Undecided"),
            QStringLiteral("Valuation Only")};
}

QString ValuationRefusal(const TDataSet& h)
{
    const bool dateOrTime = !h.FieldByName(kDate).IsNull() || !h.FieldByName(kTime).IsNull();
    const bool valuer = !h.FieldByName(kValuer).AsString().isEmpty();
    if (h.FieldByName(kCancelled).AsBoolean() && (dateOrTime || valuer))
        return QStringLiteral("When cancelling a valuation the date, time and valuer fields bust be cleared!");
    if (dateOrTime && !valuer)
        return QStringLiteral("As a valuation date and time is entered, the valuer field is mandatory!");
    return {};
}

QString ValuationCaption(const QString& houseNo, const QString& street)
{
    return QStringLiteral("Valuation: ") + houseNo + QLatin1Char(' ') + street;
}

bool ValuerJoinsExistingAppointment(const std::optional<TDiaryAppointment>& existing, const QString& valuer)
{
    return existing && !valuer.isEmpty() && !existing->Resources.contains(valuer, Qt::CaseInsensitive);
}

TValuationPostPlan PrepareValuationPost(TDataSet& h, const TValuationPostContext& c)
{
    TValuationPostPlan plan;
    TField& date = h.FieldByName(kDate);
    TField& time = h.FieldByName(kTime);
    TField& valuer = h.FieldByName(kValuer);
    TField& cancelled = h.FieldByName(kCancelled);
    TField& amount = h.FieldByName(kAmount);
    TField& booked = h.FieldByName(kBooked);
    const QDate valuationDate = date.AsDate();

    if (valuationDate.isValid() && (changed(date) || changed(amount))) {
        const Money price = amount.AsMoney();
        if (price > Money())
            plan.Activities.append({c.HouseGUID, ps2Valuation, valuationDate, price, false, {}, {}});
        if (booked.IsNull()) {
            const QDate bookedOn = std::min(c.Today, valuationDate);
            booked.SetAsDate(bookedOn);
            // Booked today for today or later; a valuation entered afterwards was booked on its day.
            if (bookedOn == c.Today)
                plan.Activities.append({c.HouseGUID, ps2ValuationBooked, bookedOn, price, false, {}, {}});
        }
    }
    if (!valuationDate.isValid() && !booked.IsNull())
        booked.Clear();

    const bool isCancelled = cancelled.AsBoolean();
    TAppointmentRequest& r = plan.Appointment.Request;
    r = c.Defaults;
    r.ParentGUID = c.HouseGUID;
    r.AppointType = QStringLiteral("L");
    r.HouseGUID = c.HouseGUID;
    if (!isCancelled && valuationDate.isValid() && !time.IsNull() && time.AsTime() != QTime(0, 0)
        && (changed(date) || changed(time) || changed(valuer) || changed(cancelled))) {
        TEventParams e;
        e.HouseGUID = c.HouseGUID;
        e.EventType = etValuation;
        e.Comments = QStringLiteral("Property Valuation appointment made");
        e.ThisDate = valuationDate;
        e.ThisTime = time.AsTime();
        e.DelFirst = true;
        plan.Event = e;
        if (c.DiaryExists) {
            r.User = valuer.AsString();
            if (r.User.isEmpty()) {
                plan.Appointment.Action = TDiaryAction::Remove;
            } else {
                r.Start = QDateTime(valuationDate, time.AsTime());
                r.Subject = ValuationCaption(h.FieldByName(QStringLiteral("Address_HouseNo")).AsString(),
                                             h.FieldByName(QStringLiteral("Address_Street")).AsString());
                r.Notes = MeetAtPropertyText(c.VendorName, h.FieldByName(QStringLiteral("AddressStringLower")).AsString());
                plan.Appointment.Action = TDiaryAction::Keep;
            }
        }
    } else if (isCancelled && !cancelled.OldValue().toBool()) {
        TEventParams e;
        e.HouseGUID = c.HouseGUID;
        e.EventType = etValuation;
        e.Comments = QStringLiteral("Property Valuation appointment cancelled");
        e.DelFirst = true;
        plan.Event = e;
        if (c.DiaryExists)
            plan.Appointment.Action = TDiaryAction::Remove;
    }
    return plan;
}

} // namespace hlm
