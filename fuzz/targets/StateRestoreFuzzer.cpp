#include "FuzzTargetSupport.h"

// The bytes as a host's state block.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static BrelvanixProcessor processor;
    fuzz_target::reportIfFaulty (hostile_input::checkStateRestore (processor, data, size));
    return 0;
}
