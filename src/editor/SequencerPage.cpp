#include "editor/SequencerPage.h"

#include "editor/Palette.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"

namespace brelvanix::ui
{
namespace
{
const juce::StringArray rateNames { "1/8", "1/16", "1/16T", "1/32" };
const juce::StringArray scaleNames { "Chromatic", "Minor", "Major", "Dorian", "Phrygian", "Harmonic Minor", "Minor Pentatonic" };
const std::array<int, 5> barChoices { 1, 2, 4, 8, 16 };

// Note names with middle C (note 60) as C3, as most DAWs write them.
juce::String noteName (int note)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 2);
}

// Which factory pattern the pattern is, as loaded and unchanged; -1 for any other.
int factoryPatternIndexOf (const Pattern& pattern)
{
    for (size_t i = 0; i < factoryPatterns.size(); ++i)
        if (Pattern factory; makeFactoryPattern (factoryPatterns[i].name, factory) && factory == pattern)
            return static_cast<int> (i);
    return -1;
}

juce::String percent (double proportion)
{
    return juce::String (juce::roundToInt (proportion * 100.0)) + " %";
}
} // namespace

SequencerPage::SequencerPage()
{
    addAndMakeVisible (grid);
    grid.onEdit = [this] (const Pattern& p) { change ([&p] (SequencerSettings& s) { s.pattern = p; }); };

    // Pattern settings.
    lengthCaption = caption ("LENGTH");
    makeBar (lengthSlider, 1, Pattern::maxSteps, 1, Palette::accent, "How many steps the pattern has (1 to 32)");
    lengthSlider.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)) + " steps"; };
    lengthSlider.onValueChange = [this] {
        const int length = juce::roundToInt (lengthSlider.getValue());
        change ([length] (SequencerSettings& s) { s.pattern.length = length; });
    };

    rateCaption = caption ("RATE");
    for (int i = 0; i < rateNames.size(); ++i)
    {
        auto* b = rateButtons.add (new juce::TextButton (rateNames[i]));
        b->setColour (juce::TextButton::buttonOnColourId, Palette::accent);
        b->setTooltip ("Step length: eighths, sixteenths, sixteenth triplets or thirty-seconds");
        b->onClick = [this, i] { change ([i] (SequencerSettings& s) { s.pattern.rate = static_cast<StepRate> (i); }); };
        addAndMakeVisible (b);
    }

    swingCaption = caption ("SWING");
    makeBar (swingSlider, 0.5, 0.75, 0.01, Palette::accent,
             "Moves every second step later: 50 % is straight, 66 % a triplet shuffle, 75 % the hardest swing");
    swingSlider.textFromValueFunction = percent;
    swingSlider.onValueChange = [this] {
        const auto v = static_cast<float> (swingSlider.getValue());
        change ([v] (SequencerSettings& s) { s.pattern.swing = v; });
    };

    gateCaption = caption ("GATE");
    makeBar (gateSlider, Pattern::minGateLength, Pattern::maxGateLength, 0.01, Palette::accent,
             "How much of its step a plain note holds; ties and slides hold longer");
    gateSlider.textFromValueFunction = percent;
    gateSlider.onValueChange = [this] {
        const auto v = static_cast<float> (gateSlider.getValue());
        change ([v] (SequencerSettings& s) { s.pattern.gateLength = v; });
    };

    rootCaption = caption ("ROOT");
    makeBar (rootSlider, Pattern::minRootNote, Pattern::maxRootNote, 1, Palette::osc,
             "The note the pattern's steps count up from. A key held while the sequencer plays moves the line: "
             "C3 plays it as written");
    rootSlider.textFromValueFunction = [] (double v) { return noteName (juce::roundToInt (v)); };
    rootSlider.onValueChange = [this] {
        const int root = juce::roundToInt (rootSlider.getValue());
        change ([root] (SequencerSettings& s) { s.pattern.rootNote = root; });
    };

    patternCaption = caption ("PATTERN");
    for (size_t i = 0; i < factoryPatterns.size(); ++i)
        patternBox.addItem (juce::String (std::string (factoryPatterns[i].name)), static_cast<int> (i) + 1);
    patternBox.setTextWhenNothingSelected ("Factory patterns");
    patternBox.setTooltip ("Load one of the factory patterns");
    patternBox.onChange = [this] {
        const int index = patternBox.getSelectedItemIndex();
        if (showing || index < 0)
            return;
        Pattern p;
        if (makeFactoryPattern (factoryPatterns[static_cast<size_t> (index)].name, p))
            change ([&p] (SequencerSettings& s) { s.pattern = p; });
    };
    addAndMakeVisible (patternBox);

    onButton.setClickingTogglesState (true);
    onButton.setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    onButton.setTooltip ("Plays the pattern while the host's transport runs, and held keys transpose it. Off: the "
                         "instrument plays what MIDI sends, as always");
    onButton.onClick = [this] {
        const bool on = onButton.getToggleState();
        change ([on] (SequencerSettings& s) { s.enabled = on; });
    };
    addAndMakeVisible (onButton);

    runButton.setClickingTogglesState (true);
    runButton.setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    runButton.setTooltip ("Runs the sequencer on its own clock where the host gives no transport (the Standalone). "
                          "In a DAW the sequencer follows the host's play and stop");
    runButton.onClick = [this] {
        const bool on = runButton.getToggleState();
        change ([on] (SequencerSettings& s) { s.running = on; });
    };
    addAndMakeVisible (runButton);

    barsCaption = caption ("BARS");
    for (size_t i = 0; i < barChoices.size(); ++i)
        barsBox.addItem (juce::String (barChoices[i]), static_cast<int> (i) + 1);
    barsBox.setSelectedItemIndex (2, juce::dontSendNotification);
    barsBox.setTooltip ("How many bars of the pattern Export MIDI writes");
    addAndMakeVisible (barsBox);

    exportButton.setTooltip ("Write the pattern as a MIDI file to drop into the DAW's timeline: accents as velocity, "
                             "slides as overlapping notes");
    exportButton.onClick = [this] {
        if (onExportMidi)
            onExportMidi (barChoices[static_cast<size_t> (juce::jlimit (0, 4, barsBox.getSelectedItemIndex()))]);
    };
    addAndMakeVisible (exportButton);

    // Generator.
    scaleCaption = caption ("SCALE");
    scaleBox.addItemList (scaleNames, 1);
    scaleBox.setTooltip ("The scale Random and Mutate pick notes from, counted from the root");
    scaleBox.onChange = [this] {
        const int index = scaleBox.getSelectedItemIndex();
        if (index >= 0)
            change ([index] (SequencerSettings& s) { s.generator.scale = static_cast<ScaleKind> (index); });
    };
    addAndMakeVisible (scaleBox);

    const std::array<std::tuple<juce::Label**, juce::Slider*, const char*, const char*, float GeneratorSettings::*>, 4> chances { {
        { &densityCaption, &densitySlider, "DENSITY", "How many steps Random fills with notes", &GeneratorSettings::density },
        { &accentCaption, &accentSlider, "ACCENTS", "The chance that a new note is accented", &GeneratorSettings::accentProbability },
        { &slideCaption, &slideSlider, "SLIDES", "The chance that a new note slides into the next", &GeneratorSettings::slideProbability },
        { &octaveCaption, &octaveSlider, "OCTAVES", "The chance that a new note jumps an octave up or down", &GeneratorSettings::octaveSpread },
    } };
    for (const auto& [label, slider, text, tip, member] : chances)
    {
        *label = caption (text);
        makeBar (*slider, 0.0, 1.0, 0.01, Palette::hot, tip);
        slider->textFromValueFunction = percent;
        slider->onValueChange = [this, s = slider, m = member] {
            const auto v = static_cast<float> (s->getValue());
            change ([v, m] (SequencerSettings& st) { st.generator.*m = v; });
        };
    }

    seedCaption = caption ("SEED");
    makeBar (seedSlider, 1, 99999, 1, Palette::hot, "The same seed and settings always give the same pattern");
    seedSlider.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)); };
    seedSlider.onValueChange = [this] {
        const auto seed = static_cast<uint32_t> (juce::roundToInt (seedSlider.getValue()));
        change ([seed] (SequencerSettings& s) { s.generator.seed = seed; });
    };

    const auto generateFrom = [] (SequencerSettings& s) {
        Pattern p = s.pattern;
        s.generator.rootNote = p.rootNote;
        s.generator.length = p.length;
        const Pattern generated = PatternGenerator::generate (s.generator);
        p.steps = generated.steps;
        s.pattern = p;
    };

    randomButton.setTooltip ("A new line from a new seed, in the chosen scale");
    randomButton.onClick = [this, generateFrom] {
        const auto seed = static_cast<uint32_t> (juce::Random::getSystemRandom().nextInt ({ 1, 100000 }));
        change ([seed, generateFrom] (SequencerSettings& s) { s.generator.seed = seed; generateFrom (s); });
    };
    mutateButton.setTooltip ("Rewrite a few steps and keep the rest");
    mutateButton.onClick = [this] {
        const auto seed = static_cast<uint32_t> (juce::Random::getSystemRandom().nextInt());
        change ([seed] (SequencerSettings& s) { s.pattern = PatternGenerator::mutate (s.pattern, s.generator, seed); });
    };
    clearButton.setTooltip ("Every step a rest");
    clearButton.onClick = [this] { change ([] (SequencerSettings& s) { s.pattern = PatternGenerator::cleared (s.pattern); }); };
    shiftLeftButton.setTooltip ("Move every step one step earlier");
    shiftLeftButton.onClick = [this] { change ([] (SequencerSettings& s) { s.pattern = PatternGenerator::shifted (s.pattern, true); }); };
    shiftRightButton.setTooltip ("Move every step one step later");
    shiftRightButton.onClick = [this] { change ([] (SequencerSettings& s) { s.pattern = PatternGenerator::shifted (s.pattern, false); }); };
    downButton.setTooltip ("Transpose the line a semitone down");
    downButton.onClick = [this] { change ([] (SequencerSettings& s) { s.pattern = PatternGenerator::transposed (s.pattern, -1); }); };
    upButton.setTooltip ("Transpose the line a semitone up");
    upButton.onClick = [this] { change ([] (SequencerSettings& s) { s.pattern = PatternGenerator::transposed (s.pattern, 1); }); };
    for (auto* b : { &randomButton, &mutateButton, &clearButton, &shiftLeftButton, &shiftRightButton, &downButton, &upButton })
        addAndMakeVisible (b);

    FocusFree<juce::Component>::keepFocusAway (*this);
    showSettings();
    for (auto* s : { &lengthSlider, &swingSlider, &gateSlider, &rootSlider, &densitySlider, &accentSlider, &slideSlider,
                     &octaveSlider, &seedSlider })
        s->updateText(); // in the units set above, not as plain numbers
    setSize (pageWidth, pageHeight);
}

void SequencerPage::makeBar (juce::Slider& s, double lo, double hi, double step, juce::Colour colour, const juce::String& tooltip)
{
    s.setSliderStyle (juce::Slider::LinearBar);
    s.setRange (lo, hi, step);
    s.setTextBoxIsEditable (false);
    s.setColour (juce::Slider::rotarySliderFillColourId, colour);
    s.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    s.setTooltip (tooltip);
    addAndMakeVisible (s);
}

juce::Label* SequencerPage::caption (const juce::String& text)
{
    auto* label = captions.add (new juce::Label ({}, text));
    label->setFont (juce::Font (10.5f, juce::Font::bold));
    label->setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
    return label;
}

void SequencerPage::change (const std::function<void (SequencerSettings&)>& edit)
{
    if (showing)
        return;
    SequencerSettings edited = settings;
    edit (edited);
    if (edited == settings || ! edited.isValid())
    {
        showSettings(); // a refused edit shows the settings as they are
        return;
    }
    settings = edited;
    showSettings();
    if (onChange)
        onChange (settings);
}

void SequencerPage::setSettings (const SequencerSettings& s)
{
    if (! s.isValid() || s == settings)
        return;
    settings = s;
    showSettings();
}

void SequencerPage::showSettings()
{
    const juce::ScopedValueSetter<bool> quiet (showing, true);
    const auto& p = settings.pattern;
    const auto& g = settings.generator;
    grid.setPattern (p);
    lengthSlider.setValue (p.length, juce::dontSendNotification);
    swingSlider.setValue (p.swing, juce::dontSendNotification);
    gateSlider.setValue (p.gateLength, juce::dontSendNotification);
    rootSlider.setValue (p.rootNote, juce::dontSendNotification);
    patternBox.setSelectedItemIndex (factoryPatternIndexOf (p), juce::dontSendNotification);
    for (int i = 0; i < rateButtons.size(); ++i)
        rateButtons[i]->setToggleState (static_cast<int> (p.rate) == i, juce::dontSendNotification);
    onButton.setToggleState (settings.enabled, juce::dontSendNotification);
    runButton.setToggleState (settings.running, juce::dontSendNotification);
    scaleBox.setSelectedItemIndex (static_cast<int> (g.scale), juce::dontSendNotification);
    densitySlider.setValue (g.density, juce::dontSendNotification);
    accentSlider.setValue (g.accentProbability, juce::dontSendNotification);
    slideSlider.setValue (g.slideProbability, juce::dontSendNotification);
    octaveSlider.setValue (g.octaveSpread, juce::dontSendNotification);
    seedSlider.setValue (static_cast<double> (juce::jlimit<uint32_t> (1, 99999, g.seed)), juce::dontSendNotification);
}

void SequencerPage::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xdc11160du));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (Palette::accent.withAlpha (0.5f));
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);

    g.setFont (juce::Font (13.0f, juce::Font::bold | juce::Font::italic));
    g.setColour (Palette::accent.brighter (0.2f));
    g.drawText ("SEQUENCER", juce::Rectangle<float> (12.0f, 6.0f, 200.0f, 18.0f), juce::Justification::centredLeft);
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.setColour (Palette::textDim);
    g.drawText ("plays with the host's transport; a held key transposes from C3",
                juce::Rectangle<float> (164.0f, 7.0f, 400.0f, 17.0f), juce::Justification::centredLeft);
    g.setFont (juce::Font (13.0f, juce::Font::bold | juce::Font::italic));
    g.setColour (Palette::hot.brighter (0.2f));
    g.drawText ("GENERATOR", juce::Rectangle<float> (12.0f, 250.0f, 200.0f, 18.0f), juce::Justification::centredLeft);
}

void SequencerPage::resized()
{
    auto place = [] (juce::Label* label, juce::Component& c, int x, int y, int w) {
        label->setBounds (x, y, w, 14);
        c.setBounds (x, y + 14, w, 22);
    };

    onButton.setBounds (110, 5, 44, 20);

    // Top row.
    place (lengthCaption, lengthSlider, 12, 26, 110);
    rateCaption->setBounds (134, 26, 200, 14);
    for (int i = 0; i < rateButtons.size(); ++i)
        rateButtons[i]->setBounds (134 + i * 50, 40, 48, 22);
    place (swingCaption, swingSlider, 344, 26, 100);
    place (gateCaption, gateSlider, 456, 26, 100);
    place (rootCaption, rootSlider, 568, 26, 90);
    place (patternCaption, patternBox, 670, 26, 180);
    runButton.setBounds (862, 40, 56, 22);
    place (barsCaption, barsBox, 930, 26, 60);
    exportButton.setBounds (1000, 40, 136, 22);

    grid.setBounds (8, 70, pageWidth - 20, 172);

    // Generator row.
    place (scaleCaption, scaleBox, 110, 250, 150);
    place (densityCaption, densitySlider, 272, 250, 90);
    place (accentCaption, accentSlider, 372, 250, 90);
    place (slideCaption, slideSlider, 472, 250, 90);
    place (octaveCaption, octaveSlider, 572, 250, 90);
    place (seedCaption, seedSlider, 672, 250, 80);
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
