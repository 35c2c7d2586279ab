#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

// Whole records queued again for the branch exchange: one SyncLocal row of
// action 'F' (send every column of the row) for the record and for every row
// that hangs off it, table by table in a fixed order. The upload turns each into
// a change per column. A record queued twice is sent twice.
//
// Each routine clears the record's NeedsRefreshing flag and writes its rows in
// one transaction (all or nothing) on a session of its own, or inside the
// caller's transaction on db. Database errors reach the caller (DbError), as
// does a key that is not a GUID; an unknown key queues nothing.

// A property: its row, the vendor's client, letters (with their attachments,
// when letters travel with properties: Admin.SyncCustomerLetters), contact
// entries, landlord, and the property's own detail tables. When this database
// holds every branch, or there are fewer than two branches, only Houses,
// NewImages and PDFDocs.
void QueueHouseForSync(const QString& houseGUID);
void QueueHouseForSync(QSqlDatabase& db, const QString& houseGUID);

// An applicant: always whole, whatever the number of branches.
void QueueProspectForSync(const QString& prospectGUID);
void QueueProspectForSync(QSqlDatabase& db, const QString& prospectGUID);

} // namespace hlm
