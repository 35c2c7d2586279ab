#pragma once

#include "contacts/api/ClientWindow.h"
#include "platform/db/Unit.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class QComboBox;

namespace hlm {

// The lists of outside professionals: a link row of EstateAgents, Solicitors or
// Surveyors (category 1, 2, 3) points at the client row that holds the name, firm,
// address and contact entries. Other rows refer to the link row, never to its client.

// "Estate Agents", "Solicitors", "Surveyors".
QString ProfessionalsCaption(int category);
// "estate agent", "solicitor", "surveyor".
QString ProfessionalNoun(int category);

// The link row of the client in the category's table, written when there is none
// yet; returns its GUID. Inside the caller's unit.
QString EnsureProfessionalLink(db::Unit& unit, int category, const QString& clientGUID);
// The link row of the client; empty when there is none.
QString FindProfessionalLink(QSqlDatabase& db, int category, const QString& clientGUID);

// Whether anything refers to the link row: a client's EstateAgentGUID or
// SolicitorGUID, a survey's SurveyorGUID. Database errors reach the caller.
bool ProfessionalInUse(QSqlDatabase& db, int category, const QString& linkGUID);
// The warning when it is.
QString ProfessionalInUseWarning(int category);
// Deletes the link row; its client stays.
void DeleteProfessionalLink(QSqlDatabase& db, int category, const QString& linkGUID);

// A copy of the link's client for another person of the same firm: a new client with
// the reference, the firm's company, user category, category, address with position
// and VIP mark (no names), copies of its contact entries, and a link row for it, all
// inside the caller's unit. Returns the new link row's GUID (empty when the link row
// has no client).
QString CloneProfessional(db::Unit& unit, int category, const QString& linkGUID, const QString& clientRef);

// One entry of a list, for the lists' names and the pickers.
struct TProfessionalName {
    QString LinkGUID;
    QString ClientGUID;
    QString ClientName; // "Surname, Initials Title", parts left out when missing
    QString Company;
    bool Important = false;
};
// Every link row of the category with its client's names, ordered by ClientGUID.
QList<TProfessionalName> LoadProfessionalNames(QSqlDatabase& db, int category);
// The pickers' list: the link rows with their clients' name-and-address text, the
// important ones first, then by that text.
QList<TProfessionalName> LoadProfessionalPicks(QSqlDatabase& db, int category);

// A picker of the professionals of a category (1 estate agents, 2 solicitors, 3
// surveyors): a blank item, then the link rows by name, each holding its GUID.
void FillProfessionalPicker(QComboBox* combo, QSqlDatabase& db, int category);

// The client record for a new professional of the category, with its link row.
TClientRequest NewProfessionalRequest(QWidget* owner, int category);
// The link row's GUID of the professional a client record ended on (with OK or
// by going to an existing client), or empty when none.
QString ProfessionalLinkOf(QSqlDatabase& db, int category, const TClientOutcome& outcome);
// The client record for a new professional, opened through the module registry:
// the new link row's GUID, or empty when none was made.
QString NewProfessionalFromPicker(QWidget* owner, QSqlDatabase& db, int category);

} // namespace hlm
