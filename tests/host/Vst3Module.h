#pragma once

#include "common/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// Where the build put the bundle: the module binary lives in <bundle>/Contents/x86_64-linux.
inline juce::File builtBundle()
{
    return juce::File (BRELVANIX_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// What a host is handed to find the plug-in: the bundle, except on Windows, where JUCE 7's VST 3
// hosting finds nothing in a bundle folder and needs the module file inside it.
inline juce::File moduleToScan()
{
   #if JUCE_WINDOWS
    return juce::File (BRELVANIX_VST3_BINARY);
   #else
    return builtBundle();
   #endif
}

// Loads the bundle through JUCE's VST 3 hosting, as a DAW would.
struct HostedBrelvanix : ::testing::Test
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        format.findAllTypesForFile (types, moduleToScan().getFullPathName());
        ASSERT_EQ (types.size(), 1) << "module: " << moduleToScan().getFullPathName();
        plugin = create();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    // A plug-in announces changes such as a new latency from its message thread (an asynchronous
    // update), and the host hands values set off the message thread to the plug-in on a 60 Hz timer:
    // delivers what is posted and lets that timer go round, counted rather than timed.
    static void settle()
    {
        EXPECT_TRUE (brelvanix::test::deliverPending());
        EXPECT_TRUE (brelvanix::test::pumpTimerRounds (3, hostDispatchMs));
        EXPECT_TRUE (brelvanix::test::deliverPending());
    }

    // Delivers messages until done() holds; false when the (far) bound ran out first.
    template <typename Condition>
    static bool settleUntil (Condition&& done)
    {
        return brelvanix::test::pumpUntil (std::forward<Condition> (done));
    }

    static constexpr int hostDispatchMs = 1000 / 60;

    // The instrument's own parameters plus the host bypass, without the hidden controller
    // parameters through which a VST 3 host delivers wheel, pedal and bend as MIDI.
    static juce::Array<juce::AudioProcessorParameter*> visibleParameters (juce::AudioPluginInstance& instance)
    {
        juce::Array<juce::AudioProcessorParameter*> result;
        for (auto* p : instance.getParameters())
            if (! p->getName (64).startsWith ("MIDI CC "))
                result.add (p);
        return result;
    }
};
