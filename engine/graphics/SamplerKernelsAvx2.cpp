// Eight-pixel forms of the sampler kernels for processors with AVX2, chosen at run time. They compute the lane
// arithmetic of the four-pixel forms in SamplerKernels.cpp (unpacks and packs work within each 128-bit half, so
// pixel order holds) and leave the tail of fewer than eight pixels to them.
#include "engine/graphics/Avx2Lanes.h"
#include "engine/graphics/SamplerKernels.h"

namespace Vell::SamplerKernels::Avx2 {

#if defined(VELL_HAVE_AVX2_LANES)

namespace {

using namespace Avx2Lanes;

// start + k * step for k = 0..7, in wrapping arithmetic.
VELL_AVX2 inline __m256i Ramp8(int32_t start, int32_t step) {
    return _mm256_add_epi32(_mm256_set1_epi32(start),
                            _mm256_mullo_epi32(_mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0), _mm256_set1_epi32(step)));
}
VELL_AVX2 inline __m256i Times8(int32_t step) {
    return _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(step)));
}

VELL_AVX2 inline __m256i PremultiplyHalf(__m256i t) {
    const __m256i alpha = AlphaLanes(t);
    __m256i f = _mm256_sub_epi16(alpha, _mm256_cmpeq_epi16(alpha, _mm256_set1_epi16(255)));
    f = _mm256_max_epi16(f, _mm256_set_epi16(256, 0, 0, 0, 256, 0, 0, 0, 256, 0, 0, 0, 256, 0, 0, 0));
    return _mm256_srli_epi16(_mm256_mullo_epi16(t, f), 8);
}

VELL_AVX2 inline void SpreadWeights(__m256i w, __m256i& lo, __m256i& hi) {
    const __m256i twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    lo = _mm256_unpacklo_epi32(twice, twice);
    hi = _mm256_unpackhi_epi32(twice, twice);
}

VELL_AVX2 inline __m256i FilterOct(const __m256i (&t)[4], const __m256i (&w)[4]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000));
    const __m256i all = _mm256_and_si256(_mm256_and_si256(t[0], t[1]), _mm256_and_si256(t[2], t[3]));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(t[0], t[1]), _mm256_or_si256(t[2], t[3]));
    if (_mm256_testz_si256(any, alphaBits))
        return zero;
    const bool opaque = _mm256_testc_si256(all, alphaBits);
    __m256i sumLo = zero, sumHi = zero;
    for (int k = 0; k < 4; ++k) {
        __m256i lo = _mm256_unpacklo_epi8(t[k], zero), hi = _mm256_unpackhi_epi8(t[k], zero);
        if (!opaque) {
            lo = PremultiplyHalf(lo);
            hi = PremultiplyHalf(hi);
        }
        __m256i wLo, wHi;
        SpreadWeights(w[k], wLo, wHi);
        sumLo = _mm256_add_epi16(sumLo, _mm256_mullo_epi16(lo, wLo));
        sumHi = _mm256_add_epi16(sumHi, _mm256_mullo_epi16(hi, wHi));
    }
    return _mm256_packus_epi16(_mm256_srli_epi16(sumLo, 8), _mm256_srli_epi16(sumHi, 8));
}

VELL_AVX2 inline __m256i ModulateOct(__m256i s, __m256i fLo, __m256i fHi) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(MulShift(_mm256_unpacklo_epi8(s, zero), fLo),
                               MulShift(_mm256_unpackhi_epi8(s, zero), fHi));
}

} // namespace

VELL_AVX2 int Bilinear(uint32_t* out, int n, int32_t u, int32_t v, int32_t du, int32_t dv, const TexelGrid& g) {
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i right = _mm256_set1_epi32(g.mRight), bottom = _mm256_set1_epi32(g.mBottom);
    const __m256i pitch = _mm256_set1_epi32(static_cast<int32_t>(g.mPitch));
    const __m256i k256 = _mm256_set1_epi32(256), k128 = _mm256_set1_epi32(128);
    const int* base = reinterpret_cast<const int*>(g.mPixels);
    __m256i us = Ramp8(u, du), vs = Ramp8(v, dv);
    const __m256i stepU = Times8(du), stepV = Times8(dv);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i x0 = _mm256_srli_epi32(us, 16), y0 = _mm256_srli_epi32(vs, 16);
        // Texel indices fit 32 bits: an image holds fewer than 2^26 pixels.
        const __m256i i00 = _mm256_add_epi32(_mm256_mullo_epi32(y0, pitch), x0);
        const __m256i stepX = _mm256_cmpgt_epi32(right, x0); // -1 where a right neighbour exists
        const __m256i i01 = _mm256_add_epi32(i00, _mm256_and_si256(_mm256_cmpgt_epi32(bottom, y0), pitch));
        const __m256i t[4] = {_mm256_i32gather_epi32(base, i00, 4),
                              _mm256_i32gather_epi32(base, _mm256_sub_epi32(i00, stepX), 4),
                              _mm256_i32gather_epi32(base, i01, 4),
                              _mm256_i32gather_epi32(base, _mm256_sub_epi32(i01, stepX), 4)};
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(us, 8), byte);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(vs, 8), byte);
        const __m256i w11 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(fx, fy), k128), 8);
        const __m256i w[4] = {_mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(k256, fx), fy), w11),
                              _mm256_sub_epi32(fx, w11), _mm256_sub_epi32(fy, w11), w11};
        Store(out + i, FilterOct(t, w));
        us = _mm256_add_epi32(us, stepU);
        vs = _mm256_add_epi32(vs, stepV);
    }
    return i;
}

VELL_AVX2 int Modulate(uint32_t* s, int n, uint64_t factors) {
    auto f = [&](int shift) { return static_cast<short>((factors >> shift) & 0x1FF); };
    const __m256i lanes = _mm256_set_epi16(f(48), f(16), f(32), f(0), f(48), f(16), f(32), f(0), f(48), f(16), f(32),
                                           f(0), f(48), f(16), f(32), f(0));
    int i = 0;
    for (; i + 8 <= n; i += 8)
        Store(s + i, ModulateOct(Load(s + i), lanes, lanes));
    return i;
}

VELL_AVX2 int ModulateRamp(uint32_t* s, int n, const FactorRamp& ramp) {
    __m256i b = Ramp8(ramp.mBlue, ramp.mStepBlue), g = Ramp8(ramp.mGreen, ramp.mStepGreen);
    __m256i r = Ramp8(ramp.mRed, ramp.mStepRed), a = Ramp8(ramp.mAlpha, ramp.mStepAlpha);
    const __m256i db = Times8(ramp.mStepBlue), dg = Times8(ramp.mStepGreen), dr = Times8(ramp.mStepRed);
    const __m256i da = Times8(ramp.mStepAlpha);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(256);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i bg = _mm256_packs_epi32(_mm256_srai_epi32(b, 16), _mm256_srai_epi32(g, 16));
        const __m256i ra = _mm256_packs_epi32(_mm256_srai_epi32(r, 16), _mm256_srai_epi32(a, 16));
        const __m256i x = _mm256_unpacklo_epi16(bg, _mm256_srli_si256(bg, 8));
        const __m256i y = _mm256_unpacklo_epi16(ra, _mm256_srli_si256(ra, 8));
        const __m256i lo = _mm256_min_epi16(_mm256_max_epi16(_mm256_unpacklo_epi32(x, y), zero), top);
        const __m256i hi = _mm256_min_epi16(_mm256_max_epi16(_mm256_unpackhi_epi32(x, y), zero), top);
        Store(s + i, ModulateOct(Load(s + i), lo, hi));
        b = _mm256_add_epi32(b, db);
        g = _mm256_add_epi32(g, dg);
        r = _mm256_add_epi32(r, dr);
        a = _mm256_add_epi32(a, da);
    }
    return i;
}

#else

int Bilinear(uint32_t*, int, int32_t, int32_t, int32_t, int32_t, const TexelGrid&) { return 0; }
int Modulate(uint32_t*, int, uint64_t) { return 0; }
int ModulateRamp(uint32_t*, int, const FactorRamp&) { return 0; }

#endif

} // namespace Vell::SamplerKernels::Avx2
