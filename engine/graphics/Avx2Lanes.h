#pragma once
// Helpers of the AVX2 span kernels (compiled for AVX2 per function and chosen at run time): loads and stores of
// eight pixels and the 16-bit lane arithmetic the kernels share.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

#define VELL_HAVE_AVX2_LANES 1
#define VELL_AVX2 __attribute__((target("avx2")))

namespace Vell::Avx2Lanes {

VELL_AVX2 inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
VELL_AVX2 inline void Store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// Each pixel's alpha in all four 16-bit lanes of that pixel.
VELL_AVX2 inline __m256i AlphaLanes(__m256i px16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
// (x * y) >> 8 per 16-bit lane; both factors small enough that the product fits.
VELL_AVX2 inline __m256i MulShift(__m256i x, __m256i y) { return _mm256_srli_epi16(_mm256_mullo_epi16(x, y), 8); }

} // namespace Vell::Avx2Lanes

#endif
