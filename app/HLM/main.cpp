#include "admin/api/AdminModules.h"
#include "applicants/api/ApplicantsModules.h"
#include "applicants/api/MatchingModules.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LettersModules.h"
#include "options/api/OptionsModule.h"
#include "platform/report/GridReport.h"
#include "property/api/PropertyWindows.h"
#include "reports/api/ReportForms.h"
#include "sales/api/SalesModules.h"
#include "shell/exchange/UploadFrm.h"
#include "shell/main/HLMProgram.h"

int main(int argc, char* argv[])
{
    // Every report printed to the screen opens in the program's own preview.
    hlm::RegisterReportForms();
    // Every list prints itself from its context menu.
    hlm::report::InstallGridPrinting();
    // Users, branches, classifications and the small administration lists.
    hlm::RegisterAdminModules();
    // The options window that hosts them.
    hlm::RegisterOptionsModule();
    // The client records and the professionals lists.
    hlm::RegisterContactsModules();
    // The text-message window and the letter store of contact clicks.
    hlm::RegisterLettersModules();
    // The applicant record window and what it opens.
    hlm::RegisterApplicantsModules();
    // Offers, viewings and the diary.
    hlm::RegisterSalesModules();
    // The branch-exchange upload.
    hlm::RegisterUploadForm();
    // The property record window.
    hlm::RegisterPropertyWindows();
    // The shop-window display and its designer.
    hlm::RegisterCarouselWindow();
    // Matching applicants and properties, and its options.
    hlm::RegisterMatchingWindows();
    const int result = hlm::HLMProgramMain(argc, argv);
    hlm::UnregisterReportForms();
    return result;
}
