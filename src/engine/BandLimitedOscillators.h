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
    int newest = 0;
    bool primed = false;
    int steadyFor = 0;   // how many samples before this one had the newest increment
    float steadyLag = 0.0f;

    // The lag for the sample about to start; then records its increment.
    float next (double dt, const StepKernel& kernel) noexcept
    {
        const float d = static_cast<float> (dt);
        if (! primed)
        {
            std::fill (recent, recent + length, d); // as if the note had always run at this pitch
            primed = true;
            steadyFor = 0;
        }
        else if (d == recent[newest] && steadyFor >= length)
        {
            return steadyLag; // a held pitch: the same sum as before, without summing
        }
        float lag = 0.0f;
        int i = newest;
        for (int j = 0; j < kernel.delayWhole; ++j, i = (i + length - 1) & (length - 1))
            lag += recent[i];
        lag += kernel.delayFraction * recent[i];
        steadyFor = d == recent[newest] ? steadyFor + 1 : 0;
        steadyLag = lag;
        newest = (newest + 1) & (length - 1);
        recent[newest] = d;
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

        const double next = p + dt;
        osc.phase = next - std::floor (next);
        return out;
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
        // The sine, triangle and saw sweep the increment smoothly; the square's and the pulse's
        // increments stand still between their edges, where a slope would only mislead.
        const bool sweeping = p.subWaveIndex == subSine || p.subWaveIndex == subTriangle || p.subWaveIndex == subSaw;
        const float mainOut = main (mainOsc, static_cast<double> (1.0f + fmDepth * s.w) * base, p.squareWave != 0,
                                    sweeping && fmDepth != 0.0f);
        return mainOut + s.A * s.w * p.subGain;
    }
};
