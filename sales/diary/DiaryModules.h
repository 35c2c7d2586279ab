#pragma once

namespace hlm::diary {

// Registers the diary's windows: the hidden global diary and its entry dialog.
void RegisterDiaryModules();

} // namespace hlm::diary
