#pragma once

#include "engine/Oscillators.h"
#include "engine/StepKernel.h"
#include "engine/VoiceParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The High quality form of the voice's oscillators: the same phases, pitch, FM and mix as the
// Standard form, but every jump of the saw, the square and the sub's square, saw and pulse gets a
// long minimum-phase band-limited step (StepKernel) instead of the two-point polynomial one. The
// naive waveform is output at once and each jump adds its residual to the samples that follow it,
// so nothing is delayed and glides, bends, FM and hard note changes need no special care: every
// sample's jump position comes from that sample's own phase increment.

// Adds height x the residual of a jump that lies f (0..1) of a sample period before into[0] to
// into[0 .. taps). The plain form; the vector forms are in VoiceKernels.
using StepAdder = void (*) (float* into, float f, float height, const StepKernel& kernel) noexcept;

inline void addStepPlain (float* into, float f, float height, const StepKernel& kernel) noexcept
{
    const float position = f * static_cast<float> (StepKernel::phases);
    const int row = std::clamp (static_cast<int> (position), 0, StepKernel::phases - 1);
    const float fraction = position - static_cast<float> (row);
    const float* base = kernel.rows[row];
    const float* slope = kernel.slopes[row];
    for (int i = 0; i < StepKernel::taps; ++i)
        into[i] += height * (base[i] + fraction * slope[i]);
}

// Adds height x the residual of a corner (a change of slope of height per sample) that lies f of a
// sample period before into[0] to into[0 .. taps).
inline void addCornerPlain (float* into, float f, float height, const StepKernel& kernel) noexcept
{
    const float position = f * static_cast<float> (StepKernel::phases);
    const int row = std::clamp (static_cast<int> (position), 0, StepKernel::phases - 1);
    const float fraction = position - static_cast<float> (row);
    const float* base = kernel.cornerRows[row];
    const float* slope = kernel.cornerSlopes[row];
    for (int i = 0; i < StepKernel::taps; ++i)
        into[i] += height * (base[i] + fraction * slope[i]);
}

// The residuals owed to the coming samples, in a window that slides along a buffer and moves back
// to its start every few hundred samples.
struct StepResiduals
{
public:
    static constexpr int span = 256;
    static constexpr int capacity = span + StepKernel::taps;

    alignas (32) float owed[capacity] {};
    int read = 0;

    // The residual of the current sample; afterwards next() is the following sample's.
    float take() noexcept
    {
        const float value = owed[read];
        owed[read] = 0.0f;
        // Steps add to owed[read .. read + taps): the window moves back before it would pass the end.
        if (++read + StepKernel::taps >= capacity)
        {
            for (int i = 0; i < StepKernel::taps; ++i)
            {
                owed[i] = owed[read + i];
                owed[read + i] = 0.0f;
            }
            read = 0;
        }
        return value;
    }

    // Where a step that follows the current sample starts adding.
    float* next() noexcept
    {
        empty = false;
        return owed + read;
    }

    void clear() noexcept
    {
        if (empty)
            return;
        for (int i = 0; i < StepKernel::taps; ++i)
            owed[read + i] = 0.0f;
        read = 0;
        empty = true;
    }

private:
    bool empty = true; // nothing owed since the last clear
};

// How far a ramp lags its phase: the sum of the last StepKernel::delay samples' increments, so
// that a saw's ramp follows its steps through glides, FM and hard note changes as well as on a
// held note.
struct RampLag
{
    static constexpr int length = 8;
    static_assert ((length & (length - 1)) == 0);

    float recent[length] {}; // the increments of the samples before, newest at [newest]
    float bends[length] {};  // for each, how far its phase at the lag's fraction lies off the straight line
    int newest = 0;
    bool primed = false;
    int steadyFor = 0;   // how many samples before this one had the newest increment
    float steadyLag = 0.0f;

    // The lag for the sample about to start; then records its increment. bend: the sample's
    // phase path at (1 - delayFraction) of the way through it, against the straight line from its
    // start to its end (non-zero only under frequency modulation that bends the path), so that the
    // fraction of a sample the lag reaches into is read off the path itself.
    float next (double dt, const StepKernel& kernel, float bend = 0.0f) noexcept
    {
        const float d = static_cast<float> (dt);
        if (! primed)
        {
            std::fill (recent, recent + length, d); // as if the note had always run at this pitch
            std::fill (bends, bends + length, 0.0f);
            primed = true;
            steadyFor = 0;
        }
        else if (d == recent[newest] && bend == 0.0f && steadyFor >= length)
        {
            return steadyLag; // a held pitch: the same sum as before, without summing
        }
        float lag = 0.0f;
        int i = newest;
        for (int j = 0; j < kernel.delayWhole; ++j, i = (i + length - 1) & (length - 1))
            lag += recent[i];
        lag += kernel.delayFraction * recent[i] + bends[i];
        steadyFor = d == recent[newest] && bend == 0.0f ? steadyFor + 1 : 0;
        steadyLag = lag;
        newest = (newest + 1) & (length - 1);
        recent[newest] = d;
        bends[newest] = bend;
        return lag;
    }
};

struct BandLimitedOscillators
{
    StepResiduals mainSteps, subSteps;
    RampLag mainLag, subLag;
    double lastMainIncrement = 0.0; // the main oscillator's increment in the sample before
    bool mainLagPrimed = false;     // whether lastMainIncrement belongs to this note's run
    const StepKernel* kernel = &StepKernel::get();
    StepAdder addStep = &addStepPlain;

    void clear() noexcept
    {
        mainSteps.clear();
        subSteps.clear();
        mainLag.primed = false;
        subLag.primed = false;
        mainLagPrimed = false;
    }

    // The part of the sample period after a jump at phase edge, crossed between p and p + dt.
    static float after (double edge, double p, double dt) noexcept
    {
        return static_cast<float> (std::clamp (1.0 - (edge - p) / dt, 0.0, 1.0));
    }

    // The same for the main oscillator under frequency modulation, whose increment changes from
    // one sample to the next: the phase inside the sample follows the increment's slope (dt the
    // sample's mean, rising by dt - previous a sample) rather than a straight line. Taking it
    // straight would misplace each jump by a part of a sample that depends on where the samples
    // fall, which is heard as noise beside the harmonics; most of all where a sub saw at full depth
    // brings the main oscillator to a standstill, which it does right at the main saw's jump (the
    // sub's wrap and the main's fall together). The caller has seen the edge lie between p and
    // p + dt, so the curve crosses it once inside the sample.
    static float afterCurved (double edge, double p, double dt, double previous) noexcept
    {
        // phase (f) = p + (dt - c) f + c f², f from 0 to 1
        const double c = 0.5 * (dt - previous);
        const double b = dt - c;
        const double k = p - edge;
        double f;
        if (std::abs (c) < 1.0e-9 * std::abs (b))
        {
            f = -k / b;
        }
        else
        {
            const double discriminant = std::max (0.0, b * b - 4.0 * c * k);
            const double q = -0.5 * (b + std::copysign (std::sqrt (discriminant), b));
            const double r1 = q / c;
            const double r2 = q != 0.0 ? k / q : r1;
            // The root inside the sample (the other lies outside it, or both coincide).
            f = (r1 >= 0.0 && r1 <= 1.0) ? r1 : r2;
        }
        return static_cast<float> (std::clamp (1.0 - f, 0.0, 1.0));
    }

    // The saw's ramp at phase p, lagging it as the steps do.
    static float sawRamp (double p, float lag) noexcept
    {
        return 2.0f * static_cast<float> (p) - 1.0f - 2.0f * lag;
    }

    // High lets strong sub FM run the main oscillator backwards for a moment (at 100 % a sub that
    // overshoots below -1 asks for it): stopping it instead would take the main oscillator's phase
    // out of step with the sub, so the sound would no longer repeat once per sub cycle. Both ways at
    // most 0.45 cycles a sample.
    static double signedIncrement (double increment) noexcept { return std::clamp (increment, -0.45, 0.45); }

    // MainOscillator::process in High quality, on the main oscillator's own phase.
    // curved: the increment is frequency-modulated (see afterCurved); without modulation the
    // jumps are placed on straight lines, as the voice's vector form places them.
    float main (MainOscillator& osc, double increment, bool square, bool curved = false) noexcept
    {
        const double dt = signedIncrement (increment);
        const double p = osc.phase;
        const double e = p + dt;
        const float lag = mainLag.next (dt, *kernel);
        const float naive = square ? (p < 0.5 ? 1.0f : -1.0f) : sawRamp (p, lag);
        const float out = naive + mainSteps.take();
        mainJumps (p, dt, square, curved);
        lastMainIncrement = dt;
        osc.phase = e - std::floor (e);
        return out;
    }

    // The jumps inside the sample that starts at phase p: the wrap (the saw falls by 2, the
    // square rises by 2) and the square's fall in mid-cycle; running backwards, the same edges
    // crossed the other way, with the opposite jumps.
    void mainJumps (double p, double dt, bool square, bool curved) noexcept
    {
        const double previous = mainLagPrimed && curved ? lastMainIncrement : dt;
        mainLagPrimed = true;
        if (dt > 0.0)
        {
            if (p + dt >= 1.0)
                addStep (mainSteps.next(), afterCurved (1.0, p, dt, previous), square ? 2.0f : -2.0f, *kernel);
            if (square && p < 0.5 && 0.5 <= p + dt)
                addStep (mainSteps.next(), afterCurved (0.5, p, dt, previous), -2.0f, *kernel);
        }
        else if (dt < 0.0)
        {
            if (p + dt < 0.0)
                addStep (mainSteps.next(), afterCurved (0.0, p, dt, previous), square ? -2.0f : 2.0f, *kernel);
            if (square && p + dt < 0.5 && 0.5 <= p)
                addStep (mainSteps.next(), afterCurved (0.5, p, dt, previous), 2.0f, *kernel);
        }
    }

    // SubOscillator::process in High quality. The sine is as in Standard.
    SubOscillator::Output sub (SubOscillator& osc, double increment, int32_t shape, double mainPhase,
                               double ratio) noexcept
    {
        osc.takeLock (mainPhase, ratio);

        const double dt = limitedIncrement (increment);
        const double p = osc.phase;
        const float v = static_cast<float> (p);
        const float owed = subSteps.take();
        const float lag = subLag.next (dt, *kernel);

        // width: where the pulse falls (0 for the saw, which only jumps at the wrap); rise: the
        // jump at the wrap, fall the one at width.
        double width = 0.0;
        float rise = 0.0f;
        SubOscillator::Output out;
        switch (shape)
        {
            case subSine:
                out = SubOscillator::sine (v);
                break;
            case subTriangle:
                // The ramps at the phase lagging as the corners do, and a band-limited corner
                // wherever the slope turns (by -8 x dt at a quarter, +8 x dt at three quarters).
                {
                    const double lagged = p - static_cast<double> (lag);
                    out = SubOscillator::triangle (static_cast<float> (lagged - std::floor (lagged)));
                    if (dt > 0.0)
                        for (const double corner : { 0.25, 0.75, 1.25 })
                            if (p < corner && corner <= p + dt)
                                addCornerPlain (subSteps.next(), after (corner, p, dt),
                                                static_cast<float> ((corner == 0.75 ? 8.0 : -8.0) * dt), *kernel);
                }
                break;
            case subSaw:
                out = { sawRamp (p, lag), 1.0f };
                rise = -2.0f;
                break;
            case subPulse25:
                // +1.5 / -0.5 once its mean is gone, scaled to the square's RMS.
                out = { (p < 0.25 ? 1.5f : -0.5f) / 1.5f, 1.0f };
                width = 0.25;
                rise = 2.0f / 1.5f;
                break;
            case subSquare:
            default:
                out = { p < 0.5 ? 1.0f : -1.0f, 0.5774f };
                width = 0.5;
                rise = 2.0f;
                break;
        }
        out.w += owed;

        if (dt > 0.0 && rise != 0.0f)
        {
            if (p + dt >= 1.0)
                addStep (subSteps.next(), after (1.0, p, dt), rise, *kernel);
            if (width > 0.0 && p < width && width <= p + dt)
                addStep (subSteps.next(), after (width, p, dt), -rise, *kernel);
        }

        modulatorPhase = p - static_cast<double> (lag);
        modulatorPhase -= std::floor (modulatorPhase);
        modulatorIncrement = dt;

        const double next = p + dt;
        osc.phase = next - std::floor (next);
        return out;
    }

    // Where the sub's naive shape stood in the last sample sub() made (its phase lagging as the
    // band-limited sub's steps do), and how far it moved in it.
    double modulatorPhase = 0.0;
    double modulatorIncrement = 0.0;

    // The naive sub shapes that jump (saw, 25 % pulse, square) at phase q, and their jumps.
    static double modulatorValue (int32_t shape, double q) noexcept
    {
        if (shape == subSaw)
            return 2.0 * q - 1.0;
        if (shape == subPulse25)
            return q < 0.25 ? 1.0 : -1.0 / 3.0;
        return q < 0.5 ? 1.0 : -1.0;
    }

    // MainOscillator::process in High quality, frequency-modulated by a sub that jumps. The
    // modulator is the sub's naive shape, lagging as the band-limited sub does, not the
    // band-limited sub itself: its ripple after each jump would bring the main oscillator to a
    // standstill and back across its own jump at almost no speed (a sub saw at full depth does so
    // right at the main saw's jump), where no sample-by-sample estimate of the crossing holds.
    // Between the modulator's jumps the main phase is then exactly a parabola (a line for the pulse
    // and the square), so every jump of the main wave is placed where the phase really crosses,
    // and every jump of the modulator, a sudden change of the main saw's slope, gets a
    // band-limited corner. With the depth in 0..1 the phase never runs backwards. Returns false,
    // doing nothing, where this does not hold (a depth beyond 0..1, an increment beyond 0.45).
    bool mainModulated (MainOscillator& osc, double base, double depth, int32_t shape, bool square,
                        float& result) noexcept
    {
        if (! (depth >= 0.0 && depth <= 1.0) || ! (base > 0.0))
            return false;
        const double dq = modulatorIncrement;
        const double width = shape == subSaw ? 1.0 : shape == subPulse25 ? 0.25 : 0.5; // the saw: none inside
        const double slope = shape == subSaw ? 2.0 * dq : 0.0;
        if (slope == 0.0 && modulatorPhase + dq < (modulatorPhase < width ? width : 1.0))
        {
            // The pulse or the square holding still all through the sample: a straight line.
            const double dt = base * (1.0 + depth * modulatorValue (shape, modulatorPhase));
            if (! (dt <= 0.45))
                return false;
            result = main (osc, dt, square);
            return true;
        }

        // The pieces of the sample between the modulator's jumps: (start, length, value at start,
        // jump at the end).
        struct Piece
        {
            double start, length, value, jump;
        };
        Piece pieces[4];
        int count = 0;
        double q = modulatorPhase, s = 0.0, advance = 0.0;
        while (count < 4)
        {
            const double edge = q < width && width < 1.0 ? width : 1.0;
            const double value = modulatorValue (shape, q);
            if (q + (1.0 - s) * dq < edge) // most samples: no jump of the modulator in what is left
            {
                const double length = 1.0 - s;
                pieces[count++] = { s, length, value, 0.0 };
                advance += length + depth * (value * length + 0.5 * slope * length * length);
                break;
            }
            const double toEdge = (edge - q) / dq;
            const double length = std::min (toEdge, 1.0 - s);
            const bool jumps = toEdge < 1.0 - s;
            const double after = jumps ? modulatorValue (shape, edge >= 1.0 ? 0.0 : edge) : value;
            const double jump = jumps ? after - (value + slope * length) : 0.0;
            pieces[count++] = { s, length, value, jump };
            advance += length + depth * (value * length + 0.5 * slope * length * length);
            if (! jumps)
                break;
            s += length;
            q = edge >= 1.0 ? 0.0 : edge;
        }
        const double dt = base * advance;
        if (! (dt >= 0.0 && dt <= 0.45))
            return false;

        // The lag reads the phase (1 - delayFraction) of the way through this sample, which lies
        // off the straight line where the path turns: at a corner, or along the saw's parabola.
        float bend = 0.0f;
        if (count > 1 || slope != 0.0)
        {
            const double at = 1.0 - static_cast<double> (kernel->delayFraction);
            double reached = 0.0;
            for (int i = 0; i < count; ++i)
            {
                const double x = std::clamp (at - pieces[i].start, 0.0, pieces[i].length);
                reached += x + depth * (pieces[i].value * x + 0.5 * slope * x * x);
            }
            bend = static_cast<float> (at * dt - base * reached);
        }

        const double p = osc.phase;
        const float lag = mainLag.next (dt, *kernel, bend);
        const float naive = square ? (p < 0.5 ? 1.0f : -1.0f) : sawRamp (p, lag);
        result = naive + mainSteps.take();

        double phase = p;
        for (int i = 0; i < count; ++i)
        {
            const auto& piece = pieces[i];
            // phase (x) = phase + base (x + depth (value x + slope x² / 2)), x from 0 to length
            const double a = 0.5 * base * depth * slope;
            const double b = base * (1.0 + depth * piece.value);
            const double end = phase + b * piece.length + a * piece.length * piece.length;
            for (const double edge : { 0.5, 1.0 })
            {
                if (edge == 0.5 && ! square)
                    continue;
                if (phase < edge && edge <= end)
                {
                    const double k = phase - edge; // a x² + b x + k = 0, the root in 0..length
                    double x;
                    if (a == 0.0)
                        x = b > 0.0 ? -k / b : 0.0;
                    else
                    {
                        const double discriminant = std::max (0.0, b * b - 4.0 * a * k);
                        x = -2.0 * k / (b + std::sqrt (discriminant));
                    }
                    x = std::clamp (x, 0.0, piece.length);
                    addStep (mainSteps.next(), static_cast<float> (1.0 - (piece.start + x)),
                             edge == 1.0 ? (square ? 2.0f : -2.0f) : -2.0f, *kernel);
                }
            }
            if (piece.jump != 0.0 && ! square)
                addCornerPlain (mainSteps.next(), static_cast<float> (1.0 - (piece.start + piece.length)),
                                static_cast<float> (2.0 * base * depth * piece.jump), *kernel);
            phase = end;
        }
        mainLagPrimed = true;
        lastMainIncrement = dt;
        osc.phase = phase - std::floor (phase);
        return true;
    }

    // oscillatorMix in High quality.
    float mix (MainOscillator& mainOsc, SubOscillator& subOsc, double base, float fenv, const VoiceParams& p) noexcept
    {
        const double ratio = static_cast<double> (p.subRatio);
        const float fmDepth = p.subFmDepth * (p.subFmEnvAmount * fenv + (1.0f - p.subFmEnvAmount));

        if (p.subGain == 0.0f && fmDepth == 0.0f)
        {
            subOsc.advance (ratio * base, mainOsc.phase, ratio);
            subSteps.clear(); // a silent sub owes nothing when it is heard again
            subLag.primed = false;
            return main (mainOsc, base, p.squareWave != 0);
        }

        const SubOscillator::Output s = sub (subOsc, ratio * base, p.subWaveIndex, mainOsc.phase, ratio);
        const bool jumps = p.subWaveIndex == subSaw || p.subWaveIndex == subPulse25 || p.subWaveIndex == subSquare;
        float modulated = 0.0f;
        if (jumps && fmDepth != 0.0f
            && mainModulated (mainOsc, base, static_cast<double> (fmDepth), p.subWaveIndex, p.squareWave != 0, modulated))
            return modulated + s.A * s.w * p.subGain;
        // The sine, triangle and saw sweep the increment smoothly; the square's and the pulse's
        // increments stand still between their edges, where a slope would only mislead.
        const bool sweeping = p.subWaveIndex == subSine || p.subWaveIndex == subTriangle || p.subWaveIndex == subSaw;
        const float mainOut = main (mainOsc, static_cast<double> (1.0f + fmDepth * s.w) * base, p.squareWave != 0,
                                    sweeping && fmDepth != 0.0f);
        return mainOut + s.A * s.w * p.subGain;
    }
};
