#pragma once

#include "engine/LadderFilter.h"
#include "engine/StateVariableFilter.h"

#include <cstdint>

// Filter modes, in the order of the "Filter Mode" choices.
enum FilterMode : int32_t
{
    filterLp24 = 0,
    filterLp18 = 1,
    filterLp12 = 2,
    filterBp = 3,
    filterHp = 4
};

// The resonant filter of one voice. LP 24 is the ladder, LP 18 the same ladder tapped after its
// third stage (feedback still from the fourth) and held just below self-oscillation; LP 12, BP and
// HP share the state-variable filter. Both structures keep their state at all times and only the
// selected one advances, so switching modes during a note resumes where that structure was left.
struct VoiceFilter
{
    LadderFilter ladder;
    StateVariableFilter svf;

    // g: tan(pi fc / sr), res: 0..1. An unknown mode gives silence and changes nothing.
    float process (float x, float g, float res, int32_t mode) noexcept
    {
        // 0.22 sets how hard a full-level oscillator mix drives the ladder's tanh.
        float third = 0.0f;
        switch (mode)
        {
            case filterLp24:
                return ladder.process (0.22f * x, g, 4.1f * res, third) / 0.22f;
            case filterLp18:
                ladder.process (0.22f * x, g, 4.1f * 0.97f * res, third);
                return third / 0.22f;
            case filterLp12:
                return 2.0f * svf.process (x, g, res).lp;
            case filterBp:
                return 3.2f * svf.process (x, g, res).bp;
            case filterHp:
                return 2.0f * svf.process (x, g, res).hp;
            default:
                return 0.0f;
        }
    }

    void reset() noexcept
    {
        ladder.reset();
        svf.reset();
    }
};
