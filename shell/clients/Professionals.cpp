/*
 * Keeps the lists of professionals, where a link row in a table chosen by category points at a
 * client row. The category passes through linkTable for most statements, which stops unknown
 * categories with a DbError before any SQL runs. Links are found or written by
 * EnsureProfessionalLink, cloned together with their client, and loaded into pickers as
 * TProfessionalName entries. A new professional is made in the client window, and its outcome is
 * then turned back into a link GUID.
 */
#include "shell/clients/Professionals.h"

#include "shell/clients/ClientLookup.h"
#include "shell/clients/ClientRecord.h"
#include "shell/clients/ClientRules.h"
#include "shell/clients/ContactEntries.h"
#include "platform/db/DbError.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "TableNames.h"

#include <QComboBox>

#include <QSqlQuery>

namespace hlm {

namespace {

// The category's link table, as a statement writes it; DbError for other categories.
QString linkTable(int category)
{
    const QString table = ProfessionalTable(category);
    if (table.isEmpty())
        throw DbError(QStringLiteral("Client category %1 has no list of professionals.").arg(category));
    // A table name cannot be bound as a parameter, so it is put into the statement text as a
    // quoted identifier.
    return sql::ident(table);
}

// Reads by position: link GUID, client GUID, name, company, important. Both queries that feed it
// must select their columns in this order.
QList<TProfessionalName> readNames(QSqlQuery& q)
{
    QList<TProfessionalName> list;
    while (q.next()) {
        TProfessionalName n;
        n.LinkGUID = q.value(0).toString();
        n.ClientGUID = q.value(1).toString();
        n.ClientName = q.value(2).toString();
        n.Company = q.value(3).toString();
        n.Important = q.value(4).toBool();
        list << n;
    }
    return list;
}

} // namespace

// The category is checked first, so one that is not a professional's gives an empty caption
// instead of its look-up caption.
QString ProfessionalsCaption(int category)
{
    return IsProfessionalCategory(category) ? ClientLookupCaption(category) : QString();
}

QString ProfessionalNoun(int category)
{
    switch (category) {
    case ccEstateAgent:
        return QStringLiteral("estate agent");
    case ccSolicitor:
        return QStringLiteral("solicitor");
    case ccSurveyor:
        return QStringLiteral("surveyor");
    default:
        return {};
    }
}

// If a client has several link rows, the one with the earliest AmendDateTime is taken. No row
// gives an empty string.
QString FindProfessionalLink(QSqlDatabase& db, int category, const QString& clientGUID)
{
    return sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM %1 WHERE ClientGUID = ? ORDER BY AmendDateTime LIMIT 1")
                               .arg(linkTable(category)),
                       {clientGUID})
        .toString();
}

QString EnsureProfessionalLink(db::Unit& unit, int category, const QString& clientGUID)
{
    // A client chosen again (an existing one taken in the duplicate check) keeps its
    // one link row rather than appearing twice in the list.
    const QString existing = FindProfessionalLink(unit.db(), category, clientGUID);
    // Calling again for the same client and category therefore returns the same GUID and writes
    // nothing.
    if (!existing.isEmpty())
        return existing;
    const QString guid = NewGuid();
    sql::exec(unit.db(), QStringLiteral("INSERT INTO %1 (\"GUID\", ClientGUID) VALUES (?, ?)").arg(linkTable(category)),
              {guid, clientGUID});
    return guid;
}

// Each query stops at the first reference found, and the answer is whether any value came back,
// not what it is. An unknown category gives false here, where the functions using linkTable throw.
bool ProfessionalInUse(QSqlDatabase& db, int category, const QString& linkGUID)
{
    QString sql;
    switch (category) {
    case ccEstateAgent:
        sql = QStringLiteral("SELECT 1 FROM Clients WHERE EstateAgentGUID = ? LIMIT 1");
        break;
    case ccSolicitor:
        sql = QStringLiteral("SELECT 1 FROM Clients WHERE SolicitorGUID = ? LIMIT 1");
        break;
    case ccSurveyor:
        sql = QStringLiteral("SELECT 1 FROM Surveys WHERE SurveyorGUID = ? LIMIT 1");
        break;
    default:
        return false;
    }
    return sql::scalar(db, sql, {linkGUID}).isValid();
}

QString ProfessionalInUseWarning(int category)
{
    if (category == ccSurveyor)
        return QStringLiteral("This surveyor cannot be deleted as he/she has property surveys assigned");
    return QStringLiteral("This %1 cannot be deleted as he/she is assigned to a client").arg(ProfessionalNoun(category));
}

// Works in a unit of its own and commits it, unlike the functions that take the caller's unit. It
// does not ask ProfessionalInUse; that question belongs before the call.
void DeleteProfessionalLink(QSqlDatabase& db, int category, const QString& linkGUID)
{
    db::Unit unit(db);
    sql::exec(unit.db(), QStringLiteral("DELETE FROM %1 WHERE \"GUID\" = ?").arg(linkTable(category)), {linkGUID});
    unit.commit();
}

QString CloneProfessional(db::Unit& unit, int category, const QString& linkGUID, const QString& clientRef)
{
    // The link's GUID is resolved to its client first, because the data to copy is in the client
    // row.
    const QString source =
        sql::scalar(unit.db(), QStringLiteral("SELECT ClientGUID FROM %1 WHERE \"GUID\" = ?").arg(linkTable(category)),
                    {linkGUID})
            .toString();
    if (source.isEmpty())
        return {};
    const QString client = NewGuid();
    // One list serves both the INSERT and the SELECT, so the columns cannot get out of step.
    // Important is copied here, while CopyClientForAnotherParty sets it to false.
    const QString copied = QStringLiteral(
        "Company, UserCategory, Category, \"Address\", Address_HouseNo, Address_Street, Address_Line1, Address_Line2, "
        "Address_Town, Address_County, Address_PostCode, Address_Country, Longtitude, Latitude, Important");
    const int rows = sql::execAffected(unit.db(),
                                       QStringLiteral("INSERT INTO Clients (\"GUID\", ClientRef, %1) "
                                                      "SELECT ?, ?, %1 FROM Clients WHERE \"GUID\" = ?")
                                           .arg(copied),
                                       {client, clientRef, source});
    // No row was inserted when the link points at a client that does not exist; stopping here
    // avoids writing contact entries and a link for a client that was never made.
    if (rows == 0)
        return {};
    CopyContactEntries(unit, source, client);
    // The client's GUID is new, so no link can exist for it yet and this writes one.
    return EnsureProfessionalLink(unit, category, client);
}

// In SQL, joining NULL to text gives NULL, so COALESCE drops a missing part together with its
// separator: Smith, J and Mr give "Smith, J Mr", and without initials "Smith, Mr". Links whose
// client row is missing are left out by the join.
QList<TProfessionalName> LoadProfessionalNames(QSqlDatabase& db, int category)
{
    QSqlQuery q = sql::exec(
        db, QStringLiteral("SELECT L.\"GUID\", C.\"GUID\", COALESCE(C.Surname || ', ', '') || "
                           "COALESCE(C.Initials || ' ', '') || COALESCE(C.Salutation, ''), C.Company, C.Important "
                           "FROM %1 L JOIN Clients C ON C.\"GUID\" = L.ClientGUID ORDER BY C.\"GUID\"")
                .arg(linkTable(category)));
    return readNames(q);
}

// ClientName carries the name-and-address text here, not the name built by LoadProfessionalNames.
// A NULL Important falls to the ELSE branch and sorts with the unimportant ones.
QList<TProfessionalName> LoadProfessionalPicks(QSqlDatabase& db, int category)
{
    QSqlQuery q = sql::exec(
        db, QStringLiteral("SELECT L.\"GUID\", C.\"GUID\", C.NameAndAddressString, C.Company, C.Important "
                           "FROM %1 L JOIN Clients C ON C.\"GUID\" = L.ClientGUID "
                           "ORDER BY CASE WHEN C.Important THEN 0 ELSE 1 END, C.NameAndAddressString")
                .arg(linkTable(category)));
    return readNames(q);
}

void FillProfessionalPicker(QComboBox* combo, QSqlDatabase& db, int category)
{
    combo->clear();
    // The blank item carries an empty QVariant, so choosing it reads back as an empty GUID,
    // meaning no professional.
    combo->addItem(QString(), QVariant());
    for (const TProfessionalName& n : LoadProfessionalPicks(db, category))
        combo->addItem(n.ClientName, n.LinkGUID);
}

// The createProfessionalLink flag asks the client window for the link row; ProfessionalLinkOf
// looks it up afterwards.
TClientRequest NewProfessionalRequest(QWidget* owner, int category)
{
    return {.owner = owner, .owningForm = owner, .category = category, .createProfessionalLink = true};
}

QString ProfessionalLinkOf(QSqlDatabase& db, int category, const TClientOutcome& outcome)
{
    // Going to an existing client counts as well as OK. A window left any other way, or an outcome
    // without a client, gives no link.
    if (!(outcome.accepted || outcome.goToInstead) || outcome.clientGUID.isEmpty())
        return {};
    return FindProfessionalLink(db, category, outcome.clientGUID);
}

// The window's outcome is passed straight on, so the link is read from the database after the
// window has returned.
QString NewProfessionalFromPicker(QWidget* owner, QSqlDatabase& db, int category)
{
    return ProfessionalLinkOf(db, category, ModuleRegistry::instance().open(NewProfessionalRequest(owner, category)));
}

} // namespace hlm
