/*
 * Turns a pattern or a bank's chain into timed note events and lays them on a single MIDI track.
 * make() and makeChain() find the events and the end tick, and fileOf() adds the tempo, signature
 * and end mark around them. write() and writeChain() check their input first and then save the
 * result through writeFile().
 */
#include "plugin/PatternMidiFile.h"

#include "sequencer/ChainTicks.h"
#include "sequencer/PatternTicks.h"

#include <juce_core/juce_core.h>

namespace PatternMidiFile
{
namespace
{
    juce::MidiFile fileOf (const std::vector<TickedNote>& events, double endTick, double tempoBpm, const char* title)
    {
        juce::MidiMessageSequence track;
        // A tempo that isn't finite becomes 120; others are limited to 20 to 400, which keeps the
        // division below away from zero.
        const double bpm = std::isfinite (tempoBpm) ? juce::jlimit (20.0, 400.0, tempoBpm) : 120.0;

        auto name = juce::MidiMessage::textMetaEvent (3, title);
        track.addEvent (name, 0.0);
        // Microseconds per quarter note: 120 bpm gives 500000.
        track.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm)), 0.0);
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

        for (const auto& e : events)
        {
            const auto message = e.on ? juce::MidiMessage::noteOn (1, e.note, static_cast<juce::uint8> (e.velocity))
                                      : juce::MidiMessage::noteOff (1, e.note);
            track.addEvent (message, static_cast<double> (e.tick));
        }
        track.addEvent (juce::MidiMessage::endOfTrack(), endTick);

        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (track);
        return file;
    }

    bool writeFile (const juce::MidiFile& file, const juce::File& target)
    {
        const juce::TemporaryFile temp (target);
        {
            // The inner scope closes the stream before the temporary file replaces the target,
            // since some systems refuse to move an open file.
            juce::FileOutputStream out (temp.getFile());
            if (! out.openedOk() || ! file.writeTo (out))
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        return temp.overwriteTargetFileWithTemporary();
    }
} // namespace

juce::MidiFile make (const Pattern& pattern, int bars, double tempoBpm)
{
    // Two bars give 2 * 4 * 960 = 7680 ticks.
    const double endTick = static_cast<double> (juce::jlimit (1, maxBars, bars) * 4 * ticksPerQuarter);
    return fileOf (patternToTicks (pattern, juce::jlimit (1, maxBars, bars), ticksPerQuarter), endTick, tempoBpm,
                   "Brelvanix pattern");
}

juce::MidiFile makeChain (const PatternBank& bank, double tempoBpm)
{
    int64_t endTick = 0;
    const auto events = chainToTicks (bank, ticksPerQuarter, endTick, 4.0 * maxBars);
    if (endTick <= 0)
        return {};
    return fileOf (events, static_cast<double> (endTick), tempoBpm, "Brelvanix chain");
}

bool writeChain (const PatternBank& bank, double tempoBpm, const juce::File& target)
{
    if (! bank.isValid() || bank.chain.empty() || target.isDirectory())
        return false;
    return writeFile (makeChain (bank, tempoBpm), target);
}

bool write (const Pattern& pattern, int bars, double tempoBpm, const juce::File& target)
{
    // Bar counts out of range are refused here, whereas make() limits them.
    if (! pattern.isValid() || bars < 1 || bars > maxBars || target.isDirectory())
        return false;

    return writeFile (make (pattern, bars, tempoBpm), target);
}
} // namespace PatternMidiFile
