// The sixteen-pixel form of the sprite blend for processors with AVX-512 (BW), chosen at run time. A sprite row of up
// to sixteen pixels is one step, and a row's tail is a masked step rather than a loop.
#include "engine/graphics/BlitKernels.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELL_AVX512 __attribute__((target("avx512f,avx512bw")))
#endif

namespace Vell::BlitKernels::Avx512 {

#if defined(VELL_AVX512)

namespace {

constexpr int kPrefetchRows = 32;

// OverOpaqueSourcePixel on sixteen pixels; a clear pixel comes out as d * 256 >> 8 + 0, the destination itself,
// its alpha included, so the rule needs no test of its own for any alpha class.
VELL_AVX512 inline __m512i OverOpaqueSixteen(__m512i qv, __m512i dv) {
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000));
    const __m512i rbMask = _mm512_set1_epi32(0x00FF00FF);
    const __m512i gaMask = _mm512_set1_epi32(static_cast<int>(0xFF00FF00));
    // Each pixel's alpha byte into both of its 16-bit lanes.
    const __m512i alphaTo16 = _mm512_set4_epi32(static_cast<int>(0xFF0FFF0F), static_cast<int>(0xFF0BFF0B),
                                                static_cast<int>(0xFF07FF07), static_cast<int>(0xFF03FF03));
    const __m512i keep = _mm512_sub_epi16(_mm512_set1_epi16(256), _mm512_shuffle_epi8(qv, alphaTo16));
    const __m512i rb = _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(dv, rbMask), keep), 8);
    const __m512i ga = _mm512_and_si512(_mm512_mullo_epi16(_mm512_srli_epi16(dv, 8), keep), gaMask);
    const __m512i sum = _mm512_add_epi8(_mm512_or_si512(rb, ga), qv);
    return _mm512_mask_or_epi32(sum, _mm512_test_epi32_mask(qv, opaque), sum, opaque);
}

} // namespace

// Whole groups of sixteen load and store plainly (masked stores are slow on some processors); a row's tail is one
// masked step whose mask is the same on every row. A clear whole group leaves the destination untouched, which
// spares its cache lines on the clear rows above and below a sprite.
VELL_AVX512 void OverOpaqueRect(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h) {
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000));
    const int whole = w & ~15;
    const __mmask16 tail = __mmask16((1u << (w & 15)) - 1);
    // A small sprite on a large screen is bound by memory, not arithmetic: its rows lie a screen row apart, each
    // on its own cache lines. Asking for the lines of the first rows at once lets their misses overlap.
    for (int y = 0; y < std::min(h, kPrefetchRows); ++y) {
        _mm_prefetch(reinterpret_cast<const char*>(d + y * dPitch), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d + y * dPitch + w - 1), _MM_HINT_T0);
    }
    for (int y = 0; y < h; ++y, d += dPitch, q += qPitch) {
        for (int i = 0; i < whole; i += 16) {
            const __m512i qv = _mm512_loadu_si512(q + i);
            if (_mm512_test_epi32_mask(qv, opaque) != 0)
                _mm512_storeu_si512(d + i, OverOpaqueSixteen(qv, _mm512_loadu_si512(d + i)));
        }
        if (tail != 0)
            _mm512_mask_storeu_epi32(d + whole, tail,
                                     OverOpaqueSixteen(_mm512_maskz_loadu_epi32(tail, q + whole),
                                                       _mm512_maskz_loadu_epi32(tail, d + whole)));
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
