// What the processor does for the wrapper it runs in: in an LV2 host it tells JUCE's LV2 client
// every parameter value when the host creates it (and again once the host runs it) and when the
// host restores its state (the client forwards each one as patch:Set); in any other wrapper it does
// not. It never takes over the termination signals: that is the Standalone app's own part
// (tests/standalone).
#include "common/MessagePump.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <signal.h>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Builds the processor as the wrapper of the given kind does.
std::unique_ptr<BrelvanixProcessor> makeProcessorFor (Wrapper wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<BrelvanixProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Stands in for JUCE's LV2 client, which learns of values through the processor's listeners.
struct ValueListener : juce::AudioProcessorListener
{
    std::map<int, float> heard;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

[[maybe_unused]] void expectEveryCurrentValue (const std::map<int, float>& heard, BrelvanixProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (heard.size(), (size_t) parameters.size());
    for (auto* parameter : parameters)
    {
        const auto index = parameter->getParameterIndex();
        ASSERT_EQ (heard.count (index), 1u) << index;
        EXPECT_EQ (heard.at (index), parameter->getValue()) << index;
    }
}

// The LV2 report polls on a 50 ms timer: a test that expects nothing to come waits this many
// rounds of it, however slowly the machine runs.
constexpr int pollMs = 50;
constexpr int roundsWithoutNews = 4;

// The Standalone app takes over termination signals where it has them (standalone/StandaloneSignals).
#if ! JUCE_WINDOWS
void (*handlerOf (int signalNumber)) (int)
{
    struct sigaction current {};
    sigaction (signalNumber, nullptr, &current);
    return current.sa_handler;
}
#endif
} // namespace

// JUCE builds an LV2 wrapper only where LV2 hosts are: not on Windows.
#if ! JUCE_WINDOWS
TEST (WrapperIntegration, InAnLv2HostEveryValueIsReportedOnPreparingAndAfterARestoredState)
{
    auto processor = makeProcessorFor (juce::AudioProcessor::wrapperType_LV2);
    ValueListener listener;
    processor->addListener (&listener);

    processor->prepareToPlay (48000.0, 256);
    expectEveryCurrentValue (listener.heard, *processor);
    EXPECT_FLOAT_EQ (processor->apvts.getParameter ("cutoff")->convertFrom0to1 (
                         listener.heard.at (processor->apvts.getParameter ("cutoff")->getParameterIndex())),
                     420.0f);

    // A state that changes one value: every value is reported, the unchanged ones too.
    auto* cutoff = processor->apvts.getParameter ("cutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (1500.0f));
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (420.0f));

    listener.heard.clear();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    expectEveryCurrentValue (listener.heard, *processor);
    EXPECT_NEAR (cutoff->convertFrom0to1 (listener.heard.at (cutoff->getParameterIndex())), 1500.0f, 0.01f);

    // A refused state changes nothing and still leaves the host with the values as they are.
    listener.heard.clear();
    const char garbage[] = "not a state";
    processor->setStateInformation (garbage, (int) sizeof (garbage));
    expectEveryCurrentValue (listener.heard, *processor);
    processor->removeListener (&listener);
}

TEST (WrapperIntegration, InAnLv2HostEveryValueIsReportedOnceMoreAfterTheFirstBlocks)
{
    auto processor = makeProcessorFor (juce::AudioProcessor::wrapperType_LV2);
    processor->prepareToPlay (48000.0, 256);
    ValueListener listener;
    processor->addListener (&listener);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // One block, as a host that runs a new instance once to measure it: no repeat yet, however many
    // times the report has looked.
    processor->processBlock (buffer, midi);
    ASSERT_TRUE (brelvanix::test::pumpTimerRounds (roundsWithoutNews, pollMs));
    EXPECT_TRUE (listener.heard.empty()) << listener.heard.size() << " values reported after one block";

    processor->processBlock (buffer, midi);
    ASSERT_TRUE (brelvanix::test::pumpUntil ([&listener] { return ! listener.heard.empty(); }))
        << "no value reported after two blocks";
    expectEveryCurrentValue (listener.heard, *processor);

    // Once only.
    listener.heard.clear();
    for (int i = 0; i < 4; ++i)
        processor->processBlock (buffer, midi);
    ASSERT_TRUE (brelvanix::test::pumpTimerRounds (roundsWithoutNews, pollMs));
    EXPECT_TRUE (listener.heard.empty()) << listener.heard.size() << " values reported again";
    processor->removeListener (&listener);
}
#endif

TEST (WrapperIntegration, OtherWrappersHearOnlyRealChanges)
{
    for (auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone,
                          juce::AudioProcessor::wrapperType_Undefined })
    {
        SCOPED_TRACE ((int) wrapper);
        auto processor = makeProcessorFor (wrapper);
        ValueListener listener;
        processor->addListener (&listener);
        processor->prepareToPlay (48000.0, 256);
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (listener.heard.empty());
        processor->removeListener (&listener);
    }
}

#if ! JUCE_WINDOWS
// Not even the Standalone's: a plug-in in a host never touches the host's handlers, and the app
// installs its own once its window holds the instrument.
TEST (WrapperIntegration, NoProcessorTakesOverTerminationSignals)
{
    const auto termBefore = handlerOf (SIGTERM);
    const auto intBefore = handlerOf (SIGINT);

    for (auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2,
                          juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_Undefined })
    {
        auto plugin = makeProcessorFor (wrapper);
        EXPECT_EQ (handlerOf (SIGTERM), termBefore) << (int) wrapper;
        EXPECT_EQ (handlerOf (SIGINT), intBefore) << (int) wrapper;
    }
    EXPECT_EQ (handlerOf (SIGTERM), termBefore);
    EXPECT_EQ (handlerOf (SIGINT), intBefore);
}
#endif
