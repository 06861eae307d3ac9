// Software fills, lines and unscaled blits of MemoryImage on 32-bit ARGB destinations. Callers clip to the
// destination; the operations clip again, so that a bad rectangle can never write outside the pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/graphics/BlitKernels.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/LineWalk.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlend.h"

namespace Vell {

using namespace PixelBlend;

namespace {

// Source pixels of a blit, from ARGB words or through a colour table.
struct ArgbRow {
    const uint32_t* mRow;
    uint32_t operator[](int x) const { return mRow[x]; }
};

struct PaletteRow {
    const uint8_t* mRow;
    const uint32_t* mTable;
    uint32_t operator[](int x) const { return mTable[mRow[x]]; }
};

struct ArgbSource {
    const uint32_t* mBits;
    int mPitch;
    ArgbRow Row(int y, int x) const { return {mBits + static_cast<size_t>(y) * mPitch + x}; }
};

struct PaletteSource {
    const uint8_t* mIndices;
    const uint32_t* mTable;
    int mPitch;
    PaletteRow Row(int y, int x) const { return {mIndices + static_cast<size_t>(y) * mPitch + x, mTable}; }
};

// One clipped blit: destination rows and the matching source origin.
struct BlitArea {
    uint32_t* mDest;  // first destination pixel
    int mDestPitch;
    int mSrcX, mSrcY; // first source pixel
    int mWidth, mHeight;
};

// The part of a blit that lands on its destination: where it lands and the source rectangle drawn there.
struct BlitClip {
    int mLeft, mTop;
    Rect mFrom;
};

// The source rectangle lies inside the source image, on every side.
bool InsideSource(const Rect& s, const MemoryImage& image) {
    return s.mX >= 0 && s.mY >= 0 && s.mWidth >= 0 && s.mHeight >= 0 &&
           int64_t(s.mX) + s.mWidth <= image.mWidth && int64_t(s.mY) + s.mHeight <= image.mHeight;
}

// Clips a blit of s at (x, y) to a width x height destination; callers should have, but a bad rectangle must not
// write outside. False when nothing is left. Kept inline: as a call it costs a small sprite more than its clipping.
inline __attribute__((always_inline)) bool ClipToDestination(int x, int y, const Rect& s, int width, int height,
                                                             BlitClip& out) {
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + s.mWidth, width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + s.mHeight, height);
    if (right <= left || bottom <= top)
        return false;
    out = {int(left), int(top),
           Rect(s.mX + int(left - x), s.mY + int(top - y), int(right - left), int(bottom - top))};
    return true;
}

// Runs shorter than this are not worth a branch of their own: the span kernels take every alpha class as it comes.
constexpr int kShortRun = 8;

// Opaque destination, no colourisation, ARGB source drawn onto itself, so that each pixel is read as the blit
// leaves it: long opaque runs are copied whole and long clear runs skipped; partial runs and stretches of short
// runs go through the branch-free span kernel.
void BlitOpaqueDest(const BlitArea& area, const ArgbSource& src, const uint8_t* runs, int runPitch) {
    for (int y = 0; y < area.mHeight; ++y) {
        uint32_t* d = area.mDest + static_cast<size_t>(y) * area.mDestPitch;
        const uint32_t* s = src.Row(area.mSrcY + y, area.mSrcX).mRow;
        const uint8_t* run = runs + static_cast<size_t>(area.mSrcY + y) * runPitch + area.mSrcX;
        int x = 0;
        while (x < area.mWidth) {
            int n = std::min<int>(run[x], area.mWidth - x);
            const uint32_t a = s[x] >> 24;
            if (n < kShortRun) {
                n = std::min(kShortRun, area.mWidth - x);
                BlitKernels::BlendOpaqueSpan(d + x, s + x, n);
            } else if (a == 255) {
                BlitKernels::CopySpan(d + x, s + x, n);
            } else if (a != 0) {
                BlitKernels::BlendPartialSpan(d + x, s + x, n);
            }
            x += n;
        }
    }
}

// Opaque destination, no colourisation, palette source: walk the source's alpha runs, copying opaque runs whole
// and skipping clear ones.
void BlitOpaqueDest(const BlitArea& area, const PaletteSource& src, const uint8_t* runs, int runPitch) {
    for (int y = 0; y < area.mHeight; ++y) {
        uint32_t* d = area.mDest + static_cast<size_t>(y) * area.mDestPitch;
        const auto s = src.Row(area.mSrcY + y, area.mSrcX);
        const uint8_t* run = runs + static_cast<size_t>(area.mSrcY + y) * runPitch + area.mSrcX;
        int x = 0;
        while (x < area.mWidth) {
            const int n = std::min<int>(run[x], area.mWidth - x);
            const uint32_t a = s[x] >> 24;
            if (a == 255) {
                for (int i = x; i < x + n; ++i)
                    d[i] = s[i];
            } else if (a != 0) {
                for (int i = x; i < x + n; ++i)
                    d[i] = OverOpaque(d[i], s[i], s[i] >> 24);
            }
            x += n;
        }
    }
}

// No colourisation, any destination: every visible source pixel gets the over rule with its own alpha. Runs of
// clear pixels are skipped whole.
template <typename Source>
void BlitAnyDest(const BlitArea& area, const Source& src, const uint8_t* runs, int runPitch) {
    const uint8_t* kTable = OverWeightTable();
    for (int y = 0; y < area.mHeight; ++y) {
        uint32_t* d = area.mDest + static_cast<size_t>(y) * area.mDestPitch;
        const auto s = src.Row(area.mSrcY + y, area.mSrcX);
        const uint8_t* run = runs + static_cast<size_t>(area.mSrcY + y) * runPitch + area.mSrcX;
        int x = 0;
        while (x < area.mWidth) {
            const int n = std::min<int>(run[x], area.mWidth - x);
            if ((s[x] >> 24) != 0) {
                for (int i = x; i < x + n; ++i) {
                    const uint32_t p = s[i];
                    d[i] = Over(d[i], p & kRedBlue, p & kGreen, p >> 24, kTable);
                }
            }
            x += n;
        }
    }
}

// Colourised: the weight is colour alpha x source alpha / 255 and the channels are scaled by the colour's.
template <typename Source>
void BlitColorised(const BlitArea& area, const Source& src, const Color& color) {
    const uint8_t* kTable = OverWeightTable();
    const uint32_t ca = static_cast<uint32_t>(color.mAlpha);
    const uint32_t cr = static_cast<uint32_t>(color.mRed);
    const uint32_t cg = static_cast<uint32_t>(color.mGreen);
    const uint32_t cb = static_cast<uint32_t>(color.mBlue);
    for (int y = 0; y < area.mHeight; ++y) {
        uint32_t* d = area.mDest + static_cast<size_t>(y) * area.mDestPitch;
        const auto s = src.Row(area.mSrcY + y, area.mSrcX);
        for (int x = 0; x < area.mWidth; ++x) {
            const uint32_t p = s[x];
            const uint32_t w = DivideBy255(ca * (p >> 24));
            if (w == 0)
                continue;
            const uint32_t rb = ((((p >> 16) & 255) * cr >> 8) << 16) | ((p & 255) * cb >> 8);
            const uint32_t g = (((p >> 8) & 255) * cg >> 8) << 8;
            d[x] = Over(d[x], rb, g, w, kTable);
        }
    }
}

// Additive: each channel's contribution is added with saturation; the destination alpha is kept.
template <typename Source>
void BlitAdditive(const BlitArea& area, const Source& src, const Color& color, bool sourceHasAlpha) {
    const bool white = color.IsWhite();
    // Colourised contributions scale by colour alpha x colour channel / 255.
    const uint32_t mr = DivideBy255(uint32_t(color.mAlpha) * uint32_t(color.mRed));
    const uint32_t mg = DivideBy255(uint32_t(color.mAlpha) * uint32_t(color.mGreen));
    const uint32_t mb = DivideBy255(uint32_t(color.mAlpha) * uint32_t(color.mBlue));
    for (int y = 0; y < area.mHeight; ++y) {
        uint32_t* d = area.mDest + static_cast<size_t>(y) * area.mDestPitch;
        const auto s = src.Row(area.mSrcY + y, area.mSrcX);
        for (int x = 0; x < area.mWidth; ++x) {
            const uint32_t p = s[x];
            uint32_t rb;
            uint32_t g;
            if (white) {
                rb = p & kRedBlue;
                g = p & kGreen;
                if (sourceHasAlpha) {
                    const uint32_t a = p >> 24;
                    rb = (rb * a >> 8) & kRedBlue;
                    g = (g * a >> 8) & kGreen;
                }
            } else {
                uint32_t r = ((p >> 16) & 255) * mr >> 8;
                uint32_t gg = ((p >> 8) & 255) * mg >> 8;
                uint32_t b = (p & 255) * mb >> 8;
                if (sourceHasAlpha) {
                    const uint32_t a = p >> 24;
                    r = r * a >> 8;
                    gg = gg * a >> 8;
                    b = b * a >> 8;
                }
                rb = (r << 16) | b;
                g = gg << 8;
            }
            const uint32_t dp = d[x];
            d[x] = (dp & 0xFF000000) | AddSaturateRB(dp & kRedBlue, rb) | AddSaturateG(dp & kGreen, g);
        }
    }
}


} // namespace

void MemoryImage::FillRect(const Rect& rect, const Color& colorIn, int) {
    const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    const bool wasOpaque = IsKnownOpaque();
    uint32_t* bits = r.IsEmpty() ? nullptr : GetPixels();
    if (bits != nullptr) {
        const Color color = ClampColor(colorIn);
        const uint32_t packed = color.ToInt();
        for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
            uint32_t* d = bits + static_cast<size_t>(y) * mWidth + r.mX;
            if (color.mAlpha == 255) {
                std::fill(d, d + r.mWidth, packed);
            } else if (color.mAlpha != 0 && wasOpaque) {
                BlitKernels::FillOpaqueSpan(d, r.mWidth, packed, static_cast<uint32_t>(color.mAlpha));
            } else if (color.mAlpha != 0) {
                const uint8_t* kTable = OverWeightTable();
                const uint32_t w = static_cast<uint32_t>(color.mAlpha);
                for (int x = 0; x < r.mWidth; ++x)
                    d[x] = Over(d[x], packed & kRedBlue, packed & kGreen, w, kTable);
            }
        }
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::ClearRect(const Rect& rect) {
    const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    uint32_t* bits = r.IsEmpty() ? nullptr : GetPixels();
    if (bits == nullptr) {
        MarkPixelsChangedOpaqueKept(IsKnownOpaque());
        return;
    }
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
        std::fill_n(bits + static_cast<size_t>(y) * mWidth + r.mX, r.mWidth, 0u);
    // The cleared pixels are transparent: the alpha flags are stale now, and only a new analysis makes them current.
    MarkPixelsChanged();
}

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& colorIn, int drawMode) {
    if (!LineInRange(x1, y1, x2, y2))
        return;
    // Axis-parallel lines are plain fills: never anti-aliased, always blended normally.
    if (y1 == y2) {
        const int left = static_cast<int>(std::min(x1, x2));
        MemoryImage::FillRect(Rect(left, static_cast<int>(y1), static_cast<int>(std::max(x1, x2)) - left + 1, 1),
                              colorIn, drawMode);
        return;
    }
    if (x1 == x2) {
        const int top = static_cast<int>(std::min(y1, y2));
        MemoryImage::FillRect(Rect(static_cast<int>(x1), top, 1, static_cast<int>(std::max(y1, y2)) - top + 1),
                              colorIn, drawMode);
        return;
    }
    if (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE)
        return;
    const bool wasOpaque = IsKnownOpaque();
    uint32_t* bits = GetPixels();
    if (bits != nullptr) {
        const Color c = ClampColor(colorIn);
        const int width = mWidth, height = mHeight;
        auto at = [=](int x, int y) -> uint32_t* {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return nullptr;
            return bits + static_cast<size_t>(y) * width + x;
        };
        if (drawMode == DRAWMODE_ADDITIVE) {
            const uint8_t* sat = mApp->GetSaturationTable();
            const uint32_t ar = uint32_t(c.mAlpha * c.mRed) / 255, ag = uint32_t(c.mAlpha * c.mGreen) / 255,
                           ab = uint32_t(c.mAlpha * c.mBlue) / 255;
            WalkLine(x1, y1, x2, y2, false, [&](int x, int y) {
                if (uint32_t* d = at(x, y))
                    *d = 0xFF000000 | uint32_t(sat[((*d >> 16) & 255) + ar]) << 16 |
                         uint32_t(sat[((*d >> 8) & 255) + ag]) << 8 | sat[(*d & 255) + ab];
            });
        } else {
            // Each channel goes through (c * 255 + 127) >> 8, so full intensity is stored as 254.
            auto pack = [](uint32_t v) { return (v * 255 + 127) >> 8; };
            const uint32_t a = static_cast<uint32_t>(c.mAlpha);
            if (a == 255) {
                const uint32_t packed = 0xFF000000 | pack(c.mRed) << 16 | pack(c.mGreen) << 8 | pack(c.mBlue);
                WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
                    if (uint32_t* d = at(x, y))
                        *d = packed;
                });
            } else {
                auto premul = [a](uint32_t v) { return (a * v + 128) >> 8; };
                const uint32_t packed = pack(premul(c.mRed)) << 16 | pack(premul(c.mGreen)) << 8 |
                                        pack(premul(c.mBlue));
                const uint32_t inv = 256 - a;
                WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
                    if (uint32_t* d = at(x, y)) {
                        auto keep = [&](int shift) { return ((((*d >> shift) & 255) * inv + 127) >> 8) << shift; };
                        *d = 0xFF000000 | ((keep(16) | keep(8) | keep(0)) + packed);
                    }
                });
            }
        }
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

// Wu's line in 16.16 fixed point, top to bottom; only the normal mode draws.
void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& colorIn, int drawMode) {
    if (!LineInRange(x1, y1, x2, y2))
        return;
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, colorIn, DRAWMODE_NORMAL);
        return;
    }
    const bool wasOpaque = IsKnownOpaque();
    uint32_t* bits = drawMode == DRAWMODE_NORMAL ? GetPixels() : nullptr;
    if (bits != nullptr) {
        const Color c = ClampColor(colorIn);
        const uint32_t packed = c.ToInt();
        const uint8_t* kTable = OverWeightTable();
        const uint32_t alpha = static_cast<uint32_t>(c.mAlpha);
        const int width = mWidth, height = mHeight;
        auto plot = [&](int x, int y, uint32_t coverage) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return;
            const uint32_t w = alpha == 255 ? coverage : ((alpha + 1) * coverage) >> 8;
            if (w == 0)
                return;
            uint32_t* d = bits + static_cast<size_t>(y) * width + x;
            *d = Over(*d, packed & kRedBlue, packed & kGreen, w, kTable);
        };
        WalkLineAA(x1, y1, x2, y2, plot);
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::FillSpansWithCoverage(const Span* spans, int count, const Color& colorIn, int,
                                        const uint8_t* coverage, int coverX, int coverY, int coverPitch, int) {
    const bool wasOpaque = IsKnownOpaque();
    uint32_t* bits = spans != nullptr && coverage != nullptr && count > 0 ? GetPixels() : nullptr;
    if (bits != nullptr) {
        const Color c = ClampColor(colorIn);
        const uint32_t packed = c.ToInt();
        const uint32_t alpha = static_cast<uint32_t>(c.mAlpha);
        const uint8_t* kTable = OverWeightTable();
        for (int i = 0; i < count; ++i) {
            const Span& span = spans[i];
            if (span.mY < 0 || span.mY >= mHeight)
                continue;
            const int left = std::max(span.mX, 0);
            const int right = static_cast<int>(std::min<int64_t>(int64_t(span.mX) + span.mWidth, mWidth));
            uint32_t* d = bits + static_cast<size_t>(span.mY) * mWidth;
            const uint8_t* cover = coverage + (int64_t(span.mY) - coverY) * coverPitch - coverX;
            for (int x = left; x < right; ++x) {
                const uint32_t w = (alpha * (uint32_t(cover[x]) + 1)) >> 8;
                if (w != 0)
                    d[x] = Over(d[x], packed & kRedBlue, packed & kGreen, w, kTable);
            }
        }
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

void MemoryImage::Blt(Image* source, int x, int y, const Rect& srcRect, const Color& colorIn, int drawMode) {
    if (source == nullptr)
        return;
    source->mDrawnFrom = true;
    const Rect& s = srcRect;
    // Thousands of small sprites a frame come through here, most of them uncoloured onto the opaque screen, from a
    // plain picture whose blend source is built: they are tested first, in a function that holds little else, and go
    // straight to the kernel, which is where BltNormal would send them. Both images being exactly MemoryImage lets
    // the change marking skip its virtual call. The type records are compared by address, which needs no call: where
    // two records of one type exist, the test fails and BltAny draws the same.
    if (drawMode == DRAWMODE_NORMAL && colorIn.mRed == 255 && colorIn.mGreen == 255 && colorIn.mBlue == 255 &&
        colorIn.mAlpha == 255 && source != this && mBits && IsKnownOpaque() &&
        &typeid(*source) == &typeid(MemoryImage) && &typeid(*this) == &typeid(MemoryImage)) {
        const MemoryImage* sprite = static_cast<const MemoryImage*>(source);
        if (sprite->mOpaqueBlendSource && (sprite->mBlendKeep || !BlitKernels::UsesKeepFactors(s.mWidth)) &&
            !sprite->IsPalettised() && InsideSource(s, *sprite)) {
            // The blend keeps this image opaque, so its change is marked before it: the blend is then the last
            // call, and nothing here waits for its return.
            MarkOpaqueKeptPlain();
            BlitClip c;
            if (!ClipToDestination(x, y, s, mWidth, mHeight, c))
                return;
            const size_t from = static_cast<size_t>(c.mFrom.mY) * sprite->mWidth + c.mFrom.mX;
            return BlitKernels::OverOpaqueRect(mBits.get() + static_cast<size_t>(c.mTop) * mWidth + c.mLeft, mWidth,
                                               sprite->mOpaqueBlendSource.get() + from,
                                               sprite->mBlendKeep ? sprite->mBlendKeep.get() + from : nullptr,
                                               sprite->mWidth, c.mFrom.mWidth, c.mFrom.mHeight);
        }
    }
    BltAny(source, x, y, srcRect, colorIn, drawMode);
}

// Kept out of Blt, so that the sprite path does not pay for this one's registers and stack.
__attribute__((noinline)) void MemoryImage::BltAny(Image* source, int x, int y, const Rect& s, const Color& colorIn,
                                                   int drawMode) {
    // The exact-type test is cheaper than walking the hierarchy.
    MemoryImage* src = typeid(*source) == typeid(MemoryImage) ? static_cast<MemoryImage*>(source)
                                                              : dynamic_cast<MemoryImage*>(source);
    if (src == nullptr || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) || !InsideSource(s, *src))
        return;
    const bool wasOpaque = IsKnownOpaque();
    BlitClip c;
    if (ClipToDestination(x, y, s, mWidth, mHeight, c)) {
        if (drawMode == DRAWMODE_NORMAL)
            BltNormal(src, c.mLeft, c.mTop, c.mFrom, ClampColor(colorIn));
        else
            BltAdditive(src, c.mLeft, c.mTop, c.mFrom, ClampColor(colorIn));
    }
    MarkPixelsChangedOpaqueKept(wasOpaque);
}

bool MemoryImage::MirroredCopy(const Rect& r, MemoryImage& out) {
    if (r.IsEmpty() || r.mX < 0 || r.mY < 0 || int64_t(r.mX) + r.mWidth > mWidth ||
        int64_t(r.mY) + r.mHeight > mHeight)
        return false;
    const size_t width = static_cast<size_t>(r.mWidth), count = width * static_cast<size_t>(r.mHeight);
    auto mirrorRows = [&](const auto* from, auto* to) {
        for (int y = 0; y < r.mHeight; ++y) {
            const auto* row = from + static_cast<size_t>(r.mY + y) * mWidth + r.mX;
            std::reverse_copy(row, row + width, to + static_cast<size_t>(y) * width);
        }
    };
    if (IsPalettised()) {
        std::unique_ptr<uint32_t[]> table = AllocImageBuffer<uint32_t>(256);
        std::unique_ptr<uint8_t[]> indices = AllocImageBuffer<uint8_t>(count);
        if (!table || !indices)
            return false;
        std::copy_n(mColorTable.get(), 256, table.get());
        mirrorRows(mColorIndices.get(), indices.get());
        out.mWidth = r.mWidth;
        out.mHeight = r.mHeight;
        out.mColorTable = std::move(table);
        out.mColorIndices = std::move(indices);
        out.mBitsChanged = true;
        out.AnalyseAlpha();
        return true;
    }
    const uint32_t* bits = GetPixels();
    std::unique_ptr<uint32_t[]> turned = AllocImageBuffer<uint32_t>(count);
    if (bits == nullptr || !turned)
        return false;
    mirrorRows(bits, turned.get());
    return out.SetPixels(turned.get(), r.mWidth, r.mHeight, true);
}

void MemoryImage::BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr)
        return;
    src->mDrawnFrom = true;
    MemoryImage turned(mApp);
    if (src->MirroredCopy(srcRect, turned))
        MemoryImage::Blt(&turned, x, y, Rect(0, 0, srcRect.mWidth, srcRect.mHeight), color, drawMode);
}

void MemoryImage::BltNormal(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color) {
    const bool opaqueDest = IsKnownOpaque();
    const bool palette = src->IsPalettised();
    uint32_t* bits = GetPixels();
    if (bits == nullptr)
        return;
    const BlitArea area{bits + static_cast<size_t>(y) * mWidth + x, mWidth, srcRect.mX, srcRect.mY,
                        srcRect.mWidth, srcRect.mHeight};
    const size_t srcAt = static_cast<size_t>(area.mSrcY) * src->mWidth + area.mSrcX;
    // The common case, a sprite on the opaque screen: one rule from the source's cached blend source serves every
    // alpha. An image drawn onto itself must be read as the blit changes it, so it keeps the run walk below.
    if (opaqueDest && color.IsWhite() && !palette && src != this) {
        const uint32_t* q = src->GetOpaqueBlendSource();
        const uint8_t* keep = BlitKernels::UsesKeepFactors(area.mWidth) ? src->GetBlendKeep() : nullptr;
        if (q != nullptr) {
            BlitKernels::OverOpaqueRect(area.mDest, area.mDestPitch, q + srcAt, keep ? keep + srcAt : nullptr,
                                        src->mWidth, area.mWidth, area.mHeight);
            return;
        }
    }
    const uint32_t* srcBits = palette ? nullptr : src->GetPixels();
    if (!palette && srcBits == nullptr)
        return;
    if (opaqueDest && !color.IsWhite() && !palette) {
        // Colourised onto an opaque destination: the kernel skips clear groups itself.
        for (int row = 0; row < area.mHeight; ++row)
            BlitKernels::ColorisedOpaqueSpan(area.mDest + static_cast<size_t>(row) * area.mDestPitch,
                                             srcBits + srcAt + static_cast<size_t>(row) * src->mWidth, area.mWidth,
                                             uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue),
                                             uint32_t(color.mAlpha));
        return;
    }
    const uint8_t* runs = src->GetAlphaRunLengths();
    if (runs == nullptr)
        return;
    auto draw = [&](const auto& source) {
        if (!color.IsWhite())
            BlitColorised(area, source, color);
        else if (opaqueDest)
            BlitOpaqueDest(area, source, runs, src->mWidth);
        else
            BlitAnyDest(area, source, runs, src->mWidth);
    };
    if (palette)
        draw(PaletteSource{src->mColorIndices.get(), src->mColorTable.get(), src->mWidth});
    else
        draw(ArgbSource{srcBits, src->mWidth});
}

void MemoryImage::BltAdditive(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color) {
    src->AnalyseAlpha();
    const bool palette = src->IsPalettised();
    const uint32_t* srcBits = palette ? nullptr : src->GetPixels();
    uint32_t* bits = GetPixels();
    if (bits == nullptr || (!palette && srcBits == nullptr))
        return;
    const BlitArea area{bits + static_cast<size_t>(y) * mWidth + x, mWidth, srcRect.mX, srcRect.mY,
                        srcRect.mWidth, srcRect.mHeight};
    if (palette) {
        BlitAdditive(area, PaletteSource{src->mColorIndices.get(), src->mColorTable.get(), src->mWidth}, color,
                     src->mHasAlpha);
        return;
    }
    const size_t srcAt = static_cast<size_t>(area.mSrcY) * src->mWidth + area.mSrcX;
    if (color.IsWhite() && !src->mHasAlpha) {
        // Uncoloured and unweighted: a saturating add of the source itself.
        for (int row = 0; row < area.mHeight; ++row)
            BlitKernels::AddSaturateSpan(area.mDest + static_cast<size_t>(row) * area.mDestPitch,
                                         srcBits + srcAt + static_cast<size_t>(row) * src->mWidth, area.mWidth);
        return;
    }
    // Uncoloured and weighted by alpha: a saturating add of the blend products, clear pixels skipped. An image added
    // onto itself reads pixels as the blend changes them: that case keeps the general kernel.
    if (color.IsWhite() && src != this) {
        if (const uint32_t* q = src->GetOpaqueBlendSource()) {
            BlitKernels::AddWeightedRect(area.mDest, area.mDestPitch, q + srcAt, src->mWidth, area.mWidth,
                                         area.mHeight);
            return;
        }
    }
    const uint32_t ca = static_cast<uint32_t>(color.mAlpha);
    const uint32_t mr = DivideBy255(ca * uint32_t(color.mRed)), mg = DivideBy255(ca * uint32_t(color.mGreen)),
                   mb = DivideBy255(ca * uint32_t(color.mBlue));
    for (int row = 0; row < area.mHeight; ++row)
        BlitKernels::AdditiveSpan(area.mDest + static_cast<size_t>(row) * area.mDestPitch,
                                  srcBits + srcAt + static_cast<size_t>(row) * src->mWidth, area.mWidth,
                                  color.IsWhite(), mr, mg, mb, src->mHasAlpha);
}

} // namespace Vell
