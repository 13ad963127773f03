#include "FuzzTargetSupport.h"
#include "MidiInputChecks.h"

// The bytes as a MIDI file given to the render tool.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_target::reportIfFaulty (hostile_input::checkMidiLoading (data, size));
    return 0;
}
