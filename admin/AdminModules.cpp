/*
 * Ties request types to the administration windows that answer them. RegisterAdminModules gives
 * the shared ModuleRegistry one factory per request type, and the window is built only when its
 * factory runs, with the request's owner passed to the form's constructor. UnregisterAdminModules
 * takes the same types out again. The two lists must match: a type added to the first but not to
 * the second would stay registered after the removal.
 */
#include "admin/api/AdminModules.h"

#include "admin/AdminPMFrm.h"
#include "admin/AdminTargetsFrm.h"
#include "admin/ClassesFrm.h"
#include "admin/ContactClassesFrm.h"
#include "admin/EdBranchFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "admin/EdPipelineBranchFrm.h"
#include "admin/NewsPaperListFrm.h"
#include "admin/RefreshFrm.h"
#include "admin/SearchDefFrm.h"
#include "admin/StdPhrasesFrm.h"
#include "admin/UserAdminFrm.h"

namespace hlm {

void RegisterAdminModules()
{
    ModuleRegistry& r = ModuleRegistry::instance();
    r.add<TUserAdminRequest>(
        [](const TUserAdminRequest& q) -> QWidget* { return new TUserAdminForm(q.owner, q.userGUID); });
    r.add<TBranchDetailsRequest>([](const TBranchDetailsRequest& q) -> QWidget* { return new TEdBranchForm(q.owner); });
    // The classifications window is built without a ClassID range, so it holds no tables until its
    // OpenTables has been called.
    r.add<TClassificationsRequest>(
        [](const TClassificationsRequest& q) -> QWidget* { return new TNewClassesForm(q.owner); });
    r.add<TPublicationsRequest>(
        [](const TPublicationsRequest& q) -> QWidget* { return new TNewsPaperListForm(q.owner); });
    r.add<TAdvancedMatchingRequest>(
        [](const TAdvancedMatchingRequest& q) -> QWidget* { return new TSearchDefForm(q.owner); });
    r.add<TContactTypesRequest>(
        [](const TContactTypesRequest& q) -> QWidget* { return new TContactClassesForm(q.owner); });
    r.add<TDashboardTargetsRequest>(
        [](const TDashboardTargetsRequest& q) -> QWidget* { return new TAdminTargetsForm(q.owner); });
    r.add<TStandardPhrasesRequest>(
        [](const TStandardPhrasesRequest& q) -> QWidget* { return new TStdPhrasesForm(q.owner); });
    r.add<TPMActionsRequest>([](const TPMActionsRequest& q) -> QWidget* { return new TAdminPMForm(q.owner); });
    r.add<TPipelineBranchesRequest>(
        [](const TPipelineBranchesRequest& q) -> QWidget* { return new TEdPipelineBranchForm(q.owner); });
    // One form class serves two requests, and its second constructor argument is the only
    // difference: true for the properties request here, false for the applicants request below.
    r.add<TRefreshPropertiesRequest>(
        [](const TRefreshPropertiesRequest& q) -> QWidget* { return new TRefreshForm(q.owner, true); });
    r.add<TRefreshApplicantsRequest>(
        [](const TRefreshApplicantsRequest& q) -> QWidget* { return new TRefreshForm(q.owner, false); });
}

// Removal goes by request type alone, so no form or factory has to be kept for it.
void UnregisterAdminModules()
{
    ModuleRegistry& r = ModuleRegistry::instance();
    r.remove<TUserAdminRequest>();
    r.remove<TBranchDetailsRequest>();
    r.remove<TClassificationsRequest>();
    r.remove<TPublicationsRequest>();
    r.remove<TAdvancedMatchingRequest>();
    r.remove<TContactTypesRequest>();
    r.remove<TDashboardTargetsRequest>();
    r.remove<TStandardPhrasesRequest>();
    r.remove<TPMActionsRequest>();
    r.remove<TPipelineBranchesRequest>();
    r.remove<TRefreshPropertiesRequest>();
    r.remove<TRefreshApplicantsRequest>();
}

} // namespace hlm
