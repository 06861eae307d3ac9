// The scalar and four-pixel forms of the sampler kernels, and the choice between them and the eight-pixel forms.
//
// The filter works in 16-bit lanes, four per pixel (blue, green, red, alpha from the bottom, as in memory). A texel
// is premultiplied as TexelBlend::PremultipliedLanes does it (an opaque texel stays as it is) by multiplying each
// lane with a factor and shifting by 8: the alpha for a colour lane, 256 for an opaque texel's colour lanes and for
// every alpha lane. The four weights of a sample add up to 256 and no premultiplied channel passes 255, so a weighted
// sum never passes 255 x 256 and the lane arithmetic is exact.
#include "engine/graphics/SamplerKernels.h"

#include <algorithm>

#include "engine/graphics/BlitKernels.h"
#include "engine/graphics/TexelBlend.h"

namespace Vell::SamplerKernels {

using BlitKernels::gKernelPath;
using BlitKernels::KernelPath;

namespace {

int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

uint32_t BilinearAt(int64_t u, int64_t v, const TexelGrid& g) {
    const int x0 = static_cast<int>(u >> 16), y0 = static_cast<int>(v >> 16);
    const int x1 = x0 + (x0 < g.mRight);
    const uint32_t* row0 = g.mPixels + y0 * g.mPitch;
    const uint32_t* row1 = row0 + (y0 < g.mBottom ? g.mPitch : 0);
    return TexelBlend::Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], static_cast<uint32_t>(u >> 8) & 255,
                                static_cast<uint32_t>(v >> 8) & 255);
}

// The steps of [0, n) where the clamp of one axis changes: before the first cut the coordinate lies on one side of
// [lo, hi], from the second on the other, in between inside.
void AddCuts(int64_t u, int64_t du, int64_t lo, int64_t hi, int n, int* cuts, int& count) {
    if (du == 0)
        return;
    if (du < 0) {
        u = -u;
        du = -du;
        std::swap(lo, hi);
        lo = -lo;
        hi = -hi;
    }
    cuts[count++] = static_cast<int>(std::clamp<int64_t>(CeilDiv(lo - u, du), 0, n));
    cuts[count++] = static_cast<int>(std::clamp<int64_t>(FloorDiv(hi - u, du) + 1, 0, n));
}

#if defined(__SSE2__)

// start + k * step for k = 0..3, in wrapping arithmetic.
inline __m128i Ramp4(int32_t start, int32_t step) {
    const uint32_t s = static_cast<uint32_t>(start), d = static_cast<uint32_t>(step);
    return _mm_set_epi32(int32_t(s + 3 * d), int32_t(s + 2 * d), int32_t(s + d), int32_t(s));
}

// Each pixel's 32-bit weight in the four 16-bit lanes of that pixel, for the pixels of the low (first two) and
// high (last two) halves of a group of four, the order in which _mm_unpacklo/hi_epi8 widen pixels.
inline void SpreadWeights(__m128i w, __m128i& lo, __m128i& hi) {
    const __m128i twice = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    lo = _mm_unpacklo_epi32(twice, twice);
    hi = _mm_unpackhi_epi32(twice, twice);
}

// Two texels widened to 16-bit lanes, premultiplied; opaque texels come back unchanged.
inline __m128i PremultiplyHalf(__m128i t) {
    const __m128i alpha = BlitKernels::Sse::AlphaLanes(t);
    __m128i f = _mm_sub_epi16(alpha, _mm_cmpeq_epi16(alpha, _mm_set1_epi16(255)));
    f = _mm_max_epi16(f, _mm_set_epi16(256, 0, 0, 0, 256, 0, 0, 0));
    return _mm_srli_epi16(_mm_mullo_epi16(t, f), 8);
}

// Four samples from their four texels each (straight alpha) and their weights.
inline __m128i FilterQuad(const __m128i (&t)[4], const __m128i (&w)[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i all = _mm_and_si128(_mm_and_si128(t[0], t[1]), _mm_and_si128(t[2], t[3]));
    const __m128i any = _mm_or_si128(_mm_or_si128(t[0], t[1]), _mm_or_si128(t[2], t[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, alphaBits), zero)) == 0xFFFF)
        return zero; // every texel clear: so is every premultiplied sum
    const bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alphaBits), alphaBits)) == 0xFFFF;
    __m128i sumLo = zero, sumHi = zero;
    for (int k = 0; k < 4; ++k) {
        __m128i lo = _mm_unpacklo_epi8(t[k], zero), hi = _mm_unpackhi_epi8(t[k], zero);
        if (!opaque) {
            lo = PremultiplyHalf(lo);
            hi = PremultiplyHalf(hi);
        }
        __m128i wLo, wHi;
        SpreadWeights(w[k], wLo, wHi);
        sumLo = _mm_add_epi16(sumLo, _mm_mullo_epi16(lo, wLo));
        sumHi = _mm_add_epi16(sumHi, _mm_mullo_epi16(hi, wHi));
    }
    return _mm_packus_epi16(_mm_srli_epi16(sumLo, 8), _mm_srli_epi16(sumHi, 8));
}

// The four weights of each pixel from its 8-bit fractions (32-bit lanes), as TexelBlend::Bilinear forms them.
inline void Weights(__m128i fx, __m128i fy, __m128i (&w)[4]) {
    const __m128i w11 = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(fx, fy), _mm_set1_epi32(128)), 8);
    w[0] = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(256), fx), fy), w11);
    w[1] = _mm_sub_epi32(fx, w11);
    w[2] = _mm_sub_epi32(fy, w11);
    w[3] = w11;
}

int BilinearSse2(uint32_t* out, int n, int32_t u, int32_t v, int32_t du, int32_t dv, const TexelGrid& g) {
    const __m128i byte = _mm_set1_epi32(255);
    __m128i us = Ramp4(u, du), vs = Ramp4(v, dv);
    const __m128i stepU = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(du)));
    const __m128i stepV = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(dv)));
    uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t t[4][4];
        for (int k = 0; k < 4; ++k, uu += static_cast<uint32_t>(du), vv += static_cast<uint32_t>(dv)) {
            const int x0 = static_cast<int>(uu >> 16), y0 = static_cast<int>(vv >> 16);
            const uint32_t* row0 = g.mPixels + y0 * g.mPitch;
            const uint32_t* row1 = row0 + (y0 < g.mBottom ? g.mPitch : 0);
            const int x1 = x0 + (x0 < g.mRight);
            t[0][k] = row0[x0];
            t[1][k] = row0[x1];
            t[2][k] = row1[x0];
            t[3][k] = row1[x1];
        }
        const __m128i texels[4] = {
            _mm_set_epi32(int(t[0][3]), int(t[0][2]), int(t[0][1]), int(t[0][0])),
            _mm_set_epi32(int(t[1][3]), int(t[1][2]), int(t[1][1]), int(t[1][0])),
            _mm_set_epi32(int(t[2][3]), int(t[2][2]), int(t[2][1]), int(t[2][0])),
            _mm_set_epi32(int(t[3][3]), int(t[3][2]), int(t[3][1]), int(t[3][0]))};
        __m128i w[4];
        Weights(_mm_and_si128(_mm_srli_epi32(us, 8), byte), _mm_and_si128(_mm_srli_epi32(vs, 8), byte), w);
        BlitKernels::Sse::Store(out + i, FilterQuad(texels, w));
        us = _mm_add_epi32(us, stepU);
        vs = _mm_add_epi32(vs, stepV);
    }
    return i;
}

// Four pixels' modulation factors (32-bit lanes each, already clamped) in the 16-bit lanes of the low and high
// halves of the group.
inline void FactorHalves(__m128i b, __m128i g, __m128i r, __m128i a, __m128i& lo, __m128i& hi) {
    const __m128i bg = _mm_packs_epi32(b, g), ra = _mm_packs_epi32(r, a);
    const __m128i x = _mm_unpacklo_epi16(bg, _mm_srli_si128(bg, 8)); // b0 g0 b1 g1 ...
    const __m128i y = _mm_unpacklo_epi16(ra, _mm_srli_si128(ra, 8)); // r0 a0 r1 a1 ...
    lo = _mm_unpacklo_epi32(x, y);
    hi = _mm_unpackhi_epi32(x, y);
}

inline __m128i ModulateQuad(__m128i s, __m128i fLo, __m128i fHi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = BlitKernels::Sse::MulShift(_mm_unpacklo_epi8(s, zero), fLo);
    const __m128i hi = BlitKernels::Sse::MulShift(_mm_unpackhi_epi8(s, zero), fHi);
    return _mm_packus_epi16(lo, hi);
}

#endif

bool Wide() { return gKernelPath != KernelPath::Scalar; }
bool Widest() { return gKernelPath >= KernelPath::Avx2; }

// One run whose coordinates all lie inside the grid.
void BilinearRun(uint32_t* out, int n, int64_t u, int64_t v, int64_t du, int64_t dv, const TexelGrid& g) {
    int i = Widest() ? Avx2::Bilinear(out, n, int32_t(u), int32_t(v), int32_t(du), int32_t(dv), g) : 0;
#if defined(__SSE2__)
    if (Wide() && n - i >= 4)
        i += BilinearSse2(out + i, n - i, int32_t(u + i * du), int32_t(v + i * dv), int32_t(du), int32_t(dv), g);
#endif
    for (; i < n; ++i)
        out[i] = BilinearAt(u + i * du, v + i * dv, g);
}

} // namespace

void LimitSteps(int64_t start, int64_t step, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
    if (step == 0) {
        if (start < lo || start > hi)
            last = first - 1;
        return;
    }
    if (step > 0) {
        first = std::max(first, CeilDiv(lo - start, step));
        last = std::min(last, FloorDiv(hi - start, step));
    } else {
        first = std::max(first, CeilDiv(start - hi, -step));
        last = std::min(last, FloorDiv(start - lo, -step));
    }
}

void BilinearSpan(uint32_t* out, int n, int64_t u, int64_t v, int64_t du, int64_t dv, const TexelGrid& g) {
    if (n <= 0)
        return;
    const int64_t uLo = int64_t(g.mLeft) << 16, uHi = int64_t(g.mRight) << 16;
    const int64_t vLo = int64_t(g.mTop) << 16, vHi = int64_t(g.mBottom) << 16;
    const int64_t uEnd = u + (n - 1) * du, vEnd = v + (n - 1) * dv;
    if (std::min(u, uEnd) >= uLo && std::max(u, uEnd) <= uHi && std::min(v, vEnd) >= vLo && std::max(v, vEnd) <= vHi) {
        BilinearRun(out, n, u, v, n > 1 ? du : 0, n > 1 ? dv : 0, g); // inside throughout, as a line never leaves
        return;                                                          // a box between two points inside it
    }
    // Runs in which each axis is either clamped (a constant coordinate) or inside the grid throughout.
    int cuts[6] = {0, n};
    int count = 2;
    AddCuts(u, du, uLo, uHi, n, cuts, count);
    AddCuts(v, dv, vLo, vHi, n, cuts, count);
    for (int a = 1; a < count; ++a) // at most six: insertion
        for (int b = a; b > 0 && cuts[b - 1] > cuts[b]; --b)
            std::swap(cuts[b - 1], cuts[b]);
    for (int c = 0; c + 1 < count; ++c) {
        const int s = cuts[c], e = cuts[c + 1];
        if (s == e)
            continue;
        int64_t us = u + s * du, vs = v + s * dv, dus = du, dvs = dv;
        if (us < uLo || us > uHi || e - s == 1) {
            us = std::clamp(us, uLo, uHi);
            dus = 0;
        }
        if (vs < vLo || vs > vHi || e - s == 1) {
            vs = std::clamp(vs, vLo, vHi);
            dvs = 0;
        }
        BilinearRun(out + s, e - s, us, vs, dus, dvs, g);
    }
}

void ModulateSpan(uint32_t* s, int n, uint64_t factors) {
    int i = Widest() ? Avx2::Modulate(s, n, factors) : 0;
#if defined(__SSE2__)
    if (Wide()) {
        auto f = [&](int shift) { return static_cast<short>((factors >> shift) & 0x1FF); };
        const __m128i lanes = _mm_set_epi16(f(48), f(16), f(32), f(0), f(48), f(16), f(32), f(0));
        for (; i + 4 <= n; i += 4)
            BlitKernels::Sse::Store(s + i, ModulateQuad(BlitKernels::Sse::Load(s + i), lanes, lanes));
    }
#endif
    for (; i < n; ++i)
        s[i] = TexelBlend::Modulate(s[i], factors);
}

uint64_t FactorRamp::Factors() const {
    auto f = [](int32_t v) { return uint64_t(std::clamp(v >> 16, 0, 256)); };
    return f(mBlue) | f(mRed) << 16 | f(mGreen) << 32 | f(mAlpha) << 48;
}

void FactorRamp::Advance(int steps) {
    // Wrapping steps, as the vector forms take them.
    auto move = [&](int32_t& v, int32_t dv) {
        v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(steps) * static_cast<uint32_t>(dv));
    };
    move(mBlue, mStepBlue);
    move(mGreen, mStepGreen);
    move(mRed, mStepRed);
    move(mAlpha, mStepAlpha);
}

void ModulateRampSpan(uint32_t* s, int n, FactorRamp& ramp) {
    int i = 0;
    if (Widest()) {
        i = Avx2::ModulateRamp(s, n, ramp);
        ramp.Advance(i);
    }
#if defined(__SSE2__)
    if (Wide() && n - i >= 4) {
        auto step = [](int32_t dv) { return _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(dv))); };
        __m128i b = Ramp4(ramp.mBlue, ramp.mStepBlue), g = Ramp4(ramp.mGreen, ramp.mStepGreen);
        __m128i r = Ramp4(ramp.mRed, ramp.mStepRed), a = Ramp4(ramp.mAlpha, ramp.mStepAlpha);
        const __m128i db = step(ramp.mStepBlue), dg = step(ramp.mStepGreen), dr = step(ramp.mStepRed);
        const __m128i da = step(ramp.mStepAlpha);
        const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(256);
        const int begin = i;
        for (; i + 4 <= n; i += 4) {
            __m128i lo, hi;
            FactorHalves(_mm_srai_epi32(b, 16), _mm_srai_epi32(g, 16), _mm_srai_epi32(r, 16), _mm_srai_epi32(a, 16),
                         lo, hi);
            lo = _mm_min_epi16(_mm_max_epi16(lo, zero), top);
            hi = _mm_min_epi16(_mm_max_epi16(hi, zero), top);
            BlitKernels::Sse::Store(s + i, ModulateQuad(BlitKernels::Sse::Load(s + i), lo, hi));
            b = _mm_add_epi32(b, db);
            g = _mm_add_epi32(g, dg);
            r = _mm_add_epi32(r, dr);
            a = _mm_add_epi32(a, da);
        }
        ramp.Advance(i - begin);
    }
#endif
    for (; i < n; ++i) {
        s[i] = TexelBlend::Modulate(s[i], ramp.Factors());
        ramp.Advance(1);
    }
}

} // namespace Vell::SamplerKernels
