#pragma once
// Span kernels of the hot blit and fill paths on an opaque destination, four pixels at a time with SSE2 where the
// compiler offers it and one at a time otherwise. Every kernel computes exactly the per-channel rule it names, so
// that both forms give the same bits: channels widen to 16-bit lanes, and no product or sum of a rule exceeds
// 16 bits (255 x 256 at most), so lane arithmetic never wraps.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/graphics/PixelBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vell::BlitKernels {

// The widest kernels a span may use, in order of width. Avx512 adds the sixteen-pixel sprite blend to the AVX2
// kernels, which it uses everywhere else.
enum class KernelPath : uint8_t { Scalar, Sse2, Avx2, Avx512 };

// The widest this processor and build offer.
KernelPath BestKernelPath();
// Narrows the kernels in use (tests run every path); a path wider than the best is taken as the best. Returns the
// path now in use.
KernelPath SetKernelPath(KernelPath path);
extern KernelPath gKernelPath;

// Eight-pixel bodies: each handles the largest multiple of eight it can and returns how many pixels it did.
namespace Avx2 {
int BlendPartial(uint32_t* d, const uint32_t* s, int n);
int BlendOpaque(uint32_t* d, const uint32_t* s, int n);
int ColorisedOpaque(uint32_t* d, const uint32_t* s, int n, uint32_t cr, uint32_t cg, uint32_t cb, uint32_t ca);
int Additive(uint32_t* d, const uint32_t* s, int n, bool white, uint32_t mr, uint32_t mg, uint32_t mb, bool hasAlpha);
int FillOpaque(uint32_t* d, int n, uint32_t packed, uint32_t a);
int AddSaturate(uint32_t* d, const uint32_t* c, int n);
void OverOpaqueRect(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h);
void AddWeightedRect(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h);
} // namespace Avx2

// Sixteen-pixel masked bodies, whole rows; Available tells whether this processor runs them. keep holds the
// KeepFactor of every pixel of q, at q's pitch, and may be read up to 16 bytes past the last pixel it describes.
namespace Avx512 {
bool Available();
void OverOpaqueRect(uint32_t* d, size_t dPitch, const uint32_t* q, const uint8_t* keep, size_t qPitch, int w,
                    int h);
} // namespace Avx512

// Where a span's vector body starts: after the eight-pixel body when AVX2 is in use.
#define VELL_SPAN_START(call) (gKernelPath >= KernelPath::Avx2 && n >= 8 ? (call) : 0)

using PixelBlend::kGreen;
using PixelBlend::kRedBlue;

// floor(x / 255) for x <= 255 * 255, without a division.
inline uint32_t Div255Small(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Source over an opaque destination, uncoloured: alpha 255 copies, alpha 0 keeps, anything else
// (d * (256 - a) >> 8) + (s * a >> 8) per channel; the result is opaque.
inline uint32_t BlendOpaquePixel(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    return a == 255 ? s : PixelBlend::OverOpaque(d, s, a);
}

// Each channel times the pixel's alpha >> 8, alpha kept on top: the second product of the opaque-destination blend
// and the contribution of the additive one, computed once per image instead of once per drawn pixel.
inline uint32_t BlendProduct(uint32_t s) {
    const uint32_t a = s >> 24;
    return a << 24 | (((s & kRedBlue) * a >> 8) & kRedBlue) | (((s & kGreen) * a >> 8) & kGreen);
}

// An image's source for blends onto an opaque destination, one word per pixel: its blend product, except that an
// opaque pixel stays as it is. From it one rule serves every alpha class (OverOpaqueSourcePixel).
inline uint32_t OpaqueBlendSource(uint32_t s) { return (s >> 24) == 255 ? s : BlendProduct(s); }

// The destination's weight under a source pixel, 256 - alpha, which fits a byte for every pixel that is not clear;
// 0 for a clear one, which the blend leaves alone. Kept beside the blend source, it spares the sixteen-pixel blend
// the work of deriving it from q on every draw.
inline uint8_t KeepFactor(uint32_t s) {
    const uint32_t a = s >> 24;
    return static_cast<uint8_t>(a == 0 ? 0 : 256 - a);
}

// (d * (256 - a) >> 8) + q per channel, q from OpaqueBlendSource: the opaque-destination blend for every alpha.
// Alpha 255 gives the source (d * 1 >> 8 is 0) and alpha 0 keeps the pixel (q is 0). The result is opaque except
// under a clear source pixel, which keeps the destination's alpha: a destination said by hand to be opaque keeps
// its clear pixels clear there, as a skipped run would.
inline uint32_t OverOpaqueSourcePixel(uint32_t d, uint32_t q) {
    const uint32_t a = q >> 24;
    if (a == 0)
        return d;
    const uint32_t inv = 256 - a;
    return 0xFF000000 | ((((d & kRedBlue) * inv >> 8) & kRedBlue) + (q & kRedBlue)) |
           ((((d & kGreen) * inv >> 8) & kGreen) + (q & kGreen));
}

// d + c per colour channel with saturation, the destination alpha kept.
inline uint32_t AddSaturatePixel(uint32_t d, uint32_t c) {
    return (d & 0xFF000000) | PixelBlend::AddSaturateRB(d & kRedBlue, c & kRedBlue) |
           PixelBlend::AddSaturateG(d & kGreen, c & kGreen);
}

// The alpha-weighted additive contribution (each channel x alpha >> 8) from q: the blend product, which q holds
// for all but opaque pixels.
inline uint32_t AdditiveContribution(uint32_t q) { return (q >> 24) == 255 ? BlendProduct(q) : q; }

// Colourised over an opaque destination: w = colour alpha x source alpha / 255, channels s * c >> 8, then
// (s' * w + d * (256 - w)) >> 8; the over rule with an opaque destination, whose out alpha is 255 and k = w.
inline uint32_t ColorisedOpaquePixel(uint32_t d, uint32_t s, uint32_t cr, uint32_t cg, uint32_t cb, uint32_t ca) {
    const uint32_t w = Div255Small(ca * (s >> 24));
    auto ch = [&](int shift, uint32_t c) {
        const uint32_t sc = ((s >> shift) & 255) * c >> 8;
        return ((sc * w + ((d >> shift) & 255) * (256 - w)) >> 8) << shift;
    };
    return 0xFF000000 | ch(16, cr) | ch(8, cg) | ch(0, cb);
}

// Additive: contribution c = s (x m >> 8 when colourised) (x a >> 8 when the source has alpha), added with
// saturation; the destination alpha is kept.
inline uint32_t AdditivePixel(uint32_t d, uint32_t s, bool white, uint32_t mr, uint32_t mg, uint32_t mb,
                              bool hasAlpha) {
    const uint32_t a = s >> 24;
    auto ch = [&](int shift, uint32_t m) {
        uint32_t c = (s >> shift) & 255;
        if (!white)
            c = c * m >> 8;
        if (hasAlpha)
            c = c * a >> 8;
        const uint32_t sum = ((d >> shift) & 255) + c;
        return (sum > 255 ? 255 : sum) << shift;
    };
    return (d & 0xFF000000) | ch(16, mr) | ch(8, mg) | ch(0, mb);
}

// A colour of weight a over an opaque destination: (c * a + d * (256 - a)) >> 8 per channel, opaque.
inline uint32_t FillOpaquePixel(uint32_t d, uint32_t cRB, uint32_t cG, uint32_t a) {
    const uint32_t inv = 256 - a;
    const uint32_t rb = ((cRB * a + (d & kRedBlue) * inv) >> 8) & kRedBlue;
    const uint32_t g = ((cG * a + (d & kGreen) * inv) >> 8) & kGreen;
    return 0xFF000000 | rb | g;
}

#if defined(__SSE2__)

namespace Sse {

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Each pixel's alpha in all four 16-bit lanes of that pixel.
inline __m128i AlphaLanes(__m128i px16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
// (x * y) >> 8 per 16-bit lane; both factors small enough that the product fits.
inline __m128i MulShift(__m128i x, __m128i y) { return _mm_srli_epi16(_mm_mullo_epi16(x, y), 8); }

} // namespace Sse

#endif

// Short runs are copied inline; a library call costs more than the copy.
inline void CopySpan(uint32_t* d, const uint32_t* s, int n) {
    if (n >= 64) {
        std::memmove(d, s, static_cast<size_t>(n) * sizeof(uint32_t)); // an image may be drawn onto itself
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        Sse::Store(d + i, Sse::Load(s + i));
#endif
    for (; i < n; ++i)
        d[i] = s[i];
}

#if defined(__SSE2__)
// (d * (256 - a) >> 8) + (s * a >> 8) on four pixels, alpha forced to 255.
inline __m128i BlendOpaqueQuad(__m128i sp, __m128i dp) {
    using namespace Sse;
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i sLo = _mm_unpacklo_epi8(sp, zero), sHi = _mm_unpackhi_epi8(sp, zero);
    const __m128i dLo = _mm_unpacklo_epi8(dp, zero), dHi = _mm_unpackhi_epi8(dp, zero);
    const __m128i aLo = AlphaLanes(sLo), aHi = AlphaLanes(sHi);
    const __m128i rLo = _mm_add_epi16(MulShift(dLo, _mm_sub_epi16(k256, aLo)), MulShift(sLo, aLo));
    const __m128i rHi = _mm_add_epi16(MulShift(dHi, _mm_sub_epi16(k256, aHi)), MulShift(sHi, aHi));
    return _mm_or_si128(_mm_packus_epi16(rLo, rHi), _mm_set1_epi32(static_cast<int>(0xFF000000)));
}
#endif

// A run of partial alpha only (1 to 254): the blend needs no test for copying or keeping.
inline void BlendPartialSpan(uint32_t* d, const uint32_t* s, int n) {
    int i = VELL_SPAN_START(Avx2::BlendPartial(d, s, n));
    [[maybe_unused]] const bool sseOn = gKernelPath != KernelPath::Scalar;
#if defined(__SSE2__)
    for (; sseOn && i + 4 <= n; i += 4)
        Sse::Store(d + i, BlendOpaqueQuad(Sse::Load(s + i), Sse::Load(d + i)));
#endif
    for (; i < n; ++i)
        d[i] = PixelBlend::OverOpaque(d[i], s[i], s[i] >> 24);
}

#if defined(__SSE2__)
// Groups of four from i on: four opaque pixels are copied and four clear ones kept, the common case at sprite edges
// and interiors; any other mix is blended by blend(at, source quad), its opaque pixels taken from the source.
// Returns where it stopped.
template <typename Blend>
inline int MixedQuads(uint32_t* d, const uint32_t* s, int i, int n, Blend blend) {
    using namespace Sse;
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000));
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = Load(s + i);
        const __m128i alpha = _mm_and_si128(sp, opaque);
        const __m128i isOpaque = _mm_cmpeq_epi32(alpha, opaque);
        if (_mm_movemask_epi8(isOpaque) == 0xFFFF) {
            Store(d + i, sp);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
            continue;
        const __m128i blended = blend(i, sp);
        Store(d + i, _mm_or_si128(_mm_and_si128(isOpaque, sp), _mm_andnot_si128(isOpaque, blended)));
    }
    return i;
}
#endif

inline void BlendOpaqueSpan(uint32_t* d, const uint32_t* s, int n) {
    int i = VELL_SPAN_START(Avx2::BlendOpaque(d, s, n));
#if defined(__SSE2__)
    if (gKernelPath != KernelPath::Scalar)
        i = MixedQuads(d, s, i, n, [&](int at, __m128i sp) { return BlendOpaqueQuad(sp, Sse::Load(d + at)); });
#endif
    for (; i < n; ++i)
        d[i] = BlendOpaquePixel(d[i], s[i]);
}

inline void ColorisedOpaqueSpan(uint32_t* d, const uint32_t* s, int n, uint32_t cr, uint32_t cg, uint32_t cb,
                                uint32_t ca) {
    int i = VELL_SPAN_START(Avx2::ColorisedOpaque(d, s, n, cr, cg, cb, ca));
    [[maybe_unused]] const bool sseOn = gKernelPath != KernelPath::Scalar;
#if defined(__SSE2__)
    // Red|blue and green|alpha are weighted in place in 16-bit lanes; the alpha lane's colour factor is 0, and
    // the result's alpha is forced to 255 anyway.
    using namespace Sse;
    const __m128i rbMask = _mm_set1_epi32(0x00FF00FF);
    const __m128i colourRB = _mm_set1_epi32(static_cast<int>(cr << 16 | cb));
    const __m128i colourG = _mm_set1_epi32(static_cast<int>(cg));
    const __m128i alphaOf = _mm_set1_epi32(static_cast<int>(ca));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000));
    for (; sseOn && i + 4 <= n; i += 4) {
        const __m128i sp = Load(s + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, opaque), _mm_setzero_si128())) == 0xFFFF)
            continue; // weight 0 throughout
        const __m128i dp = Load(d + i);
        // w = colour alpha x source alpha / 255, in both 16-bit lanes of each pixel
        const __m128i x = _mm_mullo_epi16(_mm_srli_epi32(sp, 24), alphaOf);
        __m128i w = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        const __m128i inv = _mm_sub_epi16(k256, w);
        const __m128i scRB = MulShift(_mm_and_si128(sp, rbMask), colourRB);
        const __m128i scG = MulShift(_mm_srli_epi16(sp, 8), colourG);
        const __m128i rb =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(scRB, w), _mm_mullo_epi16(_mm_and_si128(dp, rbMask), inv)), 8);
        const __m128i g = _mm_andnot_si128(
            rbMask, _mm_add_epi16(_mm_mullo_epi16(scG, w), _mm_mullo_epi16(_mm_srli_epi16(dp, 8), inv)));
        Store(d + i, _mm_or_si128(_mm_or_si128(rb, g), opaque));
    }
#endif
    for (; i < n; ++i)
        d[i] = ColorisedOpaquePixel(d[i], s[i], cr, cg, cb, ca);
}

inline void AdditiveSpan(uint32_t* d, const uint32_t* s, int n, bool white, uint32_t mr, uint32_t mg, uint32_t mb,
                         bool hasAlpha) {
    int i = VELL_SPAN_START(Avx2::Additive(d, s, n, white, mr, mg, mb, hasAlpha));
    [[maybe_unused]] const bool sseOn = gKernelPath != KernelPath::Scalar;
#if defined(__SSE2__)
    using namespace Sse;
    const __m128i zero = _mm_setzero_si128();
    const __m128i colorOnly = _mm_set1_epi32(0x00FFFFFF);
    const __m128i m = _mm_set_epi16(0, short(mr), short(mg), short(mb), 0, short(mr), short(mg), short(mb));
    for (; sseOn && i + 4 <= n; i += 4) {
        const __m128i sp = Load(s + i), dp = Load(d + i);
        __m128i c;
        if (white && !hasAlpha) {
            c = sp;
        } else {
            // The source alpha must survive the colour scaling to weight the channels.
            __m128i lo = _mm_unpacklo_epi8(sp, zero), hi = _mm_unpackhi_epi8(sp, zero);
            const __m128i aLo = AlphaLanes(lo), aHi = AlphaLanes(hi);
            if (!white) {
                lo = MulShift(lo, m);
                hi = MulShift(hi, m);
            }
            if (hasAlpha) {
                lo = MulShift(lo, aLo);
                hi = MulShift(hi, aHi);
            }
            c = _mm_packus_epi16(lo, hi);
        }
        Store(d + i, _mm_adds_epu8(dp, _mm_and_si128(c, colorOnly)));
    }
#endif
    for (; i < n; ++i)
        d[i] = AdditivePixel(d[i], s[i], white, mr, mg, mb, hasAlpha);
}

inline void FillOpaqueSpan(uint32_t* d, int n, uint32_t packed, uint32_t a) {
    int i = VELL_SPAN_START(Avx2::FillOpaque(d, n, packed, a));
    [[maybe_unused]] const bool sseOn = gKernelPath != KernelPath::Scalar;
    const uint32_t cRB = packed & kRedBlue, cG = packed & kGreen;
#if defined(__SSE2__)
    using namespace Sse;
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(packed)), zero);
    const __m128i ca = _mm_mullo_epi16(c16, _mm_set1_epi16(static_cast<short>(a)));
    const __m128i inv = _mm_set1_epi16(static_cast<short>(256 - a));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000));
    for (; sseOn && i + 4 <= n; i += 4) {
        const __m128i dp = Load(d + i);
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(ca, _mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), inv)), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(ca, _mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), inv)), 8);
        Store(d + i, _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < n; ++i)
        d[i] = FillOpaquePixel(d[i], cRB, cG, a);
}

// d + c per colour channel with saturation, the destination alpha kept: the uncoloured additive blend, where c is
// the source itself (no alpha weighting) or its blend products.
inline void AddSaturateSpan(uint32_t* d, const uint32_t* c, int n) {
    int i = VELL_SPAN_START(Avx2::AddSaturate(d, c, n));
    [[maybe_unused]] const bool sseOn = gKernelPath != KernelPath::Scalar;
#if defined(__SSE2__)
    using namespace Sse;
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; sseOn && i + 4 <= n; i += 4)
        Store(d + i, _mm_adds_epu8(Load(d + i), _mm_and_si128(Load(c + i), colour)));
#endif
    for (; i < n; ++i)
        d[i] = AddSaturatePixel(d[i], c[i]);
}

#if defined(__SSE2__)
// OverOpaqueSourcePixel on four pixels; clear marks the pixels whose q has alpha 0.
inline __m128i OverOpaqueQuad(__m128i q, __m128i d, __m128i clear) {
    const __m128i rbMask = _mm_set1_epi32(0x00FF00FF);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i a = _mm_srli_epi32(q, 24);
    // 256 - a in both 16-bit lanes of each pixel: red|blue and green|alpha are weighted in place.
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), _mm_or_si128(a, _mm_slli_epi32(a, 16)));
    const __m128i rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, rbMask), inv), 8);
    const __m128i ga = _mm_andnot_si128(rbMask, _mm_mullo_epi16(_mm_srli_epi16(d, 8), inv));
    return _mm_or_si128(_mm_add_epi8(_mm_or_si128(rb, ga), q), _mm_andnot_si128(clear, alpha));
}

// The weighted additive contribution of four pixels: opaque channels c become c * 255 >> 8, that is c - 1 but 0.
inline __m128i AdditiveContributionQuad(__m128i q) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(q, alpha), alpha);
    return _mm_subs_epu8(q, _mm_and_si128(opaque, _mm_set1_epi32(0x010101)));
}
#endif

// One row of the opaque-destination blend from q: groups of four that are all clear are skipped and all opaque are
// copied; the rule itself holds for any mix.
inline void OverOpaqueRow(uint32_t* d, const uint32_t* q, int n) {
    int i = 0;
#if defined(__SSE2__)
    using namespace Sse;
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
    for (; gKernelPath != KernelPath::Scalar && i + 4 <= n; i += 4) {
        const __m128i qv = Load(q + i);
        const __m128i a = _mm_and_si128(qv, alpha);
        const __m128i clear = _mm_cmpeq_epi32(a, zero);
        if (_mm_movemask_epi8(clear) == 0xFFFF)
            continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF)
            Store(d + i, qv);
        else
            Store(d + i, OverOpaqueQuad(qv, Load(d + i), clear));
    }
#endif
    for (; i < n; ++i)
        d[i] = OverOpaqueSourcePixel(d[i], q[i]);
}

using RowKernel = void (*)(uint32_t* d, const uint32_t* q, int n);
using RectKernel = void (*)(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h);

// A w x h rectangle of a row kernel, d and q advancing by their pitches in pixels; with AVX2 the eight-pixel form
// takes the whole rectangle in one call.
template <RowKernel Row, RectKernel Wide>
inline void RowsOf(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h) {
    if (gKernelPath >= KernelPath::Avx2) {
        Wide(d, dPitch, q, qPitch, w, h);
        return;
    }
    for (int y = 0; y < h; ++y)
        Row(d + y * dPitch, q + y * qPitch, w);
}

// The opaque-destination blend of a rectangle from its q, and from its keep factors where the sixteen-pixel form
// wants them (UsesKeepFactors); keep may be null otherwise.
// The sixteen-pixel form wins on sprite-sized rows; on wide ones, which stream from memory, the eight-pixel form
// measured faster (up to 3x on 2048-pixel rows).
constexpr int kWidestAvx512Rect = 64;

inline bool UsesKeepFactors(int w) { return gKernelPath == KernelPath::Avx512 && w <= kWidestAvx512Rect; }

// The narrower forms, out of line: the sprite path calls the sixteen-pixel form without setting up for them.
void OverOpaqueRows(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h);

inline void OverOpaqueRect(uint32_t* d, size_t dPitch, const uint32_t* q, const uint8_t* keep, size_t qPitch, int w,
                           int h) {
    if (keep != nullptr && UsesKeepFactors(w))
        Avx512::OverOpaqueRect(d, dPitch, q, keep, qPitch, w, h);
    else
        OverOpaqueRows(d, dPitch, q, qPitch, w, h);
}

// One row of the uncoloured, alpha-weighted additive blend from q: clear groups of four add nothing.
inline void AddWeightedRow(uint32_t* d, const uint32_t* q, int n) {
    int i = 0;
#if defined(__SSE2__)
    using namespace Sse;
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; gKernelPath != KernelPath::Scalar && i + 4 <= n; i += 4) {
        const __m128i qv = Load(q + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(qv, alpha), _mm_setzero_si128())) == 0xFFFF)
            continue;
        Store(d + i, _mm_adds_epu8(Load(d + i), _mm_and_si128(AdditiveContributionQuad(qv), colour)));
    }
#endif
    for (; i < n; ++i)
        d[i] = AddSaturatePixel(d[i], AdditiveContribution(q[i]));
}

inline void AddWeightedRect(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h) {
    RowsOf<AddWeightedRow, Avx2::AddWeightedRect>(d, dPitch, q, qPitch, w, h);
}

#undef VELL_SPAN_START

} // namespace Vell::BlitKernels
