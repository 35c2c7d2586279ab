/*
 * Runs the registration function of each sales area in turn, so the windows these areas open reach
 * the module registry through this one start-up call.
 */
#include "sales/api/SalesModules.h"

#include "sales/chain/Chain2.h"
#include "sales/diary/DiaryModules.h"
#include "sales/lookups/LookupModules.h"
#include "sales/offers/OfferFrm.h"
#include "sales/progression/PurchDetFrm.h"
#include "sales/viewings/ViewingDetailsFrm.h"

namespace hlm {

void RegisterSalesModules()
{
    RegisterOfferWindows();
    RegisterChainWindow();
    diary::RegisterDiaryModules();
    viewings::RegisterViewingWindows();
    RegisterSalesProgressionWindow();
    lookups::RegisterLookupWindows();
}

} // namespace hlm
