/*
 * Ties the options window to the module registry: once registered, a TOptionsRequest opens a new
 * TPreferencesForm, until the registration is removed.
 */
#include "options/api/OptionsModule.h"

#include "shell/common/ModuleRegistry.h"
#include "options/PreferencesFrm.h"

namespace hlm {

void RegisterOptionsModule()
{
    ModuleRegistry::instance().add<TOptionsRequest>(
        [](const TOptionsRequest& q) -> QWidget* { return new TPreferencesForm(q.owner, q.localSettingsOnly); });
}

void UnregisterOptionsModule()
{
    ModuleRegistry::instance().remove<TOptionsRequest>();
}

} // namespace hlm
