#include "HLMProgram.h"
#include "rbPrvDlg.h"

int main(int argc, char* argv[])
{
    // Every report printed to the screen opens in the program's own preview.
    hlm::RegisterReportForms();
    const int result = hlm::HLMProgramMain(argc, argv);
    hlm::UnregisterReportForms();
    return result;
}
