#include "AdminModules.h"

#include "ClassesFrm.h"
#include "ContactClassesFrm.h"
#include "EdBranchFrm.h"
#include "ModuleRegistry.h"
#include "NewsPaperListFrm.h"
#include "SearchDefFrm.h"
#include "UserAdminFrm.h"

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
}

void UnregisterAdminModules()
{
    ModuleRegistry& r = ModuleRegistry::instance();
    for (const QString& name : {modules::UserAdmin, modules::BranchDetails, modules::Classifications,
                                modules::Publications, modules::AdvancedMatching, modules::ContactTypes})
        r.unregisterModule(name);
}

} // namespace hlm
