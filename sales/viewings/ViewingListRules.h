#pragma once

#include "platform/db/SqlFragment.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace hlm {
class TPickList;
namespace db {
class TGuidListTable;
class Unit;
} // namespace db
} // namespace hlm

namespace hlm::viewings {

// Blank-joined parts of a name, each left out when empty or null, as SQL text.
QString JoinedNameSql(const QStringList& parts);
// "Salutation FirstNames-or-Initials Surname" of the client alias.
QString ClientNameSql(const QString& alias);
// "Surname FirstNames-or-Initials Salutation" of the client alias.
QString ClientNameSurnameFirstSql(const QString& alias);

// --- automatic e-mail errors --------------------------------------------------
// One row per failed automatic e-mail: a vendor row (IsVend 1) for each
// AutomatedViewings row with a vendor error whose property has a vendor, an
// applicant row (IsVend 0) for each with an applicant error; Date,
// VClientGUID, PClientGUID, ViewingGUID, NameAndAddressString, Email (the
// client's first e-mail entry, the default one first), ErrorMsg, ThisGUID (the
// property or the applicant) and AVGUID; newest viewing first.
SqlFragment AVErrorsSelect();
// Empties the vendor's or the applicant's error of one AutomatedViewings row;
// its sent times stay.
void ClearViewingEmailError(db::Unit& unit, const QString& avGUID, bool vendor);

// --- the viewing book -----------------------------------------------------------
enum class TBookDate { Entered, Viewing };
// Every viewing with its property, vendor row, vendor client, applicant and
// applicant's client whose date entered (or viewing date) lies from from to to,
// both inclusive, ordered by that date and the time.
SqlFragment ViewingBookSelect(const QDate& from, const QDate& to, TBookDate appliedTo);

// The applicant's own status as the lists print it: the pick list's caption of
// the value, "Unknown" for any other value (null included).
QString AppStatusText(const TPickList& ownStatus, const QVariant& value);

// The viewings of a list table (filled by the caller on the same connection)
// with what the viewing reports print: the viewing's columns, ProspName,
// VendName, the GUIDs of both clients (ProspClientGUID, VendClientGUID),
// AddressStringLower, AppNameAndAddressString, Negotiator and AppNeg
// (initials), AppBranch and VendBranch (branch names), Accompanee and
// AppMadeBy (user names), OwnStatusInt, SpokenToMortgageAdvisor and
// MortgageRequired. Ordered as asked, else in no particular order.
enum class TReportOrder { None, PropertyThenApplicant, ApplicantThenProperty };
QString ViewingReportSelect(const db::TGuidListTable& list, TReportOrder order = TReportOrder::None);

// A client's contact entries as report lines: "kind  address  detail" per
// entry, by kind, then default first.
QStringList ContactLines(QSqlDatabase& db, const QString& clientGUID);

} // namespace hlm::viewings
