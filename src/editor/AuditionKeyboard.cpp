#include "editor/AuditionKeyboard.h"

#include "editor/Palette.h"

namespace brelvanix::ui
{
namespace
{
// The computer keys in order of the semitones they play above the lowest note.
constexpr const char keyLayout[] = "zsxdcvgbhnjm,l.;/"   // 0 .. 16
                                   "q2w3er5t6y7ui9o0p"; // 12 .. 28

int semitoneOf (size_t index) { return index < 17 ? (int) index : (int) index - 17 + 12; }

constexpr int midiChannel = 1;

// C1 to C8: the whole range fits the width, so nothing scrolls.
constexpr int lowestKey = 24;
constexpr int highestKey = 108;

// A Shift-click plays an accent; otherwise the velocity follows where on the key the click lands.
class Keys : public juce::MidiKeyboardComponent
{
public:
    using juce::MidiKeyboardComponent::MidiKeyboardComponent;

    bool mouseDownOnKey (int, const juce::MouseEvent& e) override { return chooseVelocity (e); }
    bool mouseDraggedToKey (int, const juce::MouseEvent& e) override { return chooseVelocity (e); }

private:
    bool chooseVelocity (const juce::MouseEvent& e)
    {
        setVelocity (1.0f, ! e.mods.isShiftDown());
        return true;
    }
};
} // namespace

AuditionKeyboard::AuditionKeyboard (AuditionQueue& noteQueue)
    : queue (noteQueue),
      keys (std::make_unique<Keys> (state, juce::MidiKeyboardComponent::horizontalKeyboard))
{
    static_assert (sizeof (keyLayout) - 1 == keyCount);
    heldNotes.fill (-1);

    keys->setMidiChannel (midiChannel);
    keys->setVelocity (1.0f, true);
    keys->setAvailableRange (lowestKey, highestKey);
    keys->setOctaveForMiddleC (4);
    keys->setScrollButtonsVisible (false);
    // The computer keys are handled here, from the window: the keyboard never takes the focus.
    keys->clearKeyMappings();
    keys->setWantsKeyboardFocus (false);
    keys->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, Palette::accent.withAlpha (0.6f));
    keys->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Palette::accent.withAlpha (0.25f));
    keys->setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, Palette::outline);
    keys->setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::black.withAlpha (0.4f));
    keys->setColour (juce::MidiKeyboardComponent::whiteNoteColourId, Palette::text.darker (0.08f));
    keys->setColour (juce::MidiKeyboardComponent::blackNoteColourId, Palette::popup);
    addAndMakeVisible (*keys);

    state.addListener (this);
}

AuditionKeyboard::~AuditionKeyboard()
{
    stopTimer();
    // Nothing keeps sounding once the keyboard is gone.
    state.allNotesOff (0);
    state.removeListener (this);
}

void AuditionKeyboard::resized()
{
    int whiteKeys = 0;
    for (int note = lowestKey; note <= highestKey; ++note)
        whiteKeys += juce::MidiMessage::isMidiNoteBlack (note) ? 0 : 1;

    // A pixel is left over at the right, where the last key's outline is drawn: without it C8 would
    // have no right edge and look cut off.
    keys->setKeyWidth ((float) std::max (getWidth() - 1, 0) / (float) whiteKeys);
    keys->setBounds (getLocalBounds());
}

juce::Rectangle<int> AuditionKeyboard::getComputerKeysArea() const
{
    const auto first = juce::jmax (lowestNote, lowestKey);
    const auto last = juce::jmin (lowestNote + computerKeysSpan, highestKey);
    if (first > last)
        return {};

    const auto left = keys->getRectangleForKey (first).getX();
    const auto right = keys->getRectangleForKey (last).getRight();
    return juce::Rectangle<float> (left, 0.0f, right - left, (float) getHeight()).getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

void AuditionKeyboard::paintOverChildren (juce::Graphics& g)
{
    const auto area = getComputerKeysArea();
    if (area.isEmpty())
        return;

    g.setColour (Palette::hot);
    g.fillRect (area.withHeight (computerKeysBarHeight));
}

bool AuditionKeyboard::handleKeyPress (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter() != 0
                                                                      ? key.getTextCharacter()
                                                                      : (juce::juce_wchar) key.getKeyCode());

    if (character == '-' || character == '_')
    {
        lowestNote = juce::jmax (12, lowestNote - 12);
        repaint();
        return true;
    }

    if (character == '=' || character == '+')
    {
        lowestNote = juce::jmin (96, lowestNote + 12);
        repaint();
        return true;
    }

    for (const auto c : keyLayout)
    {
        if (c != 0 && character == (juce::juce_wchar) c)
        {
            handleKeyStateChange (mods);
            return true;
        }
    }

    return false;
}

void AuditionKeyboard::handleKeyStateChange (juce::ModifierKeys modifiers, bool mayStartNotes)
{
    // With Ctrl, Alt or Command the keys are shortcuts (Ctrl+Z is undo), never notes.
    const auto mayStart = mayStartNotes
                          && ! (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown());
    const auto velocity = modifiers.isShiftDown() ? accentVelocity : plainVelocity;
    bool anyHeld = false;

    for (size_t i = 0; i < (size_t) keyCount; ++i)
    {
        const auto down = isKeyDown ((int) keyLayout[i]);
        auto& held = heldNotes[i];

        if (down && held < 0 && mayStart)
        {
            const auto note = lowestNote + semitoneOf (i);
            if (note <= 127)
            {
                held = note;
                state.noteOn (midiChannel, note, velocity);
            }
        }
        else if (! down && held >= 0)
        {
            state.noteOff (midiChannel, held, 0.0f);
            held = -1;
        }

        anyHeld = anyHeld || held >= 0;
    }

    // A key let go while another window had the keyboard sends no event here: the held keys are
    // looked at again until all are up.
    if (anyHeld)
        startTimer (30);
    else
        stopTimer();
}

void AuditionKeyboard::timerCallback() { handleKeyStateChange (juce::ModifierKeys::currentModifiers); }

void AuditionKeyboard::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    queue.push (juce::MidiMessage::noteOn (channel, note, velocity));
}

void AuditionKeyboard::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    queue.push (juce::MidiMessage::noteOff (channel, note, velocity));
}

} // namespace brelvanix::ui
