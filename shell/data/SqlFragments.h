#pragma once

#include "platform/db/SqlFragment.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace hlm {

class TDataSet;
class TPickList;
struct TClassifications;

// Runs statements one after the other on one connection, so that the temporary
// tables made by the first are there for the next. Throws DbError.
void ExecSqlFragments(QSqlDatabase& db, const QList<SqlFragment>& statements);

// Temporary tables of the matching and report queries. They keep their '#' and so
// are always written in double quotes (a bare name may not hold '#' on PostgreSQL);
// the texts below are already quoted.
inline const QString TempProspects = QStringLiteral("\"#Prospects\"");
inline const QString TempProspectsSC = QStringLiteral("\"#ProspectsSC\"");
inline const QString TempHouses = QStringLiteral("\"#Houses\"");
inline const QString TempSalesChasing = QStringLiteral("\"#SalesChasing\"");

// "CASE WHEN <column> = ? THEN ? ... END": the name of the value the column
// (from code) holds among values (number, name), every one bound; a null text
// when there are no values.
SqlFragment ValueNameCase(const QString& column, const QList<QPair<int, QString>>& values);

// Column names that matching and reports read back.
QString ClassValColumnName(int classID, int subID); // ClassVal0103
QString SearchColumnName(int searchID);             // Search007
QString SCDateColumnName(int milestoneKind);         // SCDate05V

// The classifications of the data module (classes and their values in the order
// loaded) and its SalesSearchCombo
// (the values are the IDs of the sales search definitions). A class without a name
// (null or empty ClassName) is not in use and gives no columns.

// Select-list items, each followed by ",": a Boolean ClassValCCSS per property class
// 1..10 and sub-class, true when ProspectsSC holds it for the applicant <alias>."GUID".
// With property (a dataset on a property row) only the sub-class the property has in
// each class (its ClassValNN above 0 and a known sub-class); without, every sub-class.
SqlFragment BuildProspectClassColumnsSQL(const TDataSet* property, const QString& alias,
                                         const TClassifications& classes);

// Appends the statements that make TempProspectsSC from ProspectsSC for the applicants
// of TempProspects ("GUID"), which the caller has made and filled on the same
// connection: ProspGUID, one Boolean ClassValCCSS per sub-class of every named class
// 1..10, and DumVal 0.
void AddProspectClassPivotSQL(QList<SqlFragment>& statements, const TClassifications& classes);

// Appends the statements that make TempHouses ("GUID" of every property not archived)
// and TempSalesChasing: HouseGUID, one date SCDateNNV per sales-chasing milestone
// kind (sub-classes of class -3, in the order loaded) holding the latest date set for
// it (dates at or before 30/12/1899, the empty date, count as not set), and DumVal 0.
void AddSalesChasingPivotSQL(QList<SqlFragment>& statements, const TClassifications& classes);

// Select-list items, each followed by ",": a Boolean SearchNNN per item of the sales
// search list, true when HousesSearch holds it for the property <alias>."GUID".
SqlFragment BuildHouseSearchColumnsSQL(const QString& alias, const TPickList& salesSearchCombo);

// The same over ProspectsSearch for the applicant <alias>."GUID". With property (a
// dataset on a property row with the SearchNNN columns), only the items whose column
// is false there.
SqlFragment BuildProspectSearchColumnsSQL(const TDataSet* property, const QString& alias,
                                          const TPickList& salesSearchCombo);

} // namespace hlm
