#pragma once

#include "Catalogue.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class Dialect;

// A table's structure as the engine reports it: what two tables are compared by.
struct LiveColumn {
    QString name;         // as stored (PostgreSQL folds unquoted names to lower case)
    QString type;         // the declared type (SQLite) or the engine's type name (PostgreSQL)
    bool notNull = false;
    QString defaultExpr;  // as the engine keeps it
    bool autoInc = false; // a never-reused counter
    bool primaryKey = false;
    bool operator==(const LiveColumn&) const = default;
};

struct LiveIndex {
    QString name;         // without the prefix of the copy it was read from
    QStringList columns;
    bool operator==(const LiveIndex&) const = default;
};

struct TableStructure {
    QList<LiveColumn> columns;
    QList<LiveIndex> indexes;

    const LiveColumn* column(const QString& name) const; // exact name
    const LiveColumn* columnIgnoringCase(const QString& name) const;
    // Equal when both have the same columns (type, default, not-null, counter) and
    // the same indexes, in any order.
    bool sameAs(const TableStructure& other) const;
    // What would change going from this structure to target, one line per item.
    QStringList differences(const TableStructure& target) const;
};

// Reads the structure of the table, or of one of its copies: prefix "" for the
// table itself, kScratchPrefix for the scratch copy (a temporary table).
TableStructure readTableStructure(QSqlDatabase& db, const Dialect& dialect, const TableDef& table,
                                  const QString& prefix = {});

// The name a column has in the engine's catalogue (PostgreSQL folds bare names).
QString storedName(const Dialect& dialect, const QString& name, bool quoted);

// True when the table has the column (ignoring case); for the migrations that add
// columns to an older table before it is restructured.
bool columnExists(QSqlDatabase& db, const Dialect& dialect, const TableDef& table, const QString& column);

} // namespace hlm
