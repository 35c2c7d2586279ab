#pragma once

#include "applicants/matching/MatchCriteria.h"

namespace hlm {

class THWDataModule;
struct TClassifications;
class TPickList;

// The settings of a run as the data module holds them: the tolerances (kept
// there as factors) as whole percentages, the user's right, this branch, the
// named classes with their values and the sales search areas.
TMatchSettings MatchSettingsOf(const THWDataModule& dm);
QMap<int, QList<int>> NamedClasses(const TClassifications& classes);

} // namespace hlm
