#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm::db {

// A list of GUIDs of any length handed to a query as rows of a temporary table
// on the query's own connection, so that no statement carries more bound values
// than the engines take and no GUID is ever written into SQL text. The table
// has one column "GUID" (braced capitals, each GUID once); the query joins it or
// asks "x IN (SELECT "GUID" FROM <table>)". Made afresh on each Fill; it goes
// with the connection.
class TGuidListTable {
public:
    // name: the table as written in SQL, e.g. "\"#ViewingList\"".
    explicit TGuidListTable(QString name);

    // Empties (or makes) the table and fills it with guids; texts that are no
    // GUID are left out. Returns how many rows it holds.
    int Fill(QSqlDatabase& db, const QStringList& guids) const;
    // "column IN (SELECT "GUID" FROM <table>)".
    QString Condition(const QString& column) const;
    const QString& Name() const { return m_name; }

private:
    QString m_name;
};

} // namespace hlm::db
