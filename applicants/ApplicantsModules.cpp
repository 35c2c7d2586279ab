#include "applicants/api/ApplicantsModules.h"

#include "shell/common/ModuleRegistry.h"

namespace hlm {

void RegisterApplicantsModules()
{
}

} // namespace hlm
