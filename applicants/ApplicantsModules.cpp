#include "applicants/api/ApplicantsModules.h"

#include "applicants/aml/AMLRiskFrm.h"
#include "applicants/api/ApplicantWindows.h"
#include "applicants/api/ApplicantLookup.h"
#include "applicants/record/EventHistoryFrm.h"
#include "applicants/record/ProspLookupFrm.h"
#include "applicants/notes/AddDatedNoteFrm.h"
#include "applicants/record/ProspectDet.h"
#include "shell/common/ModuleRegistry.h"

namespace hlm {

void RegisterApplicantsModules()
{
    // The applicant record window: on an applicant (or the first), in the
    // archive view when asked, or starting on a new applicant of a client.
    ModuleRegistry::instance().add<TApplicantsRequest>([](const TApplicantsRequest& r) -> QWidget* {
        auto* form = new TProspPurchaserForm(r.owner, r.applicantGUID, r.archived);
        if (!r.clientGUIDToInsert.isEmpty())
            form->RegisterClient(r.clientGUIDToInsert);
        else if (r.registerNew)
            form->RegisterWithRequirements(r);
        return form;
    });
    // The applicant look-up for another record: the chosen applicants, or nothing.
    ModuleRegistry::instance().add<TApplicantLookupRequest>(&RunApplicantLookup);
    // The history of a property, or of an applicant.
    ModuleRegistry::instance().add<TEventHistoryRequest>([](const TEventHistoryRequest& r) -> QWidget* {
        const bool applicant = !r.prospGUID.isEmpty();
        auto* form = applicant ? new TEventHistoryForm(r.owner, TEventHistoryKind::Applicant, r.prospGUID,
                                                       r.prospNameAndAddress)
                               : new TEventHistoryForm(r.owner, TEventHistoryKind::Property, r.houseGUID, r.houseAddress);
        if (!r.caption.isEmpty())
            form->setWindowTitle(r.caption);
        return form;
    });
    // The money-laundering risk assessment of an applicant or a vendor (modal).
    ModuleRegistry::instance().add<TAMLRiskRequest>(
        [](const TAMLRiskRequest& r) -> QWidget* { return new TAMLRiskForm(r, r.owner); });
    // The copy of a dated note to a property, an applicant or a chain property (modal).
    ModuleRegistry::instance().add<TDatedNoteCopyRequest>(
        [](const TDatedNoteCopyRequest& r) -> QWidget* { return new TAddDatedNoteForm(r, r.owner); });
}

} // namespace hlm
