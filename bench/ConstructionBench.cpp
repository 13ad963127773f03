// What a host pays to create an instance: a project of forty instances or a plug-in scan creates
// them one after the other in one process. Each case runs in an application-data folder of its
// own, in a temporary home, never in the user's:
// - the first instance for a new user, who has no preset folder yet (the factory bank is written);
// - the first instance of a process with the factory bank already in place (it is read and checked);
// - a later instance of the same process, in the folder the earlier ones used.
#include "plugin/BrelvanixProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
#ifndef _WIN32
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* home = std::getenv ("HOME"))
            oldHome = home;
        if (const char* config = std::getenv ("XDG_CONFIG_HOME"))
            oldConfig = config;
        root = juce::File::createTempFile ("bench-home");
        root.createDirectory();
    }

    ~TemporaryHome()
    {
        restore ("HOME", oldHome);
        restore ("XDG_CONFIG_HOME", oldConfig);
        root.deleteRecursively();
    }

    // A new, empty home inside the temporary one, made the process's home.
    juce::File next()
    {
        const auto home = root.getNonexistentChildFile ("home", {}, false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        return home;
    }

private:
    static void restore (const char* name, const juce::String& value)
    {
        if (value.isNotEmpty())
            setenv (name, value.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    juce::File root;
    juce::String oldHome, oldConfig;
};

void BM_ConstructFirstInstanceForANewUser (benchmark::State& state)
{
    TemporaryHome homes;

    for (auto _ : state)
    {
        state.PauseTiming();
        homes.next();
        state.ResumeTiming();

        auto processor = std::make_unique<BrelvanixProcessor>();
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}

void BM_ConstructFirstInstanceWithTheBankInPlace (benchmark::State& state)
{
    TemporaryHome homes;
    const auto installed = homes.next();
    std::make_unique<BrelvanixProcessor>().reset();

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto home = homes.next();
        installed.getChildFile (".config").copyDirectoryTo (home.getChildFile (".config"));
        state.ResumeTiming();

        auto processor = std::make_unique<BrelvanixProcessor>();
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}

void BM_ConstructLaterInstance (benchmark::State& state)
{
    TemporaryHome homes;
    homes.next();
    BrelvanixProcessor first;

    for (auto _ : state)
    {
        auto processor = std::make_unique<BrelvanixProcessor>();
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
#endif
} // namespace

#ifndef _WIN32
// A set number of new folders: each run then pays for as many files in the temporary home.
BENCHMARK (BM_ConstructFirstInstanceForANewUser)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (BM_ConstructFirstInstanceWithTheBankInPlace)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (BM_ConstructLaterInstance)->Unit (benchmark::kMillisecond);
#endif
