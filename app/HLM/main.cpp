#include "HLMProgram.h"

int main(int argc, char* argv[])
{
    return hlm::HLMProgramMain(argc, argv);
}
