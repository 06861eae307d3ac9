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

// All lanes below left (which may exceed 8) set.
VELL_AVX2 inline __m256i PartMask(int left) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

// The group's pixels that belong to the span: all eight, or the first left of them.
VELL_AVX2 inline void StorePart(uint32_t* p, __m256i v, int left, __m256i part) {
    if (left >= 8)
        Store(p, v);
    else
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), part, v);
}

VELL_AVX2 inline __m256i PremultiplyHalf(__m256i t) {
    const __m256i alpha = AlphaLanes(t);
    __m256i f = _mm256_sub_epi16(alpha, _mm256_cmpeq_epi16(alpha, _mm256_set1_epi16(255)));
    f = _mm256_max_epi16(f, _mm256_set_epi16(256, 0, 0, 0, 256, 0, 0, 0, 256, 0, 0, 0, 256, 0, 0, 0));
    return _mm256_srli_epi16(_mm256_mullo_epi16(t, f), 8);
}

// Eight samples from pairs of horizontally adjacent texels (left one in the low word): g[0] and g[1] hold the
// upper pairs of pixels 0 1 4 5 and 2 3 6 7, g[2] and g[3] the lower ones; w0 and w1 hold each pixel's weights of
// its upper and lower pair, the left one in the low 16 bits. Pixels j and j + 4 travel together in the two halves
// of a register, as the gathers placed them; summing the halves of neighbouring registers brings them back in order.
VELL_AVX2 inline __m256i FilterPairs(const __m256i (&g)[4], __m256i w0, __m256i w1) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000));
    const __m256i all = _mm256_and_si256(_mm256_and_si256(g[0], g[1]), _mm256_and_si256(g[2], g[3]));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(g[0], g[1]), _mm256_or_si256(g[2], g[3]));
    if (_mm256_testz_si256(any, alphaBits))
        return zero; // every texel clear: so is every premultiplied sum
    const bool opaque = _mm256_testc_si256(all, alphaBits);
    __m256i sums[4];
    for (int j = 0; j < 4; ++j) {
        // Pixel j's two weights, each in four lanes: the words of 32-bit lane j, in both halves.
        const char lo = static_cast<char>(4 * j), hi = static_cast<char>(4 * j + 2);
        const __m256i pick = _mm256_setr_epi8(lo, char(lo + 1), lo, char(lo + 1), lo, char(lo + 1), lo, char(lo + 1),
                                              hi, char(hi + 1), hi, char(hi + 1), hi, char(hi + 1), hi, char(hi + 1),
                                              lo, char(lo + 1), lo, char(lo + 1), lo, char(lo + 1), lo, char(lo + 1),
                                              hi, char(hi + 1), hi, char(hi + 1), hi, char(hi + 1), hi, char(hi + 1));
        const __m256i up = g[j >> 1], down = g[2 + (j >> 1)];
        __m256i a = (j & 1) ? _mm256_unpackhi_epi8(up, zero) : _mm256_unpacklo_epi8(up, zero);
        __m256i b = (j & 1) ? _mm256_unpackhi_epi8(down, zero) : _mm256_unpacklo_epi8(down, zero);
        if (!opaque) {
            a = PremultiplyHalf(a);
            b = PremultiplyHalf(b);
        }
        sums[j] = _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_shuffle_epi8(w0, pick)),
                                   _mm256_mullo_epi16(b, _mm256_shuffle_epi8(w1, pick)));
    }
    const __m256i x = _mm256_add_epi16(_mm256_unpacklo_epi64(sums[0], sums[1]), _mm256_unpackhi_epi64(sums[0], sums[1]));
    const __m256i y = _mm256_add_epi16(_mm256_unpacklo_epi64(sums[2], sums[3]), _mm256_unpackhi_epi64(sums[2], sums[3]));
    return _mm256_packus_epi16(_mm256_srli_epi16(x, 8), _mm256_srli_epi16(y, 8));
}

VELL_AVX2 inline __m256i ModulateOct(__m256i s, __m256i fLo, __m256i fHi) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(MulShift(_mm256_unpacklo_epi8(s, zero), fLo),
                               MulShift(_mm256_unpackhi_epi8(s, zero), fHi));
}

} // namespace

VELL_AVX2 int Bilinear(uint32_t* out, int n, int32_t u, int32_t v, int32_t du, int32_t dv, const TexelGrid& g) {
    if (g.mLeft == g.mRight)
        return 0; // no pairs in a single column
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i right = _mm256_set1_epi32(g.mRight), bottom = _mm256_set1_epi32(g.mBottom);
    const __m256i pitch = _mm256_set1_epi32(static_cast<int32_t>(g.mPitch));
    const __m256i k256 = _mm256_set1_epi32(256), k128 = _mm256_set1_epi32(128);
    const long long* base = reinterpret_cast<const long long*>(g.mPixels);
    __m256i us = Ramp8(u, du), vs = Ramp8(v, dv);
    const __m256i stepU = Times8(du), stepV = Times8(dv);
    for (int i = 0; i < n; i += 8) {
        // A last, partial group samples its missing pixels at the group's first coordinate (inside the grid) and
        // writes only its own.
        const __m256i part = PartMask(n - i);
        const __m256i uu = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(us, _mm256_setzero_si256()), us, part);
        const __m256i vv = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(vs, _mm256_setzero_si256()), vs, part);
        const __m256i x0 = _mm256_srli_epi32(uu, 16), y0 = _mm256_srli_epi32(vv, 16);
        __m256i fx = _mm256_and_si256(_mm256_srli_epi32(uu, 8), byte);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(vv, 8), byte);
        // On the last column the fraction is 0. The pair there starts one texel to the left and gives its right
        // texel the whole weight (fraction 256), which forms the same four products the reference does.
        const __m256i atRight = _mm256_cmpeq_epi32(x0, right);
        fx = _mm256_add_epi32(fx, _mm256_and_si256(atRight, k256));
        // Texel indices fit 32 bits: an image holds fewer than 2^26 pixels.
        const __m256i up = _mm256_add_epi32(_mm256_mullo_epi32(y0, pitch), _mm256_add_epi32(x0, atRight));
        const __m256i down = _mm256_add_epi32(up, _mm256_and_si256(_mm256_cmpgt_epi32(bottom, y0), pitch));
        // Pixels 0 1 4 5 and 2 3 6 7 gathered together keep each pixel in the half its weights are in.
        const __m256i upOrder = _mm256_permute4x64_epi64(up, 0xD8), downOrder = _mm256_permute4x64_epi64(down, 0xD8);
        const __m256i pairs[4] = {_mm256_i32gather_epi64(base, _mm256_castsi256_si128(upOrder), 4),
                                  _mm256_i32gather_epi64(base, _mm256_extracti128_si256(upOrder, 1), 4),
                                  _mm256_i32gather_epi64(base, _mm256_castsi256_si128(downOrder), 4),
                                  _mm256_i32gather_epi64(base, _mm256_extracti128_si256(downOrder, 1), 4)};
        const __m256i w11 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(fx, fy), k128), 8);
        const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(k256, fx), fy), w11);
        const __m256i w10 = _mm256_sub_epi32(fx, w11), w01 = _mm256_sub_epi32(fy, w11);
        StorePart(out + i,
                  FilterPairs(pairs, _mm256_or_si256(w00, _mm256_slli_epi32(w10, 16)),
                              _mm256_or_si256(w01, _mm256_slli_epi32(w11, 16))),
                  n - i, part);
        us = _mm256_add_epi32(us, stepU);
        vs = _mm256_add_epi32(vs, stepV);
    }
    return n;
}

VELL_AVX2 int Modulate(uint32_t* s, int n, uint64_t factors) {
    auto f = [&](int shift) { return static_cast<short>((factors >> shift) & 0x1FF); };
    const __m256i lanes = _mm256_set_epi16(f(48), f(16), f(32), f(0), f(48), f(16), f(32), f(0), f(48), f(16), f(32),
                                           f(0), f(48), f(16), f(32), f(0));
    for (int i = 0; i < n; i += 8) {
        const __m256i part = PartMask(n - i);
        const __m256i in = n - i >= 8 ? Load(s + i) : _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), part);
        StorePart(s + i, ModulateOct(in, lanes, lanes), n - i, part);
    }
    return n;
}

VELL_AVX2 int ModulateRamp(uint32_t* s, int n, const FactorRamp& ramp) {
    __m256i b = Ramp8(ramp.mBlue, ramp.mStepBlue), g = Ramp8(ramp.mGreen, ramp.mStepGreen);
    __m256i r = Ramp8(ramp.mRed, ramp.mStepRed), a = Ramp8(ramp.mAlpha, ramp.mStepAlpha);
    const __m256i db = Times8(ramp.mStepBlue), dg = Times8(ramp.mStepGreen), dr = Times8(ramp.mStepRed);
    const __m256i da = Times8(ramp.mStepAlpha);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(256);
    for (int i = 0; i < n; i += 8) {
        const __m256i part = PartMask(n - i);
        const __m256i bg = _mm256_packs_epi32(_mm256_srai_epi32(b, 16), _mm256_srai_epi32(g, 16));
        const __m256i ra = _mm256_packs_epi32(_mm256_srai_epi32(r, 16), _mm256_srai_epi32(a, 16));
        const __m256i x = _mm256_unpacklo_epi16(bg, _mm256_srli_si256(bg, 8));
        const __m256i y = _mm256_unpacklo_epi16(ra, _mm256_srli_si256(ra, 8));
        const __m256i lo = _mm256_min_epi16(_mm256_max_epi16(_mm256_unpacklo_epi32(x, y), zero), top);
        const __m256i hi = _mm256_min_epi16(_mm256_max_epi16(_mm256_unpackhi_epi32(x, y), zero), top);
        const __m256i in = n - i >= 8 ? Load(s + i) : _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), part);
        StorePart(s + i, ModulateOct(in, lo, hi), n - i, part);
        b = _mm256_add_epi32(b, db);
        g = _mm256_add_epi32(g, dg);
        r = _mm256_add_epi32(r, dr);
        a = _mm256_add_epi32(a, da);
    }
    return n;
}

#else

int Bilinear(uint32_t*, int, int32_t, int32_t, int32_t, int32_t, const TexelGrid&) { return 0; }
int Modulate(uint32_t*, int, uint64_t) { return 0; }
int ModulateRamp(uint32_t*, int, const FactorRamp&) { return 0; }

#endif

} // namespace Vell::SamplerKernels::Avx2
