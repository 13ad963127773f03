// The control pass of the baseline voice kernels (see VoiceKernels.cpp). It must round exactly as
// the scalar voice does, so nothing here contracts a multiply and an add.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("fp-contract=off")
#elif defined(__clang__)
 #pragma clang fp contract (off)
#endif

#include "engine/VoiceKernels.h"

decltype (VoiceKernels::controlLanes) voiceControlBaseline() noexcept
{
    using Arch = xsimd::default_arch;
    return &voice_kernels::KernelSet<Arch, Arch>::controlLanes;
}

decltype (VoiceKernels::phaseLanes) voicePhasesBaseline() noexcept
{
    return &voice_kernels::KernelSet<xsimd::default_arch, xsimd::default_arch>::phaseLanes;
}

decltype (VoiceKernels::addStep) voiceStepsBaseline() noexcept
{
    return &voice_kernels::KernelSet<xsimd::default_arch, xsimd::default_arch>::addStep;
}
