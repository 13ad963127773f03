#include "FuzzTargetSupport.h"

// The bytes as the user's controller bindings file and as the bindings element of a state.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static BrelvanixProcessor processor;
    fuzz_target::reportIfFaulty (hostile_input::checkControllerBindings (processor, data, size));
    return 0;
}
