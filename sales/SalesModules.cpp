#include "sales/api/SalesModules.h"

#include "sales/diary/DiaryModules.h"
#include "sales/offers/OfferFrm.h"

namespace hlm {

void RegisterSalesModules()
{
    RegisterOfferWindows();
    diary::RegisterDiaryModules();
}

} // namespace hlm
