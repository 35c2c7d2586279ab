#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

class TMemTable;

// The list of the property window: one row per property of the mode (archived
// or current) that has a vendor row and a vendor client, ordered by address.
// The columns of the list, in one query with the archive flag bound.
QString HouseListSql();
// Reads the list in one query into the memory table, replacing its rows (the
// table takes the query's columns the first time).
void LoadHouseList(TMemTable& list, QSqlDatabase& db, bool archived);

} // namespace hlm
