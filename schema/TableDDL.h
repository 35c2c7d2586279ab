#pragma once

#include "schema/Catalogue.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace hlm {

class Dialect;

// Prefixes of the two working copies of a table: the scratch copy that an existing
// table is compared with (a temporary table of the connection), and the new table
// that a restructure fills before it takes the old one's place.
inline const QString kScratchPrefix = QStringLiteral("hlm_scratch_");
inline const QString kRebuildPrefix = QStringLiteral("hlm_new_");

// The SQL type of a column on an engine, without name and default. AUTOINC and
// RECREV columns have whole definitions instead (see columnDefinition).
QString columnTypeSql(const ColumnDef& column, const Dialect& dialect);

// The default as an SQL expression of the engine; empty when the column has none.
QString defaultSql(const ColumnDef& column, const DefaultValue& value, const Dialect& dialect, QSize screen);

// "name type [DEFAULT x]"; scratchDefaults picks the defaults of the scratch copy.
QString columnDefinition(const ColumnDef& column, const Dialect& dialect, QSize screen, bool scratchDefaults);

// The column list of CREATE TABLE, without the parentheses.
QString columnList(const TableDef& table, const Dialect& dialect, QSize screen, bool scratchDefaults);

// CREATE INDEX statements of the table, made on the table named sqlTable; the index
// names get the prefix in front (the scratch copy's are kept apart so).
QStringList indexStatements(const TableDef& table, const Dialect& dialect, const QString& sqlTable,
                            const QString& prefix = {});

// The row-version trigger of a table with RecRv (empty list when it has none).
QStringList rowVersionStatements(const TableDef& table, const Dialect& dialect);

// The statements that make a new table: the table, its indexes, its row-version
// trigger and its default rows.
QStringList createStatements(const TableDef& table, const Dialect& dialect, QSize screen);

// The statements that make the scratch copy of an existing table (temporary, no rows).
QStringList scratchStatements(const TableDef& table, const Dialect& dialect, QSize screen);

// The table a restructure fills: the scratch copy's columns, a permanent table.
QString rebuildTableStatement(const TableDef& table, const Dialect& dialect, QSize screen);

// "ALTER TABLE T ADD COLUMN ..." for a column declared as in a catalogue file
// ("HouseGUID GUID", "RefNo INTEGER DEFAULT 0"): for the migrations that add the new
// columns of an older table before it is restructured. Throws CatalogueError for a
// declaration the catalogue would refuse, and for AUTOINC and RECREV columns.
QString addColumnStatement(const TableDef& table, const QString& declaration, const Dialect& dialect);

} // namespace hlm
