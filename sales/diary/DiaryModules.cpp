#include "sales/diary/DiaryModules.h"

namespace hlm::diary {

void RegisterDiaryModules()
{
}

} // namespace hlm::diary
