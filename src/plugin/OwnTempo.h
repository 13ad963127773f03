#pragma once

#include "settings/UserSettings.h"

#include <atomic>
#include <optional>

// The tempo the instrument keeps for itself where the host gives none (the Standalone): the
// sequencer's own clock runs at it, and the LFO's and the delay's sync follow it there too. It is
// the user's, not the project's: remembered in the user's settings file and read again by every
// new instance.
class OwnTempo
{
public:
    static constexpr double minBpm = 40.0;
    static constexpr double maxBpm = 300.0;
    static constexpr double defaultBpm = 120.0;
    static constexpr const char* settingsKey = "standaloneTempo";

    // Starts at the remembered tempo, or the default when none is remembered or the file's is
    // damaged or out of range. An empty file remembers nothing.
    explicit OwnTempo (juce::File settingsFile);

    // Any thread, the audio thread included.
    double get() const noexcept { return bpm.load (std::memory_order_relaxed); }

    // Message thread: a new tempo, clamped to the range; with remember, also kept for the user
    // (false when the file could not be written).
    bool set (double newBpm, bool remember);

    // What the settings file holds for the tempo, read strictly: a plain decimal number in range.
    static std::optional<double> fromSettingsText (const juce::String& text);

private:
    brelvanix::UserSettings settings;
    std::atomic<double> bpm { defaultBpm };
};
