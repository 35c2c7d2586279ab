#pragma once

namespace hlm {

// Registers the matching window and the options dialog of matching applicants
// for properties with the module registry.
void RegisterMatchingWindows();

} // namespace hlm
