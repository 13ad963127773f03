/*
 * Turns a pattern into a MIDI file in memory and saves it to disk. make pulls a tempo or bar count
 * back into range, while write refuses a bad bar count before it calls make. Only direct callers
 * of make therefore meet the bar clamp.
 */
#include "plugin/PatternMidiFile.h"

#include "sequencer/PatternTicks.h"

#include <juce_core/juce_core.h>

namespace PatternMidiFile
{
juce::MidiFile make (const Pattern& pattern, int bars, double tempoBpm)
{
    juce::MidiMessageSequence track;
    const double bpm = std::isfinite (tempoBpm) ? juce::jlimit (20.0, 400.0, tempoBpm) : 120.0;

    auto name = juce::MidiMessage::textMetaEvent (3, "Brelvanix pattern");
    track.addEvent (name, 0.0);
    // The tempo event holds microseconds per quarter note: 120 BPM gives 60000000 / 120 = 500000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    for (const auto& e : patternToTicks (pattern, juce::jlimit (1, maxBars, bars), ticksPerQuarter))
    {
        const auto message = e.on ? juce::MidiMessage::noteOn (1, e.note, static_cast<juce::uint8> (e.velocity))
                                  : juce::MidiMessage::noteOff (1, e.note);
        track.addEvent (message, static_cast<double> (e.tick));
    }

    // Marks the full length even when the last note ends earlier: two bars end at 2 * 4 * 960 =
    // 7680.
    const double endTick = static_cast<double> (juce::jlimit (1, maxBars, bars) * 4 * ticksPerQuarter);
    track.addEvent (juce::MidiMessage::endOfTrack(), endTick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}

bool write (const Pattern& pattern, int bars, double tempoBpm, const juce::File& target)
{
    if (! pattern.isValid() || bars < 1 || bars > maxBars || target.isDirectory())
        return false;

    const juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! make (pattern, bars, tempoBpm).writeTo (out))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The inner scope has closed the stream by now, so the target is replaced by a finished file.
    return temp.overwriteTargetFileWithTemporary();
}
} // namespace PatternMidiFile
