#include "sales/api/SalesModules.h"

#include "sales/diary/DiaryModules.h"
#include "sales/lookups/LookupModules.h"
#include "sales/offers/OfferFrm.h"
#include "sales/viewings/ViewingDetailsFrm.h"

namespace hlm {

void RegisterSalesModules()
{
    RegisterOfferWindows();
    diary::RegisterDiaryModules();
    viewings::RegisterViewingWindows();
    lookups::RegisterLookupWindows();
}

} // namespace hlm
