#include "FuzzTargetSupport.h"

// The bytes as a session of parameter changes, raw MIDI bytes and blocks of any size.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static BrelvanixProcessor processor;
    fuzz_target::reportIfFaulty (hostile_input::checkRendering (processor, data, size));
    return 0;
}
