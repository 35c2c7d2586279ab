#pragma once

namespace hlm {

// The Update program: parses the command line, opens the database, runs the
// upgrade in its window, or on standard output where there is no display or
// "--console" asks for it.
// Returns 0 on success, 1 when the run failed, 2 for a bad command line or data
// folder, 3 when a table could not be restructured, 4 when another Update is
// running on the same data folder.
int UpdateProgramMain(int argc, char* argv[]);

// True when the program has no screen to show a window on.
bool UpdateRunsHeadless();
// True when the command line asks for the run on standard output ("--console"),
// so that a script can run it unattended on a desktop too.
bool UpdateAsksForConsole(int argc, char* argv[]);

} // namespace hlm
