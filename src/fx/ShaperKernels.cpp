/*
 * Resolves the shaping and powers-of-ten functions to one instruction set for the running CPU.
 * choose() starts from the baseline pair and replaces both pointers together when AVX2 with FMA is
 * available; best() keeps the result for the whole process.
 */
#include "fx/ShaperKernels.h"

#include "fx/ShaperKernelsImpl.h"

namespace shaper_kernels
{
#if defined(__x86_64__) || defined(_M_X64)
using BaselineArch = xsimd::sse2;
// Defined in ShaperKernelsAvx2.cpp, the one file compiled with AVX2 and FMA.
void (*avx2Shape()) (int, const float*, const float*, const float*, float*, size_t);
void (*avx2PowTen()) (const float*, float*, size_t);
#else
using BaselineArch = xsimd::default_arch;
#endif

ShaperKernels choose() noexcept
{
    ShaperKernels k;
    k.shape = &Kernels<BaselineArch>::shape;
    k.powTen = &Kernels<BaselineArch>::powTen;
#if defined(__x86_64__) || defined(_M_X64)
    if (xsimd::available_architectures().best >= xsimd::fma3<xsimd::avx2>::version())
    {
        k.shape = avx2Shape();
        k.powTen = avx2PowTen();
    }
#endif
    return k;
}
} // namespace shaper_kernels

const ShaperKernels& ShaperKernels::best() noexcept
{
    // Initialised on the first call, thread-safely, so CPU detection runs once.
    static const ShaperKernels kernels = shaper_kernels::choose();
    return kernels;
}
