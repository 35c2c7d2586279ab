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
    r.registerModule(modules::UserAdmin,
                     [](const ModuleRequest& q) -> QWidget* { return new TUserAdminForm(q.owner, q.guid); });
    r.registerModule(modules::BranchDetails, [](const ModuleRequest& q) -> QWidget* { return new TEdBranchForm(q.owner); });
    r.registerModule(modules::Classifications,
                     [](const ModuleRequest& q) -> QWidget* { return new TNewClassesForm(q.owner); });
    r.registerModule(modules::Publications,
                     [](const ModuleRequest& q) -> QWidget* { return new TNewsPaperListForm(q.owner); });
    r.registerModule(modules::AdvancedMatching,
                     [](const ModuleRequest& q) -> QWidget* { return new TSearchDefForm(q.owner); });
    r.registerModule(modules::ContactTypes,
                     [](const ModuleRequest& q) -> QWidget* { return new TContactClassesForm(q.owner); });
    r.registerModule(modules::DashboardTargets,
                     [](const ModuleRequest& q) -> QWidget* { return new TAdminTargetsForm(q.owner); });
    r.registerModule(modules::StandardPhrases,
                     [](const ModuleRequest& q) -> QWidget* { return new TStdPhrasesForm(q.owner); });
    r.registerModule(modules::PMActions, [](const ModuleRequest& q) -> QWidget* { return new TAdminPMForm(q.owner); });
    r.registerModule(modules::PipelineBranches,
                     [](const ModuleRequest& q) -> QWidget* { return new TEdPipelineBranchForm(q.owner); });
    r.registerModule(modules::RefreshProperties,
                     [](const ModuleRequest& q) -> QWidget* { return new TRefreshForm(q.owner, true); });
    r.registerModule(modules::RefreshApplicants,
                     [](const ModuleRequest& q) -> QWidget* { return new TRefreshForm(q.owner, false); });
}

void UnregisterAdminModules()
{
    ModuleRegistry& r = ModuleRegistry::instance();
    for (const QString& name : {modules::UserAdmin, modules::BranchDetails, modules::Classifications,
                                modules::Publications, modules::AdvancedMatching, modules::ContactTypes,
                                modules::DashboardTargets, modules::StandardPhrases, modules::PMActions, modules::PipelineBranches,
                                modules::RefreshProperties, modules::RefreshApplicants})
        r.unregisterModule(name);
}

} // namespace hlm
