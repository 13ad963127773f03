#include "FuzzTargetSupport.h"

// The bytes as a factory preset file found on disk when a processor is constructed.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_target::reportIfFaulty (hostile_input::checkFactoryInstall (data, size));
    return 0;
}
