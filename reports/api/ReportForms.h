#pragma once

namespace hlm {

// Makes the program's report preview the window of every report printed to the
// screen; at the program's end the registration is taken back.
void RegisterReportForms();
void UnregisterReportForms();
// The reports other subsystems print (ReportWindows.h); RegisterReportForms
// registers them too.
void RegisterReportWindows();

} // namespace hlm
