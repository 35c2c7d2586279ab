#pragma once

#include "property/record/AppointmentPlan.h"
#include "shell/data/LogParams.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <optional>

namespace hlm {

class TDataSet;

// A surveying firm as its picker shows it.
struct TSurveyorItem {
    QString GUID;
    QString Text;
};
// "Surname,Company" when the client has a surname, else the company.
QString SurveyorDisplayText(const QString& surname, const QString& company);
// Every surveying firm, ordered by its text.
QList<TSurveyorItem> SurveyorsList(QSqlDatabase& db);

// Survey by "Firm" finalised for 01/07/2026 at 10:30
QString SurveyFinalisedComment(const QString& firmText, const QDate& finalDate, const QTime& finalTime);
// "Survey: " and the property's address on one line.
QString SurveyCaption(const QString& houseAddress);

// What saving the current survey writes besides the row: the event of a new
// final appointment and the survey's diary appointment.
struct TSurveyPostPlan {
    std::optional<TEventParams> Event;
    TAppointmentPlan Appointment;
};
struct TSurveyPostContext {
    QString HouseGUID;
    QString HouseAddress;
    QString VendorName;
    QString FirmText;
    bool DiaryExists = false;
    TAppointmentRequest Defaults;
};
// Read from the survey being posted (its values before and after the edit).
TSurveyPostPlan PrepareSurveyPost(const TDataSet& surveys, const TSurveyPostContext& c);

} // namespace hlm
