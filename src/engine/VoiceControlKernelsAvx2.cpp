// The control pass of the voice kernels for CPUs with AVX2 and FMA (see VoiceKernelsAvx2.cpp). It
// must round exactly as the scalar voice does, so nothing here contracts a multiply and an add.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("fp-contract=off")
#elif defined(__clang__)
 #pragma clang fp contract (off)
#endif

#include "engine/VoiceKernels.h"

#if XSIMD_WITH_AVX2 && XSIMD_WITH_FMA3_AVX2
decltype (VoiceKernels::controlLanes) voiceControlAvx2() noexcept
{
    return &voice_kernels::KernelSet<xsimd::fma3<xsimd::avx2>, xsimd::sse4_2>::controlLanes;
}

decltype (VoiceKernels::phaseLanes) voicePhasesAvx2() noexcept
{
    return &voice_kernels::KernelSet<xsimd::fma3<xsimd::avx2>, xsimd::sse4_2>::phaseLanes;
}

decltype (VoiceKernels::addStep) voiceStepsAvx2() noexcept
{
    return &voice_kernels::KernelSet<xsimd::fma3<xsimd::avx2>, xsimd::sse4_2>::addStep;
}
#endif
