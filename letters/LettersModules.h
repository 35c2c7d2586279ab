#pragma once

namespace hlm {

// Registers the windows of the letters subsystem with the main window's module
// registry (the text-message window) and lends the contact-entry click its text
// window and the letter store. The program calls it once before the main window opens.
void RegisterLettersModules();

} // namespace hlm
