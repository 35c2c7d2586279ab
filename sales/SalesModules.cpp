#include "sales/api/SalesModules.h"

#include "sales/diary/DiaryModules.h"
#include "sales/offers/OfferFrm.h"
#include "sales/progression/PurchDetFrm.h"
#include "sales/viewings/ViewingDetailsFrm.h"

namespace hlm {

void RegisterSalesModules()
{
    RegisterOfferWindows();
    diary::RegisterDiaryModules();
    viewings::RegisterViewingWindows();
    RegisterSalesProgressionWindow();
}

} // namespace hlm
