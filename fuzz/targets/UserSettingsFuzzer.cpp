#include "FuzzTargetSupport.h"

// The bytes as the user's settings file.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_target::reportIfFaulty (hostile_input::checkUserSettings (data, size));
    return 0;
}
