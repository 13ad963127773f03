#include "engine/VoiceKernels.h"

#if XSIMD_WITH_SSE2 && defined(__x86_64__)
 #define BRELVANIX_HAS_AVX2_KERNELS 1
const VoiceKernels& voiceKernelsAvx2() noexcept; // VoiceKernelsAvx2.cpp
#endif

decltype (VoiceKernels::controlLanes) voiceControlBaseline() noexcept; // VoiceControlKernels.cpp
decltype (VoiceKernels::phaseLanes) voicePhasesBaseline() noexcept;
decltype (VoiceKernels::addStep) voiceStepsBaseline() noexcept;

const VoiceKernels& VoiceKernels::baseline() noexcept
{
    // The instruction set the whole build targets: SSE2 on x86-64, NEON on ARM64. With four lanes
    // to a batch the narrow set is the same.
    using Arch = xsimd::default_arch;
    static const VoiceKernels kernels = voice_kernels::KernelSet<Arch, Arch>::table (voiceControlBaseline(), voicePhasesBaseline(),
                                                                                    voiceStepsBaseline());
    return kernels;
}

const VoiceKernels& VoiceKernels::forThisCpu() noexcept
{
#if BRELVANIX_HAS_AVX2_KERNELS
    if (xsimd::available_architectures().fma3_avx2)
        return voiceKernelsAvx2();
#endif
    return baseline();
}
