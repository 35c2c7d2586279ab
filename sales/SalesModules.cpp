#include "sales/api/SalesModules.h"

#include "sales/diary/DiaryModules.h"

namespace hlm {

void RegisterSalesModules()
{
    diary::RegisterDiaryModules();
}

} // namespace hlm
