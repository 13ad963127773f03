/*
 * Pins down how patterns are made, edited, written as text and judged valid, working on plain
 * values with no playback involved. Generation depends on the settings and the seed alone, so a
 * repeated call must return an equal Pattern, while isValid is the common rule that generated,
 * mutated and built-in patterns have to meet. Out-of-range generator settings and transpositions
 * are brought back to the limits, whereas text that cannot be read and unknown pattern names are
 * refused and leave the caller's pattern as it was.
 */
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"
#include "sequencer/PatternText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Walks the whole step array, so a change past the pattern's length counts too; a step that
// differs in several fields counts once.
int countDifferentSteps (const Pattern& a, const Pattern& b)
{
    int n = 0;
    for (size_t i = 0; i < a.steps.size(); ++i)
        n += a.steps[i] != b.steps[i] ? 1 : 0;
    return n;
}
} // namespace

TEST (PatternGenerator, SameSeedAndSettingsGiveTheSamePattern)
{
    GeneratorSettings g;
    g.seed = 7;
    const Pattern a = PatternGenerator::generate (g);
    EXPECT_EQ (a, PatternGenerator::generate (g));
    EXPECT_TRUE (a.isValid());

    // The formatted text is the set's key, so two seeds count as one line when their text agrees.
    // At least 46 of the 50 must be distinct, which leaves room for four coincidences.
    std::set<std::string> lines;
    for (uint32_t seed = 1; seed <= 50; ++seed)
    {
        g.seed = seed;
        lines.insert (PatternText::format (PatternGenerator::generate (g)));
    }
    EXPECT_GT (lines.size(), 45u) << "different seeds give different lines";
}

TEST (PatternGenerator, NotesStayInTheScale)
{
    // The cast below relies on the scale kinds being numbered without gaps from 0 to numScaleKinds
    // - 1.
    for (int scale = 0; scale < numScaleKinds; ++scale)
    {
        GeneratorSettings g;
        g.scale = static_cast<ScaleKind> (scale);
        // Full density turns every step into a note, so no step lacks a pitch to check: 200 seeds
        // of 32 steps give 6400 notes for each scale.
        g.density = 1.0f;
        g.length = 32;
        std::set<int> used;
        for (uint32_t seed = 0; seed < 200; ++seed)
        {
            g.seed = seed;
            const Pattern p = PatternGenerator::generate (g);
            ASSERT_TRUE (p.isValid());
            for (int i = 0; i < p.length; ++i)
            {
                const auto& s = p.steps[static_cast<size_t> (i)];
                ASSERT_EQ (s.gate, StepGate::note);
                EXPECT_TRUE (inScale (g.scale, s.semitone)) << "scale " << scale << " semitone " << s.semitone;
                // Semitone 12 is the root an octave up and folds onto 0. Without the remainder a
                // five-note scale could count six pitches and miss its mask's bit count.
                used.insert (s.semitone % 12);
            }
        }
        EXPECT_EQ (static_cast<int> (used.size()), __builtin_popcount (scaleMask (g.scale))) << "every degree turns up, scale " << scale;
    }
    EXPECT_EQ (__builtin_popcount (scaleMask (ScaleKind::minorPentatonic)), 5);
    EXPECT_FALSE (inScale (ScaleKind::major, 3));
    EXPECT_TRUE (inScale (ScaleKind::phrygian, 1));
}

TEST (PatternGenerator, SettingsShapeTheLine)
{
    GeneratorSettings g;
    g.density = 0.0f;
    g.length = 12;
    g.rootNote = 41;
    g.seed = 3;
    const Pattern sparse = PatternGenerator::generate (g);
    EXPECT_EQ (sparse.length, 12);
    EXPECT_EQ (sparse.rootNote, 41);
    EXPECT_EQ (sparse.steps[0].gate, StepGate::note) << "the downbeat always plays";
    // Only a note is ruled out here: with no density, a step after the first may be a rest or a
    // tie.
    for (int i = 1; i < 12; ++i)
        EXPECT_NE (sparse.steps[static_cast<size_t> (i)].gate, StepGate::note);

    // Probabilities of exactly 0 and 1 leave nothing to chance, so the checks on accent, slide and
    // octave do not depend on the seed.
    g.density = 1.0f;
    g.accentProbability = 1.0f;
    g.slideProbability = 0.0f;
    g.octaveSpread = 0.0f;
    const Pattern dense = PatternGenerator::generate (g);
    for (int i = 0; i < 12; ++i)
    {
        const auto& s = dense.steps[static_cast<size_t> (i)];
        EXPECT_EQ (s.gate, StepGate::note);
        EXPECT_TRUE (s.accent);
        EXPECT_FALSE (s.slide);
        EXPECT_EQ (s.octave, 0);
    }

    g.length = 99;
    g.rootNote = 500;
    const Pattern clamped = PatternGenerator::generate (g);
    EXPECT_EQ (clamped.length, Pattern::maxSteps);
    EXPECT_EQ (clamped.rootNote, Pattern::maxRootNote);
}

TEST (PatternGenerator, EditsAreDeterministicAndKeepThePatternValid)
{
    GeneratorSettings g;
    g.seed = 11;
    const Pattern p = PatternGenerator::generate (g);

    // The last two arguments are the seed and the largest number of steps that may change.
    const Pattern m = PatternGenerator::mutate (p, g, 5, 3);
    EXPECT_EQ (m, PatternGenerator::mutate (p, g, 5, 3));
    EXPECT_LE (countDifferentSteps (p, m), 3);
    EXPECT_TRUE (m.isValid());
    // A mutation may leave the pattern as it was, so up to two of the twenty seeds are allowed to
    // change nothing.
    int changedSomewhere = 0;
    for (uint32_t seed = 0; seed < 20; ++seed)
        changedSomewhere += countDifferentSteps (p, PatternGenerator::mutate (p, g, seed, 3)) > 0 ? 1 : 0;
    EXPECT_GE (changedSomewhere, 18);

    // The rotation wraps within the length of 16: step 1 moves to index 0 and step 0 comes round
    // to index 15. Shifting the other way must restore the pattern exactly.
    const Pattern left = PatternGenerator::shifted (p, true);
    EXPECT_EQ (left.steps[0], p.steps[1]);
    EXPECT_EQ (left.steps[15], p.steps[0]);
    EXPECT_EQ (PatternGenerator::shifted (left, false), p);
    EXPECT_EQ (left.steps[16], p.steps[16]) << "steps past the length stay where they are";

    EXPECT_EQ (PatternGenerator::transposed (p, 5).rootNote, p.rootNote + 5);
    EXPECT_EQ (PatternGenerator::transposed (p, -200).rootNote, Pattern::minRootNote);
    // Step pitches are relative to the root, so transposing moves rootNote alone.
    EXPECT_EQ (PatternGenerator::transposed (p, 5).steps, p.steps);

    const Pattern c = PatternGenerator::cleared (p);
    EXPECT_EQ (c.length, p.length);
    // Covers the whole array, so no old note may remain past the length, where a longer length
    // would bring it back.
    for (const auto& s : c.steps)
        EXPECT_EQ (s.gate, StepGate::rest);
}

TEST (PatternText, ReadsAndWritesEveryKindOfStep)
{
    Pattern p;
    // The step fields below read semitone, octave, gate, accent, slide. The ' mark raises C to
    // semitone 12 of the same octave, while + and - change the octave field.
    ASSERT_TRUE (PatternText::parse ("C C#a D#+s . _ _s C'- Basa+", p));
    EXPECT_EQ (p.length, 8);
    EXPECT_EQ (p.steps[1], (PatternStep { 1, 0, StepGate::note, true, false }));
    EXPECT_EQ (p.steps[2], (PatternStep { 3, 1, StepGate::note, false, true }));
    EXPECT_EQ (p.steps[3].gate, StepGate::rest);
    EXPECT_EQ (p.steps[4], (PatternStep { 0, 0, StepGate::tie, false, false }));
    EXPECT_TRUE (p.steps[5].slide);
    EXPECT_EQ (p.steps[6], (PatternStep { 12, -1, StepGate::note, false, false }));
    EXPECT_EQ (p.steps[7], (PatternStep { 11, 1, StepGate::note, true, true }));
    // Marks are read in any of the orders used above and may repeat, but are written as octave,
    // accent, slide: "Basa+" comes back as "B+as".
    EXPECT_EQ (PatternText::format (p), "C C#a D#+s . _ _s C'- B+as");

    // A refused text must not leave a half-read pattern behind, so p is compared after each
    // failure. "C#'" would mean semitone 1 + 12 = 13, one above the highest allowed.
    const Pattern before = p;
    for (const char* bad : { "", "   ", "H", "C#'", "Cx", "B#", "C . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . ." })
    {
        EXPECT_FALSE (PatternText::parse (bad, p)) << '"' << bad << '"';
        EXPECT_EQ (p, before);
    }
}

TEST (FactoryPatterns, EveryPatternLoadsAndIsValid)
{
    EXPECT_GE (factoryPatterns.size(), 16u);
    std::set<std::string_view> names;
    for (const auto& f : factoryPatterns)
    {
        Pattern p;
        ASSERT_TRUE (makeFactoryPattern (f.name, p)) << f.name;
        EXPECT_TRUE (p.isValid()) << f.name;
        EXPECT_EQ (p.steps[0].gate, StepGate::note) << f.name << " starts on its downbeat";
        EXPECT_TRUE (names.insert (f.name).second) << "duplicate name " << f.name;
    }
    Pattern untouched;
    EXPECT_FALSE (makeFactoryPattern ("No Such Pattern", untouched));
    EXPECT_EQ (untouched, Pattern {});
}

TEST (Pattern, ValidityRefusesEveryOutOfRangeField)
{
    EXPECT_TRUE (Pattern {}.isValid());
    // Each entry breaks one field of a fresh, valid pattern, so a refusal can come from that field
    // alone. NaN makes every ordered comparison false, so a check that only looks for values too
    // low or too high would let it through. The step faults sit at indexes from 0 to 31, out of
    // reach of a check on the first step alone.
    const std::vector<std::pair<const char*, std::function<void (Pattern&)>>> faults {
        { "length 0", [] (Pattern& p) { p.length = 0; } },
        { "length 33", [] (Pattern& p) { p.length = 33; } },
        { "swing 0.49", [] (Pattern& p) { p.swing = 0.49f; } },
        { "swing NaN", [] (Pattern& p) { p.swing = std::nanf (""); } },
        { "gate 0", [] (Pattern& p) { p.gateLength = 0.0f; } },
        { "gate 1.01", [] (Pattern& p) { p.gateLength = 1.01f; } },
        { "root 11", [] (Pattern& p) { p.rootNote = 11; } },
        { "root 104", [] (Pattern& p) { p.rootNote = 104; } },
        { "rate 4", [] (Pattern& p) { p.rate = static_cast<StepRate> (4); } },
        { "semitone 13", [] (Pattern& p) { p.steps[31].semitone = 13; } },
        { "semitone -1", [] (Pattern& p) { p.steps[3].semitone = -1; } },
        { "octave 2", [] (Pattern& p) { p.steps[0].octave = 2; } },
        { "gate kind 3", [] (Pattern& p) { p.steps[5].gate = static_cast<StepGate> (3); } },
    };
    for (const auto& [name, fault] : faults)
    {
        Pattern p;
        fault (p);
        EXPECT_FALSE (p.isValid()) << name;
    }
}
