// The applicant window's list filter: the shared list filter window in its
// applicant mode, and the user's default filter.
#include "applicants/record/ProspectDet.h"

#include "shell/record/HouseFilterFrm.h"

namespace hlm {

void TProspPurchaserForm::aTBFilterExecute()
{
    ShowListFilter(ProspectFilter, this, TFilterListKind::Applicants, ListGrid(), [this] { btnApplyFilterClick(); });
}

void TProspPurchaserForm::btnApplyFilterClick()
{
    if (ProspectFilter)
        ProspectFilter->ApplyToGrid();
    updateActions();
}

void TProspPurchaserForm::LoadDefaultFilter()
{
    ApplyDefaultListFilter(ListGrid(), TFilterListKind::Applicants);
}

} // namespace hlm
