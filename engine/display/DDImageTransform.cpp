// Rotated blits (bilinear, 16.16 fixed point) and stretched blits (nearest sampling, a surface stretch, or a smooth
// stretch through a temporary image) onto the locked surface.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/display/SurfaceRaster.h"

namespace Vell {

namespace {

// The source part is kept in fractions, because a clipped destination edge seldom falls on a whole
// source pixel. The two rectangles belong together: changing dest without the others would alter
// the scale.
struct StretchRects {
    Rect dest;             // clipped destination
    double sx, sy, sw, sh; // the matching source rectangle
};

// The destination clipped to the clip rectangle and the part of the source that lands there; mirrored sources are
// measured from their right edge.
bool ClipStretch(const Rect& dest, const Rect& src, const Rect& clip, bool mirror, StretchRects& out) {
    // An empty destination is refused before the scale is computed, which also keeps the divisions
    // below from dividing by zero.
    if (dest.mWidth <= 0 || dest.mHeight <= 0) return false;
    out.dest = dest.Intersection(clip);
    if (out.dest.IsEmpty()) return false;
    const double scaleX = double(src.mWidth) / dest.mWidth, scaleY = double(src.mHeight) / dest.mHeight;
    // A 50-pixel source stretched to 100 has the scale 0.5. If the clip hides the left 20 columns,
    // the plain stretch skips 20 * 0.5 = 10 source pixels. The mirrored one skips none, since its
    // source starts at the visible right edge; the 40 source pixels it uses begin at src.mX.
    const int skippedX = mirror ? (dest.mX + dest.mWidth) - (out.dest.mX + out.dest.mWidth) : out.dest.mX - dest.mX;
    out.sx = src.mX + skippedX * scaleX;
    out.sy = src.mY + (out.dest.mY - dest.mY) * scaleY;
    out.sw = out.dest.mWidth * scaleX;
    out.sh = out.dest.mHeight * scaleY;
    return true;
}

// Walks the destination and picks one source pixel for each position. The destination must already
// be clipped to the surface, as rows and columns are not tested here.
template <class P>
void Nearest(const RasterTarget& t, const NativeDisplay& display, MemoryImage& src, const StretchRects& r,
             const Colourise& col, int drawMode, bool mirror) {
    const uint32_t* native = src.GetPremultipliedNativeData(&display);
    if (!native) return;
    // For a palettised source with 256 native entries the native data is the colour table, and
    // each pixel goes through its index. Otherwise native holds one entry per pixel.
    const uint8_t* indices = src.IsPalettised() && src.mNativeCount == 256 ? src.mColorIndices.get() : nullptr;
    // Positions and steps are 16.16 fixed point. Stretching 50 source pixels to 100 gives a step
    // of 32768, so each source pixel is used twice. 64 bits leave room for large sources.
    const int64_t u0 = int64_t(r.sx * 65536.0), du = int64_t(r.sw * 65536.0 / r.dest.mWidth);
    const int64_t dv = int64_t(r.sh * 65536.0 / r.dest.mHeight);
    int64_t v = int64_t(r.sy * 65536.0);
    const int lastCol = src.mWidth - 1, lastRow = src.mHeight - 1;
    for (int j = 0; j < r.dest.mHeight; ++j, v += dv) {
        // Rounding in the steps may carry the last samples past the edge, so rows and columns are
        // clamped to the source.
        const int sy = std::clamp(int(v >> 16), 0, lastRow);
        P* row = t.Row<P>(r.dest.mY + j);
        int64_t u = u0;
        for (int i = 0; i < r.dest.mWidth; ++i, u += du) {
            const size_t at = size_t(sy) * size_t(src.mWidth) + size_t(std::clamp(int(u >> 16), 0, lastCol));
            const uint32_t n = indices ? native[indices[at]] : native[at];
            // Mirroring turns only the writing side round: the source is still read from left to
            // right while the destination is filled from its right edge.
            P& d = row[mirror ? r.dest.mX + r.dest.mWidth - 1 - i : r.dest.mX + i];
            if (drawMode != DRAWMODE_NORMAL) {
                if (n == 0) continue;
                uint32_t add[3];
                for (int c = 0; c < 3; ++c) {
                    const uint32_t field = (n & t.mask[c]) >> t.shift[c];
                    // The field is added in its own units. With a colour it is first scaled by
                    // that channel's factor in 256ths.
                    add[c] = col.white ? field : (col.k[c] * field) / 256;
                }
                d = P(t.AddClamped(d, add));
                continue;
            }
            // The top byte of a native pixel is its alpha for 16-bit surfaces as well, where the
            // colour occupies the low bits.
            const uint32_t alpha = n >> 24;
            if (col.white) {
                if (alpha == 0) continue;
                uint32_t out = n;
                // The source colour is already multiplied by its alpha, so it is added whole and
                // only the old pixel is scaled. At alpha 255 the old pixel's remaining 1/256 falls
                // below each field and is masked away, so the source replaces it.
                for (int c = 0; c < 3; ++c) out += (((d & t.mask[c]) * (256 - alpha)) >> 8) & t.mask[c];
                d = P(out);
            } else {
                // The colour's alpha fades the pixel's own: 128 with 128 gives 16384 / 255 = 64,
                // so 192/256 of the old pixel stays. The factors in k scale the source colour.
                const uint32_t scaled = alpha * col.a / 255;
                if (scaled == 0) continue;
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t m = t.mask[c];
                    out += uint32_t(((uint64_t(d & m) * (256 - scaled) + uint64_t(n & m) * col.k[c]) >> 8) & m);
                }
                d = P(out);
            }
        }
    }
}

// Reads either from 32-bit pixels or, when bits is null, through indices into a colour table. The
// stride counts pixels, not bytes.
struct RotateSource {
    const uint32_t* bits = nullptr;
    const uint32_t* table = nullptr;
    const uint8_t* indices = nullptr;
    int stride = 0;
    uint32_t At(int x, int y) const {
        const size_t i = size_t(y) * size_t(stride) + size_t(x);
        return bits ? bits[i] : table[indices[i]];
    }
    // The 2 x 2 neighbourhood with (x, y) at its top left: top row, then bottom row.
    void Quad(int x, int y, uint32_t px[4]) const {
        // Quad reads one column to the right and one row down, so the caller must keep x and y
        // below the last column and row.
        if (!bits) {
            px[0] = At(x, y), px[1] = At(x + 1, y), px[2] = At(x, y + 1), px[3] = At(x + 1, y + 1);
            return;
        }
        const uint32_t* top = bits + size_t(y) * size_t(stride) + size_t(x);
        px[0] = top[0], px[1] = top[1], px[2] = top[stride], px[3] = top[stride + 1];
    }
};

// Plain is the common case, an uncoloured normal blit onto a 32-bit surface in red-green-blue order: instantiated on
// its own, it keeps the per-pixel loop free of the other cases' branches.
template <class P, bool Plain>
void Rotated(const RasterTarget& t, const RotateSource& src, const Rect& srcRect, const RectD& box, float x, float y,
             const Colourise& col, int drawMode, double angle, float centerX, float centerY) {
    // Works backwards from the destination: each surface pixel is rotated back into the source, so
    // no holes appear. One step to the right moves the source position by the cosine in u and the
    // sine in v, both in 16.16.
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    const int du = int(cosA * 65536.0), dv = int(sinA * 65536.0);
    const int64_t W = srcRect.mWidth, H = srcRect.mHeight;
    const int r0 = int(box.mY), c0 = int(box.mX);
    const int lastIndex = int(box.mWidth - 1.0);
    for (int j = 0; j < box.mHeight; ++j) {
        const int R = r0 + j;
        const float fdx = float(c0 - centerX - x), fdy = float(R - centerY - y);
        // The source position of the row's first column: relative to the pivot, rotated back, then
        // the pivot added again. At angle 0 the terms cancel to c0 - x, so a blit at x = 2.5 with
        // c0 = 2 starts at u = -0.5.
        const int64_t U0 = int64_t(65536.0 * (fdx * cosA - fdy * sinA + centerX));
        const int64_t V0 = int64_t(65536.0 * (fdx * sinA + fdy * cosA + centerY));
        // i0 and i1 are the first and last column of the row that have a full neighbourhood in the
        // source. Solving for them here, first for u and then for v, avoids walking pixels that
        // would show nothing.
        int64_t i0 = 0, i1 = lastIndex;
        if (du < 0) {
            // With du negative, u only falls along the row, so a row that begins left of the
            // source never enters it.
            if ((U0 >> 16) < 0) continue;
            const int64_t q = (W * 65536 - U0 - 0x27FFF) / du;
            if (q >= 0) i0 = q;
            i1 = std::min(i1, (0x7FFF - U0) / du);
        } else if (du >= 1) {
            // Here u rises, so a row that begins at or past the last source column can be skipped.
            // With W = 10, U0 = -0.5 and a step of 1.0, the limits become i0 = 1 and i1 = 9, that
            // is u from 0.5 to 8.5, where column 9 is still there to blend with.
            if ((U0 >> 16) >= W - 1) continue;
            const int64_t q = (0x10000 - U0) / du;
            if (q > 0) i0 = q;
            i1 = std::min(i1, (W * 65536 - U0 - 0x17FFF) / du);
        } else if (U0 < 0 || U0 >= W * 65536 - 0x10000) {
            continue;
        }
        if (dv < 0) {
            if ((V0 >> 16) < 0) continue;
            // The limits from v may only narrow those from u, hence max for the start and min for
            // the end. If they cross, the loop below does not run.
            i0 = std::max(i0, (H * 65536 - V0 - 0x27FFF) / dv);
            i1 = std::min(i1, -(V0 / dv));
        } else if (dv >= 1) {
            if ((V0 >> 16) >= H - 1) continue;
            i0 = std::max(i0, (0x10000 - V0) / dv);
            i1 = std::min(i1, (H * 65536 - V0 - 0x17FFF) / dv);
        } else if (V0 < 0 || V0 >= H * 65536 - 0x10000) {
            continue;
        }
        if (R < 0 || R >= t.height) continue;
        P* row = t.Row<P>(R);
        for (int64_t i = i0; i <= i1; ++i) {
            // The position is computed from i instead of being added up, so the loop can begin at
            // any i0.
            const int64_t u = U0 + i * du, v = V0 + i * dv;
            const int cu = int(u >> 16), rv = int(v >> 16);
            const int64_t column = c0 + i;
            // The span set-up keeps the 2 x 2 neighbourhood inside the source; this guard only protects against
            // rounding.
            if (cu < 0 || rv < 0 || cu >= W - 1 || rv >= H - 1 || column < 0 || column >= t.width) continue;
            uint32_t px[4];
            src.Quad(srcRect.mX + cu, srcRect.mY + rv, px);
            // fu and fv lie in 1..65535, so every product of two weights fits in 32 bits.
            const uint32_t fu = uint32_t(u & 0xFFFE) + 1, fv = uint32_t(v & 0xFFFE) + 1;
            // The order matches Quad: top left, top right, bottom left, bottom right. Half way
            // between four pixels the weights are 16383, 16383, 16383 and 16385.
            const uint32_t w[4] = {((65536 - fu) * (65536 - fv)) >> 16, (fu * (65536 - fv)) >> 16,
                                   ((65536 - fu) * fv) >> 16, (fu * fv) >> 16};
            uint32_t a[4], sa = 0;
            const bool faded = !Plain && !col.white && drawMode == DRAWMODE_NORMAL;
            for (int n = 0; n < 4; ++n) {
                // Each a[n] is a pixel's weight times its alpha, on a scale up to 255. Four opaque
                // pixels at equal distance give 63 each, so sa is 252 and keep is 4. A fading
                // colour is applied here only in normal mode; the additive branch scales its
                // amounts later.
                a[n] = (w[n] * (px[n] >> 24)) >> 16;
                if (faded) a[n] = (col.a * a[n]) >> 8;
                sa += a[n];
            }
            // The weights share at most 65536, so the a[n] add up to at most 255 and every channel's sum stays
            // below 2^16: red and blue add up side by side in one word.
            uint32_t rb = 0, g = 0;
            for (int n = 0; n < 4; ++n) {
                rb += a[n] * (px[n] & 0xFF00FF);
                g += a[n] * ((px[n] >> 8) & 0xFF);
            }
            P& d = row[column];
            const uint32_t keep = 256 - sa;
            if constexpr (Plain) {
                // Per channel (s >> 8) + (keep * d >> 8), which stays within its byte; the products keep * d stay
                // below 2^16, so red and blue again share a word.
                const uint32_t dp = d;
                d = P(((rb >> 8) & 0xFF00FF) + (g & 0xFF00) + ((((dp & 0xFF00FF) * keep) >> 8) & 0xFF00FF) +
                      ((((dp & 0xFF00) * keep) >> 8) & 0xFF00));
                continue;
            }
            // The sums are 16 bits wide, that is 8 bits of colour times 8 bits of alpha weight, so
            // the shifts below start from 16 when they reduce them to a field.
            const uint32_t s[3] = {rb >> 16, g, rb & 0xFFFF};
            if (drawMode != DRAWMODE_NORMAL) {
                uint32_t add[3];
                for (int c = 0; c < 3; ++c)
                    add[c] = ((col.white ? 255 : col.k[c]) * (s[c] >> (16 - t.bitCount[c]))) >> 8;
                d = P(t.AddClamped(d, add));
                continue;
            }
            if (col.white && gDisplayRedOrder && t.pairMask) {
                // S packs the channels as 8-bit values, and s2 moves their top bits straight into
                // the spread layout, green in the upper half and red and blue in the lower, ready
                // to be added before Fold. The old pixel's share is cut to 5 bits, so a keep of 4
                // becomes 0.
                const uint32_t S = (s[0] >> 8) << 16 | (s[1] >> 8) << 8 | (s[2] >> 8);
                const uint32_t s2 = t.pairMask == 0x07E0F81F
                                        ? ((S & 0xFC00) << 11) + ((S >> 3) & 0x1F) + ((S >> 8) & 0xF800)
                                        : ((S >> 3) & 0x1F) + ((S >> 9) & 0x7C00) + ((S & 0xF800) << 10);
                d = P(RasterTarget::Fold((((t.Spread(d) * (keep >> 3)) >> 5) & t.pairMask) + s2));
            } else {
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    uint32_t part;
                    if (col.white) {
                        part = s[c] >> (16 - t.bitCount[c]);
                    } else if (c < 2) {
                        part = ((col.v[c] + 1) * s[c]) >> (24 - t.bitCount[c]);
                    } else {
                        // The last channel loses its low byte before the multiplication, while the
                        // other two lose it afterwards, so it can come out one lower. With v = 99,
                        // s = 0x82FF and 8-bit fields, this line gives 130 * 100 >> 8 = 50 and the
                        // line for the others gives 51.
                        part = ((col.v[2] + 1) * (s[2] >> 8)) >> (16 - t.bitCount[2]);
                    }
                    out += (part << t.shift[c]) + uint32_t(((uint64_t(keep) * (d & t.mask[c])) >> 8) & t.mask[c]);
                }
                d = P(out);
            }
        }
    }
}

} // namespace

void DDImage::BltRotatedSoftware(MemoryImage* source, float x, float y, const Rect& srcRectIn, const Rect& clipIn,
                                 const Color& color, int drawMode, double angle, float centerX, float centerY) {
    // The caller's rectangle is cut to the source image, so that neither the corner computation
    // nor the sampling uses pixels outside it.
    const Rect srcRect = srcRectIn.Intersection(Rect(0, 0, source->mWidth, source->mHeight));
    if (srcRect.IsEmpty()) return;
    const Rect clip = clipIn.Intersection(Rect(0, 0, mWidth, mHeight));
    // The bounding box of the rotated source rectangle, placed at (x, y).
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (auto [u, v] : {std::pair<double, double>{0, 0},
                        {srcRect.mWidth, 0},
                        {0, srcRect.mHeight},
                        {srcRect.mWidth, srcRect.mHeight}}) {
        // This is the inverse of the rotation in Rotated, and the signs in both must stay in step,
        // or the box would not cover what is drawn. At a quarter turn about (0, 0), a 10 x 4
        // source covers 4 columns and the 10 rows above y.
        const double px = x + centerX + cosA * (u - centerX) + sinA * (v - centerY);
        const double py = y + centerY - sinA * (u - centerX) + cosA * (v - centerY);
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    const RectD box =
        RectD(minX, minY, maxX - minX, maxY - minY).Intersection(RectD(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    if (box.mWidth <= 0 || box.mHeight <= 0) return;
    RotateSource src;
    // A palettised source without 32-bit pixels is sampled through its table, which spares
    // building the full pixel copy that GetPixels would be asked for.
    if (source->IsPalettised() && !source->mBits) {
        src.table = source->mColorTable.get();
        src.indices = source->mColorIndices.get();
    } else {
        src.bits = source->GetPixels();
    }
    if (!src.bits && !src.indices) return;
    src.stride = source->mWidth;
    GetSurface();
    if (!mDDInterface || !Lock()) return;
    RasterTarget t(mLockedSurfaceDesc, *mDDInterface);
    if (t.Drawable()) {
        const Colourise col(color);
        // The plain instantiation blends with fixed byte positions, so it needs 32 bits,
        // red-green-blue order, white and normal mode all at once. The other cases use the general
        // loop.
        if (t.bitsPerPixel == 16)
            Rotated<uint16_t, false>(t, src, srcRect, box, x, y, col, drawMode, angle, centerX, centerY);
        else if (col.white && drawMode == DRAWMODE_NORMAL && gDisplayRedOrder)
            Rotated<uint32_t, true>(t, src, srcRect, box, x, y, col, drawMode, angle, centerX, centerY);
        else
            Rotated<uint32_t, false>(t, src, srcRect, box, x, y, col, drawMode, angle, centerX, centerY);
    }
    // Reached whether or not the target was drawable, so a successful Lock is matched on both
    // ways.
    Unlock();
    DropIfSurface();
}

// The destination must arrive clipped, with the source part that belongs to it, as ClipStretch
// returns them.
void DDImage::StretchNearest(MemoryImage* source, const Rect& dest, double sx, double sy, double sw, double sh,
                             const Color& color, int drawMode, bool mirror) {
    GetSurface();
    if (!mDDInterface || !Lock()) return;
    RasterTarget t(mLockedSurfaceDesc, *mDDInterface);
    const StretchRects r{dest.Intersection(Rect(0, 0, t.width, t.height)), sx, sy, sw, sh};
    // If the surface would cut the destination further, the source part would no longer match it
    // and the picture would be squeezed. The comparison therefore draws nothing in that case.
    if (t.Drawable() && !r.dest.IsEmpty() && r.dest == dest) {
        if (t.bitsPerPixel == 16)
            Nearest<uint16_t>(t, *mDDInterface, *source, r, Colourise(color), drawMode, mirror);
        else
            Nearest<uint32_t>(t, *mDDInterface, *source, r, Colourise(color), drawMode, mirror);
    }
    Unlock();
    DropIfSurface();
}

void DDImage::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                         int drawMode, bool fastStretch) {
    if (source) source->mDrawnFrom = true;
    AnalyseAlpha();
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->StretchBlt(src, destRect, srcRect, &clip, color, drawMode, fastStretch, false)) return;
        fallback.emplace(mDDInterface);
    }
    // A fast stretch goes to the surface even when Eligible refuses the image; only a smooth one
    // is sent to memory for that reason. Without a display interface both are drawn in memory.
    if (!mDDInterface || (!fastStretch && !Eligible())) {
        MemoryImage::StretchBlt(source, destRect, srcRect, clip, color, drawMode, fastStretch);
        return;
    }
    if (!src) return;
    StretchRects r;
    // The caller's clip is cut to the image first, so the destination in r lies inside it and the
    // source part already allows for what was cut off.
    if (!ClipStretch(destRect, srcRect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), false, r)) return;
    if (fastStretch) {
        DDImage* ddSrc = dynamic_cast<DDImage*>(src);
        // The comma makes AnalyseAlpha run before mHasAlpha is read, so the flag is up to date. A
        // surface stretch copies pixels unchanged, so it is limited to a source without alpha,
        // white and normal mode, with a surface on both sides.
        if (ddSrc && (ddSrc->AnalyseAlpha(), !ddSrc->mHasAlpha) && ddSrc->GetSurface() && color.IsWhite() &&
            drawMode == DRAWMODE_NORMAL && GetSurface()) {
            // The rectangles are given as left, top, right and bottom. The source edges are cut to
            // whole pixels: a start of 10.5 and a width of 20.25 become 10 to 30.
            DirectBlt(ddSrc, {r.dest.mX, r.dest.mY, r.dest.mX + r.dest.mWidth, r.dest.mY + r.dest.mHeight},
                      {int(r.sx), int(r.sy), int(r.sx + r.sw), int(r.sy + r.sh)});
            DropIfSurface();
            return;
        }
        StretchNearest(src, r.dest, r.sx, r.sy, r.sw, r.sh, color, drawMode, false);
        return;
    }
    // Smooth and eligible: stretch into a temporary image in memory, then blit that through the usual dispatch.
    MemoryImage temp(mApp);
    if (!temp.Create(r.dest.mWidth, r.dest.mHeight)) return;
    // The whole destination is passed, shifted so that its visible part starts at (0, 0). With a
    // destination at x = -20 and a visible part from 0, it stays at -20 in the temporary image,
    // which keeps the scale of the unclipped stretch. White and normal mode leave the pixels as
    // they are, since colour and mode are applied once by the Blt below.
    temp.StretchBlt(source, Rect(destRect.mX - r.dest.mX, destRect.mY - r.dest.mY, destRect.mWidth, destRect.mHeight),
                    srcRect, Rect(0, 0, r.dest.mWidth, r.dest.mHeight), Color::White, DRAWMODE_NORMAL, false);
    Blt(&temp, r.dest.mX, r.dest.mY, Rect(0, 0, r.dest.mWidth, r.dest.mHeight), color, drawMode);
    DropIfSurface();
}

void DDImage::StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, int drawMode, bool fastStretch) {
    if (source) source->mDrawnFrom = true;
    AnalyseAlpha();
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    // Unlike in the plain stretch, a source that is not a memory image ends the call here, before
    // the renderer is asked.
    if (!src) return;
    std::optional<SoftwareFallback> fallback;
    if (D3DInterface* renderer = Renderer()) {
        if (renderer->StretchBlt(src, destRect, srcRect, &clip, color, drawMode, fastStretch, true)) return;
        fallback.emplace(mDDInterface);
    }
    // Where the plain stretch draws in memory, so does the mirrored one.
    if (!mDDInterface || (!fastStretch && !Eligible())) {
        MemoryImage::StretchBltMirror(source, destRect, srcRect, clip, color, drawMode, fastStretch);
        return;
    }
    StretchRects r;
    if (!ClipStretch(destRect, srcRect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), true, r)) return;
    // Fast and smooth mirrored stretches both end in nearest sampling here; there is no surface
    // stretch and no temporary image. StretchNearest releases its lock and drops the memory copies
    // itself.
    StretchNearest(src, r.dest, r.sx, r.sy, r.sw, r.sh, color, drawMode, true);
}

} // namespace Vell
