#pragma once

#include "applicants/matching/MatchEngine.h"

namespace hlm {

class TGrid;
class TMatchListTable;

// The match list on a grid as the results window and the inclusions dialog
// show it: "Inc" (editable when incEditable), "Sent", "Property", "Applicant",
// "Ask Price" or "Max Price" as the run decided, the footers counting
// properties, applicants and vendors and the ticks (drawn without their sign),
// grouped as the run decided.
void SetUpMatchGrid(TGrid& grid, TMatchListTable& list, const TMatchList& found, bool incEditable = true);
// Groups the list as the run decided, hiding the column grouped on.
void GroupMatchGrid(TGrid& grid, TMatchGrouping grouping);

} // namespace hlm
