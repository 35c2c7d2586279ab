/*
 * Holds the decisions of the surveys window apart from its widgets: how firms are named and
 * ordered, and what a save adds to the row. PrepareSurveyPost only reads the row and returns a
 * plan; the caller carries it out inside its transaction.
 */
#include "property/subwindows/HouseSurveysRules.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>

namespace hlm {

// Hill and Hill Surveys give "Hill,Hill Surveys", with no space after the comma.
QString SurveyorDisplayText(const QString& surname, const QString& company)
{
    return surname.isEmpty() ? company : surname + QLatin1Char(',') + company;
}

QList<TSurveyorItem> SurveyorsList(QSqlDatabase& db)
{
    // The inner join leaves out a firm whose client row is missing.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT S.\"GUID\", C.Surname, C.Company FROM Surveyors S "
                                               "JOIN Clients C ON C.\"GUID\" = S.ClientGUID"));
    QList<TSurveyorItem> items;
    while (q.next())
        items.append({q.value(0).toString(), SurveyorDisplayText(q.value(1).toString(), q.value(2).toString())});
    // Ordered here so that both engines give one order.
    std::stable_sort(items.begin(), items.end(), [](const TSurveyorItem& a, const TSurveyorItem& b) {
        // Firms with equal texts keep the order in which the query gave them.
        return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
    });
    return items;
}

QString SurveyFinalisedComment(const QString& firmText, const QDate& finalDate, const QTime& finalTime)
{
    // One arg call fills all three places at once, so a %2 inside the firm's text is not replaced.
    return QStringLiteral("Survey by \"%1\" finalised for %2 at %3")
        .arg(firmText, finalDate.toString(QStringLiteral("dd/MM/yyyy")), finalTime.toString(QStringLiteral("hh:mm")));
}

QString SurveyCaption(const QString& houseAddress)
{
    // Works on a copy, as replace changes its string.
    return QStringLiteral("Survey: ") + QString(houseAddress).replace(QStringLiteral("\r\n"), QStringLiteral(", "));
}

TSurveyPostPlan PrepareSurveyPost(const TDataSet& surveys, const TSurveyPostContext& c)
{
    TSurveyPostPlan plan;
    const TField& date = surveys.FieldByName(QStringLiteral("FinalDate"));
    const TField& time = surveys.FieldByName(QStringLiteral("FinalTime"));
    const TField& accompanied = surveys.FieldByName(QStringLiteral("AccompaniedBy"));
    auto changed = [](const TField& f) { return !fieldValuesEqual(f.DataType(), f.OldValue(), f.AsVariant()); };
    const bool when = changed(date) || changed(time);
    // Editing just the notes, say, leaves history and diary alone.
    if (!when && !changed(accompanied))
        return plan;
    if (when) {
        TEventParams e;
        e.HouseGUID = c.HouseGUID;
        e.EventType = etProperty;
        e.Comments = SurveyFinalisedComment(c.FirmText, date.AsDate(), time.AsTime());
        plan.Event = e;
    }
    // The event stays in the plan without a diary.
    if (!c.DiaryExists)
        return plan;
    TAppointmentRequest& r = plan.Appointment.Request;
    // The defaults come first, or they would overwrite the fields below.
    r = c.Defaults;
    r.ParentGUID = surveys.FieldByName(QStringLiteral("GUID")).AsString();
    r.AppointType = QStringLiteral("S");
    r.HouseGUID = c.HouseGUID;
    r.User = accompanied.AsString();
    // A survey without a final date has nothing to diarise: its appointment goes.
    if (r.User.isEmpty() || date.IsNull()) {
        // The request already names the survey, so its appointment can be found.
        plan.Appointment.Action = TDiaryAction::Remove;
        return plan;
    }
    // Without a time the appointment starts at 00:00.
    r.Start = QDateTime(date.AsDate(), time.IsNull() ? QTime(0, 0) : time.AsTime());
    r.Subject = SurveyCaption(c.HouseAddress);
    r.Notes = MeetAtPropertyText(c.VendorName, c.HouseAddress);
    plan.Appointment.Action = TDiaryAction::Keep;
    return plan;
}

} // namespace hlm
