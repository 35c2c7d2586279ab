#pragma once

namespace hlm {

// Registers the windows of the sales subsystem (offers, viewings, the diary)
// with the main window's module registry. The program calls it once before the
// main window opens.
void RegisterSalesModules();

} // namespace hlm
