#pragma once

#include <cmath>

// Four trapezoidal one-pole stages in a feedback loop, solved within the sample (no unit delay in
// the loop), with a tanh at the loop input as the only nonlinearity. With feedback k at 4 or more
// the loop oscillates on its own; the tanh holds the amplitude.
struct LadderFilter
{
    float z1 = 0.0f, z2 = 0.0f, z3 = 0.0f, z4 = 0.0f;

    // g: prewarped cutoff coefficient tan(pi fc / sr); k: feedback gain. Returns the fourth-stage
    // output and hands back the third-stage output of the same sample.
    float process (float x, float g, float k, float& thirdStage) noexcept
    {
        const float G = g / (1.0f + g);
        const float G2 = G * G;
        const float G3 = G2 * G;
        const float G4 = G2 * G2;

        // The part of the fourth-stage output that the states alone determine.
        const float S = (1.0f - G) * (G3 * z1 + G2 * z2 + G * z3 + z4);

        // (1 + k/2) lifts the input as the feedback eats into the pass band.
        const float u = std::tanh (((1.0f + 0.5f * k) * x - k * S) / (1.0f + k * G4));

        const float y1 = stage (z1, G, u);
        const float y2 = stage (z2, G, y1);
        const float y3 = stage (z3, G, y2);
        const float y4 = stage (z4, G, y3);
        thirdStage = y3;
        return y4;
    }

    void reset() noexcept { z1 = z2 = z3 = z4 = 0.0f; }

private:
    static float stage (float& z, float G, float a) noexcept
    {
        const float v = G * (a - z);
        const float y = z + v;
        z = y + v;
        return y;
    }
};
