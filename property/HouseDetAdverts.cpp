// The advertising, advert log and particulars windows as the modules the
// property window's commands open.
#include "AdvertsEntryFrm.h"
#include "DataModule.h"
#include "HouseAdvertising.h"
#include "HouseDet.h"
#include "HouseParticulars.h"
#include "ModuleRegistry.h"

namespace hlm {

// Must run before the matching commands can be enabled, since those check the registry. Each
// factory reads HWDataModule when a window is opened, not at registration, so the data module may
// be set up later.
void RegisterAdvertWindows()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.registerModule(modules::AdvertLog, [](const ModuleRequest& r) -> QWidget* {
        auto* form = new TAdvertsEntryForm(r.property.houseForm, r.property.houseGUID, *HWDataModule);
        // An empty caption leaves the form's own title in place.
        if (!r.property.caption.isEmpty())
            form->setWindowTitle(r.property.caption);
        return form;
    });
    registry.registerModule(modules::HouseAdvertising, [](const ModuleRequest& r) -> QWidget* {
        // The property window is passed twice, for two separate constructor parameters.
        auto* form = new THouseAdvertisingForm(r.property.houseForm, r.property.houseForm, r.property.houseGUID,
                                               r.property.archived, *HWDataModule);
        return form;
    });
    registry.registerModule(modules::HouseParticulars, [](const ModuleRequest& r) -> QWidget* {
        // Unlike the advertising window, this one is also given the vendor's client, which Execute
        // puts in the request.
        auto* form = new THouseParticularsForm(r.property.houseForm, r.property.houseForm, r.property.houseGUID,
                                               r.property.clientGUID, r.property.archived, *HWDataModule);
        return form;
    });
}

} // namespace hlm
