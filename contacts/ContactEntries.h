#pragma once

#include "HLMTypes.h"
#include "Unit.h"

#include <QString>

namespace hlm {

// Copies a client's contact entries (kind, number, detail, preferred time; not the
// preferred mark) to another client, inside the caller's unit.
void CopyContactEntries(db::Unit& unit, const QString& fromClientGUID, const QString& toClientGUID);

} // namespace hlm
