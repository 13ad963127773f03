#pragma once

#include "engine/VoiceFilter.h"

#include <cmath>
#include <cstdint>

// The High quality's voice filter: the same five modes as VoiceFilter, run at twice the sample
// rate between a half-band interpolator and a half-band decimator, so that what the filters'
// saturation adds above the note's band folds back no lower than the decimator's stop band; then
// the voice's own DC blocker, before the amplifier. Run before the amplifier, the blocker's state
// leaves nothing once the envelope is silent and is reset with the voice.
//
// The half-bands are polyphase allpass pairs (eighteen first-order sections in two branches, the
// elliptic half-band design for a transition of 0.001 of the doubled rate and 100 dB): flat to
// within 1e-9 dB up to 0.2495 of the doubled rate and at least 97 dB down from 0.2505 (22.07 kHz
// at 44.1 kHz). The transition has to be that narrow: what the saturation adds just above the
// plain rate's Nyquist frequency folds to just below it, and a wider one let it through at -88 dB
// of the fundamental. An allpass pair keeps the magnitude; its phase lags like a delay of a few
// samples at low frequencies.
//
// The arithmetic is written once for a value type T: float for the plain form, a SIMD batch of
// voices for the fast form (VoiceKernels); tanh is handed in.
namespace oversampled_filter
{
inline constexpr int sections = 18;
// Even sections form the direct branch, odd ones the delayed branch.
inline constexpr float allpass[sections] = { 3.642598604e-02f, 1.356423777e-01f, 2.729340973e-01f, 4.207027177e-01f,
                                             5.580127563e-01f, 6.737748541e-01f, 7.650573189e-01f, 8.337779001e-01f,
                                             8.838836065e-01f, 9.196256402e-01f, 9.447511532e-01f, 9.622529390e-01f,
                                             9.743915281e-01f, 9.828198268e-01f, 9.887266039e-01f, 9.929650854e-01f,
                                             9.961577342e-01f, 9.987790396e-01f };

// DC blocker corner.
inline constexpr double dcCornerHz = 2.0;

// Everything one voice's High filter keeps between samples, for any T.
template <class T>
struct State
{
    T up[sections];
    T down[sections];
    T delay;
    T z1, z2, z3, z4; // the ladder at twice the rate
    T s1, s2;         // the state-variable filter at twice the rate
    T dc, dc2;        // the DC blocker's two stages' estimates of the offset
};

template <class T>
inline T section (T x, T& v, float a) noexcept
{
    const T y = T (a) * x + v;
    v = x - T (a) * y;
    return y;
}

// One doubled-rate sample of the mode; g is the doubled rate's coefficient.
template <class T, class Tanh>
inline T filterAtTwice (State<T>& s, T x, T g, float res, int32_t mode, Tanh tanh) noexcept
{
    const T one (1.0f);
    if (mode <= filterLp18)
    {
        const T k (mode == filterLp24 ? 4.1f * res : 4.1f * 0.97f * res);
        const T G = g / (one + g);
        const T H = one - G;
        const T G2 = G * G;
        const T G3 = G2 * G;
        const T G4 = G2 * G2;
        const T c1 = H * s.z1;
        const T c2 = H * (G * s.z1 + s.z2);
        const T c3 = H * (G2 * s.z1 + G * s.z2 + s.z3);
        const T S = H * (G3 * s.z1 + G2 * s.z2 + G * s.z3 + s.z4);
        const T in = T (0.22f) * x;
        const T u = tanh (((one + T (0.5f) * k) * in - k * S) / (one + k * G4));
        const T y1 = G * u + c1;
        const T y2 = G2 * u + c2;
        const T y3 = G3 * u + c3;
        const T y4 = G4 * u + S;
        s.z1 = y1 + y1 - s.z1;
        s.z2 = y2 + y2 - s.z2;
        s.z3 = y3 + y3 - s.z3;
        s.z4 = y4 + y4 - s.z4;
        return (mode == filterLp24 ? y4 : y3) * T (1.0f / 0.22f);
    }
    const T kd (2.0f * ((1.0f - res) * 0.95f + 0.025f));
    const T u = tanh (T (0.5f) * x);
    const T h = one / (one + kd * g + g * g);
    const T hp = (u - (kd + g) * s.s1 - s.s2) * h;
    const T bp = s.s1 + g * hp;
    const T lp = s.s2 + g * bp;
    s.s1 = bp + g * hp;
    s.s2 = lp + g * bp;
    return mode == filterLp12 ? T (2.0f) * lp : (mode == filterBp ? T (3.2f) * bp : T (2.0f) * hp);
}

// One output sample: interpolate, filter twice, decimate, take the DC off. g is the plain
// rate's coefficient tan(pi fc / sr), the one Standard uses: half of it at twice the rate is the
// same analogue filter, so below the top octave the response is Standard's (tan(pi fc / 2 sr)
// would put the cutoff at fc exactly, but then a wide-open ladder closes 0.16 dB more at 5 kHz
// than Standard's, whose bilinear warping opens it further). dcShare is
// 1 - exp(-2 pi dcCornerHz / sr). Modes outside 0..4 are the caller's to refuse.
template <class T, class Tanh>
inline T process (State<T>& s, T x, T plainG, float res, int32_t mode, float dcShare, Tanh tanh) noexcept
{
    const T g = T (0.5f) * plainG;
    T even = x, odd = x;
    for (int i = 0; i < sections; i += 2)
        even = section (even, s.up[i], allpass[i]);
    for (int i = 1; i < sections; i += 2)
        odd = section (odd, s.up[i], allpass[i]);

    T a = filterAtTwice (s, even, g, res, mode, tanh);
    T b = filterAtTwice (s, odd, g, res, mode, tanh);

    for (int i = 0; i < sections; i += 2)
        a = section (a, s.down[i], allpass[i]);
    for (int i = 1; i < sections; i += 2)
        b = section (b, s.down[i], allpass[i]);
    const T y = T (0.5f) * (a + s.delay);
    s.delay = b;

    // Two first-order stages: the second takes off what the first leaves while the offset drifts
    // (a sweeping cutoff or resonance moves it), so a moving sound carries no DC either.
    s.dc = s.dc + T (dcShare) * (y - s.dc);
    const T once = y - s.dc;
    s.dc2 = s.dc2 + T (dcShare) * (once - s.dc2);
    return once - s.dc2;
}

// The allpass sections' states as they stand after a long constant input: each section passes
// the constant and keeps (1 - a) of it. Primes the half-bands for a hand-over from the filter at
// the plain rate, input and output at the values that filter has reached.
template <class T>
inline void settle (State<T>& s, T input, T output) noexcept
{
    for (int i = 0; i < sections; ++i)
    {
        s.up[i] = T (1.0f - allpass[i]) * input;
        s.down[i] = T (1.0f - allpass[i]) * output;
    }
    s.delay = output;
}

inline float dcShareFor (double sampleRate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-2.0 * 3.14159265358979323846 * dcCornerHz / sampleRate));
}
} // namespace oversampled_filter

// One voice's High filter, in the plain form's arithmetic.
struct OversampledVoiceFilter
{
    oversampled_filter::State<float> state {};

    float process (float x, float g, float res, int32_t mode, float dcShare) noexcept
    {
        if (mode < filterLp24 || mode > filterHp)
            return 0.0f;
        return oversampled_filter::process (state, x, g, res, mode, dcShare, [] (float v) { return std::tanh (v); });
    }

    void reset() noexcept { state = {}; }
};
