#pragma once

namespace hlm {

// Registers the windows of the applicants subsystem with the module registry:
// the applicant record window (normal and archived) and what the other
// subsystems open of it. The program calls it once before the main window opens.
void RegisterApplicantsModules();

} // namespace hlm
