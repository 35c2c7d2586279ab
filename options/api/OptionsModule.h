#pragma once

namespace hlm {

// Registers the options window ("Global Settings") with the main window's
// module registry; its hand-over says whether only local settings may change.
void RegisterOptionsModule();
void UnregisterOptionsModule();

} // namespace hlm
