#pragma once

#include "platform/db/SqlFragment.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm::db {
class TGuidListTable;
}

namespace hlm::lookups {

// --- solicitors instructed ----------------------------------------------------
// Which sales: the buyers' side, the vendors' side, and for the vendors the
// properties of a list (a temporary table the caller filled on the query's
// connection; none: every property not archived).
struct TSolicitorsChoice {
    bool applicants = true;
    bool vendors = true;
    const db::TGuidListTable* houses = nullptr;
};
// Rows AppVend (2 applicant, 1 vendor), Client, Property, InstructionDate,
// SaleStatusInt (0 on applicant rows), SolicitorCompany, SolicitorName; by
// Client. An applicant row for each applicant not archived who is the
// purchaser of a property and whose client has a solicitor; a vendor row for
// each vendor whose solicitor (its own, else its client's) exists.
SqlFragment SolicitorsInstructedSelect(const TSolicitorsChoice& choice);

// --- the caller look-up ------------------------------------------------------
// A property or applicant linked to the caller's client.
struct TCallerRow {
    QString GUID;
    bool Archived = false;
    bool IsProp = false;
    QString Ref;
    QString Address;
};
// The caption of a client category as the caller look-up shows it ("Existing
// Client", "Estate Agent"... "Others"); empty for any other value.
QString CallerCategoryText(int category);
// The client's name as the look-up shows it: a plain client's full name; a
// professional's name with its company after ", " (the company alone without a
// name); empty for an unknown category or client.
QString CallerName(QSqlDatabase& db, const QString& clientGUID, int category);
// The properties, then the applicants, linked to the client by its category:
// 0 as vendor or applicant (archived ones too), 1 the applicants it is estate
// agent of, 2 the properties and applicants it acts for as solicitor, 3 the
// properties it surveyed, 4 its let properties; none for other categories.
// Archived records only for category 0.
QList<TCallerRow> CallerRows(QSqlDatabase& db, const QString& clientGUID, int category);

} // namespace hlm::lookups
