/*
 * Hands the command line to UpdateProgramMain and returns its exit code.
 */
#include "update/UpdateMain.h"

int main(int argc, char* argv[])
{
    return hlm::UpdateProgramMain(argc, argv);
}
