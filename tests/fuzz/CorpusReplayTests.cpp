// Replays the fuzz corpus (fuzz/corpus) through the checks the fuzz targets make, in the ordinary
// build: every regression input is a test of its own, and each target's seeds and campaign corpus
// are one test.
// A watchdog ends the program when one input takes longer than any input should, so that a hang
// fails its test instead of stalling the run.
#include "HostileInputChecks.h"
#include "MidiInputChecks.h"
#if BRELVANIX_REPLAY_CLAP_STATE
 #include "ClapStateChecks.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace
{
namespace fs = std::filesystem;

const fs::path corpusRoot (BRELVANIX_FUZZ_CORPUS);
const char* const targetFolders[] = { "staterestore", "presetload", "factoryinstall", "render", "usersettings",
                                      "midiload", "standalonesettings", "userpattern", "controllerbindings",
#if BRELVANIX_REPLAY_CLAP_STATE
                                      // Where the CLAP wrapper is built for tests.
                                      "clapstate",
#endif
};

// Far beyond what any input needs (each constructs and restores well within a second); it only
// exists to turn a hang into a failure.
constexpr auto hangLimit = std::chrono::seconds (10);

class HangWatchdog
{
public:
    explicit HangWatchdog (std::string inputName)
        : name (std::move (inputName)),
          thread ([this]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      if (! finished.wait_for (lock, hangLimit, [this] { return done; }))
                      {
                          std::fprintf (stderr, "\n%s did not finish within %d s: the instrument hangs on it\n",
                                        name.c_str(), (int) hangLimit.count());
                          std::fflush (stderr);
                          std::_Exit (1);
                      }
                  })
    {
    }

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::string name;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

// One kept processor per target, as the fuzz targets keep theirs between inputs.
BrelvanixProcessor& keptProcessor()
{
    static BrelvanixProcessor processor;
    return processor;
}

std::string contentsOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

juce::String check (const std::string& target, const fs::path& file)
{
    const auto bytes = contentsOf (file);
    const auto* data = reinterpret_cast<const uint8_t*> (bytes.data());
    const HangWatchdog watchdog (target + "/" + file.filename().string());

    if (target == "staterestore")
        return hostile_input::checkStateRestore (keptProcessor(), data, bytes.size());
    if (target == "presetload")
        return hostile_input::checkPresetLoad (keptProcessor(), data, bytes.size());
    if (target == "factoryinstall")
        return hostile_input::checkFactoryInstall (data, bytes.size());
    if (target == "render")
        return hostile_input::checkRendering (keptProcessor(), data, bytes.size());
    if (target == "usersettings")
        return hostile_input::checkUserSettings (data, bytes.size());
    if (target == "standalonesettings")
        return hostile_input::checkStandaloneSettings (data, bytes.size());
    if (target == "midiload")
        return hostile_input::checkMidiLoading (data, bytes.size());
    if (target == "userpattern")
    {
        // The same bytes as a pattern file and as a bank file beside it, as the target reads them.
        const auto problem = hostile_input::checkUserPattern (data, bytes.size());
        return problem.isNotEmpty() ? problem : hostile_input::checkPatternBank (data, bytes.size());
    }
    if (target == "controllerbindings")
        return hostile_input::checkControllerBindings (keptProcessor(), data, bytes.size());
#if BRELVANIX_REPLAY_CLAP_STATE
    if (target == "clapstate")
        return hostile_input::checkClapState (data, bytes.size());
#endif

    return "no such target: " + juce::String (target);
}

std::vector<fs::path> filesIn (const fs::path& folder)
{
    std::vector<fs::path> files;

    if (fs::is_directory (folder))
        for (const auto& entry : fs::directory_iterator (folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back (entry.path());

    std::sort (files.begin(), files.end());
    return files;
}

struct RegressionInput
{
    std::string target;
    fs::path file;
};

void PrintTo (const RegressionInput& input, std::ostream* os) { *os << input.target << "/" << input.file.filename().string(); }

std::vector<RegressionInput> regressionInputs()
{
    std::vector<RegressionInput> inputs;

    for (const auto* target : targetFolders)
        for (const auto& file : filesIn (corpusRoot / "regressions" / target))
            inputs.push_back ({ target, file });

    return inputs;
}

std::string testNameOf (const ::testing::TestParamInfo<RegressionInput>& info)
{
    auto name = info.param.target + "_" + info.param.file.filename().string();
    std::replace_if (name.begin(), name.end(), [] (char c) { return ! std::isalnum ((unsigned char) c); }, '_');
    return name;
}
} // namespace

class RegressionInputTest : public ::testing::TestWithParam<RegressionInput>
{
};

TEST_P (RegressionInputTest, PassesEveryCheck)
{
    EXPECT_EQ (check (GetParam().target, GetParam().file), juce::String());
}

INSTANTIATE_TEST_SUITE_P (Corpus, RegressionInputTest, ::testing::ValuesIn (regressionInputs()), testNameOf);

class CampaignCorpusTest : public ::testing::TestWithParam<std::string>
{
};

// The seeds from the factory bank and what the campaigns added to them.
TEST_P (CampaignCorpusTest, EveryInputPassesEveryCheck)
{
    const auto seeds = filesIn (corpusRoot / "seeds" / GetParam());
    ASSERT_FALSE (seeds.empty()) << "no seeds for " << GetParam();

    for (const auto& folder : { corpusRoot / "seeds" / GetParam(), corpusRoot / GetParam() })
        for (const auto& file : filesIn (folder))
            EXPECT_EQ (check (GetParam(), file), juce::String()) << file.string();
}

INSTANTIATE_TEST_SUITE_P (Corpus,
                          CampaignCorpusTest,
                          ::testing::ValuesIn (std::vector<std::string> (std::begin (targetFolders), std::end (targetFolders))),
                          [] (const auto& testCase) { return testCase.param; });

// The replay only means something if the regression folders hold the inputs: one of each kind at least.
TEST (RegressionCorpus, HoldsInputsForEveryTarget)
{
    for (const auto* target : { "staterestore", "presetload", "factoryinstall", "usersettings", "midiload", "standalonesettings",
                                "userpattern", "controllerbindings" })
        EXPECT_FALSE (filesIn (corpusRoot / "regressions" / target).empty()) << target;
}
