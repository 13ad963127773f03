#include "fx/DistortionStage.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace
{
bool isPositiveZeroBits (float x) noexcept { return juce::readUnaligned<uint32_t> (&x) == 0; }

// The High form's steep half-band: its transition, as a fraction of the host rate.
constexpr float outerTransition = 0.02f;

// What a drive sets, for every mode but the crusher: the input gain's exponent of ten (36 dB at
// full drive) and the level compensation, read between the mode's table entries.
struct DriveCurve
{
    float gainExponent;
    float compensation;
};

DriveCurve driveCurve (const float* compensationRow, float drive) noexcept
{
    const float p = 32.0f * std::clamp (drive, 0.0f, 1.0f);
    const int i = std::min ((int) p, 31);
    return { 36.0f * drive / 20.0f, compensationRow[i] + (p - (float) i) * (compensationRow[i + 1] - compensationRow[i]) };
}
} // namespace

DistortionStage::DistortionStage() = default;
DistortionStage::~DistortionStage() = default;

void DistortionStage::prepare (double sampleRate, int maximumBlockSize)
{
    baseRate = sampleRate;
    maxChunk = std::max (1, maximumBlockSize);
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) maxChunk);

    useFastForms = ! usePlainForms && fastOversampler.prepare (maxChunk);
    if (useFastForms)
    {
        kernels = &ShaperKernels::best();
        const auto numUp = (size_t) (2 * maxChunk);
        for (auto* v : { &gainScratch, &compScratch, &mixScratch, &shapedScratch[0], &shapedScratch[1] })
            v->assign (numUp, 0.0f);
    }

    osRate = 2.0 * sampleRate;
    const int rampSteps = (int) std::floor (0.03 * osRate);
    driveSmoother.reset (rampSteps);
    mixSmoother.reset (rampSteps);
    driveSmoother.setCurrentAndTargetValue (driveSmoother.getTargetValue());
    mixSmoother.setCurrentAndTargetValue (mixSmoother.getTargetValue());

    dcCoef = (float) std::exp (-juce::MathConstants<double>::twoPi * 12.0 / osRate);

    // The steep half-band passes the band to 0.49 of the host rate and stops it from 0.51 on; the
    // short one only has to keep the images at three times the band's edge away.
    highRate = 4.0 * sampleRate;
    highDcCoef = (float) std::exp (-juce::MathConstants<double>::twoPi * 12.0 / highRate);
    highReady = useFastForms && outerHalfBand.design (outerTransition, -110.0f) && innerHalfBand.design (0.5f, -110.0f);
    if (highReady)
    {
        for (int c = 0; c < 2; ++c)
        {
            fourTimesScratch[c].assign ((size_t) (4 * maxChunk), 0.0f);
            fadeInput[c].assign ((size_t) maxChunk, 0.0f);
        }
        for (auto* v : { &highGain, &highComp, &highMix, &highShaped })
            v->assign ((size_t) (4 * maxChunk), 0.0f);
    }
    fadeLength = std::max (1, (int) std::lround (0.005 * sampleRate));
    fadeRemaining = 0;
    highForm = highReady && wantsHigh;

    buildCompensationTable();
    reset();
}

void DistortionStage::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();
    fastOversampler.reset();
    channel[0] = {};
    channel[1] = {};
    resetHigh();
    fadeRemaining = 0;
}

void DistortionStage::resetHigh() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        outerUp[c] = outerDown[c] = {};
        innerUp[c] = innerDown[c] = {};
        highChannel[c] = {};
        highClipPrevious[c] = 0.0;
    }
}

bool DistortionStage::highAtRest (int c) const noexcept
{
    return outerUp[c].isAtRest() && innerUp[c].isAtRest() && innerDown[c].isAtRest() && outerDown[c].isAtRest()
           && isPositiveZeroBits (highChannel[c].dcOut) && isPositiveZeroBits (highChannel[c].toneState);
}

// Each shaping mode is measured with a 110 Hz sine of peak 0.3 (always at 96 kHz, so the table is
// the same whatever the host rate) at 33 drive steps from 0 to 36 dB; the entry is the gain that
// brings the DC-free output back to the input's RMS level.
void DistortionStage::buildCompensationTable() noexcept
{
    constexpr int numTestSamples = 4096;
    std::vector<double> x ((size_t) numTestSamples), y ((size_t) numTestSamples);
    double sumX2 = 0.0;
    for (int k = 0; k < numTestSamples; ++k)
    {
        x[(size_t) k] = 0.3 * std::sin ((double) k * juce::MathConstants<double>::twoPi * 110.0 / 96000.0);
        sumX2 += x[(size_t) k] * x[(size_t) k];
    }

    for (int j = 0; j < driveSteps; ++j)
    {
        levelCompensation[off][j] = 1.0f;
        levelCompensation[crush][j] = 1.0f;
    }

    for (int m = overdrive; m <= rectify; ++m)
    {
        for (int j = 0; j < driveSteps; ++j)
        {
            const double gain = std::pow (10.0, ((double) j / 32.0) * 36.0 / 20.0);
            double sumY = 0.0;
            for (int k = 0; k < numTestSamples; ++k)
            {
                y[(size_t) k] = shape (m, gain * x[(size_t) k]);
                sumY += y[(size_t) k];
            }
            const double mean = sumY / (double) numTestSamples;
            double sumDev = 0.0;
            for (int k = 0; k < numTestSamples; ++k)
                sumDev += (y[(size_t) k] - mean) * (y[(size_t) k] - mean);

            const double ratio = std::sqrt (sumDev / std::max (sumX2, 1e-12));
            const double entry = 1.0 / std::max (ratio, 1e-6);
            levelCompensation[m][j] = (float) std::clamp (entry, 0.05, 4.0);
        }
    }
}

DistortionStage::DriveControls DistortionStage::controlsFor (int mode, float drive) const noexcept
{
    DriveControls c;
    if (mode == crush)
    {
        const float bits = 16.0f - 13.0f * drive;
        c.crushScale = std::exp2 (bits);
        c.holdPeriod = 1.0f + 39.0f * (drive * drive);
        return c;
    }

    const auto curve = driveCurve (levelCompensation[std::clamp (mode, 0, numModes - 1)], drive);
    c.inputGain = std::pow (10.0f, curve.gainExponent);
    c.compensation = curve.compensation;
    return c;
}

namespace
{
// The per-sample work at the oversampled rate, one instantiation per mode so that the mode switch
// leaves the inner loop. The drive-derived controls are recomputed only when the smoothed drive
// actually changes: while it rests, the power of ten (and Crush's exp2) is evaluated once per chunk
// instead of once per sample and channel, with the very same results.
template <int Mode, int Channels>
void shapeOversampled (DistortionStage& d, float* const* data, size_t numUp, float toneCoef) noexcept
{
    float lastDrive = std::numeric_limits<float>::quiet_NaN();
    DistortionStage::DriveControls controls;
    const float dcCoef = d.dcCoef;

    for (size_t n = 0; n < numUp; ++n)
    {
        const float drive = d.driveSmoother.getNextValue();
        const float mix = d.mixSmoother.getNextValue();
        if (! (drive == lastDrive))
        {
            controls = d.controlsFor (Mode, drive);
            lastDrive = drive;
        }

        for (int c = 0; c < Channels; ++c)
        {
            auto& ch = d.channel[c];
            const float x = data[c][n];

            float w;
            if constexpr (Mode == DistortionStage::crush)
                w = DistortionStage::crushSample (ch, x, controls);
            else
                w = controls.compensation * DistortionStage::shape (Mode, x * controls.inputGain);

            const float y = dcCoef * ch.dcOut + (w - ch.dcPrevIn);
            ch.dcPrevIn = w;
            ch.dcOut = y;

            ch.toneState = toneCoef * ch.toneState + (1.0f - toneCoef) * y;
            data[c][n] = x + mix * (ch.toneState - x);
        }
    }
}
} // namespace

template <int Channels>
void DistortionStage::processChunk (float* const* channels, int numSamples, int mode, float toneCoef) noexcept
{
    juce::dsp::AudioBlock<float> block (channels, (size_t) Channels, (size_t) numSamples);
    auto up = oversampler->processSamplesUp (juce::dsp::AudioBlock<const float> (block));

    float* upData[(size_t) Channels];
    for (int c = 0; c < Channels; ++c)
        upData[c] = up.getChannelPointer ((size_t) c);
    const size_t numUp = up.getNumSamples();

    switch (mode)
    {
        case overdrive: shapeOversampled<overdrive, Channels> (*this, upData, numUp, toneCoef); break;
        case tube:      shapeOversampled<tube, Channels> (*this, upData, numUp, toneCoef); break;
        case fuzz:      shapeOversampled<fuzz, Channels> (*this, upData, numUp, toneCoef); break;
        case hardClip:  shapeOversampled<hardClip, Channels> (*this, upData, numUp, toneCoef); break;
        case foldback:  shapeOversampled<foldback, Channels> (*this, upData, numUp, toneCoef); break;
        case rectify:   shapeOversampled<rectify, Channels> (*this, upData, numUp, toneCoef); break;
        case crush:     shapeOversampled<crush, Channels> (*this, upData, numUp, toneCoef); break;
        default: break;
    }

    oversampler->processSamplesDown (block);
}

namespace
{
bool isPositiveZero (float x) noexcept { return juce::readUnaligned<uint32_t> (&x) == 0; }

bool allPositiveZero (const float* x, int n) noexcept
{
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
        bits |= juce::readUnaligned<uint32_t> (x + i);
    return bits == 0;
}
} // namespace

// The fast form of a chunk: the same oversampling filters, the shapes for the whole chunk in vector
// form, then the DC blocker, tone and mix, which feed back sample by sample, in the plain order.
template <int Channels>
#if defined(__GNUC__) && ! defined(__clang__)
// Packing the filters' independent sections into vectors costs shuffles on their feedback chains.
__attribute__ ((optimize ("no-tree-slp-vectorize")))
#endif
void DistortionStage::processChunkFast (float* const* channels, int numSamples, int mode, float toneCoef) noexcept
{
    const auto numUp = (size_t) (2 * numSamples);
    float* up[(size_t) Channels];
    bool silentInput[(size_t) Channels];
    for (int c = 0; c < Channels; ++c)
    {
        silentInput[c] = allPositiveZero (channels[c], numSamples);
        fastOversampler.processUp (c, channels[c], numSamples);
        up[c] = fastOversampler.upsampled (c);
    }

    if (mode == crush)
    {
        shapeOversampled<crush, Channels> (*this, up, numUp, toneCoef);
    }
    else
    {
        float* gain = gainScratch.data();
        float* comp = compScratch.data();
        if (! driveSmoother.isSmoothing())
        {
            const auto controls = controlsFor (mode, driveSmoother.getNextValue());
            std::fill (gain, gain + numUp, controls.inputGain);
            std::fill (comp, comp + numUp, controls.compensation);
        }
        else
        {
            const float* row = levelCompensation[mode];
            for (size_t n = 0; n < numUp; ++n)
            {
                const auto curve = driveCurve (row, driveSmoother.getNextValue());
                gain[n] = curve.gainExponent;
                comp[n] = curve.compensation;
            }
            kernels->powTen (gain, gain, numUp);
        }

        const bool mixMoving = mixSmoother.isSmoothing();
        float* mixes = mixScratch.data();
        const float steadyMix = mixMoving ? 0.0f : mixSmoother.getNextValue();
        if (mixMoving)
            for (size_t n = 0; n < numUp; ++n)
                mixes[n] = mixSmoother.getNextValue();

        for (int c = 0; c < Channels; ++c)
            kernels->shape (mode, up[c], gain, comp, shapedScratch[c].data(), numUp);

        // The DC blocker, tone and mix, and the downward filters in the same loop: their feedback
        // chains then run side by side instead of one after the other. The two one-poles step two
        // oversampled samples at a time (y2 = c² y0 + (c d1 + d2)), which halves the length of
        // their feedback chains and rounds a little differently from one step at a time.
        const float oneMinusTone = 1.0f - toneCoef;
        const float dcCoef2 = dcCoef * dcCoef;
        const float toneCoef2 = toneCoef * toneCoef;
        const float toneCoefGain = toneCoef * oneMinusTone;
        for (int c = 0; c < Channels; ++c)
        {
            auto& ch = channel[c];
            const float* data = up[c];
            const float* shaped = shapedScratch[c].data();
            float* out = channels[c];
            auto down = fastOversampler.beginDown (c);
            float dcPrevIn = ch.dcPrevIn, dcOut = ch.dcOut, toneState = ch.toneState;
            for (int i = 0; i < numSamples; ++i)
            {
                const size_t n = (size_t) (2 * i);
                const float w1 = shaped[n], w2 = shaped[n + 1];
                const float d1 = w1 - dcPrevIn, d2 = w2 - w1;
                const float y1 = dcCoef * dcOut + d1;
                const float y2 = dcCoef2 * dcOut + (dcCoef * d1 + d2);
                const float t1 = toneCoef * toneState + oneMinusTone * y1;
                const float t2 = toneCoef2 * toneState + (toneCoefGain * y1 + oneMinusTone * y2);
                dcPrevIn = w2;
                dcOut = y2;
                toneState = t2;

                const float x1 = data[n], x2 = data[n + 1];
                const float m1 = mixMoving ? mixes[n] : steadyMix;
                const float m2 = mixMoving ? mixes[n + 1] : steadyMix;
                out[i] = down.step (x1 + m1 * (t1 - x1), x2 + m2 * (t2 - x2));
            }
            fastOversampler.endDown (c, down);
            // In silence, a DC blocker and tone that have decayed below the tail floor are ended:
            // rounding differently from the plain form must not make them outlast its tails.
            if (silentInput[c] && std::abs (dcOut) < tailFloor && std::abs (toneState) < tailFloor)
                dcOut = toneState = 0.0f;
            ch.dcPrevIn = dcPrevIn;
            ch.dcOut = dcOut;
            ch.toneState = toneState;
        }
        return;
    }

    for (int c = 0; c < Channels; ++c)
        fastOversampler.processDown (c, channels[c], numSamples);
}

// The hard clip's corners make harmonics that fall off only as 1/n²: even at four times the rate
// the ones folding back would be heard. The clip is taken as the mean of the clipped line over
// each sample step, the difference of its antiderivative (x²/2 inside, |x| − 1/2 outside) over
// the step's length, which removes most of what would fold, for half a sample of delay at four
// times the rate. In double: the difference of two nearby antiderivative values cancels digits.
namespace
{
void hardClipAntiderivative (const float* x, const float* gain, const float* comp, float* w, size_t n,
                             double& previous) noexcept
{
    auto antiderivative = [] (double e) { return std::abs (e) <= 1.0 ? 0.5 * e * e : std::abs (e) - 0.5; };
    double e0 = previous;
    double f0 = antiderivative (e0);
    for (size_t i = 0; i < n; ++i)
    {
        const double e1 = (double) x[i] * (double) gain[i];
        const double f1 = antiderivative (e1);
        const double d = e1 - e0;
        const double y = std::abs (d) > 1.0e-6 ? (f1 - f0) / d : std::clamp (0.5 * (e0 + e1), -1.0, 1.0);
        w[i] = comp[i] * (float) y;
        e0 = e1;
        f0 = f1;
    }
    previous = e0;
}
} // namespace

// The High form of a chunk: up twice (the steep half-band, then the short one), the shapes at four
// times the rate, the DC blocker, tone and mix there too, and down the same way. The drive and mix
// move at twice the rate as in Standard (their ramps keep their lengths); each of their values holds
// for two samples here.
template <int Channels, int Factor>
#if defined(__GNUC__) && ! defined(__clang__)
// Packing the filters' independent sections into vectors costs shuffles on their feedback chains.
__attribute__ ((optimize ("no-tree-slp-vectorize")))
#endif
void DistortionStage::processChunkHigh (float* const* channels, int numSamples, int mode, float toneHz) noexcept
{
    constexpr int perTwice = Factor / 2;    // samples at the shaper's rate per sample at twice the rate
    const int numTwice = 2 * numSamples;
    const auto numUp = (size_t) (Factor * numSamples);
    bool silentInput[(size_t) Channels];
    for (int c = 0; c < Channels; ++c)
    {
        silentInput[c] = allPositiveZero (channels[c], numSamples);
        auto outer = outerUp[c];
        auto inner = innerUp[c];
        const float* in = channels[c];
        float* up = fourTimesScratch[c].data();
        for (int i = 0; i < numSamples; ++i)
        {
            float a, b;
            outerHalfBand.up (outer, in[i], a, b);
            if constexpr (Factor == 4)
            {
                innerHalfBand.up (inner, a, up[4 * i], up[4 * i + 1]);
                innerHalfBand.up (inner, b, up[4 * i + 2], up[4 * i + 3]);
            }
            else
            {
                up[2 * i] = a;
                up[2 * i + 1] = b;
            }
        }
        outer.snap();
        inner.snap();
        outerUp[c] = outer;
        innerUp[c] = inner;
    }

    float* gain = highGain.data();
    float* comp = highComp.data();
    float* mixes = highMix.data();
    if (! driveSmoother.isSmoothing())
    {
        const auto controls = controlsFor (mode, driveSmoother.getNextValue());
        std::fill (gain, gain + numUp, controls.inputGain);
        std::fill (comp, comp + numUp, controls.compensation);
    }
    else
    {
        const float* row = levelCompensation[mode];
        for (int k = 0; k < numTwice; ++k)
        {
            const auto curve = driveCurve (row, driveSmoother.getNextValue());
            for (int h = 0; h < perTwice; ++h)
            {
                gain[perTwice * k + h] = curve.gainExponent;
                comp[perTwice * k + h] = curve.compensation;
            }
        }
        kernels->powTen (gain, gain, numUp);
    }
    for (int k = 0; k < numTwice; ++k)
    {
        const float m = mixSmoother.getNextValue();
        for (int h = 0; h < perTwice; ++h)
            mixes[perTwice * k + h] = m;
    }

    // The DC blocker and tone step two samples at a time, as in the fast form of Standard.
    const double shaperRate = baseRate * Factor;
    const float toneCoef = (float) std::exp (-juce::MathConstants<double>::twoPi * (double) toneHz / shaperRate);
    const float oneMinusTone = 1.0f - toneCoef;
    const float dc = Factor == 4 ? highDcCoef : dcCoef;
    const float dc2 = dc * dc;
    const float toneCoef2 = toneCoef * toneCoef, toneCoefGain = toneCoef * oneMinusTone;
    float* shaped = highShaped.data();
    for (int c = 0; c < Channels; ++c)
    {
        const float* data = fourTimesScratch[c].data();
        if (mode == hardClip)
            hardClipAntiderivative (data, gain, comp, shaped, numUp, highClipPrevious[c]);
        else
            kernels->shape (mode, data, gain, comp, shaped, numUp);

        auto& ch = highChannel[c];
        float dcPrevIn = ch.dcPrevIn, dcOut = ch.dcOut, toneState = ch.toneState;
        auto inner = innerDown[c];
        auto outer = outerDown[c];
        float* out = channels[c];
        for (int i = 0; i < numSamples; ++i)
        {
            float z[(size_t) (perTwice * 2)];
            for (int h = 0; h < perTwice; ++h)
            {
                const size_t n = (size_t) (Factor * i + 2 * h);
                const float w1 = shaped[n], w2 = shaped[n + 1];
                const float d1 = w1 - dcPrevIn, d2 = w2 - w1;
                const float y1 = dc * dcOut + d1;
                const float y2 = dc2 * dcOut + (dc * d1 + d2);
                const float t1 = toneCoef * toneState + oneMinusTone * y1;
                const float t2 = toneCoef2 * toneState + (toneCoefGain * y1 + oneMinusTone * y2);
                dcPrevIn = w2;
                dcOut = y2;
                toneState = t2;
                const float x1 = data[n], x2 = data[n + 1];
                const float o1 = x1 + mixes[n] * (t1 - x1), o2 = x2 + mixes[n + 1] * (t2 - x2);
                if constexpr (Factor == 4)
                    z[h] = innerHalfBand.down (inner, o1, o2);
                else
                {
                    z[0] = o1;
                    z[1] = o2;
                }
            }
            out[i] = outerHalfBand.down (outer, z[0], z[1]);
        }
        inner.snap();
        outer.snap();
        innerDown[c] = inner;
        outerDown[c] = outer;
        if (silentInput[c] && std::abs (dcOut) < tailFloor && std::abs (toneState) < tailFloor)
            dcOut = toneState = 0.0f;
        ch.dcPrevIn = dcPrevIn;
        ch.dcOut = dcOut;
        ch.toneState = toneState;
    }
}

// One chunk in the form the quality asks for; during a change of form both run, from the same
// input and the same smoother positions, and the output moves linearly from the old to the new.
template <int Channels>
void DistortionStage::processChunkForms (float* const* channels, int numSamples, int mode, float toneCoef,
                                         float toneHz) noexcept
{
    auto runForm = [&] (bool high, float* const* data) {
        if (high)
            processChunkHigh<Channels, 4> (data, numSamples, mode, toneHz);
        else
            processChunkFast<Channels> (data, numSamples, mode, toneCoef);
    };
    if (fadeRemaining == 0)
    {
        runForm (highForm, channels);
        return;
    }

    const auto driveAtStart = driveSmoother;
    const auto mixAtStart = mixSmoother;
    float* old[(size_t) Channels];
    for (int c = 0; c < Channels; ++c)
    {
        std::copy (channels[c], channels[c] + numSamples, fadeInput[c].data());
        old[c] = fadeInput[c].data();
    }
    runForm (! highForm, old);
    driveSmoother = driveAtStart;
    mixSmoother = mixAtStart;
    runForm (highForm, channels);

    const float step = 1.0f / (float) fadeLength;
    for (int c = 0; c < Channels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = std::min (1.0f, (float) (fadeLength - fadeRemaining + i + 1) * step);
            channels[c][i] = old[c][i] + g * (channels[c][i] - old[c][i]);
        }
    fadeRemaining = std::max (0, fadeRemaining - numSamples);
    if (fadeRemaining == 0)
    {
        // The form faded out starts from rest when it is next asked for.
        if (highForm)
        {
            fastOversampler.reset();
            channel[0] = channel[1] = {};
        }
        else
            resetHigh();
    }
}

bool DistortionStage::isAtRest() const noexcept
{
    if (! useFastForms || fadeRemaining > 0)
        return false;
    for (int c = 0; c < 2; ++c)
        if (! fastOversampler.isAtRest (c) || ! isPositiveZero (channel[c].dcOut) || ! isPositiveZero (channel[c].toneState)
            || (highReady && ! highAtRest (c)))
            return false;
    return true;
}

// Silence into a stage at rest: the oversampler's filters hold +0, the DC blocker's output and the
// tone are +0 and its last input is what the shape makes of silence, so processing would give +0
// everywhere and change no state. Only the smoothers and the Crush counter move on, sample by sample
// as processing moves them.
template <int Channels>
bool DistortionStage::restsThroughSilence (float* const* channels, int numSamples, int mode) noexcept
{
    const bool driveMoving = driveSmoother.isSmoothing();
    float restShape = 0.0f;
    if (mode == rectify)
    {
        // Rectify turns silence into a constant; while the drive ramps, that constant moves.
        if (driveMoving)
            return false;
        const auto controls = controlsFor (mode, driveSmoother.getTargetValue());
        const float zero = 0.0f;
        kernels->shape (mode, &zero, &controls.inputGain, &controls.compensation, &restShape, 1);
    }

    if (fadeRemaining > 0)
        return false;
    for (int c = 0; c < Channels; ++c)
    {
        const auto& ch = highForm ? highChannel[c] : channel[c];
        const bool filtersAtRest = highForm ? highAtRest (c) : fastOversampler.isAtRest (c);
        if (! filtersAtRest || ! isPositiveZero (ch.dcOut) || ! isPositiveZero (ch.toneState)
            || juce::readUnaligned<uint32_t> (&ch.dcPrevIn) != juce::readUnaligned<uint32_t> (&restShape)
            || (mode == crush && ! isPositiveZero (ch.crushHeld)) || ! allPositiveZero (channels[c], numSamples))
            return false;
    }

    const int numUp = 2 * numSamples;
    if (mode == crush && driveMoving)
    {
        for (int n = 0; n < numUp; ++n)
        {
            const auto controls = controlsFor (mode, driveSmoother.getNextValue());
            for (int c = 0; c < Channels; ++c)
                crushSample (channel[c], 0.0f, controls);
        }
    }
    else
    {
        if (mode == crush)
        {
            const auto controls = controlsFor (mode, driveSmoother.getNextValue());
            for (int n = 0; n < numUp; ++n)
                for (int c = 0; c < Channels; ++c)
                    crushSample (channel[c], 0.0f, controls);
        }
        else if (driveMoving)
        {
            for (int n = 0; n < numUp; ++n)
                driveSmoother.getNextValue();
        }
    }
    if (mixSmoother.isSmoothing())
        for (int n = 0; n < numUp; ++n)
            mixSmoother.getNextValue();
    return true;
}

void DistortionStage::process (float* left, float* right, int numSamples, const DistortionSettings& settings) noexcept
{
    float* channels[2] = { left, right };
    processChannels<2> (channels, numSamples, settings);
}

void DistortionStage::processIdenticalChannels (float* left, float* right, int numSamples,
                                                const DistortionSettings& settings) noexcept
{
    float* channels[1] = { left };
    processChannels<1> (channels, numSamples, settings);
    if (right != left && numSamples > 0)
        std::copy (left, left + numSamples, right);
}

template <int Channels>
void DistortionStage::processChannels (float* const* channels, int numSamples, const DistortionSettings& settings) noexcept
{
    const int mode = std::clamp (settings.mode, 0, numModes - 1);
    const float driveTarget = std::clamp (settings.drive + settings.driveOffset, 0.0f, 1.0f);
    const float mixTarget = std::clamp (settings.mix, 0.0f, 1.0f);

    const bool high = highReady && wantsHigh && runsFourTimesInHigh (mode);
    if (mode != currentMode)
    {
        reset();
        currentMode = mode;
        highForm = high;
    }
    else if (high != highForm)
    {
        if (fadeRemaining > 0)
        {
            // Turned back during a change: the way back starts where the output is now.
            fadeRemaining = fadeLength - fadeRemaining;
        }
        else
        {
            // The new form takes over the old one's DC blocker and tone (the same quantities, at
            // another rate), so that an offset the shape makes does not start again from zero.
            for (int c = 0; c < 2; ++c)
            {
                auto& to = high ? highChannel[c] : channel[c];
                const auto& from = high ? channel[c] : highChannel[c];
                to.dcPrevIn = from.dcPrevIn;
                to.dcOut = from.dcOut;
                to.toneState = from.toneState;
            }
            // At rest there is nothing to fade.
            fadeRemaining = isAtRest() ? 0 : fadeLength;
        }
        highForm = high;
    }

    driveSmoother.setTargetValue (driveTarget);
    mixSmoother.setTargetValue (mixTarget);

    if (mode == off)
    {
        driveSmoother.setCurrentAndTargetValue (driveTarget);
        mixSmoother.setCurrentAndTargetValue (mixTarget);
        return;
    }

    // Not prepared yet: nothing to oversample with, so the signal passes unchanged.
    if (oversampler == nullptr || numSamples <= 0)
        return;

    if (useFastForms && skipsSilence && restsThroughSilence<Channels> (channels, numSamples, mode))
        return;

    const float t = std::clamp (settings.tone, 0.0f, 1.0f);
    const float toneHz = std::min (700.0f * std::pow (30.0f, t), (float) (0.45 * osRate));
    const float toneCoef = (float) std::exp (-juce::MathConstants<double>::twoPi * (double) toneHz / osRate);

    // A host block longer than the size it announced is taken in pieces; the oversampler's filters
    // and the smoothers carry their state over, so the result is the same as in one go.
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const int n = std::min (maxChunk, numSamples - start);
        float* pieces[(size_t) Channels];
        for (int c = 0; c < Channels; ++c)
            pieces[c] = channels[c] + start;
        if (useFastForms)
            processChunkForms<Channels> (pieces, n, mode, toneCoef, toneHz);
        else
            processChunk<Channels> (pieces, n, mode, toneCoef);
    }
}
