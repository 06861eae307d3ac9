#pragma once
// Filtering and compositing shared by the transformed rasterisers (rotated blits, smooth stretches and the triangle
// span fillers). Filtering works on premultiplied texels so that clear pixels never bleed their colour into a
// visible neighbour; a filtered sample is a packed premultiplied 0xAARRGGBB word.
//
// The four channels of a pixel travel together in one 64-bit word, one 16-bit lane each (B, R, G, A from the
// bottom), so that a weight of at most 256 times a channel never leaves its lane.
#include <cstdint>

#include "engine/graphics/BlitKernels.h"
#include "engine/graphics/Color.h"

namespace Vell::TexelBlend {

constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;

// The destination pixel formats of the span fillers and the surface rasterisers.
enum Format : int {
    FORMAT_8888 = 0x8888, // 32-bit ARGB with alpha
    FORMAT_888 = 0x888,   // 32-bit with an unused top byte; written opaque
    FORMAT_565 = 0x565,
    FORMAT_555 = 0x555,
};

inline uint64_t Expand(uint32_t p) { return (p & 0x00FF00FFu) | (uint64_t(p & 0xFF00FF00u) << 24); }
inline uint32_t Pack(uint64_t lanes) {
    return static_cast<uint32_t>(lanes & 0x00FF00FFu) | static_cast<uint32_t>((lanes >> 24) & 0xFF00FF00u);
}

// t / 255 rounded to nearest, for t up to 255 x 255.
inline uint32_t Div255(uint32_t t) {
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// A straight-alpha texel in premultiplied lanes. The products are cut to 8 bits the way the plain blit cuts them,
// so that an untransformed draw composites exactly like it.
inline uint64_t PremultipliedLanes(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255)
        return Expand(p);
    const uint64_t colour = ((Expand(p & 0x00FFFFFFu) * a) >> 8) & kLaneMask;
    return colour | (uint64_t(a) << 48);
}

// Bilinear sample of four straight-alpha texels with 8-bit fractions; the result is premultiplied. The four
// weights add up to exactly 256, so a constant neighbourhood comes back unchanged, whatever the fractions.
inline uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    const uint32_t w11 = (fx * fy + 128) >> 8;
    const uint32_t w10 = fx - w11, w01 = fy - w11, w00 = 256 - fx - fy + w11;
    uint64_t sum;
    if (((p00 & p10 & p01 & p11) >> 24) == 255)
        sum = Expand(p00) * w00 + Expand(p10) * w10 + Expand(p01) * w01 + Expand(p11) * w11;
    else
        sum = PremultipliedLanes(p00) * w00 + PremultipliedLanes(p10) * w10 + PremultipliedLanes(p01) * w01 +
              PremultipliedLanes(p11) * w11;
    return Pack((sum >> 8) & kLaneMask);
}

inline uint32_t Premultiply(uint32_t p) { return Pack(PremultipliedLanes(p)); }

// A modulation colour (the draw colour or a vertex colour) as four 0..256 factors, so that a factor of 256 keeps a
// channel exactly. Channels are scaled by colour x alpha, because a premultiplied sample scales with its alpha.
struct Modulation {
    uint64_t mLanes; // per-lane factors, alpha lane on top

    static Modulation FromColor(const Color& c) { return FromArgb(c.mAlpha, c.mRed, c.mGreen, c.mBlue); }
    static Modulation FromArgb(int a, int r, int g, int b) {
        auto f = [](int v) { return uint64_t(v >= 255 ? 256 : v <= 0 ? 0 : v); };
        const uint64_t fa = f(a);
        auto premul = [&](int v) { return f(v) * fa >> 8; };
        return {premul(b) | premul(r) << 16 | premul(g) << 32 | fa << 48};
    }
};

// A premultiplied sample scaled by a modulation; each lane is multiplied by its own factor.
inline uint32_t Modulate(uint32_t premul, uint64_t factors) {
    const uint64_t s = Expand(premul);
    uint64_t out = 0;
    for (int shift = 0; shift < 64; shift += 16)
        out |= ((((s >> shift) & 0xFF) * ((factors >> shift) & 0x1FF)) >> 8) << shift;
    return Pack(out);
}

// Premultiplied source over an opaque destination, whose alpha byte is ignored and written as 255. The destination
// keeps (256 - alpha) / 256 of itself, as in the plain blit.
inline uint32_t OverOpaquePremultiplied(uint32_t d, uint32_t s) {
    const uint32_t sa = s >> 24;
    if (sa == 255)
        return s | 0xFF000000u;
    const uint32_t inv = 256 - sa;
    const uint32_t rb = (s & 0x00FF00FFu) + ((((d & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu);
    const uint32_t g = (s & 0x0000FF00u) + ((((d & 0x0000FF00u) * inv) >> 8) & 0x0000FF00u);
    return 0xFF000000u | rb | g;
}

// Premultiplied source over a straight-alpha ARGB destination.
inline uint32_t OverPremultiplied(uint32_t d, uint32_t s) {
    const uint32_t sa = s >> 24;
    if (sa == 255)
        return s;
    if (sa == 0)
        return d;
    const uint32_t da = d >> 24;
    if (da == 255)
        return OverOpaquePremultiplied(d, s);
    // A destination with alpha: composite premultiplied, then divide by the new alpha.
    const uint32_t dWeight = Div255(da * (255 - sa)); // destination alpha left after the source
    const uint32_t outA = sa + dWeight;
    if (outA == 0)
        return 0;
    auto channel = [&](int shift) {
        const uint32_t premul = ((s >> shift) & 255) * 255 + ((d >> shift) & 255) * dWeight;
        const uint32_t v = (premul + outA / 2) / outA;
        return (v > 255 ? 255 : v) << shift;
    };
    return outA << 24 | channel(16) | channel(8) | channel(0);
}


// Adds the premultiplied colour with saturation; the destination alpha is kept.
inline uint32_t AddPremultiplied(uint32_t d, uint32_t s) {
    uint32_t rb = (d & 0x00FF00FFu) + (s & 0x00FF00FFu);
    const uint32_t carry = rb & 0x01000100u;
    rb = (rb | (carry - (carry >> 8))) & 0x00FF00FFu;
    uint32_t g = (d & 0x0000FF00u) + (s & 0x0000FF00u);
    if (g & 0x10000u)
        g = 0xFF00u;
    return (d & 0xFF000000u) | rb | (g & 0xFF00u);
}

// 16-bit pixels to and from 8-bit channels; the top bits are repeated into the low ones so that white stays white.
template <int F>
inline uint32_t Unpack16(uint32_t p) {
    if constexpr (F == FORMAT_565) {
        const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    } else {
        const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
    }
}

template <int F>
inline uint16_t Pack16(uint32_t p) {
    if constexpr (F == FORMAT_565)
        return static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
    else
        return static_cast<uint16_t>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
}

// Writes a premultiplied sample into a destination pixel of format F; Blend false means the sample is opaque.
template <int F, bool Blend>
inline void Store(uint8_t* pixel, uint32_t s) {
    if constexpr (F == FORMAT_8888 || F == FORMAT_888) {
        uint32_t* d = reinterpret_cast<uint32_t*>(pixel);
        if constexpr (!Blend)
            *d = s | 0xFF000000u;
        else if constexpr (F == FORMAT_8888)
            *d = OverPremultiplied(*d, s);
        else if ((s >> 24) != 0)
            *d = OverOpaquePremultiplied(*d, s);
    } else {
        uint16_t* d = reinterpret_cast<uint16_t*>(pixel);
        if constexpr (!Blend)
            *d = Pack16<F>(s);
        else if ((s >> 24) != 0)
            *d = Pack16<F>(OverOpaquePremultiplied(Unpack16<F>(*d), s));
    }
}

// The span form of Premultiply, four pixels at a time with SSE2 where the compiler offers it; both forms give the
// same bits.
inline void PremultiplySpan(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    namespace Sse = BlitKernels::Sse;
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000));
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = Sse::Load(s + i);
        const __m128i alpha = _mm_and_si128(sp, alphaBits);
        const __m128i isOpaque = _mm_cmpeq_epi32(alpha, alphaBits);
        if (_mm_movemask_epi8(isOpaque) == 0xFFFF) {
            Sse::Store(d + i, sp);
            continue;
        }
        const __m128i lo = _mm_unpacklo_epi8(sp, zero), hi = _mm_unpackhi_epi8(sp, zero);
        const __m128i premul = _mm_packus_epi16(Sse::MulShift(lo, Sse::AlphaLanes(lo)), Sse::MulShift(hi, Sse::AlphaLanes(hi)));
        const __m128i colour = _mm_or_si128(_mm_andnot_si128(alphaBits, premul), alpha);
        Sse::Store(d + i, _mm_or_si128(_mm_and_si128(isOpaque, sp), _mm_andnot_si128(isOpaque, colour)));
    }
#endif
    for (; i < n; ++i)
        d[i] = Premultiply(s[i]);
}

} // namespace Vell::TexelBlend
