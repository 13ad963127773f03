// The voice kernels for CPUs with AVX2 and FMA; this file alone is built with those instructions
// enabled, and VoiceKernels.cpp only calls into it after asking the CPU.
#include "engine/VoiceKernels.h"

#if XSIMD_WITH_AVX2 && XSIMD_WITH_FMA3_AVX2
decltype (VoiceKernels::controlLanes) voiceControlAvx2() noexcept; // VoiceControlKernelsAvx2.cpp
decltype (VoiceKernels::phaseLanes) voicePhasesAvx2() noexcept;
decltype (VoiceKernels::addStep) voiceStepsAvx2() noexcept;

const VoiceKernels& voiceKernelsAvx2() noexcept
{
    static const VoiceKernels kernels =
        voice_kernels::KernelSet<xsimd::fma3<xsimd::avx2>, xsimd::sse4_2>::table (voiceControlAvx2(), voicePhasesAvx2(),
                                                                                   voiceStepsAvx2());
    return kernels;
}
#endif
