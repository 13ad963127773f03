#include "FuzzTargetSupport.h"

// The bytes as the Standalone app's settings file.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_target::reportIfFaulty (hostile_input::checkStandaloneSettings (data, size));
    return 0;
}
