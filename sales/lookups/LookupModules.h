#pragma once

namespace hlm::lookups {

// Adds the solicitors-instructed list and the caller look-up to the module
// registry.
void RegisterLookupWindows();

} // namespace hlm::lookups
