#pragma once

namespace hlm {

// The main program from its command line to the end of its message loop: one
// running copy per user, the crash reporter, the main window and its start-up.
// Returns the process's exit code.
int HLMProgramMain(int& argc, char** argv);

} // namespace hlm
