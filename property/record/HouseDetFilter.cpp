// The property window's filter: the filter window in front of its list and the
// user's default filter.
#include "property/record/HouseDet.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/Grid.h"
#include "property/record/HouseFilterFrm.h"
#include "shell/data/SavedFilters.h"
#include "platform/db/TDBWithSession.h"

#include <QPushButton>
#include <QRadioButton>

namespace hlm {

void THouseDetailsForm::aTBFilterExecute()
{
    if (!HouseFilter) {
        HouseFilter = new THouseFilterForm(this, TFilterListKind::Properties, THouseFilterContext::FromDataModule(m_dm));
        connect(HouseFilter->btnApply, &QPushButton::clicked, this, &THouseDetailsForm::ApplyHouseFilter);
        HouseFilter->LinkGrid(ListGrid());
        if (m_dm.Session.DefSaleTypeInt == 3)
            HouseFilter->rbRent->setChecked(true);
    } else {
        HouseFilter->RefreshFromGrid();
    }
    HouseFilter->show();
    HouseFilter->raise();
}

void THouseDetailsForm::ApplyHouseFilter()
{
    if (HouseFilter)
        HouseFilter->ApplyToGrid();
}

void THouseDetailsForm::LoadDefaultFilter()
{
    TDBWithSession s;
    const std::optional<QByteArray> text =
        LoadUserFilter(s.db(), m_dm.Session.LoginGUID, int(TFilterListKind::Properties), DefaultFilterName);
    if (text && ListGrid()->LoadFilter(*text))
        ListGrid()->SetFilterActive(true);
}

} // namespace hlm
