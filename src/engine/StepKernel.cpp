#include "engine/StepKernel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// In-place radix-2 transform (size a power of two); inverse without the 1/n scale. Used only to
// design the step once, in double precision.
void transform (std::vector<Complex>& x, bool inverse)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<Complex> twiddle (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        twiddle[k] = std::polar (1.0, sign * 2.0 * pi * static_cast<double> (k) / static_cast<double> (n));
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const size_t half = length / 2, stride = n / length;
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < half; ++k)
            {
                const Complex a = x[start + k];
                const Complex b = x[start + k + half] * twiddle[k * stride];
                x[start + k] = a + b;
                x[start + k + half] = a - b;
            }
    }
}

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

// The step's impulse response on a grid of StepKernel::phases points per sample, minimum phase,
// normalised so that it integrates to one.
std::vector<double> minimumPhaseImpulse()
{
    constexpr int grid = StepKernel::phases;
    constexpr double cutoff = 0.44;  // cycles per sample, the low-pass's half-amplitude point
    constexpr double beta = 11.5;    // Kaiser window: about 115 dB of stop band
    constexpr int span = 64;         // samples of the linear-phase prototype

    // Windowed sinc low-pass, then the polynomial step's triangle (one sample either side): the
    // product of their responses is the step's magnitude response.
    const int lowPassLength = span * grid + 1;
    std::vector<double> lowPass (static_cast<size_t> (lowPassLength));
    const double centre = 0.5 * (lowPassLength - 1);
    for (int m = 0; m < lowPassLength; ++m)
    {
        const double t = (m - centre) / grid; // in samples
        const double r = (m - centre) / centre;
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
        const double x = 2.0 * cutoff * t;
        const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
        lowPass[static_cast<size_t> (m)] = 2.0 * cutoff * sinc * window;
    }

    // The triangle (1 - |k| / grid) / grid is two running means of grid points one after the other.
    const size_t size = size_t { 1 } << 18;
    std::vector<double> shaped (lowPass);
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<double> mean (shaped.size() + static_cast<size_t> (grid) - 1, 0.0);
        double running = 0.0;
        for (size_t m = 0; m < mean.size(); ++m)
        {
            running += m < shaped.size() ? shaped[m] : 0.0;
            if (m >= static_cast<size_t> (grid))
                running -= shaped[m - static_cast<size_t> (grid)];
            mean[m] = running / grid;
        }
        shaped.swap (mean);
    }
    std::vector<Complex> spectrum (size);
    for (size_t m = 0; m < shaped.size(); ++m)
        spectrum[m] = shaped[m];

    // Minimum phase through the real cepstrum: fold the cepstrum of log |H| onto its causal half.
    transform (spectrum, false);
    double peak = 0.0;
    for (const auto& c : spectrum)
        peak = std::max (peak, std::abs (c));
    for (auto& c : spectrum)
        c = std::log (std::max (std::abs (c), peak * 1e-9));
    transform (spectrum, true);
    for (auto& c : spectrum)
        c /= static_cast<double> (size);
    for (size_t i = 1; i < size / 2; ++i)
    {
        spectrum[i] *= 2.0;
        spectrum[size - i] = 0.0;
    }
    transform (spectrum, false);
    for (auto& c : spectrum)
        c = std::exp (c);
    transform (spectrum, true);

    std::vector<double> impulse (static_cast<size_t> (StepKernel::taps * grid + 1));
    double sum = 0.0;
    for (size_t i = 0; i < impulse.size(); ++i)
    {
        // The last sample's worth fades out so that the truncated tail leaves no edge.
        const double fromEnd = static_cast<double> (impulse.size() - 1 - i) / grid;
        const double fade = fromEnd >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos (pi * fromEnd);
        impulse[i] = spectrum[i].real() / static_cast<double> (size) * fade;
        sum += impulse[i];
    }
    for (auto& v : impulse)
        v /= sum;
    return impulse;
}

std::unique_ptr<StepKernel> design()
{
    constexpr int grid = StepKernel::phases;
    const auto impulse = minimumPhaseImpulse();

    // Residual at grid point m after the jump: the running integral (trapezoids) minus one.
    std::vector<double> residual (impulse.size());
    double integral = 0.0;
    residual[0] = -1.0;
    for (size_t m = 1; m < impulse.size(); ++m)
    {
        integral += 0.5 * (impulse[m - 1] + impulse[m]);
        residual[m] = integral - 1.0;
    }
    const double end = residual.back() + 1.0; // the step's final height, made exactly one
    for (auto& r : residual)
        r = (r + 1.0) / end - 1.0;

    auto kernel = std::make_unique<StepKernel>();
    double area = 0.0;
    for (size_t m = 1; m < residual.size(); ++m)
        area += 0.5 * (residual[m - 1] + residual[m]) / grid;
    kernel->delay = static_cast<float> (-area);
    kernel->delayWhole = static_cast<int> (std::floor (-area));
    kernel->delayFraction = static_cast<float> (-area - std::floor (-area));
    for (int k = 0; k <= grid; ++k)
        for (int i = 0; i < StepKernel::taps; ++i)
        {
            const size_t m = static_cast<size_t> (i * grid + k);
            kernel->rows[k][i] = m < residual.size() ? static_cast<float> (residual[m]) : 0.0f;
        }
    for (int k = 0; k < grid; ++k)
        for (int i = 0; i < StepKernel::taps; ++i)
            kernel->slopes[k][i] = kernel->rows[k + 1][i] - kernel->rows[k][i];

    // The corner's residual: the step residual's running integral (the same trapezoids as the
    // area above, so that it ends at minus the delay), plus the ideal corner minus the one delayed
    // by the step's lag, which makes it end at exactly zero.
    std::vector<double> corner (residual.size());
    double running = 0.0;
    corner[0] = 0.0;
    for (size_t m = 1; m < residual.size(); ++m)
    {
        running += 0.5 * (residual[m - 1] + residual[m]) / grid;
        corner[m] = running + std::min (static_cast<double> (m) / grid, -area);
    }
    for (int k = 0; k <= grid; ++k)
        for (int i = 0; i < StepKernel::taps; ++i)
        {
            const size_t m = static_cast<size_t> (i * grid + k);
            kernel->cornerRows[k][i] = m < corner.size() ? static_cast<float> (corner[m]) : 0.0f;
        }
    for (int k = 0; k < grid; ++k)
        for (int i = 0; i < StepKernel::taps; ++i)
            kernel->cornerSlopes[k][i] = kernel->cornerRows[k + 1][i] - kernel->cornerRows[k][i];
    return kernel;
}
} // namespace

const StepKernel& StepKernel::get()
{
    static const std::unique_ptr<StepKernel> kernel = design();
    return *kernel;
}
