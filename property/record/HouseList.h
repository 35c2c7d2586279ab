#pragma once

#include <QColor>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace hlm {

class TMemTable;

// The list of the property window: one row per property of the mode (archived
// or current) that has a vendor row and a vendor client, ordered by address.
// The columns of the list, in one query with the archive flag bound.
QString HouseListSql();
// Reads the list in one query into the memory table, replacing its rows (the
// table takes the query's columns the first time).
void LoadHouseList(TMemTable& list, QSqlDatabase& db, bool archived);

// The three ways the list is keyed, in the order of the tabs above it.
enum class THouseListKey { Address = 0, Vendor = 1, Reference = 2 };

// What one keying shows: the one key column among the address, vendor and
// reference columns (the other two are hidden), the column incremental search
// runs on, the column sorted ascending and the footer's count format.
struct THouseListKeying {
    QString shown;
    QStringList hidden;
    QString search;
    QString sort;
    QString footerFormat;
};
THouseListKeying HouseListKeying(THouseListKey key);

// Names of the list's columns that the keying and the window refer to.
namespace houselist {
inline const QString Colour = QStringLiteral("gHousesDBTableView1Color");
inline const QString Archived = QStringLiteral("gHousesDBTableView1Archived");
inline const QString Address = QStringLiteral("gHousesDBTableView1Address");
inline const QString Vendor = QStringLiteral("gHousesDBTableView1Vendor");
inline const QString HouseRef = QStringLiteral("gHousesDBTableView1HouseRef");
inline const QString AddressString = QStringLiteral("gHousesDBTableView1AddressString");
} // namespace houselist

// The strip colour of a list row: the colour of its status when it has one,
// white when the status is missing or has no colour.
QColor HouseStripColour(const QVariant& saleStatus, const std::function<QColor(int)>& statusColour);

} // namespace hlm
