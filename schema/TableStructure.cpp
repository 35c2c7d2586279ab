/*
 * Connects a catalogue table, or a prefixed copy of it, with the dialect's reading of the live
 * database; columnExists reads the whole structure to answer for one column.
 */
#include "schema/TableStructure.h"

#include "platform/db/Database.h"
#include "schema/TableDDL.h"

namespace hlm {

TableStructure readTableStructure(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, const QString& prefix)
{
    return dialect.readTableStructure(db, liveTableName(table, prefix));
}

LiveTableName liveTableName(const TableDef& table, const QString& prefix)
{
    // The last value marks a temporary table: true for kScratchPrefix, false for the table itself
    // and for kRebuildPrefix.
    return {prefix + table.name, table.prefixedSqlName(prefix), prefix, prefix == kScratchPrefix};
}

QString storedName(const Dialect& dialect, const QString& name, bool quoted)
{
    return dialect.storedName(name, quoted);
}

bool columnExists(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, const QString& column)
{
    return readTableStructure(db, dialect, table).columnIgnoringCase(column) != nullptr;
}

} // namespace hlm
