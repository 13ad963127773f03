// A host's parameter values on their way through the CLAP wrapper, watched from inside: the wrapper
// is built into this program, so a test sees the processor behind an instance, its parameters'
// listeners and its value tree, while the project's test host drives the instance with an audio
// thread of its own and a main thread that runs the host's timers.
// The audio thread must hear a value in the block that brings it, allocate nothing and wait for no
// lock; the listeners (the editor's controls, the value-tree state) hear of it on the main thread.
#include "clap/ClapInstance.h"
#include "clap/ClapParameterIds.h"
#include "clap/ClapTestHost.h"
#include "common/MessagePump.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// Last: it defines the allocator's entry points over what the headers above declare.
#include "common/AllocationCounting.h"

namespace
{
constexpr double rate = 48000.0;
constexpr uint32_t block = 512;

// What a parameter's listeners heard, and on which thread.
struct Heard
{
    std::thread::id thread;
    float value;
};

// A listener on one parameter, as the editor's controls and the value-tree state are.
class ParameterWatch final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterWatch (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterWatch() override { parameter.removeListener (this); }

    std::vector<Heard> values() const
    {
        const std::lock_guard<std::mutex> hold (mutex);
        return heard;
    }

    // Runs inside the callback, with JUCE's listener lock of the parameter held.
    std::function<void()> whileHeld;

private:
    void parameterValueChanged (int, float value) override
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            heard.push_back ({ std::this_thread::get_id(), value });
        }
        if (whileHeld)
            std::exchange (whileHeld, nullptr)();
    }
    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& parameter;
    mutable std::mutex mutex;
    std::vector<Heard> heard;
};

struct HostValuesInside : ::testing::Test
{
    clap_test::Host host;
    std::unique_ptr<clap_test::Instance> instance;
    BrelvanixProcessor* processor = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE (hooksInstalled);
        instance = create (host, &processor);
        ASSERT_TRUE (instance->isValid());
        ASSERT_NE (processor, nullptr);
    }

    static std::unique_ptr<clap_test::Instance> create (clap_test::Host& h, BrelvanixProcessor** behind)
    {
        auto* made = new ClapInstance (h.clapHost());
        auto created = std::make_unique<clap_test::Instance> (made->plugin(), h);
        *behind = dynamic_cast<BrelvanixProcessor*> (made->audioProcessor());
        return created;
    }

    juce::RangedAudioParameter& parameter (const char* id) const
    {
        auto* p = processor->apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The plain value the value tree holds for the parameter, read without flushing it.
    float treeValue (const char* id) const
    {
        return (float) processor->apvts.state.getChildWithProperty ("id", id).getProperty ("value");
    }

    // Processes one block on a thread of its own, as a host's audio thread does, and waits for it.
    clap_process_status processOnAudioThread (clap_test::Instance& target, const clap_test::EventList& events)
    {
        clap_process_status status = CLAP_PROCESS_ERROR;
        std::thread audio ([&] { status = target.process (block, events); });
        audio.join();
        return status;
    }

    // The host's main loop, one turn: the timers it holds for the plug-in.
    void runMainThread (clap_test::Instance& target) const { target.runTimers(); }
};
} // namespace

TEST_F (HostValuesInside, AValueIsHeardInTheBlockThatBringsItAndReachesTheListenersOnTheMainThread)
{
    // The wave is taken by a note as it starts, with no smoothing: the block shows which it heard.
    auto& wave = parameter ("wave");
    const auto waveId = clap_ids::parameterId ("wave");
    const float before = wave.convertFrom0to1 (wave.getValue());
    const float other = before < 0.5f ? 1.0f : 0.0f;
    ParameterWatch watch (wave);
    std::vector<float> controlHeard;
    juce::ParameterAttachment editorControl (wave, [&] (float plain) { controlHeard.push_back (plain); }, nullptr);

    // The same block from an instance that had the value before it started, and from one that
    // never had it.
    clap_test::Host otherHost, plainHost;
    BrelvanixProcessor* otherProcessor = nullptr;
    auto reference = create (otherHost, &otherProcessor);
    auto unchanged = create (plainHost, &otherProcessor);
    clap_test::EventList preset;
    preset.parameter (0, waveId, other);
    reference->flush (preset);
    ASSERT_TRUE (reference->activate (rate, block));
    ASSERT_TRUE (unchanged->activate (rate, block));
    ASSERT_TRUE (instance->activate (rate, block));

    clap_test::EventList notes, automated;
    notes.noteOn (0, 45, 1.0);
    automated.parameter (0, waveId, other);
    automated.noteOn (0, 45, 1.0);
    ASSERT_EQ (reference->process (block, notes), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ (unchanged->process (block, notes), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ (processOnAudioThread (*instance, automated), CLAP_PROCESS_CONTINUE);
    EXPECT_NE (unchanged->output, reference->output) << "the two waves sound alike: the test shows nothing";
    EXPECT_EQ (instance->output, reference->output) << "the value was not heard in its own block";
    EXPECT_EQ (instance->parameterValue (waveId), (double) other) << "the host reads its value back at once";

    // No listener heard of it on the audio thread; they hear on the main thread's next turn.
    EXPECT_TRUE (watch.values().empty());
    EXPECT_TRUE (controlHeard.empty());
    EXPECT_EQ (treeValue ("wave"), before);
    runMainThread (*instance);
    const auto heard = watch.values();
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0].thread, std::this_thread::get_id());
    EXPECT_EQ (heard[0].value, wave.getValue());
    EXPECT_EQ (controlHeard, std::vector<float> { other }) << "the editor's control shows the host's value";
    EXPECT_EQ (treeValue ("wave"), other) << "the value tree (what a state and a preset are made of) holds it";
    EXPECT_TRUE (instance->outputEvents.empty()) << "the host's own value is not echoed back";
}

TEST_F (HostValuesInside, EachParameterTellsItsListenersItsValuesInOrderTheLastOneLast)
{
    auto& cutoff = parameter ("cutoff");
    auto& resonance = parameter ("resonance");
    const auto cutoffId = clap_ids::parameterId ("cutoff");
    const auto resonanceId = clap_ids::parameterId ("resonance");
    ParameterWatch cutoffWatch (cutoff), resonanceWatch (resonance);
    ASSERT_TRUE (instance->activate (rate, block));

    // Three values in one block and one in the next: the listeners, whose turn comes after both,
    // hear the newest; a value in a block after their turn comes after it.
    clap_test::EventList first, second, third;
    first.parameter (0, cutoffId, 300.0);
    first.parameter (100, cutoffId, 500.0);
    first.parameter (200, resonanceId, 0.2);
    first.parameter (300, cutoffId, 700.0);
    second.parameter (10, resonanceId, 0.4);
    third.parameter (0, cutoffId, 900.0);
    ASSERT_EQ (processOnAudioThread (*instance, first), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ (processOnAudioThread (*instance, second), CLAP_PROCESS_CONTINUE);
    runMainThread (*instance);
    ASSERT_EQ (processOnAudioThread (*instance, third), CLAP_PROCESS_CONTINUE);
    runMainThread (*instance);
    runMainThread (*instance);

    auto plainValues = [] (const juce::RangedAudioParameter& p, const std::vector<Heard>& heard) {
        std::vector<float> plain;
        for (const auto& h : heard)
            plain.push_back (p.convertFrom0to1 (h.value));
        return plain;
    };
    auto near = [] (std::vector<float> values, std::vector<float> wanted) {
        if (values.size() != wanted.size())
            return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (std::abs (values[i] - wanted[i]) > 1.0e-3f * std::abs (wanted[i]))
                return false;
        return true;
    };
    const auto cutoffHeard = plainValues (cutoff, cutoffWatch.values());
    const auto resonanceHeard = plainValues (resonance, resonanceWatch.values());
    EXPECT_TRUE (near (cutoffHeard, { 700.0f, 900.0f })) << ::testing::PrintToString (cutoffHeard);
    EXPECT_TRUE (near (resonanceHeard, { 0.4f })) << ::testing::PrintToString (resonanceHeard);
    EXPECT_EQ (treeValue ("cutoff"), cutoff.convertFrom0to1 (cutoff.getValue()));
    EXPECT_EQ (treeValue ("resonance"), resonance.convertFrom0to1 (resonance.getValue()));
    for (const auto& h : cutoffWatch.values())
        EXPECT_EQ (h.thread, std::this_thread::get_id());
}

TEST_F (HostValuesInside, AFlushOnTheAudioThreadLeavesTheListenersToTheMainThread)
{
    auto& wave = parameter ("wave");
    ParameterWatch watch (wave);
    ASSERT_TRUE (instance->activate (rate, block));
    clap_test::EventList events;
    events.parameter (0, clap_ids::parameterId ("wave"), 1.0);
    std::thread audio ([&] { instance->flush (events); });
    audio.join();
    EXPECT_EQ (wave.getValue(), 1.0f) << "the flush set the value at once";
    EXPECT_TRUE (watch.values().empty());
    runMainThread (*instance);
    ASSERT_EQ (watch.values().size(), 1u);
    EXPECT_EQ (watch.values()[0].value, 1.0f);
    EXPECT_EQ (watch.values()[0].thread, std::this_thread::get_id());

    // A host that offers no timer is asked for a main-thread callback instead, which carries it.
    clap_test::Host timerless;
    timerless.offersTimers = false;
    BrelvanixProcessor* behind = nullptr;
    auto other = create (timerless, &behind);
    ASSERT_NE (behind, nullptr);
    ParameterWatch otherWatch (*behind->apvts.getParameter ("wave"));
    ASSERT_TRUE (other->activate (rate, block));
    const int before = timerless.callbackRequests.load();
    ASSERT_EQ (processOnAudioThread (*other, events), CLAP_PROCESS_CONTINUE);
    EXPECT_GT (timerless.callbackRequests.load(), before);
    EXPECT_TRUE (otherWatch.values().empty());
    other->plugin->on_main_thread (other->plugin);
    ASSERT_EQ (otherWatch.values().size(), 1u);
    EXPECT_EQ (otherWatch.values()[0].value, 1.0f);

    // With a timer the timer carries the news, and the host is not asked.
    const int withTimer = host.callbackRequests.load();
    ASSERT_EQ (processOnAudioThread (*instance, events), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (host.callbackRequests.load(), withTimer);
}

TEST_F (HostValuesInside, TheAudioThreadFinishesABlockWhileAListenerOfTheSameParameterIsBusy)
{
    auto& cutoff = parameter ("cutoff");
    const auto cutoffId = clap_ids::parameterId ("cutoff");
    ParameterWatch watch (cutoff);
    ASSERT_TRUE (instance->activate (rate, block));

    clap_test::EventList first, second;
    first.parameter (0, cutoffId, 400.0);
    second.noteOn (0, 45, 1.0);
    second.parameter (64, cutoffId, 1600.0);
    ASSERT_EQ (processOnAudioThread (*instance, first), CLAP_PROCESS_CONTINUE);

    // The listener's callback holds the parameter's listener lock while it runs: inside it, the
    // audio thread processes a block that moves the same parameter, and the callback waits for that
    // block. An audio thread that took the lock would wait for the callback, which waits for it.
    bool finished = false;
    std::thread audio;
    std::promise<clap_process_status> done;
    watch.whileHeld = [&] {
        audio = std::thread ([&] { done.set_value (instance->process (block, second)); });
        auto result = done.get_future();
        finished = result.wait_for (std::chrono::milliseconds (brelvanix::test::eventBoundMs)) == std::future_status::ready;
        if (finished)
        {
            EXPECT_EQ (result.get(), CLAP_PROCESS_CONTINUE);
        }
    };
    runMainThread (*instance);
    if (audio.joinable())
        audio.join();
    EXPECT_TRUE (finished) << "the audio thread waited for a listener";

    // The value the audio thread set meanwhile is the one that stays, and the listeners heard it last.
    EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 1600.0f, 1.0f);
    runMainThread (*instance);
    const auto heard = watch.values();
    ASSERT_GE (heard.size(), 2u);
    EXPECT_NEAR (cutoff.convertFrom0to1 (heard.front().value), 400.0f, 1.0f);
    EXPECT_NEAR (cutoff.convertFrom0to1 (heard.back().value), 1600.0f, 1.0f);
    EXPECT_EQ (treeValue ("cutoff"), cutoff.convertFrom0to1 (cutoff.getValue()));
    EXPECT_EQ (*processor->apvts.getRawParameterValue ("cutoff"), cutoff.convertFrom0to1 (cutoff.getValue()))
        << "the render reads the newest value";
}

TEST_F (HostValuesInside, ProcessingAndFlushingParameterValuesAllocatesNothing)
{
    ASSERT_TRUE (instance->activate (rate, block));
    const auto* plugin = instance->plugin;
    const auto* params = instance->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const uint32_t count = params->count (plugin);
    ASSERT_GT (count, 0u);

    // Every parameter moved, some of them twice, among notes, in every block.
    std::vector<clap_param_info_t> infos (count);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE (params->get_info (plugin, i, &infos[i]));
    // Filled in place: a list's input points at the list itself.
    std::vector<clap_test::EventList> rounds (8);
    auto fill = [&] (clap_test::EventList& events, int round) {
        events.noteOn (0, (int16_t) (40 + round % 12), 1.0);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto& info = infos[i];
            const double where = ((i + (uint32_t) round) % 5) / 4.0;
            events.parameter (i * 4, info.id, info.min_value + where * (info.max_value - info.min_value));
            if (i % 3 == 0)
                events.parameter (i * 4 + 2, info.id, info.default_value);
        }
        events.noteOff (400, (int16_t) (40 + round % 12));
    };
    for (int round = 0; round < 8; ++round)
        fill (rounds[(size_t) round], round);

    // The host's own buffers and output list, made before counting starts.
    std::vector<std::vector<float>> channels (2, std::vector<float> (block));
    float* pointers[2] = { channels[0].data(), channels[1].data() };
    clap_audio_buffer_t output {};
    output.data32 = pointers;
    output.channel_count = 2;
    clap_output_events_t out {};
    out.try_push = [] (const clap_output_events_t*, const clap_event_header_t*) { return true; };

    auto processCounted = [&] (const clap_test::EventList& events) {
        clap_process_t process {};
        process.frames_count = block;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = events.input();
        process.out_events = &out;
        allocationsSeen = 0;
        clap_process_status status;
        {
            CountAllocationsHere counting;
            status = plugin->process (plugin, &process);
        }
        EXPECT_EQ (status, CLAP_PROCESS_CONTINUE);
        return allocationsSeen;
    };

    long total = 0;
    std::thread audio ([&] {
        // The counter itself sees an allocation on this thread.
        allocationsSeen = 0;
        void* probe = nullptr;
        {
            CountAllocationsHere counting;
            probe = std::malloc (16);
        }
        keep (probe);
        std::free (probe);
        EXPECT_EQ (allocationsSeen, 1);
        for (int pass = 0; pass < 3; ++pass)
            for (const auto& events : rounds)
                total += processCounted (events);
        allocationsSeen = 0;
        {
            CountAllocationsHere counting;
            params->flush (plugin, rounds[3].input(), &out);
        }
        total += allocationsSeen;
    });
    audio.join();
    EXPECT_EQ (total, 0) << "allocations on the audio thread";

    // The listeners then hear of it all on the main thread, where allocating is allowed.
    runMainThread (*instance);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ ((float) processor->apvts.state.getChildWithProperty ("id", p->getParameterID()).getProperty ("value"),
                   p->convertFrom0to1 (p->getValue()))
            << p->getParameterID();
    }
}

TEST_F (HostValuesInside, UnderAStreamOfValuesTheListenersNeverGoBackAndEndWithTheLast)
{
    auto& cutoff = parameter ("cutoff");
    const auto cutoffId = clap_ids::parameterId ("cutoff");
    ParameterWatch watch (cutoff);
    ASSERT_TRUE (instance->activate (rate, block));

    // The audio thread moves the cutoff up in every block while the main thread runs the host's
    // timers as fast as it can: the two meet in every order there is.
    constexpr int blocks = 600;
    auto valueOf = [] (int b, int half) { return 100.0 + b * 20.0 + half * 10.0; };
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        clap_test::EventList events;
        for (int b = 0; b < blocks; ++b)
        {
            events.clear();
            events.parameter (0, cutoffId, valueOf (b, 0));
            events.parameter (block / 2, cutoffId, valueOf (b, 1));
            EXPECT_EQ (instance->process (block, events), CLAP_PROCESS_CONTINUE);
        }
        done = true;
    });
    int turns = 0;
    while (! done)
    {
        runMainThread (*instance);
        ++turns;
    }
    audio.join();
    runMainThread (*instance);

    const float last = (float) valueOf (blocks - 1, 1);
    const auto heard = watch.values();
    ASSERT_FALSE (heard.empty());
    float before = 0.0f;
    for (const auto& h : heard)
    {
        const float plain = cutoff.convertFrom0to1 (h.value);
        EXPECT_GE (plain, before * (1.0f - 1.0e-5f)) << "a listener heard an older value after a newer one";
        before = plain;
        EXPECT_EQ (h.thread, std::this_thread::get_id());
    }
    EXPECT_NEAR (cutoff.convertFrom0to1 (heard.back().value), last, last * 1.0e-4f);
    EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), last, last * 1.0e-4f);
    EXPECT_EQ (*processor->apvts.getRawParameterValue ("cutoff"), cutoff.convertFrom0to1 (cutoff.getValue()));
    EXPECT_EQ (treeValue ("cutoff"), cutoff.convertFrom0to1 (cutoff.getValue()));
    EXPECT_GT (turns, 0);
}
