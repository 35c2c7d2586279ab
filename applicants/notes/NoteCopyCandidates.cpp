/*
 * Builds one of three queries, for a chain, for applicants or for properties, and turns its rows
 * into a list that holds each GUID once. All three select the same seven columns in the same
 * order, because a single loop reads them by position. The matched-only condition is a subquery
 * from linkedTo, added before the ORDER BY, with fromGUID bound once for each of its placeholders.
 */
#include "applicants/notes/NoteCopyCandidates.h"

#include "platform/db/Sql.h"

#include <QSet>
#include <QSqlQuery>

namespace hlm {

namespace {

// The records seen with the other record in a viewing, an offer or a match.
QString linkedTo(const QString& column, const QString& other)
{
    // The column names are put into the SQL text itself, so they must be constants from the code;
    // the GUIDs stay bound values. There are three placeholders, so the caller binds three.
    // Duplicates kept by UNION ALL do no harm inside IN.
    return QStringLiteral("(SELECT %1 FROM Viewings WHERE %2 = ? UNION ALL SELECT %1 FROM Offers WHERE %2 = ? "
                          "UNION ALL SELECT %1 FROM Matches WHERE %2 = ?)")
        .arg(column, other);
}

} // namespace

QList<TNoteCopyCandidate> NoteCopyCandidates(QSqlDatabase& db, bool forApplicants, bool forChain,
                                             const QString& fromGUID, bool matchedOnly)
{
    QString select;
    QVariantList values;
    if (forChain) {
        // The left joins keep a chain property that has no vendor, with surname and initials
        // empty. fromGUID is bound twice: to find the chain, and to leave the property itself out.
        select = QStringLiteral(
            "SELECT H.\"GUID\", C.Surname, C.Initials, H.Address_HouseNo, H.Address_Street, H.Address_Town, "
            "H.AddressStringLower FROM Chain CH JOIN Houses H ON H.\"GUID\" = CH.OrigHouseGUID "
            "LEFT JOIN Vendors V ON V.HouseGUID = H.\"GUID\" LEFT JOIN Clients C ON C.\"GUID\" = V.ClientGUID "
            "WHERE CH.HouseGUID = ? AND H.\"GUID\" <> ? AND H.Archived = FALSE "
            "ORDER BY H.Address_Street, H.Address_HouseNo, H.Address_Town");
        values = {fromGUID, fromGUID};
    } else if (forApplicants) {
        select = QStringLiteral(
            "SELECT P.\"GUID\", C.Surname, C.Initials, C.Address_HouseNo, C.Address_Street, C.Address_Town, "
            "C.NameAndAddressString FROM Prospects P JOIN Clients C ON C.\"GUID\" = P.ClientGUID "
            "WHERE P.Archived = FALSE");
        if (matchedOnly) {
            // Finds applicants by property: ProspGUID is selected where HouseGUID is fromGUID.
            select += QStringLiteral(" AND P.\"GUID\" IN ") + linkedTo(QStringLiteral("ProspGUID"), QStringLiteral("HouseGUID"));
            values = {fromGUID, fromGUID, fromGUID};
        }
        select += QStringLiteral(" ORDER BY C.Address_Street, C.Address_HouseNo, C.Address_Town");
    } else {
        // The inner joins leave out a property without a vendor or client. One with two vendors
        // comes back as two rows.
        select = QStringLiteral(
            "SELECT H.\"GUID\", C.Surname, C.Initials, H.Address_HouseNo, H.Address_Street, H.Address_Town, "
            "H.AddressStringLower FROM Houses H JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
            "JOIN Clients C ON C.\"GUID\" = V.ClientGUID WHERE H.Archived = FALSE");
        if (matchedOnly) {
            // The same subquery with the columns exchanged, since fromGUID is an applicant here.
            select += QStringLiteral(" AND H.\"GUID\" IN ") + linkedTo(QStringLiteral("HouseGUID"), QStringLiteral("ProspGUID"));
            values = {fromGUID, fromGUID, fromGUID};
        }
        select += QStringLiteral(" ORDER BY H.Address_Street, H.Address_HouseNo, H.Address_Town");
    }
    QList<TNoteCopyCandidate> out;
    QSet<QString> seen;
    QSqlQuery q = sql::exec(db, select, values);
    while (q.next()) {
        const QString guid = q.value(0).toString();
        // The first row for a GUID wins, whatever its letter case. A property with two vendors is
        // listed once, under the vendor whose row came first.
        if (seen.contains(guid.toUpper()))
            continue;
        seen.insert(guid.toUpper());
        out << TNoteCopyCandidate{guid,
                                  q.value(1).toString(),
                                  q.value(2).toString(),
                                  q.value(3).toString(),
                                  q.value(4).toString(),
                                  q.value(5).toString(),
                                  q.value(6).toString()};
    }
    return out;
}

} // namespace hlm
