#pragma once

#include "engine/VoiceManager.h"
#include "engine/VoiceParams.h"

#include <algorithm>

// What the player's hands do besides the keys: the sustain pedal, the modulation wheel, pitch bend
// and the controllers that end notes. The positions are kept in the voice parameters (the wheel
// and the bend) and in the voice manager (the pedal and the sustained keys), where the voices read
// them; the ranges come from the parameters with each message.
struct PerformanceControls
{
    enum Controller : int { modWheel = 1, sustainPedal = 64, allSoundOff = 120, allNotesOff = 123 };

    VoiceManager& voices;
    VoiceParams& params;

    // The wheel and the bend at rest, as a fresh instrument starts.
    void reset() noexcept
    {
        params.bendPosition = 0.0f;
        params.wheelPosition = 0.0f;
    }

    // A key let go: while the pedal is down its note goes on sounding until the pedal is lifted.
    void noteOff (int note) noexcept
    {
        voices.keyDown[(size_t) note] = false;
        if (voices.sustainPedal)
            voices.sustained[(size_t) note] = true;
        else
            voices.noteOff (note);
    }

    // A controller's number and value (0 to 127 each); those that mean nothing here pass by.
    // wheelCutoffAmount: how much of its four octaves the wheel at the top opens the cutoff, 0 to 1.
    void controllerMoved (int number, int value, float wheelCutoffAmount) noexcept
    {
        if (number == sustainPedal)
        {
            const bool down = value >= 64;
            voices.sustainPedal = down;
            if (! down)
                releaseSustainedNotes();
        }
        else if (number == modWheel)
        {
            params.wheelPosition = (float) value / 127.0f;
            params.wheelOctaves = wheelCutoffAmount * params.wheelPosition * 4.0f;
        }
        else if (number == allNotesOff)
        {
            voices.allNotesOff();
        }
        else if (number == allSoundOff)
        {
            voices.reset();
        }
    }

    // A pitch-bend message's two data bytes (least significant first); the centre, 8192, is no bend.
    void pitchBendMoved (int lsb, int msb, float bendRangeSemitones) noexcept
    {
        const int combined = msb * 128 + lsb;
        params.bendPosition = std::clamp ((float) (combined - 8192) / 8192.0f, -1.0f, 1.0f);
        params.bendSemitones = bendRangeSemitones * params.bendPosition;
    }

    // Lifting the pedal releases every key that was let go while it was down. In Mono the sounding
    // note goes last: releasing it first would send the voice back to an older key that is about to
    // be released as well, and the release tail would slide there.
    void releaseSustainedNotes() noexcept
    {
        const auto& stack = voices.noteStack;
        const int sounding = voices.voiceModeIndex == VoiceManager::mono && ! stack.empty() ? stack.back() : -1;

        auto release = [this] (int note) {
            voices.sustained[(size_t) note] = false;
            if (! voices.keyDown[(size_t) note])
                voices.noteOff (note);
        };

        for (int note = 0; note < VoiceManager::numNotes; ++note)
            if (note != sounding && voices.sustained[(size_t) note])
                release (note);
        if (sounding >= 0 && voices.sustained[(size_t) sounding])
            release (sounding);
    }
};
