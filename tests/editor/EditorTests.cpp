#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/HeapCounter.h"
#include "editor/Palette.h"
#include "editor/PluginEntry.h"
#include "editor/panels/HeaderPanel.h"
#include "presets/EditHistory.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <iostream>
#include <thread>

using namespace brelvanix::test;
using Segmented = BrelvanixEditor::Segmented;
using ArrowButton = BrelvanixEditor::ArrowButton;
using Meter = BrelvanixEditor::Meter;

namespace
{
// The editor's 33 ms tick, run at once instead of waiting for the timer. The timer base is private
// to the editor; an explicit conversion to it is what the timer thread's callback amounts to.
void tick (BrelvanixEditor& editor)
{
    ((juce::Timer&) editor).timerCallback();
}

void setPlain (BrelvanixProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// One bound control of the editor, whatever its kind, with its current state as a number.
struct Control
{
    juce::Component* component;
    std::function<double()> state;
    std::function<void()> change; // moves the control to another value, as a user would
};

std::vector<Control> controlsOf (BrelvanixEditor& editor)
{
    std::vector<Control> controls;

    for (auto* s : findAll<juce::Slider> (editor))
        controls.push_back ({ s, [s] { return s->getValue(); },
                              [s] { s->setValue (s->getValue() > (s->getMinimum() + s->getMaximum()) / 2 ? s->getMinimum()
                                                                                                         : s->getMaximum(),
                                                 juce::sendNotificationSync); } });

    for (auto* c : findAll<juce::ComboBox> (editor))
        controls.push_back ({ c, [c] { return (double) c->getSelectedId(); },
                              [c] { c->setSelectedId (c->getSelectedId() == 1 ? c->getNumItems() : 1, juce::sendNotificationSync); } });

    for (auto* s : findAll<Segmented> (editor))
        controls.push_back ({ s, [s] { return (double) s->selected; },
                              [s] { s->buttons[s->selected == 0 ? s->buttons.size() - 1 : 0]->onClick(); } });

    // Toggles and arrows: every button that keeps a state of its own (segments and preset bar
    // buttons do not).
    for (auto* b : findAll<juce::Button> (editor))
        if (b->getClickingTogglesState())
            controls.push_back ({ b, [b] { return b->getToggleState() ? 1.0 : 0.0; },
                                  [b] { b->setToggleState (! b->getToggleState(), juce::sendNotificationSync); } });

    return controls;
}

std::vector<double> statesOf (const std::vector<Control>& controls)
{
    std::vector<double> states;
    for (const auto& c : controls)
        states.push_back (c.state());
    return states;
}

std::vector<float> parameterValues (BrelvanixProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

std::vector<size_t> differences (const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<size_t> changed;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            changed.push_back (i);
    return changed;
}

std::vector<size_t> differences (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<size_t> changed;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            changed.push_back (i);
    return changed;
}

class EditorTest : public ::testing::Test
{
protected:
    BrelvanixProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor = std::make_unique<BrelvanixEditor> (processor);

    juce::Slider& knob (const juce::String& tooltip)
    {
        auto* s = findOneByTooltip<juce::Slider> (*editor, tooltip);
        EXPECT_NE (s, nullptr) << tooltip;
        return *s;
    }

    juce::Label& knobCaption (const juce::String& tooltip)
    {
        auto* l = findOneByTooltip<juce::Label> (*editor, tooltip);
        EXPECT_NE (l, nullptr) << tooltip;
        return *l;
    }

    juce::Component& control (const juce::String& tooltip, size_t index = 0)
    {
        auto found = findByTooltip<juce::Component> (*editor, tooltip);
        EXPECT_GT (found.size(), index) << tooltip;
        return *found.at (index);
    }
};

constexpr float dimKnob = 0.35f, dimCaption = 0.5f, dimCombo = 0.4f;
} // namespace

//==============================================================================
TEST_F (EditorTest, FixedSizeWithoutResizing)
{
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 742);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_TRUE (findAll<juce::ResizableCornerComponent> (*editor).empty());
    EXPECT_TRUE (findAll<juce::ResizableBorderComponent> (*editor).empty());
}

TEST_F (EditorTest, ControlsAndParametersCorrespondOneToOne)
{
    const auto controls = controlsOf (*editor);
    const auto parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 56);
    ASSERT_EQ (controls.size(), 56u);

    // Host side: each parameter moves exactly one control, and no control answers to two parameters.
    std::map<size_t, int> controlOfParameter;
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        const auto before = statesOf (controls);
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        const auto changed = differences (before, statesOf (controls));

        ASSERT_EQ (changed.size(), 1u) << parameter->getName (64) << " moves " << changed.size() << " controls";
        EXPECT_EQ (controlOfParameter.count (changed[0]), 0u) << parameter->getName (64) << " shares its control";
        controlOfParameter[changed[0]] = i;

        if (auto* slider = dynamic_cast<juce::Slider*> (controls[changed[0]].component))
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            EXPECT_NEAR (slider->getValue(), ranged->convertFrom0to1 (parameter->getValue()), 1.0e-4);
            // A double-click returns the knob to the parameter's default.
            EXPECT_TRUE (slider->isDoubleClickReturnEnabled());
            EXPECT_NEAR (slider->getDoubleClickReturnValue(), ranged->convertFrom0to1 (ranged->getDefaultValue()), 1.0e-4);
        }
    }

    // Editor side: each control moves exactly its own parameter.
    for (size_t c = 0; c < controls.size(); ++c)
    {
        const auto before = parameterValues (processor);
        controls[c].change();
        const auto changed = differences (before, parameterValues (processor));

        ASSERT_EQ (changed.size(), 1u) << "control " << c << " moves " << changed.size() << " parameters";
        EXPECT_EQ ((int) changed[0], controlOfParameter[c]);
    }
}

TEST_F (EditorTest, PlacesControlsAtTheirSectionOffsets)
{
    struct Case
    {
        const char* tooltip;
        size_t index;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { "Saw is the classic squelch; Square is hollower and reedier", 0, { 28, 150, 140, 26 } },
        { "Filter cutoff - the main squelch knob", 0, { 338, 150, 72, 82 } },
        { "Filter cutoff - the main squelch knob", 1, { 338, 136, 72, 14 } }, // its caption
        { "Key follow: higher notes open the filter more", 0, { 674, 150, 72, 82 } },
        { "Notes played hard (velocity ~96+) get a deeper filter sweep and a louder hit", 0, { 590, 150, 72, 82 } },
        { "Delay time as a note length", 0, { 218, 508, 156, 24 } },
        { "How far below the oscillator the sub plays: one or two octaves. It follows the oscillator's pitch, glide "
          "and bend, and starts locked to its phase",
          0,
          { 784, 516, 140, 26 } },
        { "Lock the delay time to the host tempo", 0, { 218, 456, 66, 24 } },
        { "LFO moves the distortion drive (needs a distortion mode on)", 0, { 486, 684, 150, 30 } },
        { "Output level. A limiter and soft clip stop anything going over 0 dB", 0, { 782, 624, 72, 82 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (boundsInDesign (*editor, control (c.tooltip, c.index)), c.bounds) << c.tooltip;

    // The filter mode selector and the legato toggle sit on their title rows at the right.
    EXPECT_EQ (boundsInDesign (*editor, *findAll<Segmented> (*editor)[3]), juce::Rectangle<int> (532, 106, 300, 22));
    EXPECT_EQ (boundsInDesign (*editor, *findButtonByText<juce::TextButton> (*editor, "LEGATO SLIDE")),
               juce::Rectangle<int> (1042, 106, 110, 22));

    // Three invert arrows, one per destination row, 36 pixels apart.
    const auto arrows = findAll<ArrowButton> (*editor);
    ASSERT_EQ (arrows.size(), 3u);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ (boundsInDesign (*editor, *arrows[(size_t) r]), juce::Rectangle<int> (454, 614 + 36 * r, 30, 26));

    EXPECT_EQ (boundsInDesign (*editor, *findAll<Meter> (*editor).front()), juce::Rectangle<int> (858, 612, 12, 96));
    EXPECT_EQ (boundsInDesign (*editor, *findAll<BrelvanixEditor::Scope> (*editor).front()), juce::Rectangle<int> (882, 608, 268, 98));
    EXPECT_EQ (boundsInDesign (*editor, *findAll<PresetBar> (*editor).front()), juce::Rectangle<int> (744, 34, 420, 26));

    // The glide selector splits its 150 pixels 37, 37, 37, 39.
    const auto* glide = findAll<Segmented> (*editor)[5];
    ASSERT_EQ (glide->buttons.size(), 4);
    EXPECT_EQ (glide->buttons[3]->getWidth(), 39);
}

TEST_F (EditorTest, DimsWhatHasNoAudibleEffect)
{
    auto& glideTime = knob ("How long a glide takes");
    auto& glideCaption = knobCaption ("How long a glide takes");
    auto& legato = *findButtonByText<juce::TextButton> (*editor, "LEGATO SLIDE");
    auto& drive = knob ("How hard it's pushed. The level is compensated, so this changes the character, not the volume");
    auto& delayTime = knob ("Delay time in ms (when Sync is off)");
    auto& delayDivision = control ("Delay time as a note length");
    auto& delayDivisionCaption = *findLabelByText (*editor, "TIME (SYNC)");
    auto& lfoRate = knob ("LFO speed in Hz (when Sync is off)");
    auto& lfoDivision = control ("LFO cycle length as a note value");
    auto& lfoWave = control ("LFO shape");
    auto& lfoDepth = knob ("How far the LFO moves what it's sent to. At 100%: cutoff +-3 octaves, resonance +-45%, drive +-50%");
    const auto arrows = findAll<ArrowButton> (*editor);

    struct Case
    {
        std::vector<std::pair<const char*, float>> settings;
        std::vector<std::pair<juce::Component*, float>> alphas;
    };
    const Case cases[] = {
        { { { "glideMode", 0.0f } }, { { &glideTime, dimKnob }, { &glideCaption, dimCaption } } },
        { { { "glideMode", 2.0f } }, { { &glideTime, 1.0f }, { &glideCaption, 1.0f } } },
        { { { "voiceMode", 1.0f } }, { { &legato, 0.4f } } },
        { { { "voiceMode", 0.0f } }, { { &legato, 1.0f } } },
        { { { "distMode", 0.0f } }, { { &drive, dimKnob } } },
        { { { "distMode", 4.0f } }, { { &drive, 1.0f } } },
        { { { "delaySync", 1.0f } }, { { &delayTime, dimKnob }, { &delayDivision, 1.0f }, { &delayDivisionCaption, 1.0f } } },
        { { { "delaySync", 0.0f } }, { { &delayTime, 1.0f }, { &delayDivision, dimCombo }, { &delayDivisionCaption, dimCaption } } },
        // No destination: the whole LFO is dimmed.
        { { { "lfoToCutoff", 0.0f }, { "lfoToReso", 0.0f }, { "lfoToDrive", 0.0f }, { "lfoSync", 1.0f } },
          { { &lfoRate, dimKnob }, { &lfoDivision, dimCombo }, { &lfoWave, dimCombo }, { &lfoDepth, dimKnob },
            { arrows[0], 0.35f }, { arrows[1], 0.35f }, { arrows[2], 0.35f } } },
        // Drive as destination while synced: the free rate stays dimmed.
        { { { "lfoToDrive", 1.0f }, { "lfoSync", 1.0f } },
          { { &lfoRate, dimKnob }, { &lfoDivision, 1.0f }, { &lfoWave, 1.0f }, { &lfoDepth, 1.0f },
            { arrows[0], 0.35f }, { arrows[2], 1.0f } } },
        // Cutoff as destination, free running: the division is dimmed instead.
        { { { "lfoToDrive", 0.0f }, { "lfoToCutoff", 1.0f }, { "lfoSync", 0.0f } },
          { { &lfoRate, 1.0f }, { &lfoDivision, dimCombo }, { &lfoWave, 1.0f }, { &lfoDepth, 1.0f },
            { arrows[0], 1.0f }, { arrows[2], 0.35f } } },
    };

    int caseIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (caseIndex++);
        for (const auto& [id, value] : c.settings)
            setPlain (processor, id, value);
        tick (*editor);

        for (const auto& [component, alpha] : c.alphas)
        {
            EXPECT_NEAR (component->getAlpha(), alpha, 0.003f);
            EXPECT_TRUE (component->isEnabled()) << "dimming never disables a control";
        }
    }

    // A dimmed knob still turns and still changes its parameter.
    setPlain (processor, "glideMode", 0.0f);
    tick (*editor);
    glideTime.setValue (500.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("glideTime")->load(), 500.0f, 1.0e-3f);
}

TEST_F (EditorTest, MeterTakesThePeakAndFallsOffTickByTick)
{
    auto& meter = *findAll<Meter> (*editor).front();

    processor.meterPeak.store (1.0f);
    const float expected[] = { 1.0f, 0.8f, 0.64f, 0.512f };
    for (auto level : expected)
    {
        tick (*editor);
        EXPECT_FLOAT_EQ (meter.level, level);
        EXPECT_EQ (processor.meterPeak.load(), 0.0f) << "each tick consumes the published peak";
    }

    processor.meterPeak.store (0.3f);
    tick (*editor);
    EXPECT_FLOAT_EQ (meter.level, 0.4096f);
    processor.meterPeak.store (0.9f);
    tick (*editor);
    EXPECT_FLOAT_EQ (meter.level, 0.9f);
}

TEST_F (EditorTest, VoiceLedsAndLfoLampFollowThePublishedValues)
{
    const auto ledLit = [this] (int i)
    {
        const auto image = editor->createComponentSnapshot ({ 780, 706, 90, 14 }, false);
        return image.getPixelAt (4 + 3 + 9 * i, 5 + 3) == Palette::accent;
    };

    for (int voices : { 0, 4, 8 })
    {
        processor.activeVoiceCount.store (voices);
        tick (*editor);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (ledLit (i), i < voices) << voices << " voices, LED " << i;
    }

    const auto lampCore = [this]
    {
        return editor->createComponentSnapshot ({ 724, 578, 32, 24 }, false).getPixelAt (740 - 724, 589 - 578);
    };
    processor.lfoDisplayValue.store (1.0f);
    tick (*editor);
    EXPECT_EQ (lampCore(), Palette::lfo);
    processor.lfoDisplayValue.store (-1.0f);
    tick (*editor);
    EXPECT_EQ (lampCore(), Palette::panel);
}

TEST_F (EditorTest, PresetNameRestoredByTheHostShowsWithinOneTick)
{
    processor.presetManager.setCurrentPresetName ("Leads/Screamer");
    tick (*editor);
    EXPECT_NE (findButtonByText<juce::TextButton> (*editor, "Leads/Screamer"), nullptr);
}

// The preset bar follows every change of the sound on the editor's tick: edits from anywhere
// (a host's automation, the controls), undo and redo, preset loads, the sequencer, a restored state.
TEST_F (EditorTest, TheEditedMarkFollowsTheSoundOnTheTick)
{
    auto& bar = *findAll<PresetBar> (*editor).front();
    const auto shown = [&bar] { return findOneByTooltip<juce::TextButton> (bar, "Choose a preset")->getButtonText(); };
    const juce::String edited (PresetBar::editedMark);
    const auto factory = processor.presetManager.getAllPresets()[0];
    ASSERT_TRUE (factory.isNotEmpty());
    tick (*editor);
    EXPECT_EQ (shown(), "Init");

    const struct
    {
        const char* what;
        std::function<void()> change;
        std::function<juce::String()> expected;
    } steps[] = {
        { "a host's automation", [&] { setPlain (processor, "cutoff", 1234.0f); }, [&] { return "Init" + edited; } },
        { "back to the preset's value", [&] { setPlain (processor, "cutoff", 420.0f); }, [&] { return juce::String ("Init"); } },
        { "an edit recorded as a step", [&] {
              EditHistory::UserGesture (processor.apvts, *processor.apvts.getParameter ("resonance"))
                  .record ([&] { setPlain (processor, "resonance", 0.9f); });
          }, [&] { return "Init" + edited; } },
        { "undo", [&] { EditHistory::undo (processor.apvts); }, [&] { return juce::String ("Init"); } },
        { "redo", [&] { EditHistory::redo (processor.apvts); }, [&] { return "Init" + edited; } },
        { "a preset load from outside the bar", [&] { processor.presetManager.loadPreset (factory); }, [&] { return factory; } },
        { "a sequencer edit", [&] {
              auto settings = processor.getSequencerSettings();
              settings.pattern.steps[0].semitone = (settings.pattern.steps[0].semitone + 5) % PatternStep::maxSemitone;
              settings.pattern.steps[0].gate = StepGate::note;
              processor.setSequencerSettings (settings);
          }, [&] { return factory + edited; } },
        { "undoing the sequencer edit", [&] { EditHistory::undo (processor.apvts); }, [&] { return factory; } },
        { "undoing the load", [&] { EditHistory::undo (processor.apvts); }, [&] { return "Init" + edited; } },
        { "a state the host restores", [&] {
              BrelvanixProcessor other;
              other.presetManager.setCurrentPresetName ("Projects/Their Sound");
              juce::MemoryBlock state;
              other.getStateInformation (state);
              processor.setStateInformation (state.getData(), (int) state.getSize());
          }, [&] { return juce::String ("Projects/Their Sound"); } },
    };

    for (const auto& step : steps)
    {
        step.change();
        tick (*editor);
        EXPECT_EQ (shown(), step.expected()) << "after " << step.what;
        tick (*editor);
        EXPECT_EQ (shown(), step.expected()) << "a tick with no change keeps it, after " << step.what;
    }
}

TEST_F (EditorTest, NothingInTheWindowTakesKeyboardFocus)
{
    std::vector<juce::Component*> all { editor.get() };
    for (auto* c : findAll<juce::Component> (*editor))
        all.push_back (c);
    EXPECT_GT (all.size(), 150u);

    for (auto* c : all)
    {
        EXPECT_FALSE (c->getWantsKeyboardFocus()) << typeid (*c).name();
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus()) << typeid (*c).name();
    }
}

TEST_F (EditorTest, EveryControlCarriesATooltipAndTheKnobCaptionsShareIt)
{
    for (auto& c : controlsOf (*editor))
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (c.component);
        ASSERT_NE (client, nullptr);
        EXPECT_TRUE (client->getTooltip().isNotEmpty()) << typeid (*c.component).name();

        if (dynamic_cast<juce::Slider*> (c.component) != nullptr)
        {
            EXPECT_EQ (findByTooltip<juce::Label> (*editor, client->getTooltip()).size(), 1u) << client->getTooltip();
        }
    }

    // The segments carry no tooltip of their own: the selector does.
    for (auto* s : findAll<Segmented> (*editor))
        for (auto* b : s->buttons)
            EXPECT_TRUE (b->getTooltip().isEmpty());
}

//==============================================================================
TEST (EditorLifecycle, TheInstrumentAsTheWrappersMakeItOpensItsEditor)
{
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    ASSERT_NE (dynamic_cast<BrelvanixProcessor*> (plugin.get()), nullptr);
    EXPECT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
    EXPECT_NE (dynamic_cast<BrelvanixEditor*> (editor.get()), nullptr);

    BrelvanixProcessor given (PluginEntry::openEditor);
    EXPECT_TRUE (given.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> givenEditor (given.createEditorIfNeeded());
    EXPECT_NE (dynamic_cast<BrelvanixEditor*> (givenEditor.get()), nullptr);
}

// What a program that never shows the editor makes: it opens none.
TEST (EditorLifecycle, AProcessorGivenNoEditorHasNone)
{
    BrelvanixProcessor headless;
    EXPECT_FALSE (headless.hasEditor());
    EXPECT_EQ (headless.createEditorIfNeeded(), nullptr);
    EXPECT_EQ (headless.getActiveEditor(), nullptr);
}

TEST (EditorLifecycle, OpeningAndClosingWhileAudioRunsLeaksNothing)
{
    BrelvanixProcessor processor (PluginEntry::openEditor);
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int block = 0;
        while (running.load())
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 24, (juce::uint8) 110), 10);
            if (block % 8 == 5)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            processor.processBlock (buffer, midi);
            ++block;
        }
    });

    const auto cycle = [&processor]
    {
        // The host's path: the processor makes the editor, the host deletes it.
        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<BrelvanixEditor*> (editor.get()), nullptr);
        // Its timer's work and the updates the audio thread has posted run against it.
        tick (static_cast<BrelvanixEditor&> (*editor));
        ASSERT_TRUE (deliverPending());
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), false, 0.25f);
        EXPECT_TRUE (image.isValid());
        editor.reset();
        deliverPending();
    };

    for (int i = 0; i < 5; ++i)
        cycle();

    // What one open editor holds on the heap: the yardstick for a leak.
    const auto beforeOne = heapBytesInUse();
    auto kept = std::make_unique<BrelvanixEditor> (processor);
    const auto footprint = heapBytesInUse() - beforeOne;
    kept.reset();
    deliverPending();

    const auto before = heapBytesInUse();
    constexpr int cycles = 30;
    for (int i = 0; i < cycles; ++i)
        cycle();
    const auto after = heapBytesInUse();

    running = false;
    audio.join();

    // Thirty editors opened and closed leave less behind than a single editor holds.
    const auto growth = after - before;
    std::cout << "one editor holds " << footprint << " bytes; " << cycles << " editors left " << growth << "\n";
    EXPECT_LT (growth, footprint);
}

//==============================================================================
// Needs a display (run under Xvfb); skipped without one.
TEST (EditorOnScreen, ClicksLeaveNoComponentWithKeyboardFocus)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    BrelvanixProcessor processor;
    juce::Desktop::getInstance().getDisplays(); // loads Xlib, so that its error handler can be replaced
    ignoreXErrors();

    BrelvanixEditor editor (processor);
    ASSERT_TRUE (showOnScreen (editor));

    // One click on each kind of control: knob body, combo box, toggle, selector segment, arrow and
    // the preset bar's buttons; after each, what the click should have done.
    auto& bar = *findAll<PresetBar> (editor).front();
    const auto barButton = [&bar] (const juce::String& text) -> juce::Component*
    {
        for (auto* b : findAll<juce::TextButton> (bar))
            if (b->getButtonText() == text && b->getTooltip().isEmpty()) // not the name button
                return b;
        return nullptr;
    };
    const auto value = [&processor] (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); };
    const auto presetName = [&processor] { return processor.presetManager.getCurrentPresetName(); };

    struct Target
    {
        const char* what;
        juce::Component* component;
        std::function<bool()> done;
    };
    const Target targets[] = {
        { "knob", findOneByTooltip<juce::Slider> (editor, "Filter cutoff - the main squelch knob"), [] { return true; } },
        { "combo", findOneByTooltip<juce::ComboBox> (editor, "LFO shape"),
          [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; } },
        { "toggle", findButtonByText<juce::TextButton> (editor, "PING-PONG"), [&] { return value ("delayPingPong") == 0.0f; } },
        { "segment", findAll<Segmented> (editor)[3]->buttons[2], [&] { return value ("filterMode") == 2.0f; } },
        { "arrow", findAll<ArrowButton> (editor)[1], [&] { return value ("lfoInvReso") == 1.0f; } },
        { ">", barButton (">"), [&] { return presetName() != "Init"; } },
        { "Init", barButton ("Init"), [&] { return presetName() == "Init"; } },
        { "Save", barButton ("Save"),
          [] { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)) != nullptr; } },
        { "Del", barButton ("Del"), [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; } },
    };

    for (const auto& [what, component, done] : targets)
    {
        ASSERT_NE (component, nullptr) << what;
        // The knob is clicked on its body, above its value box.
        const auto local = dynamic_cast<juce::Slider*> (component) != nullptr
                               ? juce::Point<int> (component->getWidth() / 2, 20)
                               : component->getLocalBounds().getCentre();
        // The click acts on the press (a combo's list, opened from a message the press posts) or on
        // the release (buttons); a list opened on the press may close again once the release
        // arrives, so what counts is that it acted at all.
        const auto at = editor.getLocalPoint (component, local);
        pressAt (editor, at, true);
        ASSERT_TRUE (deliverPending());
        bool acted = done();
        pressAt (editor, at, false);
        acted = acted || pumpUntil (done);
        ASSERT_TRUE (deliverPending());

        EXPECT_TRUE (acted) << "clicking the " << what << " did not act";
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused == nullptr || (focused != &editor && ! editor.isParentOf (focused)))
            << "after clicking the " << what << ", " << typeid (*focused).name() << " has keyboard focus";

        // Whatever the click opened (a menu, a dialog) goes away before the next one.
        juce::PopupMenu::dismissAllActiveMenus();
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);
        ASSERT_TRUE (deliverPending());
    }
}

TEST (EditorOnScreen, HoveringACaptionShowsItsKnobsTooltipInTheStylesColours)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    BrelvanixProcessor processor;
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();

    BrelvanixEditor editor (processor);
    ASSERT_TRUE (showOnScreen (editor));
    // Tooltips only show for the application in front, which it is once the display has given the
    // window the focus. Another program's window on the same display (a test running beside this
    // one) can hold the front; then there is nothing to see.
    pumpUntil ([] { return juce::Process::isForegroundProcess(); }, eventBoundMs, [&editor] { editor.toFront (true); });
    if (! juce::Process::isForegroundProcess())
        GTEST_SKIP() << "another window holds the front of the display";
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    const juce::String tip = "Filter cutoff - the main squelch knob";
    auto* caption = findOneByTooltip<juce::Label> (editor, tip);
    ASSERT_NE (caption, nullptr);
    const auto tooltips = findAll<juce::TooltipWindow> (editor);
    ASSERT_EQ (tooltips.size(), 1u) << "one tooltip window, inside the editor";
    auto& window = *tooltips.front();
    EXPECT_FALSE (window.isVisible());

    // The tip shows once the mouse has rested for 600 ms, later on a busy machine. The hover is sent
    // again while the test waits, at the same place (which is no movement to the tooltip): the
    // display's own pointer, wherever it is, may have told the window about itself meanwhile.
    const auto over = editor.getLocalPoint (caption, caption->getLocalBounds().getCentre()).toFloat();
    const auto hover = [peer, over]
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, over, juce::ModifierKeys(), 1.0f, 0.0f,
                                juce::Time::currentTimeMillis());
    };
    hover();
    pumpUntil ([&window] { return window.isVisible(); }, eventBoundMs, hover);

    if (! juce::Process::isForegroundProcess())
        GTEST_SKIP() << "another window took the front of the display while hovering";
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getTipFor (*caption), tip);
    EXPECT_EQ (window.findColour (juce::TooltipWindow::backgroundColourId), Palette::popup);
    EXPECT_EQ (window.findColour (juce::TooltipWindow::outlineColourId), Palette::tilt);
    EXPECT_EQ (window.findColour (juce::TooltipWindow::textColourId), Palette::text);
}

// A host restoring a state holds the process-wide tree lock; the editor's tick never waits for it.
// While a host thread holds the lock for two seconds (and until the window has shown what the test
// waits for), the quality the processor publishes reaches the header tick after tick; the restore
// it made meanwhile cleared the undo history, and the Undo button follows once the lock is free.
TEST (EditorOnScreen, TheTimerKeepsTickingWhileAHostHoldsTheTreeLock)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    BrelvanixProcessor processor;
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();
    BrelvanixEditor editor (processor);
    ASSERT_TRUE (showOnScreen (editor));
    auto& quality = dynamic_cast<juce::Button&> (findAll<brelvanix::ui::HeaderPanel> (editor).front()->getQualityButton());
    auto& undoButton = *findButtonByText<juce::TextButton> (editor, "Undo");

    juce::MemoryBlock fresh;
    processor.getStateInformation (fresh);
    EditHistory::UserGesture (processor.apvts, *processor.apvts.getParameter ("cutoff"))
        .record ([&] { setPlain (processor, "cutoff", 2000.0f); });
    ASSERT_TRUE (pumpUntil ([&undoButton] { return undoButton.isEnabled(); })) << "an undo step to clear";

    std::atomic<bool> holding { false }, seenAll { false }, gaveUp { false };
    std::thread host ([&]
    {
        const juce::ScopedLock hold (EditHistory::treeWriteLock());
        processor.setStateInformation (fresh.getData(), (int) fresh.getSize());
        holding = true;
        const auto start = juce::Time::getMillisecondCounter();
        for (;;)
        {
            const auto held = juce::Time::getMillisecondCounter() - start;
            if (held >= 2000 && seenAll)
                break;
            if (held >= 20000) // a bound far beyond need: the window stalled
            {
                gaveUp = true;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        holding = false;
    });

    ASSERT_TRUE (pumpUntil ([&holding] { return holding.load(); }));
    int seenWhileHeld = 0;
    for (int i = 0; i < 6; ++i)
    {
        const bool high = i % 2 == 0;
        processor.setOscillatorQuality (high ? OscillatorQuality::high : OscillatorQuality::standard);
        const juce::String text (high ? "High" : "Standard");
        pumpUntil ([&] { return quality.getButtonText() == text || ! holding; });
        if (quality.getButtonText() == text && holding)
            ++seenWhileHeld;
    }
    EXPECT_TRUE (undoButton.isEnabled()) << "a host's restore leaves the user's step in the history";
    seenAll = true;
    host.join();

    EXPECT_FALSE (gaveUp) << "the window stalled behind the lock";
    EXPECT_EQ (seenWhileHeld, 6);

    // Once the lock is free the buttons follow the history as before.
    ASSERT_TRUE (EditHistory::undo (processor.apvts));
    EXPECT_TRUE (pumpUntil ([&undoButton] { return ! undoButton.isEnabled(); })) << "the undo button still offers the step undone";
}
