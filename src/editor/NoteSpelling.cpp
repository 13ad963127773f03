#include "editor/NoteSpelling.h"

#include <array>

namespace brelvanix::ui::NoteSpelling
{
namespace
{
const std::array<const char*, 12> sharpNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
const std::array<const char*, 12> flatNames { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

int pitchClassOf (int note) { return ((note % 12) + 12) % 12; }
} // namespace

bool keyUsesFlats (int rootNote, ScaleKind scale)
{
    // The major key whose signature the scale is written in.
    int major = pitchClassOf (rootNote);
    switch (scale)
    {
        case ScaleKind::major: break;
        case ScaleKind::minor:
        case ScaleKind::harmonicMinor:
        case ScaleKind::minorPentatonic: major = pitchClassOf (rootNote + 3); break;
        case ScaleKind::dorian: major = pitchClassOf (rootNote - 2); break;   // D dorian: C major
        case ScaleKind::phrygian: major = pitchClassOf (rootNote - 4); break; // E phrygian: C major
        case ScaleKind::chromatic: return false;
    }
    // F, Bb, Eb, Ab, Db major (Gb and its six flats are written as F# with six sharps).
    return major == 5 || major == 10 || major == 3 || major == 8 || major == 1;
}

juce::String pitchName (int pitchClass, bool flats)
{
    const auto i = static_cast<size_t> (pitchClassOf (pitchClass));
    return flats ? flatNames[i] : sharpNames[i];
}

juce::String noteName (int note, bool flats)
{
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 2;
    return pitchName (note, flats) + juce::String (octave);
}

} // namespace brelvanix::ui::NoteSpelling
