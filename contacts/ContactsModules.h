#pragma once

namespace hlm {

// Registers the windows of the contacts subsystem with the main window's module
// registry (the professionals lists of the Estate agents, Solicitors and Surveyors
// actions). The program calls it once before the main window opens.
void RegisterContactsModules();

} // namespace hlm
