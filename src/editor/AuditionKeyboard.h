#pragma once

#include "plugin/AuditionQueue.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>

namespace brelvanix::ui
{

// The Standalone's keyboard to audition the sound without a MIDI device: JUCE's on-screen keyboard,
// played with the mouse (the lower on a key, the harder; Shift-click for an accent) and, while the
// window has the keyboard, with two rows of computer keys: Z S X D C V G B H N J M (and , L . ; /)
// from C, Q 2 W 3 E R 5 T 6 Y 7 U (and I 9 O 0 P) an octave higher; "-" and "=" shift the octave;
// holding Shift plays an accent. Its notes go into the processor's audition queue.
class AuditionKeyboard : public juce::Component,
                         private juce::MidiKeyboardState::Listener,
                         private juce::Timer
{
public:
    static constexpr int height = 64;
    static constexpr float plainVelocity = 80.0f / 127.0f; // below the accent threshold
    static constexpr float accentVelocity = 1.0f;

    explicit AuditionKeyboard (AuditionQueue& queue);
    ~AuditionKeyboard() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    // Computer keys, handed on by the editor from its window. A key press is taken when it plays or
    // shifts the octave; a change of the key state starts and ends the notes of the held keys.
    // While a text field has the keyboard, keys only end notes, never start them.
    bool handleKeyPress (const juce::KeyPress& key);
    void handleKeyStateChange (juce::ModifierKeys modifiers, bool mayStartNotes = true);

    // Whether a key is held down, by its character; the keyboard's own state unless replaced.
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

    // The note of the lower row's Z key; "-" and "=" move it by an octave, from C0 to C8.
    int getLowestNote() const noexcept { return lowestNote; }

    // Where the keys the computer keys play lie, from the Z key's note up to the P key's: a bar in
    // the instrument's hot colour along their top shows the octave "-" and "=" have chosen. Empty
    // when none of them is on the keyboard.
    juce::Rectangle<int> getComputerKeysArea() const;
    static constexpr int computerKeysSpan = 28; // semitones from Z to P
    static constexpr int computerKeysBarHeight = 4;

    juce::MidiKeyboardState state;

private:
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void timerCallback() override;

    AuditionQueue& queue;
    std::unique_ptr<juce::MidiKeyboardComponent> keys;
    int lowestNote = 48;
    static constexpr int keyCount = 34;
    std::array<int, keyCount> heldNotes; // per computer key, the note it plays, or -1

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuditionKeyboard)
};

} // namespace brelvanix::ui
