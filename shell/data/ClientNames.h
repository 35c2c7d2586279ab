#pragma once

#include "shell/data/SqlFragments.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class TDataSet;

// The texts every window derives from the parties of a record: a person is one
// Clients row, linked to properties by Vendors/AddVendors and to applicants by
// Prospects/AddProspects. Each routine reads on a session of its own; database
// errors reach the caller; a GUID that matches nothing gives an empty result.
// Texts are trimmed of characters below 33 at both ends.

// The word for a contact entry's kind (DeviceType): "Phone", "Mobile", "Fax",
// "Email", "Pager", "DX", "Web"; empty for any other value.
QString ContactKindName(int deviceType);

// The name and address columns of a client joined under alias, each named
// prefix + column ("VendSalutation", ..., "VendCompany", "VendAddress"), for
// a report query.
QString ClientReportColumns(const QString& alias, const QString& prefix);
// The full name from such columns of the current row: salutation, first names
// (or initials) and surname; the first names alone when the rest is empty.
QString ClientReportName(const TDataSet& ds, const QString& prefix);

// A display name. Built from the given parts when salutation, initials and surname
// are not all empty, else from the Clients row of clientGUID, else empty. The given
// name is the first names, or the initials when there are none. Surname first:
// "Smith Jane"; otherwise "Mrs Jane Smith". A suffix follows as " (suffix)".
QString BuildClientName(const QString& salutation, const QString& initials, const QString& surname,
                        const QString& firstNames, const QString& suffix = {}, const QString& clientGUID = {},
                        bool surnameFirst = false);

// A vendor's full name: salutation, first names (or the initials when there
// are none) and surname, joined by single spaces, empty parts left out.
QString VendorFullName(const QString& salutation, const QString& firstNames, const QString& initials,
                       const QString& surname);

// The name line of a client (initials instead of first names when initialsOnly, or
// when there are no first names; not in the surname-first order), then with
// includeCompany the company on a line of its own, then with includeAddress the
// Address text. A part after an empty block stands alone (no leading line break).
// Lines are separated by CR LF.
QString GetClientAddressBlock(const QString& clientGUID, bool includeAddress, bool surnameFirst,
                              bool includeCompany, bool initialsOnly);

// Clients.Company; empty for an empty GUID.
QString GetClientCompany(const QString& clientGUID);

// "Mrs J Smith @ 12, High Street, AB1 2CD": each part with its separator left out
// when empty (the " @ " goes with the surname).
QString GetClientAtPropertyText(const QString& clientGUID, const QString& houseGUID);

// "Smith Jane, 12 high street..." of the property's (first) vendor: surname, first
// names or else initials, then the property's AddressStringLower; empty without a
// vendor or without that address.
QString GetVendorNameAndAddress(const QString& houseGUID);

// Clients.NameAndAddressString of the party's client: "P" an applicant (by its
// GUID), "V" the vendor of a property (by the property's GUID); empty otherwise.
QString GetPartyNameAndAddress(const QString& partyKind, const QString& recordGUID);

// Every client of a record: the primary one (the applicant's client, or the vendor's
// client of a property) when there is one, then the additional ones (AddProspects,
// AddVendors). Bind it as a list: sql::inList(column, n) with these values; an empty
// list selects nothing.
QStringList GetPartyClientGUIDList(bool applicant, const QString& recordGUID);
// The primary client alone, read on the caller's connection; empty when there is none.
QString GetPartyClientGUID(QSqlDatabase& db, bool applicant, const QString& recordGUID);
// The client of a party by its letter: 'P' an applicant (Prospects by its GUID),
// 'V' the main vendor of a property (Vendors by HouseGUID), 'E' an estate agent,
// 'L' a landlord, 'Y' a surveyor, 'S' a solicitor (each by its GUID). Empty for an
// empty GUID (no query), a party that does not exist, or any other letter.
QString GetPartyClientGUID(QSqlDatabase& db, char party, const QString& guid);
// The same on a session of its own.
QString GetPartyClientGUID(char party, const QString& guid);
// The statement those look-ups run for a party letter (one value: the GUID);
// null for any other letter.
const char* PartyClientSql(char party);

// The query listing contact entries (Telephones) of the parties, with the columns
// Detail (the entry's detail, or the client's first names and surname when it has
// none), OrigDetail, PrefTime (raised by 10 on the default entry), Whom, AppVend,
// ClientGUID, "GUID", DeviceType, "Address", "Default", ordered by AppVend, Whom,
// DeviceType:
//   only clientGUID given: that client's entries, "client", 0;
//   vendorClientGUID: "Primary" 1, the additional vendors of that client's properties
//     "Additional" 2; with professionals their solicitors, "Solicitor" 1 / 2;
//   applicantClientGUID: "Primary" 3, the additional applicants of that client's
//     applicants "Additional" 4; with professionals their solicitors, "Solicitor" 3 / 4,
//     and the estate agent of the applicant's client, "Estate Agent" 3.
SqlFragment BuildContactNumbersSQL(const QString& vendorClientGUID, const QString& applicantClientGUID,
                                   const QString& clientGUID, bool includeProfessionals);

} // namespace hlm
