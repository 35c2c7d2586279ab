// The property window's filter: the filter window in front of its list and the
// user's default filter.
#include "property/record/HouseDet.h"

#include "shell/record/HouseFilterFrm.h"

namespace hlm {

void THouseDetailsForm::aTBFilterExecute()
{
    ShowListFilter(HouseFilter, this, TFilterListKind::Properties, ListGrid(), [this] { ApplyHouseFilter(); });
}

void THouseDetailsForm::ApplyHouseFilter()
{
    if (HouseFilter)
        HouseFilter->ApplyToGrid();
}

void THouseDetailsForm::LoadDefaultFilter()
{
    ApplyDefaultListFilter(ListGrid(), TFilterListKind::Properties);
}

} // namespace hlm
