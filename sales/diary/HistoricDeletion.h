#pragma once

#include "platform/db/Unit.h"

#include <QDate>

namespace hlm::diary {

// Deletes every plain (non-recurring) diary entry starting before the day, in
// the caller's unit, whatever period the diary happens to show; series and
// their occurrences stay. Gives the number deleted.
int DeleteHistoricEntries(db::Unit& unit, const QDate& before);

} // namespace hlm::diary
