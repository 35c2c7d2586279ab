#pragma once

namespace hlm {

// Registers the windows of offers, sales progression, viewings and the diary
// with the module registry; the program calls it at start.
void RegisterSalesModules();

} // namespace hlm
