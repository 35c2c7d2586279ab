/*
 * Tells the module registry how to open each contacts window, keyed by the type of the request it
 * receives.
 */
#include "contacts/api/ContactsModules.h"

#include "contacts/ClientFrm.h"
#include "contacts/ClientLookupFrm.h"
#include "contacts/ProfessionalsFrm.h"
#include "contacts/api/ClientLookupWindow.h"
#include "contacts/api/ClientWindow.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/ModuleRegistry.h"

#include <QToolBar>

namespace hlm {

void RegisterClientWindows()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.add<TClientRequest>(RunClientForm);
    // The form lives on the stack, so its ClientList is copied out before it goes. The result of
    // RunModal is not looked at: the list is returned however the dialog was closed.
    registry.add<TClientLookupRequest>([](const TClientLookupRequest& request) {
        TClientLookupForm lookup(request.owner, request.ignore, request.include, request.category, request.surname);
        RunModal(lookup);
        return lookup.ClientList;
    });
}

void RegisterContactsModules()
{
    RegisterClientWindows();
    ModuleRegistry::instance().add<TProfessionalsRequest>([](const TProfessionalsRequest& r) -> QWidget* {
        auto* form = new TProfessionalsForm(r.owner, r.category);
        form->barNav->hide();
        return form;
    });
}

} // namespace hlm
