#pragma once

#include <algorithm>
#include <cmath>

// Takes the DC off the voices' sum in High quality: the resonant ladder's saturation of an
// asymmetric wave leaves a steady offset that the Standard sound carries. A first-order high-pass
// at 2 Hz in double precision (a 30 Hz note loses 0.01 dB), so its own rounding leaves no DC
// either. Switching it on or off fades what it removes in or out over 20 ms, so a change while a
// note holds a DC never clicks; switched off and faded out, it leaves the signal untouched.
class DcBlocker
{
public:
    static constexpr double cornerHz = 2.0;
    static constexpr double fadeSeconds = 0.02;
    static constexpr double pi = 3.14159265358979323846;

    void prepare (double sampleRate) noexcept
    {
        pole = std::exp (-2.0 * pi * cornerHz / sampleRate);
        fadeStep = 1.0 / (fadeSeconds * sampleRate);
        x1 = y1 = 0.0;
        share = active ? 1.0 : 0.0;
    }

    void setActive (bool on) noexcept { active = on; }
    bool isActive() const noexcept { return active; }

    // Off and faded out: process() does nothing.
    bool atRest() const noexcept { return ! active && share == 0.0; }

    void process (float* samples, int numSamples) noexcept
    {
        if (atRest())
            return;
        const double target = active ? 1.0 : 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            const double y = x - x1 + pole * y1;
            x1 = x;
            y1 = y;
            if (share != target)
                share = target > share ? std::min (target, share + fadeStep) : std::max (target, share - fadeStep);
            samples[i] = static_cast<float> (x - share * (x - y));
        }
        if (atRest())
            x1 = y1 = 0.0; // a later start begins from rest
        else if (x1 == 0.0 && std::abs (y1) < 1e-12)
            y1 = 0.0; // silence after a note becomes exact zero again, not an endless tail
    }

private:
    double pole = 0.0, fadeStep = 1.0;
    double x1 = 0.0, y1 = 0.0;
    double share = 0.0; // how much of the high-pass's output replaces the input, 0..1
    bool active = false;
};
