#include "AdminModules.h"
#include "CarouselFrm.h"
#include "ContactsModules.h"
#include "HLMProgram.h"
#include "HouseDet.h"
#include "LettersModules.h"
#include "OptionsModule.h"
#include "UploadFrm.h"
#include "rbPrvDlg.h"

int main(int argc, char* argv[])
{
    // Every report printed to the screen opens in the program's own preview.
    hlm::RegisterReportForms();
    // Users, branches, classifications and the small administration lists.
    hlm::RegisterAdminModules();
    // The options window that hosts them.
    hlm::RegisterOptionsModule();
    // The client records and the professionals lists.
    hlm::RegisterContactsModules();
    // The text-message window and the letter store of contact clicks.
    hlm::RegisterLettersModules();
    // The branch-exchange upload.
    hlm::RegisterUploadForm();
    // The property record window.
    hlm::RegisterPropertyWindows();
    // The shop-window display and its designer.
    hlm::RegisterCarouselWindow();
    const int result = hlm::HLMProgramMain(argc, argv);
    hlm::UnregisterReportForms();
    return result;
}
