#pragma once

#include <cmath>

// Two-pole trapezoidal state-variable filter giving low-, band- and high-pass at once. Its
// smallest damping (0.025, a Q of 20) keeps it from ever ringing on its own. The input goes
// through a tanh at half level; the voice filter restores the level with its output gains.
struct StateVariableFilter
{
    struct Output
    {
        float lp = 0.0f, bp = 0.0f, hp = 0.0f;
    };

    float s1 = 0.0f; // band-pass integrator
    float s2 = 0.0f; // low-pass integrator

    Output process (float x, float g, float res) noexcept
    {
        const float d = (1.0f - res) * 0.95f + 0.025f;
        const float kd = 2.0f * d;
        const float u = std::tanh (0.5f * x);
        const float h = 1.0f / (1.0f + kd * g + g * g);

        Output out;
        out.hp = (u - (kd + g) * s1 - s2) * h;
        out.bp = s1 + g * out.hp;
        s1 = out.bp + g * out.hp;
        out.lp = s2 + g * out.bp;
        s2 = out.lp + g * out.bp;
        return out;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
};
