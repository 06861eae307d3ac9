// The sixteen-pixel form of the sprite blend for processors with AVX-512 (BW), chosen at run time. A sprite row of up
// to sixteen pixels is one step, and a row's tail is a masked step rather than a loop.
#include "engine/graphics/BlitKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELL_AVX512 __attribute__((target("avx512f,avx512bw")))
#endif

namespace Vell::BlitKernels::Avx512 {

#if defined(VELL_AVX512)

// OverOpaqueSourcePixel, sixteen pixels at a time; a clear pixel keeps the destination, its alpha included.
VELL_AVX512 void OverOpaqueRect(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h) {
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000));
    const __m512i rbMask = _mm512_set1_epi32(0x00FF00FF);
    const __m512i gaMask = _mm512_set1_epi32(static_cast<int>(0xFF00FF00));
    // Each pixel's alpha byte into both of its 16-bit lanes.
    const __m512i alphaTo16 = _mm512_set4_epi32(static_cast<int>(0xFF0FFF0F), static_cast<int>(0xFF0BFF0B),
                                                static_cast<int>(0xFF07FF07), static_cast<int>(0xFF03FF03));
    const __m512i k256 = _mm512_set1_epi16(256);
    for (int y = 0; y < h; ++y, d += dPitch, q += qPitch)
        for (int i = 0; i < w; i += 16) {
            const bool whole = w - i >= 16;
            const __mmask16 inside = whole ? __mmask16(0xFFFF) : __mmask16((1u << (w - i)) - 1);
            const __m512i qv = _mm512_maskz_loadu_epi32(inside, q + i);
            const __mmask16 shown = _mm512_test_epi32_mask(qv, opaque);
            if (shown == 0)
                continue;
            const __m512i dv = _mm512_maskz_loadu_epi32(inside, d + i);
            // A clear pixel comes out as d * 256 >> 8, the destination itself.
            const __m512i keep = _mm512_sub_epi16(k256, _mm512_shuffle_epi8(qv, alphaTo16));
            const __m512i rb = _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(dv, rbMask), keep), 8);
            const __m512i ga = _mm512_and_si512(_mm512_mullo_epi16(_mm512_srli_epi16(dv, 8), keep), gaMask);
            const __m512i sum = _mm512_add_epi8(_mm512_or_si512(rb, ga), qv);
            const __m512i out = _mm512_mask_or_epi32(sum, shown, sum, opaque);
            // Masked stores are slow on some processors: whole groups store plainly.
            if (whole)
                _mm512_storeu_si512(d + i, out);
            else
                _mm512_mask_storeu_epi32(d + i, inside, out);
        }
}

bool Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

#else

void OverOpaqueRect(uint32_t*, size_t, const uint32_t*, size_t, int, int) {}
bool Available() { return false; }

#endif

} // namespace Vell::BlitKernels::Avx512
