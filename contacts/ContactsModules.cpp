#include "contacts/ContactsModules.h"

#include "shell/common/ModuleRegistry.h"
#include "contacts/ProfessionalsFrm.h"

#include <QToolBar>

namespace hlm {

void RegisterContactsModules()
{
    ModuleRegistry::instance().registerModule(modules::Professionals, [](const ModuleRequest& r) -> QWidget* {
        auto* form = new TProfessionalsForm(r.owner, r.category);
        form->barNav->hide();
        return form;
    });
}

} // namespace hlm
