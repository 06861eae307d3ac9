// Fills, lines and coverage spans drawn straight into the locked surface in its own 16- or 32-bit format. The
// rounding terms differ between the operations and formats on purpose: they reproduce the established output of
// each operation exactly (an opaque white fill is full white in 16 bits but 254 per channel in 32 bits).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/display/SurfaceRaster.h"
#include "engine/graphics/LineWalk.h"

namespace Vell {

namespace {

// Locks the image's surface for one operation; draws nothing when that fails.
class ScopedSurfaceLock {
public:
    // GetSurface comes before Lock, and its result is not looked at: whether the operation may
    // draw is decided by Lock alone. An image without a display interface counts as not locked.
    explicit ScopedSurfaceLock(DDImage& image) : mImage(image) {
        image.GetSurface();
        mLocked = image.mDDInterface && image.Lock();
    }
    // Only a lock that succeeded is undone, which keeps Lock and Unlock in pairs on every way out
    // of the operation.
    ~ScopedSurfaceLock() {
        if (mLocked) mImage.Unlock();
    }
    bool Locked() const { return mLocked; }

private:
    DDImage& mImage;
    bool mLocked = false;
};

// The colour as a sum over the channels of fn(8-bit value, mask).
template <class Fn>
uint32_t ConvertColor(const RasterTarget& t, const Color& color, Fn fn) {
    uint32_t c = 0;
    // The AND after fn cuts off the fraction bits that the multiplication leaves below the field.
    // The fields do not overlap, so they can be joined with OR.
    for (int ch = 0; ch < 3; ++ch) c |= fn(ColorChannel(color, ch), t.mask[ch]) & t.mask[ch];
    return c;
}

// Multiplying by the mask scales the value to the field and puts it in position in one step. 255
// with mask 0xFF gives 65025 >> 8 = 254, so full intensity is not quite reached. The product is 64
// bits wide because a mask in the top byte would overflow 32.
uint32_t Plain(uint32_t v, uint32_t m) { return uint32_t((uint64_t(v) * m) >> 8); }
// With 255 the factor is 256, and the result is exactly the mask, that is full intensity. With 0
// the result is the mask shifted down by 8, which the AND in ConvertColor removes for fields of up
// to 8 bits.
uint32_t Plus1(uint32_t v, uint32_t m) { return uint32_t((uint64_t(v + 1) * m) >> 8); }
// Adds half the mask before the shift, which rounds instead of cutting: 132 with mask 0x1F gives
// (4092 + 15) >> 8 = 16, where Plain gives 15.
uint32_t Half(uint32_t v, uint32_t m) { return uint32_t((uint64_t(v) * m + (m >> 1)) >> 8); }

// d' = C + sum over the channels of ((d_M x keep + round(M)) >> 8) AND M.
template <class P>
struct KeepBlend {
    const RasterTarget& t;
    // c is the colour already multiplied by its alpha and packed for the surface; keep is the
    // share of the old pixel in 256ths, passed as 256 - alpha. Alpha 0 thus keeps 256/256 of the
    // old colour.
    uint32_t c, keep;
    bool maskRound, halfRound;
    P operator()(P d) const {
        // Starting from c and adding only masked fields means that bits outside the three masks
        // come out as they are in c, not as they were in the old pixel.
        uint32_t out = c;
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t m = t.mask[ch];
            const uint32_t round = maskRound ? m : halfRound ? (m >> 1) : 0;
            out += uint32_t(((uint64_t(d & m) * keep + round) >> 8) & m);
        }
        return P(out);
    }
};

// There is no clipping here: the rectangle must already lie inside the target, which the callers
// ensure with ClipToTarget. An empty rectangle runs no iteration.
template <class P, class Op>
void ForEachInRect(const RasterTarget& t, const Rect& r, Op op) {
    for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
        P* row = t.Row<P>(y);
        for (int x = r.mX; x < r.mX + r.mWidth; ++x) row[x] = op(row[x]);
    }
}

template <class P>
void FillNormal(const RasterTarget& t, const Rect& r, const Color& color) {
    const uint32_t a = Clamp8(color.mAlpha);
    const bool wide = sizeof(P) == 4;
    // An opaque fill does not depend on the old pixel, so the colour is converted once and stored
    // everywhere.
    if (a == 255) {
        const P c = P(wide ? ConvertColor(t, color, Plain) : ConvertColor(t, color, Plus1));
        ForEachInRect<P>(t, r, [c](P) { return c; });
        return;
    }
    // The colour is scaled by alpha first and then converted. In 32 bits, 255 at alpha 128 gives
    // (32640 + 127) >> 8 = 127, and Plus1 leaves it at 127. Over an old value of 200 the blend
    // keeps 200 * 128 >> 8 = 100, for a result of 227.
    const uint32_t round = wide ? 127 : 128;
    const uint32_t c = ConvertColor(t, color, [&](uint32_t v, uint32_t m) { return Plus1((v * a + round) >> 8, m); });
    ForEachInRect<P>(t, r, KeepBlend<P>{t, c, 256 - a, !wide, false});
}

template <class P>
void FillAdditive(const RasterTarget& t, const Rect& r, const Color& color) {
    uint32_t add[3];
    const uint32_t a = Clamp8(color.mAlpha);
    // The amounts are small numbers in units of the field, not shifted into position. Value 200 at
    // alpha 128 gives 25600 / 255 = 100, and a 5-bit field then adds 100 >> 3 = 12.
    for (int ch = 0; ch < 3; ++ch) add[ch] = ((a * ColorChannel(color, ch)) / 255) >> (8 - t.bitCount[ch]);
    ForEachInRect<P>(t, r, [&](P d) { return P(t.AddClamped(d, add)); });
}

// Blend of the anti-aliased line with weight w (0-256) of the colour.
template <class P>
struct AABlend {
    const RasterTarget& t;
    uint32_t c;
    P operator()(P d, uint32_t w) const {
        if constexpr (sizeof(P) == 4) {
            // Red and blue are blended together in one word. The two weights add up to 256, so the
            // lower channel's sum stays below 2^16 and cannot carry into the upper one.
            return P(((((c & 0xFF00FF) * w + (d & 0xFF00FF) * (256 - w)) >> 8) & 0xFF00FF) |
                     ((((c & 0xFF00) * w + (d & 0xFF00) * (256 - w)) >> 8) & 0xFF00));
        } else if (t.pairMask) {
            const uint32_t p = t.pairMask;
            // The pixel is doubled into 32 bits and masked so that its fields have gaps between
            // them, and one multiplication can then serve all three. The gaps leave room for a
            // 5-bit weight only, hence w >> 3. Both weights are cut separately: w = 100 gives 12
            // and 19, which is 31 of 32.
            const uint32_t c2 = (c | c << 16) & p, d2 = t.Spread(d);
            return P(RasterTarget::Fold(((c2 * (w >> 3)) >> 5) & p) +
                     RasterTarget::Fold(((d2 * ((256 - w) >> 3)) >> 5) & p));
        } else {
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = t.mask[ch];
                out += (((c & m) * w + (d & m) * (256 - w)) >> 8) & m;
            }
            return P(out);
        }
    }
};

template <class P>
void LineAA(const RasterTarget& t, double x1, double y1, double x2, double y2, const Color& color) {
    const uint32_t a = Clamp8(color.mAlpha);
    const AABlend<P> blend{t, ConvertColor(t, color, Plain)};
    auto plot = [&](int x, int y, uint32_t w0) {
        // The line is not clipped beforehand, so each pixel is tested before its address is
        // formed.
        if (!t.Inside(x, y)) return;
        // Alpha scales the coverage weight: coverage 256 at alpha 127 gives 128 * 256 >> 8 = 128,
        // half of the colour.
        const uint32_t w = a == 255 ? w0 : ((a + 1) * w0) >> 8;
        P* p = t.Row<P>(y) + x;
        *p = blend(*p, w);
    };
    WalkLineAA(x1, y1, x2, y2, plot);
}

template <class P>
void SpansWithCoverage(const RasterTarget& t, const Span* spans, int count, const Color& color, const uint8_t* coverage,
                       int coverX, int coverY, int coverPitch) {
    const uint32_t a = Clamp8(color.mAlpha);
    const uint32_t c = ConvertColor(t, color, Plain);
    for (int i = 0; i < count; ++i) {
        const Span& span = spans[i];
        if (span.mY < 0 || span.mY >= t.height) continue;
        const int x0 = std::max(span.mX, 0), x1 = std::min(span.mX + span.mWidth, t.width);
        P* row = t.Row<P>(span.mY);
        // The pointer is shifted so that the surface column x can index it directly. With coverX
        // 10, coverY 5 and a pitch of 32, pixel (12, 6) reads byte 1 * 32 + 2 = 34 of the mask.
        // The mask must therefore hold a byte for each visible pixel of the spans.
        const uint8_t* cover = coverage + ptrdiff_t(span.mY - coverY) * coverPitch - coverX;
        for (int x = x0; x < x1; ++x) {
            // Coverage 0 gives weight 0 for any alpha. Full coverage at alpha 255 gives 256 * 255
            // >> 8 = 255, so 1/256 of the old pixel still enters the sum.
            const uint32_t w = ((uint32_t(cover[x]) + 1) * a) >> 8;
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = t.mask[ch];
                out += uint32_t(((uint64_t(c & m) * w + uint64_t(row[x] & m) * (256 - w)) >> 8) & m);
            }
            row[x] = P(out);
        }
    }
}

// Runs fn16 or fn32 on the locked surface.
template <class Fn>
void WithTarget(DDImage& image, Fn fn) {
    // The lock is declared first and so is released last, after fn has returned. Pointers into the
    // target must not outlive this call.
    ScopedSurfaceLock lock(image);
    if (!lock.Locked()) return;
    RasterTarget t(image.mLockedSurfaceDesc, *image.mDDInterface);
    if (!t.Drawable()) return;
    // The second argument carries only the pixel type, which the lambdas read with decltype; its
    // value is not used. Whatever is drawable and not 16 bits deep is handled as 32 bits.
    if (t.bitsPerPixel == 16)
        fn(t, uint16_t());
    else
        fn(t, uint32_t());
}

Rect ClipToTarget(const Rect& r, const RasterTarget& t) { return r.Intersection(Rect(0, 0, t.width, t.height)); }

} // namespace

// This and the fill and line workers below leave the memory copies alone; dropping them is left to
// FillRect and DrawLineWith, which call them.
void DDImage::FillRectNormal(const Rect& rect, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        FillNormal<decltype(pixel)>(t, ClipToTarget(rect, t), color);
    });
}

void DDImage::FillRectAdditive(const Rect& rect, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        FillAdditive<decltype(pixel)>(t, ClipToTarget(rect, t), color);
    });
}

void DDImage::DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        using P = decltype(pixel);
        const uint32_t a = Clamp8(color.mAlpha);
        if (a == 255) {
            const P c = P(ConvertColor(t, color, Half));
            // The walker produces positions off the surface too, so the test for each pixel is
            // what clips the line.
            WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
                if (t.Inside(x, y)) t.Row<P>(y)[x] = c;
            });
            return;
        }
        // Alpha is applied to the 8-bit value before the conversion: 255 at alpha 128 gives (32640
        // + 128) >> 8 = 128. The blend then rounds the old pixel by half a mask, the same term as
        // in Half.
        const uint32_t c = ConvertColor(t, color, [a](uint32_t v, uint32_t m) { return Half((v * a + 128) >> 8, m); });
        const KeepBlend<P> blend{t, c, 256 - a, false, true};
        WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
            if (t.Inside(x, y)) t.Row<P>(y)[x] = blend(t.Row<P>(y)[x]);
        });
    });
}

void DDImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        using P = decltype(pixel);
        uint32_t add[3];
        const uint32_t a = Clamp8(color.mAlpha);
        for (int ch = 0; ch < 3; ++ch) add[ch] = ((a * ColorChannel(color, ch)) / 255) >> (8 - t.bitCount[ch]);
        WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
            if (t.Inside(x, y)) t.Row<P>(y)[x] = P(t.AddClamped(t.Row<P>(y)[x], add));
        });
    });
}

void DDImage::DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color) {
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) { LineAA<decltype(pixel)>(t, x1, y1, x2, y2, color); });
}

void DDImage::DrawLineAAAdditive(double, double, double, double, const Color&) {}

void DDImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                    const uint8_t* coverage, int coverX, int coverY, int coverPitch, int last) {
    if (count <= 0 || !spans || !coverage) return;
    if (Renderer()) {
        // The renderer has no coverage fills: the spans are filled into an image of their bounding box, which is
        // then blitted. The caller's spans stay as they were.
        int top = spans[0].mY, bottom = spans[0].mY, left = spans[0].mX, right = spans[0].mX + spans[0].mWidth - 1;
        // The right and bottom edges are inclusive. Spans at x = 10 with width 5 and at x = 12
        // with width 8 give left 10 and right 19, so the image is made 19 - 10 + 1 = 10 wide.
        for (int i = 1; i < count; ++i) {
            top = std::min(top, spans[i].mY);
            bottom = std::max(bottom, spans[i].mY);
            left = std::min(left, spans[i].mX);
            right = std::max(right, spans[i].mX + spans[i].mWidth - 1);
        }
        std::vector<Span> moved(spans, spans + count);
        for (Span& s : moved) {
            s.mX -= left;
            s.mY -= top;
        }
        MemoryImage temp(mApp);
        if (!temp.Create(right - left + 1, bottom - top + 1)) return;
        // The mask's origin moves by the same amount as the spans, so each pixel still reads the
        // same coverage byte and the mask itself need not be copied.
        temp.MemoryImage::FillSpansWithCoverage(moved.data(), count, color, drawMode, coverage, coverX - left,
                                                coverY - top, coverPitch, last);
        // The colour is already in the temporary image, so the blit uses white; passing the colour
        // again would apply it twice.
        Blt(&temp, left, top, Rect(0, 0, temp.mWidth, temp.mHeight), Color::White, drawMode);
        return;
    }
    WithTarget(*this, [&](const RasterTarget& t, auto pixel) {
        SpansWithCoverage<decltype(pixel)>(t, spans, count, color, coverage, coverX, coverY, coverPitch);
    });
    // No dispatcher stands above this function, so it drops the memory copies itself, after
    // WithTarget has released the lock.
    DropIfSurface();
}

} // namespace Vell
