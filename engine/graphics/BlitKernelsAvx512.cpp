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

// The constants of OverOpaqueKept, made once per rectangle.
struct KeptConstants {
    __m512i opaque, gaMask, alphaLanes, keepTo16, greenTo16;
    VELL_AVX512 KeptConstants()
        : opaque(_mm512_set1_epi32(static_cast<int>(0xFF000000))),
          gaMask(_mm512_set1_epi32(static_cast<int>(0xFF00FF00))), alphaLanes(_mm512_set1_epi32(0x00FF0000)),
          // Each pixel's keep byte into both of its 16-bit lanes; every 128-bit lane serves its own four pixels.
          keepTo16(_mm512_set_epi32(
              static_cast<int>(0x800F800F), static_cast<int>(0x800E800E), static_cast<int>(0x800D800D),
              static_cast<int>(0x800C800C), static_cast<int>(0x800B800B), static_cast<int>(0x800A800A),
              static_cast<int>(0x80098009), static_cast<int>(0x80088008), static_cast<int>(0x80078007),
              static_cast<int>(0x80068006), static_cast<int>(0x80058005), static_cast<int>(0x80048004),
              static_cast<int>(0x80038003), static_cast<int>(0x80028002), static_cast<int>(0x80018001),
              static_cast<int>(0x80008000))),
          // Each pixel's green byte to its lowest byte (the pixel's other bytes are masked).
          greenTo16(_mm512_set4_epi32(0x0D, 0x09, 0x05, 0x01)) {}
};

// The opaque-destination blend of sixteen pixels from their q and keep bytes (BlitKernels::KeepFactor). Each channel
// is weighted in a 16-bit lane: red and blue as the high halves' products, green beside a constant 255 in the
// alpha's place. (255 * k) >> 8 is k - 1 = 255 - alpha, so adding q's alpha makes every drawn pixel opaque without
// a test; clear pixels, whose keep byte says nothing, are left out by the caller's store mask.
VELL_AVX512 inline __m512i OverOpaqueKept(const KeptConstants& c, __m512i qv, const uint8_t* keep, __m512i dv) {
    const __m512i k = _mm512_shuffle_epi8(
        _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keep))), c.keepTo16);
    const __m512i rb = _mm512_mulhi_epu16(_mm512_slli_epi16(dv, 8), k);
    const __m512i g255 = _mm512_mask_shuffle_epi8(c.alphaLanes, __mmask64(0x1111111111111111), dv, c.greenTo16);
    const __m512i ga = _mm512_mullo_epi16(g255, k);
    // rb | (ga & 0xFF00FF00): the products' high bytes in the pixel's places.
    return _mm512_add_epi8(_mm512_ternarylogic_epi32(rb, ga, c.gaMask, 0xF8), qv);
}

// Up to sixteen pixels of a row, those in inRow: the loads and the store take only the pixels the row has, and of
// the destination only those drawn. With kSkipClear a group with nothing drawn is passed over by a branch.
template <bool kSkipClear>
VELL_AVX512 inline void OverOpaqueStep(const KeptConstants& c, uint32_t* d, const uint32_t* q, const uint8_t* keep,
                                       __mmask16 inRow) {
    const __m512i qv = _mm512_maskz_loadu_epi32(inRow, q);
    const __mmask16 drawn = _mm512_test_epi32_mask(qv, c.opaque);
    if (kSkipClear && drawn == 0)
        return;
    _mm512_mask_storeu_epi32(d, drawn, OverOpaqueKept(c, qv, keep, _mm512_maskz_loadu_epi32(drawn, d)));
}

} // namespace

// A row of up to sixteen pixels is one masked step, without a branch: sprite rows start and end clear at places no
// predictor learns. Wider rows take groups of sixteen and a masked tail, and pass over clear groups, which spares
// the destination's cache lines around a larger sprite.
VELL_AVX512 void OverOpaqueRect(uint32_t* d, size_t dPitch, const uint32_t* q, const uint8_t* keep, size_t qPitch,
                                int w, int h) {
    const KeptConstants c;
    const int whole = w & ~15;
    const __mmask16 tail = __mmask16((1u << (w & 15)) - 1);
    // A small sprite on a large screen is bound by memory, not arithmetic: its rows lie a screen row apart, each
    // on its own cache lines. Asking for the lines of the first rows at once lets their misses overlap.
    for (int y = 0; y < std::min(h, kPrefetchRows); ++y) {
        _mm_prefetch(reinterpret_cast<const char*>(d + y * dPitch), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d + y * dPitch + w - 1), _MM_HINT_T0);
    }
    if (w <= 16) {
        for (int y = 0; y < h; ++y, d += dPitch, q += qPitch, keep += qPitch)
            OverOpaqueStep<false>(c, d, q, keep, __mmask16((1u << w) - 1));
        return;
    }
    for (int y = 0; y < h; ++y, d += dPitch, q += qPitch, keep += qPitch) {
        for (int i = 0; i < whole; i += 16)
            OverOpaqueStep<true>(c, d + i, q + i, keep + i, __mmask16(0xFFFF));
        if (tail != 0)
            OverOpaqueStep<true>(c, d + whole, q + whole, keep + whole, tail);
    }
}

bool Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

#else

void OverOpaqueRect(uint32_t*, size_t, const uint32_t*, const uint8_t*, size_t, int, int) {}
bool Available() { return false; }

#endif

} // namespace Vell::BlitKernels::Avx512
