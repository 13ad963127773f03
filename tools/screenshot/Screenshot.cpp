// Renders the instrument's editor into a PNG without a display:
//
//   brelvanix-screenshot <output.png> [--preset <name>] [--chord] [--sequencer [--pattern <name>]]
//                        [--zoom <percent>] [--scale <factor>] [--steady] [--standalone] [--controllers]
//                        [--browser] [--about]
//
// With --preset the named preset (for example "Factory/Bass/Knock Acid") is loaded first. With
// --chord the instrument plays a three-note chord in Poly mode while the editor runs, so the
// meter, the scope, the LFO lamp and the voice LEDs show something; otherwise one held bass note
// plays. The editor's own timer runs for a moment before the picture is taken. --zoom opens the
// editor at one of its zoom steps (75, 100, 125, 150, 175, 200; 100 when not given, whatever the
// user picked last), and the picture has the window's size at that zoom; --scale scales the picture
// on top of that. --sequencer shows the SEQ page with the sequencer on and running on its own
// clock, playing a factory pattern (the first of the bank, or the one --pattern names) instead of
// the held note, so the playing step is lit. --steady replaces the moment of real time by a fixed
// number of audio blocks and editor ticks, so that one build gives the same picture every time and
// two builds can be compared pixel for pixel. --standalone paints the editor as the Standalone app
// shows it, with the audition keyboard below. --controllers opens the MIDI controllers' panel over
// the editor, with the user's bindings (the defaults on a fresh account) and one learned on a channel.
// --browser opens the preset browser over the editor, as a click on the preset's name does, with the
// current preset selected (the user's own stars shown as they are; none are written). --about opens
// the About panel.

#include "editor/BrelvanixEditor.h"
#include "editor/PluginEntry.h"
#include "io/NumberText.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/EditorZoom.h"
#include "sequencer/FactoryPatterns.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void render (BrelvanixProcessor& processor, juce::MidiBuffer& midi, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blocks; ++i)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }
}

// Lets the editor's timer and any pending updates run while audio keeps coming, as in a host.
void runEditor (BrelvanixProcessor& processor, int milliseconds)
{
    juce::MidiBuffer none;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        render (processor, none, 4); // about 21 ms of audio per step
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
    }
}

// The same moment as runEditor, counted instead of timed: the editor's timer is stopped and its
// tick runs once after every 4 blocks, with every pending update delivered in between.
void runEditorSteadily (BrelvanixProcessor& processor, BrelvanixEditor& editor)
{
    // The timer base is private to the editor; an explicit conversion to it is what the timer
    // thread's callback amounts to.
    auto& timer = (juce::Timer&) editor;
    timer.stopTimer();

    juce::MidiBuffer none;
    for (int tick = 0; tick < 20; ++tick)
    {
        render (processor, none, 4);
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        timer.timerCallback();
    }
}
} // namespace

// Messages go out as UTF-8 text; the numbers in them are written without the locale.
void say (std::FILE* stream, const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stream);
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.isEmpty() || args[0].startsWith ("-"))
    {
        say (stderr, "usage: brelvanix-screenshot <output.png> [--preset <name>] [--chord] "
                     "[--sequencer [--pattern <name>] [--bank-demo]] [--zoom <percent>] [--scale <factor>] [--steady] "
                     "[--standalone] [--controllers] [--browser] [--about]\n");
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const auto presetIndex = args.indexOf ("--preset");
    const auto preset = presetIndex > 0 ? args[presetIndex + 1] : juce::String();
    const auto chord = args.contains ("--chord");
    const auto scaleIndex = args.indexOf ("--scale");
    const auto scaleArgument = scaleIndex > 0 ? NumberText::toFloat (args[scaleIndex + 1].trim().toStdString())
                                              : std::optional<float> (1.0f);
    const auto zoomIndex = args.indexOf ("--zoom");
    const auto zoomArgument = zoomIndex > 0 ? args[zoomIndex + 1].trim() : juce::String ("100");
    const auto zoom = zoomArgument.containsOnly ("0123456789")
                          ? NumberText::toInt (zoomArgument.toStdString()).value_or (EditorZoom::none)
                          : EditorZoom::none;
    const auto sequencer = args.contains ("--sequencer");
    const auto steady = args.contains ("--steady");
    const auto standalone = args.contains ("--standalone");
    const auto controllers = args.contains ("--controllers");
    const auto bankDemo = sequencer && args.contains ("--bank-demo");
    const auto browser = args.contains ("--browser");
    const auto about = args.contains ("--about");
    const auto patternIndex = args.indexOf ("--pattern");
    const auto patternName = patternIndex > 0 ? args[patternIndex + 1]
                                              : juce::String (std::string (factoryPatterns.front().name));
    SequencerSettings sequencerSettings;
    if (sequencer && ! makeFactoryPattern (patternName.toStdString(), sequencerSettings.pattern))
    {
        say (stderr, "no factory pattern named \"" + patternName + "\"\n");
        return 2;
    }

    if (! EditorZoom::isStep (zoom))
    {
        say (stderr, "--zoom takes one of 75, 100, 125, 150, 175, 200\n");
        return 2;
    }

    if (! scaleArgument)
    {
        say (stderr, "--scale takes a number, such as 0.5 or 2 (0.25 to 4)\n");
        return 2;
    }
    const auto scale = juce::jlimit (0.25f, 4.0f, *scaleArgument);

    juce::ScopedJuceInitialiser_GUI gui;

    if (standalone)
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    BrelvanixProcessor processor (PluginEntry::openEditor);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    if (preset.isNotEmpty() && ! processor.presetManager.loadPreset (preset))
    {
        say (stderr, "no preset named \"" + preset + "\"\n");
        return 1;
    }

    if (chord)
    {
        auto* voiceMode = processor.apvts.getParameter (ParamIDs::voiceMode);
        voiceMode->setValueNotifyingHost (voiceMode->convertTo0to1 (1.0f));
    }

    if (sequencer)
    {
        // No host transport here: the run switch starts the sequencer's own clock.
        sequencerSettings.enabled = true;
        sequencerSettings.running = true;
        processor.setSequencerSettings (sequencerSettings);
        // The pattern belongs to the sound the picture names, as if saved with it.
        processor.presetManager.rememberLoadedSound();
    }

    // A bank in use: factory patterns in five slots, A1 named, a chain typed, A2 heard and A1
    // (the pattern asked for, which the page then shows) waiting for the end of A2's pattern.
    if (bankDemo)
    {
        const std::pair<int, const char*> loads[] = { { 1, "Acid Rain" }, { 2, "Night Drive" }, { 3, "Octave Pump" },
                                                      { 8, "Warehouse Stab" } };
        for (const auto& [slot, name] : loads)
        {
            Pattern p;
            if (makeFactoryPattern (name, p))
                processor.loadPatternIntoSlot (slot, p, name);
        }
        processor.renameSlot (0, "Intro");
        if (const auto chain = PatternChain::parse ("A1x2,A2,A3,B1x2"))
            processor.setPatternChain (*chain);
        processor.selectSlot (1);
        juce::MidiBuffer none;
        for (int block = 0; block < 4000 && processor.getPlayingSlot() != 1; ++block)
            render (processor, none, 1);
        processor.setSwitchBoundary (SwitchBoundary::patternEnd);
        processor.selectSlot (0);
    }

    // As if the project had been saved at that zoom.
    processor.editorZoomPercent.store (zoom);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* instrumentEditor = dynamic_cast<BrelvanixEditor*> (editor.get());
    if (instrumentEditor == nullptr)
    {
        say (stderr, "the processor did not open the instrument's editor\n");
        return 1;
    }
    if (sequencer)
        instrumentEditor->showSequencerPage (true);
    if (controllers)
    {
        // A knob learned on one channel, with a part of the travel and inverted, beside the defaults;
        // for this instance only, so the user's own bindings stay as they are.
        auto map = processor.getControllers().getMap();
        ControllerBinding drive;
        drive.controller = 16;
        drive.channel = 2;
        drive.parameter = ParamIDs::indexOf (ParamIDs::distDrive);
        drive.rangeMin = 0.2f;
        drive.rangeMax = 0.8f;
        drive.inverted = true;
        map.bind (drive, ParamIDs::count);
        processor.getControllers().setMap (map);
        instrumentEditor->showControllerPanel (true);
    }

    if (browser)
        instrumentEditor->showPresetBrowser (true);
    if (about)
        instrumentEditor->showAboutPanel (true);

    // While the sequencer plays, a key would transpose it: it plays alone.
    juce::MidiBuffer midi;
    if (! sequencer)
        for (int note : chord ? std::vector<int> { 45, 52, 57 } : std::vector<int> { 36 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 112), 0);
    render (processor, midi, 1);

    if (steady)
        runEditorSteadily (processor, *instrumentEditor);
    else
        runEditor (processor, 400);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    editor.reset();

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        say (stderr, "cannot write " + output.getFullPathName() + "\n");
        return 1;
    }

    say (stdout, output.getFullPathName() + " (" + NumberText::whole (image.getWidth()) + " x "
                     + NumberText::whole (image.getHeight()) + ")\n");
    return 0;
}
