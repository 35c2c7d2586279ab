#pragma once

#include "platform/db/SqlFragment.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class TMemTable;
struct TClassifications;

// The applicant list: one row per applicant (current ones, or every one in the
// archive view) with its client's names and address, the last review date, and
// one Boolean column per property classification value (ClassValCCSS) telling
// whether the applicant wants it, so the list filters on wanted classifications
// without asking the database again.

// The statements, run in order on one connection: the applicants into a
// temporary table, the classification pivot over them, then the one query
// whose rows are the list (the last statement).
QList<SqlFragment> ApplicantListStatements(bool archive, const TClassifications& classes);
// Runs them and loads the result into the memory table in one pass, replacing
// its rows and columns.
void LoadApplicantList(TMemTable& list, QSqlDatabase& db, bool archive, const TClassifications& classes);

// The three ways the list is keyed, in the order of the tabs above it.
enum class TApplicantListKey { NameAndAddress = 0, FullName = 1, Ref = 2 };
struct TApplicantListKeying {
    QStringList shown;  // the key columns shown
    QStringList hidden; // the other key columns
    QString search;     // incremental search column
    QStringList sort;   // sorted ascending by these
};
TApplicantListKeying ApplicantListKeying(TApplicantListKey key);

namespace applist {
inline const QString Status = QStringLiteral("gAppsStatus");
inline const QString Archived = QStringLiteral("gAppsArchived");
inline const QString NameAndAddress = QStringLiteral("gAppsNameAndAddress");
inline const QString Surname = QStringLiteral("gAppsSurname");
inline const QString FirstNames = QStringLiteral("gAppsFirstNames");
inline const QString Ref = QStringLiteral("gAppsProspRef");
} // namespace applist

} // namespace hlm
