#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hlm {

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

// A table (or a copy of it) as the dialect looks it up in the engine's catalogue.
struct LiveTableName {
    QString name;        // as the catalogue names it, with the copy's prefix
    QString sqlName;     // as written in SQL: bare, or in double quotes
    QString indexPrefix; // the copy's prefix, taken off its index names
    bool temporary = false;
};

// A type name as the engine reports it, in one spelling: upper case, no blanks
// around the brackets and commas.
QString normaliseType(QString t);
// The name without the copy's prefix (any case).
QString stripPrefix(const QString& name, const QString& prefix);

} // namespace hlm
