#include "applicants/api/ApplicantsModules.h"

#include "applicants/record/ProspectDet.h"
#include "shell/common/ModuleRegistry.h"

namespace hlm {

void RegisterApplicantsModules()
{
    // The applicant record window: on an applicant (or the first), in the
    // archive view when asked, or starting on a new applicant of a client.
    ModuleRegistry::instance().registerModule(modules::Applicants, [](const ModuleRequest& r) -> QWidget* {
        auto* form = new TProspPurchaserForm(r.owner, r.guid, r.archived);
        if (!r.applicant.clientGUIDToInsert.isEmpty())
            form->RegisterClient(r.applicant.clientGUIDToInsert);
        return form;
    });
}

} // namespace hlm
