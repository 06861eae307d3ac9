// Blits of a MemoryImage onto the locked surface: from the source's cached premultiplied native data walked in alpha
// runs (opaque runs copied, clear runs skipped, partial runs blended), straight from the ARGB pixels for volatile
// sources, or by a surface blit when the source lives on a surface itself. On 565 and 555 surfaces the blends treat
// the three channels at once through the pair layout with 5-bit weights.
#include <algorithm>
#include <cstring>

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/display/SurfaceRaster.h"
#include "engine/graphics/PaletteKernels.h"
#include "engine/platform/CacheHints.h"

namespace Vell {

namespace {

// One source row's pixels as native words, whether the source is ARGB or palette.
struct NativeSource {
    const uint32_t* native = nullptr;
    const uint8_t* indices = nullptr; // palette images index the 256 native words
    int width = 0;
    // The width is that of the whole source image, not of the rectangle being drawn, so x and y
    // are image coordinates.
    uint32_t At(int x, int y) const {
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        return indices ? native[indices[i]] : native[i];
    }
};

// One source row of a run-map blit: its run lengths and its native words, with the destination written from the
// right when mirrored (source pixel i lands at dest[-i]).
template <class P>
struct RunRow {
    // Each of the row's source pointers begins at the rectangle's first column, so index i counts
    // from the left edge of the clipped rectangle in all of them.
    const uint8_t* runs;
    const uint32_t* nativeRow;
    const uint8_t* indexRow;
    const uint32_t* palette;
    P* dest;
    int step;

    // For a mirrored row dest starts at the right end of the span. With x = 10 and a width of 4 it
    // points at column 13, so source pixel 0 lands at 13 and pixel 3 at 10.
    RunRow(const RasterTarget& t, const NativeSource& src, const uint8_t* runMap, int x, int y, const Rect& srcRect,
           int j, bool mirror) {
        const size_t rowStart = size_t(srcRect.mY + j) * size_t(src.width) + size_t(srcRect.mX);
        runs = runMap + rowStart;
        nativeRow = src.indices ? nullptr : src.native + rowStart;
        indexRow = src.indices ? src.indices + rowStart : nullptr;
        palette = src.native;
        P* row = t.Row<P>(y + j);
        dest = mirror ? row + x + srcRect.mWidth - 1 : row + x;
        step = mirror ? -1 : 1;
    }
    uint32_t Native(int i) const { return nativeRow ? nativeRow[i] : palette[indexRow[i]]; }
    P& Dest(int i) const { return dest[i * step]; }
    // The lower bound of 1 makes sure the walking loops advance. The upper bound stops a run at
    // the rectangle's edge: a run of 20 met at i = 5 in a width of 12 is cut to 7.
    int Run(int i, int width) const { return std::max(1, std::min<int>(runs[i], width - i)); }
};

template <class P>
struct RunBlitter {
    // Both references belong to the caller, so a blitter must not outlive the blit it was made
    // for.
    const RasterTarget& t;
    const Colourise& col;
    uint32_t n2Low; // 0xF81F for 565, 0x7C1F for 555

    // Replaces the destination, whose old value is ignored. White copies the word, grey scales all
    // channels by one factor, and other colours scale each channel on its own.
    P Opaque(P, uint32_t n) const {
        if (col.white) return P(n);
        if (col.grey && (sizeof(P) == 4 || t.pairMask)) {
            const uint32_t k = col.k[0];
            if constexpr (sizeof(P) == 4) {
                // Red and blue share one multiplication because the empty byte above each holds
                // its product. Green is done apart, and the mask removes the fractions that fall
                // into neighbouring bytes.
                return P((((n & 0xFF00FF) * k >> 8) & 0xFF00FF) | (((n & 0xFF00) * k >> 8) & 0xFF00));
            } else {
                // Green moves to the upper half while red and blue stay in the lower, which leaves
                // gaps wide enough for a 5-bit weight. A k of 128 becomes weight 16, and a channel
                // of 31 becomes 31 * 16 >> 5 = 15.
                const uint32_t n2 = ((n << 16) | (n & n2Low)) & t.pairMask;
                return P(RasterTarget::Fold(((n2 * (k >> 3)) >> 5) & t.pairMask));
            }
        }
        uint32_t out = 0;
        // Each channel is scaled where it stands in the word. The mask then cuts off the fraction
        // that slipped below its field.
        for (int c = 0; c < 3; ++c) out += (((n & t.mask[c]) * col.k[c]) >> 8) & t.mask[c];
        return P(out);
    }

    // Blended with the pixel's own alpha (scaled by the colour's alpha when colourised).
    P Blend(P d, uint32_t n) const {
        // The native word keeps its pixel's alpha in the top byte, even for a 16-bit surface.
        const uint32_t alpha = n >> 24;
        if (col.white) {
            if constexpr (sizeof(P) == 4) {
                // Source colours are already multiplied by their alpha, so only the destination is
                // scaled and n is added whole. At alpha 128 a destination of 200 keeps 100, and a
                // premultiplied 50 brings it to 150.
                const uint32_t keep = 256 - alpha;
                return P(((((d & 0xFF00FF) * keep) >> 8) & 0xFF00FF) + n + ((((d & 0xFF00) * keep) >> 8) & 0xFF00));
            } else if (t.pairMask) {
                // The weight has 5 bits here: alpha 128 keeps 16/32 of the destination and alpha
                // 255 keeps none. The cast to 16 bits discards the alpha that n carries in its top
                // byte.
                return P(RasterTarget::Fold(((((256 - alpha) >> 3) * t.Spread(d)) >> 5) & t.pairMask) + n);
            } else {
                uint32_t out = n;
                for (int c = 0; c < 3; ++c) out += (((d & t.mask[c]) * (256 - alpha)) >> 8) & t.mask[c];
                return P(out);
            }
        }
        // The colour's own alpha thins the pixel's: 128 with a colour alpha of 128 gives 128 * 128
        // / 255 = 64, so the destination keeps 192/256.
        const uint32_t scaled = alpha * col.a / 255;
        const uint32_t keep = 256 - scaled;
        if (col.grey && (sizeof(P) == 4 || t.pairMask)) {
            const uint32_t k = col.k[0];
            if constexpr (sizeof(P) == 4) {
                return P(((((d & 0xFF00FF) * keep + (n & 0xFF00FF) * k) >> 8) & 0xFF00FF) |
                         ((((d & 0xFF00) * keep + (n & 0xFF00) * k) >> 8) & 0xFF00));
            } else {
                const uint32_t n2 = ((n << 16) | (n & n2Low)) & t.pairMask;
                return P(RasterTarget::Fold(((n2 * (k >> 3) + t.Spread(d) * (keep >> 3)) >> 5) & t.pairMask));
            }
        }
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = t.mask[c];
            // 64 bits, because the sum of two products may pass 32: twice 0xFF0000 * 256 is
            // 0x1FE000000.
            out += uint32_t(((uint64_t(d & m) * keep + uint64_t(n & m) * col.k[c]) >> 8) & m);
        }
        return P(out);
    }
};

// Walks each source row in runs: clear runs are skipped whole, opaque runs copied (or tinted), partial runs blended.
template <class P, bool White>
void RunLengthRows(const RasterTarget& t, const NativeSource& src, const uint8_t* runs, int x, int y,
                   const Rect& srcRect, const Colourise& col, bool mirror) {
    const RunBlitter<P> blit{t, col, t.pairMask == 0x03E07C1F ? 0x7C1Fu : 0xF81Fu};
    // Under a translucent colour even opaque pixels let the destination through, so their runs
    // take the blending branch instead of the copying one.
    const bool opaqueColour = col.a == 255;
    for (int j = 0; j < srcRect.mHeight; ++j) {
        const RunRow<P> row(t, src, runs, x, y, srcRect, j, mirror);
        auto native = [&](int i) { return row.Native(i); };
        int i = 0;
        while (i < srcRect.mWidth) {
            const int run = row.Run(i, srcRect.mWidth);
            // The first pixel's alpha decides for the whole run, so the run map must never mix
            // clear, opaque and partial pixels in one run. For a palette source the alpha comes
            // from the palette's native word.
            const uint32_t first = native(i) >> 24;
            if (first == 255 && opaqueColour) {
                for (int r = i; r < i + run; ++r) {
                    P& d = row.Dest(r);
                    // White is a template parameter, so a plain copy tests no colour for each
                    // pixel.
                    if constexpr (White)
                        d = P(native(r));
                    else
                        d = blit.Opaque(d, native(r));
                }
            } else if (first != 0) {
                for (int r = i; r < i + run; ++r) {
                    P& d = row.Dest(r);
                    d = blit.Blend(d, native(r));
                }
            }
            i += run;
        }
    }
}

template <class P>
void RunLengthBlt(const RasterTarget& t, const NativeSource& src, const uint8_t* runs, int x, int y,
                  const Rect& srcRect, const Colourise& col, bool mirror) {
    // The colour is tested once for the blit, and the choice is compiled into the row loop.
    if (col.white)
        RunLengthRows<P, true>(t, src, runs, x, y, srcRect, col, mirror);
    else
        RunLengthRows<P, false>(t, src, runs, x, y, srcRect, col, mirror);
}

template <class P>
void OpaqueBlt(const RasterTarget& t, const NativeSource& src, int x, int y, const Rect& srcRect, bool skipClear) {
    // A background is drawn in small parts over a frame it last touched a frame ago.
    if (!skipClear) {
        PrefetchRows(t.Row<P>(y) + x, t.pitch, size_t(srcRect.mWidth) * sizeof(P), srcRect.mHeight, true);
        if (src.indices)
            PrefetchRows(src.indices + size_t(srcRect.mY) * size_t(src.width) + size_t(srcRect.mX), src.width,
                         size_t(srcRect.mWidth), srcRect.mHeight, false);
        else
            PrefetchRows(src.native + size_t(srcRect.mY) * size_t(src.width) + size_t(srcRect.mX),
                         ptrdiff_t(src.width) * 4, size_t(srcRect.mWidth) * 4, srcRect.mHeight, false);
    }
    // 32-bit native words are the surface's own: a background's rows are copied whole.
    if (sizeof(P) == 4 && !src.indices && !skipClear) {
        for (int j = 0; j < srcRect.mHeight; ++j) {
            const uint32_t* from = src.native + size_t(srcRect.mY + j) * size_t(src.width) + size_t(srcRect.mX);
            std::memcpy(t.Row<P>(y + j) + x, from, size_t(srcRect.mWidth) * sizeof(P));
        }
        return;
    }
    // Palette pictures: most backgrounds, and their colour-keyed layers.
    if constexpr (sizeof(P) == 4) {
        // The kernel takes its destination pitch in pixels, so a byte pitch that is not a multiple
        // of 4 cannot be expressed. Such a surface uses the general loop below.
        if (src.indices && t.pitch % 4 == 0) {
            BlitKernels::PaletteRows(t.Row<P>(y) + x, size_t(t.pitch) / 4,
                                     src.indices + size_t(srcRect.mY) * size_t(src.width) + size_t(srcRect.mX),
                                     size_t(src.width), src.native, srcRect.mWidth, srcRect.mHeight, skipClear);
            return;
        }
    }
    // The general case: 16-bit surfaces, ARGB sources with clear pixels, and whatever the faster
    // paths declined. It needs no run map.
    for (int j = 0; j < srcRect.mHeight; ++j) {
        P* row = t.Row<P>(y + j) + x;
        for (int i = 0; i < srcRect.mWidth; ++i) {
            const uint32_t n = src.At(srcRect.mX + i, srcRect.mY + j);
            // Clear pixels are recognised by the alpha byte in the native word, not by a colour
            // key, so visible pixels of any colour are drawn.
            if (skipClear && (n >> 24) == 0) continue;
            row[i] = P(n);
        }
    }
}

template <class P>
void AdditiveBlt(const RasterTarget& t, const NativeSource& src, const uint8_t* runs, int x, int y, const Rect& srcRect,
                 const Colourise& col, bool mirror) {
    // Covers the channels without the alpha byte, so a pixel with alpha but no colour counts as
    // black.
    const uint32_t colourBits = t.mask[0] | t.mask[1] | t.mask[2];
    // 8-bit channels at byte positions saturate with a carry trick instead of the clamp tables.
    const bool byteLanes =
        sizeof(P) == 4 && col.white && t.mask[0] == 0xFF0000 && t.mask[1] == 0xFF00 && t.mask[2] == 0xFF;
    for (int j = 0; j < srcRect.mHeight; ++j) {
        const RunRow<P> row(t, src, runs, x, y, srcRect, j, mirror);
        auto native = [&](int i) { return row.Native(i); };
        int i = 0;
        while (i < srcRect.mWidth) {
            const int run = row.Run(i, srcRect.mWidth);
            // Adding black changes nothing, so a run whose first pixel has no colour is skipped
            // whole. This needs a run map that separates black pixels from the rest, which the
            // alpha map does not promise.
            if (native(i) & colourBits) {
                for (int r = i; r < i + run; ++r) {
                    const uint32_t n = native(r);
                    P& d = row.Dest(r);
                    if (byteLanes) {
                        // Red and blue are added in one word and green in another, so each sum has
                        // a free bit above it to overflow into.
                        const uint32_t rb = (uint32_t(d) & 0xFF00FF) + (n & 0xFF00FF);
                        const uint32_t g = (uint32_t(d) & 0xFF00) + (n & 0xFF00);
                        // A channel that overflowed has its carry bit set, and carry minus carry
                        // >> 8 is a full byte of ones. For 200 + 100 = 0x12C the carry 0x100
                        // yields 0xFF, which is ORed in to give 255.
                        const uint32_t rbCarry = rb & 0x1000100, gCarry = g & 0x10000;
                        d = P(((rb | (rbCarry - (rbCarry >> 8))) & 0xFF00FF) |
                              ((g | (gCarry - (gCarry >> 8))) & 0xFF00));
                        continue;
                    }
                    uint32_t add[3];
                    for (int c = 0; c < 3; ++c) {
                        // Brought down to bit 0, so the tint and the clamped addition work on
                        // plain channel values: a 5-bit 31 with k = 128 adds 31 * 128 / 256 = 15.
                        const uint32_t field = (n & t.mask[c]) >> t.shift[c];
                        add[c] = col.white ? field : (col.k[c] * field) / 256;
                    }
                    d = P(t.AddClamped(d, add));
                }
            }
            i += run;
        }
    }
}

// The volatile path reads ARGB words (or the colour table through the indices) and blends with the raw alpha.
template <class P>
void VolatileBlt(const RasterTarget& t, MemoryImage& src, int x, int y, const Rect& srcRect) {
    // Uses the pixels in whichever form the source already holds them, ARGB first. GetPixels() is
    // called only when neither form is there, and if that gives null too, nothing is drawn.
    const uint32_t* bits = src.mBits.get();
    const uint32_t* table = src.mColorTable.get();
    const uint8_t* indices = src.mColorIndices.get();
    if (!bits && !(table && indices)) bits = src.GetPixels();
    if (!bits && !(table && indices)) return;
    for (int j = 0; j < srcRect.mHeight; ++j) {
        P* row = t.Row<P>(y + j) + x;
        for (int i = 0; i < srcRect.mWidth; ++i) {
            const size_t at = size_t(srcRect.mY + j) * size_t(src.mWidth) + size_t(srcRect.mX + i);
            const uint32_t s = bits ? bits[at] : table[indices[at]];
            const uint32_t alpha = s >> 24;
            const uint32_t d = row[i];
            if constexpr (sizeof(P) == 2) {
                if (gDisplayRedOrder && t.pairMask) {
                    // Puts the ARGB pixel straight into the pair layout of the surface, 565 or
                    // 555, with green in the upper half. It then lines up field by field with the
                    // spread destination.
                    const uint32_t s2 = t.pairMask == 0x07E0F81F
                                            ? ((s & 0xFC00) << 11) + ((s >> 3) & 0x1F) + ((s >> 8) & 0xF800)
                                            : ((s >> 3) & 0x1F) + ((s >> 9) & 0x7C00) + ((s & 0xF800) << 10);
                    const uint32_t d2 = t.Spread(d);
                    // The difference may wrap below zero, but after the shift its low 27 bits are
                    // still right, and the pair fields end at bit 26. The weight is alpha's top
                    // five bits, so 31 over 0 at alpha 255 gives 31 * 31 >> 5 = 30.
                    row[i] = P(RasterTarget::Fold((d2 + (((s >> 27) * (s2 - d2)) >> 5)) & t.pairMask));
                } else {
                    uint32_t out = 0;
                    for (int c = 0; c < 3; ++c) {
                        // Multiplying by the mask scales an 8-bit value to the field's range and
                        // position in one step; m >> 1 rounds. White at alpha 128 over black in a
                        // blue field of 31 gives 255 * 128 * 31 >> 8 = 3952, plus 15 is 3967, and
                        // >> 8 leaves 15.
                        const uint64_t m = t.mask[c], v = (s >> (16 - 8 * c)) & 0xFF;
                        out += uint32_t(((((v * alpha * m) >> 8) + (m >> 1) + (d & m) * (256 - alpha)) >> 8) & m);
                    }
                    row[i] = P(out);
                }
            } else if (gDisplayRedOrder) {
                // Moves the destination towards the source by alpha/256 of their difference: from
                // 100 towards 200 at alpha 128 gives 100 + (100 * 128 >> 8) = 150. A negative
                // difference wraps, and the mask removes the excess bits.
                row[i] = ((((((s & 0xFF00FF) - (d & 0xFF00FF)) * alpha) >> 8) + (d & 0xFF00FF)) & 0xFF00FF) |
                         ((((((s & 0xFF00) - (d & 0xFF00)) * alpha) >> 8) + (d & 0xFF00)) & 0xFF00);
            } else {
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint64_t m = t.mask[c], v = (s >> (16 - 8 * c)) & 0xFF;
                    out += uint32_t(((((v * alpha) >> 8) * m + (m >> 1) + (d & m) * (256 - alpha)) >> 8) & m);
                }
                row[i] = out;
            }
        }
    }
}

// Keeps a blit inside both images whatever the caller passed.
bool ClipBlt(int& x, int& y, Rect& srcRect, const MemoryImage& src, int destWidth, int destHeight) {
    // Cuts the rectangle to the source first and moves the destination by what was lost at the
    // left and top. With srcRect.mX = -3 and x = 5, the blit starts at source column 0 and x = 8.
    Rect s = srcRect.Intersection(Rect(0, 0, src.mWidth, src.mHeight));
    x += s.mX - srcRect.mX;
    y += s.mY - srcRect.mY;
    Rect d = Rect(x, y, s.mWidth, s.mHeight).Intersection(Rect(0, 0, destWidth, destHeight));
    // What the destination's edges cut off is carried back to the source: at x = -4 the first four
    // columns are skipped. All three arguments are updated together, and false means that nothing
    // is left to draw.
    srcRect = Rect(s.mX + d.mX - x, s.mY + d.mY - y, d.mWidth, d.mHeight);
    x = d.mX;
    y = d.mY;
    return !srcRect.IsEmpty();
}

// The pointers are borrowed from the source's own buffers, so use them before the source changes.
// A null native pointer means there is nothing to draw from, and callers check for it.
NativeSource NativeOf(MemoryImage& src, const NativeDisplay& display) {
    NativeSource n;
    n.native = src.GetPremultipliedNativeData(&display);
    // Indices are used only if the native data is a table of 256 palette words. Otherwise native
    // holds a word for each pixel and indexing through the palette would pick the wrong ones.
    n.indices = src.IsPalettised() && src.mNativeCount == 256 ? src.mColorIndices.get() : nullptr;
    n.width = src.mWidth;
    return n;
}

} // namespace

bool DDImage::DirectBlt(DDImage* source, const SurfaceRect& to, const SurfaceRect& from) {
    const bool wasLocked = mLockCount > 0;
    // A surface cannot be blitted to while it is locked, so an existing lock is lifted for the
    // blit and taken again afterwards. The lock count stays as it was, so the holders need not
    // know.
    if (wasLocked && mSurface) mSurface->Unlock();
    Surface* src = source->GetSurface();
    Surface* dst = GetSurface();
    bool ok = false;
    if (src && dst) {
        // The key written when the source's surface was generated keeps its clear pixels from
        // being copied.
        const uint32_t flags = kBltWait | (source->mHasTrans ? kBltKeySource : 0u);
        SurfaceRect d = to, s = from;
        ok = dst->Blt(&d, src, &s, flags) == DD_OK;
    }
    // Locking again refreshes mLockedSurfaceDesc, so pointers taken from it before the blit must
    // not be used after it. If the lock fails, the count drops to 0 and later Unlock() calls do
    // nothing.
    if (wasLocked && mSurface && mSurface->Lock(mLockedSurfaceDesc) != DD_OK) mLockCount = 0;
    return ok;
}

// Chooses the cheapest way that gives the right picture: a surface blit, a direct read of volatile
// pixels, a copy for sources without partial alpha, or the run walk for everything else.
void DDImage::BltNormal(Image* image, int x, int y, const Rect& srcRectIn, const Color& color) {
    MemoryImage* src = dynamic_cast<MemoryImage*>(image);
    if (!src || !mDDInterface) return;
    src->mDrawnFrom = true;
    // Must come before the tests of mHasAlpha and mHasTrans, which choose the path.
    src->AnalyseAlpha();
    Rect srcRect = srcRectIn;
    if (!ClipBlt(x, y, srcRect, *src, mWidth, mHeight)) return;
    DDImage* ddSrc = dynamic_cast<DDImage*>(src);
    const bool white = color.IsWhite();

    // A surface blit can neither tint nor blend, hence the demand for white and no partial alpha.
    // It also needs a surface that already exists, and a source in video memory qualifies only if
    // this image is there too.
    if (!src->mHasAlpha && white && ddSrc && ddSrc->mSurface && (mVideoMemory || !ddSrc->mVideoMemory)) {
        DirectBlt(ddSrc, {x, y, x + srcRect.mWidth, y + srcRect.mHeight},
                  {srcRect.mX, srcRect.mY, srcRect.mX + srcRect.mWidth, srcRect.mY + srcRect.mHeight});
        return;
    }
    GetSurface();
    if (!Lock()) return;
    RasterTarget t(mLockedSurfaceDesc, *mDDInterface);
    if (t.Drawable()) {
        // The argument is a dummy whose type selects the pixel size, so one body serves both
        // depths.
        auto draw = [&](auto pixel) {
            using P = decltype(pixel);
            // Volatile pixels are read as they are, and no native copy is requested for them. A
            // tinted volatile source still goes through the native data below.
            if (src->mIsVolatile && !(ddSrc && ddSrc->mSurface) && white) {
                VolatileBlt<P>(t, *src, x, y, srcRect);
                return;
            }
            const NativeSource n = NativeOf(*src, *mDDInterface);
            if (!n.native) return;
            if (!src->mHasAlpha && white) {
                OpaqueBlt<P>(t, n, x, y, srcRect, src->mHasTrans);
                return;
            }
            // Asked for only here, since the paths above do without a run map. If none is
            // available, the image is left unchanged.
            const uint8_t* runs = src->GetAlphaRunLengths();
            if (runs) RunLengthBlt<P>(t, n, runs, x, y, srcRect, Colourise(color), false);
        };
        if (t.bitsPerPixel == 16)
            draw(uint16_t());
        else
            draw(uint32_t());
    }
    Unlock();
}

// The mirrored and additive blits differ only in the run map they walk and the kernel that walks it.
void DDImage::BltThroughRuns(Image* image, int x, int y, const Rect& srcRectIn, const Color& color, bool additive,
                             bool mirror) {
    MemoryImage* src = dynamic_cast<MemoryImage*>(image);
    if (!src || !mDDInterface) return;
    src->mDrawnFrom = true;
    src->AnalyseAlpha();
    Rect srcRect = srcRectIn;
    // Mirrored: the destination span is the same width; clip it as an unmirrored blit of the same size.
    if (!ClipBlt(x, y, srcRect, *src, mWidth, mHeight)) return;
    GetSurface();
    if (!Lock()) return;
    RasterTarget t(mLockedSurfaceDesc, *mDDInterface);
    const NativeSource n = NativeOf(*src, *mDDInterface);
    // The two maps divide a row differently: the additive one is used to skip pixels without
    // colour, the alpha one to tell clear, opaque and partial pixels apart. Each must go with its
    // own kernel.
    const uint8_t* runs = additive ? src->GetAdditiveRunLengths(mDDInterface) : src->GetAlphaRunLengths();
    if (t.Drawable() && n.native && runs) {
        auto draw = [&](auto pixel) {
            using P = decltype(pixel);
            if (additive)
                AdditiveBlt<P>(t, n, runs, x, y, srcRect, Colourise(color), mirror);
            else
                RunLengthBlt<P>(t, n, runs, x, y, srcRect, Colourise(color), mirror);
        };
        if (t.bitsPerPixel == 16)
            draw(uint16_t());
        else
            draw(uint32_t());
    }
    // Reached whether or not something was drawn, so the lock taken above is returned on each path
    // after it.
    Unlock();
}

void DDImage::BltMirrorNormal(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    BltThroughRuns(image, x, y, srcRect, color, false, true);
}

void DDImage::BltAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    BltThroughRuns(image, x, y, srcRect, color, true, false);
}

void DDImage::BltMirrorAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    BltThroughRuns(image, x, y, srcRect, color, true, true);
}

} // namespace Vell
