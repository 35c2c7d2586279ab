#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class UpdateProgress;
struct TableDef;

// Change capture for the branch exchange: a trigger on each exchanged table writes
// one SyncLocal row for a deleted row ('D') and one for every column an insert or
// update changed ('U'), while the writing connection's capture flag is on
// (CaptureFlag.h). On an insert or update the row's AmendDateTime becomes the
// current local time first, so it is reported too; a Houses change always reports
// HouseRef, a NewImages or PDFDocs change HouseGUID.
//
// PostgreSQL: one BEFORE INSERT OR UPDATE OR DELETE trigger "<Table>_Trigger" with
// a function of its own. SQLite has no combined trigger and cannot assign NEW, so
// the table gets three, "<Table>_Trigger_Insert", "_Update" and "_Delete", and the
// time stamp is an UPDATE of the row. The update trigger fires only for statements
// that set a column other than RecRv and AmendDateTime, so neither the row-version
// trigger's nor the stamp's own UPDATE is captured; the row version still goes up
// once per update.

// The tables captured when this database is one of several branch databases.
const QStringList& ExchangeTables();
// The tables captured when all branches share one database (or there is one branch).
const QStringList& SingleDatabaseTables();

// The list the triggers are made for. CustomerLetters and CustomerLettersAtt are
// captured only with syncCustomerLetters.
QStringList CaptureTables(bool allBranchesInOneDatabase, int branchCount, bool syncCustomerLetters);

// The columns of a table as the database has them, in their order, named as stored.
QStringList LiveColumnNames(QSqlDatabase& db, const TableDef& table);
// Whether the column is the table's row version, which is neither captured nor shown.
bool IsRowVersionColumn(const TableDef& table, const QString& column);

// Columns holding passwords or other secrets: never captured for the exchange.
bool IsCredentialColumn(const QString& table, const QString& column);

// The statements that make the capture trigger(s) of one table, from its columns
// as they are in the database; empty when the table is missing or has no column
// to capture.
QStringList CaptureTriggerStatements(QSqlDatabase& db, const QString& table);

// Step 16 of the Update run: drops the obsolete tables, makes the stored routines
// and the triggers of the chosen list, in one transaction.
void CreateRoutinesAndTriggers(QSqlDatabase& db, bool allBranchesInOneDatabase, int branchCount,
                               bool syncCustomerLetters, UpdateProgress& progress);

// Step 5: drops every capture trigger (never the row-version triggers), all in
// one transaction.
void DropAllTriggers(QSqlDatabase& db);

// The tables this database's settings capture: the settings row's flags and the
// number of branches, as the triggers of step 16 are chosen.
QStringList ConfiguredCaptureTables(QSqlDatabase& db);

// The tables of ConfiguredCaptureTables that lack any of their capture triggers.
// A run of Update that stopped after dropping them leaves them missing, and
// changes would then silently go unrecorded for the branch exchange.
QStringList TablesMissingCapture(QSqlDatabase& db);
bool CaptureTriggersInPlace(QSqlDatabase& db);

// "<Table>_Trigger" for every table that has capture triggers, sorted.
QStringList CaptureTriggerNames(QSqlDatabase& db);

} // namespace hlm
