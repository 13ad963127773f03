// The AVX2 + FMA build of the shaper kernels; chosen at run time when the CPU has both.
#include "fx/ShaperKernelsImpl.h"

#if XSIMD_WITH_AVX2 && XSIMD_WITH_FMA3_AVX2
namespace shaper_kernels
{
template struct Kernels<xsimd::fma3<xsimd::avx2>>;

void (*avx2Shape()) (int, const float*, const float*, const float*, float*, size_t)
{
    return &Kernels<xsimd::fma3<xsimd::avx2>>::shape;
}

void (*avx2PowTen()) (const float*, float*, size_t)
{
    return &Kernels<xsimd::fma3<xsimd::avx2>>::powTen;
}
} // namespace shaper_kernels
#endif
