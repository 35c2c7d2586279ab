#pragma once

#include <QSqlDatabase>

namespace hlm {

// Two views for readers outside the system, made by the settings upgrade.

// Houses_View: every column of Houses in the table's order, except the row version
// and the columns whose names begin with "Search"; read from the table as it is
// when the view is made, so it follows a restructured table.
void CreateHousesView(QSqlDatabase& db);

// Telephones_View: for every client its ClientRef and the Address of its first
// telephone (DeviceType 1) as FirstTelephone, mobile (2) as FirstMobile and e-mail
// address (4) as FirstEmail.
void CreateTelephonesView(QSqlDatabase& db);

} // namespace hlm
