#include "options/api/OptionsModule.h"

#include "shell/common/ModuleRegistry.h"
#include "options/PreferencesFrm.h"

namespace hlm {

void RegisterOptionsModule()
{
    ModuleRegistry::instance().registerModule(modules::Options, [](const ModuleRequest& q) -> QWidget* {
        return new TPreferencesForm(q.owner, q.options.localSettingsOnly);
    });
}

void UnregisterOptionsModule()
{
    ModuleRegistry::instance().unregisterModule(modules::Options);
}

} // namespace hlm
