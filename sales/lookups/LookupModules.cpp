/*
 * Registers two factories with the module registry, so that a request for the
 * solicitors-instructed list or the caller look-up is answered with a new window built from the
 * request's fields on the shared data module.
 */
#include "sales/lookups/LookupModules.h"

#include "sales/api/SalesWindows.h"
#include "sales/lookups/CallerFrm.h"
#include "sales/lookups/SolicitorsInstructedFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

namespace hlm::lookups {

void RegisterLookupWindows()
{
    ModuleRegistry::instance().add<TSolicitorsInstructedRequest>([](const TSolicitorsInstructedRequest& r) -> QWidget* {
        if (!HWDataModule)
            return nullptr;
        return new TSolicitorsInstructedForm(r.owner, *HWDataModule, r.applicants, r.vendors, r.houseGUIDs);
    });
    ModuleRegistry::instance().add<TCallerLookupRequest>([](const TCallerLookupRequest& r) -> QWidget* {
        // A caller without a client GUID gets no window.
        if (!HWDataModule || r.clientGUID.isEmpty())
            return nullptr;
        return new TCallerForm(r.owner, *HWDataModule, r.clientGUID, r.detail, r.category);
    });
}

} // namespace hlm::lookups
