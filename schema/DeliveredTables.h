#pragma once

#include "schema/Catalogue.h"

#include <QSqlDatabase>
#include <QStringList>

namespace hlm {

class UpdateProgress;

// The reference tables that come with an installation rather than from the
// catalogue: Portals, RMClasses, RDesign and the report designer's data dictionary
// (rbTable, rbField, rbJoin). Each missing one is created from its data file and
// seeded, in one transaction; an existing one is left as it is, since the agency
// may have edited it. Returns the names of the tables created.
QStringList CreateDeliveredTables(QSqlDatabase& db, UpdateProgress* progress = nullptr,
                                  const Catalogue& delivered = Catalogue::delivered());

} // namespace hlm
