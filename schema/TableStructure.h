#pragma once

#include "schema/Catalogue.h"
#include "platform/db/LiveStructure.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class Dialect;

// Reads the structure of the table, or of one of its copies: prefix "" for the
// table itself, kScratchPrefix for the scratch copy (a temporary table).
TableStructure readTableStructure(QSqlDatabase& db, const Dialect& dialect, const TableDef& table,
                                  const QString& prefix = {});

// How the dialect finds the table, or one of its copies (prefix as above), in the catalogue.
LiveTableName liveTableName(const TableDef& table, const QString& prefix = {});

// The name a column has in the engine's catalogue (PostgreSQL folds bare names).
QString storedName(const Dialect& dialect, const QString& name, bool quoted);

// True when the table has the column (ignoring case); for the migrations that add
// columns to an older table before it is restructured.
bool columnExists(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, const QString& column);

} // namespace hlm
