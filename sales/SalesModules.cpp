#include "sales/api/SalesModules.h"

#include "sales/offers/OfferFrm.h"

namespace hlm {

void RegisterSalesModules()
{
    RegisterOfferWindows();
}

} // namespace hlm
