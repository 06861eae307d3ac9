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
    __m512i opaque, gaMask, rbMask, greenMask, keepTo16;
    VELL_AVX512 KeptConstants()
        : opaque(_mm512_set1_epi32(static_cast<int>(0xFF000000))),
          gaMask(_mm512_set1_epi32(static_cast<int>(0xFF00FF00))), rbMask(_mm512_set1_epi32(0x00FF00FF)),
          greenMask(_mm512_set1_epi32(0x0000FF00)),
          // Each pixel's keep byte into the high bytes of both of its 16-bit lanes; every 128-bit lane serves its
          // own four pixels.
          keepTo16(_mm512_set_epi32(0x0F800F80, 0x0E800E80, 0x0D800D80, 0x0C800C80, 0x0B800B80, 0x0A800A80,
                                    0x09800980, 0x08800880, 0x07800780, 0x06800680, 0x05800580, 0x04800480,
                                    0x03800380, 0x02800280, 0x01800180, 0x00800080)) {}
};

// The opaque-destination blend of sixteen pixels from their q and keep bytes (BlitKernels::KeepFactor). Each channel
// is weighted in a 16-bit lane by the high half of its product with 256k, (x * 256k) >> 16 = (x * k) >> 8: red and
// blue taken as they are land in the low bytes; green and a constant 255 in the alpha's place, taken in the high
// bytes, land as k-fold products whose high bytes are in place. (255 * k) >> 8 is k - 1 = 255 - alpha, so adding
// q's alpha makes every drawn pixel opaque without a test; clear pixels, whose keep byte says nothing, are left out
// by the caller's store mask.
VELL_AVX512 inline __m512i OverOpaqueKept(const KeptConstants& c, __m512i qv, const uint8_t* keep, __m512i dv) {
    // The zero-masking broadcast under a full mask is the plain broadcast; the unmasked intrinsic would start from
    // an undefined register, which the compiler reads as a use of an uninitialised value.
    const __m512i k = _mm512_shuffle_epi8(
        _mm512_maskz_broadcast_i32x4(__mmask16(0xFFFF), _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep))),
        c.keepTo16);
    const __m512i rb = _mm512_mulhi_epu16(_mm512_and_si512(dv, c.rbMask), k);
    // Green, and 255 in the alpha's place whatever the destination's alpha.
    const __m512i ga = _mm512_mulhi_epu16(_mm512_ternarylogic_epi32(dv, c.greenMask, c.opaque, 0xEA), k);
    // rb | (ga & 0xFF00FF00): the products' high bytes in the pixel's places.
    return _mm512_add_epi8(_mm512_ternarylogic_epi32(rb, ga, c.gaMask, 0xF8), qv);
}

// Up to sixteen pixels of a row, those in inRow. With kSkipClear a group with nothing drawn is passed over by a
// branch, and of the destination only the drawn pixels are read; without, the destination's row is read at once,
// its address not waiting on the source's. The store takes only the drawn pixels.
template <bool kSkipClear>
VELL_AVX512 inline void OverOpaqueStep(const KeptConstants& c, uint32_t* d, const uint32_t* q, const uint8_t* keep,
                                       __mmask16 inRow) {
    const __m512i qv = _mm512_maskz_loadu_epi32(inRow, q);
    const __mmask16 drawn = _mm512_test_epi32_mask(qv, c.opaque);
    if (kSkipClear && drawn == 0)
        return;
    const __m512i dv = _mm512_maskz_loadu_epi32(kSkipClear ? drawn : inRow, d);
    _mm512_mask_storeu_epi32(d, drawn, OverOpaqueKept(c, qv, keep, dv));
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
