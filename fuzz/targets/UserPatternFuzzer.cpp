#include "FuzzTargetSupport.h"

// The bytes as one of the user's pattern files, and as a pattern bank file beside them.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_target::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_target::reportIfFaulty (hostile_input::checkUserPattern (data, size));
    fuzz_target::reportIfFaulty (hostile_input::checkPatternBank (data, size));
    return 0;
}
