// The advertising, advert log and particulars windows as the modules the
// property window's commands open.
#include "property/subwindows/AdvertsEntryFrm.h"
#include "shell/data/DataModule.h"
#include "property/subwindows/HouseAdvertising.h"
#include "property/record/HouseDet.h"
#include "property/subwindows/HouseParticulars.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"

namespace hlm {

// Registers one factory per request type, so a command opens a window by filling in a request
// rather than by including the form's header. Nothing is built here; each factory creates a new
// form when it is called.
void RegisterAdvertWindows()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    // HWDataModule is dereferenced when the factory runs, not at registration, so it must be set
    // before a window is opened.
    registry.add<TAdvertLogRequest>([](const TAdvertLogRequest& r) -> QWidget* {
        auto* form = new TAdvertsEntryForm(r.houseForm, r.houseGUID, *HWDataModule);
        // An empty caption leaves the title the form already has.
        if (!r.caption.isEmpty())
            form->setWindowTitle(r.caption);
        return form;
    });
    registry.add<THouseAdvertisingRequest>([](const THouseAdvertisingRequest& r) -> QWidget* {
        auto* form = new THouseAdvertisingForm(r.houseForm, r.houseForm, r.houseGUID, r.archived, *HWDataModule);
        return form;
    });
    registry.add<THouseParticularsRequest>([](const THouseParticularsRequest& r) -> QWidget* {
        auto* form =
            new THouseParticularsForm(r.houseForm, r.houseForm, r.houseGUID, r.clientGUID, r.archived, *HWDataModule);
        return form;
    });
}

} // namespace hlm
