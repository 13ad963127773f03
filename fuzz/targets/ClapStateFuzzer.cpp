#include "ClapStateChecks.h"
#include "FuzzTargetSupport.h"

// The bytes as a CLAP host's state stream, read by the CLAP plug-in itself (see ClapStateChecks.h).
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_target::reportIfFaulty (hostile_input::checkClapState (data, size));
    return 0;
}
