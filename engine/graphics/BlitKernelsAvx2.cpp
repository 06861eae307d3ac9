// Eight-pixel forms of the span kernels for processors with AVX2, chosen at run time. Each computes the very lane
// arithmetic of its four-pixel form (the unpacks and packs work within each 128-bit half, so pixel order holds),
// and leaves the tail of fewer than eight pixels to it.
#include "engine/graphics/Avx2Lanes.h"
#include "engine/graphics/BlitKernels.h"

#if defined(VELL_HAVE_AVX2_LANES)
// Gates both the run-time detection and the kernels. Without it Detect settles on Sse2 or Scalar,
// and the stubs at the end of the file stand in for the kernels.
#define VELL_HAVE_AVX2_KERNELS 1
#endif

namespace Vell::BlitKernels {

namespace {

// AVX-512 is asked about only once AVX2 is confirmed, so a result of Avx512 implies that the AVX2
// kernels can run too. Without AVX2 the answer is fixed at build time.
KernelPath Detect() {
#if defined(VELL_HAVE_AVX2_KERNELS)
    // Detection first runs while globals are being initialised, so the processor data is filled in
    // explicitly before it is queried.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return Avx512::Available() ? KernelPath::Avx512 : KernelPath::Avx2;
#endif
#if defined(__SSE2__)
    return KernelPath::Sse2;
#else
    return KernelPath::Scalar;
#endif
}

} // namespace

KernelPath BestKernelPath() {
    // A function-local static runs Detect once, on first use, so initialisers in other files may
    // call this in any order.
    static const KernelPath best = Detect();
    return best;
}

KernelPath gKernelPath = BestKernelPath();

// Lowers a request to what the processor can run and returns the path really set: asking for
// Avx512 on a machine with AVX2 alone gives Avx2. The comparison needs the KernelPath values to
// stay ordered from least to most demanding.
KernelPath SetKernelPath(KernelPath path) {
    gKernelPath = path > BestKernelPath() ? BestKernelPath() : path;
    return gKernelPath;
}

void OverOpaqueRows(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h) {
    RowsOf<OverOpaqueRow, Avx2::OverOpaqueRect>(d, dPitch, q, qPitch, w, h);
}

#if defined(VELL_HAVE_AVX2_KERNELS)

namespace Avx2 {

namespace {

using namespace Avx2Lanes;

VELL_AVX2 inline __m256i Opaque() { return _mm256_set1_epi32(static_cast<int>(0xFF000000)); }

// The two weights of each channel sum to 256. The alpha lanes go through the same sums, but the
// final OR overwrites them with 255, so the destination's alpha has no effect.
VELL_AVX2 inline __m256i BlendOpaqueOct(__m256i sp, __m256i dp) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k256 = _mm256_set1_epi16(256);
    const __m256i sLo = _mm256_unpacklo_epi8(sp, zero), sHi = _mm256_unpackhi_epi8(sp, zero);
    const __m256i dLo = _mm256_unpacklo_epi8(dp, zero), dHi = _mm256_unpackhi_epi8(dp, zero);
    const __m256i aLo = AlphaLanes(sLo), aHi = AlphaLanes(sHi);
    const __m256i rLo = _mm256_add_epi16(MulShift(dLo, _mm256_sub_epi16(k256, aLo)), MulShift(sLo, aLo));
    const __m256i rHi = _mm256_add_epi16(MulShift(dHi, _mm256_sub_epi16(k256, aHi)), MulShift(sHi, aHi));
    return _mm256_or_si256(_mm256_packus_epi16(rLo, rHi), Opaque());
}

} // namespace

// Returns how many pixels were done, a multiple of eight; the caller finishes the rest. For n = 21
// it returns 16 and leaves five. Groups are blended without any test for clear or opaque ones.
VELL_AVX2 int BlendPartial(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        Store(d + i, BlendOpaqueOct(Load(s + i), Load(d + i)));
    return i;
}

// Groups of eight: all opaque copied, all clear kept, any other mix blended by blend(at, source), its opaque
// pixels taken from the source.
template <typename Blend>
VELL_AVX2 inline int MixedOcts(uint32_t* d, const uint32_t* s, int n, Blend blend) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = Opaque();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sp = Load(s + i);
        const __m256i alpha = _mm256_and_si256(sp, opaque);
        const __m256i isOpaque = _mm256_cmpeq_epi32(alpha, opaque);
        // The byte mask has 32 bits, four per pixel, so -1 means that all eight pixels matched.
        if (_mm256_movemask_epi8(isOpaque) == -1) {
            Store(d + i, sp);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1)
            continue;
        // The comparison left every byte of a pixel all ones or all zeros, so the bytewise select
        // takes whole pixels. Opaque ones get the exact source instead of a rounded blend.
        Store(d + i, _mm256_blendv_epi8(blend(i, sp), sp, isOpaque));
    }
    return i;
}

// Reads the destination only when called, so copied and skipped groups cost no load of it. Its d
// must be the pointer given to MixedOcts, since at counts from there.
struct StraightBlend {
    uint32_t* d;
    VELL_AVX2 __m256i operator()(int at, __m256i sp) const { return BlendOpaqueOct(sp, Load(d + at)); }
};

VELL_AVX2 int BlendOpaque(uint32_t* d, const uint32_t* s, int n) { return MixedOcts(d, s, n, StraightBlend{d}); }

// Red|blue and green|alpha are weighted in place in 16-bit lanes, as in the four-pixel form.
VELL_AVX2 int ColorisedOpaque(uint32_t* d, const uint32_t* s, int n, uint32_t cr, uint32_t cg, uint32_t cb,
                              uint32_t ca) {
    const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i colourRB = _mm256_set1_epi32(static_cast<int>(cr << 16 | cb));
    const __m256i colourG = _mm256_set1_epi32(static_cast<int>(cg));
    const __m256i alphaOf = _mm256_set1_epi32(static_cast<int>(ca));
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i k256 = _mm256_set1_epi16(256);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sp = Load(s + i);
        if (_mm256_testz_si256(sp, Opaque()))
            continue; // weight 0 throughout
        const __m256i dp = Load(d + i);
        const __m256i x = _mm256_mullo_epi16(_mm256_srli_epi32(sp, 24), alphaOf);
        // Divides alpha * ca by 255, rounding down, without a division: 128 * 255 = 32640 gives
        // (32640 + 1 + 127) >> 8 = 128. ca must not exceed 255, because 256 with a full alpha
        // would overflow the 16-bit lane and give 0.
        __m256i w = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
        // The weight sits in the low lane of each pixel and the high lane is 0, so the OR copies
        // it into both.
        w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
        const __m256i inv = _mm256_sub_epi16(k256, w);
        const __m256i scRB = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(sp, rbMask), colourRB), 8);
        // colourG is zero in the high lane, which drops the source's alpha here and leaves green
        // alone.
        const __m256i scG = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(sp, 8), colourG), 8);
        // With scaled channels up to 255 and weights summing to 256, the sum is at most 65280 and
        // fits an unsigned 16-bit lane.
        const __m256i rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(scRB, w),
                                                              _mm256_mullo_epi16(_mm256_and_si256(dp, rbMask), inv)),
                                             8);
        // The high byte of each product already lies in green's place, so clearing the low bytes
        // replaces a shift down and back up.
        const __m256i g = _mm256_andnot_si256(
            rbMask, _mm256_add_epi16(_mm256_mullo_epi16(scG, w), _mm256_mullo_epi16(_mm256_srli_epi16(dp, 8), inv)));
        Store(d + i, _mm256_or_si256(_mm256_or_si256(rb, g), Opaque()));
    }
    return i;
}

VELL_AVX2 int Additive(uint32_t* d, const uint32_t* s, int n, bool white, uint32_t mr, uint32_t mg, uint32_t mb,
                       bool hasAlpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colorOnly = _mm256_set1_epi32(0x00FFFFFF);
    // Arguments run from the highest lane to the lowest, so each pixel reads blue, green, red,
    // alpha from the bottom, matching the unpacked bytes.
    const __m256i m = _mm256_set_epi16(0, short(mr), short(mg), short(mb), 0, short(mr), short(mg), short(mb), 0,
                                       short(mr), short(mg), short(mb), 0, short(mr), short(mg), short(mb));
    int i = 0;
    if (white && !hasAlpha) {
        for (; i + 8 <= n; i += 8)
            Store(d + i, _mm256_adds_epu8(Load(d + i), _mm256_and_si256(Load(s + i), colorOnly)));
        return i;
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i sp = Load(s + i);
        // A clear group adds nothing when the alpha weighs the channels.
        if (hasAlpha && _mm256_testz_si256(sp, Opaque()))
            continue;
        __m256i lo = _mm256_unpacklo_epi8(sp, zero), hi = _mm256_unpackhi_epi8(sp, zero);
        // Taken before the tint, since m holds 0 in the alpha lane and the tinted lanes no longer
        // carry the source's alpha.
        const __m256i aLo = AlphaLanes(lo), aHi = AlphaLanes(hi);
        if (!white) {
            lo = MulShift(lo, m);
            hi = MulShift(hi, m);
        }
        if (hasAlpha) {
            lo = MulShift(lo, aLo);
            hi = MulShift(hi, aHi);
        }
        const __m256i c = _mm256_packus_epi16(lo, hi);
        // The sum saturates, so 200 + 100 gives 255 instead of wrapping, and the masked alpha
        // leaves the destination's alpha as it was.
        Store(d + i, _mm256_adds_epu8(Load(d + i), _mm256_and_si256(c, colorOnly)));
    }
    return i;
}

VELL_AVX2 int FillOpaque(uint32_t* d, int n, uint32_t packed, uint32_t a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(packed)), zero);
    // The colour's product is the same for every pixel, so it is made once. a must lie in 0 to
    // 256; at 256 the fill replaces the destination's colour.
    const __m256i ca = _mm256_mullo_epi16(c16, _mm256_set1_epi16(static_cast<short>(a)));
    const __m256i inv = _mm256_set1_epi16(static_cast<short>(256 - a));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dp = Load(d + i);
        // Both products are summed before the one shift, so rounding happens once: colour 200 over
        // 100 with a = 128 gives (25600 + 12800) >> 8 = 150.
        const __m256i lo =
            _mm256_srli_epi16(_mm256_add_epi16(ca, _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), inv)), 8);
        const __m256i hi =
            _mm256_srli_epi16(_mm256_add_epi16(ca, _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), inv)), 8);
        Store(d + i, _mm256_or_si256(_mm256_packus_epi16(lo, hi), Opaque()));
    }
    return i;
}

// Adds c's colour whatever its alpha, and keeps the destination's alpha.
VELL_AVX2 int AddSaturate(uint32_t* d, const uint32_t* c, int n) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        Store(d + i, _mm256_adds_epu8(Load(d + i), _mm256_and_si256(Load(c + i), colour)));
    return i;
}

// OverOpaqueSourcePixel on eight pixels, as its four-pixel form; 256 - a reaches both 16-bit lanes of a pixel
// through one byte shuffle.
VELL_AVX2 inline __m256i OverOpaqueOct(__m256i q, __m256i d, __m256i clear) {
    const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
    // Index -1 writes a zero byte, widening each alpha to 16 bits. The shuffle works within
    // 128-bit halves, so the table repeats.
    const __m256i alphaTo16 = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3,
                                               -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), _mm256_shuffle_epi8(q, alphaTo16));
    const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, rbMask), inv), 8);
    const __m256i ga = _mm256_andnot_si256(rbMask, _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inv));
    // q is added unweighted and the byte addition wraps, so each colour channel of q must not
    // exceed its alpha: a destination of 255 leaves 255 - a. Drawn pixels are forced opaque, while
    // a clear pixel of all zeros returns the destination unchanged, alpha included.
    return _mm256_or_si256(_mm256_add_epi8(_mm256_or_si256(rb, ga), q), _mm256_andnot_si256(clear, Opaque()));
}

// Pitches count pixels, not bytes, as they step uint32_t pointers.
VELL_AVX2 void OverOpaqueRect(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h) {
    const __m256i zero = _mm256_setzero_si256();
    for (int y = 0; y < h; ++y, d += dPitch, q += qPitch) {
        int i = 0;
        for (; i + 8 <= w; i += 8) {
            const __m256i qv = Load(q + i);
            // Serves twice: to skip a group with nothing drawn, and to keep the destination's
            // alpha under clear pixels of a mixed group.
            const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(qv, Opaque()), zero);
            // Opaque groups take the blend too (it gives the source there): on small sprites a second test
            // mispredicts more often than the blend costs.
            if (_mm256_movemask_epi8(clear) != -1)
                Store(d + i, OverOpaqueOct(qv, Load(d + i), clear));
        }
        if (i < w)
            OverOpaqueRow(d + i, q + i, w - i);
    }
}

VELL_AVX2 void AddWeightedRect(uint32_t* d, size_t dPitch, const uint32_t* q, size_t qPitch, int w, int h) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i one = _mm256_set1_epi32(0x010101);
    for (int y = 0; y < h; ++y, d += dPitch, q += qPitch) {
        int i = 0;
        for (; i + 8 <= w; i += 8) {
            const __m256i qv = Load(q + i);
            // Skips wholly clear groups only. In a mixed group a clear pixel's colour bytes are
            // still added, so q must hold zeros there.
            if (_mm256_testz_si256(qv, Opaque()))
                continue;
            // Opaque channels c weigh in as c * 255 >> 8, that is c - 1 but 0.
            const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(qv, Opaque()), Opaque());
            // The subtraction saturates, so a channel of 0 stays 0 instead of wrapping to 255.
            // Pixels that are not opaque subtract nothing and add their channels as stored.
            const __m256i c = _mm256_subs_epu8(qv, _mm256_and_si256(opaque, one));
            Store(d + i, _mm256_adds_epu8(Load(d + i), _mm256_and_si256(c, colour)));
        }
        if (i < w)
            AddWeightedRow(d + i, q + i, w - i);
    }
}

} // namespace Avx2

#else

namespace Avx2 {
// Returning 0 pixels done leaves the whole span to the caller's tail.
int BlendPartial(uint32_t*, const uint32_t*, int) { return 0; }
int BlendOpaque(uint32_t*, const uint32_t*, int) { return 0; }
int ColorisedOpaque(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
int Additive(uint32_t*, const uint32_t*, int, bool, uint32_t, uint32_t, uint32_t, bool) { return 0; }
int FillOpaque(uint32_t*, int, uint32_t, uint32_t) { return 0; }
int AddSaturate(uint32_t*, const uint32_t*, int) { return 0; }
// Draws nothing and returns no count, so it must not be reached in place of a working path. Detect
// does not yield Avx2 in such a build, and SetKernelPath lowers requests to match.
void OverOpaqueRect(uint32_t*, size_t, const uint32_t*, size_t, int, int) {}
void AddWeightedRect(uint32_t*, size_t, const uint32_t*, size_t, int, int) {}
} // namespace Avx2

#endif

} // namespace Vell::BlitKernels
