#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

namespace hlm {

// The database's own functions: StringReplace and OnlyNums for any SQL of the
// database (reports, custom queries), GetHyperLink for a property's web link and
// GetNextRef for reference numbers.
//
// SQLite keeps no stored routines: the functions are C functions registered on
// every connection, so each program calls RegisterSqliteRoutines() at start-up.
// PostgreSQL gets them as SQL functions made by CreateStoredRoutines().

// aStr with every occurrence of findstr replaced by replacestr, left to right,
// each occurrence once (text put in by a replacement is not searched again, so a
// findstr inside replacestr cannot loop). An empty findstr changes nothing.
QString StringReplace(const QString& aStr, const QString& findstr, const QString& replacestr);

// The characters 0 to 9 of aStr, in order.
QString OnlyNums(const QString& aStr);

// Registers StringReplace, OnlyNums and GetHyperLink on every SQLite connection
// opened from now on. GetNextRef is not an SQL function on SQLite: a write from
// inside a reading statement cannot take the write lock safely there; the C++
// GetNextRef below is the one way to take a number on both engines.
void RegisterSqliteRoutines();

// PostgreSQL: drops and makes StringReplace, OnlyNums, GetHyperLink and GetNextRef,
// in this order. SQLite: nothing is stored (see RegisterSqliteRoutines).
void CreateStoredRoutines(QSqlDatabase& db);

// The web link of the property whose HouseRef is aHRef, through the database's
// GetHyperLink function; the empty text when no link setting applies.
QVariant GetHyperLink(QSqlDatabase& db, const QString& aHRef);

// Adds 1 to MaxRefs.RefNo of the row whose Tbl is thisTbl and returns the new
// value, in one statement, so two connections never receive the same number;
// nothing when there is no such row.
std::optional<int> GetNextRef(QSqlDatabase& db, const QString& thisTbl);

} // namespace hlm
