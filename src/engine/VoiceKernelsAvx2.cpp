// The voice kernels for CPUs with AVX2 and FMA; this file alone is built with those instructions
// enabled, and VoiceKernels.cpp only calls into it after asking the CPU.
// The control pass must round exactly as the scalar voice does: no multiply-add contraction.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("fp-contract=off")
#elif defined(__clang__)
 #pragma clang fp contract (off)
#endif

#include "engine/VoiceKernels.h"

#if XSIMD_WITH_AVX2 && XSIMD_WITH_FMA3_AVX2
const VoiceKernels& voiceKernelsAvx2() noexcept
{
    static const VoiceKernels kernels =
        voice_kernels::KernelSet<xsimd::fma3<xsimd::avx2>, xsimd::sse4_2>::table();
    return kernels;
}
#endif
