#pragma once

#include "schema/Migrations.h"

#include <QSqlDatabase>
#include <QString>

namespace hlm {

class UpdateProgress;

// The pre-processing steps of an existing table, run before it is compared with
// the catalogue and restructured: older layouts linked rows by reference texts
// (HouseRef, ProspRef, ClientRef...), the current one by GUID columns, and the
// restructure drops the old columns with their data. So each step adds its new
// columns and fills them from the old ones while they still exist.
//
// A step runs when its marker column is missing, and adds that column, fills it
// and does the rest of its work in one transaction: a run stopped anywhere has
// either done the whole step (the marker is there) or none of it, and the next
// run does it then. A link whose old column or parent table is not in the
// database is added empty and no row is deleted for want of it.
//
// Returns true when the table has pre-processing steps (done now or before).
bool PreProcessOlderTable(const QString& table, QSqlDatabase& db, UpdateProgress& progress,
                          const UpdateRunState& state);

} // namespace hlm
