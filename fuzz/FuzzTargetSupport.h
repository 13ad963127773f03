#pragma once

#include "HostileInputChecks.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Shared start-up of the libFuzzer targets: every target writes preset files, so HOME and
// XDG_CONFIG_HOME point at a new folder below the temporary folder before JUCE starts, and JUCE's
// message manager lives on the fuzzing thread, as it would on a host's message thread.
// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz_target
{
inline void start()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string home = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/brelvanix-fuzz-XXXXXX";

    if (mkdtemp (home.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::abort();
    }

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    // Never shut down: the processors the targets keep between inputs live until the process ends,
    // and JUCE's teardown at exit does not mix with theirs. Held by a static pointer, so the leak
    // checker sees it as reachable.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

// A fault is a finding: the input that caused it is saved by libFuzzer.
inline void reportIfFaulty (const juce::String& fault)
{
    if (fault.isEmpty())
        return;

    std::fprintf (stderr, "\n==== Brelvanix check failed: %s\n", fault.toRawUTF8());
    std::abort();
}
} // namespace fuzz_target
