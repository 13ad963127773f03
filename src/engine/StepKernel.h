#pragma once

// The band-limited step the High quality oscillators place at every jump of their waveforms: a
// minimum-phase step, so it starts exactly at the jump and needs no look-ahead (the oscillators
// add no delay and notes keep their timing), tabulated as its residual, the band-limited step
// minus the ideal one, at the sample times after the jump.
//
// Its magnitude response is the two-point polynomial step's own (sinc^2 of the frequency over the
// sample rate) times a steep low-pass that is flat far past 5 kHz and at least 100 dB down from
// the Nyquist frequency on. Below 5 kHz the High waveforms therefore have the very harmonic levels
// of the Standard ones, and above it they lose only what would fold back.
struct StepKernel
{
    static constexpr int taps = 48;     // samples after the jump that carry a residual
    static constexpr int phases = 256;  // fractional positions tabulated per sample

    // rows[k][i]: the residual i samples after the first sample that follows the jump, for a jump
    // k / phases of a sample period before that sample; slopes[k] = rows[k + 1] - rows[k], for
    // linear interpolation between rows.
    alignas (32) float rows[phases + 1][taps];
    alignas (32) float slopes[phases][taps];

    // The same for a corner, a unit change of slope per sample (the step's running integral): the
    // band-limited corner minus the ideal one delayed by the step's own lag, so that it ends at zero
    // and a ramp lagging its phase as the saws' do stays with it. For the sub's triangle.
    alignas (32) float cornerRows[phases + 1][taps];
    alignas (32) float cornerSlopes[phases][taps];

    // How far, in samples, the step lags the ideal one at low frequencies (minus the integral of
    // the residual), as whole samples and a fraction. The saws' ramps lag their phase by as much,
    // so that ramp and steps stay together: otherwise every jump would leave a mean behind, a DC
    // of 2 x delay x increment.
    float delay = 0.0f;
    int delayWhole = 0;
    float delayFraction = 0.0f;

    // Built once per process on first use (at prepare, never in the audio thread's first call).
    static const StepKernel& get();
};
