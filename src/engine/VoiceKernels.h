/*
 * Runs the per-sample work of several voices side by side, one voice per vector lane, on a chunk
 * of samples held in VoiceLanes. The control pass has to come first: it advances envelopes, glide
 * and accent, and writes the cutoff exponents, gains and activeUntil counts. Exponents become
 * filter coefficients, and the two filter passes combine coefficients, oscillator input and gains
 * into one summed output. Phase and step kernels serve the oscillators. The kernels share a
 * pattern: load lane state into registers, loop over the samples, write the state back for the
 * next chunk. KernelSet picks the batch width by lane count and gathers the entry points in a
 * table.
 */
#pragma once

// The vectorised parts of the voices' fast form, written once over xsimd batches and compiled for
// each instruction set the instrument can choose at run time (VoiceKernels.cpp and
// VoiceKernelsAvx2.cpp; the exact control pass in VoiceControlKernels.cpp and
// VoiceControlKernelsAvx2.cpp). Everything here is a template on the instruction set, so the copies for
// different sets never mix at link time; nothing calls a non-template inline function of a shared
// header.

#include "engine/VoiceLanes.h"
#include "engine/OversampledVoiceFilter.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <cstdint>

namespace voice_kernels
{
// Per-lane state sits at index o and is loaded aligned. Per-sample arrays are interleaved, sample
// j of lane o at j * laneCount + o: with 8 lanes, sample 3 of lane 4 is at 28. A lane count must
// be a multiple of the batch width or fit inside a single batch; otherwise one group's stores
// would run into the next sample's row.
template <class Arch>
struct Lanes
{
    using Batch = xsimd::batch<float, Arch>;
    static constexpr int width = static_cast<int> (Batch::size);
    // Bounds the register arrays of the filter passes. Even a lone lane takes one whole group, so
    // maxLanes may not be smaller than width.
    static constexpr std::size_t maxGroups = static_cast<std::size_t> (VoiceLanes::maxLanes / width);

    // Rows start at multiples of laneCount, which for a single lane is any index, so per-sample
    // data can't be assumed aligned.
    static Batch loadU (const float* source) noexcept { return Batch::load_unaligned (source); }

    // Takes cutoffs as log2 of the frequency in Hz and gives tan(pi fc / sr). Exponent 10 means
    // 1024 Hz; at a sample rate of 48000 that is tan(0.0670), about 0.0671.
    static void cutoffCoefficients (const float* exponent, float* coefficient, int count, float sampleRate) noexcept
    {
        const Batch sr (sampleRate);
        // At 0.45 of the sample rate the tangent's argument is 0.45 pi, where the result is about
        // 6.3. Nearer to half the rate it would grow without bound and then change sign.
        const Batch top (0.45f * sampleRate);
        const Batch floor (15.0f);
        // Works in whole batches, so count is in effect rounded up: 10 values at width 8 read and
        // write 16. Both arrays need that much room.
        for (int i = 0; i < count; i += width)
        {
            const Batch fc = xsimd::exp2 (loadU (exponent + i));
            // A non-finite cutoff lands on the floor too.
            const Batch clamped = xsimd::select (fc >= floor, xsimd::min (fc, top), floor);
            (xsimd::tan (Batch (3.14159265f) * clamped / sr)).store_unaligned (coefficient + i);
        }
    }

    // The voices' control arithmetic, operation for operation as Voice and Envelope do it, so
    // that stages, levels, pitch and accent stay exact. Instantiated only in the files built
    // without contracting a multiply and an add into one rounding (VoiceControlKernels*.cpp).
    static void controlLanes (VoiceLanes& l, int laneCount, int numSamples, const float* cutoffLog2,
                              const VoiceLanes::Settings& s) noexcept
    {
        auto& c = l.control;
        const Batch zero (0.0f), one (1.0f), two (2.0f), three (3.0f);
        // The attack aims past full level, at 1.3, so that it crosses 1 after a finite number of
        // ticks instead of creeping towards it. snap is in semitones.
        const Batch attackTarget (1.3f), silentLevel (0.0001f), snap (0.001f);
        const Batch pitchOffset (s.pitchOffset), bend (s.bendSemitones), a440 (69.0f);
        const Batch envOctaves (s.envOctaves), accentAmount (s.accentAmount), wheel (s.wheelOctaves);

        // One group of lanes runs through the whole chunk before the next begins, which lets its
        // state stay in registers.
        for (int o = 0; o < laneCount; o += width)
        {
            Batch fl = Batch::load_aligned (c.filterLevel + o), fs = Batch::load_aligned (c.filterStage + o);
            Batch al = Batch::load_aligned (c.ampLevel + o), as = Batch::load_aligned (c.ampStage + o);
            Batch pitch = Batch::load_aligned (c.pitch + o), distance = Batch::load_aligned (c.glideDistance + o);
            Batch accent = Batch::load_aligned (c.accent + o), sweep = Batch::load_aligned (c.sweep + o);
            Batch seen = Batch::load_aligned (c.semitonesSeen + o);
            // Becomes the number of samples for which the lane sounds, and stays 0 for a lane that
            // is idle from the start.
            Batch until (0.0f);
            const Batch fa = Batch::load_aligned (c.filterAttack + o), fd = Batch::load_aligned (c.filterDecay + o);
            const Batch fr = Batch::load_aligned (c.filterRelease + o), fsus = Batch::load_aligned (c.filterSustain + o);
            const Batch aa = Batch::load_aligned (c.ampAttack + o), ad = Batch::load_aligned (c.ampDecay + o);
            const Batch ar = Batch::load_aligned (c.ampRelease + o), asus = Batch::load_aligned (c.ampSustain + o);
            const Batch target = Batch::load_aligned (c.target + o);
            const Batch glideCoefficient = Batch::load_aligned (c.glideCoefficient + o);
            const auto glideOn = Batch::load_aligned (c.glideOn + o) != zero;
            const Batch accentCoefficient = Batch::load_aligned (c.accentCoefficient + o);
            const Batch accentTarget = Batch::load_aligned (c.accentTarget + o);
            const Batch rise = Batch::load_aligned (c.sweepRise + o), fall = Batch::load_aligned (c.sweepFall + o);
            const auto accented = Batch::load_aligned (c.accented + o) != zero;
            const Batch keyTrack = Batch::load_aligned (c.keyTrack + o);

            for (int j = 0; j < numSamples; ++j)
            {
                // The amplitude stage at the start of the sample decides, before the tick changes
                // it. A release that ends in sample 5 therefore still counts that sample, giving
                // until = 6. No lane can turn on again inside the loop, since tick leaves idle
                // lanes alone; this is what makes the early break valid.
                const auto on = as != zero;
                if (! xsimd::any (on))
                    break; // silent lanes stay silent for the rest of the chunk
                until = xsimd::select (on, Batch (static_cast<float> (j + 1)), until);

                // Glide stores the remaining distance to the target and shrinks it by a constant
                // factor. With target 60, distance -12 and coefficient 0.5 the pitch goes 54, 57,
                // 58.5 and so on. Below 0.001 semitones it snaps to the target, so the pitch comes
                // to rest exactly and pitchChanged can go quiet.
                Batch d = distance * glideCoefficient;
                Batch glided = target + d;
                const auto home = xsimd::abs (d) < snap;
                d = xsimd::select (home, zero, d);
                glided = xsimd::select (home, target, glided);
                // With glide off the pitch jumps to the target while the stored distance is left
                // as it was.
                distance = xsimd::select (on && glideOn, d, distance);
                pitch = xsimd::select (on, xsimd::select (glideOn, glided, target), pitch);

                // The filter envelope is gated by the amplitude stage too: it stops with the
                // voice, yet may itself go idle earlier while the voice still sounds. Both ticks
                // use the mask taken above, so the second one's change of stage takes effect from
                // the next sample.
                tick (fl, fs, on, fa, fd, fr, fsus, attackTarget, silentLevel, zero, one, two, three);
                tick (al, as, on, aa, ad, ar, asus, attackTarget, silentLevel, zero, one, two, three);

                accent = xsimd::select (on, accent + accentCoefficient * (accentTarget - accent), accent);

                // Semitones relative to note 69: pitch 57 with no offset or bend gives -12. The
                // terms are summed left to right, and regrouping them could round differently from
                // the scalar voice.
                const Batch semitones = pitch + pitchOffset + bend - a440;
                // Not 'semitones != seen': vector != is false against NaN (no pitch yet).
                const auto changed = on && ! (semitones == seen);
                // Carried over to the next chunk, so a steady note raises the flag once and not
                // again at each chunk start.
                seen = xsimd::select (changed, semitones, seen);

                // The sweep follows the filter envelope just ticked on accented notes and heads
                // for zero on others, with separate rates for rising and falling. A note without
                // accent thus lets an earlier sweep die away rather than cutting it off.
                const Batch sweepTarget = xsimd::select (accented, fl, zero);
                const Batch rate = xsimd::select (sweepTarget > sweep, rise, fall);
                sweep = xsimd::select (on, sweep + (sweepTarget - sweep) * rate, sweep);

                // Everything here adds up in octaves. With accent 1, filter level 0.5 and
                // envOctaves 4 the envelope term is 1.5 * 0.5 * 4 = 3, raising a cutoffLog2 of 10
                // to 13, or 8192 Hz, when the other terms are zero.
                const Batch exponent = (one + Batch (0.5f) * accent) * fl * envOctaves + Batch (cutoffLog2[j])
                                       + sweep * accentAmount * Batch (2.6f) + wheel + keyTrack;

                // When laneCount is less than width a store spills into the following rows, and
                // the next sample overwrites the spill. The arrays therefore need up to width - 1
                // spare elements after the last row.
                const int e = j * laneCount + o;
                fl.store_unaligned (l.filterEnvelope + e);
                al.store_unaligned (l.envelope + e);
                (one + Batch (0.6f) * accent).store_unaligned (l.accentGain + e);
                semitones.store_unaligned (l.semitones + e);
                xsimd::select (changed, one, zero).store_unaligned (l.pitchChanged + e);
                exponent.store_unaligned (l.exponent + e);
            }

            fl.store_aligned (c.filterLevel + o);
            fs.store_aligned (c.filterStage + o);
            al.store_aligned (c.ampLevel + o);
            as.store_aligned (c.ampStage + o);
            pitch.store_aligned (c.pitch + o);
            distance.store_aligned (c.glideDistance + o);
            accent.store_aligned (c.accent + o);
            sweep.store_aligned (c.sweep + o);
            seen.store_aligned (c.semitonesSeen + o);
            // Rows after a lane's count may not have been written in this chunk, because of the
            // early break. The filter passes compare the sample index with this count before they
            // let a lane into the sum.
            until.store_aligned (l.activeUntil + o);
        }
    }

    using Doubles = xsimd::batch<double, Arch>;
    // A batch holds half as many doubles as floats, so the phase pass walks the same lanes in
    // smaller groups: eight lanes are two groups of four with AVX2.
    static constexpr int doubleWidth = static_cast<int> (Doubles::size);

    static Doubles limited (const Doubles& increment) noexcept
    {
        // limitedIncrement: never backwards, never above 0.45; std::min (x, 0.45) keeps x unless
        // 0.45 < x.
        const Doubles top (0.45);
        // The outer comparison is false for NaN, which therefore becomes 0, as a negative
        // increment does. 0.6 becomes 0.45.
        return xsimd::select (increment > Doubles (0.0), xsimd::select (top < increment, top, increment),
                              Doubles (0.0));
    }

    // NaN fails both comparisons and passes through unchanged, as with std::clamp.
    static Doubles clampUnit (const Doubles& v) noexcept
    {
        // std::clamp (v, 0, 1)
        const Doubles zero (0.0), one (1.0);
        return xsimd::select (v < zero, zero, xsimd::select (one < v, one, v));
    }

    // Needs ph.increment and ph.activeUntil filled in beforehand. Advances the sub and main phases
    // and records, for each sample, where within it the main phase wrapped or crossed one half.
    // The same layout rule applies here with doubleWidth as the batch width.
    static void phaseLanes (VoiceLanes& l, int laneCount, int numSamples, double subRatio, bool square) noexcept
    {
        auto& ph = l.phases;
        const Doubles zero (0.0), one (1.0), half (0.5), ratio (subRatio);
        for (int o = 0; o < laneCount; o += doubleWidth)
        {
            Doubles mainPhase = Doubles::load_aligned (ph.mainPhase + o);
            Doubles subPhase = Doubles::load_aligned (ph.subPhase + o);
            const Doubles until = Doubles::load_aligned (ph.activeUntil + o);
            for (int j = 0; j < numSamples; ++j)
            {
                const auto on = Doubles (static_cast<double> (j)) < until;
                if (! xsimd::any (on))
                    break;
                const int e = j * laneCount + o;
                const Doubles increment = Doubles::load_unaligned (ph.increment + e);

                // SubOscillator::advance
                const Doubles next = subPhase + limited (ratio * increment);
                // Subtracting the floor keeps the phase in 0..1: 0.8 + 0.45 = 1.25 becomes 0.25. A
                // silent lane keeps its old phase.
                subPhase = xsimd::select (on, next - xsimd::floor (next), subPhase);

                // MainOscillator::process, double-precision part
                const Doubles dt = limited (increment);
                const Doubles p = mainPhase;
                const Doubles end = p + dt;
                const auto moving = dt > zero;
                const auto wraps = moving && (end >= one);
                // The comparison of zero with itself builds an all-false mask for waveforms
                // without a middle edge. Since a step is at most 0.45, a phase starting below one
                // half can't also reach 1, so an edge and a wrap don't fall in the same sample.
                const auto edge = square ? (moving && (p < half) && (half <= end)) : (zero != zero);
                Doubles wrapFraction = zero, edgeFraction = zero;
                // The fraction is the part of the sample left after the wrap: p = 0.9 and dt =
                // 0.25 give 1 - 0.1 / 0.25 = 0.6. The division runs for the whole batch once any
                // lane wraps, even where dt is 0, so a fraction means something only where its
                // flag is 1.
                if (xsimd::any (wraps))
                    wrapFraction = clampUnit (one - (one - p) / dt);
                if (xsimd::any (edge))
                    edgeFraction = clampUnit (one - (half - p) / dt);
                const Doubles phase = end - xsimd::floor (end);
                mainPhase = xsimd::select (on, phase, mainPhase);

                // These rows are written for silent lanes as well while another lane of the group
                // sounds, so a reader has to check activeUntil before using a flag.
                xsimd::select (wraps, one, zero).store_unaligned (ph.wraps + e);
                wrapFraction.store_unaligned (ph.wrapFraction + e);
                xsimd::select (edge, one, zero).store_unaligned (ph.edges + e);
                edgeFraction.store_unaligned (ph.edgeFraction + e);
                phase.store_unaligned (ph.phase + e);
            }
            mainPhase.store_aligned (ph.mainPhase + o);
            subPhase.store_aligned (ph.subPhase + o);
        }
    }

    // The band-limited step's residual, interpolated between two tabulated fractions, added over
    // all its taps at once.
    static void addStep (float* into, float f, float height, const StepKernel& kernel) noexcept
    {
        // Splits the position into a table row and a remainder. If there were 32 phases, f = 0.4
        // would give 12.8: row 12 and fraction 0.8.
        const float position = f * static_cast<float> (StepKernel::phases);
        int row = static_cast<int> (position);
        // f = 1 lands one past the last row. Clamping the row leaves a fraction of 1, so the last
        // row plus its full slope is used and no read goes out of bounds.
        row = row < 0 ? 0 : (row > StepKernel::phases - 1 ? StepKernel::phases - 1 : row);
        const Batch fraction (position - static_cast<float> (row));
        const Batch h (height);
        const float* base = kernel.rows[row];
        const float* slope = kernel.slopes[row];
        // The loop has no scalar remainder; a tap count that isn't a multiple of the width would
        // read and write beyond the end.
        static_assert (StepKernel::taps % width == 0);
        for (int i = 0; i < StepKernel::taps; i += width)
        {
            const Batch step = Batch::load_aligned (base + i) + fraction * Batch::load_aligned (slope + i);
            (loadU (into + i) + h * step).store_unaligned (into + i);
        }
    }

    // One envelope tick per lane (Envelope::tick): Attack 1, Decay 2, Release 3, Idle 0.
    template <class Mask>
    static void tick (Batch& level, Batch& stage, const Mask& on, const Batch& attack, const Batch& decay,
                      const Batch& release, const Batch& sustain, const Batch& attackTarget,
                      const Batch& silentLevel, const Batch& zero, const Batch& one, const Batch& two,
                      const Batch& three) noexcept
    {
        // All three stage results are computed for all lanes and the masks pick one. From level
        // 0.9 with coefficient 0.5 the attack gives (0.9 - 1.3) * 0.5 + 1.3 = 1.1, which is held
        // at 1 and moves the lane to Decay.
        Batch attacked = (level - attackTarget) * attack + attackTarget;
        const auto full = attacked >= one;
        attacked = xsimd::select (full, one, attacked);
        // Decay settles on the sustain level and has no exit here; a lane stays in it until its
        // stage is set from outside this tick.
        const Batch decayed = (level - sustain) * decay + sustain;
        Batch released = level * release;
        const auto over = released < silentLevel;
        released = xsimd::select (over, zero, released);

        // The masks are taken from the old stage before anything is written, so a lane that
        // finishes its attack doesn't also decay in the same tick.
        const auto inAttack = on && (stage == one);
        const auto inDecay = on && (stage == two);
        const auto inRelease = on && (stage == three);
        level = xsimd::select (inAttack, attacked,
                               xsimd::select (inDecay, decayed, xsimd::select (inRelease, released, level)));
        stage = xsimd::select (inAttack && full, two, xsimd::select (inRelease && over, zero, stage));
    }

    // The ladder and the state-variable filter as the plain VoiceFilter computes them, lane by
    // lane, with the vector tanh; the states stay in registers for the whole chunk. Lanes that do
    // not sound at a sample keep their states and add nothing.
    static void filterAndSum (VoiceLanes& l, int laneCount, int numSamples, int32_t mode, const float* resonance,
                              float* out) noexcept
    {
        // Leaves before any state is loaded or stored, so the filters resume unchanged once a
        // valid mode returns.
        if (mode < 0 || mode > 4)
        {
            for (int j = 0; j < numSamples; ++j)
                out[j] = 0.0f;
            return;
        }

        // A lone lane still fills a whole batch. The spare lanes stay out of the sum only if their
        // activeUntil is 0, which the control pass gives them when their amplitude stage is idle.
        const int groups = laneCount < width ? 1 : laneCount / width;
        const bool ladder = mode <= 1;
        Batch a1[maxGroups], a2[maxGroups], a3[maxGroups], a4[maxGroups], until[maxGroups], level[maxGroups];
        for (int g = 0; g < groups; ++g)
        {
            const int o = g * width;
            until[g] = Batch::load_aligned (l.activeUntil + o);
            level[g] = Batch::load_aligned (l.level + o);
            // Only the selected structure is loaded. a1 and a2 serve as either ladder or
            // state-variable states, and a3 and a4 are placeholders in the latter case.
            a1[g] = Batch::load_aligned ((ladder ? l.z1 : l.s1) + o);
            a2[g] = Batch::load_aligned ((ladder ? l.z2 : l.s2) + o);
            a3[g] = ladder ? Batch::load_aligned (l.z3 + o) : Batch (0.0f);
            a4[g] = ladder ? Batch::load_aligned (l.z4 + o) : Batch (0.0f);
        }

        const Batch one (1.0f);
        for (int j = 0; j < numSamples; ++j)
        {
            const float r = resonance[j];
            const float res = r < 0.0f ? 0.0f : (1.0f < r ? 1.0f : r); // as std::clamp
            const Batch sample (static_cast<float> (j));
            Batch sum (0.0f);
            for (int g = 0; g < groups; ++g)
            {
                const int e = j * laneCount + g * width;
                const auto on = sample < until[g];
                const Batch x = loadU (l.input + e);
                const Batch c = loadU (l.coefficient + e);
                Batch y;

                if (ladder)
                {
                    // A linear four-stage ladder starts to oscillate at a feedback of 4. Full
                    // resonance gives 4.1 in mode 0 but 3.977 in mode 1.
                    const Batch k (mode == 0 ? 4.1f * res : 4.1f * 0.97f * res);
                    // G is the instantaneous gain of one trapezoidal one-pole stage and H = 1 / (1
                    // + c) is the weight of its state: c = 1 gives 0.5 for both.
                    const Batch G = c / (one + c);
                    const Batch H = one - G;
                    const Batch G2 = G * G;
                    const Batch G3 = G2 * G;
                    const Batch G4 = G2 * G2;
                    const Batch z1 = a1[g], z2 = a2[g], z3 = a3[g], z4 = a4[g];

                    // Each stage output is G^i u plus a part that the states alone determine
                    // (c4 is the plain form's S), so that once the tanh is known the four stages
                    // follow at once instead of one after the other.
                    const Batch c1 = H * z1;
                    const Batch c2 = H * (G * z1 + z2);
                    const Batch c3 = H * (G2 * z1 + G * z2 + z3);
                    const Batch S = H * (G3 * z1 + G2 * z2 + G * z3 + z4);
                    const Batch in = Batch (0.22f) * x;
                    // The loop u = (1 + k/2) in - k y4, with y4 = G4 u + S, is solved for u in
                    // closed form and the tanh is applied to that solution, so no iteration is
                    // needed. The k/2 term makes up for part of the level that feedback takes
                    // away: at k = 4 the small-signal gain at DC is 3/5 instead of 1/5.
                    const Batch u = xsimd::tanh (((one + Batch (0.5f) * k) * in - k * S) * (one / (one + k * G4)));

                    const Batch y1 = G * u + c1;
                    const Batch y2 = G2 * u + c2;
                    const Batch y3 = G3 * u + c3;
                    const Batch y4 = G4 * u + S;

                    // Trapezoidal state update, 2y - z. The select freezes lanes that have stopped
                    // sounding.
                    a1[g] = xsimd::select (on, y1 + y1 - z1, z1);
                    a2[g] = xsimd::select (on, y2 + y2 - z2, z2);
                    a3[g] = xsimd::select (on, y3 + y3 - z3, z3);
                    a4[g] = xsimd::select (on, y4 + y4 - z4, z4);
                    y = (mode == 0 ? y4 : y3) / Batch (0.22f);
                }
                else
                {
                    // Damping runs from 1.95 at no resonance to 0.05 at full, so it stays above
                    // zero and the linear part after the tanh keeps decaying.
                    const Batch kd (2.0f * ((1.0f - res) * 0.95f + 0.025f));
                    const Batch s1 = a1[g], s2 = a2[g];
                    const Batch u = xsimd::tanh (Batch (0.5f) * x);
                    // Common denominator from solving the two integrators' delay-free loop; hp
                    // comes first, and bp and lp follow from it.
                    const Batch h = one / (one + kd * c + c * c);
                    const Batch hp = (u - (kd + c) * s1 - s2) * h;
                    const Batch bp = s1 + c * hp;
                    const Batch lp = s2 + c * bp;
                    a1[g] = xsimd::select (on, bp + c * hp, s1);
                    a2[g] = xsimd::select (on, lp + c * bp, s2);
                    y = mode == 2 ? Batch (2.0f) * lp : (mode == 3 ? Batch (3.2f) * bp : Batch (2.0f) * hp);
                }

                const Batch amp = level[g] * y * loadU (l.envelope + e) * loadU (l.accentGain + e);
                // The mask also throws away whatever stale values the rows of a finished lane
                // hold.
                sum += xsimd::select (on, amp, Batch (0.0f));
            }
            // Replaces the output sample with the sum across lanes; it doesn't add to what was
            // there.
            out[j] = xsimd::hadd (sum);
        }

        for (int g = 0; g < groups; ++g)
        {
            const int o = g * width;
            a1[g].store_aligned ((ladder ? l.z1 : l.s1) + o);
            a2[g].store_aligned ((ladder ? l.z2 : l.s2) + o);
            // In the state-variable modes a3 and a4 hold only zeros, and storing them would wipe
            // the ladder's memory.
            if (ladder)
            {
                a3[g].store_aligned (l.z3 + o);
                a4[g].store_aligned (l.z4 + o);
            }
        }
    }

    // The High quality's filters (OversampledVoiceFilter) over the lanes, each lane's states in
    // registers for the chunk, then the amplitude and the sum. A lane that stops sounding within
    // the chunk adds nothing from then on; its states are cleared when its voice next starts
    // from silence.
    static void filterAndSumHigh (VoiceLanes& l, int laneCount, int numSamples, int32_t mode, const float* resonance,
                                  float dcShare, float* out) noexcept
    {
        if (mode < 0 || mode > 4)
        {
            for (int j = 0; j < numSamples; ++j)
                out[j] = 0.0f;
            return;
        }

        using State = oversampled_filter::State<Batch>;
        constexpr int sections = oversampled_filter::sections;
        const int groups = laneCount < width ? 1 : laneCount / width;
        auto& h = l.high;
        State st[maxGroups];
        Batch until[maxGroups], level[maxGroups];
        for (int g = 0; g < groups; ++g)
        {
            const int o = g * width;
            until[g] = Batch::load_aligned (l.activeUntil + o);
            level[g] = Batch::load_aligned (l.level + o);
            auto& s = st[g];
            // A filter state has to be both loaded here and stored after the sample loop; a member
            // missing from either would not carry over between chunks.
            for (int i = 0; i < sections; ++i)
            {
                s.up[i] = Batch::load_aligned (h.up[i] + o);
                s.down[i] = Batch::load_aligned (h.down[i] + o);
            }
            s.delay = Batch::load_aligned (h.delay + o);
            s.z1 = Batch::load_aligned (h.z1 + o);
            s.z2 = Batch::load_aligned (h.z2 + o);
            s.z3 = Batch::load_aligned (h.z3 + o);
            s.z4 = Batch::load_aligned (h.z4 + o);
            s.s1 = Batch::load_aligned (h.s1 + o);
            s.s2 = Batch::load_aligned (h.s2 + o);
            s.dc = Batch::load_aligned (h.dc + o);
            s.dc2 = Batch::load_aligned (h.dc2 + o);
        }

        // Handing the tanh in lets the shared filter template use the vector version for this
        // instruction set.
        const auto tanh = [] (Batch v) { return xsimd::tanh (v); };
        for (int j = 0; j < numSamples; ++j)
        {
            const float r = resonance[j];
            const float res = r < 0.0f ? 0.0f : (1.0f < r ? 1.0f : r); // as std::clamp
            const Batch sample (static_cast<float> (j));
            Batch sum (0.0f);
            for (int g = 0; g < groups; ++g)
            {
                const int e = j * laneCount + g * width;
                // Unlike in filterAndSum, the filter runs without a mask, so the states of a
                // finished lane go on moving and only its output is dropped.
                const Batch y = oversampled_filter::process (st[g], loadU (l.input + e), loadU (l.coefficient + e), res,
                                                             mode, dcShare, tanh);
                const Batch amp = level[g] * y * loadU (l.envelope + e) * loadU (l.accentGain + e);
                sum += xsimd::select (sample < until[g], amp, Batch (0.0f));
            }
            out[j] = xsimd::hadd (sum);
        }

        for (int g = 0; g < groups; ++g)
        {
            const int o = g * width;
            const auto& s = st[g];
            for (int i = 0; i < sections; ++i)
            {
                s.up[i].store_aligned (h.up[i] + o);
                s.down[i].store_aligned (h.down[i] + o);
            }
            s.delay.store_aligned (h.delay + o);
            s.z1.store_aligned (h.z1 + o);
            s.z2.store_aligned (h.z2 + o);
            s.z3.store_aligned (h.z3 + o);
            s.z4.store_aligned (h.z4 + o);
            s.s1.store_aligned (h.s1 + o);
            s.s2.store_aligned (h.s2 + o);
            s.dc.store_aligned (h.dc + o);
            s.dc2.store_aligned (h.dc2 + o);
        }
    }
};

// The kernels for one instruction set. Narrow is a second, half-width set used for four lanes or
// one (Mono, or few Poly voices), so that a lone voice does not pay for eight.
template <class Arch, class Narrow>
struct KernelSet
{
    // With AVX2 and a four-lane Narrow, 1 to 4 lanes use the narrow code and 8 the wide. The state
    // layout doesn't depend on the width, so the choice may change from one chunk to the next.
    static void filterAndSum (VoiceLanes& l, int laneCount, int numSamples, int32_t mode, const float* resonance,
                              float* out) noexcept
    {
        if (laneCount <= Lanes<Narrow>::width)
            Lanes<Narrow>::filterAndSum (l, laneCount, numSamples, mode, resonance, out);
        else
            Lanes<Arch>::filterAndSum (l, laneCount, numSamples, mode, resonance, out);
    }

    static void filterAndSumHigh (VoiceLanes& l, int laneCount, int numSamples, int32_t mode, const float* resonance,
                                  float dcShare, float* out) noexcept
    {
        if (laneCount <= Lanes<Narrow>::width)
            Lanes<Narrow>::filterAndSumHigh (l, laneCount, numSamples, mode, resonance, dcShare, out);
        else
            Lanes<Arch>::filterAndSumHigh (l, laneCount, numSamples, mode, resonance, dcShare, out);
    }

    // Only in the files built without multiply-add contraction (VoiceControlKernels*.cpp): the
    // same instantiation compiled elsewhere could be the copy the linker keeps.
    static void controlLanes (VoiceLanes& l, int laneCount, int numSamples, const float* cutoffLog2,
                              const VoiceLanes::Settings& s) noexcept
    {
        if (laneCount <= Lanes<Narrow>::width)
            Lanes<Narrow>::controlLanes (l, laneCount, numSamples, cutoffLog2, s);
        else
            Lanes<Arch>::controlLanes (l, laneCount, numSamples, cutoffLog2, s);
    }

    // Also only in VoiceControlKernels*.cpp.
    static void phaseLanes (VoiceLanes& l, int laneCount, int numSamples, double subRatio, bool square) noexcept
    {
        // No narrow variant is used, as a batch of doubles covers only half the lanes: with AVX2
        // four lanes already fill one.
        Lanes<Arch>::phaseLanes (l, laneCount, numSamples, subRatio, square);
    }

    // Also only in VoiceControlKernels*.cpp: the High oscillators' phases depend on the steps
    // through the sub's FM, so the steps must round as the plain form does.
    static void addStep (float* into, float f, float height, const StepKernel& kernel) noexcept
    {
        // The work depends on the number of taps and not on the lane count, so the wide set fits
        // even a lone voice.
        Lanes<Arch>::addStep (into, f, height, kernel);
    }

    // The table without the control and phase passes and the steps, which come from their own
    // files.
    static VoiceKernels table (decltype (VoiceKernels::controlLanes) control,
                               decltype (VoiceKernels::phaseLanes) phases,
                               decltype (VoiceKernels::addStep) steps) noexcept
    {
        // The initialisers are positional and must follow the member order of VoiceKernels.
        return { &Lanes<Arch>::cutoffCoefficients, control, phases, &filterAndSum, steps, &filterAndSumHigh };
    }
};
} // namespace voice_kernels
