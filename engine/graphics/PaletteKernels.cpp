// A palette row is a table lookup per pixel. With AVX-512 sixteen lookups are one gather, and the colour key's
// clear pixels are left out by the store's mask instead of a branch per pixel.
#include "engine/graphics/PaletteKernels.h"

#include "engine/graphics/BlitKernels.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELL_PALETTE_AVX512 __attribute__((target("avx512f")))
#endif

namespace Vell::BlitKernels {

namespace {

void PaletteRowsScalar(uint32_t* d, size_t dPitch, const uint8_t* indices, size_t iPitch, const uint32_t* palette,
                       int w, int h, bool skipClear) {
    for (int y = 0; y < h; ++y, d += dPitch, indices += iPitch) {
        int i = 0;
        if (!skipClear && std::endian::native == std::endian::little)
            // Eight indices read as one word take a third off the copy.
            for (; i + 8 <= w; i += 8) {
                uint64_t eight;
                std::memcpy(&eight, indices + i, 8);
                for (int k = 0; k < 8; ++k, eight >>= 8) d[i + k] = palette[eight & 255];
            }
        for (; i < w; ++i) {
            const uint32_t n = palette[indices[i]];
            if (!skipClear || (n >> 24) != 0) d[i] = n;
        }
    }
}

#if defined(VELL_PALETTE_AVX512)
VELL_PALETTE_AVX512 void PaletteRowsAvx512(uint32_t* d, size_t dPitch, const uint8_t* indices, size_t iPitch,
                                           const uint32_t* palette, int w, int h, bool skipClear) {
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000));
    for (int y = 0; y < h; ++y, d += dPitch, indices += iPitch) {
        for (int i = 0; i < w; i += 16) {
            // The row's tail is a masked step: no index past the row is read, no pixel past it written.
            const int n = w - i < 16 ? w - i : 16;
            const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
            __m128i bytes;
            if (n == 16) {
                bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
            } else {
                alignas(16) uint8_t tail[16] = {};
                std::memcpy(tail, indices + i, size_t(n));
                bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            }
            const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes,
                                                              _mm512_maskz_cvtepu8_epi32(lanes, bytes), palette, 4);
            const __mmask16 drawn = skipClear ? _mm512_mask_test_epi32_mask(lanes, words, alpha) : lanes;
            _mm512_mask_storeu_epi32(d + i, drawn, words);
        }
    }
}
#endif

} // namespace

void PaletteRows(uint32_t* d, size_t dPitch, const uint8_t* indices, size_t iPitch, const uint32_t* palette, int w,
                 int h, bool skipClear) {
#if defined(VELL_PALETTE_AVX512)
    if (gKernelPath == KernelPath::Avx512) {
        PaletteRowsAvx512(d, dPitch, indices, iPitch, palette, w, h, skipClear);
        return;
    }
#endif
    PaletteRowsScalar(d, dPitch, indices, iPitch, palette, w, h, skipClear);
}

} // namespace Vell::BlitKernels
