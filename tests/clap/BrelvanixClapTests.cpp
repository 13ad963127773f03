// The built Brelvanix.clap as a CLAP host meets it, through the project's own test host. The
// processor is also built in-process, so that what the CLAP side reports (parameters, texts,
// latency, tail, state bytes) is compared with JUCE's own view of the same instrument.
#include "clap/ClapParameterIds.h"
#include "clap/ClapTestHost.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <set>

namespace
{
// The in-process reference is prepared at this rate too, so its latency and tail in frames can be
// compared directly with what the CLAP side reports. The sequencer test's frame counts also rest
// on it: at 120 bpm one beat is 24000 frames.
constexpr double rate = 48000.0;
// The largest block a test may pass to process after createActive(). The automation test uses all
// 1024 frames in one call, so lowering this means changing that test as well.
constexpr uint32_t maxBlock = 1024;
constexpr const char* pluginId = "works.ostrevane.brelvanix";

// GoogleTest builds a new fixture for each test, so the host's counters and log start afresh and a
// test can expect exactly one latency or tail change. Instances are locals of the test bodies and
// are therefore destroyed before the module and the host they use.
struct BrelvanixClap : ::testing::Test
{
    clap_test::Module module { BRELVANIX_CLAP_MODULE };
    clap_test::Host host;
    // This processor never renders here. It supplies parameters, texts, latency, tail length and
    // state bytes to compare against, and the state test writes values into it.
    BrelvanixProcessor reference;

    // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests can use
    // module.factory and module.entry without checking the module again.
    void SetUp() override { ASSERT_TRUE (module.isLoaded()) << module.error(); }

    // Returns an instance that is not yet active, for tests that flush, save or load before any
    // processing. The check is an EXPECT because ASSERT needs a function returning void; a failure
    // is recorded and the test goes on.
    std::unique_ptr<clap_test::Instance> create()
    {
        auto instance = std::make_unique<clap_test::Instance> (module, pluginId, host);
        EXPECT_TRUE (instance->isValid());
        return instance;
    }

    std::unique_ptr<clap_test::Instance> createActive()
    {
        auto instance = create();
        EXPECT_TRUE (instance->activate (rate, maxBlock));
        return instance;
    }

    // The extension is dereferenced unchecked, so the plug-in has to offer it. The port test
    // covers its presence by asking for CLAP_EXT_PARAMS by name.
    const clap_plugin_params_t& params (const clap_test::Instance& instance)
    {
        return *instance.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    }

    clap_id idOf (const char* identifier) { return clap_ids::parameterId (identifier); }

    // Finds the JUCE parameter by its text identifier. If there is none, the test is marked as
    // failed and the first parameter is returned, because a reference has to refer to something.
    juce::RangedAudioParameter& referenceParameter (const char* identifier)
    {
        for (auto* p : reference.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == identifier)
                return *ranged;
        ADD_FAILURE() << "no parameter " << identifier;
        return *dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[0]);
    }

    // Prepares the reference with the same rate and block size as createActive(), so both sides
    // work out their look-ahead from the same figures. Calling it changes the reference: it is a
    // prepare step as well as a query.
    int latency()
    {
        reference.prepareToPlay (rate, (int) maxBlock);
        return reference.getLatencySamples();
    }

    // Renders `frames` frames in blocks of `block`, the events of each block taken from `events`
    // by absolute frame; returns the left channel.
    static std::vector<float> render (clap_test::Instance& instance, uint32_t frames, uint32_t block,
                                      const std::function<void (uint32_t start, uint32_t length, clap_test::EventList&)>& events = {},
                                      std::vector<float>* right = nullptr)
    {
        // The block size must not exceed the one the instance was activated with. Repeated calls
        // on one instance carry on from where the last one stopped, so held notes and echoes run
        // over into the next render.
        std::vector<float> left;
        clap_test::EventList list;
        for (uint32_t done = 0; done < frames; done += block)
        {
            // The last block is cut to what is left: 1300 frames in blocks of 512 are rendered as
            // 512, 512 and 276.
            const uint32_t n = std::min (block, frames - done);
            // Without this the events of the block before would be sent again at the same offsets.
            list.clear();
            if (events)
                events (done, n, list);
            // Silent blocks must also ask to continue. The output is copied out after each call,
            // since the instance's buffers are read from their start again for the next block.
            EXPECT_EQ (instance.process (n, list), CLAP_PROCESS_CONTINUE);
            left.insert (left.end(), instance.output[0].begin(), instance.output[0].begin() + n);
            if (right != nullptr)
                right->insert (right->end(), instance.output[1].begin(), instance.output[1].begin() + n);
        }
        return left;
    }

    // Looks at the half-open range from `from` to `to`, clipped to the samples there are. An empty
    // range gives 0, so a test for silence has to render past `from` or it would pass without
    // looking at anything.
    static float peak (const std::vector<float>& samples, size_t from, size_t to)
    {
        float loudest = 0.0f;
        for (size_t i = from; i < std::min (to, samples.size()); ++i)
            loudest = std::max (loudest, std::abs (samples[i]));
        return loudest;
    }

    // Compares with exact zero, so even the faintest sample counts as sound. A wholly silent
    // render gives its own length, which lies past any expected onset and so fails an upper bound
    // on it.
    static size_t firstSound (const std::vector<float>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                return i;
        return samples.size();
    }
};
} // namespace

TEST_F (BrelvanixClap, DescribesOneInstrument)
{
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    // The index is one past the single plug-in and must give null rather than a descriptor.
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);
    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, pluginId);
    EXPECT_STREQ (d->name, "Brelvanix");
    EXPECT_STREQ (d->vendor, "Ostrevane Works");
    // The version is compared with two macros, so the bundle, the expected version and JUCE's
    // plug-in setting cannot drift apart unnoticed.
    EXPECT_STREQ (d->version, BRELVANIX_EXPECTED_VERSION);
    EXPECT_STREQ (d->version, JucePlugin_VersionString);
    // The feature list is an array ended by a null pointer. Gathering it into a set makes the
    // comparison independent of the order, but still fails on a feature too many or too few.
    std::set<std::string> features;
    for (auto** f = d->features; f != nullptr && *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::set<std::string> { "instrument", "synthesizer", "stereo" }));

    EXPECT_EQ (module.factory->create_plugin (module.factory, host.clapHost(), "works.ostrevane.other"), nullptr);
    EXPECT_EQ (module.entry->get_factory ("clap.no-such-factory"), nullptr);
}

TEST_F (BrelvanixClap, HasOneStereoOutputAndOneNoteInputInBothDialects)
{
    auto instance = create();
    const auto* audio = instance->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audio, nullptr);
    // The flag is CLAP's is_input: true asks for inputs, false for outputs. An instrument has no
    // audio input, and so no input buffer its output could share, which is what the invalid
    // in_place_pair further down says.
    EXPECT_EQ (audio->count (instance->plugin, true), 0u);
    ASSERT_EQ (audio->count (instance->plugin, false), 1u);
    clap_audio_port_info_t port {};
    ASSERT_TRUE (audio->get (instance->plugin, 0, false, &port));
    EXPECT_EQ (port.channel_count, 2u);
    EXPECT_STREQ (port.port_type, CLAP_PORT_STEREO);
    EXPECT_NE (port.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_EQ (port.in_place_pair, CLAP_INVALID_ID);
    EXPECT_FALSE (audio->get (instance->plugin, 1, false, &port));
    EXPECT_FALSE (audio->get (instance->plugin, 0, true, &port));

    const auto* notes = instance->extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->count (instance->plugin, false), 0u);
    ASSERT_EQ (notes->count (instance->plugin, true), 1u);
    clap_note_port_info_t notePort {};
    ASSERT_TRUE (notes->get (instance->plugin, 0, true, &notePort));
    // Tested for equality, not as a mask, so advertising a further dialect fails here too. The
    // preferred one tells a host that speaks both which to send.
    EXPECT_EQ (notePort.supported_dialects, (uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ (notePort.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_CLAP);
    EXPECT_FALSE (notes->get (instance->plugin, 0, false, &notePort));

    for (const char* id : { CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER })
        EXPECT_NE (instance->plugin->get_extension (instance->plugin, id), nullptr) << id;
    EXPECT_EQ (instance->plugin->get_extension (instance->plugin, "clap.no-such-extension"), nullptr);
}

// Walks the CLAP list and the processor's list by the same index, so the order has to agree as
// well as the contents. CLAP carries plain values in the parameter's own range while JUCE works
// from 0 to 1, hence the conversions on the JUCE side of the comparisons.
TEST_F (BrelvanixClap, ListsEveryParameterOfTheProcessorWithItsRangeDefaultFlagsAndTexts)
{
    auto instance = create();
    const auto& p = params (*instance);
    const auto& all = reference.getParameters();
    ASSERT_EQ (p.count (instance->plugin), (uint32_t) all.size());
    // A fixed count beside the comparison of the two lists: adding or removing a parameter changes
    // both lists together, and this line makes that a deliberate step.
    EXPECT_EQ (all.size(), 56);

    std::set<clap_id> ids;
    for (uint32_t i = 0; i < (uint32_t) all.size(); ++i)
    {
        auto* juceParameter = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        ASSERT_NE (juceParameter, nullptr);
        const auto identifier = juceParameter->getParameterID();
        SCOPED_TRACE (identifier.toStdString());
        clap_param_info_t info {};
        ASSERT_TRUE (p.get_info (instance->plugin, i, &info));

        // The id comes from the text identifier and not from the index, so the other tests can
        // find a parameter with idOf() wherever it stands in the list.
        EXPECT_EQ (info.id, clap_ids::parameterId (identifier.toStdString()));
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        // insert() reports false for an id already in the set, so two identifiers that map to the
        // same id are caught at the second one.
        EXPECT_TRUE (ids.insert (info.id).second) << "the id is taken twice";
        // The name is asked for with one character less than CLAP's array holds, leaving room for
        // the terminating zero.
        EXPECT_EQ (juce::String (info.name), juceParameter->getName (CLAP_NAME_SIZE - 1));
        const auto& range = juceParameter->getNormalisableRange();
        // Exact comparison is right here: the range is held as floats, and a float widens to a
        // double without loss.
        EXPECT_EQ (info.min_value, (double) range.start);
        EXPECT_EQ (info.max_value, (double) range.end);
        const float defaultNormalised = juceParameter->getDefaultValue();
        EXPECT_EQ (info.default_value, (double) juceParameter->convertFrom0to1 (defaultNormalised));
        EXPECT_EQ (instance->parameterValue (info.id), info.default_value) << "a new instance starts at the defaults";

        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (juceParameter) != nullptr;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, juceParameter->isDiscrete() || juceParameter->isBoolean());
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_ENUM) != 0, isChoice);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, juceParameter->isAutomatable());
        EXPECT_NE (info.cookie, nullptr);

        // Texts both ways, as the instrument's own parameter writes and reads them.
        for (const double value : { info.min_value, info.default_value, info.max_value,
                                    (double) juceParameter->convertFrom0to1 (0.37f) })
        {
            char text[CLAP_NAME_SIZE] {};
            ASSERT_TRUE (p.value_to_text (instance->plugin, info.id, value, text, sizeof (text)));
            // The plain value goes back to 0 to 1 first because JUCE's getText takes the
            // normalised form. Besides both ends and the default, the loop tries 0.37 of the way,
            // where a value is likely to need rounding in its text.
            const auto expected = juceParameter->getText (juceParameter->convertTo0to1 ((float) value), CLAP_NAME_SIZE - 1);
            EXPECT_EQ (juce::String (text), expected) << "at " << value;
            double back = 0.0;
            ASSERT_TRUE (p.text_to_value (instance->plugin, info.id, text, &back)) << text;
            // The value read back is compared with JUCE's own reading of the same text, not with
            // the value that was written. A text shows a limited number of digits, so the round
            // trip need not return to where it began.
            EXPECT_EQ (back, (double) juceParameter->convertFrom0to1 (juceParameter->getValueForText (expected))) << text;
        }
        if (juceParameter->isDiscrete())
        {
            // For a discrete parameter the strings stand one apart from the minimum: with a
            // minimum of 0 the third string is the value 2. Both directions are checked, so a list
            // in a different order from its values fails.
            const auto strings = juceParameter->getAllValueStrings();
            for (int k = 0; k < strings.size(); ++k)
            {
                // Starts at a value the check below would not expect from a parameter whose range
                // starts at 0, so a call that reports success without writing a result is noticed.
                double value = -1.0;
                ASSERT_TRUE (p.text_to_value (instance->plugin, info.id, strings[k].toRawUTF8(), &value)) << strings[k];
                EXPECT_EQ (value, info.min_value + k) << strings[k];
                char text[CLAP_NAME_SIZE] {};
                ASSERT_TRUE (p.value_to_text (instance->plugin, info.id, info.min_value + k, text, sizeof (text)));
                EXPECT_EQ (juce::String (text), strings[k]);
            }
        }
        // An empty text must be refused, so that clearing a host's value field does not turn into
        // a number.
        double none = 0.0;
        EXPECT_FALSE (p.text_to_value (instance->plugin, info.id, "", &none));
    }
    // From here on come the calls that must fail: the index just past the end, and the invalid id
    // for both reading a value and writing a text.
    clap_param_info_t beyond {};
    EXPECT_FALSE (p.get_info (instance->plugin, (uint32_t) all.size(), &beyond));
    double value = 0.0;
    EXPECT_FALSE (p.get_value (instance->plugin, CLAP_INVALID_ID, &value));
    char text[8] {};
    EXPECT_FALSE (p.value_to_text (instance->plugin, CLAP_INVALID_ID, 0.0, text, sizeof (text)));
}

TEST_F (BrelvanixClap, ReportsTheProcessorsLatencyAndTail)
{
    auto instance = createActive();
    const auto* latencyExtension = instance->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    // Prepares the reference before its tail is read below, so both figures come from a processor
    // set up at the test's rate.
    const int expected = latency();
    EXPECT_GT (expected, 0);
    EXPECT_EQ (latencyExtension->get (instance->plugin), (uint32_t) expected);
    EXPECT_EQ (host.latencyChanges, 1) << "the host hears of the look-ahead while it activates";
    const auto* tail = instance->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    // The tail is rounded up to whole frames so that it is never too short: 48000.2 frames are
    // reported as 48001.
    EXPECT_EQ (tail->get (instance->plugin), (uint32_t) std::ceil (reference.getTailLengthSeconds() * rate));
}

namespace
{
enum class Dialect
{
    clap,
    midi
};

// The frame counts from the start of the render, not of a block; the test turns it into an offset
// within the block it falls in.
struct OnsetCase
{
    Dialect dialect;
    uint32_t frame;
};

// Builds the suffix of the test's name, such as "MidiAtFrame300". GoogleTest wants these unique
// and made of letters, digits and underscores, which is why it is written without separators.
std::string nameOf (const OnsetCase& c)
{
    return std::string (c.dialect == Dialect::clap ? "Clap" : "Midi") + "AtFrame" + std::to_string (c.frame);
}
// GoogleTest finds this by its name and argument type and uses it to show the parameter in failure
// messages.
[[maybe_unused]] void PrintTo (const OnsetCase& c, std::ostream* os) { *os << nameOf (c); }
} // namespace

class BrelvanixClapOnset : public BrelvanixClap, public ::testing::WithParamInterface<OnsetCase>
{
};

TEST_P (BrelvanixClapOnset, ANoteSoundsFromItsFrameAfterTheLookAhead)
{
    // The render calls back once per block, and the range check below lets exactly one of them
    // send the note. Frame 1700 falls in the block starting at 1536 and is sent at offset 164.
    const auto [dialect, frame] = GetParam();
    auto instance = createActive();
    const int lookAhead = latency();
    const auto left = render (*instance, 4096, 512, [&] (uint32_t start, uint32_t length, clap_test::EventList& events) {
        if (frame < start || frame >= start + length)
            return;
        if (dialect == Dialect::clap)
            events.noteOn (frame - start, 45, 0.8);
        else
            events.midi (frame - start, 0x90, 45, 102); // 0.8 of full velocity, rounded as MIDI is
    });
    // Silence until the note's frame has come through the look-ahead; its first samples (the
    // oscillator and envelopes start from zero) sound within four samples.
    const size_t onset = (size_t) frame + (size_t) lookAhead;
    // The lower bound demands exact zeros before the onset. The upper bound also catches a render
    // with no sound at all, because firstSound then returns 4096.
    EXPECT_GE (firstSound (left), onset);
    EXPECT_LT (firstSound (left), onset + 4);
    EXPECT_GT (peak (left, onset, onset + 400), 0.01f);
    // The same sound as a note at the first frame, moved by the note's frame.
    auto atStart = createActive();
    // The comparison render uses a CLAP note whichever dialect is under test, so a MIDI case also
    // shows that both dialects have the same delay to the first sample.
    const auto first = render (*atStart, 4096, 512, [&] (uint32_t start, uint32_t, clap_test::EventList& events) {
        if (start == 0)
            events.noteOn (0, 45, 0.8);
    });
    EXPECT_EQ (firstSound (left) - frame, firstSound (first));
}

// The frames cover the start of a block, its middle, its last frame (511 of 512) and a point in
// the fourth block, where an offset taken from the wrong start would show.
INSTANTIATE_TEST_SUITE_P (AtFrames, BrelvanixClapOnset,
                          ::testing::Values (OnsetCase { Dialect::clap, 0 }, OnsetCase { Dialect::clap, 300 },
                                             OnsetCase { Dialect::clap, 511 }, OnsetCase { Dialect::clap, 1700 },
                                             OnsetCase { Dialect::midi, 0 }, OnsetCase { Dialect::midi, 300 },
                                             OnsetCase { Dialect::midi, 511 }, OnsetCase { Dialect::midi, 1700 }),
                          [] (const auto& test) { return nameOf (test.param); });

// The two renders must match sample for sample on both channels. That needs 0.8 and MIDI velocity
// 102 to count as the same: 0.8 times 127 is 101.6, which rounds to 102.
TEST_F (BrelvanixClap, BothDialectsPlayTheSameNoteAlike)
{
    auto viaClap = createActive();
    auto viaMidi = createActive();
    std::vector<float> clapRight, midiRight;
    const auto clapLeft = render (*viaClap, 24000, 512, [] (uint32_t start, uint32_t, clap_test::EventList& events) {
        // The comparisons with `start` work because 512 and 8192 are multiples of the block size;
        // another number would never match and the event would not be sent. The note starts at
        // absolute frame 612 and its note off comes at 8199.
        if (start == 512)
            events.noteOn (100, 40, 0.8);
        if (start == 8192)
            events.noteOff (7, 40);
    }, &clapRight);
    const auto midiLeft = render (*viaMidi, 24000, 512, [] (uint32_t start, uint32_t, clap_test::EventList& events) {
        if (start == 512)
            events.midi (100, 0x90, 40, 102);
        if (start == 8192)
            events.midi (7, 0x80, 40, 0);
    }, &midiRight);
    EXPECT_GT (peak (clapLeft, 0, clapLeft.size()), 0.05f);
    EXPECT_EQ (clapLeft, midiLeft);
    EXPECT_EQ (clapRight, midiRight);
}

TEST_F (BrelvanixClap, AutomationTakesEffectAtItsFrame)
{
    const auto output = idOf ("output");
    clap_param_info_t info {};
    {
        // A short-lived instance is used just to read the range. The break leaves the matching
        // entry in `info`; if nothing matched, it would hold the last one read, which the ASSERT
        // on the id catches.
        auto probe = create();
        const auto& p = params (*probe);
        for (uint32_t i = 0; i < p.count (probe->plugin); ++i)
            if (p.get_info (probe->plugin, i, &info) && info.id == output)
                break;
    }
    ASSERT_EQ (info.id, output);
    // A point 30 percent up the range. It has to differ from the default, or the changed render
    // would equal the unchanged one and the test would show nothing.
    const double quieter = info.min_value + 0.3 * (info.max_value - info.min_value);
    ASSERT_NE (quieter, info.default_value);

    auto note = [] (clap_test::EventList& events) { events.noteOn (0, 45, 1.0); };
    // The same value again at frame 700: the block is split there, and nothing changes.
    auto unchanged = createActive();
    // The whole render is a single block of 1024 frames, so the callback runs once and can add its
    // events without looking at the start.
    const auto same = render (*unchanged, 1024, 1024, [&] (uint32_t, uint32_t, clap_test::EventList& events) {
        note (events);
        events.parameter (700, output, info.default_value);
    });
    auto automated = createActive();
    const auto moved = render (*automated, 1024, 1024, [&] (uint32_t, uint32_t, clap_test::EventList& events) {
        note (events);
        events.parameter (700, output, quieter);
    });
    // The host cutting the block at the same frame instead, the value coming at the start of the second.
    auto cut = createActive();
    // These are the same 1024 frames given as two calls of 700 and 324. The first part is copied
    // out before the second call reads the output buffers anew.
    clap_test::EventList first, second;
    note (first);
    second.parameter (0, output, quieter);
    ASSERT_EQ (cut->process (700, first), CLAP_PROCESS_CONTINUE);
    std::vector<float> byBlocks (cut->output[0].begin(), cut->output[0].begin() + 700);
    ASSERT_EQ (cut->process (324, second), CLAP_PROCESS_CONTINUE);
    byBlocks.insert (byBlocks.end(), cut->output[0].begin(), cut->output[0].begin() + 324);

    EXPECT_GT (peak (same, 0, same.size()), 0.0f);
    // Three conditions together: nothing changes before frame 700, something does after it, and
    // the split inside the block gives the same samples as the split made by the host. The peak
    // check before them rules out a comparison of silences.
    EXPECT_EQ (std::vector<float> (same.begin(), same.begin() + 700), std::vector<float> (moved.begin(), moved.begin() + 700));
    EXPECT_NE (std::vector<float> (same.begin() + 700, same.end()), std::vector<float> (moved.begin() + 700, moved.end()));
    EXPECT_EQ (moved, byBlocks) << "a change inside a block sounds as the same change at a block's start";
    EXPECT_EQ (automated->parameterValue (output), quieter);
}

// The instance is never activated, so the values can arrive through the flush alone.
TEST_F (BrelvanixClap, AFlushOutsideProcessingSetsValues)
{
    auto instance = create();
    const auto cutoff = idOf ("cutoff");
    const auto wave = idOf ("wave");
    clap_test::EventList events;
    events.parameter (0, cutoff, 1234.0);
    events.parameter (0, wave, 1.0);
    instance->flush (events);
    auto& juceCutoff = referenceParameter ("cutoff");
    // Setting a value passes through JUCE's 0 to 1 form in floats, so 1234 may come back slightly
    // off. This line bounds the loss to a thousandth, and the next one demands the very result
    // JUCE's own conversion gives.
    EXPECT_NEAR (instance->parameterValue (cutoff), 1234.0, 1.0e-3 * 1234.0);
    EXPECT_EQ (instance->parameterValue (cutoff), (double) juceCutoff.convertFrom0to1 (juceCutoff.convertTo0to1 (1234.0f)));
    EXPECT_EQ (instance->parameterValue (wave), 1.0);
    EXPECT_TRUE (instance->outputEvents.empty()) << "the host's own values are not echoed back";
}

TEST_F (BrelvanixClap, ABoundControllerMovesItsParameterInsideAGestureTheHostHearsOf)
{
    auto instance = createActive();
    const auto cutoff = idOf ("cutoff");
    const double before = instance->parameterValue (cutoff);
    clap_test::EventList events;
    // A control change on the first channel: controller 74 with value 0.
    events.midi (100, 0xb0, 74, 0); // brightness, bound to the cutoff from the start
    ASSERT_EQ (instance->process (512, events), CLAP_PROCESS_CONTINUE);

    // The controller's move reaches the parameter on the main thread (through the host's timer)
    // and ends its gesture when the controller rests; the host hears all of it in its next blocks.
    std::vector<clap_test::OutputEvent> heard;
    auto ended = [&] {
        return std::any_of (heard.begin(), heard.end(), [&] (const auto& e) {
            return e.type == CLAP_EVENT_PARAM_GESTURE_END && e.paramId == cutoff;
        });
    };
    // Waits for the gesture's end rather than for a set time, with up to 1000 turns of at least 5
    // ms. The timers run before the block so that what they cause can leave with it, and the empty
    // blocks give the plug-in a way to send its events.
    for (int turn = 0; turn < 1000 && ! ended(); ++turn)
    {
        instance->runTimers();
        ASSERT_EQ (instance->process (512, {}), CLAP_PROCESS_CONTINUE);
        heard.insert (heard.end(), instance->outputEvents.begin(), instance->outputEvents.end());
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Repeated kinds are folded into one: begin, value, value, end becomes begin, value, end. The
    // number of value steps may therefore vary while their order may not, and `reported` keeps the
    // last value sent.
    std::vector<uint16_t> kinds;
    double reported = -1.0;
    for (const auto& e : heard)
        if (e.paramId == cutoff)
        {
            if (kinds.empty() || kinds.back() != e.type)
                kinds.push_back (e.type);
            if (e.type == CLAP_EVENT_PARAM_VALUE)
                reported = e.value;
        }
    EXPECT_EQ (kinds, (std::vector<uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END }));
    const double after = instance->parameterValue (cutoff);
    EXPECT_NE (after, before);
    EXPECT_EQ (reported, after);
    clap_param_info_t info {};
    // The loop has no body on purpose. It stops with the cutoff's entry in `info`, or at the end
    // of the list when get_info returns false.
    for (uint32_t i = 0; params (*instance).get_info (instance->plugin, i, &info) && info.id != cutoff; ++i)
    {
    }
    EXPECT_EQ (after, info.min_value) << "controller value 0 is the bottom of the range";
}

namespace
{
// One way of ending a note. The name becomes part of the test's name, and `time` is an offset
// within the current block, not an absolute frame.
struct EndCase
{
    const char* name;
    std::function<void (clap_test::EventList&, uint32_t time)> end;
};
[[maybe_unused]] void PrintTo (const EndCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class BrelvanixClapNoteEnd : public BrelvanixClap, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P (BrelvanixClapNoteEnd, ANoteEndsAndFallsSilentWithinTheTail)
{
    auto instance = createActive();
    // The tail is read before any parameter is changed, so it is the figure a host gets for the
    // default sound.
    const auto tail = instance->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (instance->plugin);
    const uint32_t offAt = 4800;
    const auto lookAhead = (uint32_t) latency();
    // Renders one second beyond the promised tail, so that there is something to measure after it.
    // The note's end at 4800 is sent in the block starting at 4608, at offset 192.
    const uint32_t total = offAt + lookAhead + tail + 48000;
    const auto left = render (*instance, total, 512, [&] (uint32_t start, uint32_t length, clap_test::EventList& events) {
        if (start == 0)
            events.noteOn (0, 45, 1.0);
        if (offAt >= start && offAt < start + length)
            GetParam().end (events, offAt - start);
    });
    // Sound comes out later than its events by the look-ahead, so both windows are shifted by it:
    // the last 200 frames before the end must be loud, and everything after end plus tail must be
    // all but silent.
    EXPECT_GT (peak (left, offAt + lookAhead - 200, offAt + lookAhead), 0.05f) << "the note sounded until its end";
    EXPECT_LT (peak (left, offAt + lookAhead + tail, total), 1.0e-5f) << "sound after the tail the host was told of";
}

// Covers both dialects and the forms that are easy to miss: -1 stands for any key and any channel
// in CLAP, and a MIDI note on with velocity 0 counts as a note off.
INSTANTIATE_TEST_SUITE_P (
    Events, BrelvanixClapNoteEnd,
    ::testing::Values (EndCase { "NoteOff", [] (clap_test::EventList& e, uint32_t at) { e.noteOff (at, 45); } },
                       EndCase { "Choke", [] (clap_test::EventList& e, uint32_t at) { e.choke (at, 45); } },
                       EndCase { "AnyKeyOff", [] (clap_test::EventList& e, uint32_t at) { e.noteOff (at, -1, -1); } },
                       EndCase { "MidiNoteOff", [] (clap_test::EventList& e, uint32_t at) { e.midi (at, 0x80, 45, 0); } },
                       EndCase { "MidiZeroVelocity", [] (clap_test::EventList& e, uint32_t at) { e.midi (at, 0x90, 45, 0); } }),
    [] (const auto& test) { return std::string (test.param.name); });

namespace
{
// A few parameters away from their defaults, set through the host.
clap_test::EventList someChanges()
{
    // Values are in the parameters' own ranges, not from 0 to 1. Time 0 suits a flush, which has
    // no frames to place events in.
    clap_test::EventList events;
    events.parameter (0, clap_ids::parameterId ("cutoff"), 640.0);
    events.parameter (0, clap_ids::parameterId ("resonance"), 0.8);
    events.parameter (0, clap_ids::parameterId ("wave"), 1.0);
    events.parameter (0, clap_ids::parameterId ("distDrive"), 0.6);
    return events;
}
} // namespace

TEST_F (BrelvanixClap, TheStateIsTheProcessorsOwnBlockAndCarriesTheSoundIntoASecondInstance)
{
    auto first = create();
    first->flush (someChanges());
    std::vector<uint8_t> saved;
    ASSERT_TRUE (first->save (saved));

    // The same values set on the processor directly give the same bytes: the block a VST 3 host
    // stores, so a project carries its sound from one format to the other.
    auto& all = reference.getParameters();
    const auto& p = params (*first);
    // Copies each value from the CLAP instance into the reference by way of the 0 to 1 form JUCE
    // takes. Every parameter is copied, so a difference in the bytes below cannot come from a
    // value left out.
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const double value = first->parameterValue (clap_ids::parameterId (ranged->getParameterID().toStdString()));
        ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) value));
    }
    juce::MemoryBlock direct;
    reference.getStateInformation (direct);
    EXPECT_EQ (saved, std::vector<uint8_t> ((const uint8_t*) direct.getData(), (const uint8_t*) direct.getData() + direct.getSize()));

    // Read back seven bytes at a time by a second instance: every value, and the same sound.
    auto second = create();
    // The small pieces make the plug-in put the state together from many partial reads, since a
    // CLAP stream may return fewer bytes than were asked for.
    ASSERT_TRUE (second->load (saved, 7));
    for (uint32_t i = 0; i < p.count (first->plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (p.get_info (first->plugin, i, &info));
        EXPECT_EQ (second->parameterValue (info.id), first->parameterValue (info.id)) << info.name;
    }
    EXPECT_GE (host.rescans, 1) << "the host is told to read the values again";
    std::vector<uint8_t> again;
    ASSERT_TRUE (second->save (again));
    // Saving again straight after loading must reproduce the bytes, so passing a state through the
    // plug-in does not alter it.
    EXPECT_EQ (again, saved);

    // Activated after the load, so the exact match of the two renders also shows that a state read
    // while inactive lasts through activation.
    ASSERT_TRUE (first->activate (rate, maxBlock));
    ASSERT_TRUE (second->activate (rate, maxBlock));
    auto notes = [] (uint32_t start, uint32_t, clap_test::EventList& events) {
        if (start == 0)
            events.noteOn (10, 38, 0.9);
        if (start == 8192)
            events.noteOff (0, 38);
    };
    const auto a = render (*first, 16384, 512, notes);
    const auto b = render (*second, 16384, 512, notes);
    EXPECT_GT (peak (a, 0, a.size()), 0.05f);
    EXPECT_EQ (a, b);
}

namespace
{
// `bytes` receives a valid state saved by the instance under test, so a case can spoil a real one
// or ignore it. `streamFails` stays false unless the case sets it, and makes the host's stream
// itself report an error.
struct JunkCase
{
    const char* name;
    std::function<std::vector<uint8_t> (const std::vector<uint8_t>& good)> bytes;
    bool streamFails = false;
};
[[maybe_unused]] void PrintTo (const JunkCase& c, std::ostream* os) { *os << c.name; }

// Wraps XML in the binary form JUCE uses for states, the reverse of getXmlFromBinary. A block made
// this way has a valid wrapping, so a refusal of it has to come from what the XML says.
std::vector<uint8_t> juceBlockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return { (const uint8_t*) block.getData(), (const uint8_t*) block.getData() + block.getSize() };
}
} // namespace

class BrelvanixClapJunkState : public BrelvanixClap, public ::testing::WithParamInterface<JunkCase>
{
};

TEST_P (BrelvanixClapJunkState, IsRefusedAndChangesNothing)
{
    auto instance = create();
    // The instance is moved off its defaults first. Otherwise a refused load that reset everything
    // would look the same as one that changed nothing.
    instance->flush (someChanges());
    std::vector<uint8_t> before;
    ASSERT_TRUE (instance->save (before));
    const auto& p = params (*instance);
    std::vector<double> values;
    for (uint32_t i = 0; i < p.count (instance->plugin); ++i)
    {
        clap_param_info_t info {};
        p.get_info (instance->plugin, i, &info);
        values.push_back (instance->parameterValue (info.id));
    }

    const auto junk = GetParam().bytes (before);
    // The count is taken just before the load, because the host may already hold messages from
    // creating the instance.
    const size_t logged = host.logMessages.size();
    EXPECT_FALSE (instance->load (junk, 4096, GetParam().streamFails));
    EXPECT_GT (host.logMessages.size(), logged) << "the refusal is logged";

    std::vector<uint8_t> after;
    ASSERT_TRUE (instance->save (after));
    // The state bytes and the single values are both compared: the bytes show what would be saved,
    // the values what the host reads.
    EXPECT_EQ (after, before);
    for (uint32_t i = 0; i < p.count (instance->plugin); ++i)
    {
        clap_param_info_t info {};
        p.get_info (instance->plugin, i, &info);
        EXPECT_EQ (instance->parameterValue (info.id), values[i]) << info.name;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Blocks, BrelvanixClapJunkState,
    ::testing::Values (
        JunkCase { "Empty", [] (const auto&) { return std::vector<uint8_t> {}; } },
        JunkCase { "Text", [] (const auto&) { return std::vector<uint8_t> { 'h', 'e', 'l', 'l', 'o' }; } },
        JunkCase { "Noise",
                   [] (const auto&) {
                       // The fixed seed gives the same 3000 bytes on every run, so a failure can
                       // be repeated.
                       std::mt19937 random (29);
                       std::vector<uint8_t> bytes (3000);
                       for (auto& b : bytes)
                           b = (uint8_t) random();
                       return bytes;
                   } },
        JunkCase { "HalfAState", [] (const auto& good) { return std::vector<uint8_t> (good.begin(), good.begin() + (long) good.size() / 2); } },
        JunkCase { "AnotherRoot", [] (const auto&) { return juceBlockOf (juce::XmlElement ("SomethingElse")); } },
        JunkCase { "StreamError", [] (const auto& good) { return good; }, true },
        JunkCase { "BeyondTheSizeCap",
                   [] (const auto& good) {
                       // The valid state stays at the front and is padded with spaces to 9 MiB,
                       // 9437184 bytes, so the block is large without being nonsense from its
                       // first byte.
                       auto bytes = good;
                       bytes.resize (9u * 1024u * 1024u, ' ');
                       return bytes;
                   } }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST_F (BrelvanixClap, InstancesComeAndGoAndPlayAlike)
{
    auto notes = [] (uint32_t start, uint32_t, clap_test::EventList& events) {
        if (start == 0)
            events.noteOn (64, 50, 0.7);
    };
    std::vector<float> first;
    // Each round's instance is destroyed before the next is made. The renders must be identical,
    // so nothing random and nothing left over from an earlier instance may reach the sound.
    for (int round = 0; round < 3; ++round)
    {
        auto instance = createActive();
        const auto left = render (*instance, 8192, 256, notes);
        if (round == 0)
            first = left;
        else
            EXPECT_EQ (left, first) << "round " << round;
    }
    EXPECT_GT (peak (first, 0, first.size()), 0.05f);

    // Now two instances are alive together. Rendering one and then the other must give the same
    // samples as a lone instance, which fails if they share state that playing changes.
    auto a = createActive();
    auto b = createActive();
    const auto fromA = render (*a, 8192, 256, notes);
    const auto fromB = render (*b, 8192, 256, notes);
    EXPECT_EQ (fromA, first);
    EXPECT_EQ (fromB, first);
    // Destroying one instance must leave the other able to play. After that the survivor is
    // deactivated before it takes a new rate and an odd block size, as CLAP requires of a host.
    b.reset();
    EXPECT_EQ (render (*a, 1024, 256).size(), 1024u);
    a->deactivate();
    EXPECT_TRUE (a->activate (44100.0, 333));
}

TEST_F (BrelvanixClap, TheSequencerLocksToTheHostsBeatPosition)
{
    // Switched on through a state block, as a project would hold it.
    auto sequenced = create();
    std::vector<uint8_t> state;
    ASSERT_TRUE (sequenced->save (state));
    // The sequencer is written into the XML of a real saved state, so the rest of the block stays
    // as the plug-in itself made it.
    auto tree = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
    ASSERT_NE (tree, nullptr);
    auto* sequencer = tree->createNewChildElement ("SEQUENCER");
    sequencer->setAttribute ("enabled", 1);
    // C is a note and a dot a rest. The steps must stay the same as the string in `play` below,
    // which writes the line as MIDI notes for comparison.
    sequencer->setAttribute ("steps", "C C . C C . C C C . C C . C C C");
    sequencer->setAttribute ("length", 16);
    sequencer->setAttribute ("rate", 1); // sixteenths
    // The MIDI line being compared runs on an even grid with notes half a step long at key 48.
    // Swing, gate and root have to describe that same line, or the renders part.
    sequencer->setAttribute ("swing", 0.5);
    sequencer->setAttribute ("gate", 0.5);
    sequencer->setAttribute ("root", 48);
    ASSERT_TRUE (sequenced->load (juceBlockOf (*tree)));
    ASSERT_TRUE (sequenced->activate (rate, 512));

    // The host's transport at 120 bpm, from beat 1 (the pattern's fifth step) on.
    constexpr uint32_t sixteenth = 6000;
    // One full pass of the sixteen steps: 96000 frames, two seconds.
    constexpr uint32_t length = 16 * sixteenth;
    clap_event_transport_t transport {};
    // The header's fields in order: size, time, event space, type and flags.
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    transport.tempo = 120.0;
    transport.tsig_num = 4;
    transport.tsig_denom = 4;
    // Renders whole blocks, so 96000 frames become 188 blocks, 96256 frames. It changes the
    // captured `transport` before each block, and with `fromMidi` set also sends the notes the
    // sequencer is expected to play.
    auto play = [&] (clap_test::Instance& instance, bool playing, uint32_t frames, bool fromMidi) {
        std::vector<float> left;
        const char* steps = "CC.CC.CCC.CC.CCC";
        for (uint32_t done = 0; done < frames; done += 512)
        {
            transport.flags = (transport.flags & ~(uint32_t) CLAP_TRANSPORT_IS_PLAYING) | (playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
            // Position in beats, starting from beat 1 and held there while stopped. At 24000
            // frames a beat the block at frame 12288 is at 1.512, which is then scaled to CLAP's
            // fixed-point beat time.
            transport.song_pos_beats = (clap_beattime) std::llround ((1.0 + (playing ? done : 0) / 24000.0) * (double) CLAP_BEATTIME_FACTOR);
            clap_test::EventList events;
            // The same line as MIDI notes (velocity 95, half a step long) from the fifth step on.
            for (uint32_t k = 0; fromMidi && k < frames / sixteenth + 1; ++k)
            {
                // The 4 is the offset of beat 1 in the pattern: four sixteenths to a beat. For k =
                // 0 this reads step 4, a note; for k = 1 step 5, a rest, which is skipped.
                if (steps[(k + 4) % 16] != 'C')
                    continue;
                // For k = 2 the note starts at 12000 and ends at 15000. On and off are tested
                // separately because they usually fall in different blocks.
                const uint32_t on = k * sixteenth, off = on + sixteenth / 2;
                if (on >= done && on < done + 512)
                    events.midi (on - done, 0x90, 48, 95);
                if (off >= done && off < done + 512)
                    events.midi (off - done, 0x80, 48, 0);
            }
            EXPECT_EQ (instance.process (512, events, &transport), CLAP_PROCESS_CONTINUE);
            left.insert (left.end(), instance.output[0].begin(), instance.output[0].begin() + 512);
        }
        return left;
    };

    const auto stopped = play (*sequenced, false, 24000, false);
    // Exact silence is expected, although the sequencer is switched on and blocks are being
    // processed.
    EXPECT_EQ (peak (stopped, 0, stopped.size()), 0.0f) << "nothing plays while the transport stands";

    // Played on the same instance after the stopped stretch, so it also covers the transport
    // starting. The MIDI line goes to a new instance that has not loaded the sequencer's state.
    const auto played = play (*sequenced, true, length, false);
    auto fromNotes = createActive();
    const auto fromMidi = play (*fromNotes, true, length, true);
    EXPECT_GT (peak (fromMidi, 0, fromMidi.size()), 0.05f);
    // The largest difference between the two renders. A note even slightly off its frame would
    // give far more than the tolerance, and the peak check above makes sure it is not silence
    // being compared.
    float worst = 0.0f;
    for (size_t i = 0; i < played.size(); ++i)
        worst = std::max (worst, std::abs (played[i] - fromMidi[i]));
    EXPECT_LE (worst, 1.0e-6f) << "the sequencer's notes are off the host's grid";
}

TEST_F (BrelvanixClap, OfflineRenderingIsSwitchedThroughTheRenderExtension)
{
    auto instance = create();
    const auto* render = instance->extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    ASSERT_NE (render, nullptr);
    EXPECT_FALSE (render->has_hard_realtime_requirement (instance->plugin));
    EXPECT_TRUE (render->set (instance->plugin, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (instance->plugin, CLAP_RENDER_REALTIME));
    // 7 is neither of the two render modes and has to be refused.
    EXPECT_FALSE (render->set (instance->plugin, 7));
}

TEST_F (BrelvanixClap, TheHostHearsWhenEachVoiceEndsItsNote)
{
    auto instance = createActive();
    // Poly: two notes, each released; each voice's end comes once, after its note's release.
    clap_test::EventList poly;
    // The mode is set before the voice information is read, since the count reported follows it: 8
    // voices here, 1 in the mono half further down.
    poly.parameter (0, idOf ("voiceMode"), 1.0);
    instance->flush (poly);
    clap_voice_info_t info {};
    ASSERT_TRUE (instance->extension<clap_plugin_voice_info_t> (CLAP_EXT_VOICE_INFO)->get (instance->plugin, &info));
    EXPECT_EQ (info.voice_count, 8u);
    EXPECT_EQ (info.voice_capacity, 8u);
    EXPECT_NE (info.flags & CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES, 0u);

    std::vector<std::pair<uint32_t, int>> ends; // absolute frame, key
    clap_test::EventList events;
    // Both note offs stand at block starts, 4608 being 9 blocks and 9728 being 19. The render goes
    // on long after them so that the releases can finish.
    for (uint32_t done = 0; done < 96000; done += 512)
    {
        events.clear();
        if (done == 0)
        {
            events.noteOn (0, 45, 1.0);
            events.noteOn (10, 52, 1.0);
        }
        if (done == 4608)
            events.noteOff (0, 45);
        if (done == 9728)
            events.noteOff (0, 52);
        ASSERT_EQ (instance->process (512, events), CLAP_PROCESS_CONTINUE);
        for (const auto& e : instance->outputEvents)
            if (e.type == CLAP_EVENT_NOTE_END)
                ends.emplace_back (done + e.time, e.key);
    }
    // Exactly two, so a voice that reports its end twice fails as much as one that never does. The
    // order follows from key 45 being released first.
    ASSERT_EQ (ends.size(), 2u) << "one end for each of the two notes";
    EXPECT_EQ (ends[0].second, 45);
    EXPECT_GT (ends[0].first, 4608u);
    EXPECT_EQ (ends[1].second, 52);
    EXPECT_GT (ends[1].first, 9728u);

    // Mono: one voice, and a new key taking the voice over ends the note before it.
    clap_test::EventList mono;
    mono.parameter (0, idOf ("voiceMode"), 0.0);
    instance->flush (mono);
    ASSERT_TRUE (instance->extension<clap_plugin_voice_info_t> (CLAP_EXT_VOICE_INFO)->get (instance->plugin, &info));
    EXPECT_EQ (info.voice_count, 1u);
    EXPECT_EQ (info.flags & CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES, 0u);
    // Drops the ends of the poly half, so the count below belongs to the mono notes alone.
    ends.clear();
    for (uint32_t done = 0; done < 4096; done += 512)
    {
        events.clear();
        if (done == 0)
            events.noteOn (0, 45, 1.0);
        if (done == 2048)
            events.noteOn (0, 50, 1.0); // played over the held 45: the line slides on
        ASSERT_EQ (instance->process (512, events), CLAP_PROCESS_CONTINUE);
        for (const auto& e : instance->outputEvents)
            if (e.type == CLAP_EVENT_NOTE_END)
                ends.emplace_back (done + e.time, e.key);
    }
    // Key 50 is still held when the render stops, so the single end belongs to the key it
    // replaced. The window up to 2560 is the block that starts at 2048.
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_EQ (ends[0].second, 45);
    EXPECT_GE (ends[0].first, 2048u);
    EXPECT_LT (ends[0].first, 2560u) << "the old key ends in the block the new one starts";
}

TEST_F (BrelvanixClap, AMainThreadCallFromTheAudioThreadIsLoggedAsTheHostsMistake)
{
    auto instance = create();
    std::vector<uint8_t> state;
    // Makes the test host answer thread checks as if the call came from the audio thread. It is
    // set back straight after the call, so that later calls are not taken for the same mistake.
    host.insideAudioThread = true;
    EXPECT_TRUE (instance->save (state)) << "the call still does its work";
    host.insideAudioThread = false;
    ASSERT_FALSE (host.logMessages.empty());
    // rfind with position 0 is a test for a prefix: the host's log lines start with the severity
    // number and a colon.
    EXPECT_EQ (host.logMessages.back().rfind (std::to_string (CLAP_LOG_HOST_MISBEHAVING) + ":", 0), 0u) << host.logMessages.back();

    // A host without thread-check is trusted.
    clap_test::Host trusting;
    // Turned off before the instance is created, so the plug-in never meets this host with the
    // check on offer.
    trusting.offersThreadCheck = false;
    clap_test::Instance other (module, pluginId, trusting);
    trusting.insideAudioThread = true;
    EXPECT_TRUE (other.save (state));
    trusting.insideAudioThread = false;
    for (const auto& message : trusting.logMessages)
        EXPECT_NE (message.rfind (std::to_string (CLAP_LOG_HOST_MISBEHAVING) + ":", 0), 0u) << message;
}

TEST_F (BrelvanixClap, AMoveWhileTheHostDoesNotProcessAsksForAFlushThatCarriesIt)
{
    auto instance = createActive();
    const auto resonance = idOf ("resonance");
    clap_test::EventList events;
    // Controller 71 with its highest value, 127, which should take the resonance to the top of its
    // range.
    events.midi (0, 0xb0, 71, 127); // timbre, bound to the resonance from the start
    ASSERT_EQ (instance->process (256, events), CLAP_PROCESS_CONTINUE);
    // Deactivated before any timer has run, so the controller's move is still on its way when
    // processing stops.
    instance->deactivate();

    // The move reaches the parameter on the main thread while nothing processes: the host is asked
    // for a flush, and the flush brings the whole gesture.
    std::vector<clap_test::OutputEvent> heard;
    for (int turn = 0; turn < 1000; ++turn)
    {
        instance->runTimers();
        // The request count is not reset, so from the first request on every turn flushes. The
        // gesture's end may come later than its start, and the repeated flushes collect it.
        if (host.flushRequests > 0)
        {
            instance->flush ({});
            heard.insert (heard.end(), instance->outputEvents.begin(), instance->outputEvents.end());
        }
        if (std::any_of (heard.begin(), heard.end(), [] (const auto& e) { return e.type == CLAP_EVENT_PARAM_GESTURE_END; }))
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_GT (host.flushRequests, 0);
    std::vector<uint16_t> kinds;
    for (const auto& e : heard)
        if (e.paramId == resonance && (kinds.empty() || kinds.back() != e.type))
            kinds.push_back (e.type);
    EXPECT_EQ (kinds, (std::vector<uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END }));
    clap_param_info_t info {};
    for (uint32_t i = 0; params (*instance).get_info (instance->plugin, i, &info) && info.id != resonance; ++i)
    {
    }
    EXPECT_EQ (instance->parameterValue (resonance), info.max_value);
}

TEST_F (BrelvanixClap, ANoteBeyondTheBlockIsDroppedAndAValueThereStillTakesEffect)
{
    auto instance = createActive();
    const auto output = idOf ("output");
    clap_test::EventList events;
    // The valid frames of this block are 0 to 255. The value sits at the same place as the note,
    // so the two cases differ in nothing but the kind of event.
    events.parameter (256, output, -6.0);
    events.noteOn (256, 45, 1.0); // frame 256 of a 256-frame block does not exist
    ASSERT_EQ (instance->process (256, events), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (instance->parameterValue (output), -6.0);
    // Goes on for 4096 frames, so a note held back and played in a later block would be heard.
    const auto after = render (*instance, 4096, 512);
    EXPECT_EQ (peak (after, 0, after.size()), 0.0f) << "the dropped note sounded later";
}

TEST_F (BrelvanixClap, TheHostHearsWhenTheTailGrows)
{
    auto instance = createActive();
    const auto* tail = instance->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    const uint32_t before = tail->get (instance->plugin);
    clap_param_info_t info {};
    const auto release = idOf ("aRelease");
    for (uint32_t i = 0; params (*instance).get_info (instance->plugin, i, &info) && info.id != release; ++i)
    {
    }
    ASSERT_EQ (info.id, release);
    clap_test::EventList longer;
    // A longer release should lengthen the time a note rings, and with it the tail. The value is
    // sent through process, and the host's news of the change is then awaited by running the
    // timers.
    longer.parameter (0, release, info.max_value);
    ASSERT_EQ (instance->process (256, longer), CLAP_PROCESS_CONTINUE);
    for (int turn = 0; turn < 1000 && host.tailChanges == 0; ++turn)
    {
        instance->runTimers();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // One change of the parameter must give one notice. The tail itself is read again afterwards,
    // as a host would on hearing of it.
    EXPECT_EQ (host.tailChanges, 1);
    EXPECT_GT (tail->get (instance->plugin), before);
}

namespace
{
// A note end the host heard, at its frame from the start.
struct HeardEnd
{
    // The block's start plus the event's time: an end at offset 192 in the block at 4608 is stored
    // as 4800.
    uint32_t frame;
    clap_test::OutputEvent event;
};

// Plays the events of each block from `events` (by absolute frame) for `frames` frames; returns
// the left channel and collects the note ends.
std::vector<float> playCollectingEnds (clap_test::Instance& instance, uint32_t frames,
                                       const std::function<void (uint32_t start, uint32_t length, clap_test::EventList&)>& events,
                                       std::vector<HeardEnd>& ends)
{
    // Unlike the fixture's render, this always processes whole blocks of 512, so the result may be
    // longer than asked for: 1000 frames give 1024. The ends are gathered after each call, along
    // with that block's audio.
    std::vector<float> left;
    clap_test::EventList list;
    for (uint32_t done = 0; done < frames; done += 512)
    {
        list.clear();
        events (done, 512, list);
        EXPECT_EQ (instance.process (512, list), CLAP_PROCESS_CONTINUE);
        left.insert (left.end(), instance.output[0].begin(), instance.output[0].begin() + 512);
        for (const auto& e : instance.outputEvents)
            if (e.type == CLAP_EVENT_NOTE_END)
                ends.push_back ({ done + e.time, e });
    }
    return left;
}

// One way of ending a note, and whether the sound must stop at once or ring out. The flag picks
// which bounds the test applies, so the note off serves as the counterexample to the chokes.
struct ChokeCase
{
    const char* name;
    std::function<void (clap_test::EventList&, uint32_t time)> end;
    bool silencesAtOnce;
};
[[maybe_unused]] void PrintTo (const ChokeCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class BrelvanixClapChoke : public BrelvanixClap, public ::testing::WithParamInterface<ChokeCase>
{
};

TEST_P (BrelvanixClapChoke, EndsTheNoteAtOnceWhereANoteOffLetsItRingOut)
{
    auto instance = createActive();
    // The voice alone: no echoes after it.
    clap_test::EventList dry;
    dry.parameter (0, idOf ("delayMix"), 0.0);
    instance->flush (dry);
    const auto lookAhead = (uint32_t) latency();
    const uint32_t at = 4800;
    std::vector<HeardEnd> ends;
    const auto left = playCollectingEnds (*instance, at + lookAhead + 9728, [&] (uint32_t start, uint32_t length, clap_test::EventList& events) {
        // Channel 2 and note id 77 are unusual values on purpose: the end event must bring them
        // back, although the ending event names no id.
        if (start == 0)
            events.noteOn (0, 45, 1.0, 2, 77);
        if (at >= start && at < start + length)
            GetParam().end (events, at - start);
    }, ends);

    EXPECT_GT (peak (left, at + lookAhead - 256, at + lookAhead), 0.05f) << "the note sounded until its end";
    // Measuring starts 64 frames after the choke comes through the look-ahead, which leaves room
    // for a very short fade. It stops at 2048, early enough for a released note still to be heard.
    const float after = peak (left, at + lookAhead + 64, at + lookAhead + 2048);
    if (GetParam().silencesAtOnce)
        EXPECT_LT (after, 1.0e-4f) << "the choked note still sounds";
    else
        EXPECT_GT (after, 0.01f) << "a note off rings out through its release";
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_EQ (ends[0].event.key, 45);
    EXPECT_EQ (ends[0].event.noteId, 77);
    EXPECT_EQ (ends[0].event.channel, 2);
    EXPECT_EQ (ends[0].event.port, 0);
    if (GetParam().silencesAtOnce)
    {
        // The end event is compared with the choke's own time, without the look-ahead that shifts
        // the audio windows above.
        EXPECT_GE (ends[0].frame, at);
        EXPECT_LT (ends[0].frame, at + 512) << "a choked note ends in the block of its choke";
    }
    else
    {
        EXPECT_GE (ends[0].frame, at + 512) << "a released note ends after its release";
    }
}

// The first three cases reach the same note by key and channel, by a wildcard for both, and by
// channel alone; -1 is the wildcard.
INSTANTIATE_TEST_SUITE_P (
    Events, BrelvanixClapChoke,
    ::testing::Values (ChokeCase { "ChokeOfTheKey", [] (clap_test::EventList& e, uint32_t at) { e.choke (at, 45, 2); }, true },
                       ChokeCase { "ChokeOfEveryKey", [] (clap_test::EventList& e, uint32_t at) { e.choke (at, -1, -1); }, true },
                       ChokeCase { "ChokeOfTheChannel", [] (clap_test::EventList& e, uint32_t at) { e.choke (at, -1, 2); }, true },
                       ChokeCase { "NoteOff", [] (clap_test::EventList& e, uint32_t at) { e.noteOff (at, 45, 2); }, false }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST_F (BrelvanixClap, AChokeOfOneKeyLeavesTheOtherNotesSounding)
{
    auto instance = createActive();
    clap_test::EventList setup;
    // Poly mode, so that both keys have voices of their own, and no delay, whose echoes could hide
    // whether the held note still sounds.
    setup.parameter (0, idOf ("voiceMode"), 1.0);
    setup.parameter (0, idOf ("delayMix"), 0.0);
    instance->flush (setup);
    const auto lookAhead = (uint32_t) latency();
    const uint32_t at = 4800;
    std::vector<HeardEnd> ends;
    const auto left = playCollectingEnds (*instance, at + lookAhead + 9728, [&] (uint32_t start, uint32_t length, clap_test::EventList& events) {
        if (start == 0)
        {
            events.noteOn (0, 45, 1.0, 0, 1);
            events.noteOn (0, 52, 1.0, 0, 2);
        }
        if (at >= start && at < start + length)
            events.choke (at - start, 52);
    }, ends);
    // Measured from 4096 frames after the choke, so what is heard there comes from the key still
    // held. That key never ends in this render, which is why just one end is expected.
    EXPECT_GT (peak (left, at + lookAhead + 4096, left.size()), 0.05f) << "the held note was silenced with the choked one";
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_EQ (ends[0].event.key, 52);
    EXPECT_EQ (ends[0].event.noteId, 2);
    EXPECT_GE (ends[0].frame, at);
    EXPECT_LT (ends[0].frame, at + 512) << "the choked note ends in the block of its choke, with no release";
}

TEST_F (BrelvanixClap, AChokeInMonoTakesTheLineBackToTheKeyStillHeld)
{
    auto instance = createActive();
    clap_test::EventList setup;
    setup.parameter (0, idOf ("voiceMode"), 0.0);
    setup.parameter (0, idOf ("delayMix"), 0.0);
    instance->flush (setup);
    const auto lookAhead = (uint32_t) latency();
    const uint32_t at = 4800;
    std::vector<HeardEnd> ends;
    const auto left = playCollectingEnds (*instance, at + lookAhead + 9728, [&] (uint32_t start, uint32_t length, clap_test::EventList& events) {
        // Key 45 starts the line and key 52 takes it over at frame 2048 with 45 still held. The
        // choke of 52 must hand the line back to 45 instead of silencing it.
        if (start == 0)
            events.noteOn (0, 45, 1.0, 0, 1);
        if (start == 2048)
            events.noteOn (0, 52, 1.0, 0, 2);
        if (at >= start && at < start + length)
            events.choke (at - start, 52);
    }, ends);
    EXPECT_GT (peak (left, at + lookAhead + 4096, left.size()), 0.05f) << "the line fell silent with the choked key";
    // Key 45 ends when 52 takes over, and 52 ends at its choke. When the line returns to 45 no
    // third end follows, because 45 is then held until the render stops.
    ASSERT_EQ (ends.size(), 2u);
    EXPECT_EQ (ends[0].event.key, 45) << "the line left the first key for the second";
    EXPECT_EQ (ends[1].event.key, 52);
    EXPECT_EQ (ends[1].event.noteId, 2);
    EXPECT_GE (ends[1].frame, at);
    EXPECT_LT (ends[1].frame, at + 512);
}

TEST_F (BrelvanixClap, ANotesEndNamesTheHostsNoteOnWithItsIdPortAndChannel)
{
    auto instance = createActive();
    clap_test::EventList poly;
    poly.parameter (0, idOf ("voiceMode"), 1.0);
    instance->flush (poly);
    std::vector<HeardEnd> ends;
    playCollectingEnds (*instance, 96000, [&] (uint32_t start, uint32_t, clap_test::EventList& events) {
        if (start == 0)
        {
            // Each note has its own key, channel and, in the CLAP dialect, id, so mixed-up details
            // cannot match by accident. The status byte 0x91 is a note on for channel 1, counted
            // from 0.
            events.noteOn (0, 45, 1.0, 3, 11);
            events.noteOn (5, 52, 1.0, 5, 12);
            events.midi (9, 0x91, 57, 100); // the MIDI dialect carries no id
        }
        if (start == 4608)
        {
            events.noteOff (0, 45, 3);
            events.noteOff (0, 52, 5);
            events.midi (0, 0x81, 57, 0);
        }
    }, ends);
    struct Expected
    {
        int key;
        int32_t noteId;
        int channel;
    };
    ASSERT_EQ (ends.size(), 3u);
    // All three are released in the same frame, so the order of their ends is left open and each
    // is looked up by its key. The MIDI note is expected with id -1, CLAP's value for no id.
    for (const auto& wanted : { Expected { 45, 11, 3 }, Expected { 52, 12, 5 }, Expected { 57, -1, 1 } })
    {
        const auto found = std::find_if (ends.begin(), ends.end(), [&] (const auto& e) { return e.event.key == wanted.key; });
        ASSERT_NE (found, ends.end()) << wanted.key;
        EXPECT_EQ (found->event.noteId, wanted.noteId) << wanted.key;
        EXPECT_EQ (found->event.channel, wanted.channel) << wanted.key;
        EXPECT_EQ (found->event.port, 0) << wanted.key;
    }
}
