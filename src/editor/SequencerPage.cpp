/*
 * Shows one SequencerSettings value as controls and turns each control's edit into a new value of
 * it. An edit runs through change(), which applies it to a copy, checks the copy, stores it,
 * redraws by showSettings() and reports it with an undo step's name through onChange. Settings
 * from outside come in by setSettings(), which redraws but reports nothing. The showing flag is
 * set while controls are being filled, so that filling them is never taken for an edit. The tempo
 * stands apart: it is not in the settings and leaves by onTempo. Tables of bars and rewrite
 * buttons drive the building, the refreshing and the layout alike.
 */
#include "editor/SequencerPage.h"

#include "editor/AcidLookAndFeel.h"
#include "editor/KeyboardDialog.h"
#include "editor/NoteSpelling.h"
#include "editor/Palette.h"
#include "editor/ParameterMenu.h"
#include "plugin/OwnTempo.h"
#include "params/ValueText.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"

#include <optional>

namespace brelvanix::ui
{
namespace
{
// The index here is cast to StepRate and back, so the order has to be that of the enum: index 2,
// "1/16T", is the rate with the value 2.
const juce::StringArray rateNames { "1/8", "1/16", "1/16T", "1/32" };
// In the order of ScaleKind, whose values are used as indices. chooseScale() checks an index
// against numScaleKinds, so this list has to be as long as that.
const juce::StringArray scaleNames { "Chromatic", "Minor", "Major", "Dorian", "Phrygian", "Harmonic Minor", "Minor Pentatonic" };
// Picked by the index of the BARS box. The limit of 0 to 4 in the export button and the
// preselected index 2 both count on these five entries.
const std::array<int, 5> barChoices { 1, 2, 4, 8, 16 };

// Which factory pattern the pattern is, as loaded and unchanged; -1 for any other.
int factoryPatternIndexOf (const Pattern& pattern)
{
    // Builds every factory pattern in turn and compares it whole, so a single changed step is
    // enough to lose the match. One that can't be built is passed over, and of two equal ones the
    // first wins.
    for (size_t i = 0; i < factoryPatterns.size(); ++i)
        if (Pattern factory; makeFactoryPattern (factoryPatterns[i].name, factory) && factory == pattern)
            return static_cast<int> (i);
    // Real indices start at 0, which is why showSettings() tests for >= 0.
    return -1;
}

// Whole percent as the bars always showed them, and the tenth that Shift with the wheel reaches.
juce::String percent (double proportion)
{
    // Rounding to whole tenths first makes the test for a whole percent an exact one on integers:
    // 0.5 gives 500 and reads "50 %", 0.333 gives 333 and reads "33.3 %".
    const auto tenths = juce::roundToInt (proportion * 1000.0);
    if (tenths % 10 == 0)
        return juce::String (tenths / 10) + " %";
    return juce::String (tenths / 10.0, 1) + " %";
}

// The source of the values that a double-click or a menu's reset returns to, so that they need not
// be written out a second time in the tables.
const SequencerSettings defaults;

// One of the sequencer's settings shown as a bar, with its caption above it: where it sits (the
// caption's top-left corner and the width of both), its range, colour and tooltip, the undo step a
// change makes, the text it shows and reads, and where in the settings it lives. The default is the
// setting's value in fresh settings.
struct BarRow
{
    // A pointer to member, not to a bar: the table is shared by all pages, and each page picks its
    // own bar with this->*row.bar.
    SequencerPage::Bar SequencerPage::*bar;
    // Also the title of the bar's right-click menu, through makeBar().
    const char* caption;
    int x, y, width;
    // In the setting's own unit. The constructor derives the wheel's notch from step: a step of 1
    // or more is used as it is, and a proportion's 0.001 becomes 0.01.
    double lo, hi, step;
    juce::Colour colour;
    const char* tooltip;
    const char* stepName;
    // These are plain function pointers, so a row's lambdas can't capture anything. What needs the
    // page, such as the root's spelling, is set in the constructor afterwards.
    juce::String (*text) (double);
    std::optional<double> (*parse) (const juce::String&);
    // Called with the page's settings to show the bar, and with the defaults to find the value a
    // reset returns to.
    double (*read) (const SequencerSettings&);
    // Gets the copy that change() works on, so it may write without checking; the check comes
    // after it.
    void (*write) (SequencerSettings&, double);
};

// The parsers return optionals of different number types, and a row has room for one signature
// only. No value stays no value.
template <typename Value>
std::optional<double> asDouble (std::optional<Value> value)
{
    if (value)
        return static_cast<double> (*value);
    return std::nullopt;
}

// Gives the percent rows a function of exactly the type that BarRow::parse asks for.
std::optional<double> parsePercent (const juce::String& t) { return asDouble (ValueText::parsePercent (t)); }

// The order counts: the constructor adds the captions in it and resized() pairs captions and rows
// by index. x and y are the caption's corner, and the bar lies 14 below: SWING's caption is at
// 344, 26 and its bar at 344, 40, both 100 wide.
const BarRow barRows[] = {
    { &SequencerPage::lengthSlider, "LENGTH", 12, 26, 110, 1, Pattern::maxSteps, 1, Palette::accent,
      "How many steps the pattern has (1 to 32)", "Pattern length",
      [] (double v) { return juce::String (juce::roundToInt (v)) + " steps"; },
      [] (const juce::String& t) { return asDouble (ValueText::parseWhole (t, { "step", "steps" })); },
      [] (const SequencerSettings& s) { return (double) s.pattern.length; },
      [] (SequencerSettings& s, double v) { s.pattern.length = juce::roundToInt (v); } },
    { &SequencerPage::swingSlider, "SWING", 344, 26, 100, 0.5, 0.75, 0.001, Palette::accent,
      "Moves every second step later: 50 % is straight, 66 % a triplet shuffle, 75 % the hardest swing", "Swing",
      percent, parsePercent, [] (const SequencerSettings& s) { return (double) s.pattern.swing; },
      [] (SequencerSettings& s, double v) { s.pattern.swing = static_cast<float> (v); } },
    { &SequencerPage::gateSlider, "GATE", 456, 26, 100, Pattern::minGateLength, Pattern::maxGateLength, 0.001, Palette::accent,
      "How much of its step a plain note holds; ties and slides hold longer", "Gate length", percent, parsePercent,
      [] (const SequencerSettings& s) { return (double) s.pattern.gateLength; },
      [] (SequencerSettings& s, double v) { s.pattern.gateLength = static_cast<float> (v); } },
    { &SequencerPage::rootSlider, "ROOT", 568, 26, 90, Pattern::minRootNote, Pattern::maxRootNote, 1, Palette::osc,
      "The note the pattern's steps count up from. A key held while the sequencer plays moves the line: C3 plays it as written",
      "Pattern root", [] (double v) { return ValueText::noteName (juce::roundToInt (v)); },
      [] (const juce::String& t) { return asDouble (ValueText::parseNote (t)); },
      [] (const SequencerSettings& s) { return (double) s.pattern.rootNote; },
      [] (SequencerSettings& s, double v) { s.pattern.rootNote = juce::roundToInt (v); } },
    { &SequencerPage::densitySlider, "DENSITY", 272, 250, 90, 0.0, 1.0, 0.001, Palette::hot,
      "How many steps Random fills with notes", "Density", percent, parsePercent,
      [] (const SequencerSettings& s) { return (double) s.generator.density; },
      [] (SequencerSettings& s, double v) { s.generator.density = static_cast<float> (v); } },
    { &SequencerPage::accentSlider, "ACCENTS", 372, 250, 90, 0.0, 1.0, 0.001, Palette::hot,
      "The chance that a new note is accented", "Accent chance", percent, parsePercent,
      [] (const SequencerSettings& s) { return (double) s.generator.accentProbability; },
      [] (SequencerSettings& s, double v) { s.generator.accentProbability = static_cast<float> (v); } },
    { &SequencerPage::slideSlider, "SLIDES", 472, 250, 90, 0.0, 1.0, 0.001, Palette::hot,
      "The chance that a new note slides into the next", "Slide chance", percent, parsePercent,
      [] (const SequencerSettings& s) { return (double) s.generator.slideProbability; },
      [] (SequencerSettings& s, double v) { s.generator.slideProbability = static_cast<float> (v); } },
    { &SequencerPage::octaveSlider, "OCTAVES", 572, 250, 90, 0.0, 1.0, 0.001, Palette::hot,
      "The chance that a new note jumps an octave up or down", "Octave chance", percent, parsePercent,
      [] (const SequencerSettings& s) { return (double) s.generator.octaveSpread; },
      [] (SequencerSettings& s, double v) { s.generator.octaveSpread = static_cast<float> (v); } },
};

// A button of the generator that rewrites the pattern as it stands: its tooltip, the undo step it
// makes and the rewrite.
struct RewriteRow
{
    juce::TextButton SequencerPage::*button;
    const char* tooltip;
    const char* stepName;
    // Gets the pattern as it stands and returns the new one. A rewrite whose result equals the old
    // pattern makes no undo step, because change() drops edits that alter nothing.
    Pattern (*rewrite) (const Pattern&);
};

// The buttons' click handlers keep references to these rows, so the table has to live as long as
// any page does.
const RewriteRow rewriteRows[] = {
    { &SequencerPage::clearButton, "Every step a rest", "Clear pattern", [] (const Pattern& p) { return PatternGenerator::cleared (p); } },
    { &SequencerPage::shiftLeftButton, "Move every step one step earlier", "Shift pattern left",
      [] (const Pattern& p) { return PatternGenerator::shifted (p, true); } },
    { &SequencerPage::shiftRightButton, "Move every step one step later", "Shift pattern right",
      [] (const Pattern& p) { return PatternGenerator::shifted (p, false); } },
    { &SequencerPage::downButton, "Transpose the line a semitone down", "Transpose down",
      [] (const Pattern& p) { return PatternGenerator::transposed (p, -1); } },
    { &SequencerPage::upButton, "Transpose the line a semitone up", "Transpose up",
      [] (const Pattern& p) { return PatternGenerator::transposed (p, 1); } },
};
} // namespace

// The order matters: the bars and the other controls are built first, showSettings() then fills
// them, and setSize() comes last because it leads to resized(), which places controls through the
// caption pointers set on the way.
SequencerPage::SequencerPage (ValueMenu& valueMenu) : menus (valueMenu)
{
    addAndMakeVisible (grid);
    // The grid hands over the whole edited pattern, with the step counted from 0: step 0 is named
    // "Edit step 1". Capturing p by reference is enough, since change() applies the edit before it
    // returns.
    grid.onEdit = [this] (const Pattern& p, int step, bool continues) {
        change ("Edit step " + juce::String (step + 1), [&p] (SequencerSettings& s) { s.pattern = p; }, continues);
    };

    for (const auto& row : barRows)
    {
        auto& bar = this->*row.bar;
        // One caption per row, in the order of the rows, as resized() expects.
        barCaptions.push_back (caption (row.caption));
        makeBar (bar, row.lo, row.hi, row.step, row.read (defaults), row.colour, row.tooltip, row.caption);
        // A notch moves a whole step or 1 %, Shift a tenth of that (a tenth of a percent).
        bar.setWheelStep (row.step >= 1.0 ? row.step : 0.01);
        bar.textFromValueFunction = row.text;
        bar.valueFromTextFunction = [&bar, parse = row.parse] (const juce::String& text)
        {
            // A text that is no value leaves the bar where it is.
            if (const auto value = parse (text))
                return *value;
            return bar.getValue();
        };
        reportBar (bar, row.stepName, [write = row.write] (SequencerSettings& s, double v) { write (s, v); });
    }

    addPatternControls();
    addTempo();
    // The root in the spelling of its key (the hosts' texts always use sharps).
    rootSlider.textFromValueFunction = [this] (double v)
    {
        // This replaces the text function the table gave ROOT, so it has to come after the loop.
        // The scale is read at each call, so the same note can change its spelling with the key.
        const int note = juce::roundToInt (v);
        return NoteSpelling::noteName (note, NoteSpelling::keyUsesFlats (note, settings.generator.scale));
    };
    addGenerator();

    FocusFree<juce::Component>::keepFocusAway (*this);
    // The first filling touches the grid, the bars, the rate buttons, the pattern and scale boxes
    // and the seed, so all of them have to be set up before it.
    showSettings();
    for (const auto& row : barRows)
        (this->*row.bar).updateText(); // in the units set above, not as plain numbers
    seedSlider.updateText();
    tempoSlider.updateText();
    // Last, because the resized() it sets off needs every caption and control in place.
    setSize (pageWidth, pageHeight);
}

// The rate, the pattern menu, the ON and RUN switches and the MIDI export.
void SequencerPage::addPatternControls()
{
    rateCaption = caption ("RATE");
    for (int i = 0; i < rateNames.size(); ++i)
    {
        auto* b = rateButtons.add (new ChoiceButton());
        b->setButtonText (rateNames[i]);
        // Each rate button opens the same menu, placed at itself. A choice there takes the same
        // way as a click, through chooseRate().
        b->onContextMenu = [this, b] {
            createChoiceMenu ("Rate", rateNames, static_cast<int> (defaults.pattern.rate),
                              [this] { return static_cast<int> (settings.pattern.rate); }, [this] (int index) { chooseRate (index); })
                .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (b));
        };
        b->setColour (juce::TextButton::buttonOnColourId, Palette::accent);
        b->setTooltip ("Step length: eighths, sixteenths, sixteenth triplets or thirty-seconds");
        // The button doesn't toggle itself: showSettings() lights the one that matches the stored
        // rate. A click on the lit one leaves the settings equal and makes no undo step.
        b->onClick = [this, i] { chooseRate (i); };
        addAndMakeVisible (b);
    }

    patternCaption = caption ("PATTERN");
    patternBox.setTextWhenNothingSelected ("Factory patterns");
    patternBox.setTooltip ("Load one of the factory patterns or one of your own, or save this one as yours");
    // Filled anew each time it opens, so the list shows the names the store gives at that moment.
    patternBox.beforePopup = [this] { refreshPatternMenu(); };
    patternBox.onChange = [this] { patternChosen(); };
    // Before setUserPatternFolder() has been called there is no store, so this first filling lists
    // the factory patterns and leaves saving disabled.
    refreshPatternMenu();
    addAndMakeVisible (patternBox);

    onButton.setButtonText ("ON");
    onButton.onContextMenu = [this] {
        createChoiceMenu ("Sequencer", { "Off", "On" }, defaults.enabled ? 1 : 0, [this] { return settings.enabled ? 1 : 0; },
                          [this] (int i) { switchOn (i == 1); })
            .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&onButton));
    };
    onButton.setClickingTogglesState (true);
    onButton.setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    onButton.setTooltip ("Plays the pattern while the host's transport runs, and held keys transpose it. Off: the "
                         "instrument plays what MIDI sends, as always");
    // JUCE has already flipped the button when onClick runs, so its state is the one asked for. If
    // the edit is dropped, showSettings() sets the button back to the settings.
    onButton.onClick = [this] { switchOn (onButton.getToggleState()); };
    addAndMakeVisible (onButton);

    runButton.setClickingTogglesState (true);
    runButton.setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    runButton.setTooltip ("Runs the sequencer on its own clock where the host gives no transport (the Standalone), "
                          "and switches it ON if it is off. In a DAW the sequencer follows the host's play and stop");
    runButton.onClick = [this] {
        const bool run = runButton.getToggleState();
        // Running needs the sequencer on, so RUN switches it on rather than lighting up silently.
        change (run && ! settings.enabled ? "Sequencer on" : (run ? "Run" : "Stop"), [run] (SequencerSettings& s) {
            s.running = run;
            // Stopping leaves the sequencer on: with run false, enabled keeps the value it had.
            s.enabled = s.enabled || run;
        });
    };
    addAndMakeVisible (runButton);

    barsCaption = caption ("BARS");
    // The ids start at 1 because a ComboBox uses 0 for nothing selected.
    for (size_t i = 0; i < barChoices.size(); ++i)
        barsBox.addItem (juce::String (barChoices[i]), static_cast<int> (i) + 1);
    // Index 2 is 4 bars.
    barsBox.setSelectedItemIndex (2, juce::dontSendNotification);
    barsBox.setTooltip ("How many bars of the pattern Export MIDI writes");
    addAndMakeVisible (barsBox);

    exportButton.setTooltip ("Write the pattern as a MIDI file to drop into the DAW's timeline: accents as velocity, "
                             "slides as overlapping notes");
    exportButton.onClick = [this] {
        // The selected index is -1 when nothing is selected; the limit makes that 0, so 1 bar is
        // exported instead of reading outside the array.
        if (onExportMidi)
            onExportMidi (barChoices[static_cast<size_t> (juce::jlimit (0, 4, barsBox.getSelectedItemIndex()))]);
    };
    addAndMakeVisible (exportButton);
}

// The instrument's own tempo: remembered once a drag settles, so one drag is one change of it.
void SequencerPage::addTempo()
{
    tempoCaption = caption ("TEMPO");
    // No row of the bar table, because the tempo is no part of SequencerSettings: a change of it
    // goes to onTempo and makes no undo step on this page.
    makeBar (tempoSlider, OwnTempo::minBpm, OwnTempo::maxBpm, 0.1, OwnTempo::defaultBpm, Palette::accent,
             "The tempo RUN plays at, and the LFO and the delay sync to, where no host gives one (the Standalone). "
             "Kept for you, whatever the project",
             "Tempo");
    tempoSlider.setWheelStep (1.0); // 1 BPM a notch, 0.1 with Shift
    tempoSlider.textFromValueFunction = [] (double v) { return ValueText::bpm (v); };
    tempoSlider.valueFromTextFunction = [this] (const juce::String& text)
    {
        if (const auto value = ValueText::parseBpm (text))
            return static_cast<double> (*value);
        return tempoSlider.getValue();
    };
    tempoSlider.setValue (OwnTempo::defaultBpm, juce::dontSendNotification);
    // While this is set, onValueChange passes false as the second argument of onTempo, and the end
    // of the drag passes true once. A drag from 120 to 130 reports its values on the way as
    // unsettled, then 130 as settled. A change outside a drag is settled at once.
    tempoSlider.onDragStart = [this] { tempoDragging = true; };
    tempoSlider.onDragEnd = [this] {
        tempoDragging = false;
        if (onTempo)
            onTempo (tempoSlider.getValue(), true);
    };
    tempoSlider.onValueChange = [this] {
        // Nothing is sent while setTempo() is showing a tempo from outside, or that tempo would be
        // sent back as if the user had chosen it.
        if (! showing && onTempo)
            onTempo (tempoSlider.getValue(), ! tempoDragging);
    };
}

// The generator's scale, seed and buttons (its chance bars are rows of the bar table).
void SequencerPage::addGenerator()
{
    scaleCaption = caption ("SCALE");
    // Ids start at 1, but chooseScale() is given the item's index, which starts at 0 as
    // ScaleKind's values do.
    scaleBox.addItemList (scaleNames, 1);
    scaleBox.setTooltip ("The scale Random and Mutate pick notes from, counted from the root");
    scaleBox.onChange = [this] { chooseScale (scaleBox.getSelectedItemIndex()); };
    scaleBox.onContextMenu = [this] {
        createChoiceMenu ("Scale", scaleNames, static_cast<int> (defaults.generator.scale),
                          [this] { return static_cast<int> (settings.generator.scale); }, [this] (int i) { chooseScale (i); })
            .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&scaleBox));
    };
    addAndMakeVisible (scaleBox);

    seedCaption = caption ("SEED");
    // The seed is a number, not an amount: a field to type into, with a step down and up. The
    // slider hands its tooltip to its text and its buttons when it builds them (at the style and at
    // every look-and-feel change), so the tooltip comes first.
    seedSlider.setTooltip ("The line's seed: the same seed and settings always give the same line. Type a seed, or step "
                           "it with - and +, and the line becomes the one that seed gives; RANDOM picks a new seed");
    seedSlider.setSliderStyle (juce::Slider::IncDecButtons);
    seedSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 52, 22);
    seedSlider.setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
    // The random button draws from the same range, so any seed it finds can be shown and typed in
    // again.
    seedSlider.setRange (1, 99999, 1);
    seedSlider.setTextBoxIsEditable (true);
    seedSlider.setDoubleClickReturnValue (true, defaults.generator.seed);
    seedSlider.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    seedSlider.setColour (juce::Slider::textBoxBackgroundColourId, Palette::panel);
    seedSlider.setColour (juce::Slider::textBoxOutlineColourId, Palette::outline);
    seedSlider.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)); };
    seedSlider.valueFromTextFunction = [this] (const juce::String& text)
    {
        if (const auto value = ValueText::parseWhole (text))
            return static_cast<double> (*value);
        return seedSlider.getValue();
    };
    // Writes a new line from the generator's settings. Root and length belong to the pattern and
    // are copied to the generator first, so the line fits the pattern shown: with a length of 12
    // the generator is asked for 12 steps.
    const auto generateFrom = [] (SequencerSettings& s) {
        Pattern p = s.pattern;
        s.generator.rootNote = p.rootNote;
        s.generator.length = p.length;
        const Pattern generated = PatternGenerator::generate (s.generator);
        // Only the steps are taken over; the rate, swing, gate length, root and length stay as the
        // user set them.
        p.steps = generated.steps;
        s.pattern = p;
    };

    seedSlider.onContextMenu = [this] { showValueMenu (seedSlider, defaults.generator.seed, "Seed"); };
    addAndMakeVisible (seedSlider);
    // A seed chosen by hand writes its line at once: the seed shown is always the one the line came
    // from (or, after an edit of the steps, the one it began from).
    reportBar (seedSlider, "Seed", [generateFrom] (SequencerSettings& s, double v) {
        // The slider's range keeps the value at 1 or more, so the cast to unsigned can't wrap.
        s.generator.seed = static_cast<uint32_t> (juce::roundToInt (v));
        generateFrom (s);
    });

    randomButton.setTooltip ("A new line from a new seed (shown in SEED), in the chosen scale");
    randomButton.onClick = [this, generateFrom] {
        // The end of a juce::Range is left out, so this gives 1 to 99999, the range of SEED.
        const auto seed = static_cast<uint32_t> (juce::Random::getSystemRandom().nextInt ({ 1, 100000 }));
        // The seed and its line go into one edit, so one undo brings back both.
        change ("Random pattern", [seed, generateFrom] (SequencerSettings& s) { s.generator.seed = seed; generateFrom (s); });
    };
    mutateButton.setTooltip ("Rewrite a few steps and keep the rest");
    mutateButton.onClick = [this] {
        // This seed is used once and not stored, so SEED goes on showing the one the line began
        // from. It may be any int; a negative one wraps to a large unsigned number, which is well
        // defined.
        const auto seed = static_cast<uint32_t> (juce::Random::getSystemRandom().nextInt());
        change ("Mutate pattern", [seed] (SequencerSettings& s) { s.pattern = PatternGenerator::mutate (s.pattern, s.generator, seed); });
    };
    addAndMakeVisible (randomButton);
    addAndMakeVisible (mutateButton);

    for (const auto& row : rewriteRows)
    {
        auto& button = this->*row.button;
        button.setTooltip (row.tooltip);
        // The rewrite runs on the pattern in change()'s copy, so it starts from the line as it is
        // at the click, not from the one that was there when the button was built.
        button.onClick = [this, &row] { change (row.stepName, [&row] (SequencerSettings& s) { s.pattern = row.rewrite (s.pattern); }); };
        addAndMakeVisible (button);
    }
}

// What the table's bars and the tempo have in common. It sets neither text functions nor change
// handlers: the caller adds those, by reportBar() for a setting or by its own callbacks for the
// tempo.
void SequencerPage::makeBar (Bar& s, double lo, double hi, double step, double defaultValue, juce::Colour colour,
                             const juce::String& tooltip, const juce::String& name)
{
    s.setSliderStyle (juce::Slider::LinearBar);
    s.setRange (lo, hi, step);
    // Typing is started from the bar's menu, which calls typeValue().
    s.setTextBoxIsEditable (false);
    s.setDoubleClickReturnValue (true, defaultValue);
    s.getProperties().set (AcidLookAndFeel::fillOriginProperty, defaultValue);
    // The default and the name are captured by value because the handler outlives this call. The
    // bar may be captured by reference, since it belongs to the page as the handler does.
    s.onContextMenu = [this, &s, defaultValue, name] { showValueMenu (s, defaultValue, name); };
    s.setColour (juce::Slider::rotarySliderFillColourId, colour);
    s.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    s.setTooltip (tooltip);
    addAndMakeVisible (s);
}

void PatternBox::showPopup()
{
    // Has to run before the base class opens the menu, which is then built from the fresh items.
    // Without a hook the menu opens with the items it has.
    if (beforePopup)
        beforePopup();
    FocusFree<ParameterComboBox>::showPopup();
}

void PatternBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // True just while the base class handles the wheel, and put back on leaving. patternChosen()
    // asks for it, so that a wheel step never opens a dialog.
    const juce::ScopedValueSetter<bool> marking (wheeling, true);
    FocusFree<ParameterComboBox>::mouseWheelMove (e, wheel);
}

void SequencerPage::setUserPatternFolder (const juce::File& folder)
{
    // Replaces any earlier store. The menu is filled again right after, since its names and its
    // Save item depend on the store.
    userPatterns = std::make_unique<UserPatterns> (folder);
    refreshPatternMenu();
}

// Builds the whole menu again: factory patterns, the user's, then the commands. The id of a
// pattern is the first id of its group plus its index, which patternChosen() turns back into the
// index. Clearing the box loses its selection, so that is found again at the end.
void SequencerPage::refreshPatternMenu()
{
    // patternChosen() ignores changes while this is set. The setter puts back the earlier value on
    // leaving, so a call from within another filling would not end that one's quiet.
    const juce::ScopedValueSetter<bool> quiet (showing, true);
    patternBox.clear (juce::dontSendNotification);
    patternBox.addSectionHeading ("Factory");
    for (size_t i = 0; i < factoryPatterns.size(); ++i)
        patternBox.addItem (juce::String (std::string (factoryPatterns[i].name)), PatternBox::firstFactoryId + static_cast<int> (i));

    // Kept as a member because patternChosen() looks an id up in this very list. A fresh reading
    // could have moved, and the same id would then mean another pattern.
    listedUserPatterns = userPatterns != nullptr ? userPatterns->names() : juce::StringArray();
    patternBox.addSectionHeading ("Yours");
    for (int i = 0; i < listedUserPatterns.size(); ++i)
        patternBox.addItem (listedUserPatterns[i], PatternBox::firstUserId + i);
    if (listedUserPatterns.isEmpty())
    {
        // A disabled line in place of an empty section; it can't be chosen.
        patternBox.addItem ("No patterns saved yet", PatternBox::noUserPatternsId);
        patternBox.setItemEnabled (PatternBox::noUserPatternsId, false);
    }
    patternBox.addSeparator();
    patternBox.addItem ("Save pattern...", PatternBox::saveItemId);
    // Without a folder there is nowhere to save to.
    patternBox.setItemEnabled (PatternBox::saveItemId, userPatterns != nullptr);
    // Only a pattern of the user's, the one shown, is renamed or deleted.
    const bool usersShown = userPatterns != nullptr && chosenIsUsers && listedUserPatterns.contains (chosenPattern);
    patternBox.addItem ("Rename pattern...", PatternBox::renameItemId);
    patternBox.setItemEnabled (PatternBox::renameItemId, usersShown);
    patternBox.addItem ("Delete pattern...", PatternBox::deleteItemId);
    patternBox.setItemEnabled (PatternBox::deleteItemId, usersShown);

    // The last choice stays shown, found again by its name (the user's list may have moved).
    for (int i = 0; chosenPattern.isNotEmpty() && i < patternBox.getNumItems(); ++i)
    {
        const auto id = patternBox.getItemId (i);
        // A user's pattern may bear the name of a factory pattern, so the name alone doesn't
        // settle it: the id tells which group an item is in, and that has to agree with
        // chosenIsUsers too.
        const bool isUsers = id >= PatternBox::firstUserId && id < PatternBox::noUserPatternsId;
        if (isUsers == chosenIsUsers && patternBox.getItemText (i) == chosenPattern)
            patternBox.setSelectedId (id, juce::dontSendNotification);
    }
}

// Sorts the chosen id into a command, a pattern of the user's or a factory pattern. A command
// opens its dialog; a pattern is loaded and becomes an edit like any other.
void SequencerPage::patternChosen()
{
    const int id = patternBox.getSelectedId();
    // Id 0 means nothing is selected, which is the state of the box for a pattern without a name.
    if (showing || id == 0)
        return;

    if (id == PatternBox::saveItemId || id == PatternBox::renameItemId || id == PatternBox::deleteItemId)
    {
        // These choose no pattern: the menu shows what it showed before.
        refreshPatternMenu();
        // Scrolling onto a command only puts the selection back; a dialog opens for a real choice
        // alone.
        if (patternBox.isWheeling())
            return;
        if (id == PatternBox::saveItemId)
            askToSavePattern();
        else if (id == PatternBox::renameItemId)
            askToRenamePattern();
        else
            askToDeletePattern();
        return;
    }

    Pattern p;
    juce::String name;
    // The difference is the index in the list the menu was filled from: firstUserId + 2 is the
    // third name. The upper bound keeps other ids that lie above the group out.
    if (id >= PatternBox::firstUserId && id - PatternBox::firstUserId < listedUserPatterns.size())
    {
        name = listedUserPatterns[id - PatternBox::firstUserId];
        // If the load fails, the settings and the chosen name stay as they were, and the refill
        // shows that name again if it is still listed.
        if (userPatterns == nullptr || ! userPatterns->load (name, p))
        {
            refreshPatternMenu(); // gone or damaged since the menu was read
            return;
        }
    }
    else if (id >= PatternBox::firstFactoryId && id - PatternBox::firstFactoryId < static_cast<int> (factoryPatterns.size()))
    {
        const auto factoryName = factoryPatterns[static_cast<size_t> (id - PatternBox::firstFactoryId)].name;
        name = juce::String (std::string (factoryName));
        if (! makeFactoryPattern (factoryName, p))
            return;
    }
    else
    {
        return;
    }
    // Set before change(), because the showSettings() in it decides by these two whether the name
    // stays. A user's pattern equal to a factory one is shown under the factory name from then on.
    chosenPattern = name;
    // Counts on the factory ids lying below firstUserId.
    chosenIsUsers = id >= PatternBox::firstUserId;
    // Loading the pattern that is already there changes nothing, so it makes no undo step.
    change ("Load pattern " + name, [&p] (SequencerSettings& s) { s.pattern = p; });
}

void SequencerPage::askToSavePattern()
{
    if (userPatterns == nullptr)
        return;
    // At most one save dialog is open: an earlier one is closed with 0, the result of Cancel, so
    // its callback saves nothing.
    if (auto* open = saveDialog.getComponent())
        open->exitModalState (0);

    // A pattern of the user's is offered its own name, to save over it; a factory pattern's name
    // is not suggested.
    const auto suggestion = chosenIsUsers ? chosenPattern : juce::String();

    auto* window = new KeyboardDialog ("Save Pattern", "A name for the pattern:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", suggestion);
    window->setFieldForTyping ("name");
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->setLookAndFeel (&getLookAndFeel());
    saveDialog = window;
    // The last argument hands the window to JUCE's modal manager, which deletes it when it is
    // dismissed, so nothing here may delete it.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [page = juce::Component::SafePointer<SequencerPage> (this), window] (int result)
                                 {
                                     // The page can be gone by the time of the answer, hence the
                                     // SafePointer. The window may be read here, because it is
                                     // deleted only after its callbacks have run.
                                     if (result == 1 && page != nullptr)
                                         page->savePatternAs (window->getTextEditorContents ("name").trim());
                                 }),
                             true);
}

// Returns false when the name is refused or the file can't be written. True means saved, or that
// the question about replacing is now open: the answer Replace calls this again with
// replaceWithoutAsking, and Cancel leaves everything as it was.
bool SequencerPage::savePatternAs (const juce::String& name, bool replaceWithoutAsking)
{
    if (userPatterns == nullptr || ! UserPatterns::isValidName (name))
    {
        tell ("Save Pattern", "A pattern's name is 1 to 64 characters, without / \\ : * ? \" < > |, is not a device "
                              "name such as CON or NUL, and does not start or end with a space or a dot.");
        return false;
    }

    if (! replaceWithoutAsking && userPatterns->exists (name))
    {
        // release() gives up the ownership here because the modal manager takes it over, through
        // the last argument of enterModalState().
        auto* window = createReplaceDialog (name).release();
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [page = juce::Component::SafePointer<SequencerPage> (this), name] (int result)
                                     {
                                         if (result == 1 && page != nullptr)
                                             page->savePatternAs (name, true);
                                     }),
                                 true);
        // Nothing has been written yet at this point.
        return true;
    }

    // Takes the pattern as it is now: after a question about replacing, that is the line at the
    // time of the answer.
    if (! userPatterns->save (name, settings.pattern))
    {
        tell ("Save Pattern", "The pattern could not be saved in " + userPatterns->getFolder().getFullPathName() + ".");
        return false;
    }

    // The name is set before the refill, which finds the item to select by it. The settings don't
    // change, so saving makes no undo step.
    chosenPattern = name;
    chosenIsUsers = true;
    refreshPatternMenu();
    return true;
}

void SequencerPage::askToRenamePattern()
{
    // An empty name means there is no pattern of the user's to rename, and no dialog opens.
    const auto name = chosenUserPattern();
    if (name.isEmpty())
        return;
    auto* window = new KeyboardDialog ("Rename Pattern", "A new name for \"" + name + "\":", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", name);
    window->setFieldForTyping ("name");
    window->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->setLookAndFeel (&getLookAndFeel());
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [page = juce::Component::SafePointer<SequencerPage> (this), window] (int result)
                                 {
                                     // Only the button with the result 1 renames; the typed name
                                     // is trimmed, so stray spaces at its ends don't make it
                                     // invalid.
                                     if (result == 1 && page != nullptr)
                                         page->renameChosenPattern (window->getTextEditorContents ("name").trim());
                                 }),
                             true);
}

void SequencerPage::askToDeletePattern()
{
    const auto name = chosenUserPattern();
    if (name.isEmpty())
        return;
    auto* window = new KeyboardDialog ("Delete Pattern", "Permanently delete the pattern \"" + name + "\"? This can't be undone.",
                                       juce::MessageBoxIconType::WarningIcon, this);
    window->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->setLookAndFeel (&getLookAndFeel());
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [page = juce::Component::SafePointer<SequencerPage> (this)] (int result)
                                 {
                                     // The name is looked up again by deleteChosenPattern(), which
                                     // does nothing if no pattern of the user's is chosen any
                                     // more.
                                     if (result == 1 && page != nullptr)
                                         page->deleteChosenPattern();
                                 }),
                             true);
}

// Returns true only if the file has a new name. With no pattern of the user's chosen, or an
// unchanged name, it returns false without a message.
bool SequencerPage::renameChosenPattern (const juce::String& newName)
{
    const auto name = chosenUserPattern();
    if (userPatterns == nullptr || name.isEmpty() || newName == name)
        return false;
    // The order matters: rename() is tried last, once the name is valid and free. A name that
    // differs from the old one only in case, such as "bass" to "Bass", counts as free, since a
    // file system that ignores case would report the pattern itself as existing.
    if (! UserPatterns::isValidName (newName) || (userPatterns->exists (newName) && ! newName.equalsIgnoreCase (name))
        || ! userPatterns->rename (name, newName))
    {
        tell ("Pattern Not Renamed",
              userPatterns->exists (newName) && ! newName.equalsIgnoreCase (name)
                  ? "A pattern named \"" + newName + "\" already exists."
                  : juce::String ("A pattern's name is 1 to 64 characters, without / \\ : * ? \" < > |, is not a device "
                                  "name such as CON or NUL, and does not start or end with a space or a dot."));
        return false;
    }
    // Follows the file to its new name, so that the refill finds and selects it.
    chosenPattern = newName;
    refreshPatternMenu();
    return true;
}

// Removes the file and the name only. The settings aren't touched, so there is no undo step, and
// the file can't be brought back by one.
bool SequencerPage::deleteChosenPattern()
{
    const auto name = chosenUserPattern();
    if (userPatterns == nullptr || name.isEmpty())
        return false;
    if (! userPatterns->remove (name))
    {
        tell ("Pattern Not Deleted", "The pattern \"" + name + "\" could not be deleted from "
                                         + userPatterns->getFolder().getFullPathName() + ".");
        return false;
    }
    // The line itself stays as it is, no longer named after a file.
    chosenPattern.clear();
    // Cleared along with the name: while it is set, showSettings() keeps the name shown, whatever
    // the pattern.
    chosenIsUsers = false;
    refreshPatternMenu();
    return true;
}

// Only builds the window, with 1 as the result of Replace and 0 of Cancel. The caller owns it
// until it shows it and passes it on.
std::unique_ptr<juce::AlertWindow> SequencerPage::createReplaceDialog (const juce::String& name)
{
    // As the preset bar asks before it replaces a preset.
    auto window = std::make_unique<KeyboardDialog> ("Replace Pattern", "A pattern named \"" + name + "\" already exists. Replace it?",
                                                    juce::MessageBoxIconType::WarningIcon, this);
    window->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->setLookAndFeel (&getLookAndFeel());
    return window;
}

// Returns at once while the message stays open, so a caller goes on and returns its result before
// the user has read it.
void SequencerPage::tell (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

// Shared by the buttons and the menu. An index outside the names is ignored before it could become
// a StepRate that doesn't exist.
void SequencerPage::chooseRate (int index)
{
    if (index >= 0 && index < rateNames.size())
        change ("Step rate", [index] (SequencerSettings& s) { s.pattern.rate = static_cast<StepRate> (index); });
}

void SequencerPage::switchOn (bool on)
{
    // Switching it either way stops the Standalone's run: RUN starts it again.
    change (on ? "Sequencer on" : "Sequencer off", [on] (SequencerSettings& s) {
        // Has to stand before the next line, since it compares with the old state. On and running,
        // switched off: true == false, so running ends. Switched on while already on, it keeps
        // running, and the edit changes nothing.
        s.running = s.running && s.enabled == on;
        s.enabled = on;
    });
}

// An index of -1, which a box with nothing selected gives, is ignored. The steps aren't rewritten:
// the scale counts for the next Random or Mutate, and for whether the root is spelled with flats.
void SequencerPage::chooseScale (int index)
{
    if (index >= 0 && index < numScaleKinds)
        change ("Scale", [index] (SequencerSettings& s) { s.generator.scale = static_cast<ScaleKind> (index); });
}

// Describes a choice to the value menu by its title and three functions: one gives the current
// text, one resets it, one sets it from typed text. The list and the functions are captured by
// value, because the menu and the dialog are used after this call has returned.
EditableValue SequencerPage::choiceValue (const juce::String& title, const juce::StringArray& choices, int defaultIndex,
                                          std::function<int()> current, std::function<void (int)> choose)
{
    return { title,
             [choices, current] { return choices[current()]; },
             [choose, defaultIndex] { choose (defaultIndex); },
             [page = juce::Component::SafePointer<SequencerPage> (this), choices, choose] (const juce::String& text)
             {
                 if (page == nullptr)
                     return;
                 // A text that names no choice leaves the setting as it is.
                 if (const auto index = ValueText::parseChoice (choices, text))
                     choose (*index);
             } };
}

// The same description for a bar. It reads and writes through the slider, so a reset or a typed
// value sets off onValueChange and is reported just as a drag is.
EditableValue SequencerPage::barValue (Bar& bar, double defaultValue, const juce::String& name)
{
    return { name,
             [&bar] { return bar.getTextFromValue (bar.getValue()); },
             [&bar, defaultValue] { bar.setValue (defaultValue, juce::sendNotificationSync); },
             [page = juce::Component::SafePointer<SequencerPage> (this), &bar] (const juce::String& text)
             {
                 // The bar is a member of the page, so the page's pointer guards the reference to
                 // the bar as well. An unreadable text gives back the present value, and nothing
                 // changes.
                 if (page != nullptr)
                     bar.setValue (bar.getValueFromText (text), juce::sendNotificationSync);
             } };
}

juce::PopupMenu SequencerPage::createChoiceMenu (const juce::String& title, const juce::StringArray& choices, int defaultIndex,
                                                 std::function<int()> current, std::function<void (int)> choose)
{
    const auto value = choiceValue (title, choices, defaultIndex, std::move (current), std::move (choose));
    // The value is copied into the callback because the menu is shown asynchronously and outlasts
    // this function.
    return menus.create (value, [m = &menus, value] { m->showTypeValueDialog (value); });
}

juce::PopupMenu SequencerPage::createValueMenu (Bar& control, double defaultValue, const juce::String& name)
{
    // A bar is typed into where it is, not in the dialog.
    return menus.create (barValue (control, defaultValue, name), [&control] { control.typeValue(); });
}

void SequencerPage::showValueMenu (Bar& control, double defaultValue, const juce::String& name)
{
    createValueMenu (control, defaultValue, name).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control));
}

// The captions array owns the label; the pointer returned is for placing or hiding it and stays
// valid as long as the page keeps the array.
juce::Label* SequencerPage::caption (const juce::String& text)
{
    auto* label = captions.add (new juce::Label ({}, text));
    label->setFont (juce::Font (10.5f, juce::Font::bold));
    label->setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
    return label;
}

// Connects a slider to change() so that a whole drag is one undo step. It sets the slider's drag
// and value handlers, replacing any that were there. In a drag over 5, 6 and 7 the first value is
// reported as a new step and the other two as continuing it; a change outside a drag is a step of
// its own.
void SequencerPage::reportBar (juce::Slider& bar, const juce::String& stepName,
                               const std::function<void (SequencerSettings&, double)>& edit)
{
    bar.onDragStart = [this, &bar] { draggedBar = &bar; dragReported = false; };
    bar.onDragEnd = [this] { draggedBar = nullptr; };
    bar.onValueChange = [this, &bar, stepName, edit] {
        const double v = bar.getValue();
        // Compares addresses, so a change of one bar during another's drag isn't counted as part
        // of that drag.
        const bool inDrag = draggedBar == &bar;
        change (stepName, [&edit, v] (SequencerSettings& s) { edit (s, v); }, inDrag && dragReported);
        // Has to come after change(), or the first value of a drag would be taken for a
        // continuation and join the step before it.
        dragReported = dragReported || inDrag;
    };
}

// The one way by which the page's own edits reach the settings. With continues set, the listener
// is told that this edit belongs to the step it was given before.
void SequencerPage::change (const juce::String& stepName, const std::function<void (SequencerSettings&)>& edit, bool continues)
{
    // The controls are being filled from the settings, so this is no edit by the user.
    if (showing)
        return;
    // The edit works on a copy, so a result that isn't valid never gets into the settings.
    SequencerSettings edited = settings;
    edit (edited);
    if (edited == settings || ! edited.isValid())
    {
        showSettings(); // a refused edit shows the settings as they are
        return;
    }
    // Stored before the listener is called: if it hands the same settings back through
    // setSettings(), they compare equal and the round ends there.
    settings = edited;
    showSettings();
    if (onChange)
        onChange (settings, { stepName, continues });
}

// For settings from outside. It doesn't call onChange, so they don't come back as an edit; invalid
// ones are ignored and the last ones stay.
void SequencerPage::setSettings (const SequencerSettings& s)
{
    if (! s.isValid() || s == settings)
        return;
    settings = s;
    showSettings();
}

// Makes every control of the settings agree with them, whatever it showed before. It is also how a
// refused edit is taken back on the screen.
void SequencerPage::showSettings()
{
    // Together with dontSendNotification this keeps the handlers from turning the filling into
    // edits.
    const juce::ScopedValueSetter<bool> quiet (showing, true);
    const auto& p = settings.pattern;
    const auto& g = settings.generator;
    grid.setPattern (p);
    grid.setFlatSpelling (NoteSpelling::keyUsesFlats (p.rootNote, settings.generator.scale));
    for (const auto& row : barRows)
        (this->*row.bar).setValue (row.read (settings), juce::dontSendNotification);
    // Needed besides setValue(), since a slider given the value it already has doesn't write its
    // text again.
    rootSlider.updateText(); // a new scale may spell the same root otherwise
    // A factory pattern is named while the pattern is that one, unchanged; a pattern of the user's
    // stays named as chosen; anything else offers the menu.
    if (const auto factory = factoryPatternIndexOf (p); factory >= 0)
    {
        // Found from the pattern itself, not from what was chosen, so undoing an edit brings the
        // factory name back.
        chosenPattern = juce::String (std::string (factoryPatterns[static_cast<size_t> (factory)].name));
        chosenIsUsers = false;
        patternBox.setSelectedId (PatternBox::firstFactoryId + factory, juce::dontSendNotification);
    }
    else if (! chosenIsUsers)
    {
        // After one changed step a factory pattern no longer matches, so its name goes and id 0
        // lets the box show its "Factory patterns" text.
        chosenPattern.clear();
        patternBox.setSelectedId (0, juce::dontSendNotification);
    }
    for (int i = 0; i < rateButtons.size(); ++i)
        rateButtons[i]->setToggleState (static_cast<int> (p.rate) == i, juce::dontSendNotification);
    onButton.setToggleState (settings.enabled, juce::dontSendNotification);
    // Lit only if both flags are set: a run that is stored while the sequencer is off doesn't
    // light it.
    runButton.setToggleState (settings.enabled && settings.running, juce::dontSendNotification);
    scaleBox.setSelectedItemIndex (static_cast<int> (g.scale), juce::dontSendNotification);
    // Only what is shown is limited: a stored seed of 0 would be shown as 1 and stay 0 in the
    // settings.
    seedSlider.setValue (static_cast<double> (juce::jlimit<uint32_t> (1, 99999, g.seed)), juce::dontSendNotification);
}

// Shows a tempo given from outside. It goes to the slider only and isn't sent on to onTempo.
void SequencerPage::setTempo (double bpm)
{
    const juce::ScopedValueSetter<bool> quiet (showing, true);
    tempoSlider.setValue (bpm, juce::dontSendNotification);
}

void SequencerPage::setHostClock (bool hostGivesTempo)
{
    // The visibility is checked too, so a call with the value hostClock already has still takes
    // effect if the slider doesn't match it yet.
    if (hostGivesTempo == hostClock && tempoSlider.isVisible() == ! hostGivesTempo)
        return;
    hostClock = hostGivesTempo;
    tempoSlider.setVisible (! hostClock);
    tempoCaption->setVisible (! hostClock);
    // The hint beside the title is drawn in paint() and depends on hostClock.
    repaint();
}

void SequencerPage::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xdc11160du));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (Palette::accent.withAlpha (0.5f));
    // Drawn half a pixel inside the edge, so the 1 pixel line lies wholly within the bounds and
    // isn't cut off.
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);

    g.setFont (juce::Font (13.0f, juce::Font::bold | juce::Font::italic));
    g.setColour (Palette::accent.brighter (0.2f));
    g.drawText ("SEQUENCER", juce::Rectangle<float> (12.0f, 6.0f, 200.0f, 18.0f), juce::Justification::centredLeft);
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.setColour (Palette::textDim);
    // Tells which clock is in force, in step with the tempo bar, which is visible only without a
    // host's tempo.
    g.drawText (hostClock ? "plays with the host's transport; a held key transposes from C3"
                          : "no host transport: RUN plays it at this tempo; a held key transposes from C3",
                juce::Rectangle<float> (164.0f, 7.0f, 400.0f, 17.0f), juce::Justification::centredLeft);
    g.setFont (juce::Font (13.0f, juce::Font::bold | juce::Font::italic));
    g.setColour (Palette::hot.brighter (0.2f));
    // At 250, the height of the generator row's captions in resized().
    g.drawText ("GENERATOR", juce::Rectangle<float> (12.0f, 250.0f, 200.0f, 18.0f), juce::Justification::centredLeft);
}

// Takes ownership of the strip, and an empty pointer removes the present one.
void SequencerPage::showBank (std::unique_ptr<juce::Component> strip)
{
    // The old strip is destroyed here, and a JUCE component leaves its parent as it is destroyed,
    // so it needs no removing.
    bank = std::move (strip);
    if (bank != nullptr)
        addAndMakeVisible (*bank);
    // The page's own size doesn't change, so the new strip would get no bounds without this call.
    resized();
}

// All positions are fixed numbers for the one size the constructor sets.
void SequencerPage::resized()
{
    // A caption 14 high with its control 22 high right below: a caption at 26 puts the control at
    // 40 to 62.
    auto place = [] (juce::Label* label, juce::Component& c, int x, int y, int w) {
        label->setBounds (x, y, w, 14);
        c.setBounds (x, y + 14, w, 22);
    };

    onButton.setBounds (110, 5, 44, 20);

    for (size_t i = 0; i < barCaptions.size(); ++i)
        place (barCaptions[i], this->*barRows[i].bar, barRows[i].x, barRows[i].y, barRows[i].width);

    // Top row.
    rateCaption->setBounds (134, 26, 200, 14);
    // 48 wide at a distance of 50, which leaves gaps of 2. The fourth button ends at 134 + 150 +
    // 48 = 332, before SWING at 344.
    for (int i = 0; i < rateButtons.size(); ++i)
        rateButtons[i]->setBounds (134 + i * 50, 40, 48, 22);
    place (patternCaption, patternBox, 670, 26, 180);
    runButton.setBounds (862, 40, 56, 22);
    tempoCaption->setBounds (814, 6, 46, 18);
    tempoSlider.setBounds (862, 5, 128, 20);
    place (barsCaption, barsBox, 930, 26, 60);
    exportButton.setBounds (1000, 40, 136, 22);

    // The bank's strip above the steps, its slots starting where the steps do.
    if (bank != nullptr)
        bank->setBounds (8, 67, pageWidth - 20, 22);
    // The grid keeps its place with or without a strip, whose room from 67 to 89 stays empty then.
    // It ends at 242, above the generator row at 250.
    grid.setBounds (8, 94, pageWidth - 20, 148);

    // Generator row.
    place (scaleCaption, scaleBox, 110, 250, 150);
    place (seedCaption, seedSlider, 672, 250, 86);
    // x runs on through both loops. The first three buttons stand at 764, 838 and 912 and leave it
    // at 986, where the four narrow ones begin; the last of those ends at 1128. Their height of
    // 264 is the row's 250 plus a caption's 14.
    int x = 764;
    for (auto* b : { &randomButton, &mutateButton, &clearButton })
    {
        b->setBounds (x, 264, 70, 22);
        x += 74;
    }
    for (auto* b : { &shiftLeftButton, &shiftRightButton, &downButton, &upButton })
    {
        b->setBounds (x, 264, 34, 22);
        x += 36;
    }
}

} // namespace brelvanix::ui
