#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class TMemTable;

// A list of portal identifiers as the settings keep them ("#5#,#12#," or
// "5,12"): the identifiers in their order, blanks and empty entries dropped.
QStringList PortalIdList(const QString& text);

// A portal the agency uploads to: its identifier (CUID) and name.
struct TPortal {
    int id = 0;
    QString name;
};
// The portals of the list that exist in Portals, ordered by name. Identifiers
// that are not numbers name no portal.
QList<TPortal> LoadUsedPortals(QSqlDatabase& db, const QStringList& ids);

// The properties on the web: not archived, uploaded, and available, sale agreed,
// available again or under offer, or completed, exchanged or completed and paid
// but still marked available on the web ("forced"). Each with its own portal
// list, or the agency's when it has none. Ordered by address.
struct TPortalListing {
    QString guid;
    QString address;
    QString portals;
    int status = 0;
    bool forced = false;
};
QList<TPortalListing> LoadPortalListings(QSqlDatabase& db, const QString& agencyPortals);

// The grid's rows: GUID, AddressStringLower, Portals, SaleStatusInt, Forced,
// then a boolean field per portal, PortalField(i) for the i-th portal, set
// where the row's list names it. Replaces the table's fields and rows.
QString PortalField(int index);
void FillPortalTable(TMemTable& table, const QList<TPortal>& portals, const QList<TPortalListing>& rows);

} // namespace hlm
